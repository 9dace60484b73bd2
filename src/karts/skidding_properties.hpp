// The tuning values of a kart's skidding, read from the "skid" element of the kart defaults and kart files.
#pragma once

#include <string>
#include <vector>

class XMLNode;

/** How a kart skids: how the skid factor grows and shrinks, how the kart turns and leans while
 *  skidding, the small jump at the start of a skid, and the bonus levels a long skid earns.
 *  Every KartProperties owns one; the per-race Skidding state starts as a copy of it. */
class SkiddingProperties
{
public:
    /** Marks a value that no file has set yet; a value at or below it counts as missing. */
    static constexpr float UNDEFINED = -99.9f;

    SkiddingProperties();
    ~SkiddingProperties() = default;

    /** Reads the attributes of a "skid" element over the current values; absent ones stay. */
    void load(const XMLNode* skid_node);

    /** Copies every value and all four bonus lists of another object. */
    void copyFrom(const SkiddingProperties* other);

    /** The mandatory test of the game's kart defaults: ends the program through Log::fatal
     *  naming the first missing value (or the broken bonus lists) and the given file. */
    void checkAllSet(const std::string& filename) const;

    /** The first problem of the bonus lists (unequal lengths or time-till-bonus not strictly
     *  ascending), or an empty text when they are consistent. */
    std::string checkBonusLists() const;

    float getSkidIncrease() const { return m_skid_increase; }
    float getSkidDecrease() const { return m_skid_decrease; }
    float getSkidMax() const { return m_skid_max; }
    float getTimeTillMaxSkid() const { return m_time_till_max_skid; }
    float getSkidVisual() const { return m_skid_visual; }
    float getSkidVisualTime() const { return m_skid_visual_time; }
    float getSkidRevertVisualTime() const { return m_skid_revert_visual_time; }
    float getPostSkidRotateFactor() const { return m_post_skid_rotate_factor; }
    float getSkidReduceTurnMin() const { return m_skid_reduce_turn_min; }
    float getSkidReduceTurnMax() const { return m_skid_reduce_turn_max; }
    float getPhysicalJumpTime() const { return m_physical_jump_time; }
    float getGraphicalJumpTime() const { return m_graphical_jump_time; }
    float getMinSkidSpeed() const { return m_min_skid_speed; }
    const std::vector<float>& getSkidTimeTillBonus() const { return m_skid_time_till_bonus; }
    const std::vector<float>& getSkidBonusSpeed() const { return m_skid_bonus_speed; }
    const std::vector<float>& getSkidBonusTime() const { return m_skid_bonus_time; }
    const std::vector<float>& getSkidBonusForce() const { return m_skid_bonus_force; }
    /** Whether the kart leaves skid marks. */
    bool hasSkidmarks() const { return m_has_skidmarks; }

protected:
    float m_skid_increase;
    float m_skid_decrease;
    float m_skid_visual_time;
    float m_skid_revert_visual_time;
    float m_time_till_max_skid;
    float m_skid_max;
    float m_skid_visual;
    float m_physical_jump_time;
    float m_graphical_jump_time;
    float m_post_skid_rotate_factor;
    float m_min_skid_speed;
    /** Skid times that earn bonus level 1, 2, ...; strictly ascending. */
    std::vector<float> m_skid_time_till_bonus;
    /** Entry i of these three lists describes bonus level i + 1. */
    std::vector<float> m_skid_bonus_speed;
    std::vector<float> m_skid_bonus_time;
    std::vector<float> m_skid_bonus_force;
    float m_skid_reduce_turn_min;
    float m_skid_reduce_turn_max;
    bool m_has_skidmarks;
};
