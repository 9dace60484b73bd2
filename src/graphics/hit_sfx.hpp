// HitSFX: a hit effect that plays one positional sound.
#pragma once

#include "graphics/hit_effect.hpp"

#include <string>

class SFXBase;
class Vec3;

/** Plays a sound at a point and is finished when the sound stops. A sound name that is not
 *  registered gives an effect without sound, finished at its first update. */
class HitSFX : public HitEffect
{
public:
    HitSFX(const Vec3& coord, const char* sfx_name);
    ~HitSFX() override;
    bool updateAndDelete(float dt) override;
    /** A local player's own hit is always heard at full volume. */
    void setPlayerKartHit() override;

    /** The volume of a hit sound with that many local players: split screen halves it. */
    static float volumeFor(unsigned local_players) { return local_players <= 1 ? 1.0f : 0.5f; }
    SFXBase* getSound() const { return m_sfx; }

private:
    SFXBase* m_sfx = nullptr;
};
