// KartMotionState: the motion state through which the physics world hands a body's transform back.
#pragma once

#include <LinearMath/btMotionState.h>
#include <LinearMath/btTransform.h>

/** Holds one transform: the physics world writes the body's interpolated transform into it after
 *  every step, and the moveable that owns the body reads it back once per frame. */
class KartMotionState : public btMotionState
{
public:
    explicit KartMotionState(const btTransform& start = btTransform::getIdentity()) : m_center_of_mass(start)
    {
    }
    ~KartMotionState() override = default;

    void getWorldTransform(btTransform& center_of_mass) const override { center_of_mass = m_center_of_mass; }
    void setWorldTransform(const btTransform& center_of_mass) override { m_center_of_mass = center_of_mass; }

private:
    btTransform m_center_of_mass;
};
