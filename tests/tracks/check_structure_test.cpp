// Tests of the check structures that need no loaded track: reading them, binding ids, lines, spheres.
#include "tracks/check_manager.hpp"

#include "graphics/camera.hpp"
#include "karts/abstract_kart.hpp"
#include "karts/cannon_animation.hpp"
#include "race/linear_world.hpp"
#include "race/soccer_world.hpp"
#include "support/driveline_text.hpp"
#include "tracks/check_cannon.hpp"
#include "tracks/check_lap.hpp"
#include "tracks/check_line.hpp"
#include "tracks/check_sphere.hpp"
#include "tracks/check_test_world.hpp"
#include "tracks/driveline_builder.hpp"
#include "tracks/ipo.hpp"
#include "tracks/quad_graph.hpp"

#include <gtest/gtest.h>

#include <cmath>
#include <memory>
#include <stdexcept>
#include <string>
#include <vector>

using namespace CheckTestWorld;

class CheckTest : public ::testing::Test
{
protected:
    void TearDown() override
    {
        m_checks.reset();
        m_world.reset();
        m_graph.reset();
    }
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

    std::unique_ptr<QuadGraph> m_graph;
    std::unique_ptr<TestWorld> m_world = std::make_unique<TestWorld>();
    std::unique_ptr<CheckManager> m_checks;
};

TEST_F(CheckTest, ReversedRaceInvertsTheActivations)
{
    makeRing(true);
    load(course());
    // B (2) now activates A (1), A activates L (0), L activates B.
    EXPECT_EQ(std::vector<int>{2}, m_checks->getCheckStructure(0)->getStructuresToChange());
    EXPECT_EQ(std::vector<int>{0}, m_checks->getCheckStructure(1)->getStructuresToChange());
    EXPECT_EQ(std::vector<int>{1}, m_checks->getCheckStructure(2)->getStructuresToChange());
}

TEST_F(CheckTest, LineHeightBands)
{
    struct Case
    {
        std::string attributes;
        float low, high;
    };
    const Case cases[] = {{"p1=\"10 20\" p2=\"30 20\" min-height=\"5\"", 4.0f, 9.0f},
                          {"p1=\"10 2 20\" p2=\"30 3 20\"", 1.0f, 6.0f}};
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.attributes);
        load("<checks><check-line kind=\"activate\" " + c.attributes + "/></checks>");
        CheckLine* line = dynamic_cast<CheckLine*>(m_checks->getCheckStructure(0));
        ASSERT_NE(nullptr, line);
        EXPECT_FLOAT_EQ(10.0f, line->getLine2D().start.X);
        EXPECT_FLOAT_EQ(20.0f, line->getLine2D().start.Y);
        EXPECT_FLOAT_EQ(30.0f, line->getLine2D().end.X);
        // Crossing back and forth at different heights: inside the band triggers, at its edges not.
        const float mid = (c.low + c.high) / 2;
        EXPECT_TRUE(line->isTriggered(Vec3(20, mid, 19), Vec3(20, mid, 21), 0));
        EXPECT_FALSE(line->isTriggered(Vec3(20, c.high, 21), Vec3(20, c.high, 19), 0));
        // The side was still updated above: coming down on this side does not trigger.
        EXPECT_FALSE(line->isTriggered(Vec3(20, mid, 19), Vec3(20, mid, 18), 0));
        EXPECT_FALSE(line->isTriggered(Vec3(20, c.low, 19), Vec3(20, c.low, 21), 0));
        EXPECT_TRUE(line->isTriggered(Vec3(20, c.low + 0.01f, 21), Vec3(20, c.low + 0.01f, 19), 0));
        // Moving along the line never crosses it; crossing its extension flips the side without
        // triggering, and crossing back over the segment then triggers.
        EXPECT_FALSE(line->isTriggered(Vec3(12, mid, 19), Vec3(28, mid, 19), 0));
        EXPECT_FALSE(line->isTriggered(Vec3(50, mid, 19), Vec3(50, mid, 21), 0));
        EXPECT_TRUE(line->isTriggered(Vec3(20, mid, 21), Vec3(20, mid, 19), 0));
    }
}

TEST_F(CheckTest, SphereTriggersOnEnteringAndLeaving)
{
    auto xml = TestEnv::parseXmlText("<check-sphere xyz=\"0 0 0\" radius=\"10\"/>", "scene.xml");
    CheckSphere sphere(*xml, 0);
    EXPECT_FLOAT_EQ(100.0f, sphere.getRadius2());
    int triggers = 0;
    Vec3 previous(-20, 0, 0);
    for (float x = -19; x <= 20; x += 1)
    {
        const Vec3 now(x, 0, 0);
        triggers += sphere.isTriggered(previous, now, 3);
        if (x == 0)
        {
            EXPECT_TRUE(sphere.isInside(3));
            EXPECT_FLOAT_EQ(0.0f, sphere.getDistance2ForKart(3));
        }
        previous = now;
    }
    EXPECT_EQ(2, triggers);
    EXPECT_FALSE(sphere.isInside(3));
    EXPECT_FALSE(sphere.isInside(0));
}

TEST_F(CheckTest, IdsAreBoundToTheElementsTheyName)
{
    const DrivelineBuilder::AllLogLines all_lines;
    testing::internal::CaptureStdout();
    // The unknown element 1 makes no structure: "other-ids" 2 and "same-group" 2 name the line
    // that ends up at index 1; 9 and -1 name nothing and are dropped.
    load("<checks><check-line kind=\"activate\" other-ids=\"2 9 -1\" same-group=\"2\" p1=\"0 0 0\" p2=\"1 0 "
         "0\"/>"
         "<fence/>"
         "<check-line kind=\"banana\" p1=\"0 0 5\" p2=\"1 0 5\"/></checks>");
    const std::string out = testing::internal::GetCapturedStdout();
    ASSERT_EQ(2u, m_checks->getCheckStructureCount());
    EXPECT_EQ(std::vector<int>{1}, m_checks->getCheckStructure(0)->getStructuresToChange());
    EXPECT_EQ((std::vector<int>{1, 0}), m_checks->getCheckStructure(0)->getSameGroup());
    EXPECT_EQ(std::vector<int>{1}, m_checks->getCheckStructure(1)->getSameGroup());
    EXPECT_EQ(1u, m_checks->getCheckStructure(1)->getIndex());
    EXPECT_NE(std::string::npos, out.find("Unknown check structure 'fence' - ignored."));
    EXPECT_NE(std::string::npos, out.find("Unknown check structure 'banana' - ignored."));
    EXPECT_NE(std::string::npos, out.find("names 9 in 'other-ids'"));
    // The unknown kind keeps the lap kind, so it serves as lap line (after the two warnings).
    EXPECT_EQ(CheckStructure::CHECK_LAP, m_checks->getCheckStructure(1)->getType());
    testing::internal::CaptureStderr();
    EXPECT_EQ(1, m_checks->getLapLineIndex());
    EXPECT_NE(std::string::npos,
              testing::internal::GetCapturedStderr().find("No check-lap structure found!"));
}

TEST_F(CheckTest, BrokenChecksRejectTheTrack)
{
    struct Case
    {
        const char* what;
        const char* checks;
    };
    const Case cases[] = {
        {"line without ends", "<checks><check-line kind=\"lap\"/></checks>"},
        {"line with one end", "<checks><check-line p1=\"0 0 0\"/></checks>"},
        {"cannon without target", "<checks><cannon p1=\"0 0 0\" p2=\"1 0 0\"><curve channel=\"LocXYZ\" "
                                  "interpolation=\"linear\"><p c=\"0 0 0\"/></curve></cannon></checks>"},
        {"cannon without curve", "<checks><cannon p1=\"0 0 0\" p2=\"1 0 0\" target-p1=\"0 0 9\" "
                                 "target-p2=\"1 0 9\"/></checks>"},
        {"cannon with an unknown channel", "<checks><cannon p1=\"0 0 0\" p2=\"1 0 0\" target-p1=\"0 0 9\" "
                                           "target-p2=\"1 0 9\"><curve channel=\"Spin\"/></cannon></checks>"},
        {"goal with one end", "<checks><goal first_goal=\"true\" p1=\"-5 0 50\"/></checks>"},
        {"goal with a malformed end", "<checks><goal p1=\"-5 0 50\" p2=\"5 zero 50\"/></checks>"},
        {"sphere without centre", "<checks><check-sphere kind=\"ambient-light\" radius=\"3\"/></checks>"},
        {"broken goal after a good line", "<checks><check-line kind=\"lap\" p1=\"0 0 0\" p2=\"1 0 0\"/>"
                                          "<goal p2=\"5 0 50\"/></checks>"},
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.what);
        testing::internal::CaptureStdout();
        testing::internal::CaptureStderr();
        try
        {
            load(c.checks);
            ADD_FAILURE() << "accepted";
        }
        catch (const std::runtime_error& e)
        {
            EXPECT_NE(std::string::npos, std::string(e.what()).find("scene.xml")) << e.what();
        }
        testing::internal::GetCapturedStdout();
        testing::internal::GetCapturedStderr();
    }
    // A course without any lap line is rejected when the driveline asks for it.
    load("<checks><check-line kind=\"activate\" p1=\"0 0 0\" p2=\"1 0 0\"/></checks>");
    testing::internal::CaptureStderr();
    EXPECT_THROW(m_checks->getLapLineIndex(), std::runtime_error);
    testing::internal::GetCapturedStderr();
}

TEST_F(CheckTest, DrivelineRequirementsFromTheCheckLines)
{
    makeRing();
    load(course());
    m_graph->computeChecklineRequirements();
    // The nodes behind A (at a third of the ring) require A; those behind B require B; the
    // nodes up to A require the lap line; node 0 requires nothing.
    EXPECT_TRUE(m_graph->getNode(0).getChecklineRequirements().empty());
    EXPECT_EQ(std::vector<int>{0}, m_graph->getNode(10).getChecklineRequirements());
    EXPECT_EQ(std::vector<int>{1}, m_graph->getNode(100).getChecklineRequirements());
    EXPECT_EQ(std::vector<int>{2}, m_graph->getNode(190).getChecklineRequirements());
}
