// KartGFX: a kart's particle effects (nitro flames and smoke, zipper fire, terrain, skid sparks).
#pragma once

#include <vector>

class AbstractKart;
class ParticleEmitter;
class ParticleKind;
class Vec3;

/** The particle emitters of one kart. One emitter per effect is made when the kart is set up;
 *  afterwards only rates, kinds, boxes and positions change. With the graphical-effects setting
 *  off no emitter exists and every call does nothing. */
class KartGFX
{
public:
    /** An effect's value is also its index in the emitter list. */
    enum KartGFXType
    {
        GFX_NITRO_1 = 0,
        GFX_NITRO_2,
        GFX_NITRO_SMOKE_1,
        GFX_NITRO_SMOKE_2,
        GFX_ZIPPER,
        GFX_TERRAIN,
        GFX_SKID_1_LEFT,
        GFX_SKID_1_RIGHT,
        GFX_SKID_2_LEFT,
        GFX_SKID_2_RIGHT,
        GFX_COUNT
    };

    explicit KartGFX(const AbstractKart* kart);
    ~KartGFX();
    KartGFX(const KartGFX&) = delete;
    KartGFX& operator=(const KartGFX&) = delete;

    /** Every emitter stops and loses its particles; the terrain wheel toggle becomes 1. */
    void reset();
    /** Per frame: flips the terrain wheel and updates every emitter. */
    void update(float dt);
    /** Shows the skid sparks of `level` (1: first level, anything else: second) at rate 0. */
    void setSkidLevel(unsigned int level);
    /** Emission rate in particles per second. */
    void setCreationRateAbsolute(KartGFXType type, float rate);
    /** Negative: off; else the kind's minimum rate plus `f` times its range. */
    void setCreationRateRelative(KartGFXType type, float f);
    /** The emitter's box reaches max(0.25, speed × dt) behind it. */
    void resizeBox(KartGFXType type, float speed, float dt);
    void setParticleKind(KartGFXType type, const ParticleKind* kind);
    void setXYZ(KartGFXType type, const Vec3& xyz);
    /** The terrain emitter under one rear wheel throws the surface's particles. */
    void updateTerrain(const ParticleKind* kind);

    /** The emitter of an effect, null when it has none. */
    ParticleEmitter* getEmitter(KartGFXType type) const { return m_all_emitters[type]; }
    /** The kind the skid emitters show for `level` (1 or 2). */
    const ParticleKind* getSkidKind(unsigned int level) const
    {
        return level == 1 ? m_skid_kind1 : m_skid_kind2;
    }
    int getWheelToggle() const { return m_wheel_toggle; }

private:
    void addEffect(KartGFXType type, const char* file_name, const Vec3& position);

    const ParticleKind* m_skid_kind1 = nullptr;
    const ParticleKind* m_skid_kind2 = nullptr;
    /** Owned; one entry per effect, null where the effect has no emitter. */
    std::vector<ParticleEmitter*> m_all_emitters;
    const AbstractKart* m_kart = nullptr;
    /** Which rear wheel throws terrain particles this frame (0 right, 1 left). */
    int m_wheel_toggle = 1;
};
