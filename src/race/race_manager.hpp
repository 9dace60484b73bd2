// RaceManager: the race or grand prix to be driven (not built yet: only what the other subsystems
// read so far).
#pragma once

#include <string>
#include <vector>

/** Describes the coming race: modes, players and tracks (one instance, `race_manager`).
 *  Not built yet: holds the values that audio and tracks read, with their initial values. */
class RaceManager
{
public:
    enum MinorRaceModeType
    {
        MINOR_MODE_NORMAL_RACE = 1100,
        MINOR_MODE_TIME_TRIAL = 1101,
        MINOR_MODE_FOLLOW_LEADER = 1002,
        MINOR_MODE_OVERWORLD = 1003,
        MINOR_MODE_TUTORIAL = 1004,
        MINOR_MODE_3_STRIKES = 2000,
        MINOR_MODE_SOCCER = 2001,
        MINOR_MODE_CUTSCENE = 2002,
        MINOR_MODE_EASTER_EGG = 3000
    };
    /** Who drives a kart. */
    enum KartType
    {
        KT_PLAYER = 0,
        KT_NETWORK_PLAYER = 1,
        KT_AI = 2,
        KT_LEADER = 3,
        KT_GHOST = 4
    };
    /** The race difficulty; indexes the per-difficulty kart and AI values. */
    enum Difficulty
    {
        DIFFICULTY_EASY = 0,
        DIFFICULTY_MEDIUM = 1,
        DIFFICULTY_HARD = 2,
        DIFFICULTY_BEST = 3,
        DIFFICULTY_COUNT = 4
    };

    RaceManager();
    ~RaceManager();
    RaceManager(const RaceManager&) = delete;
    RaceManager& operator=(const RaceManager&) = delete;

    /** Ends the current race or grand prix; with `delete_world` the running world is deleted too.
     *  Not built yet: only deletes the world. */
    void exitRace(bool delete_world = true);

    /** The number of players on this machine. */
    unsigned int getNumLocalPlayers() const { return m_num_local_players; }
    void setNumLocalPlayers(unsigned int n) { m_num_local_players = n; }
    MinorRaceModeType getMinorMode() const { return m_minor_mode; }
    Difficulty getDifficulty() const { return m_difficulty; }
    void setDifficulty(Difficulty difficulty) { m_difficulty = difficulty; }
    /** The number of karts of the race (local players and computer drivers). */
    unsigned int getNumberOfKarts() const { return m_num_karts; }
    void setNumKarts(unsigned int n) { m_num_karts = n; }
    void setMinorMode(MinorRaceModeType mode) { m_minor_mode = mode; }
    /** The identifier of the current race's track. */
    const std::string& getTrackName() const { return m_tracks[m_track_number]; }
    /** Whether the current race's track is driven in reverse. */
    bool getReverseTrack() const { return m_reverse_track[m_track_number]; }

private:
    unsigned int m_num_local_players = 0;
    MinorRaceModeType m_minor_mode = MINOR_MODE_NORMAL_RACE;
    Difficulty m_difficulty = DIFFICULTY_HARD;
    unsigned int m_num_karts = 1;
    std::vector<std::string> m_tracks{"jungle"};
    std::vector<bool> m_reverse_track{false};
    unsigned int m_track_number = 0;
};

extern RaceManager* race_manager;
