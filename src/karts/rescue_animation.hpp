// RescueAnimation: lifts a kart back onto the track (not built yet: only its start).
#pragma once

#include "karts/abstract_kart_animation.hpp"

/** The rescue of a kart. Not built yet: starting it takes the kart out of the physics. */
class RescueAnimation : public AbstractKartAnimation
{
public:
    /** `is_auto_rescue`: the rescue of an upside-down kart that the game started by itself. */
    explicit RescueAnimation(AbstractKart* kart, bool is_auto_rescue = false)
        : AbstractKartAnimation(kart, "RescueAnimation"), m_is_auto_rescue(is_auto_rescue)
    {
    }
    bool isAutoRescue() const { return m_is_auto_rescue; }

private:
    bool m_is_auto_rescue;
};
