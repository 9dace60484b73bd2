// TrackSector: where one kart (or projectile) is on the driveline.
#pragma once

#include "utils/vec3.hpp"

/** One moving thing's place on the driveline: the node it is on (or nearest to off the road),
 *  the last node it reached validly (on the road, with the node's check-line requirements met),
 *  its track coordinates and whether it is on the road. The lap-race world keeps one per kart
 *  and updates it every frame; it reads the driveline of `QuadGraph::m_quad_graph`. */
class TrackSector
{
public:
    TrackSector();
    virtual ~TrackSector() = default;

    /** Forgets the nodes, the road state and the last triggered check line; the track
     *  coordinates keep their value. */
    void reset();
    /** Finds the node of the position and updates the last valid node and the coordinates. */
    void update(const Vec3& xyz);
    /** Moves the sector back for a rescue: one node behind the last valid node, whose first
     *  predecessor becomes the new last valid node. A node without predecessor is kept. */
    void rescue();
    /** The lateral distance divided by half the node's width, clamped to [-1, 1]; 0 while the
     *  node is unknown. */
    float getRelativeDistanceToCenter() const;

    int getCurrentGraphNode() const { return m_current_graph_node; }
    int getLastValidGraphNode() const { return m_last_valid_graph_node; }
    float getDistanceFromStart() const { return m_current_track_coords.getZ(); }
    float getDistanceToCenter() const { return m_current_track_coords.getX(); }
    const Vec3& getCurrentTrackCoords() const { return m_current_track_coords; }
    bool isOnRoad() const { return m_on_road; }
    void setLastTriggeredCheckline(int i) { m_last_triggered_checkline = i; }
    int getLastTriggeredCheckline() const { return m_last_triggered_checkline; }

private:
    int m_current_graph_node;
    int m_last_valid_graph_node;
    Vec3 m_current_track_coords;
    bool m_on_road;
    int m_last_triggered_checkline;
};
