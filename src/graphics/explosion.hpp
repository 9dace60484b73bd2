// Explosion: a hit sound with a burst of particles that fades out.
#pragma once

#include "graphics/hit_sfx.hpp"

class ParticleEmitter;

/** Emits its particles for 0.1 s, fades them to black over 1.5 s and is finished 1.6 s after its
 *  creation, whatever its sound does. */
class Explosion : public HitSFX
{
public:
    /** The particle file is looked up through the particle kind manager; without a kind the
     *  explosion only plays its sound. */
    Explosion(const Vec3& coord, const char* explosion_sound, const char* particle_file);
    ~Explosion() override;
    bool updateAndDelete(float dt) override;

    float getRemainingTime() const { return m_remaining_time; }
    ParticleEmitter* getEmitter() const { return m_emitter; }

private:
    float m_remaining_time = 0.1f;
    ParticleEmitter* m_emitter = nullptr;
};
