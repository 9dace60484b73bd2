// MaxSpeed: a kart's current speed cap with its boosts (zipper, slipstream, nitro...) and slowdowns.
#pragma once

class AbstractKart;

/** Decides a kart's current maximum speed and the extra engine force of its boosts. The base cap
 *  (the kart's engine "max-speed" for the race difficulty) is raised by up to five kinds of
 *  increase at once and lowered by the strongest of four kinds of slowdown. Each kind is a fixed
 *  slot: a new boost or slowdown of a kind replaces the previous one of that kind. */
class MaxSpeed
{
public:
    /** The speed-increase categories. */
    enum
    {
        SPEED_UP_ZIPPER = 0,
        SPEED_UP_SLIPSTREAM = 1,
        SPEED_UP_NITRO = 2,
        SPEED_UP_RUBBER_BAND = 3,
        SPEED_UP_SKID_BONUS = 4,
        MS_INCREASE_MAX = 5
    };
    /** The slowdown categories. */
    enum
    {
        SLOW_DOWN_TERRAIN = 0,
        SLOW_DOWN_AI = 1,
        SLOW_DOWN_BUBBLE_GUM = 2,
        SLOW_DOWN_SQUASH = 3,
        MS_DECREASE_MAX = 4
    };

    /** One slowdown: the target fraction of the cap, faded in from the current one. */
    class SpeedDecrease
    {
    public:
        /** The target fraction of the cap. */
        float m_max_speed_fraction = 1.0f;
        /** Seconds to go from fraction 1 to 0. */
        float m_fade_in_time = 0.0f;
        /** The fraction in force now. */
        float m_current_fraction = 1.0f;
        /** Seconds left; -1 means no time limit. */
        float m_duration = -1.0f;

        void reset() { *this = SpeedDecrease(); }
        void update(float dt);
        float getSlowdownFraction() const { return m_current_fraction; }
    };

    /** One increase: an added speed that lasts, then fades out linearly, with an engine force
     *  that lasts only while its time runs. */
    class SpeedIncrease
    {
    public:
        float m_max_add_speed = 0.0f;
        /** Seconds left; negative while fading out. */
        float m_duration = -9999999.0f;
        float m_fade_out_time = 0.0f;
        float m_current_speedup = 0.0f;
        float m_engine_force = 0.0f;

        void reset() { *this = SpeedIncrease(); }
        void update(float dt);
        float getSpeedIncrease() const { return m_current_speedup; }
        float getTimeLeft() const { return m_duration; }
        /** The engine force while the time runs, else 0. */
        float getEngineForce() const { return m_duration > 0.0f ? m_engine_force : 0.0f; }
    };

    explicit MaxSpeed(AbstractKart* kart);

    /** The base cap for the race difficulty and every record neutral. */
    void reset();
    /** Replaces the increase of `category`. Out-of-range categories are ignored. */
    void increaseMaxSpeed(unsigned int category, float add_speed, float engine_force, float duration,
                          float fade_out_time);
    /** increaseMaxSpeed, then the kart is raised to min(new cap, speed + speed_boost) at the next
     *  physics step. */
    void instantSpeedIncrease(unsigned int category, float add_speed, float speed_boost, float engine_force,
                              float duration, float fade_out_time);
    /** Sets the target fraction, fade-in time and duration of slowdown `category`; the current
     *  fraction stays, so the change fades in from where it stands. */
    void setSlowdown(unsigned int category, float max_speed_fraction, float fade_in_time,
                     float duration = -1.0f);
    float getSpeedIncreaseTimeLeft(unsigned int category) const;
    /** Recomputes the cap and the additional engine force; a kart on the ground faster than the
     *  cap is slowed down to it. */
    void update(float dt);

    float getCurrentMaxSpeed() const { return m_current_max_speed; }
    float getCurrentAdditionalEngineForce() const { return m_add_engine_force; }
    const SpeedIncrease& getSpeedIncrease(unsigned int category) const { return m_speed_increase[category]; }
    const SpeedDecrease& getSpeedDecrease(unsigned int category) const { return m_speed_decrease[category]; }

private:
    /** The kart's engine "max-speed" for the race difficulty (0 without properties). */
    float baseMaxSpeed() const;

    AbstractKart* m_kart;
    float m_current_max_speed = 0.0f;
    float m_add_engine_force = 0.0f;
    SpeedDecrease m_speed_decrease[MS_DECREASE_MAX];
    SpeedIncrease m_speed_increase[MS_INCREASE_MAX];
};
