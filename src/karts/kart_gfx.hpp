// KartGFX: a kart's particle effects (not built yet: the calls the kart and its skidding make).
#pragma once

class AbstractKart;
class ParticleKind;
class Vec3;

/** The particle emitters of one kart (nitro, zipper, terrain, skid sparks). Not built yet: every
 *  call is accepted and does nothing; the kart effects engineer completes it. */
class KartGFX
{
public:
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
        GFX_MAX
    };

    explicit KartGFX(const AbstractKart* kart) : m_kart(kart) {}
    virtual ~KartGFX() = default;

    void reset() {}
    void update(float /*dt*/) {}
    /** Shows the skid sparks of `level` (1 or 2). */
    void setSkidLevel(unsigned int level) { m_skid_level = level; }
    unsigned int getSkidLevel() const { return m_skid_level; }
    /** Emission rate of one emitter as a fraction (0 to 1) of its particle kind's maximum. */
    void setCreationRateRelative(KartGFXType /*type*/, float /*fraction*/) {}
    /** Emission rate of one emitter in particles per second. */
    void setCreationRateAbsolute(KartGFXType /*type*/, float /*rate*/) {}
    /** The terrain emitter takes the particle kind of the surface. */
    void updateTerrain(const ParticleKind* /*kind*/) {}
    void resizeBox(KartGFXType /*type*/, float /*speed*/, float /*dt*/) {}

private:
    const AbstractKart* m_kart;
    unsigned int m_skid_level = 0;
};
