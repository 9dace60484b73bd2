// Test helper for projectiles and attachments: a generated flat track with physics, model-free
// karts, the shipped projectile tuning and models, and the projectile manager stepped after the
// karts and the physics as the world does.
#pragma once

#include "graphics/irr_driver.hpp"
#include "items/attachment_manager.hpp"
#include "items/bowling.hpp"
#include "items/cake.hpp"
#include "items/flyable.hpp"
#include "items/item_manager.hpp"
#include "items/plunger.hpp"
#include "items/projectile_manager.hpp"
#include "items/rubber_ball.hpp"
#include "karts/abstract_kart_animation.hpp"
#include "karts/kart_fixture.hpp"
#include "karts/kart_test_env.hpp"
#include "race/linear_world.hpp"
#include "states_screens/race_gui_base.hpp"
#include "tracks/driveline_builder.hpp"
#include "tracks/graph_node.hpp"
#include "tracks/quad_graph.hpp"

#include <array>
#include <fstream>
#include <optional>
#include <sstream>
#include <string>
#include <vector>

namespace ProjectileTestEnv
{
using namespace KartTestEnv;

class ProjectileTest : public KartTest
{
protected:
    void SetUp() override
    {
        KartTest::SetUp();
        makeGround();
        loadKinds();
        // A loadable kart type (with its box model) of the game's default properties.
        const std::string dir = m_dirs.tmp().str() + "karts/box";
        KartFixture::writeKart(dir, "", KartFixture::rootAttributes("Box"));
        m_properties.emplace_back(new KartProperties(dir + "/kart.xml"));
        m_kart_type = m_properties.back().get();
        projectile_manager = new ProjectileManager();
        ItemManager::create();
    }
    void TearDown() override
    {
        delete projectile_manager;
        projectile_manager = nullptr;
        ItemManager::destroy();
        // The models live in this test's engine cache, which goes with the driver: a projectile
        // of a later test in the same process must not show them.
        for (irr::scene::IMesh* mesh : m_models)
            Flyable::forgetModel(mesh);
        m_models.clear();
        KartTest::TearDown();
    }

    /** The track of the test: the flat generated ground (fixtures that lay their own track in
     *  each test leave it out). */
    virtual void makeGround() { makeTrack(); }

    /** The shipped "powerup.xml" tuning with the shipped models, as the powerup manager hands
     *  them to each kind. */
    void loadKinds()
    {
        std::ifstream in(TestEnv::repositoryDataDir() + "/powerup.xml");
        std::stringstream text;
        text << in.rdbuf();
        m_powerups = parse(text.str());
        ASSERT_TRUE(m_powerups);
        for (unsigned int i = 0; i < m_powerups->getNumNodes(); i++)
        {
            const XMLNode* node = m_powerups->getNode(i);
            std::string name, model;
            node->get("name", &name);
            if (!node->get("model", &model))
                continue;
            irr::scene::IMesh* mesh = irr_driver->getMesh(TestEnv::repositoryDataDir() + "/models/" + model);
            ASSERT_NE(mesh, nullptr) << model;
            m_models.push_back(mesh);
            if (name == "cake")
                Cake::init(*node, mesh);
            else if (name == "bowling")
                Bowling::init(*node, mesh);
            else if (name == "plunger")
                Plunger::init(*node, mesh);
            else if (name == "rubber-ball")
                RubberBall::init(*node, mesh);
        }
    }

    /** A kart at (x, 0.5, z) heading `heading` radians from +z towards +x, settled briefly. */
    Kart* kartAt(float x, float z, float heading = 0.0f)
    {
        return addKart(at(btVector3(x, 0.5f, z), btQuaternion(btVector3(0, 1, 0), heading)), m_kart_type);
    }
    /** One frame as the world runs it: karts, physics, then the projectiles. */
    void frame(float dt = kStep)
    {
        step(dt);
        projectile_manager->update(dt);
    }
    void runFrames(float seconds)
    {
        const int n = (int)std::lround(seconds / kStep);
        for (int i = 0; i < n; i++)
            frame();
    }
    static bool exploded(const AbstractKart* kart)
    {
        return kart->getKartAnimation() && kart->getKartAnimation()->getName() == "ExplosionAnimation";
    }

    std::unique_ptr<XMLNode> m_powerups;
    /** The models handed to the kinds. */
    std::vector<irr::scene::IMesh*> m_models;
    const KartProperties* m_kart_type = nullptr;
};

/** The four corners of one quad laid on the generated ground: a road, a ramp or a wall. */
using TrackQuad = std::array<Vec3, 4>;

/** The corners of every quad of a quads file text. */
inline std::vector<TrackQuad> quadsOf(const std::string& quads_text)
{
    std::vector<TrackQuad> quads;
    const std::unique_ptr<XMLNode> root = TestEnv::parseXmlText(quads_text, "quads.xml");
    for (unsigned int i = 0; i < root->getNumNodes(); i++)
    {
        TrackQuad q;
        for (int k = 0; k < 4; k++)
            root->getNode(i)->get("p" + std::to_string(k), &q[k]);
        quads.push_back(q);
    }
    return quads;
}

/** The race display of a test race: it keeps the messages as plain text. */
class MessageLog : public RaceGUIBase
{
public:
    void addMessage(const irr::core::stringw& message, const AbstractKart* /*kart*/, float /*time*/,
                    const irr::video::SColor& /*color*/, bool /*important*/, bool /*big_font*/) override
    {
        std::string text;
        for (unsigned int i = 0; i < message.size(); i++)
            text += (char)message[i];
        messages.push_back(text);
    }
    std::vector<std::string> messages;
};

/** A lap race over the test's track and physics (owned by the kart fixture's world), with a
 *  message log as its display. The test adds the karts; placesUpdate does the world's
 *  bookkeeping of a frame. */
class RaceWorld : public LinearWorld
{
public:
    RaceWorld(Track* track, Physics* physics)
    {
        m_track = track;
        m_physics = physics;
        m_race_gui = &m_log;
        setPhase(PHASE_RACE);
    }
    ~RaceWorld() override { m_race_gui = nullptr; }
    void addKart(AbstractKart* kart)
    {
        m_karts.push_back(kart);
        info(kart->getWorldKartId());
    }
    void clearKarts() { m_karts.clear(); }
    /** Every kart's place on the driveline and the race positions, as the world's update does. */
    void placesUpdate()
    {
        for (unsigned int i = 0; i < m_karts.size(); i++)
        {
            if (m_karts[i]->getKartAnimation())
                continue;
            if (QuadGraph::m_quad_graph)
                getTrackSector(i).update(m_karts[i]->getXYZ());
            updateOverallDistance(i);
        }
        updateRacePosition();
    }
    /** Sets the laps a kart has started (0: it has crossed the start line once). */
    void setLap(unsigned int kart_index, int lap)
    {
        info(kart_index).m_race_lap = lap;
        updateOverallDistance(kart_index);
    }
    /** One rescue position: at the origin, facing +z. */
    unsigned int getNumberOfRescuePositions() const override { return 1; }
    int getRescuePositionIndex(AbstractKart* /*kart*/) override { return 0; }
    btTransform getRescueTransform(unsigned int /*index*/) const override
    {
        return btTransform::getIdentity();
    }

    MessageLog m_log;
};

/** Projectiles in a lap race: each test lays its track (the generated ground 0.3 below y = 0
 *  with road, ramp and wall quads on it) and, for the rubber ball, a driveline over it. */
class RaceProjectileTest : public ProjectileTest
{
protected:
    void makeGround() override {}
    void TearDown() override
    {
        // The projectiles and karts go while the race is still the running world; then the kart
        // fixture's world, which shares the physics, runs again for the track's clean-up.
        if (projectile_manager)
            projectile_manager->cleanup();
        m_karts.clear();
        if (m_race)
            m_race->clearKarts();
        m_race.reset();
        m_graph.reset();
        World::m_world = m_world.get();
        ProjectileTest::TearDown();
    }

    /** Lays the track and starts the race; with a quads text the driveline is built over it
     *  (from the graph text when given, else as the loop of all quads) and its road is laid too. */
    void startRace(std::vector<TrackQuad> quads, const std::string& driveline = "",
                   const std::optional<std::string>& graph = std::nullopt)
    {
        // The driveline's quads are laid three times as wide: a road with shoulders, so that a
        // projectile cutting a corner of a raised road still has its ground under it.
        if (!driveline.empty())
            for (TrackQuad q : quadsOf(driveline))
            {
                const Vec3 entry = q[1] - q[0], exit = q[2] - q[3];
                quads.push_back({q[0] - entry, q[1] + entry, q[2] + exit, q[3] - exit});
            }
        layTrack(quads);
        m_race = std::make_unique<RaceWorld>(m_track.get(), m_world->getPhysics());
        if (!driveline.empty())
        {
            m_graph = DrivelineBuilder::build(driveline, graph);
            m_graph->setupPaths();
        }
    }

    /** A kart on the ground at `xyz`, heading `heading` radians from +z towards +x. */
    Kart* placeKart(const Vec3& xyz, float heading = 0.0f)
    {
        Kart* kart =
            addKart(at(xyz + Vec3(0, 0.5f, 0), btQuaternion(btVector3(0, 1, 0), heading)), m_kart_type);
        m_race->addKart(kart);
        return kart;
    }
    /** A kart on the centre line of driveline node `node`, `along` of the way through it. */
    Kart* kartOnNode(unsigned int node, float along = 0.5f)
    {
        const GraphNode& n = m_graph->getNode(node);
        const Vec3 dir = n.getUpperCenter() - n.getLowerCenter();
        return placeKart(n.getLowerCenter() + dir * along, std::atan2(dir.getX(), dir.getZ()));
    }
    /** One frame as the race runs it: karts and physics, the places, then the projectiles. */
    void raceFrame(float dt = kStep)
    {
        step(dt);
        m_race->placesUpdate();
        projectile_manager->update(dt);
    }
    /** The race's frames for `seconds`, or until `stop` says so; true when it did. */
    template <typename F> bool raceUntil(float seconds, F&& stop)
    {
        const int n = (int)std::lround(seconds / kStep);
        for (int i = 0; i < n; i++)
        {
            raceFrame();
            if (stop())
                return true;
        }
        return false;
    }
    /** Settles the karts on the ground and ranks them. */
    void settle()
    {
        run(0.3f);
        m_race->placesUpdate();
    }
    const std::vector<std::string>& messages() const { return m_race->m_log.messages; }

    /** The ground of makeTrack, at y = -0.3, with the quads as two triangles each. */
    void layTrack(const std::vector<TrackQuad>& quads)
    {
        const std::string dir = m_dirs.tmp().str() + "tracks/gen/";
        m_dirs.tmp().write("tracks/gen/track.xml", "<track name=\"Generated\"/>");
        B3dFixture::writeTexture(dir + "road.tga");
        const std::unique_ptr<XMLNode> materials =
            parse("<materials><material name=\"road.tga\"/></materials>");
        material_manager->pushTempMaterial(materials.get(), "materials.xml");

        std::vector<B3dFixture::Vertex> vertices;
        std::vector<B3dFixture::Group> groups{{"road.tga", {}}};
        auto addQuad = [&](const TrackQuad& q)
        {
            Vec3 n = (q[1] - q[0]).cross(q[2] - q[0]);
            const bool flip = n.getY() < 0.0f;
            if (n.length2() > 0.0f)
                n.normalize();
            if (flip)
                n = -n;
            const int first = (int)vertices.size();
            for (const Vec3& p : q)
                vertices.push_back({p.getX(), p.getY(), p.getZ(), n.getX(), n.getY(), n.getZ(), 0, 0});
            for (int k : flip ? std::vector<int>{0, 2, 1, 0, 3, 2} : std::vector<int>{0, 1, 2, 0, 2, 3})
                groups[0].indices.push_back(first + k);
        };
        const float y = -0.3f;
        for (int i = -20; i < 20; i++)
            for (int j = -20; j < 20; j++)
            {
                const float x0 = i * 10.0f, z0 = j * 10.0f, x1 = x0 + 10, z1 = z0 + 10;
                addQuad({Vec3(x0, y, z0), Vec3(x0, y, z1), Vec3(x1, y, z1), Vec3(x1, y, z0)});
            }
        for (const TrackQuad& q : quads)
            addQuad(q);
        B3dFixture::writeMesh(dir + "main.b3d", vertices, groups);

        m_track = std::make_unique<Track>(dir + "track.xml");
        m_world = std::make_unique<KartWorld>(m_track.get());
        m_scene = parse("<scene><track model=\"main.b3d\"/></scene>");
        ASSERT_TRUE(m_track->loadMainTrack(*m_scene));
        m_track->createPhysicsModel(m_track->getNumberOfSceneNodes());
    }

    std::unique_ptr<QuadGraph> m_graph;
    std::unique_ptr<RaceWorld> m_race;
};
} // namespace ProjectileTestEnv
