// UnlockManager: the story mode's challenges and the current player's progress (not built yet).
#pragma once

#include "progression/game_slot.hpp"
#include "utils/no_copy.hpp"

#include <map>
#include <memory>
#include <string>

class ChallengeData;
class PlayerProfile;

/** The challenges of the story mode and the current player's game slot; one instance, reached
 *  through `unlock_manager`. Not built yet: challenges are added by whoever reads them (tests for
 *  now), and the slot is the current player's. */
class UnlockManager : public NoCopy
{
public:
    UnlockManager();
    ~UnlockManager();

    /** The challenge with the given id, or null. */
    const ChallengeData* getChallenge(const std::string& id) const;
    /** Adds a challenge (the manager owns it), replacing one with the same id. */
    void addChallenge(std::unique_ptr<ChallengeData> challenge);
    /** The current player's progress. */
    GameSlot* getCurrentSlot() { return &m_current_slot; }
    /** The unique identifier of the player whose progress is current. */
    const std::string& getCurrentPlayerId() const { return m_current_player_id; }
    void setCurrentPlayerId(const std::string& id) { m_current_player_id = id; }
    /** The profile whose progress is current: the player with the current unique id, else the
     *  first player; null when there is no player. */
    PlayerProfile* getCurrentPlayer() const;
    /** Recomputes the current player's locked features and active challenges. Not built yet:
     *  there are none to recompute. */
    void updateActiveChallengeList() {}
    /** Plays the sound of a refused locked choice. */
    void playLockSound() const;

private:
    std::map<std::string, std::unique_ptr<ChallengeData>> m_all_challenges;
    GameSlot m_current_slot;
    std::string m_current_player_id;
};

/** The unlock manager, or null when the story mode's data is not loaded. */
extern UnlockManager* unlock_manager;
