// The tuning values of the computer driver for one difficulty, read from the "ai" element of kart files.
#include "karts/controllers/ai_properties.hpp"

#include "io/xml_node.hpp"
#include "karts/kart_properties.hpp"
#include "utils/log.hpp"

#include <stdexcept>

// Holds the driver tuning of one difficulty, filled in stages: the constructor marks the float
// values as unset, load writes the values of an element over them, and checkAllSet ends the
// program if a mandatory one is still missing. Since load replaces only what an element gives, it
// can run more than once on an object, with later values winning. The difficulty name serves to
// identify the set in error messages.
AIProperties::AIProperties(int difficulty)
{
    static const char* const names[] = {"easy", "medium", "hard", "best"};
    m_ident = (difficulty >= 0 && difficulty < 4) ? names[difficulty] : "";

    m_max_item_angle = UNDEFINED;
    m_max_item_angle_high_speed = UNDEFINED;
    m_bad_item_closeness_2 = UNDEFINED;
    m_time_full_steer = UNDEFINED;
    m_straight_length_for_zipper = UNDEFINED;
    m_shield_incoming_radius = UNDEFINED;
    m_false_start_probability = UNDEFINED;
    m_min_start_delay = UNDEFINED;
    m_max_start_delay = UNDEFINED;
    m_skidding_threshold = UNDEFINED;
    // The switches and the nitro usage have no unset state, so checkAllSet cannot tell when a file
    // leaves them out.
    m_make_use_of_slipstream = false;
    m_disable_slipstream_usage = false;
    m_collect_avoid_items = false;
    m_handle_bomb = false;
    m_non_random_item_usage = false;
    m_nitro_usage = NITRO_NONE;
}

void AIProperties::load(const XMLNode* ai_node)
{
    ai_node->get("use-slipstream", &m_make_use_of_slipstream);
    ai_node->get("disable-slipstream-usage", &m_disable_slipstream_usage);
    ai_node->get("max-item-angle", &m_max_item_angle);
    ai_node->get("max-item-angle-high-speed", &m_max_item_angle_high_speed);
    ai_node->get("time-full-steer", &m_time_full_steer);
    // The distance is read into a local because the member holds its square. Without the
    // has_closeness test, an element that omits the attribute would store the square of UNDEFINED,
    // about 9980, which would replace an earlier value and pass for a set one.
    float bad_item_closeness = UNDEFINED;
    const bool has_closeness = ai_node->get("bad-item-closeness", &bad_item_closeness) != 0;
    KartProperties::readInterpolation(ai_node, "collect-item-probability", &m_collect_item_probability);
    ai_node->get("straight-length-for-zipper", &m_straight_length_for_zipper);
    KartProperties::readInterpolation(ai_node, "rb-skid-probability", &m_skid_probability);
    KartProperties::readInterpolation(ai_node, "speed-cap", &m_speed_cap);
    ai_node->get("non-random-item-usage", &m_non_random_item_usage);
    ai_node->get("collect-avoid-items", &m_collect_avoid_items);
    ai_node->get("handle-bomb", &m_handle_bomb);
    ai_node->get("skidding-threshold", &m_skidding_threshold);
    ai_node->get("shield-incoming-radius", &m_shield_incoming_radius);
    ai_node->get("false-start-probability", &m_false_start_probability);
    ai_node->get("min-start-delay", &m_min_start_delay);
    ai_node->get("max-start-delay", &m_max_start_delay);

    // This text starts empty on each call, so a usage loaded earlier does not stand in for a
    // missing attribute. The exception comes after the values above were stored, which leaves the
    // object partly updated.
    std::string s;
    ai_node->get("nitro-usage", &s);
    if (s == "none")
        m_nitro_usage = NITRO_NONE;
    else if (s == "some")
        m_nitro_usage = NITRO_SOME;
    else if (s == "all")
        m_nitro_usage = NITRO_ALL;
    else
        throw std::runtime_error("Incorrect nitro-usage '" + s + "' in AI '" + m_ident + "'.");

    // The file gives a distance, the driver compares it with squared distances.
    if (has_closeness)
        m_bad_item_closeness_2 = bad_item_closeness * bad_item_closeness;
}

void AIProperties::checkAllSet(const std::string& filename) const
{
    // A new mandatory float needs an entry here as well as its UNDEFINED start in the constructor
    // and its read in load. The squared closeness fits the same test, since a square is never
    // negative.
    const struct
    {
        float value;
        const char* name;
    } floats[] = {
        {m_max_item_angle, "max-item-angle"},
        {m_max_item_angle_high_speed, "max-item-angle-high-speed"},
        {m_time_full_steer, "time-full-steer"},
        {m_bad_item_closeness_2, "bad-item-closeness"},
        {m_straight_length_for_zipper, "straight-length-for-zipper"},
        {m_skidding_threshold, "skidding-threshold"},
        {m_shield_incoming_radius, "shield-incoming-radius"},
        {m_false_start_probability, "false-start-probability"},
        {m_min_start_delay, "min-start-delay"},
        {m_max_start_delay, "max-start-delay"},
    };
    for (const auto& f : floats)
    {
        // The comparison includes UNDEFINED itself, the value the constructor sets. Zero and small
        // negative numbers such as -1 count as given.
        if (f.value <= UNDEFINED)
            Log::fatal("AIProperties", "Missing default value for '%s' in '%s' 'for AI '%s'.", f.name,
                       filename.c_str(), m_ident.c_str());
    }
    // The interpolation arrays have no marker value; one without points counts as missing.
    if (m_skid_probability.size() == 0)
        Log::fatal("AIProperties", "No skid probability defined.");
    if (m_speed_cap.size() == 0)
        Log::fatal("AIProperties", "No speed cap defined.");
    if (m_collect_item_probability.size() == 0)
        Log::fatal("AIProperties", "No collect-item-probability defined.");
}
