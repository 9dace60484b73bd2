// RescueAnimation: lifts a stuck or fallen kart under the referee and puts it back on the track.
#pragma once

#include "karts/abstract_kart_animation.hpp"
#include "utils/vec3.hpp"

class Referee;

/** The rescue of a kart: it rises for the kart's rescue time by its rescue height while its
 *  pitch and roll go to zero, with a referee hanging above it; at the normal end the world puts
 *  it back on the track (`World::moveKartAfterRescue`) facing along the driveline. */
class RescueAnimation : public AbstractKartAnimation
{
public:
    /** `is_auto_rescue`: the rescue of an upside-down kart that the game started by itself (in
     *  the three-strikes battle only other rescues cost a life). The kart owns the animation. */
    explicit RescueAnimation(AbstractKart* kart, bool is_auto_rescue = false);
    ~RescueAnimation() override;
    void update(float dt) override;

    bool isAutoRescue() const { return m_is_auto_rescue; }
    const Referee* getReferee() const { return m_referee; }

private:
    Vec3 m_xyz;
    /** Pitch, heading, roll in radians. */
    Vec3 m_curr_rotation;
    /** Change of the rotation per second. */
    Vec3 m_add_rotation;
    float m_velocity;
    Referee* m_referee;
    bool m_is_auto_rescue;
};
