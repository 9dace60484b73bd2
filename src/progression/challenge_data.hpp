// ChallengeData: one challenge of the story mode as read from its ".challenge" file.
#pragma once

#include "race/race_manager.hpp"

#include <irrlicht.h>

#include <string>
#include <vector>

class XMLNode;

/**
 * The description of one challenge: a race (or a grand prix) with requirements per difficulty and
 * the rewards that solving it gives. Read once from a ".challenge" file and owned by the unlock
 * manager; each player's progress in it lives in that player's game slot (`Challenge`).
 */
class ChallengeData
{
public:
    enum MajorMode
    {
        MAJOR_GRAND_PRIX = 0,
        MAJOR_SINGLE_RACE = 1,
        MAJOR_ANY = 2
    };

    enum RewardType
    {
        REWARD_TRACK = 0,
        REWARD_GP = 1,
        REWARD_MODE = 2,
        REWARD_KART = 3,
        REWARD_DIFFICULTY = 4
    };

    /** One reward: the feature id it opens (a track, grand prix, kart, race mode or difficulty),
     *  which is also the id the game slots keep locked until it is given. */
    class UnlockableFeature
    {
    public:
        std::string m_name;
        irr::core::stringw m_user_name;
        RewardType m_type = REWARD_TRACK;

        /** The translated announcement of the reward ("New track '...' now available"); "????"
         *  when its track, grand prix or kart is no longer known. */
        irr::core::stringw getUnlockedMessage() const;
    };

    /** Reads a challenge file. Throws std::runtime_error with a message naming the file when it
     *  is broken; an unsupported version only leaves the record incomplete (the caller checks it
     *  with UnlockManager::isSupportedVersion). */
    explicit ChallengeData(const std::string& filename);
    virtual ~ChallengeData() = default;
    ChallengeData(const ChallengeData&) = delete;
    ChallengeData& operator=(const ChallengeData&) = delete;

    /** The consistency test of a challenge from the data directory: a grand-prix challenge's grand
     *  prix must exist with all its tracks. Throws std::runtime_error otherwise. */
    virtual void check() const;
    /** Whether the race that has just ended fulfils the challenge at the current difficulty. */
    virtual bool isChallengeFulfilled() const;
    /** Whether the grand prix that has just ended fulfils the challenge at the current difficulty. */
    virtual bool isGPFulfilled() const;

    /** Writes the challenge's race (or grand prix) into the race manager for difficulty `d`. */
    void setRace(RaceManager::Difficulty d) const;

    /** Turns one unlock attribute into a reward (track rewards are added by the reader directly). */
    void setUnlocks(const std::string& id, RewardType reward);
    void addUnlockTrackReward(const std::string& track_name);
    void addUnlockGPReward(const std::string& gp_name);
    void addUnlockModeReward(const std::string& mode_name, const irr::core::stringw& user_mode_name);
    void addUnlockKartReward(const std::string& kart_name, const irr::core::stringw& user_name);
    void addUnlockDifficultyReward(const std::string& id, const irr::core::stringw& user_name);

    const std::string& getId() const { return m_id; }
    const std::string& getFilename() const { return m_filename; }
    int getVersion() const { return m_version; }
    MajorMode getMajorMode() const { return m_mode; }
    RaceManager::MinorRaceModeType getMinorMode() const { return m_minor; }
    /** Whether the challenge is a grand prix (it is not decided by one race). */
    bool isGrandPrix() const { return m_mode == MAJOR_GRAND_PRIX; }
    const std::string& getTrackId() const { return m_track_id; }
    const std::string& getGPId() const { return m_gp_id; }
    int getNumLaps() const { return m_num_laps; }
    int getNumTrophies() const { return m_num_trophies; }
    const std::vector<UnlockableFeature>& getFeatures() const { return m_features; }
    const irr::core::stringw& getChallengeDescription() const { return m_challenge_description; }

    int getPosition(RaceManager::Difficulty d) const { return m_position[index(d)]; }
    int getNumKarts(RaceManager::Difficulty d) const { return m_num_karts[index(d)]; }
    float getTime(RaceManager::Difficulty d) const { return m_time[index(d)]; }
    int getEnergy(RaceManager::Difficulty d) const { return m_energy[index(d)]; }
    const std::string& getAIKartIdent(RaceManager::Difficulty d) const { return m_ai_kart_ident[index(d)]; }
    int getAISuperPower(RaceManager::Difficulty d) const { return m_ai_superpower[index(d)]; }

protected:
    /** A record with every field at its default, for challenges made in code (tests). */
    ChallengeData() = default;

    /** Reports a missing or bad value: prints and throws a message naming `id` and the file. */
    [[noreturn]] void error(const char* id) const;
    /** The difficulty as an array index (anything outside easy..best reads best). */
    static int index(RaceManager::Difficulty d)
    {
        return d >= RaceManager::DIFFICULTY_EASY && d < RaceManager::DIFFICULTY_COUNT ? int(d)
                                                                                     : RaceManager::DIFFICULTY_BEST;
    }

    MajorMode m_mode = MAJOR_SINGLE_RACE;
    RaceManager::MinorRaceModeType m_minor = RaceManager::MINOR_MODE_NORMAL_RACE;
    int m_num_laps = -1;
    int m_position[RaceManager::DIFFICULTY_COUNT] = {-1, -1, -1, -1};
    int m_num_karts[RaceManager::DIFFICULTY_COUNT] = {-1, -1, -1, -1};
    std::string m_ai_kart_ident[RaceManager::DIFFICULTY_COUNT];
    float m_time[RaceManager::DIFFICULTY_COUNT] = {-1.0f, -1.0f, -1.0f, -1.0f};
    int m_energy[RaceManager::DIFFICULTY_COUNT] = {-1, -1, -1, -1};
    int m_ai_superpower[RaceManager::DIFFICULTY_COUNT] = {0, 0, 0, 0};
    std::string m_gp_id;
    std::string m_track_id;
    std::string m_filename;
    int m_version = 0;
    std::string m_id;
    std::vector<UnlockableFeature> m_features;
    int m_num_trophies = 0;
    irr::core::stringw m_challenge_description;

private:
    void read(const XMLNode& root);
};
