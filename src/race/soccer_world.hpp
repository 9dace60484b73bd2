// SoccerWorld: the soccer match: two teams of players push the ball into the goals; the match ends
// when a team reaches the goal target.
#pragma once

#include "network/remote_kart_info.hpp"
#include "race/world_with_rank.hpp"

#include <string>
#include <vector>

class SFXBase;

namespace irr
{
namespace scene
{
class IBillboardSceneNode;
} // namespace scene
} // namespace irr

/**
 * The goal lines of the field report a goal with onCheckGoalTriggered; the ball reports the kart
 * that touched it last. Only every second goal trigger counts: the ball that is put back on the
 * centre spot crosses the line again. A goal shows the goal phase for 3 s. Only players take
 * part (there is no computer driver for soccer); a single player trains without end.
 */
class SoccerWorld : public WorldWithRank
{
public:
    SoccerWorld();
    ~SoccerWorld() override;

    void init() override;
    void reset() override;
    void update(float dt) override;
    void terminateRace() override;
    bool isRaceOver() override;
    bool raceHasLaps() override { return false; }
    bool useFastMusicNearEnd() const override { return false; }
    AbstractKart* createKart(const std::string& kart_ident, int index, int local_player_id,
                             int global_player_id, RaceManager::KartType type) override;
    /** Puts a rescued kart on the start position farthest from the other karts. */
    void moveKartAfterRescue(AbstractKart* kart) override;

    /** Records the world id of the kart that touched the ball last. */
    virtual void setLastKartTohitBall(unsigned int world_kart_id)
    {
        m_last_kart_to_hit_ball = (int)world_kart_id;
    }
    /** The world id of the kart that touched the ball last, -1 before any touch. */
    int getLastKartTohitBall() const { return m_last_kart_to_hit_ball; }
    /** The ball crossed the first goal's line (or the second's). */
    virtual void onCheckGoalTriggered(bool first_goal);
    /** The goals of team 0 (red) or 1 (blue). */
    virtual int getScore(unsigned int team) const { return team < 2 ? m_team_goals[team] : 0; }
    /** The world id of the first kart of the team, or -1. */
    virtual int getTeamLeader(unsigned int team) const;
    int getGoalTarget() const { return m_goal_target; }
    bool canScorePoints() const { return m_can_score_points; }
    float getGoalTimer() const { return m_goal_timer; }
    /** The world ids of the karts that scored for team 0 (red) or 1 (blue), in the order of the
     *  goals. */
    const std::vector<int>& getScorers(unsigned int team) const
    {
        return team == 0 ? m_red_scorers : m_blue_scorers;
    }
    /** The world times of those goals, in the same order as `getScorers`. */
    const std::vector<float>& getScoreTimes(unsigned int team) const
    {
        return team == 0 ? m_red_score_times : m_blue_score_times;
    }
    /** The team of a kart (its player's choice). */
    SoccerTeam getKartTeam(unsigned int world_kart_id) const;

    /** The start position of kart `index` of a team: red karts take the odd ones (index + 1 for an
     *  even index), blue karts the even ones; a kart without team its own index. */
    static int startPositionFor(SoccerTeam team, int index);

protected:
    /** The start position of world kart `index`: by its player's team, or by the team its
     *  parity will give it when the player chose none. */
    int startOfKart(int index) const;
    /** Teams (parity for a player without choice), billboards and positions of every kart. */
    void initKartList();
    /** Puts every track object with a body (the ball) back at its start. */
    void resetBall();
    /** Notes a goal of `team` by the kart `world_kart_id` at the world time `time`, for the
     *  result screen's lists of scorers. */
    void recordScorer(unsigned int team, int world_kart_id, float time)
    {
        (team == 0 ? m_red_scorers : m_blue_scorers).push_back(world_kart_id);
        (team == 0 ? m_red_score_times : m_blue_score_times).push_back(time);
    }

private:
    int m_team_goals[2] = {0, 0};
    int m_goal_target = 0;
    bool m_can_score_points = true;
    /** The match has ended: no goal counts any more. */
    bool m_match_over = false;
    SFXBase* m_goal_sound = nullptr;
    int m_last_kart_to_hit_ball = -1;
    std::vector<int> m_red_scorers;
    std::vector<int> m_blue_scorers;
    /** The world time of each goal, beside the scorer lists. */
    std::vector<float> m_red_score_times;
    std::vector<float> m_blue_score_times;
    float m_goal_timer = 0.0f;
    /** The team billboard above each kart, made once and reused by every restart. */
    std::vector<irr::scene::IBillboardSceneNode*> m_billboards;
};
