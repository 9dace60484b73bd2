// AbstractKartAnimation: base of the kart animations (not built yet: taking the kart out of the physics).
#pragma once

#include "utils/no_copy.hpp"

#include <string>

class AbstractKart;

/** A scripted movement of a kart (rescue, explosion, cannon) during which the kart is out of
 *  the physics world. Not built yet: the constructor replaces a running animation of the kart,
 *  stores itself in the kart (which owns it) and removes the kart from the running world's
 *  physics; the movement itself is not built. */
class AbstractKartAnimation : public NoCopy
{
public:
    AbstractKartAnimation(AbstractKart* kart, const std::string& name);
    /** Detaches the animation from its kart when it is still the kart's running animation. */
    virtual ~AbstractKartAnimation();

    /** One frame of the scripted movement. Not built yet: nothing moves. */
    virtual void update(float /*dt*/) {}
    const std::string& getName() const { return m_name; }
    AbstractKart* getKart() const { return m_kart; }

private:
    std::string m_name;
    AbstractKart* m_kart;
};
