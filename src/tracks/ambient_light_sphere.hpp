// AmbientLightSphere: a check sphere that blends a player's camera light towards its own colour.
#pragma once

#include "tracks/check_sphere.hpp"

#include <irrlicht.h>

/** A sphere that changes the ambient light of the cameras whose karts are inside it: from the
 *  track's ambient colour at its surface to its own colour within its inner radius. Only karts
 *  that a camera shows count, so computer-driven karts neither trigger nor change it. A camera
 *  whose kart is outside keeps its light. */
class AmbientLightSphere : public CheckSphere
{
public:
    /** Reads the sphere, "inner-radius" (default 1) and "color" (default opaque green). */
    AmbientLightSphere(const XMLNode& node, unsigned int index);

    void update(float dt) override;
    bool isTriggered(const Vec3& old_pos, const Vec3& new_pos, unsigned int kart_index) override;
    /** Also remembers the track's ambient colour, which the blend starts from. */
    void reset(const Track& track) override;

    float getInnerRadius2() const { return m_inner_radius2; }
    const irr::video::SColor& getColor() const { return m_ambient_color; }

private:
    float m_inner_radius2;
    irr::video::SColor m_ambient_color;
    irr::video::SColor m_track_color;
};
