// SkiddingAI: the default computer driver (throttle, steering, skidding, braking, rescue, items, nitro).
#pragma once

#include "karts/controllers/ai_base_controller.hpp"
#include "tracks/graph_node.hpp"
#include "utils/vec3.hpp"

#include <string>
#include <vector>

class Item;

/** The computer driver of every AI kart in a race. Each frame it decides throttle, brake,
 *  steering, skidding, nitro, item use and rescue: it waits a random start delay, holds itself
 *  back by the speed cap when it is far ahead of the players, looks ahead for karts and the road
 *  edge, aims at the farthest driveline node it can reach in a straight line, skids through curves
 *  long enough to earn a skid bonus, brakes for curves it is too fast for, and rescues itself when
 *  it is stuck. */
class SkiddingAI : public AIBaseController
{
public:
    /** Result of the collision look-ahead. */
    struct CrashTypes
    {
        /** The kart would leave the road. */
        bool m_road = false;
        /** World id of a kart it would run into, or -1. */
        int m_other_kart = -1;
        void clear()
        {
            m_road = false;
            m_other_kart = -1;
        }
    };

    explicit SkiddingAI(AbstractKart* kart);
    ~SkiddingAI() override = default;

    void reset() override;
    void update(float dt) override;
    unsigned int getNextSector(unsigned int node) override;
    void setSteering(float angle, float dt) override;
    bool doSkid(float steer_fraction) override;
    /** The text shown after the driver's name: "(default)". */
    virtual const irr::core::stringw& getNamePostfix() const;

    /** The circle through `start`, tangent to `tangent` there, that passes through `end`: its
     *  centre (at the height of start) into `center` and its radius into `radius`. A point
     *  straight ahead or behind gives half the way to it as radius and the midpoint as centre. */
    static void determineTurnRadius(const Vec3& start, const Vec3& tangent, const Vec3& end, Vec3* center,
                                    float* radius);
    /** The speed at which the kart's turn table reaches `steer_angle` (sin(wheel base / radius)):
     *  the inverse of the table by linear interpolation, clamped to its ends. */
    static float speedForSteerAngle(const std::vector<float>& speeds, const std::vector<float>& angles,
                                    float steer_angle);

    // Read by tests and the debug display.
    const CrashTypes& getCrashes() const { return m_crashes; }
    float getStartDelay() const { return m_start_delay; }
    GraphNode::DirectionType getCurrentTrackDirection() const { return m_current_track_direction; }
    float getCurrentCurveRadius() const { return m_current_curve_radius; }
    float getDistanceToPlayer() const { return m_distance_to_player; }
    /** How many rescues this driver started (stuck or too slow). */
    int getNumRescues() const { return m_num_rescues; }

protected:
    /** Ends a skid the steering works against; while charging a skid the steering comes from
     *  the skidding model. */
    float followSkidding(float steer_fraction) override;
    void handleAcceleration(float dt);
    void handleSteering(float dt);
    void handleItems(float dt);
    void handleRescue(float dt);
    void handleBraking();
    void handleNitroAndZipper();
    void handleCurve();
    void checkCrashes(const Vec3& pos);
    void findNonCrashingPoint(Vec3* aim_position, int* last_node);
    void determineTrackDirection();
    void computeNearestKarts();
    void handleRaceStart();
    void handleBossPowerups();
    void handleItemCollectionAndAvoidance(Vec3* aim_point, int last_node);
    void evaluateItems(const Item* item, float kart_aim_angle, std::vector<const Item*>* items_to_avoid,
                       std::vector<const Item*>* items_to_collect);
    bool steerToAvoid(const std::vector<const Item*>& items_to_avoid,
                      const irr::core::line2df& line_to_target, Vec3* aim_point);
    bool hitBadItemWhenAimAt(const Item* item, const std::vector<const Item*>& items_to_avoid);
    bool handleSelectedItem(float kart_aim_angle, Vec3* aim_point);
    /** Starts a rescue of the kart (not automatic). */
    void startRescue();
    /** Whether the driveline gives this kart a node to follow. */
    bool hasPath() const;
    /** Whether the kart is on a driveline node with a successor on its path (the world need not
     *  be a lap race). */
    bool hasNodeOnPath() const;
    /** Driving without a driveline node: towards the nearest node's centre, or braking. */
    void handleWithoutPath(float dt);
    /** Whether the kart carries a bomb. */
    bool hasBomb() const;
    /** Fires a zipper instead of burning nitro when that is the better use. */
    void useZipperForNitro();
    /** Whether the kart's powerup is a zipper. */
    bool holdsZipper() const;

    CrashTypes m_crashes;
    /** A kart that could be in the way, as checkCrashes reads it once per call. */
    struct Obstacle
    {
        unsigned int m_index;
        Vec3 m_xyz;
        Vec3 m_velocity;
    };
    /** checkCrashes's list, kept to reuse its memory. */
    std::vector<Obstacle> m_obstacles;
    int m_superpower = 0;
    AbstractKart* m_kart_ahead = nullptr;
    float m_distance_ahead = 0.0f;
    AbstractKart* m_kart_behind = nullptr;
    float m_distance_behind = 0.0f;
    float m_start_delay = -1.0f;
    float m_time_since_last_shot = 0.0f;
    float m_time_since_stuck = 0.0f;
    int m_start_kart_crash_direction = 0;
    GraphNode::DirectionType m_current_track_direction = GraphNode::TURN_STRAIGHT;
    float m_current_curve_radius = 0.0f;
    Vec3 m_curve_center;
    unsigned int m_last_direction_node = 0;
    const Item* m_item_to_collect = nullptr;
    bool m_avoid_item_close = false;
    float m_distance_to_player = 0.0f;
    int m_skid_probability_state = 0;
    const Item* m_last_item_random = nullptr;
    bool m_really_collect_item = false;
    int m_num_rescues = 0;
};
