// The game's tuning constants, read once from "qvr_config.xml".
#include "config/qvr_config.hpp"

#include "audio/music_information.hpp"
#include "io/file_manager.hpp"
#include "io/xml_node.hpp"
#include "karts/kart_properties.hpp"
#include "utils/log.hpp"

#include <algorithm>
#include <memory>
#include <stdexcept>

// Holds the tuning values of the game and checks that the file supplied them. The constructor
// fills the mandatory settings with impossible marker values, load() resets them and lets
// getAllData() overwrite them section by section, and the table in load() then reports each listed
// setting that still carries a marker. Settings with a usable default are left out of that table.
// The grand prix points are stored as one step per finishing position, from which getAllScores()
// builds the totals for a given number of karts, so it needs load() to have run first.
QVRConfig* qvr_config = nullptr;

namespace
{
/** More finishing positions than any race could have. */
const long long MAX_POSITIONS = 10000;
} // namespace

QVRConfig::QVRConfig()
{
    m_has_been_loaded = false;
    // Must be null before init_defaults() runs, because that function deletes whatever the pointer
    // holds.
    m_title_music = nullptr;
    m_default_kart_properties = new KartProperties();
    init_defaults();
}

QVRConfig::~QVRConfig()
{
    // Both objects are owned here; the title music may be null, which delete accepts.
    delete m_title_music;
    delete m_default_kart_properties;
}

void QVRConfig::init_defaults()
{
    // UNDEFINED marks a float that the file has to supply. A new mandatory setting needs its
    // marker here and a row in the table in load(), or its absence goes unnoticed.
    m_anvil_weight = m_anvil_speed_factor = UNDEFINED;
    m_parachute_friction = m_parachute_done_fraction = m_parachute_time = UNDEFINED;
    m_parachute_time_other = UNDEFINED;
    m_bomb_time = m_bomb_time_increase = m_anvil_time = m_item_switch_time = UNDEFINED;
    m_bubblegum_shield_time = m_explosion_impulse_objects = UNDEFINED;
    m_penalty_time = m_delay_finish_time = m_music_credit_time = UNDEFINED;
    m_smooth_angle_limit = m_skid_fadeout_time = m_near_ground = UNDEFINED;
    m_leader_time_per_kart = UNDEFINED;
    m_replay_delta_t = m_replay_delta_pos2 = m_replay_delta_angle = UNDEFINED;

    // Integers use -100, which lies just below UNDEFINED (-99.9), so the same "<= UNDEFINED" test
    // in load() finds them after conversion to float.
    m_bubblegum_disappear_counter = -100;
    m_max_karts = m_max_history = m_max_skidmarks = -100;
    m_min_kart_version = m_max_kart_version = -100;
    m_min_track_version = m_max_track_version = -100;
    m_max_display_news = -100;

    // From here on the values are real defaults: a file without these settings is accepted and the
    // game runs with what is set here.
    m_ai_acceleration = 1.0f;
    m_powerup_collect_mode = POWERUP_MODE_ONLY_IF_SAME;

    m_enable_networking = true;
    m_bubblegum_restrict_weapons = false;
    m_smooth_normals = false;
    m_disable_steer_while_unskid = false;
    m_camera_follow_skid = false;

    m_leader_intervals.clear();
    m_switch_items.clear();
    m_scores.clear();
    delete m_title_music;
    m_title_music = nullptr;
}

void QVRConfig::load(const std::string& filename)
{
    if (m_has_been_loaded)
        return;
    // Set before reading, so one attempt is all there is: a later call returns at once, even with
    // another file name or after an error.
    m_has_been_loaded = true;

    init_defaults();

    try
    {
        // The smart pointer frees the tree also when getAllData() throws, for instance because the
        // kart defaults are missing.
        std::unique_ptr<XMLNode> root(new XMLNode(filename));
        if (root->getName() != "config")
            throw std::runtime_error("Couldn't load config '" + filename + "': no config node.");
        getAllData(root.get());
    }
    catch (const std::exception& err)
    {
        Log::error("QvrConfig", "FATAL ERROR while reading '%s':", filename.c_str());
        Log::fatal("QvrConfig", "    %s", err.what());
    }

    const char* file = filename.c_str();
    // The table needs exactly one entry per possible kart. The separate test for empty matters
    // when the maximum is 0, where the sizes would agree.
    if (m_scores.empty() || static_cast<int>(m_scores.size()) != m_max_karts)
        Log::fatal("QvrConfig", "Not or not enough scores defined in qvr_config");
    if (m_leader_intervals.empty())
        Log::fatal("QvrConfig", "No follow leader interval(s) defined in qvr_config");
    if (m_switch_items.size() != 8)
        Log::fatal("QvrConfig", "Wrong number of item switches defined in qvr_config");

    // The values are copied when the table is built, so it has to stand after getAllData().
    // Integers are converted to float to share one column, and the labels serve only the message.
    const struct
    {
        float value;
        const char* label;
    } mandatory[] = {
        {static_cast<float>(m_max_karts), "<karts max=..."},
        {m_parachute_friction, "parachute-friction"},
        {m_parachute_done_fraction, "parachute-done-fraction"},
        {m_parachute_time, "parachute-time"},
        {m_parachute_time_other, "parachute-time-other"},
        {m_bomb_time, "bomb-time"},
        {m_bomb_time_increase, "bomb-time-increase"},
        {m_anvil_time, "anvil-time"},
        {m_anvil_weight, "anvil-weight"},
        // Not checked in older files; a missing value would give karts a speed factor of -99.9.
        {m_anvil_speed_factor, "anvil-speed-factor"},
        {m_item_switch_time, "item-switch-time"},
        {static_cast<float>(m_bubblegum_disappear_counter), "bubblegum disappear counter"},
        {m_bubblegum_shield_time, "bubblegum shield-time"},
        {m_explosion_impulse_objects, "explosion-impulse-objects"},
        {static_cast<float>(m_max_history), "max-history"},
        {static_cast<float>(m_max_skidmarks), "max-skidmarks"},
        {static_cast<float>(m_min_kart_version), "<kart-version min...>"},
        {static_cast<float>(m_max_kart_version), "<kart-version max=...>"},
        {static_cast<float>(m_min_track_version), "min-track-version"},
        {static_cast<float>(m_max_track_version), "max-track-version"},
        {m_skid_fadeout_time, "skid-fadeout-time"},
        {m_near_ground, "near-ground"},
        {m_delay_finish_time, "delay-finish-time"},
        {m_music_credit_time, "music-credit-time"},
        {m_leader_time_per_kart, "leader time-per-kart"},
        {m_penalty_time, "penalty-time"},
        {static_cast<float>(m_max_display_news), "max-display-news"},
        {m_replay_delta_angle, "replay delta-angle"},
        {m_replay_delta_pos2, "replay delta-position"},
        {m_replay_delta_t, "replay delta-t"},
        {m_smooth_angle_limit, "physics smooth-angle-limit"},
    };
    for (const auto& m : mandatory)
    {
        // Anything at or below the marker counts as missing, so 0 or -1 passes here and needs a
        // check of its own where it is not acceptable.
        if (m.value <= UNDEFINED)
            Log::fatal("QvrConfig", "Missing default value for '%s' in '%s'.", m.label, file);
    }

    // The file gives a plain distance and the member holds its square: 0.5 becomes 0.25. This has
    // to follow the check above, since squaring the marker -99.9 gives about 9980, which would
    // pass as a real value. As load() reads only once, the value is not squared twice.
    m_replay_delta_pos2 *= m_replay_delta_pos2;
    // The history's ring needs room for one frame at least.
    if (m_max_history < 1)
        Log::fatal("QvrConfig", "'max-frames' of 'history' in '%s' must be at least 1 (it is %d).", file,
                   m_max_history);

    m_default_kart_properties->checkAllSet(filename);
}

// Copies each section into its members. An absent section is no error here: its members keep what
// init_defaults() gave them, and load() decides afterwards whether that is acceptable. Only
// "general-kart-defaults" is demanded on the spot.
void QVRConfig::getAllData(const XMLNode* root)
{
    if (const XMLNode* node = root->getNode("kart-version"))
    {
        node->get("min", &m_min_kart_version);
        node->get("max", &m_max_kart_version);
    }

    if (const XMLNode* node = root->getNode("track-version"))
    {
        node->get("min", &m_min_track_version);
        node->get("max", &m_max_track_version);
    }

    if (const XMLNode* node = root->getNode("karts"))
        node->get("max-number", &m_max_karts);

    // Read after "karts", so that an open range knows the number of karts.
    if (const XMLNode* node = root->getNode("grand-prix"))
        getAllScoreRanges(node);

    if (const XMLNode* node = root->getNode("follow-the-leader"))
    {
        node->get("intervals", &m_leader_intervals);
        node->get("time-per-kart", &m_leader_time_per_kart);
    }

    if (const XMLNode* node = root->getNode("physics"))
    {
        node->get("smooth-normals", &m_smooth_normals);
        node->get("smooth-angle-limit", &m_smooth_angle_limit);
    }

    if (const XMLNode* node = root->getNode("startup"))
        node->get("penalty", &m_penalty_time);

    if (const XMLNode* node = root->getNode("news"))
        node->get("max-display", &m_max_display_news);

    if (const XMLNode* node = root->getNode("steer"))
    {
        node->get("disable-while-unskid", &m_disable_steer_while_unskid);
        node->get("camera-follow-skid", &m_camera_follow_skid);
    }

    if (const XMLNode* node = root->getNode("music"))
    {
        std::string title_music;
        node->get("title", &title_music);
        // The old object is released and the pointer cleared first, so that without a file manager
        // it ends up null and not dangling.
        delete m_title_music;
        m_title_music = nullptr;
        if (file_manager != nullptr)
            m_title_music = MusicInformation::create(file_manager->getDataDir() + "/music/" + title_music);
        // Missing title music is logged as an error only, and the pointer stays null, so users of
        // it must expect that.
        if (m_title_music == nullptr)
            Log::error("QvrConfig", "Cannot load title music : %s", title_music.c_str());
    }

    if (const XMLNode* node = root->getNode("history"))
        node->get("max-frames", &m_max_history);

    if (const XMLNode* node = root->getNode("skid-marks"))
    {
        node->get("max-number", &m_max_skidmarks);
        node->get("fadeout-time", &m_skid_fadeout_time);
    }

    if (const XMLNode* node = root->getNode("near-ground"))
        node->get("distance", &m_near_ground);

    if (const XMLNode* node = root->getNode("delay-finish"))
        node->get("time", &m_delay_finish_time);

    if (const XMLNode* node = root->getNode("credits"))
        node->get("music", &m_music_credit_time);

    if (const XMLNode* node = root->getNode("anvil"))
    {
        node->get("weight", &m_anvil_weight);
        node->get("speed-factor", &m_anvil_speed_factor);
        node->get("time", &m_anvil_time);
    }

    if (const XMLNode* node = root->getNode("parachute"))
    {
        node->get("friction", &m_parachute_friction);
        node->get("time", &m_parachute_time);
        node->get("time-other", &m_parachute_time_other);
        node->get("done-fraction", &m_parachute_done_fraction);
    }

    if (const XMLNode* node = root->getNode("bomb"))
    {
        node->get("time", &m_bomb_time);
        node->get("time-increase", &m_bomb_time_increase);
    }

    if (const XMLNode* node = root->getNode("powerup"))
    {
        std::string s;
        // Text that matches none of the three modes, including a missing attribute, draws a
        // warning and leaves the mode from init_defaults() in place.
        node->get("collect-mode", &s);
        if (s == "same")
            m_powerup_collect_mode = POWERUP_MODE_SAME;
        else if (s == "new")
            m_powerup_collect_mode = POWERUP_MODE_NEW;
        else if (s == "only-if-same")
            m_powerup_collect_mode = POWERUP_MODE_ONLY_IF_SAME;
        else
            Log::warn("QvrConfig", "Invalid item mode '%s' - ignored.", s.c_str());
    }

    if (const XMLNode* node = root->getNode("switch"))
    {
        // load() insists on exactly 8 entries in this list.
        node->get("items", &m_switch_items);
        node->get("time", &m_item_switch_time);
    }

    if (const XMLNode* node = root->getNode("bubblegum"))
    {
        node->get("disappear-counter", &m_bubblegum_disappear_counter);
        node->get("shield-time", &m_bubblegum_shield_time);
        node->get("restrict-weapons", &m_bubblegum_restrict_weapons);
    }

    if (const XMLNode* node = root->getNode("explosion"))
        node->get("impulse-objects", &m_explosion_impulse_objects);

    // This section and "networking" are optional: without them the acceleration stays 1.0 and
    // networking stays enabled.
    if (const XMLNode* node = root->getNode("ai"))
        node->get("acceleration", &m_ai_acceleration);

    if (const XMLNode* node = root->getNode("networking"))
        node->get("enable", &m_enable_networking);

    if (const XMLNode* node = root->getNode("replay"))
    {
        node->get("delta-angle", &m_replay_delta_angle);
        // Still the unsquared distance at this point; load() squares it after its checks.
        node->get("delta-pos", &m_replay_delta_pos2);
        node->get("delta-t", &m_replay_delta_t);
    }

    // Thrown as an exception, which the catch block in load() turns into a fatal log message.
    const XMLNode* defaults = root->getNode("general-kart-defaults");
    if (defaults == nullptr)
        throw std::runtime_error("Couldn't load general-kart-defaults: no node.");
    m_default_kart_properties->getAllData(defaults);
}

// Expands ranges into one entry per position. With 5 karts, the ranges 1 to 1 with 3 points, 2 to
// 3 with 2 points and 4 to open with 1 point give 3, 2, 2, 1, 1.
void QVRConfig::getAllScoreRanges(const XMLNode* grand_prix)
{
    for (unsigned int i = 0; i < grand_prix->getNumNodes(); i++)
    {
        const XMLNode* range = grand_prix->getNode(i);
        // The -1 stands for "not given": it is rejected for "from" and "points", but for "to" it
        // means an open range.
        int from = -1, to = -1, points = -1;
        range->get("from", &from);
        range->get("to", &to);
        range->get("points", &points);
        // An open range runs to the last kart. If the number of karts is still the marker -100,
        // "from" exceeds "to" and the check below reports it.
        if (to < 0)
            to = m_max_karts;
        // The ranges must follow each other without gap or overlap, starting at position 1.
        if (points < 0 || from < 0 || from > to || static_cast<long long>(from) - 1 != static_cast<long long>(m_scores.size()))
        {
            Log::error("QvrConfig", "Incorrect GP point specification:");
            Log::fatal("QvrConfig", "from: %d  to: %d  points: %d", from, to, points);
        }
        // More positions than any race can have cannot match "max-number"; stop before
        // filling memory with them.
        if (static_cast<long long>(to) - from >= MAX_POSITIONS)
            Log::fatal("QvrConfig", "Not or not enough scores defined in qvr_config");
        // As the ranges join without gaps, the entry for position j lands at index j - 1.
        for (int j = from; j <= to; j++)
            m_scores.push_back(points);
    }
}

// Fills in the points for each finishing position, best first. A table entry is the lead over the
// next position, not a total: the last scored position gets 1 and each better one adds its own
// entry. With the table 3, 2, 2, 1, 1, three karts get 6, 3, 1 and seven karts get 9, 6, 4, 2, 1,
// 0, 0.
void QVRConfig::getAllScores(std::vector<int>* all_scores, int num_karts) const
{
    // The caller's vector is left as it was in this case.
    if (num_karts <= 0)
        return;
    // A race with more karts than the table has positions: the positions beyond it get no
    // points, the others what they would get with a full field.
    const int scored = std::min(num_karts, static_cast<int>(m_scores.size()));
    // Replaces earlier contents and sets the size to num_karts, so positions beyond the table
    // already have their 0.
    all_scores->assign(num_karts, 0);
    // With an empty table the index scored - 1 below would be -1.
    if (scored == 0)
        return;
    (*all_scores)[scored - 1] = 1;
    // Runs from the back because each total builds on the one behind it. The table entry of the
    // last scored position is not used.
    for (int i = scored - 2; i >= 0; i--)
        (*all_scores)[i] = (*all_scores)[i + 1] + m_scores[i];
}
