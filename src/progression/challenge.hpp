// Challenge: one player's state of one challenge (inactive, active or solved per difficulty).
#pragma once

#include "race/race_manager.hpp"
#include "utils/no_copy.hpp"

#include <ostream>

class ChallengeData;
class XMLNode;

/** A player's progress in one challenge, kept by the player's game slot: per difficulty whether
 *  it may be played (active) or is solved. Only the solved flags are saved; the active states are
 *  recomputed by GameSlot::computeActive. */
class Challenge : public NoCopy
{
public:
    enum State
    {
        STATE_INACTIVE = 0,
        STATE_ACTIVE = 1,
        STATE_SOLVED = 2
    };

    /** `data` is not owned (the unlock manager owns every challenge's description). */
    explicit Challenge(const ChallengeData* data) : m_data(data)
    {
        for (State& state : m_state)
            state = STATE_INACTIVE;
    }
    virtual ~Challenge() = default;

    /** Reads the solved flags from the slot's element of the progress file. */
    void load(const XMLNode* slot_node);
    /** Writes the challenge's lines of the progress file. */
    void save(std::ostream& out) const;
    /** Marks every difficulty from easy up to `d` solved; a difficulty outside the range changes nothing. */
    void setSolved(RaceManager::Difficulty d);

    bool isSolved(RaceManager::Difficulty d) const { return valid(d) && m_state[d] == STATE_SOLVED; }
    bool isActive(RaceManager::Difficulty d) const { return valid(d) && m_state[d] == STATE_ACTIVE; }
    void setActive(RaceManager::Difficulty d)
    {
        if (valid(d))
            m_state[d] = STATE_ACTIVE;
    }
    /** Solved at easy, medium or hard (best is not consulted). */
    bool isSolvedAtAnyDifficulty() const
    {
        return m_state[RaceManager::DIFFICULTY_EASY] == STATE_SOLVED ||
               m_state[RaceManager::DIFFICULTY_MEDIUM] == STATE_SOLVED ||
               m_state[RaceManager::DIFFICULTY_HARD] == STATE_SOLVED;
    }
    const ChallengeData* getData() const { return m_data; }

private:
    static bool valid(RaceManager::Difficulty d)
    {
        return d >= RaceManager::DIFFICULTY_EASY && d < RaceManager::DIFFICULTY_COUNT;
    }

    State m_state[RaceManager::DIFFICULTY_COUNT];
    const ChallengeData* m_data;
};
