// GameSlot: one player's story-mode progress (not built yet: trophy points, solved challenges, locked features).
#pragma once

#include <set>
#include <string>

class Challenge;

/** The progress of the current player. Not built yet: the trophy points, which challenges are
 *  solved (at any difficulty) and the challenge being played; the progression subsystem loads and
 *  saves them. */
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
    /** Whether a feature (a kart, track or grand-prix identifier) is still locked. */
    bool isLocked(const std::string& feature) const { return m_locked.count(feature) > 0; }
    void lockFeature(const std::string& feature) { m_locked.insert(feature); }
    /** The challenge being played, or null for an ordinary race or grand prix. */
    const Challenge* getCurrentChallenge() const { return m_current_challenge; }
    /** Not built yet: the slot will look the challenge up by its id; until then the caller hands
     *  it in (not owned; null for none). */
    void setCurrentChallenge(const Challenge* challenge) { m_current_challenge = challenge; }

private:
    const Challenge* m_current_challenge = nullptr;
    int m_points = 0;
    std::set<std::string> m_solved;
    std::set<std::string> m_locked;
};
