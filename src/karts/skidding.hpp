// Skidding: a kart's drift: the hop, the narrowed steering, the visual rotation and the speed bonus.
#pragma once

#include "karts/controllers/kart_control.hpp"
#include "karts/skidding_properties.hpp"

class Kart;

/** Turns a kart's skid control into a drift: a small physical and graphical hop when the skid
 *  starts, a steering range narrowed to one side while it is held, a visual rotation of the kart
 *  body, and on release a timed rotation of the vehicle (so the heading catches up with the shown
 *  one) plus a speed bonus that depends on how long the skid lasted. With a "visual-time" of 0 or
 *  less the older scheme is used instead: only a growing skid factor scales the steering.
 *
 *  Starts as a copy of the kart's skidding properties. A skidding without kart (stand-ins) only
 *  keeps the visual rotation set on it. */
class Skidding : public SkiddingProperties
{
public:
    enum SkidState
    {
        SKID_STATE_CLASSIC = 0,
        SKID_STATE_IDLE = 1,
        SKID_STATE_CHARGE_LEFT = 2,
        SKID_STATE_CHARGE_RIGHT = 3,
        SKID_STATE_RELEASE_LEFT = 4,
        SKID_STATE_RELEASE_RIGHT = 5,
        SKID_STATE_ABORT = 6
    };

    /** Copies the properties (none: all undefined, the classic scheme) and resets. */
    explicit Skidding(Kart* kart = nullptr, const SkiddingProperties* properties = nullptr);
    ~Skidding() = default;

    /** Not skidding; the skid emitters off and the kart's skid control cleared. */
    void reset();
    /** One physics step with the kart's ground contact, steering and skid controls. */
    void update(float dt, bool is_on_ground, float steer, KartControl::SkidControl skidding);
    /** Steering fraction and visual rotation for the steering control. */
    void updateSteering(float steer, float dt);
    /** The steering control that gives the wanted steering fraction in the current state. */
    float getSteeringWhenSkidding(float steering) const;
    /** The bonus level reached by the current skid time, with its time, speed and force (all 0
     *  and level 0 when none is reached). */
    unsigned int getSkidBonus(float* bonus_time, float* bonus_speed, float* bonus_force) const;

    float getSteeringFraction() const { return m_real_steering; }
    /** The visual rotation of the kart about its up axis in radians (0 while not skidding). */
    float getVisualSkidRotation() const { return m_visual_rotation; }
    /** For stand-ins and tests: sets the visual rotation. */
    void setVisualSkidRotation(float rotation) { m_visual_rotation = rotation; }
    float getGraphicalJumpOffset() const { return m_gfx_jump_offset; }
    SkidState getSkidState() const { return m_skid_state; }
    bool getSkidBonusReady() const { return m_skid_bonus_ready; }
    /** The bonus level paid out by a skid released in the last update (0 when none was). Lasts
     *  one step, so whoever counts the bonuses a kart earns reads it after each update. */
    unsigned int getSkidBonusPaid() const { return m_skid_bonus_paid; }
    float getSkidFactor() const { return m_skid_factor; }
    float getSkidTime() const { return m_skid_time; }
    /** Accumulating a skid (left or right). */
    bool isCharging() const
    {
        return m_skid_state == SKID_STATE_CHARGE_LEFT || m_skid_state == SKID_STATE_CHARGE_RIGHT;
    }

private:
    /** Sets both first-level skid emitters' rate (relative). */
    void setSkidEmitters(float rate);
    float gravity() const;

    float m_skid_reduce_turn_delta;
    float m_real_steering = 0.0f;
    float m_visual_rotation = 0.0f;
    float m_skid_factor = 1.0f;
    float m_skid_time = 0.0f;
    bool m_skid_bonus_ready = false;
    unsigned int m_skid_bonus_paid = 0;
    float m_remaining_jump_time = 0.0f;
    float m_gfx_jump_offset = 0.0f;
    float m_jump_speed = 0.0f;
    SkidState m_skid_state = SKID_STATE_IDLE;
    Kart* m_kart;
};
