// Test helpers for races on the shipped tracks: the game's managers over the repository's data,
// karts with a box body that settle on the ground, and karts that a test driver moves along the
// driveline (so that the track's own check lines count their laps).
#pragma once

#include "race_test_doubles.hpp"

#include "config/qvr_config.hpp"
#include "config/user_config.hpp"
#include "graphics/irr_driver.hpp"
#include "graphics/material_manager.hpp"
#include "io/file_manager.hpp"
#include "items/item_manager.hpp"
#include "physics/physics.hpp"
#include "physics/qvr_dynamics_world.hpp"
#include "progression/highscore_manager.hpp"
#include "race/race_manager.hpp"
#include "race/standard_race.hpp"
#include "race/world.hpp"
#include "states_screens/race_gui_base.hpp"
#include "support/game_dirs.hpp"
#include "support/test_env.hpp"
#include "tracks/graph_node.hpp"
#include "tracks/quad_graph.hpp"
#include "tracks/track.hpp"
#include "tracks/track_manager.hpp"

#include <BulletCollision/CollisionShapes/btBoxShape.h>
#include <BulletDynamics/Dynamics/btRigidBody.h>
#include <gtest/gtest.h>

#include <cmath>
#include <filesystem>
#include <memory>
#include <string>
#include <vector>

namespace RaceWorldEnv
{
/** A race display that records its messages. */
class RecordingGUI : public RaceGUIBase
{
public:
    struct Message
    {
        std::string text;
        const AbstractKart* kart;
        float time;
        irr::video::SColor color;
        bool important;
        bool big_font;
    };
    void addMessage(const irr::core::stringw& message, const AbstractKart* kart, float time,
                    const irr::video::SColor& color, bool important, bool big_font) override
    {
        std::string text;
        for (unsigned int i = 0; i < message.size(); i++)
            text += (char)message[i];
        messages.push_back({text, kart, time, color, important, big_font});
    }
    /** How many messages have this text. */
    int count(const std::string& text) const
    {
        int n = 0;
        for (const Message& m : messages)
            n += m.text == text;
        return n;
    }
    std::vector<Message> messages;
};

/** A kart with a box body in the track's physics: it falls, slides and comes to rest. */
class BoxKart : public RaceDoubles::PlaceKart
{
public:
    BoxKart(unsigned int id, const std::string& ident, int start_position, const btTransform& start,
            Physics* physics)
        : PlaceKart(id, ident, start_position), m_shape(btVector3(0.5f, 0.4f, 0.9f)), m_physics(physics)
    {
        btTransform trans = start;
        createBody(200.0f, trans, &m_shape, 0.0f);
        m_body->setFriction(1.0f);
        m_body->setDamping(0.2f, 0.6f);
        m_body->setActivationState(DISABLE_DEACTIVATION);
        m_physics->getDynamicsWorld()->addRigidBody(m_body);
        m_kart_height = 0.8f;
    }
    ~BoxKart() override { m_physics->getDynamicsWorld()->removeRigidBody(m_body); }
    bool isInRest() const override { return m_body->getLinearVelocity().length() < 0.05f; }
    void reset() override
    {
        PlaceKart::reset();
        m_body->setLinearVelocity(btVector3(0, 0, 0));
        m_body->setAngularVelocity(btVector3(0, 0, 0));
    }

private:
    btBoxShape m_shape;
    Physics* m_physics;
};

/** A kart without body that its driver moves along the driveline. */
class RailKart : public RaceDoubles::PlaceKart
{
public:
    using PlaceKart::PlaceKart;
    bool isInRest() const override { return true; }
};

/** Drives its kart along the driveline's centre (first successors) at a fixed speed, from the
 *  node nearest to where the kart stands. */
class RailDriver : public RaceDoubles::TestController
{
public:
    RailDriver(AbstractKart* kart, bool player, float speed) : TestController(kart, player), m_speed(speed) {}

    void update(float dt) override
    {
        const QuadGraph* graph = QuadGraph::m_quad_graph;
        if (!graph || !World::m_world || World::m_world->getPhase() < WorldStatus::PHASE_GO)
            return;
        if (m_node < 0)
            m_node = nearestNode(getKart()->getXYZ());
        float left = m_speed * dt;
        // The kart rides kHover above the centre line: the walk is on the line itself, or the
        // height alone would keep a short step from ever reaching the next node.
        Vec3 xyz = getKart()->getXYZ() - Vec3(0, kHover, 0);
        // Moves towards the centre of the next node, node by node, until the step is used up.
        for (int guard = 0; left > 0.0f && guard < 100; guard++)
        {
            const GraphNode& node = graph->getNode((unsigned int)m_node);
            const unsigned int next = (unsigned int)node.getSuccessor(0);
            const Vec3 target = graph->getNode(next).getCenter();
            Vec3 to = target - xyz;
            const float distance = to.length();
            if (distance <= left)
            {
                xyz = target;
                left -= distance;
                m_node = (int)next;
                continue;
            }
            xyz = xyz + to * (left / distance);
            left = 0.0f;
        }
        btTransform t = getKart()->getTrans();
        t.setOrigin(xyz + Vec3(0, kHover, 0));
        const GraphNode& node = graph->getNode((unsigned int)m_node);
        t.setRotation(btQuaternion(btVector3(0, 1, 0), node.getAngleToSuccessor(0)));
        getKart()->setTrans(t);
    }
    void reset() override { m_node = -1; }

private:
    static constexpr float kHover = 0.3f;
    static int nearestNode(const Vec3& xyz)
    {
        const QuadGraph* graph = QuadGraph::m_quad_graph;
        int best = 0;
        float best_distance = 1e30f;
        for (unsigned int i = 0; i < graph->getNumNodes(); i++)
        {
            const float d = (graph->getNode(i).getCenter() - xyz).length2();
            if (d < best_distance)
            {
                best_distance = d;
                best = (int)i;
            }
        }
        return best;
    }

    float m_speed;
    int m_node = -1;
};

/** A standard race on a real track whose karts are box karts (settling tests) or rail karts driven
 *  at the given speeds, with a recording race display. */
class TestRace : public StandardRace
{
public:
    static inline bool rail = false;
    static inline std::vector<float> speeds;
    /** Added to every start transform's origin (to make a start without ground). */
    static inline Vec3 start_offset{0, 0, 0};

    void createRaceGUI() override { m_race_gui = new RecordingGUI(); }
    RecordingGUI* gui() const { return static_cast<RecordingGUI*>(m_race_gui); }

    AbstractKart* createKart(const std::string& ident, int index, int, int,
                             RaceManager::KartType type) override
    {
        btTransform start = m_track->getStartTransform((unsigned int)index);
        start.setOrigin(start.getOrigin() + start_offset);
        const bool player = type == RaceManager::KT_PLAYER;
        RaceDoubles::PlaceKart* kart;
        if (rail)
        {
            kart = new RailKart((unsigned int)index, ident, index + 1);
            kart->setTrans(start);
            const float speed = (unsigned int)index < speeds.size() ? speeds[index] : 30.0f;
            kart->setController(new RailDriver(kart, player, speed));
        }
        else
        {
            kart = new BoxKart((unsigned int)index, ident, index + 1, start, m_physics);
            kart->setController(new RaceDoubles::TestController(kart, player));
        }
        if (player)
            m_num_players++;
        return kart;
    }
    /** Runs the driver of each kart, then the world's update. */
    void update(float dt) override
    {
        for (AbstractKart* kart : m_karts)
            if (kart->getController() && !kart->hasFinishedRace())
                kart->getController()->update(dt);
        StandardRace::update(dt);
    }
};

/** The game over the repository's shipped data, without window or sound, a race manager whose
 *  normal race is a TestRace, and one active player. */
class ShippedRace : public ::testing::Test
{
protected:
    ShippedRace() : m_dirs(std::filesystem::path(TestEnv::repositoryDataDir()).parent_path().string()) {}

    void SetUp() override
    {
        TestEnv::startFileManager();
        file_manager->reInit();
        qvr_config = new QVRConfig();
        qvr_config->load(TestEnv::repositoryDataDir() + "/qvr_config.xml");
        material_manager = new MaterialManager();
        material_manager->loadMaterial();
        track_manager = new TrackManager();
        track_manager->loadTrackList();
        UserConfigParams::m_sfx = false;
        UserConfigParams::m_music = false;
        race_manager = new RaceManager();
        race_manager->setWorldFactory(RaceManager::MINOR_MODE_NORMAL_RACE, [] { return new TestRace(); });
        TestRace::rail = false;
        TestRace::speeds.clear();
        TestRace::start_offset = Vec3(0, 0, 0);
    }
    void TearDown() override
    {
        delete World::m_world;
        delete race_manager;
        race_manager = nullptr;
        delete track_manager;
        track_manager = nullptr;
        delete material_manager;
        material_manager = nullptr;
        delete qvr_config;
        qvr_config = nullptr;
        UserConfigParams::m_sfx.revertToDefaults();
        UserConfigParams::m_music.revertToDefaults();
        TestEnv::stopFileManager();
    }

    /** A single race of `karts` karts (the last `players` of them players) on the track. */
    static void start(const std::string& track, int karts, int players, int laps)
    {
        race_manager->setNumLocalPlayers(players);
        race_manager->setNumPlayers(players);
        for (int i = 0; i < players; i++)
            race_manager->setPlayerKart(i, RemoteKartInfo(i, "p" + std::to_string(i), L"Ann", 0));
        race_manager->setNumKarts(karts);
        std::vector<std::string> ai;
        for (int i = 0; i < karts - players; i++)
            ai.push_back("ai" + std::to_string(i));
        race_manager->setAIKartList(ai);
        race_manager->setTrack(track);
        race_manager->setNumLaps(laps);
        race_manager->setMajorMode(RaceManager::MAJOR_MODE_SINGLE);
        race_manager->startNew(false);
    }
    static TestRace* race() { return static_cast<TestRace*>(World::m_world); }

    /** `start` straight into the race (no countdown), with a highscore manager that keeps its
     *  file in a temporary folder of this test's own; the test deletes the manager. */
    void startWithOwnHighscores(const std::string& track, int karts, int players, int laps)
    {
        m_scores = std::make_unique<TestEnv::TempDir>();
        m_scores_env = std::make_unique<TestEnv::ScopedEnv>("QUAVARO_HIGHSCOREDIR", m_scores->path().string());
        UserConfigParams::m_race_now = true;
        highscore_manager = new HighscoreManager();
        start(track, karts, players, laps);
        UserConfigParams::m_race_now = false;
    }

    TestEnv::GameDirs m_dirs;
    std::unique_ptr<TestEnv::TempDir> m_scores;
    std::unique_ptr<TestEnv::ScopedEnv> m_scores_env;
};
} // namespace RaceWorldEnv
