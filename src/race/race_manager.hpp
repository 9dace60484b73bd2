// RaceManager: the race or grand prix to be driven: modes, participants, tracks, points and times.
#pragma once

#include "network/remote_kart_info.hpp"
#include "progression/grand_prix_data.hpp"
#include "utils/vec3.hpp"

#include <irrlicht.h>

#include <functional>
#include <map>
#include <string>
#include <vector>

class AbstractKart;
class World;

/** Race-mode identifiers: the world's identity, also used in highscore and challenge data. */
extern const std::string IDENT_STD;
extern const std::string IDENT_TTRIAL;
extern const std::string IDENT_FTL;
extern const std::string IDENT_STRIKES;
extern const std::string IDENT_SOCCER;
extern const std::string IDENT_EASTER;
extern const std::string IDENT_OVERWORLD;
extern const std::string IDENT_CUSTSCENE;

/**
 * Everything that describes the race or grand prix to be driven and outlives a single race: the
 * modes, the difficulty, the participants and their karts, the tracks with laps and directions,
 * the points table and one KartStatus per kart carrying points and times from race to race.
 * One instance for the whole run, `race_manager`. The menus or the command line fill it in, then
 * startNew (or startSingleRace / startGP) drives the races.
 */
class RaceManager
{
public:
    enum MajorRaceModeType
    {
        MAJOR_MODE_GRAND_PRIX = 0,
        MAJOR_MODE_SINGLE = 1
    };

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

    enum Difficulty
    {
        DIFFICULTY_EASY = 0,
        DIFFICULTY_MEDIUM = 1,
        DIFFICULTY_HARD = 2,
        DIFFICULTY_BEST = 3,
        DIFFICULTY_COUNT = 4
    };

    enum KartType
    {
        KT_PLAYER = 0,
        KT_NETWORK_PLAYER = 1,
        KT_AI = 2,
        KT_LEADER = 3,
        KT_GHOST = 4
    };

    /** One kart of the race or grand prix with its points and times. */
    struct KartStatus
    {
        std::string m_ident;
        std::string m_player_name;
        int m_score;
        int m_last_score;
        float m_overall_time;
        float m_last_time;
        KartType m_kart_type;
        int m_local_player_id;
        int m_global_player_id;
        int m_gp_rank;

        KartStatus(const std::string& ident, int prev_finish_pos, int local_player_id, int global_player_id,
                   int init_pos, KartType kt)
            : m_ident(ident), m_score(0), m_last_score(0), m_overall_time(0.0f), m_last_time(0.0f),
              m_kart_type(kt), m_local_player_id(local_player_id), m_global_player_id(global_player_id),
              m_gp_rank(init_pos)
        {
            (void)prev_finish_pos;
        }
        /** Fewer points, or equal points and a greater overall time, is less. */
        bool operator<(const KartStatus& other) const
        {
            return m_score < other.m_score ||
                   (m_score == other.m_score && m_overall_time > other.m_overall_time);
        }
    };

    /** Makes the world of a race mode; the race manager calls init and reset on it. */
    using WorldFactory = std::function<World*()>;

    RaceManager();
    ~RaceManager();
    RaceManager(const RaceManager&) = delete;
    RaceManager& operator=(const RaceManager&) = delete;

    // ---- set-up ----
    void setNumPlayers(int n);
    void setNumLocalPlayers(unsigned int n);
    void setPlayerKart(unsigned int i, const RemoteKartInfo& info);
    /** Local player `player_id` drives `kart`, with the name of its active player's profile. */
    void setLocalKartInfo(unsigned int player_id, const std::string& kart);
    void setLocalKartSoccerTeam(unsigned int player_id, SoccerTeam team);
    void setDifficulty(Difficulty difficulty) { m_difficulty = difficulty; }
    /** The only track of the coming race. */
    void setTrack(const std::string& track);
    /** AI karts requested by name; unknown karts are dropped with a warning. */
    void setDefaultAIKartList(const std::vector<std::string>& ai_list);
    /** Fills the AI kart list of the coming race: the default list first, then random karts. */
    void computeRandomKartList();
    void setMajorMode(MajorRaceModeType mode) { m_major_mode = mode; }
    void setMinorMode(MinorRaceModeType mode)
    {
        m_minor_mode = mode;
        m_is_challenge = false;
        m_has_time_target = false;
        m_time_target = 0.0f;
    }
    /** Karts in the race, human and AI; negative means the most the game allows. Also clears the
     *  AI kart override and the AI's special power. */
    void setNumKarts(int num);
    void setNumLaps(int num)
    {
        m_num_laps.clear();
        m_num_laps.push_back(num);
    }
    void setReverseTrack(bool reverse)
    {
        m_reverse_track.clear();
        m_reverse_track.push_back(reverse);
    }
    void setAIKartOverride(const std::string& kart) { m_ai_kart_override = kart; }
    void setAISuperPower(int power) { m_ai_super_power = power; }
    void setEnergyTarget(int energy) { m_energy_target = energy; }
    /** A time limit for the race (a challenge's); the race display counts down to it. */
    void setTimeTarget(float time)
    {
        m_has_time_target = true;
        m_time_target = time;
    }
    void clearTimeTarget() { m_has_time_target = false; }
    void setIsChallenge(bool challenge) { m_is_challenge = challenge; }
    void setMaxGoal(int goals) { m_goal_target = goals; }
    /** The grand prix to drive (a copy); the energy target goes back to none. */
    void setGrandPrix(const GrandPrixData& gp)
    {
        m_grand_prix = gp;
        m_energy_target = 0;
    }
    void setAIKartList(const std::vector<std::string>& list) { m_ai_kart_list = list; }
    void setOverworldPosition(const Vec3& position)
    {
        m_overworld_kart_position = position;
        m_overworld_position_saved = true;
    }
    void clearOverworldPosition() { m_overworld_position_saved = false; }
    /** Zeroes the finished counters. */
    void reset();

    // ---- races and grand prix ----
    void startSingleRace(const std::string& track_ident, int num_laps, bool from_overworld);
    void startGP(const GrandPrixData& gp, bool from_overworld, bool continue_saved_gp);
    /** The common start of a single race and a grand prix: builds the kart list and starts the
     *  first (or the saved grand prix's next) race. */
    void startNew(bool from_overworld);
    /** Creates and starts the world of the current race. A race that cannot start (missing or
     *  broken track, too few start positions, no ground under a start, no world for the mode)
     *  leaves no world and records the reason (getStartError). */
    void startNextRace();
    /** After a race's results: deletes the world, then starts the next race or ends the series. */
    void next();
    /** Ends the series of races; with `delete_world` the running world is deleted too. */
    void exitRace(bool delete_world = true);
    /** Starts the current race again with the points from before it. */
    void rerunRace();
    /** Books a kart that crossed the finish: points for its position and its time. */
    void kartFinishedRace(const AbstractKart* kart, float time);
    /** Ranks the karts across the grand prix: most points first, equal points least time first. */
    void computeGPRanks();
    AbstractKart* getKartWithGPRank(unsigned int n);
    int getLocalPlayerGPRank(int player_id) const;

    /** Replaces the world factory of a minor mode (null removes it). The modes that exist register
     *  themselves in the constructor. */
    void setWorldFactory(MinorRaceModeType mode, const WorldFactory& factory);
    /** The scene that ends a completed grand prix: the winners' (with the karts of ranks 0 to 2,
     *  an empty ident for a free rank) or the losers' (with the human losers' karts). The scenes
     *  themselves are shown by the race result display. */
    enum GPEndScene
    {
        GP_END_NONE,
        GP_END_WIN,
        GP_END_LOSE
    };
    GPEndScene getGPEndScene() const { return m_gp_end_scene; }
    const std::vector<std::string>& getGPEndKarts() const { return m_gp_end_karts; }

    /** Why the last race start failed; empty when it started. */
    const std::string& getStartError() const { return m_start_error; }

    // ---- read access ----
    unsigned int getNumLocalPlayers() const { return (unsigned int)m_local_player_karts.size(); }
    unsigned int getNumPlayers() const { return (unsigned int)m_player_karts.size(); }
    const RemoteKartInfo& getLocalKartInfo(unsigned int n) const { return m_local_player_karts[n]; }
    const RemoteKartInfo& getPlayerKart(unsigned int n) const { return m_player_karts[n]; }
    const std::vector<RemoteKartInfo>& getPlayers() const { return m_player_karts; }
    MajorRaceModeType getMajorMode() const { return m_major_mode; }
    MinorRaceModeType getMinorMode() const { return m_minor_mode; }
    /** The number of karts of the race (human and AI). */
    unsigned int getNumberOfKarts() const { return (unsigned int)m_num_karts; }
    int getNumKartsSetting() const { return m_num_karts; }
    Difficulty getDifficulty() const { return m_difficulty; }
    /** Laps of the current race; 9999 in follow the leader and the three-strikes battle. */
    int getNumLaps() const;
    /** The identifier of the current race's track. */
    const std::string& getTrackName() const { return m_tracks[m_track_number]; }
    const std::vector<std::string>& getTracks() const { return m_tracks; }
    /** Whether the current race's track is driven in reverse. */
    bool getReverseTrack() const
    {
        return m_track_number < (int)m_reverse_track.size() && m_reverse_track[m_track_number];
    }
    int getTrackNumber() const { return m_track_number; }
    unsigned int getNumOfTracks() const { return (unsigned int)m_tracks.size(); }
    const GrandPrixData& getGrandPrix() const { return m_grand_prix; }
    unsigned int getFinishedKarts() const { return (unsigned int)m_num_finished_karts; }
    unsigned int getFinishedPlayers() const { return (unsigned int)m_num_finished_players; }
    const std::vector<KartStatus>& getKartStatus() const { return m_kart_status; }
    const std::string& getKartIdent(unsigned int kart) const { return m_kart_status[kart].m_ident; }
    int getKartScore(unsigned int kart) const { return m_kart_status[kart].m_score; }
    int getKartPrevScore(unsigned int kart) const { return m_kart_status[kart].m_last_score; }
    float getOverallTime(unsigned int kart) const { return m_kart_status[kart].m_overall_time; }
    float getKartRaceTime(unsigned int kart) const { return m_kart_status[kart].m_last_time; }
    KartType getKartType(unsigned int kart) const { return m_kart_status[kart].m_kart_type; }
    int getKartLocalPlayerId(unsigned int kart) const { return m_kart_status[kart].m_local_player_id; }
    int getKartGlobalPlayerId(unsigned int kart) const { return m_kart_status[kart].m_global_player_id; }
    int getKartGPRank(unsigned int kart) const { return m_kart_status[kart].m_gp_rank; }
    /** Points for finishing position `p` (1 is first); none for a position outside the table. */
    int getPositionScore(int p) const
    {
        return p >= 1 && p <= (int)m_score_for_position.size() ? m_score_for_position[p - 1] : 0;
    }
    const std::vector<std::string>& getAIKartList() const { return m_ai_kart_list; }
    const std::vector<std::string>& getDefaultAIKartList() const { return m_default_ai_list; }
    const std::string& getAIKartOverride() const { return m_ai_kart_override; }
    int getAISuperPower() const { return m_ai_super_power; }
    int getEnergyTarget() const { return m_energy_target; }
    bool hasTimeTarget() const { return m_has_time_target; }
    float getTimeTarget() const { return m_time_target; }
    bool isChallenge() const { return m_is_challenge; }
    int getMaxGoal() const { return m_goal_target; }
    bool raceWasStartedFromOverworld() const { return m_started_from_overworld; }
    bool hasOverworldPosition() const { return m_overworld_position_saved; }
    const Vec3& getOverworldPosition() const { return m_overworld_kart_position; }
    bool isContinuingSavedGP() const { return m_continue_saved_gp; }
    /** The display name of a mode ("Normal Race", ...), or null for the modes without one. */
    static const wchar_t* getNameOf(MinorRaceModeType mode);
    bool isFollowMode() const { return m_minor_mode == MINOR_MODE_FOLLOW_LEADER; }
    bool isBattleMode() const { return m_minor_mode == MINOR_MODE_3_STRIKES; }
    bool isSoccerMode() const { return m_minor_mode == MINOR_MODE_SOCCER; }
    bool isTutorialMode() const { return m_minor_mode == MINOR_MODE_TUTORIAL; }
    bool isEggHuntMode() const { return m_minor_mode == MINOR_MODE_EASTER_EGG; }

private:
    /** The unique id of active player 0's profile (the owner of a saved grand prix). */
    std::string savedGPPlayerId() const;
    /** Deletes the running world (the world itself clears World::m_world). */
    void deleteWorld();

    bool m_started_from_overworld = false;
    std::vector<KartStatus> m_kart_status;
    Difficulty m_difficulty = DIFFICULTY_HARD;
    MajorRaceModeType m_major_mode = MAJOR_MODE_SINGLE;
    MinorRaceModeType m_minor_mode = MINOR_MODE_NORMAL_RACE;
    std::vector<RemoteKartInfo> m_player_karts;
    std::vector<RemoteKartInfo> m_local_player_karts;
    std::vector<std::string> m_tracks;
    std::vector<int> m_num_laps;
    std::vector<bool> m_reverse_track;
    std::vector<int> m_score_for_position;
    std::vector<std::string> m_default_ai_list;
    std::string m_ai_kart_override;
    int m_ai_super_power = 0;
    std::vector<std::string> m_ai_kart_list;
    int m_track_number = 0;
    GrandPrixData m_grand_prix;
    int m_num_karts = 4;
    int m_num_finished_karts = 0;
    int m_num_finished_players = 0;
    int m_energy_target = 0;
    bool m_has_time_target = false;
    float m_time_target = 0.0f;
    bool m_is_challenge = false;
    int m_goal_target = 0;
    bool m_overworld_position_saved = false;
    Vec3 m_overworld_kart_position;
    bool m_continue_saved_gp = false;

    std::map<int, WorldFactory> m_world_factories;
    std::string m_start_error;
    GPEndScene m_gp_end_scene = GP_END_NONE;
    std::vector<std::string> m_gp_end_karts;
};

extern RaceManager* race_manager;
