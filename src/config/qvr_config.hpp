// The game's tuning constants, read once from "qvr_config.xml".
#pragma once

#include <string>
#include <vector>

class KartProperties;
class MusicInformation;
class XMLNode;

/** Every tuning constant of the game: grand-prix points, item times and forces, physics and
 *  skid-mark settings, accepted kart and track file versions, the title music and the default
 *  characteristics that every kart starts from. The program holds no value for any of them:
 *  all come from "qvr_config.xml", and a missing mandatory value ends the program with a
 *  message that names it. Reached through the global `qvr_config`; nothing changes it after
 *  loading, so the rest of the game reads the members directly. */
class QVRConfig
{
public:
    /** Marks an unset constant: a float at or below it, or an int at or below -100, is missing. */
    static constexpr float UNDEFINED = -99.9f;

    /** What a kart that holds an item gets from a bonus box. */
    enum PowerupCollectMode
    {
        /** The newly drawn item replaces the held one. */
        POWERUP_MODE_NEW = 0,
        /** The kart keeps its kind of item and adds the newly drawn amount. */
        POWERUP_MODE_SAME = 1,
        /** The amount is added only when the drawn item is of the held kind. */
        POWERUP_MODE_ONLY_IF_SAME = 2
    };

    QVRConfig();
    ~QVRConfig();
    QVRConfig(const QVRConfig&) = delete;
    QVRConfig& operator=(const QVRConfig&) = delete;

    /** Reads the constants from the file at `filename`; only the first call of a run reads.
     *  Every failure ends the program. */
    void load(const std::string& filename);

    /** Presets every member to unset before reading. */
    void init_defaults();

    /** Reads every constant below the root element "config". Throws std::runtime_error when the
     *  kart defaults are missing or broken. */
    void getAllData(const XMLNode* root);

    /** The grand-prix points of each finishing position of a race with `num_karts` karts.
     *  Positions beyond the grand-prix table get no points. */
    void getAllScores(std::vector<int>* all_scores, int num_karts) const;

    bool hasBeenLoaded() const { return m_has_been_loaded; }
    const KartProperties* getDefaultKartProperties() const { return m_default_kart_properties; }
    const MusicInformation* getTitleMusic() const { return m_title_music; }

    KartProperties* m_default_kart_properties;
    int m_powerup_collect_mode;
    float m_anvil_weight;
    float m_anvil_speed_factor;
    float m_parachute_friction;
    float m_parachute_done_fraction;
    float m_parachute_time;
    float m_parachute_time_other;
    float m_bomb_time;
    float m_bomb_time_increase;
    float m_anvil_time;
    float m_item_switch_time;
    int m_bubblegum_disappear_counter;
    float m_bubblegum_shield_time;
    bool m_bubblegum_restrict_weapons;
    float m_explosion_impulse_objects;
    float m_penalty_time;
    float m_delay_finish_time;
    float m_music_credit_time;
    int m_max_karts;
    int m_max_history;
    bool m_smooth_normals;
    float m_smooth_angle_limit;
    int m_max_skidmarks;
    float m_skid_fadeout_time;
    float m_near_ground;
    int m_min_kart_version;
    int m_max_kart_version;
    int m_min_track_version;
    int m_max_track_version;
    int m_max_display_news;
    bool m_enable_networking;
    bool m_disable_steer_while_unskid;
    bool m_camera_follow_skid;
    float m_ai_acceleration;
    /** Seconds until each elimination of a follow-the-leader race. */
    std::vector<float> m_leader_intervals;
    float m_leader_time_per_kart;
    /** For each of the 8 kinds of track item, the kind it turns into while switched. */
    std::vector<int> m_switch_items;
    /** The points step of each finishing position, first place first. */
    std::vector<int> m_scores;
    MusicInformation* m_title_music;
    float m_replay_delta_t;
    /** Squared position change that the replay recorder notes. */
    float m_replay_delta_pos2;
    float m_replay_delta_angle;

private:
    /** Reads the points ranges of the "grand-prix" element. */
    void getAllScoreRanges(const XMLNode* grand_prix);

    bool m_has_been_loaded;
};

extern QVRConfig* qvr_config;
