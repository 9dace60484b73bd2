// Skidding: a kart's drift.
#include "karts/skidding.hpp"

#include "karts/kart.hpp"
#include "karts/kart_gfx.hpp"
#include "karts/max_speed.hpp"
#include "physics/bt_kart.hpp"
#include "race/world.hpp"
#include "tracks/track.hpp"

#include <BulletDynamics/Dynamics/btRigidBody.h>

#include <algorithm>
#include <cmath>

// Runs a kart's drift as a state machine that update advances once per frame. Holding a skid
// control takes it from idle to charging, letting go starts a short release that may pay a speed
// bonus through MaxSpeed, and a kart that stops goes through abort. After each transition
// updateSteering turns the player's steering into m_real_steering for the physics and
// m_visual_rotation for the shown model. m_skid_time is shared by the phases: it counts up while
// charging and down during release. Without a positive m_skid_visual_time the classic state is
// used, which only scales the steering by m_skid_factor.
Skidding::Skidding(Kart* kart, const SkiddingProperties* properties) : m_kart(kart)
{
    if (properties)
        copyFrom(properties);
    // Both this difference and the starting state picked by reset depend on the properties, so
    // they follow the copy.
    m_skid_reduce_turn_delta = m_skid_reduce_turn_max - m_skid_reduce_turn_min;
    reset();
}

void Skidding::reset()
{
    // Besides construction, this runs on each update during a kart animation and at the end of an
    // abort. It also clears the kart's skid control, so a drift does not resume from a stale
    // input.
    m_skid_time = 0.0f;
    m_skid_state = m_skid_visual_time > 0.0f ? SKID_STATE_IDLE : SKID_STATE_CLASSIC;
    m_skid_factor = 1.0f;
    m_real_steering = 0.0f;
    m_visual_rotation = 0.0f;
    m_skid_bonus_ready = false;
    m_skid_bonus_paid = 0;
    m_gfx_jump_offset = 0.0f;
    m_remaining_jump_time = 0.0f;
    m_jump_speed = 0.0f;
    setSkidEmitters(0.0f);
    if (m_kart)
        m_kart->getControls().m_skid = KartControl::SC_NONE;
}

void Skidding::setSkidEmitters(float rate)
{
    // The constructor gets here through reset, so a missing kart or missing graphics is accepted.
    KartGFX* gfx = m_kart ? m_kart->getKartGFX() : nullptr;
    if (!gfx)
        return;
    gfx->setCreationRateRelative(KartGFX::GFX_SKID_1_LEFT, rate);
    gfx->setCreationRateRelative(KartGFX::GFX_SKID_1_RIGHT, rate);
}

float Skidding::gravity() const
{
    const Track* track = World::m_world ? World::m_world->getTrack() : nullptr;
    return track ? track->getGravity() : 9.80665f;
}

// ----------------------------------------------------------------------------------------------
unsigned int Skidding::getSkidBonus(float* bonus_time, float* bonus_speed, float* bonus_force) const
{
    *bonus_time = 0.0f;
    *bonus_speed = 0.0f;
    *bonus_force = 0.0f;
    // A kart file may give lists of different lengths: only levels every list describes count.
    const size_t n = std::min({m_skid_bonus_speed.size(), m_skid_time_till_bonus.size(),
                               m_skid_bonus_time.size(), m_skid_bonus_force.size()});
    // Counts the thresholds passed, stopping at the first one not yet exceeded, so they must be in
    // ascending order. With thresholds 1 and 3, a skid of 2 seconds gives level 1 and reads the
    // lists at index 0; exactly 1 second still gives level 0.
    unsigned int level = 0;
    while (level < n && m_skid_time_till_bonus[level] < m_skid_time)
        level++;
    if (level == 0)
        return 0;
    *bonus_time = m_skid_bonus_time[level - 1];
    *bonus_speed = m_skid_bonus_speed[level - 1];
    *bonus_force = m_skid_bonus_force[level - 1];
    return level;
}

// ----------------------------------------------------------------------------------------------
void Skidding::updateSteering(float steer, float dt)
{
    switch (m_skid_state)
    {
    case SKID_STATE_CLASSIC:
    {
        m_real_steering = steer * m_skid_factor;
        const float max_speed = m_kart ? m_kart->getCurrentMaxSpeed() : 0.0f;
        const float speed_fraction = max_speed > 0.0f ? m_kart->getSpeed() / max_speed : 0.0f;
        // The shown angle grows with both steering and speed: with full steering, the factor at
        // its maximum and half the speed cap, it is 0.5.
        m_visual_rotation = m_skid_max != 0.0f ? m_real_steering / m_skid_max * speed_fraction : 0.0f;
        break;
    }
    case SKID_STATE_CHARGE_LEFT:
    case SKID_STATE_CHARGE_RIGHT:
    {
        // Maps the whole steering range onto one side, so the kart keeps turning into the skid
        // even with full opposite steering. With a minimum of 0.2 and a maximum of 0.8, a left
        // skid gives -0.8 for steer -1, -0.5 for 0 and -0.2 for 1; a right skid mirrors this.
        float s;
        if (m_skid_state == SKID_STATE_CHARGE_LEFT)
            s = (steer - 1.0f) * 0.5f * m_skid_reduce_turn_delta - m_skid_reduce_turn_min;
        else
            s = (steer + 1.0f) * 0.5f * m_skid_reduce_turn_delta + m_skid_reduce_turn_min;
        m_real_steering = s;
        m_visual_rotation = s * m_skid_visual;
        if (m_skid_time < m_skid_visual_time && m_skid_visual_time > 0.0f)
            m_visual_rotation *= m_skid_time / m_skid_visual_time;
        break;
    }
    case SKID_STATE_ABORT:
        m_real_steering = steer;
        // Steps towards straight; the last 0.05 is left to reset, so the angle cannot swing back
        // and forth around zero.
        if (m_visual_rotation > 0.05f)
            m_visual_rotation -= 0.05f;
        else if (m_visual_rotation < -0.05f)
            m_visual_rotation += 0.05f;
        else
            reset();
        break;
    case SKID_STATE_IDLE:
    case SKID_STATE_RELEASE_LEFT:
    case SKID_STATE_RELEASE_RIGHT:
        m_real_steering = steer;
        if (m_skid_time > 0.0f && m_skid_time < m_skid_visual_time)
        {
            // Linear unwinding over the time left, never past straight.
            const float r = m_visual_rotation - dt * m_visual_rotation / m_skid_time;
            // Dividing by the time left keeps the rate constant: 0.4 with 0.2 s left and a dt of
            // 0.05 becomes 0.3, then 0.2 with 0.15 s left. A dt longer than the time left would
            // flip the sign, which is cut to 0.
            m_visual_rotation = (r * m_visual_rotation < 0.0f) ? 0.0f : r;
        }
        break;
    }
}

// ----------------------------------------------------------------------------------------------
float Skidding::getSteeringWhenSkidding(float steering) const
{
    // Inverts the charge formulas of updateSteering: it yields the input that produces a wanted
    // steering. With limits 0.2 and 0.8 in a left skid, -0.5 gives 0. The result is not clamped,
    // so +0.1 gives 2, a value outside the input range that this skid cannot reach.
    switch (m_skid_state)
    {
    case SKID_STATE_CHARGE_LEFT:
        return m_skid_reduce_turn_delta != 0.0f
                   ? (steering + m_skid_reduce_turn_min) / m_skid_reduce_turn_delta * 2.0f + 1.0f
                   : -1.0f;
    case SKID_STATE_CHARGE_RIGHT:
        return m_skid_reduce_turn_delta != 0.0f
                   ? (steering - m_skid_reduce_turn_min) / m_skid_reduce_turn_delta * 2.0f - 1.0f
                   : 1.0f;
    case SKID_STATE_CLASSIC:
        return 0.0f;
    default:
        return steering;
    }
}

// ----------------------------------------------------------------------------------------------
void Skidding::update(float dt, bool is_on_ground, float steer, KartControl::SkidControl skidding)
{
    if (!m_kart)
        return;
    // A kart animation (rescue, explosion, cannon) moves the kart: no skid at all meanwhile.
    if (m_kart->getKartAnimation())
    {
        reset();
        return;
    }

    // Any speed below the limit, negative ones included, breaks off a charge or a release without
    // paying a bonus.
    if (m_kart->getSpeed() < 0.001f && m_skid_state != SKID_STATE_IDLE && m_skid_state != SKID_STATE_ABORT)
    {
        m_skid_state = SKID_STATE_ABORT;
        setSkidEmitters(0.0f);
    }

    // Both bonus values describe a single update, so they have to be read before the next one.
    m_skid_bonus_ready = false;
    m_skid_bonus_paid = 0;

    const bool wants_skid = skidding == KartControl::SC_LEFT || skidding == KartControl::SC_RIGHT;
    if (is_on_ground)
    {
        if (std::fabs(steer) > 0.001f && m_kart->getSpeed() > m_min_skid_speed && wants_skid)
        {
            // The factor gains m_skid_increase per m_time_till_max_skid seconds: with 1 and 0.5, a
            // dt of 0.1 adds 0.2. A time of 0 jumps straight to the maximum.
            if (m_time_till_max_skid > 0.0f)
                m_skid_factor += m_skid_increase * dt / m_time_till_max_skid;
            else
                m_skid_factor = m_skid_max;
        }
        else if (m_skid_factor > 1.0f)
            m_skid_factor *= m_skid_decrease;
        // The upper limit wins: with a maximum below 1 the factor stays at that maximum and is not
        // raised to 1.
        if (m_skid_factor > m_skid_max)
            m_skid_factor = m_skid_max;
        else if (m_skid_factor < 1.0f)
            m_skid_factor = 1.0f;
    }
    else
        m_skid_factor = m_skid_max < 1.0f ? m_skid_max : 1.0f;

    if (m_skid_state == SKID_STATE_CLASSIC)
    {
        updateSteering(steer, dt);
        return;
    }

    // The graphical hop.
    if (m_remaining_jump_time > 0.0f)
    {
        // Only the shown offset is integrated here; the body makes its own hop from the impulse
        // given at the start of the skid.
        m_jump_speed -= gravity() * dt;
        m_gfx_jump_offset += m_jump_speed * dt;
        m_remaining_jump_time -= dt;
        if (m_remaining_jump_time < 0.0f)
        {
            m_remaining_jump_time = 0.0f;
            m_gfx_jump_offset = 0.0f;
        }
    }

    switch (m_skid_state)
    {
    case SKID_STATE_IDLE:
        // A new skid has to wait until the previous graphical hop has ended.
        if (wants_skid && m_remaining_jump_time <= 0.0f && m_kart->getSpeed() >= m_min_skid_speed)
        {
            m_skid_state =
                skidding == KartControl::SC_RIGHT ? SKID_STATE_CHARGE_RIGHT : SKID_STATE_CHARGE_LEFT;
            // A start speed of g * t / 2 brings a body back to its starting height after t
            // seconds: 9.8 and 0.5 s give 2.45 m/s. Dividing by the inverse mass multiplies by the
            // mass, so heavy and light karts hop equally high.
            const float g = gravity();
            if (btRigidBody* body = m_kart->getBody())
                if (body->getInvMass() > 0.0f)
                    body->applyCentralImpulse(
                        btVector3(0.0f, 0.5f * g * m_physical_jump_time / body->getInvMass(), 0.0f));
            m_remaining_jump_time = m_graphical_jump_time;
            m_jump_speed = 0.5f * g * m_graphical_jump_time;
            m_skid_time = 0.0f;
            updateSteering(steer, dt);
        }
        break;
    case SKID_STATE_CHARGE_LEFT:
    case SKID_STATE_CHARGE_RIGHT:
    {
        m_skid_time += dt;
        float bonus_time, bonus_speed, bonus_force;
        // The level is read before the release below turns m_skid_time into a countdown.
        const unsigned int level = getSkidBonus(&bonus_time, &bonus_speed, &bonus_force);
        if (level > 0)
        {
            m_skid_bonus_ready = true;
            if (m_kart->getKartGFX())
                m_kart->getKartGFX()->setSkidLevel(level);
        }
        // Only SC_NONE ends the charge, so changing from left to right while skidding neither
        // stops nor reverses it.
        if (skidding != KartControl::SC_NONE)
            break;
        // Released: the physical heading catches up with the shown one, and a reached level pays.
        m_skid_state =
            m_skid_state == SKID_STATE_CHARGE_LEFT ? SKID_STATE_RELEASE_LEFT : SKID_STATE_RELEASE_RIGHT;
        // A short drift has not built up its full shown angle and unwinds in no more time than it
        // lasted: after 0.1 s of skidding t is at most 0.1.
        const float t = std::min({m_skid_revert_visual_time, m_skid_visual_time, m_skid_time});
        // The vehicle turns by the shown rotation (times the factor) in all, spread over t seconds:
        // a rate of rotation / t, which the vehicle works out from the whole rotation itself.
        if (t > 0.0f && m_kart->getVehicle())
            m_kart->getVehicle()->startTimedRotation(
                t, btVector3(0.0f, m_visual_rotation * m_post_skid_rotate_factor, 0.0f));
        m_skid_time = std::max(t, 0.0f);
        // The same bonus_speed raises the speed cap and gives the immediate push, and the added
        // cap fades out over 1 second.
        if (level > 0 && bonus_time > 0.0f)
        {
            setSkidEmitters(1.0f);
            m_skid_bonus_paid = level;
            if (m_kart->getMaxSpeed())
                m_kart->getMaxSpeed()->instantSpeedIncrease(MaxSpeed::SPEED_UP_SKID_BONUS, bonus_speed,
                                                            bonus_speed, bonus_force, bonus_time, 1.0f);
        }
        else
            setSkidEmitters(0.0f);
        break;
    }
    case SKID_STATE_RELEASE_LEFT:
    case SKID_STATE_RELEASE_RIGHT:
        m_skid_time -= dt;
        if (m_skid_time <= 0.0f)
        {
            // The emitters switched on for a paid bonus run until here, and only from idle can the
            // next skid begin.
            m_skid_time = 0.0f;
            setSkidEmitters(0.0f);
            m_skid_state = SKID_STATE_IDLE;
        }
        break;
    case SKID_STATE_ABORT:
        updateSteering(steer, dt);
        break;
    case SKID_STATE_CLASSIC:
        break;
    }
    // Runs after the transitions, so the frame that releases a skid already steers by the release
    // rules.
    updateSteering(steer, dt);
}
