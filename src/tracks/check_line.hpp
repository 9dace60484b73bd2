// CheckLine: a check structure that triggers when a kart crosses a line segment within a height band.
#pragma once

#include "tracks/check_structure.hpp"

#include <irrlicht.h>

#include <vector>

/** A line across the track, seen from above, with a height band from 1 below to 4 above its base
 *  height: a kart triggers it once per crossing of the segment within the band, so a line on a
 *  lower level does not trigger for a kart on a bridge above it. */
class CheckLine : public CheckStructure
{
public:
    /** Reads "p1" and "p2": two numbers each (x and z) with "min-height", or three each.
     *  @throws std::runtime_error naming the file when the ends are missing or malformed. */
    CheckLine(const XMLNode& node, unsigned int index);
    ~CheckLine() override;

    bool isTriggered(const Vec3& old_pos, const Vec3& new_pos, unsigned int kart_index) override;
    void reset(const Track& track) override;
    void changeDebugColor(bool active) override;

    const irr::core::line2df& getLine2D() const { return m_line; }
    const Vec3& getLeftPoint() const { return m_left_point; }
    const Vec3& getRightPoint() const { return m_right_point; }
    float getMinHeight() const { return m_min_height; }
    /** Where the last crossing test found the movement to cut the line. */
    const irr::core::vector2df& getCrossPoint() const { return m_cross_point; }
    /** The visible band of the line while the check debug setting was on at loading, else null. */
    irr::scene::IMeshSceneNode* getDebugNode() const { return m_debug_node; }

protected:
    /** Red for an active line, grey for an inactive one (added to the scene's colours). */
    static irr::video::SColor debugColor(bool active);
    /** Which side of the line (seen from above) the point lies on; true for the non-negative one. */
    bool sideOf(const Vec3& p) const;

private:
    irr::core::line2df m_line;
    irr::core::vector2df m_cross_point;
    float m_min_height;
    Vec3 m_left_point;
    Vec3 m_right_point;
    /** Per kart: the side at the previous test. */
    std::vector<bool> m_previous_sign;
    /** The line's height band drawn in the scene (check debug setting), or null. */
    irr::scene::IMeshSceneNode* m_debug_node = nullptr;
};
