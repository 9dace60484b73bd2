// The tuning values of a kart's skidding, read from the "skid" element of the kart defaults and kart files.
#include "karts/skidding_properties.hpp"

#include "io/xml_node.hpp"
#include "utils/log.hpp"

// Fills a kart's skid settings from XML and tests them before they are relied on. Construction
// marks each number as unset and leaves the four bonus lists empty; load() then overwrites just
// what an element names, so several elements can be applied in turn, later ones winning. Both
// checks are meant for after loading: checkAllSet() ends the program on a bad set, while
// checkBonusLists() hands its finding back to the caller.
SkiddingProperties::SkiddingProperties()
{
    m_skid_increase = UNDEFINED;
    m_skid_decrease = UNDEFINED;
    m_skid_max = UNDEFINED;
    m_time_till_max_skid = UNDEFINED;
    m_skid_visual = UNDEFINED;
    m_skid_visual_time = UNDEFINED;
    m_skid_revert_visual_time = UNDEFINED;
    m_post_skid_rotate_factor = UNDEFINED;
    m_skid_reduce_turn_min = UNDEFINED;
    m_skid_reduce_turn_max = UNDEFINED;
    m_physical_jump_time = UNDEFINED;
    m_graphical_jump_time = UNDEFINED;
    m_min_skid_speed = UNDEFINED;
    // A bool has no spare value to mean unset, so this starts usable and checkAllSet() does not
    // test it.
    m_has_skidmarks = true;
}

// The node is dereferenced without a test, so it must not be null. Consistency is not looked at
// here: a file that replaces only one bonus list can leave the lengths unequal until a check runs.
void SkiddingProperties::load(const XMLNode* skid_node)
{
    skid_node->get("increase", &m_skid_increase);
    skid_node->get("decrease", &m_skid_decrease);
    skid_node->get("max", &m_skid_max);
    skid_node->get("time-till-max", &m_time_till_max_skid);
    skid_node->get("visual", &m_skid_visual);
    skid_node->get("visual-time", &m_skid_visual_time);
    skid_node->get("revert-visual-time", &m_skid_revert_visual_time);
    skid_node->get("post-skid-rotate-factor", &m_post_skid_rotate_factor);
    skid_node->get("reduce-turn-min", &m_skid_reduce_turn_min);
    skid_node->get("reduce-turn-max", &m_skid_reduce_turn_max);
    skid_node->get("enable", &m_has_skidmarks);
    skid_node->get("bonus-time", &m_skid_bonus_time);
    skid_node->get("bonus-speed", &m_skid_bonus_speed);
    skid_node->get("time-till-bonus", &m_skid_time_till_bonus);
    skid_node->get("bonus-force", &m_skid_bonus_force);
    skid_node->get("physical-jump-time", &m_physical_jump_time);
    skid_node->get("graphical-jump-time", &m_graphical_jump_time);
    skid_node->get("min-speed", &m_min_skid_speed);
}

// Memberwise assignment also copies the vectors' contents, so later changes to either object leave
// the other alone. The source must not be null.
void SkiddingProperties::copyFrom(const SkiddingProperties* other)
{
    *this = *other;
}

std::string SkiddingProperties::checkBonusLists() const
{
    const size_t n = m_skid_time_till_bonus.size();
    if (m_skid_bonus_speed.size() != n)
        return "skid time-till-bonus and bonus-speed must have the same number of elements";
    if (m_skid_bonus_time.size() != n)
        return "skid time-till-bonus and bonus-time must have the same number of elements";
    if (m_skid_bonus_force.size() != n)
        return "skid time-till-bonus and bonus-force must have the same number of elements";
    // Starting at 1 keeps i - 1 valid and skips lists of zero or one entry; four empty lists
    // therefore count as consistent.
    for (size_t i = 1; i < n; i++)
    {
        // Equal neighbours fail too: with 1, 3, 3 the test at i = 2 is 3 < 3, which is false.
        if (!(m_skid_time_till_bonus[i - 1] < m_skid_time_till_bonus[i]))
            return "skid time-till-bonus not sorted";
    }
    return "";
}

void SkiddingProperties::checkAllSet(const std::string& filename) const
{
    // The table's order decides which missing value is reported first.
    const struct
    {
        float value;
        const char* label;
    } floats[] = {
        {m_skid_increase, "skid increase"},
        {m_skid_decrease, "skid decrease"},
        {m_skid_max, "skid max"},
        {m_time_till_max_skid, "skid time-till-max"},
        {m_skid_visual, "skid visual"},
        {m_skid_visual_time, "skid visual-time"},
        {m_skid_revert_visual_time, "skid revert-visual-time"},
        {m_post_skid_rotate_factor, "skid post-skid-rotate-factor"},
        {m_skid_reduce_turn_min, "skid reduce-turn-min"},
        {m_skid_reduce_turn_max, "skid reduce-turn-max"},
        {m_physical_jump_time, "skid physical-jump-time"},
        {m_graphical_jump_time, "skid graphical-jump-time"},
        {m_min_skid_speed, "skid min-speed"},
    };
    for (const auto& f : floats)
    {
        // Negative settings remain legal: a visual-time of -1 lies above -99.9 and passes.
        if (f.value <= UNDEFINED)
            Log::fatal("Skidding_Properties", "Missing default value for '%s'in '%s'.", f.label, filename.c_str());
    }

    // Having no bonus levels is only logged; the length tests below still demand that the other
    // three lists be empty as well.
    if (m_skid_time_till_bonus.empty())
        Log::error("Skidding_Properties", "Warning: no skid time declared,can be ignored.");
    if (m_skid_time_till_bonus.size() != m_skid_bonus_speed.size())
        Log::fatal("Skidding_Properties", "Warning: skid time-till-bonusand bonus-speed\n must have same number of elements");
    if (m_skid_time_till_bonus.size() != m_skid_bonus_time.size())
        Log::fatal("Skidding_Properties", "Warning: skid time-till-bonusand bonus-time must\n have same number of elements.");
    if (m_skid_time_till_bonus.size() != m_skid_bonus_force.size())
        Log::fatal("Skidding_Properties", "Warning: skid time-till-bonusand bonus-force must\n have same number of elements");
    for (size_t i = 1; i < m_skid_time_till_bonus.size(); i++)
    {
        if (!(m_skid_time_till_bonus[i - 1] < m_skid_time_till_bonus[i]))
            Log::fatal("Skidding_Properties", "Warning: skid time-till-bonusnot sorted.");
    }
}
