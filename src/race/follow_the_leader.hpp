// FollowTheLeaderRace: the follow-the-leader mode: a countdown eliminates a kart each time it
// runs out, until only the leader and one other kart are left.
#pragma once

#include "race/linear_world.hpp"

#include <vector>

/**
 * Kart 0 is the leader (the race manager puts an AI kart first). Each time the countdown reaches
 * zero the last kart is eliminated while the leader is in front, else the kart that overtook the
 * leader. The race has no laps; it ends a grace time after only two karts are left or every
 * player is out.
 */
class FollowTheLeaderRace : public LinearWorld
{
public:
    FollowTheLeaderRace();

    void init() override;
    void reset() override;
    void update(float dt) override;
    void countdownReachedZero() override;
    bool isRaceOver() override;
    bool raceHasLaps() override { return false; }
    bool useFastMusicNearEnd() const override { return false; }
    void getKartsDisplayInfo(std::vector<KartDisplayInfo>* info) override;
    /** The length of the first countdown. */
    virtual float getClockStartTime() const;

    /** The countdowns still to come (the first is the running one). */
    const std::vector<float>& getIntervals() const { return m_leader_intervals; }
    float getEndDelay() const { return m_end_delay; }

    /** The countdown lengths of a race: each configured interval plus karts × time per kart.
     *  An empty configuration gives one interval of 30 s (the game constants refuse it). */
    static std::vector<float> computeIntervals(const std::vector<float>& configured, float time_per_kart,
                                               unsigned int num_karts);

protected:
    /** Only two karts are left, or every player (if any) is out. */
    bool endConditionHolds() const;

private:
    void buildIntervals();

    std::vector<float> m_leader_intervals;
    float m_end_delay = 5.0f;
};
