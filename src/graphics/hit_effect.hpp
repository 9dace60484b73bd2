// HitEffect: a short-lived effect that marks a hit at a point of the world.
#pragma once

#include "utils/no_copy.hpp"

/** A hit effect lives in the projectile manager's list, which updates it once per frame and
 *  deletes it when `updateAndDelete` reports it finished. */
class HitEffect : public NoCopy
{
public:
    virtual ~HitEffect() = default;
    /** Advances by dt seconds; true when the effect is finished and may be deleted. */
    virtual bool updateAndDelete(float dt) = 0;
    /** The effect hit a kart driven by a local player. */
    virtual void setPlayerKartHit() { m_player_kart_hit = true; }

protected:
    bool m_player_kart_hit = false;
};
