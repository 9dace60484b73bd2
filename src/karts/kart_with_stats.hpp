// KartWithStats: a kart that counts what happens to it during a race, for the profiling report.
#pragma once

#include "karts/kart.hpp"

#include <string>

/** A normal driving kart that also keeps statistics: top speed, skidding and its bonuses, braking, rescues and
 *  explosions with their durations, the items it collected and the frames it spent off the road.
 *  The profiling world creates these instead of plain karts and prints the numbers at the end. */
class KartWithStats : public Kart
{
public:
    KartWithStats(const std::string& ident, unsigned int world_kart_id, int position,
                  const btTransform& init_transform);
    ~KartWithStats() override = default;

    /** Clears the statistics, then resets the kart. */
    void reset() override;
    /** The kart's update, then this frame's speed, skidding, skid bonus, braking and off-road
     *  frame. */
    void update(float dt) override;
    /** Counts an explosion or a rescue that starts (not while another animation runs, nor while
     *  the kart is invulnerable or shielded). */
    void setKartAnimation(AbstractKartAnimation* animation) override;
    /** Counts bonus boxes, bananas, nitro and bubble gum. */
    void collectedItem(Item* item, int add_info) override;

    float getTopSpeed() const { return m_top_speed; }
    float getExplosionTime() const { return m_explosion_time; }
    int getExplosionCount() const { return m_explosion_count; }
    float getRescueTime() const { return m_rescue_time; }
    int getRescueCount() const { return m_rescue_count; }
    int getBonusCount() const { return m_bonus_count; }
    int getBananaCount() const { return m_banana_count; }
    int getSmallNitroCount() const { return m_small_nitro_count; }
    int getLargeNitroCount() const { return m_large_nitro_count; }
    int getBubblegumCount() const { return m_bubblegum_count; }
    int getBrakeCount() const { return m_brake_count; }
    int getOffTrackCount() const { return m_off_track_count; }
    float getSkiddingTime() const { return m_skidding_time; }
    /** Skid bonuses paid out when the kart let go of a skid held long enough. */
    int getSkidBonusCount() const { return m_skid_bonus_count; }

    /** Books an animation of the kart by its name ("ExplosionAnimation", "RescueAnimation") and
     *  duration; other names count nothing. */
    void countAnimation(const std::string& name, float duration);

private:
    float m_top_speed = 0.0f;
    float m_explosion_time = 0.0f;
    int m_explosion_count = 0;
    int m_rescue_count = 0;
    int m_bonus_count = 0;
    int m_banana_count = 0;
    int m_small_nitro_count = 0;
    int m_large_nitro_count = 0;
    int m_bubblegum_count = 0;
    int m_brake_count = 0;
    int m_off_track_count = 0;
    float m_rescue_time = 0.0f;
    float m_skidding_time = 0.0f;
    int m_skid_bonus_count = 0;
};
