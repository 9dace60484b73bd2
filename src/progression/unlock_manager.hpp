// UnlockManager: every challenge of the story mode and every player's game slot, kept in "challenges.xml".
#pragma once

#include "progression/game_slot.hpp"
#include "utils/no_copy.hpp"

#include <map>
#include <memory>
#include <string>
#include <vector>

class ChallengeData;
class PlayerProfile;
class SFXBase;

/**
 * The owner of every challenge (read from the data directory's "challenges" folder and from the
 * track and kart folders) and of one game slot per player profile; one instance, reached through
 * `unlock_manager`. The progress of all slots is kept in "challenges.xml" in the user's config
 * folder, which is written through a temporary file so that a crash never loses more than the
 * last change.
 */
class UnlockManager : public NoCopy
{
public:
    /** Reads every challenge and the progress file; afterwards every player profile has a slot. */
    UnlockManager();
    /** Saves the progress file. */
    ~UnlockManager();

    /** The challenge with the given id, or null. */
    const ChallengeData* getChallenge(const std::string& id) const;
    /** Whether this version of the game reads the challenge (its file version is 2). */
    static bool isSupportedVersion(const ChallengeData& challenge);

    /** Reads a challenge file of the data directory and adds it when it is sound. */
    void addChallenge(const std::string& filename);
    /** Adds a challenge made in code (the manager owns it), replacing one with the same id; every
     *  slot gets its state and is recomputed. */
    void addChallenge(std::unique_ptr<ChallengeData> challenge);
    /** Reads the ".challenge" files of every folder of the list. */
    void readAllChallengesInDirs(const std::vector<std::string>& all_dirs);

    /** Reads "challenges.xml": a slot per "gameslot" element (a later one with the same player
     *  replaces an earlier one), then a slot for every profile still without one. A missing or
     *  unreadable file (kept as "challenges.xml.bak") is written anew. */
    void load();
    /** Writes "challenges.xml". False (with a warning) when it could not be written. */
    bool save();
    /** Creates a slot for every player profile without one; true when one was created. */
    bool createSlotsIfNeeded();
    /** Deletes every slot whose player profile is gone; true when one was deleted. */
    bool deleteSlotsIfNeeded();

    const std::string& getCurrentGameSlotId() const { return m_current_slot_id; }
    void setCurrentGameSlotId(const std::string& id) { m_current_slot_id = id; }
    /** The current player's slot, or null before a player with a slot was chosen. */
    GameSlot* getCurrentGameSlot() const;
    /** The slot of a player id, or null. */
    GameSlot* getGameSlot(const std::string& player_id) const;
    /** The profile of the current player; the first profile while none is current; null without
     *  any profile. */
    PlayerProfile* getCurrentPlayer() const;
    /** Recomputes the current slot's active challenges and locks. */
    void updateActiveChallengeList();
    /** Appends the tracks and grand prix whose challenges' trophy requirement lies in
     *  (points_before, points_now] and that are not locked for the current player. */
    void findWhatWasUnlocked(int points_before, int points_now, std::vector<std::string>& tracks,
                             std::vector<std::string>& gps) const;
    /** Plays the sound of a refused locked choice. */
    void playLockSound() const;

    /** The path of the progress file. */
    const std::string& getFilename() const { return m_filename; }

    /** The current player's slot; before a player is chosen, a slot without any challenge in
     *  which nothing is locked (never null, for the menus that only ask what is locked). */
    GameSlot* getCurrentSlot() const
    {
        GameSlot* slot = getCurrentGameSlot();
        return slot ? slot : m_no_player_slot.get();
    }
    const std::string& getCurrentPlayerId() const { return m_current_slot_id; }
    void setCurrentPlayerId(const std::string& id) { m_current_slot_id = id; }

private:
    /** Stores a supported challenge under its id (replacing an earlier one) or drops it. */
    void addOrFreeChallenge(std::unique_ptr<ChallengeData> challenge);
    /** A new slot with a state for every challenge, recomputed. */
    std::unique_ptr<GameSlot> newSlot(const std::string& player_id) const;
    /** Keeps an unreadable progress file as "challenges.xml.bak" (or the first free numbered name). */
    void keepBackup() const;

    SFXBase* m_locked_sound = nullptr;
    std::map<std::string, std::unique_ptr<ChallengeData>> m_all_challenges;
    std::map<std::string, std::unique_ptr<GameSlot>> m_game_slots;
    std::string m_current_slot_id;
    std::string m_filename;
    std::unique_ptr<GameSlot> m_no_player_slot = std::make_unique<GameSlot>("");
};

/** The unlock manager, or null when the story mode's data is not loaded. */
extern UnlockManager* unlock_manager;
