// ParticleEmitter: one particle effect in the scene, with the distance-fading and ground-collision affectors.
#pragma once

#include "utils/no_copy.hpp"
#include "utils/vec3.hpp"

#include <irrlicht.h>

#include <vector>

class ParticleKind;
class Track;

/** Fades particles out with their squared distance from the active camera. */
class FadeAwayAffector : public irr::scene::IParticleAffector
{
public:
    /** Both distances are squared. */
    FadeAwayAffector(float start, float end) : m_start(start), m_end(end) {}
    void affect(irr::u32 now, irr::scene::SParticle* particlearray, irr::u32 count) override;
    /** The camera position the fading is measured from (the active camera's). */
    virtual irr::core::vector3df getCameraPosition() const;
    irr::scene::E_PARTICLE_AFFECTOR_TYPE getType() const override { return irr::scene::EPAT_FADE_OUT; }
    float getStart() const { return m_start; }
    float getEnd() const { return m_end; }

private:
    float m_start;
    float m_end;
};

/** Keeps particles above the track's ground: on the first pass every particle drops to a random
 *  height between the ground and where it was, later a particle below the ground dies. */
class HeightMapCollisionAffector : public irr::scene::IParticleAffector
{
public:
    /** The track's height map (256 columns along x of 256 heights along z) and bounding box. */
    explicit HeightMapCollisionAffector(Track* track);
    HeightMapCollisionAffector(std::vector<std::vector<float>> height_map, const Vec3& min, const Vec3& max);
    void affect(irr::u32 now, irr::scene::SParticle* particlearray, irr::u32 count) override;
    irr::scene::E_PARTICLE_AFFECTOR_TYPE getType() const override { return irr::scene::EPAT_FADE_OUT; }

private:
    std::vector<std::vector<float>> m_height_map;
    Vec3 m_min;
    Vec3 m_max;
    bool m_first_pass = true;
};

/** Shows one particle kind through a particle-system scene node of the engine. */
class ParticleEmitter : public NoCopy
{
public:
    /** `type` must not be null; `parent` null means the scene root. */
    ParticleEmitter(const ParticleKind* type, const Vec3& position, irr::scene::ISceneNode* parent = nullptr);
    virtual ~ParticleEmitter();

    /** Per frame: turns the emission with the node and lets a decaying rate fall. */
    virtual void update(float dt);
    /** Particles per second; 0 or less switches emission off. */
    void setCreationRateAbsolute(float rate);
    /** The kind's minimum rate plus `f` times its range (not clamped). */
    void setCreationRateRelative(float f);
    /** The engine emitter's rate while it emits, else 0. */
    int getCreationRate() const;
    /** The stored rate (which the decay lowers). */
    float getMinRate() const { return m_min_rate; }
    float getMaxRate() const { return m_max_rate; }

    void setPosition(const Vec3& pos);
    void clearParticles();
    /** Installs a kind: a new kind rebuilds emitter and affectors, the same kind only refreshes
     *  rates and sizes. */
    void setParticleType(const ParticleKind* type);
    /** Box kinds only: the box reaches `size` along -z from 0.6 in front of the origin. */
    void resizeBox(float size);
    void addHeightMapAffector(Track* track);
    /** The node was removed by someone else (a level-of-detail node that held it): forget it. */
    void unsetNode() { m_node = nullptr; }

    irr::scene::IParticleSystemSceneNode* getNode() const { return m_node; }
    irr::scene::IParticleEmitter* getEmitter() const { return m_emitter; }
    const ParticleKind* getParticlesInfo() const { return m_particle_type; }

private:
    irr::scene::IParticleSystemSceneNode* m_node = nullptr;
    Vec3 m_position;
    irr::scene::ISceneNode* m_parent;
    irr::scene::IParticleEmitter* m_emitter = nullptr;
    /** Only compared with new kinds: the values below are copies, so an emitter whose kind was
     *  deleted (a track's clean-up) keeps working. */
    const ParticleKind* m_particle_type = nullptr;
    int m_emission_decay_rate = 0;
    float m_min_rate = 0.0f;
    float m_max_rate = 0.0f;
    /** The kind's velocity, rates and box of the installed kind. */
    irr::core::vector3df m_velocity;
    int m_kind_min_rate = 0;
    int m_kind_max_rate = 0;
    int m_shape = 0;
    float m_box_x = 0.0f;
    float m_box_y = 0.0f;
};
