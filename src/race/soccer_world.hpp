// SoccerWorld: the world of the soccer mode (not built yet: the last kart to touch the ball).
#pragma once

#include "race/world.hpp"

#include <vector>

/** The soccer match. Not built yet: records the kart that touched the ball last. */
class SoccerWorld : public World
{
public:
    /** Records the world id of the kart that touched the ball last. */
    virtual void setLastKartTohitBall(unsigned int world_kart_id)
    {
        m_last_kart_to_hit_ball = (int)world_kart_id;
    }
    /** The world id of the kart that touched the ball last, -1 before any touch. */
    int getLastKartTohitBall() const { return m_last_kart_to_hit_ball; }
    /** A ball crossed the goal marked as first goal (or the other one); the world credits the team
     *  by its own rules. */
    virtual void onCheckGoalTriggered(bool /*first_goal*/) {}
    /** The goals of team 0 (red) or 1 (blue). Not built yet: no goal is counted. */
    virtual int getScore(unsigned int /*team*/) const { return 0; }
    /** The index of the first local player in the team, or -1. Not built yet: none. */
    virtual int getTeamLeader(unsigned int /*team*/) const { return -1; }
    /** The world ids of the karts that scored for team 0 (red) or 1 (blue), in the order of the
     *  goals. */
    const std::vector<int>& getScorers(unsigned int team) const { return team == 0 ? m_red_scorers : m_blue_scorers; }
    /** The world times of those goals, in the same order as `getScorers`. */
    const std::vector<float>& getScoreTimes(unsigned int team) const
    {
        return team == 0 ? m_red_score_times : m_blue_score_times;
    }

protected:
    /** Notes a goal of `team` by the kart `world_kart_id` at the world time `time`, for the
     *  result screen's lists of scorers. */
    void recordScorer(unsigned int team, int world_kart_id, float time)
    {
        (team == 0 ? m_red_scorers : m_blue_scorers).push_back(world_kart_id);
        (team == 0 ? m_red_score_times : m_blue_score_times).push_back(time);
    }
    /** Forgets every scorer (a match that starts again). */
    void clearScorers()
    {
        m_red_scorers.clear();
        m_blue_scorers.clear();
        m_red_score_times.clear();
        m_blue_score_times.clear();
    }

private:
    int m_last_kart_to_hit_ball = -1;
    std::vector<int> m_red_scorers, m_blue_scorers;
    std::vector<float> m_red_score_times, m_blue_score_times;
};
