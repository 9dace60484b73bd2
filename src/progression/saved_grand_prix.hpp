// The saved standings of an unfinished grand prix, kept in "config.xml" as a "SavedGP" group.
#pragma once

#include "config/user_config.hpp"
#include "race/race_manager.hpp"

#include <memory>
#include <string>
#include <vector>

class XMLNode;

/**
 * One unfinished grand prix: who plays it, which one, at what difficulty, how many player karts,
 * the next race to drive, and every kart's points and time. The record is a top-level settings
 * group, so every save of the user settings writes it.
 */
class SavedGrandPrix
{
public:
    /** The saved state of one kart, a "Kart" child of the record's group. */
    class SavedGPKart
    {
    public:
        SavedGPKart(GroupUserConfigParam* group, const std::string& ident, int score,
                    int local_player_id, int global_player_id, float overall_time);
        SavedGPKart(GroupUserConfigParam* group, const XMLNode* node);
        SavedGPKart(const SavedGPKart&) = delete;
        SavedGPKart& operator=(const SavedGPKart&) = delete;

        std::string getIdent() const { return m_ident; }
        int getScore() const { return m_score; }
        int getLocalPlayerId() const { return m_local_player_id; }
        int getGlobalPlayerId() const { return m_global_player_id; }
        float getOverallTime() const { return m_overall_time; }

    private:
        GroupUserConfigParam m_group;
        StringUserConfigParam m_ident;
        IntUserConfigParam m_score;
        IntUserConfigParam m_local_player_id;
        IntUserConfigParam m_global_player_id;
        FloatUserConfigParam m_overall_time;
    };

    /** A new record of the race manager's kart list; the caller appends it to the global list. */
    SavedGrandPrix(const std::string& player_id, const std::string& gp_id, int difficulty, int player_karts,
                   int next_track, const std::vector<RaceManager::KartStatus>& kart_list);
    /** A record read from a "SavedGP" element; missing values keep their defaults. */
    explicit SavedGrandPrix(const XMLNode* node);
    ~SavedGrandPrix();
    SavedGrandPrix(const SavedGrandPrix&) = delete;
    SavedGrandPrix& operator=(const SavedGrandPrix&) = delete;

    /** Replaces the saved karts by the race manager's kart list. */
    void setKarts(const std::vector<RaceManager::KartStatus>& kart_list);
    /** Restores the saved standings into a freshly built kart list (AI karts first, then the
     *  players): the AI karts' idents (when still installed), every kart's points and time. */
    void loadKarts(std::vector<RaceManager::KartStatus>& kart_list) const;
    /** Drops every saved kart. */
    void clearKarts();
    /** Takes this record out of the global list and deletes it; `this` is gone afterwards. */
    void remove();

    /** The first record of the global list that matches all five keys, or null. */
    static SavedGrandPrix* getSavedGP(const std::string& player_id, const std::string& gp_id,
                                      int difficulty, int total_karts, int player_karts);

    std::string getPlayerID() const { return m_player_id; }
    std::string getGPID() const { return m_gp_id; }
    int getDifficulty() const { return m_difficulty; }
    int getPlayerKarts() const { return m_player_karts; }
    int getNextTrack() const { return m_next_track; }
    void setNextTrack(int next_track) { m_next_track = next_track; }
    int getTotalKarts() const { return static_cast<int>(m_karts.size()); }
    const SavedGPKart& getKart(int index) const { return *m_karts[index]; }

private:
    GroupUserConfigParam m_savedgp_group;
    StringUserConfigParam m_player_id;
    StringUserConfigParam m_gp_id;
    IntUserConfigParam m_difficulty;
    IntUserConfigParam m_player_karts;
    IntUserConfigParam m_next_track;
    std::vector<std::unique_ptr<SavedGPKart>> m_karts;
};
