// The tuning values of the computer driver for one difficulty, read from the "ai" element of kart files.
#pragma once

#include "utils/interpolation_array.hpp"

#include <string>

class XMLNode;

/** How a computer driver of one difficulty drives: item handling, steering, start delays,
 *  slipstream and nitro use. Every KartProperties owns four, one per difficulty
 *  (0 easy, 1 medium, 2 hard, 3 best). */
class AIProperties
{
public:
    /** Marks a value that no file has set yet; a value at or below it counts as missing. */
    static constexpr float UNDEFINED = -99.9f;

    /** How much nitro the driver uses. */
    enum NitroUsage
    {
        NITRO_NONE = 0,
        NITRO_SOME = 1,
        NITRO_ALL = 2
    };

    /** The defaults, with the name of the difficulty ("easy", "medium", "hard", "best"). */
    explicit AIProperties(int difficulty);

    /** Reads one difficulty element ("easy", "medium", ...) over the current values.
     *  Throws std::runtime_error when "nitro-usage" is missing or unknown. */
    void load(const XMLNode* ai_node);

    /** The mandatory test of the game's kart defaults: ends the program through Log::fatal
     *  naming the first missing value and the given file. */
    void checkAllSet(const std::string& filename) const;

    float getMaxItemAngle() const { return m_max_item_angle; }
    float getMaxItemAngleHighSpeed() const { return m_max_item_angle_high_speed; }
    /** The squared distance within which a bad item is avoided. */
    float getBadItemClosenessSquared() const { return m_bad_item_closeness_2; }
    float getTimeFullSteer() const { return m_time_full_steer; }
    float getStraightLengthForZipper() const { return m_straight_length_for_zipper; }
    const InterpolationArray& getSkiddingProbability() const { return m_skid_probability; }
    const InterpolationArray& getSpeedCap() const { return m_speed_cap; }
    const InterpolationArray& getCollectItemProbability() const { return m_collect_item_probability; }
    float getShieldIncomingRadius() const { return m_shield_incoming_radius; }
    float getFalseStartProbability() const { return m_false_start_probability; }
    float getMinStartDelay() const { return m_min_start_delay; }
    float getMaxStartDelay() const { return m_max_start_delay; }
    bool useSlipstream() const { return m_make_use_of_slipstream; }
    bool disableSlipstreamUsage() const { return m_disable_slipstream_usage; }
    bool collectAvoidItems() const { return m_collect_avoid_items; }
    bool handleBomb() const { return m_handle_bomb; }
    bool nonRandomItemUsage() const { return m_non_random_item_usage; }
    NitroUsage getNitroUsage() const { return m_nitro_usage; }
    float getSkiddingThreshold() const { return m_skidding_threshold; }
    const std::string& getIdent() const { return m_ident; }

private:
    float m_max_item_angle;
    float m_max_item_angle_high_speed;
    float m_bad_item_closeness_2;
    float m_time_full_steer;
    float m_straight_length_for_zipper;
    InterpolationArray m_skid_probability;
    InterpolationArray m_speed_cap;
    InterpolationArray m_collect_item_probability;
    float m_shield_incoming_radius;
    float m_false_start_probability;
    float m_min_start_delay;
    float m_max_start_delay;
    bool m_make_use_of_slipstream;
    bool m_disable_slipstream_usage;
    bool m_collect_avoid_items;
    bool m_handle_bomb;
    bool m_non_random_item_usage;
    NitroUsage m_nitro_usage;
    float m_skidding_threshold;
    std::string m_ident;
};
