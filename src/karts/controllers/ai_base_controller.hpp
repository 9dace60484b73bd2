// AIBaseController: the common base of the computer drivers (path choice, node tracking, steering).
#pragma once

#include "karts/controllers/controller.hpp"
#include "utils/vec3.hpp"

#include <vector>

class AIProperties;
class LinearWorld;
class Track;

/** What every computer driver needs on a driveline: a path through the driveline graph with a
 *  random choice at every fork (avoiding quads marked ai-ignore unless they are the only way),
 *  tracking of the node the kart is on, steering towards a point or along the track, a
 *  rate-limited steering output with a skid decision, and counting of track collisions to detect
 *  a stuck kart. In the arena modes there is no driveline path: the pointers to the world and the
 *  track stay null and the path lists stay empty. */
class AIBaseController : public Controller
{
public:
    /** Switched on by "--ai-debug": the default AI prints what it decides. */
    static inline bool m_ai_debug = false;

    /** `player` is the local player behind the driver (null for the default AI). */
    AIBaseController(AbstractKart* kart, StateManager::ActivePlayer* player = nullptr);
    ~AIBaseController() override = default;

    void reset() override;
    /** Node tracking: finds the node the kart is on now (clears the stuck flag first). */
    void update(float dt) override;
    void handleZipper(bool play_sound) override;
    void collectedItem(const Item& item, int add_info, float previous_energy) override;
    /** Collisions with karts are not counted. */
    void crashed(const AbstractKart* other) override;
    /** Counts collisions with the track; three separate ones within 2.5 s spanning more than
     *  1.5 s mark the kart as stuck. */
    void crashed(const Material* material) override;
    void setPosition(int position) override;
    bool isPlayerController() const override { return false; }
    bool isNetworkController() const override { return false; }
    bool disableSlipstreamBonus() const override;
    void setControllerName(const std::string& name) override { m_controller_name = name; }
    /** Computer drivers ignore player actions. */
    void action(PlayerAction action, int value) override;
    /** Chooses a new path for every lap after the first. */
    void newLap(int lap) override;
    void skidBonusTriggered() override {}
    void finishedRace(float time) override;

    /** The position (in the node's full successor list) of the successor taken after `node`. */
    virtual unsigned int getNextSector(unsigned int node);
    /** Writes steering (rate-limited) and the skid request for a wanted steering angle. */
    virtual void setSteering(float angle, float dt);
    /** Whether to skid at this (unclamped) steering fraction. */
    virtual bool doSkid(float steer_fraction);
    virtual void raceFinished() {}

    /** (Re)draws the path: one usable successor per node, and the ten nodes ahead of each. */
    void computePath();
    /** The steering angle (radians) that drives the kart towards `point`. */
    float steerToPoint(const Vec3& point);
    /** The steering angle that aligns the kart with the track direction at `node`, plus `add_angle`. */
    float steerToAngle(unsigned int node, float add_angle);
    /** `angle` wrapped into -pi .. pi. */
    static float normalizeAngle(float angle);

    int getTrackNode() const { return m_track_node; }
    /** The node taken after `node` (-1 for a node without successor). */
    int getNextNode(unsigned int node) const { return m_next_node_index[node]; }
    const std::vector<int>& getLookAhead(unsigned int node) const { return m_all_look_aheads[node]; }
    bool isStuck() const { return m_stuck_trigger_rescue; }
    const AIProperties* getAIProperties() const { return m_ai_properties; }

protected:
    /** Whether the race manager's minor mode is an arena mode (battle or soccer): no driveline path. */
    static bool isArenaMode();
    /** The end of every steering output: clamps the fraction to -1 .. 1 (-0.5 .. 0.5 while a
     *  plunger blocks the view), lets followSkidding adjust it, and moves the kart's steering
     *  towards it by at most dt / "time-full-steer". */
    void writeSteerFraction(float steer_fraction, float dt);
    /** The clamped steering fraction as the kart's skid asks for it; here unchanged. */
    virtual float followSkidding(float steer_fraction) { return steer_fraction; }

    /** Race-clock times of the recent counted track collisions, oldest first. */
    std::vector<float> m_collision_times;
    /** Set for one frame when the collision pattern says the kart is stuck. */
    bool m_stuck_trigger_rescue = false;
    float m_kart_length;
    float m_kart_width;
    /** The world's track and the world as a lap race; null in the arena modes. */
    Track* m_track = nullptr;
    LinearWorld* m_world = nullptr;
    /** The kart's AI tuning for the race's difficulty; not owned. */
    const AIProperties* m_ai_properties = nullptr;
    /** The node the kart is on, or QuadGraph::UNKNOWN_SECTOR. */
    int m_track_node;
    /** Per node: the position of the taken successor in its successor list, and its node index. */
    std::vector<int> m_successor_index;
    std::vector<int> m_next_node_index;
    /** Per node: the next 10 nodes along the chosen path. */
    std::vector<std::vector<int>> m_all_look_aheads;
};
