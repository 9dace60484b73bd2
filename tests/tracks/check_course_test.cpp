// Tests of the check structures over a race on a loaded track: the lap course, the lap check, cannons,
// ambient light and goals.
#include "tracks/check_manager.hpp"

#include "graphics/camera.hpp"
#include "io/file_manager.hpp"
#include "karts/abstract_kart.hpp"
#include "karts/cannon_animation.hpp"
#include "race/linear_world.hpp"
#include "race/soccer_world.hpp"
#include "support/driveline_text.hpp"
#include "tracks/ambient_light_sphere.hpp"
#include "tracks/check_cannon.hpp"
#include "tracks/check_goal.hpp"
#include "tracks/check_lap.hpp"
#include "tracks/check_line.hpp"
#include "tracks/check_sphere.hpp"
#include "tracks/check_test_world.hpp"
#include "tracks/driveline_builder.hpp"
#include "tracks/ipo.hpp"
#include "tracks/quad_graph.hpp"
#include "tracks/track_object.hpp"
#include "tracks/track_object_manager.hpp"
#include "tracks/track_test_env.hpp"

#include <gtest/gtest.h>

#include <cmath>
#include <memory>
#include <stdexcept>
#include <string>
#include <vector>

using namespace CheckTestWorld;

class CheckCourseTest : public TrackTest::Env
{
protected:
    void SetUp() override
    {
        TrackTest::Env::SetUp();
        const std::string dir = writeTrack(tracksDir(), "ring", TrackTest::trackXml("name=\"Ring\""));
        m_track = std::make_unique<Track>(dir + "track.xml");
    }
    void TearDown() override
    {
        m_checks.reset();
        m_world.reset();
        m_graph.reset();
        m_track.reset();
        TrackTest::Env::TearDown();
    }

    /** The ring driveline (200 quads), forwards or reversed. */
    void makeRing(bool reverse = false)
    {
        m_graph = DrivelineBuilder::build(TestEnv::ringQuads(200, RADIUS), std::nullopt, reverse);
    }
    void load(const std::string& checks)
    {
        m_checks = std::make_unique<CheckManager>();
        auto xml = TestEnv::parseXmlText(checks, "scene.xml");
        m_checks->load(*xml);
    }
    /** Puts the kart at `angle` on the ring, updates its track sector and then the checks. */
    void driveTo(unsigned int kart, double angle, float radius = RADIUS)
    {
        const Vec3 p = TestEnv::ringPoint(angle, radius);
        m_world->getKart(kart)->setXYZ(p);
        m_world->getTrackSector(kart).update(p);
        m_checks->update(1.0f / 60);
    }
    /** Drives the kart in small steps from angle `from` to angle `to` (either direction). */
    void drive(unsigned int kart, double from, double to, float radius = RADIUS)
    {
        const int steps = (int)std::ceil(std::fabs(to - from) / 0.02);
        for (int i = 1; i <= steps; i++)
            driveTo(kart, from + (to - from) * i / steps, radius);
    }
    /** Starts the race with every kart at `angle`. */
    void start(double angle)
    {
        for (unsigned int k = 0; k < m_world->getNumKarts(); k++)
        {
            const Vec3 p = TestEnv::ringPoint(angle, RADIUS);
            m_world->getKart(k)->setXYZ(p);
            m_world->getTrackSector(k).update(p);
        }
        m_checks->reset(*m_track);
    }

    std::unique_ptr<Track> m_track;
    std::unique_ptr<QuadGraph> m_graph;
    std::unique_ptr<TestWorld> m_world = std::make_unique<TestWorld>();
    std::unique_ptr<CheckManager> m_checks;
};

TEST_F(CheckCourseTest, CourseDrivenForwardsCountsLaps)
{
    makeRing();
    load(course());
    m_world->addKart();
    start(-0.1);
    EXPECT_TRUE(m_checks->getCheckStructure(0)->isActive(0));
    EXPECT_FALSE(m_checks->getCheckStructure(1)->isActive(0));
    EXPECT_FALSE(m_checks->getCheckStructure(2)->isActive(0));
    // Over the start line: a lap; L is then inactive and A active.
    drive(0, -0.1, 0.1);
    EXPECT_EQ(std::vector<unsigned int>{0}, m_world->laps);
    EXPECT_FALSE(m_checks->getCheckStructure(0)->isActive(0));
    EXPECT_TRUE(m_checks->getCheckStructure(1)->isActive(0));
    EXPECT_EQ(0, m_world->getTrackSector(0).getLastTriggeredCheckline());
    drive(0, 0.1, 2 * PI / 3 + 0.1);
    EXPECT_TRUE(m_checks->getCheckStructure(2)->isActive(0));
    EXPECT_FALSE(m_checks->getCheckStructure(1)->isActive(0));
    EXPECT_EQ(1, m_world->getTrackSector(0).getLastTriggeredCheckline());
    drive(0, 2 * PI / 3 + 0.1, 4 * PI / 3 + 0.1);
    EXPECT_TRUE(m_checks->getCheckStructure(0)->isActive(0));
    drive(0, 4 * PI / 3 + 0.1, 2 * PI + 0.1);
    drive(0, 0.1, 2 * PI + 0.1);
    EXPECT_EQ((std::vector<unsigned int>{0, 0, 0}), m_world->laps);
}

TEST_F(CheckCourseTest, CourseDrivenBackwardsOrSkippingALineCountsNoLap)
{
    makeRing();
    load(course());
    m_world->addKart();
    m_world->addKart();
    start(-0.1);
    // Kart 0 drives the lap the wrong way round twice.
    drive(0, -0.1, -4 * PI - 0.1);
    EXPECT_TRUE(m_world->laps.empty());

    // Kart 1 crosses the start, then passes B outside its line's end: B stays inactive for it, so
    // the lap line is never activated again.
    drive(1, -0.1, 4 * PI / 3 - 0.1);
    drive(1, 4 * PI / 3 - 0.1, 4 * PI / 3 + 0.1, RADIUS + 20);
    drive(1, 4 * PI / 3 + 0.1, 2 * PI + 0.1);
    EXPECT_EQ(std::vector<unsigned int>{1}, m_world->laps);
    EXPECT_FALSE(m_checks->getCheckStructure(0)->isActive(1));
    // Kart 0's activation was not touched by kart 1.
    EXPECT_TRUE(m_checks->getCheckStructure(0)->isActive(0));
}

TEST_F(CheckCourseTest, LapCheckWrapThresholds)
{
    makeRing();
    load("<checks><check-lap/></checks>");
    m_world->addKart();
    const float lap = m_graph->getLapLength();
    auto angleOf = [&](float distance) { return 2 * PI * distance / lap; };
    struct Case
    {
        float from, to;
        bool lap;
    };
    const Case cases[] = {{0.96f * lap, 3.0f, true},
                          {0.94f * lap, 3.0f, false},
                          {0.99f * lap, 7.5f, false},
                          {0.99f * lap, 6.5f, true},
                          {3.0f, 0.99f * lap, false}};
    for (const Case& c : cases)
    {
        SCOPED_TRACE(std::to_string(c.from) + " -> " + std::to_string(c.to));
        start(angleOf(c.from));
        driveTo(0, angleOf(c.from));
        m_world->laps.clear();
        // The lap check only looks at the distance, not at the way: jump straight there.
        driveTo(0, angleOf(c.to));
        EXPECT_EQ(c.lap, m_world->laps.size() == 1);
    }
    // In a world that is not a lap race the lap check never triggers.
    m_world.reset();
    OtherWorld other;
    other.addKart();
    CheckLap* lap_check = dynamic_cast<CheckLap*>(m_checks->getCheckStructure(0));
    ASSERT_NE(nullptr, lap_check);
    EXPECT_FALSE(lap_check->isTriggered(Vec3(), Vec3(), 0));
}

TEST_F(CheckCourseTest, TogglePerKartAndRescuedKarts)
{
    load("<checks><check-line kind=\"toggle\" active=\"true\" other-ids=\"1\" p1=\"-5 0 0\" p2=\"5 0 0\"/>"
         "<check-line kind=\"activate\" active=\"false\" p1=\"-5 0 10\" p2=\"5 0 10\"/></checks>");
    AbstractKart* a = m_world->addKart();
    AbstractKart* b = m_world->addKart();
    a->setXYZ(Vec3(0, 0, -1));
    b->setXYZ(Vec3(0, 0, -1));
    m_checks->reset(*m_track);
    a->setXYZ(Vec3(0, 0, 1));
    m_checks->update(0.1f);
    EXPECT_TRUE(m_checks->getCheckStructure(1)->isActive(0));
    EXPECT_FALSE(m_checks->getCheckStructure(1)->isActive(1));
    // The toggle line deactivated itself (its group); re-activate it and toggle again.
    m_checks->getCheckStructure(0)->changeStatus({0}, 0, CheckStructure::STATE_ACTIVATE);
    a->setXYZ(Vec3(0, 0, -1));
    m_checks->update(0.1f);
    EXPECT_FALSE(m_checks->getCheckStructure(1)->isActive(0));

    // Kart b crosses while a kart animation runs: nothing, and its old position is kept, so the
    // crossing counts on the first frame after the animation.
    {
        CannonAnimation flight(b, nullptr);
        b->setXYZ(Vec3(0, 0, 1));
        m_checks->update(0.1f);
        EXPECT_FALSE(m_checks->getCheckStructure(1)->isActive(1));
    }
    m_checks->update(0.1f);
    EXPECT_TRUE(m_checks->getCheckStructure(1)->isActive(1));
}

TEST_F(CheckCourseTest, CannonStartsAFlightWithItsOwnCopyOfTheCurve)
{
    load("<checks><check-line kind=\"activate\" active=\"false\" p1=\"-5 0 20\" p2=\"5 0 20\"/>"
         "<cannon other-ids=\"0\" p1=\"-5 0 0\" p2=\"5 0 0\" target-p1=\"-5 0 50\" target-p2=\"5 0 50\">"
         "<curve channel=\"LocXYZ\" interpolation=\"linear\"><p c=\"0 0 0\"/><p c=\"0 10 50\"/></curve>"
         "</cannon></checks>");
    const CheckCannon* cannon = dynamic_cast<CheckCannon*>(m_checks->getCheckStructure(1));
    ASSERT_NE(nullptr, cannon);
    EXPECT_EQ(CheckStructure::CHECK_CANNON, cannon->getType());
    EXPECT_TRUE(cannon->getTargetLeft().sameXYZ(Vec3(-5, 0, 50)));
    AbstractKart* kart = m_world->addKart();
    kart->setXYZ(Vec3(0, 0, -1));
    m_checks->reset(*m_track);
    kart->setXYZ(Vec3(0, 0, 1));
    m_checks->update(0.1f);
    const CannonAnimation* flight = dynamic_cast<CannonAnimation*>(kart->getKartAnimation());
    ASSERT_NE(nullptr, flight);
    EXPECT_EQ(&cannon->getCurve().getData(), &flight->getIpo().getData());
    EXPECT_NE(&cannon->getCurve(), &flight->getIpo());
    // The cannon replaces the common trigger: nothing activated, no check line recorded.
    EXPECT_FALSE(m_checks->getCheckStructure(0)->isActive(0));
    EXPECT_EQ(-1, m_world->getTrackSector(0).getLastTriggeredCheckline());
    // A kart already flying crosses the cannon again without a new flight.
    m_checks->getCheckStructure(1)->trigger(0);
    EXPECT_EQ(flight, kart->getKartAnimation());
}

TEST_F(CheckCourseTest, AmbientLightFollowsTheCameraKart)
{
    load("<checks><check-sphere kind=\"ambient-light\" xyz=\"0 0 0\" radius=\"10\" inner-radius=\"5\" "
         "color=\"255 0 0\"/></checks>");
    AbstractKart* player = m_world->addKart(true);
    AbstractKart* computer = m_world->addKart();
    player->setXYZ(Vec3(30, 0, 0));
    computer->setXYZ(Vec3(30, 0, 0));
    m_checks->reset(*m_track);
    // The world deletes the camera.
    Camera::m_all_cameras.push_back(new Camera(0, player));
    Camera& camera = *Camera::m_all_cameras.back();
    const irr::video::SColor track = m_track->getDefaultAmbientColor();
    struct Case
    {
        float distance;
        irr::video::SColor expected;
    };
    auto blend = [&](float f, unsigned int t, unsigned int s)
    { return (unsigned int)std::floor(t * (1 - f) + s * f + 0.5f); };
    const float f = (100.0f - 56.25f) / (100.0f - 25.0f);
    const Case cases[] = {
        {7.5f, irr::video::SColor(255, blend(f, track.getRed(), 255), blend(f, track.getGreen(), 0),
                                  blend(f, track.getBlue(), 0))},
        {4.0f, irr::video::SColor(255, 255, 0, 0)},
        {5.0f, irr::video::SColor(255, 255, 0, 0)},
        {9.99f, irr::video::SColor(255, blend(0.0027f, track.getRed(), 255),
                                   blend(0.0027f, track.getGreen(), 0), blend(0.0027f, track.getBlue(), 0))},
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.distance);
        player->setXYZ(Vec3(c.distance, 0, 0));
        m_checks->update(0.1f);
        EXPECT_EQ(c.expected, camera.getAmbientLight());
    }
    // Outside the sphere the camera keeps its light.
    camera.setAmbientLight(irr::video::SColor(255, 1, 2, 3));
    player->setXYZ(Vec3(30, 0, 0));
    m_checks->update(0.1f);
    EXPECT_EQ(irr::video::SColor(255, 1, 2, 3), camera.getAmbientLight());
    // A kart no camera shows never triggers the sphere.
    auto* sphere = dynamic_cast<AmbientLightSphere*>(m_checks->getCheckStructure(0));
    ASSERT_NE(nullptr, sphere);
    EXPECT_FALSE(sphere->isTriggered(Vec3(30, 0, 0), Vec3(0, 0, 0), computer->getWorldKartId()));
    EXPECT_TRUE(sphere->isTriggered(Vec3(30, 0, 0), Vec3(0, 0, 0), player->getWorldKartId()));
}

namespace
{
class TestSoccerWorld : public SoccerWorld
{
public:
    explicit TestSoccerWorld(Track* track = nullptr) { m_track = track; }
    void onCheckGoalTriggered(bool first_goal) override { goals.push_back(first_goal); }
    std::vector<bool> goals;
};
} // namespace

TEST_F(CheckCourseTest, BallCrossingAGoalReportsItsSide)
{
    load("<checks><goal first_goal=\"true\" p1=\"-5 0 50\" p2=\"5 0 50\"/><goal p1=\"-5 0 -50\" p2=\"5 0 "
         "-50\"/>"
         "</checks>");
    m_world.reset();
    TestSoccerWorld soccer;
    CheckStructure* first = m_checks->getCheckStructure(0);
    CheckStructure* second = m_checks->getCheckStructure(1);
    EXPECT_EQ(CheckStructure::CHECK_LAP, first->getType());
    // Rolling along the line crosses nothing; crossing it scores once per crossing frame.
    EXPECT_FALSE(first->isTriggered(Vec3(-4, 0, 49), Vec3(4, 0, 49), 0));
    EXPECT_TRUE(first->isTriggered(Vec3(0, 0, 49), Vec3(0, 0, 51), 0));
    EXPECT_FALSE(second->isTriggered(Vec3(0, 0, 49), Vec3(0, 0, 51), 0));
    EXPECT_TRUE(second->isTriggered(Vec3(1, 0, -49), Vec3(1, 0, -51), 0));
    first->trigger(0);
    second->trigger(0);
    EXPECT_EQ((std::vector<bool>{true, false}), soccer.goals);
}

TEST_F(CheckCourseTest, GoalOutsideSoccerOnlyWarns)
{
    load("<checks><goal p1=\"-5 0 50\" p2=\"5 0 50\"/></checks>");
    testing::internal::CaptureStderr();
    m_checks->getCheckStructure(0)->trigger(0);
    EXPECT_NE(std::string::npos, testing::internal::GetCapturedStderr().find(
                                     "WARNING: no soccer world found, cannot count the points"));
}

TEST_F(CheckCourseTest, GoalsWatchTheSoccerBallsOfTheTrackObjects)
{
    load("<checks><goal first_goal=\"true\" p1=\"-5 0 50\" p2=\"5 0 50\"/><goal p1=\"-5 0 -50\" p2=\"5 0 "
         "-50\"/>"
         "</checks>");
    auto* first = dynamic_cast<CheckGoal*>(m_checks->getCheckStructure(0));
    auto* second = dynamic_cast<CheckGoal*>(m_checks->getCheckStructure(1));
    ASSERT_NE(nullptr, first);
    ASSERT_NE(nullptr, second);
    writeFile(m_track->getTrackDir() + "cube.obj", "v 0 0 0\nv 1 0 0\nv 1 1 0\nv 0 1 0\nf 1 2 3 4\n");
    m_world.reset();
    TestSoccerWorld soccer(m_track.get());
    // An ordinary object in front of the first goal, then two balls.
    auto scene =
        TestEnv::parseXmlText("<scene><object model=\"cube.obj\" xyz=\"0 0 49\"/>"
                              "<object model=\"cube.obj\" xyz=\"0 0 45\" soccer_ball=\"true\"/>"
                              "<object model=\"cube.obj\" xyz=\"30 0 0\" soccer_ball=\"true\"/></scene>",
                              "scene.xml");
    TrackObjectManager objects;
    for (unsigned int i = 0; i < scene->getNumNodes(); i++)
        objects.add(*scene->getNode(i));
    objects.init();
    ASSERT_EQ(3u, objects.getObjects().size());
    first->resetBalls(&objects);
    second->resetBalls(&objects);
    auto moveTo = [&](unsigned int i, float x, float z)
    {
        objects.getObjects()[i]->move(irr::core::vector3df(x, 0, z), irr::core::vector3df(0, 0, 0),
                                      irr::core::vector3df(1, 1, 1), false);
        first->updateBalls(&objects);
        second->updateBalls(&objects);
    };
    // The object that is no ball crosses the first goal line: no goal.
    moveTo(0, 0, 51);
    // The first ball rolls up to the line, then over it: one goal in the first goal.
    moveTo(1, 0, 49);
    EXPECT_TRUE(soccer.goals.empty());
    moveTo(1, 0, 52);
    EXPECT_EQ(std::vector<bool>{true}, soccer.goals);
    // Resting behind the line scores nothing more.
    moveTo(1, 0, 52);
    // The second ball crosses the other goal diagonally, from far to the side.
    moveTo(2, 0, -51);
    EXPECT_EQ((std::vector<bool>{true, false}), soccer.goals);
    // Outside the goal posts nothing counts.
    moveTo(2, 20, -49);
    moveTo(2, 20, -51);
    EXPECT_EQ((std::vector<bool>{true, false}), soccer.goals);
    // Without track objects there are no balls to watch.
    first->resetBalls(nullptr);
    first->updateBalls(nullptr);
    EXPECT_EQ((std::vector<bool>{true, false}), soccer.goals);
}
