// AnimationBase: a set of animation curves run against a clock into a position, rotation and scale.
#pragma once

#include "utils/ptr_vector.hpp"

class Ipo;
class Vec3;
class XMLNode;

/** Runs its curves (one per animated channel) against its own clock. Each update advances the
 *  clock and lets every curve write its channel; the components without a curve keep what the
 *  caller put in. */
class AnimationBase
{
public:
    /** One curve per child element ("curve") with the element's "fps" (default 25). The
     *  animation plays only when it has at least one curve.
     *  @throws std::runtime_error from a broken curve. */
    explicit AnimationBase(const XMLNode& node);
    /** An animation of one curve, which it takes over; it plays. */
    explicit AnimationBase(Ipo* ipo);
    virtual ~AnimationBase();
    AnimationBase(const AnimationBase&) = delete;
    AnimationBase& operator=(const AnimationBase&) = delete;

    /** When playing: advances the clock by dt and writes every curve's value at the new time. */
    virtual void update(float dt, Vec3* xyz, Vec3* hpr, Vec3* scale);
    /** Does nothing in the base. */
    virtual void update(float /*dt*/) {}
    /** The clock back to 0 and every curve's cursor to its start. */
    void reset();

    bool isPlaying() const { return m_playing; }
    float getCurrentTime() const { return m_current_time; }
    const PtrVector<Ipo>& getAllIpos() const { return m_all_ipos; }

protected:
    PtrVector<Ipo> m_all_ipos;
    bool m_playing = true;
    float m_current_time = 0.0f;
};
