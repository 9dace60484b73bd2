// ParticleKind: the settings of one particle effect, read from a particle file.
#pragma once

#include "utils/no_copy.hpp"

#include <irrlicht.h>

#include <string>

class Material;

enum EmitterShape
{
    EMIT_POINT = 0,
    EMIT_SPHERE = 1,
    EMIT_BOX = 2
};

/** One particle effect (the dust under a kart, an explosion's burst, the weather), read once from
 *  its particle file and shared by every emitter that shows it. Only the box size along x and z
 *  may change after loading. */
class ParticleKind : public NoCopy
{
public:
    /** Reads a particle file. With `shared_materials`, a "materials" block of the file becomes
     *  shared materials (for kinds that live for the whole game), else temporary ones.
     *  @throws std::runtime_error for a file that cannot be read, another root, a "material"
     *  without file, or a missing "spreading" or "velocity" element. */
    explicit ParticleKind(const std::string& file, bool shared_materials = false);
    virtual ~ParticleKind() = default;

    /** The material of the particle image, or null (with a warning) when the material manager
     *  does not know it.
     *  @throws std::runtime_error when the material's texture is missing. */
    Material* getMaterial() const;

    float getMaxSize() const { return m_max_size; }
    float getMinSize() const { return m_min_size; }
    int getAngleSpread() const { return m_angle_spread; }
    float getVelocityX() const { return m_velocity_x; }
    float getVelocityY() const { return m_velocity_y; }
    float getVelocityZ() const { return m_velocity_z; }
    EmitterShape getShape() const { return m_shape; }
    int getMinRate() const { return m_min_rate; }
    int getMaxRate() const { return m_max_rate; }
    int getMinLifetime() const { return m_lifetime_min; }
    int getMaxLifetime() const { return m_lifetime_max; }
    int getFadeoutTime() const { return m_fadeout_time; }
    irr::video::SColor getMinColor() const { return m_min_start_color; }
    irr::video::SColor getMaxColor() const { return m_max_start_color; }
    float getGravityStrength() const { return m_gravity_strength; }
    int getForceLostToGravityTime() const { return m_force_lost_to_gravity_time; }
    float getBoxSizeX() const { return m_box_x; }
    float getBoxSizeY() const { return m_box_y; }
    float getBoxSizeZ() const { return m_box_z; }
    void setBoxSizeX(float v) { m_box_x = v; }
    void setBoxSizeZ(float v) { m_box_z = v; }
    float getSphereRadius() const { return m_sphere_radius; }
    float getFadeAwayStart() const { return m_fade_away_start; }
    float getFadeAwayEnd() const { return m_fade_away_end; }
    int getEmissionDecayRate() const { return m_emission_decay_rate; }
    const std::string& getName() const { return m_name; }
    const std::string& getMaterialFile() const { return m_material_file; }
    bool hasScaleAffector() const { return m_has_scale_affector; }
    float getScaleAffectorFactorX() const { return m_scale_affector_factor_x; }
    float getScaleAffectorFactorY() const { return m_scale_affector_factor_y; }

private:
    float m_max_size = 0.5f;
    float m_min_size = 0.5f;
    int m_angle_spread = 45;
    float m_velocity_x = 0.001f;
    float m_velocity_y = 0.001f;
    float m_velocity_z = 0.001f;
    EmitterShape m_shape = EMIT_POINT;
    int m_min_rate = 10;
    int m_max_rate = 10;
    int m_lifetime_min = 400;
    int m_lifetime_max = 400;
    int m_fadeout_time = 400;
    irr::video::SColor m_min_start_color{255, 255, 255, 255};
    irr::video::SColor m_max_start_color{255, 255, 255, 255};
    float m_gravity_strength = 0.0f;
    int m_force_lost_to_gravity_time = 1000;
    float m_box_x = 0.5f;
    float m_box_y = 0.5f;
    float m_box_z = 0.5f;
    float m_sphere_radius = 0.5f;
    float m_fade_away_start = -1.0f;
    float m_fade_away_end = -1.0f;
    int m_emission_decay_rate = 0;
    std::string m_name;
    std::string m_material_file;
    bool m_has_scale_affector = false;
    float m_scale_affector_factor_x = 0.0f;
    float m_scale_affector_factor_y = 0.0f;
};
