// ThreeDAnimation: the curve animation of a track object, moving its presentation and its body.
#pragma once

#include "tracks/animation_base.hpp"
#include "utils/vec3.hpp"

#include <irrlicht.h>

class TrackObject;
class XMLNode;

/** Moves a track object (and its body) along the curves of its scene element. */
class ThreeDAnimation : public AnimationBase
{
public:
    /** The curves of the object's element; the rotation starts as the object's. */
    ThreeDAnimation(const XMLNode& node, TrackObject* object);
    ~ThreeDAnimation() override;

    /** Runs the curves and moves the object to the result. */
    void update(float dt) override;
    using AnimationBase::update;

    /** The rotation (degrees) handed to the object for a stored rotation: Ry * Rz * Rx, read
     *  back as angles in [0, 360). */
    static irr::core::vector3df composeRotation(const Vec3& hpr);
    const Vec3& getStoredRotation() const { return m_hpr; }

private:
    TrackObject* m_object;
    /** The rotation the curves write, in degrees; never normalised. */
    Vec3 m_hpr;
};
