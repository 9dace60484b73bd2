// RubberBall: the ball that follows the driveline to the race leader and explodes on it.
#pragma once

#include "items/flyable.hpp"
#include "tracks/track_sector.hpp"

class SFXBase;

/** Follows a Catmull-Rom spline through driveline quad centres towards its target (the first
 *  kart still racing; when that is the owner the ball hunts it and the delete timer runs),
 *  bouncing over the ground; close to the target it flies straight at it. Other karts it touches
 *  are squashed. Only in race modes with a driveline. */
class RubberBall : public Flyable, public TrackSector
{
public:
    explicit RubberBall(AbstractKart* kart);
    ~RubberBall() override;
    /** Reads the rubber-ball attributes (warning about each missing one), then the common ones. */
    static void init(const XMLNode& node, irr::scene::IMesh* rubberball);

    bool updateAndDelete(float dt) override;
    irr::core::stringw getHitString(const AbstractKart* kart) const override;
    bool hit(AbstractKart* kart, PhysicalObject* object) override;

    AbstractKart* getTarget() const { return m_target; }
    bool isAimingAtTarget() const { return m_aiming_at_target; }
    bool isFastPing() const { return m_fast_ping; }
    float getDeleteTimer() const { return m_delete_timer; }
    float getDistanceToTarget() const { return m_distance_to_target; }
    int getId() const { return m_id; }
    const Vec3& getControlPoint(int i) const { return m_control_points[i]; }
    /** Seconds a kart's powerup waits between two balls. */
    static float getTimeBetweenRubberBalls() { return m_time_between_balls; }

    /** The bounce height at `timer` seconds into a bounce of `interval` with peak `max_height`. */
    static float bounceHeight(float max_height, float timer, float interval);
    /** Catmull-Rom point at t between p1 and p2. */
    static Vec3 catmullRom(const Vec3& p0, const Vec3& p1, const Vec3& p2, const Vec3& p3, float t);

    static float m_st_interval;
    static float m_st_squash_duration;
    static float m_st_squash_slowdown;
    static float m_st_min_interpolation_distance;
    static float m_st_target_distance;
    static float m_st_delete_time;
    static float m_st_target_max_angle;
    static float m_st_max_height_difference;
    static float m_st_fast_ping_distance;
    static float m_st_early_target_factor;
    static float m_time_between_balls;
    static int m_next_id;

private:
    void computeTarget();
    unsigned int getSuccessorToHitTarget(unsigned int node_index, float* dist = nullptr);
    void getNextControlPoint();
    void initializeControlPoints(const Vec3& xyz);
    void interpolate(Vec3* next_xyz, float dt);
    void moveTowardsTarget(Vec3* next_xyz, float dt);
    float updateHeight();
    float getMaxTerrainHeight(const Vec3& vertical_offset) const;
    bool checkTunneling();
    void updateDistanceToTarget();
    /** Moves body, motion state and node to `xyz`. */
    void moveTo(const Vec3& xyz);

    int m_id;
    AbstractKart* m_target = nullptr;
    int m_last_aimed_node = 0;
    Vec3 m_control_points[4];
    Vec3 m_previous_xyz;
    float m_previous_height = 2.0f;
    float m_length_cp_1_2 = 1.0f;
    float m_length_cp_2_3 = 1.0f;
    float m_t = 0.0f;
    float m_t_increase = 0.0f;
    float m_interval;
    bool m_fast_ping = false;
    float m_distance_to_target = 0.0f;
    float m_height_timer = 0.0f;
    float m_delete_timer = -1.0f;
    float m_current_max_height;
    bool m_aiming_at_target = false;
    int m_tunnel_count = 0;
    SFXBase* m_ping_sfx = nullptr;
};
