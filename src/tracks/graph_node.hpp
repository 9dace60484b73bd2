// GraphNode: one node of the driveline graph, over one quad, with its edges and derived data.
#pragma once

#include "utils/vec3.hpp"

#include <irrlicht.h>

#include <vector>

class Quad;
class QuadGraph;
class QuadSet;

/** A node of the driveline: the quad it lies over, the nodes before and after it, the distance
 *  and heading to each successor, its distance from the start line, the turn ahead along each
 *  successor, which successor leads to any other node, and which check lines a kart must have
 *  crossed to be credited with reaching it. Owned by the driveline graph. */
class GraphNode
{
public:
    /** The turn that starts at a node along one of its successors. TURN_NONE is never assigned
     *  by the graph; computer drivers use it for no usable direction. */
    enum DirectionType
    {
        TURN_STRAIGHT = 0,
        TURN_RIGHT = 1,
        TURN_LEFT = 2,
        TURN_NONE = 3
    };

    /** A node over quad `quad_index` of `quads` at position `node_index` of the node list. In
     *  reverse mode the quad is driven from its exit edge to its entry edge.
     *  @throws std::runtime_error when the quad does not exist. */
    GraphNode(const QuadSet& quads, unsigned int quad_index, unsigned int node_index, bool reverse);

    /** Appends `successor` with its distance and heading, and this node to its predecessors. */
    void addSuccessor(GraphNode& successor);

    /** Track coordinates of the point relative to this node: x the signed lateral distance from the
     *  centre line, z the distance along the lap. result's y is left as it is. */
    void getDistances(const Vec3& xyz, Vec3* result) const;
    /** The unsigned lateral distance of the point from the centre line: the absolute value of
     *  getDistances' x, without computing the distance along the lap. */
    float getLateralDistance(const Vec3& xyz) const;
    /** Squared 2-D distance from the point to this node's centre line. */
    float getDistance2FromPoint(const Vec3& xyz) const;

    /** Fills the path-to-node list (only nodes with two or more successors get one). */
    void setupPathsToNode(const QuadGraph& graph);
    /** Stores the turn along successor `succ` and the node where it ends. */
    void setDirectionData(unsigned int succ, DirectionType dir, unsigned int last_node);
    /** Appends one check-line requirement. */
    void setChecklineRequirements(int check) { m_checkline_requirements.push_back(check); }
    void setDistanceFromStart(float d) { m_distance_from_start = d; }

    unsigned int getQuadIndex() const { return m_quad_index; }
    unsigned int getNodeIndex() const { return m_node_index; }
    const Quad& getQuad() const { return *m_quad; }
    unsigned int getNumberOfSuccessors() const { return (unsigned int)m_successor_nodes.size(); }
    /** Successor `i`, which must be below getNumberOfSuccessors(). */
    int getSuccessor(unsigned int i) const { return m_successor_nodes[i]; }
    unsigned int getNumberOfPredecessors() const { return (unsigned int)m_predecessor_nodes.size(); }
    /** Predecessor `i`, which must be below getNumberOfPredecessors(). */
    int getPredecessor(unsigned int i) const { return m_predecessor_nodes[i]; }
    float getDistanceToSuccessor(unsigned int j) const { return m_distance_to_next[j]; }
    float getAngleToSuccessor(unsigned int j) const { return m_angle_to_next[j]; }
    float getDistanceFromStart() const { return m_distance_from_start; }
    float getPathWidth() const { return m_width; }
    const Vec3& getLowerCenter() const { return m_lower_center; }
    const Vec3& getUpperCenter() const { return m_upper_center; }
    /** The centre of the quad. */
    const Vec3& getCenter() const;
    /** The unit vector across the road (towards corners 0 and 3 when driven forwards). */
    const Vec3& getRightUnitVector() const { return m_right_unit_vector; }
    /** The successor position that leads to node `n`, or -1; -1 also for nodes that do not
     *  branch (follow successor 0 there). */
    int getSuccessorToReach(unsigned int n) const
    {
        return n < m_path_to_node.size() ? m_path_to_node[n] : -1;
    }
    /** The turn along successor `succ` and the node where it ends; TURN_NONE and this node when
     *  no direction was computed for that successor. */
    void getDirectionData(unsigned int succ, DirectionType* dir, unsigned int* last) const;
    const std::vector<int>& getChecklineRequirements() const { return m_checkline_requirements; }

private:
    /** The point of m_line nearest to p, all in x/z. */
    irr::core::vector2df closestOnLine(const irr::core::vector2df& p) const;

    const Quad* m_quad;
    unsigned int m_quad_index;
    unsigned int m_node_index;
    std::vector<int> m_successor_nodes;
    std::vector<int> m_predecessor_nodes;
    std::vector<float> m_distance_to_next;
    std::vector<float> m_angle_to_next;
    float m_distance_from_start;
    float m_width;
    Vec3 m_lower_center;
    Vec3 m_upper_center;
    irr::core::vector2df m_lower_center_2d;
    /** From the upper to the lower centre, in x and z. */
    irr::core::line2df m_line;
    /** m_line's end minus start, its length and (when the length is not 0) the unit vector along
     *  it: fixed with the line, so computed once instead of for every distance query. */
    irr::core::vector2df m_line_direction;
    float m_line_length = 0.0f;
    irr::core::vector2df m_line_unit;
    Vec3 m_right_unit_vector;
    std::vector<int> m_path_to_node;
    std::vector<DirectionType> m_direction;
    std::vector<unsigned int> m_last_index_same_direction;
    std::vector<int> m_checkline_requirements;
};
