// MaxSpeed: a kart's current speed cap with its boosts and slowdowns.
#include "karts/max_speed.hpp"

#include "karts/abstract_kart.hpp"
#include "karts/kart_properties.hpp"
#include "physics/bt_kart.hpp"
#include "race/race_manager.hpp"

#include <algorithm>

// Computes the cap from the kart's base speed, a set of additive boosts and a set of slowdown
// fractions, with one slot per category. Callers fill a slot through increaseMaxSpeed,
// instantSpeedIncrease or setSlowdown; update then advances the timers and rebuilds the cap from
// scratch. On the ground a faster kart is cut down to that cap.
MaxSpeed::MaxSpeed(AbstractKart* kart) : m_kart(kart) {}

float MaxSpeed::baseMaxSpeed() const
{
    const KartProperties* properties = m_kart ? m_kart->getKartProperties() : nullptr;
    if (!properties || properties->getMaxSpeed().empty())
        return 0.0f;
    const std::vector<float>& speeds = properties->getMaxSpeed();
    // Without a race manager the hard difficulty applies. The index is clamped to the last entry:
    // with three speeds, index 3 becomes min(3, 2) = 2. The empty test above also keeps size() - 1
    // from wrapping around.
    size_t difficulty =
        race_manager ? (size_t)race_manager->getDifficulty() : (size_t)RaceManager::DIFFICULTY_HARD;
    return speeds[std::min(difficulty, speeds.size() - 1)];
}

void MaxSpeed::reset()
{
    m_current_max_speed = baseMaxSpeed();
    m_add_engine_force = 0.0f;
    for (SpeedDecrease& d : m_speed_decrease)
        d.reset();
    for (SpeedIncrease& i : m_speed_increase)
        i.reset();
}

// ----------------------------------------------------------------------------------------------
void MaxSpeed::increaseMaxSpeed(unsigned int category, float add_speed, float engine_force, float duration,
                                float fade_out_time)
{
    if (category >= MS_INCREASE_MAX)
        return;
    // A new boost replaces the one in its slot instead of adding to it, and starts at full
    // strength; boosts add up only across categories.
    SpeedIncrease& i = m_speed_increase[category];
    i.m_max_add_speed = add_speed;
    i.m_current_speedup = add_speed;
    i.m_duration = duration;
    i.m_fade_out_time = fade_out_time;
    i.m_engine_force = engine_force;
}

void MaxSpeed::instantSpeedIncrease(unsigned int category, float add_speed, float speed_boost,
                                    float engine_force, float duration, float fade_out_time)
{
    if (category >= MS_INCREASE_MAX)
        return;
    increaseMaxSpeed(category, add_speed, engine_force, duration, fade_out_time);
    // Rebuilds the cap so that it includes the new boost before it is read below; a dt of 0 lets
    // no time pass for the other effects.
    update(0.0f);
    // The jump in speed stops at the cap: with a cap of 25 and a boost of 10, a speed of 12 goes
    // to 22, but 20 goes only to 25.
    if (btKart* vehicle = m_kart ? m_kart->getVehicle() : nullptr)
        vehicle->instantSpeedIncreaseTo(std::min(m_current_max_speed, m_kart->getSpeed() + speed_boost));
}

void MaxSpeed::setSlowdown(unsigned int category, float max_speed_fraction, float fade_in_time,
                           float duration)
{
    if (category >= MS_DECREASE_MAX)
        return;
    // The current fraction is left alone, so a new slowdown fades in from wherever the previous
    // one stands.
    SpeedDecrease& d = m_speed_decrease[category];
    d.m_max_speed_fraction = max_speed_fraction;
    d.m_fade_in_time = fade_in_time;
    d.m_duration = duration;
}

float MaxSpeed::getSpeedIncreaseTimeLeft(unsigned int category) const
{
    return category < MS_INCREASE_MAX ? m_speed_increase[category].getTimeLeft() : 0.0f;
}

// ----------------------------------------------------------------------------------------------
void MaxSpeed::SpeedDecrease::update(float dt)
{
    // A duration of -1 or less means no time limit: the countdown is skipped and the slowdown
    // stays until it is replaced or reset.
    if (m_duration > -1.0f)
    {
        if (m_duration - dt < 0.0f)
        {
            reset();
            // With 0 the next update with a positive dt enters this branch again, so the expired
            // slowdown stays off.
            m_duration = 0.0f;
            return;
        }
        m_duration -= dt;
    }
    // The fade-in time is the time for a drop of a full 1.0. From 1.0 to 0.5 with a time of 2 and
    // dt 0.1, each update takes off 0.1 / 2 = 0.05, so the target is reached after about 1 second.
    // The comparison prevents overshooting and, at a time of 0, the division.
    if (m_current_fraction > m_max_speed_fraction)
    {
        // Only slowing down fades in; a fade-in time of 0 switches at once.
        if (dt < (m_current_fraction - m_max_speed_fraction) * m_fade_in_time)
            m_current_fraction -= dt / m_fade_in_time;
        else
            m_current_fraction = m_max_speed_fraction;
    }
    else
        m_current_fraction = m_max_speed_fraction;
}

void MaxSpeed::SpeedIncrease::update(float dt)
{
    // The duration keeps running below zero, where it measures the time since the fade-out began.
    // A boost of 6 with a fade-out time of 3 loses 0.5 * 6 / 3 = 1 per update at dt 0.5.
    m_duration -= dt;
    if (m_duration < -m_fade_out_time)
    {
        m_current_speedup = 0.0f;
        return;
    }
    if (m_duration > 0.0f)
        return;
    // Fading out; a fade-out time of 0 ends in the test above.
    if (m_fade_out_time > 0.0f)
        m_current_speedup = std::max(0.0f, m_current_speedup - dt * m_max_add_speed / m_fade_out_time);
    else
        m_current_speedup = 0.0f;
}

// ----------------------------------------------------------------------------------------------
void MaxSpeed::update(float dt)
{
    float slowdown_factor = 1.0f;
    for (SpeedDecrease& d : m_speed_decrease)
    {
        d.update(dt);
        // The strongest slowdown wins and they do not multiply: 0.8 and 0.5 give 0.5, not 0.4.
        slowdown_factor = std::min(slowdown_factor, d.getSlowdownFraction());
    }

    m_add_engine_force = 0.0f;
    m_current_max_speed = baseMaxSpeed();
    for (SpeedIncrease& i : m_speed_increase)
    {
        i.update(dt);
        m_current_max_speed += i.getSpeedIncrease();
        m_add_engine_force += i.getEngineForce();
    }
    // Applied after the boosts, so it shrinks them too: a base of 20 with boosts of 5 and 3 and a
    // factor of 0.5 gives 14.
    m_current_max_speed *= slowdown_factor;

    // In the air the cap is not enforced: a jump keeps its speed until the kart lands.
    if (m_kart && m_kart->getSpeed() > m_current_max_speed && m_kart->isOnGround())
        if (btKart* vehicle = m_kart->getVehicle())
            vehicle->capSpeed(m_current_max_speed);
}
