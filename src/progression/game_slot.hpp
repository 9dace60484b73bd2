// GameSlot: one player's story-mode progress (not built yet: trophy points and solved challenges).
#pragma once

#include <set>
#include <string>

/** The progress of the current player. Not built yet: the trophy points and which challenges are
 *  solved (at any difficulty); the progression subsystem loads and saves them. */
class GameSlot
{
public:
    int getPoints() const { return m_points; }
    void setPoints(int points) { m_points = points; }
    /** Whether the challenge is solved at one difficulty or more. */
    bool isSolvedAtAnyDifficulty(const std::string& challenge_id) const
    {
        return m_solved.count(challenge_id) > 0;
    }
    void setSolved(const std::string& challenge_id) { m_solved.insert(challenge_id); }
    /** Whether a kart, track or grand prix is still locked for this player. Not built yet: the
     *  challenges that lock features are not read, so nothing is locked. */
    bool isLocked(const std::string& /*feature*/) const { return false; }

private:
    int m_points = 0;
    std::set<std::string> m_solved;
};
