// Tests of the check lines' debug drawing: the height band shown in the scene and its colours.
#include "tracks/check_manager.hpp"

#include "config/user_config.hpp"
#include "graphics/graphics_test_env.hpp"
#include "graphics/irr_driver.hpp"
#include "karts/abstract_kart.hpp"
#include "tracks/check_line.hpp"
#include "tracks/check_test_world.hpp"

#include <gtest/gtest.h>

#include <memory>
#include <string>

using namespace CheckTestWorld;

namespace
{
// Both colours have alpha 0. The comparisons below cover all four channels, so a vertex with the
// right red, green and blue but another alpha would fail them.
const irr::video::SColor RED(0, 255, 0, 0);
const irr::video::SColor GREY(0, 128, 128, 128);

/** The four vertices of a line's debug band. */
const irr::video::S3DVertex* bandOf(const CheckStructure* cs)
{
    // Gives null for a structure that is no check line, a line without a band, or a mesh without
    // exactly four vertices, so one null check in a test makes indices 0 to 3 valid. The result
    // points into the mesh buffer itself: later recolouring shows through it without another call,
    // but it must not outlive the line.
    const auto* line = dynamic_cast<const CheckLine*>(cs);
    if (!line || !line->getDebugNode())
        return nullptr;
    const irr::scene::IMeshBuffer* buffer = line->getDebugNode()->getMesh()->getMeshBuffer(0);
    if (buffer->getVertexCount() != 4)
        return nullptr;
    return static_cast<const irr::video::S3DVertex*>(buffer->getVertices());
}
} // namespace

class CheckDebugTest : public GraphicsTest::NullDeviceTest
{
protected:
    void SetUp() override
    {
        GraphicsTest::NullDeviceTest::SetUp();
        m_saved_debug = UserConfigParams::m_check_debug;
    }
    // The checks go before the base class tears down, because destroying a line also takes its
    // band out of the scene. The debug setting is global and is put back so that other tests do
    // not inherit it.
    void TearDown() override
    {
        m_checks.reset();
        m_world.reset();
        UserConfigParams::m_check_debug = m_saved_debug;
        GraphicsTest::NullDeviceTest::TearDown();
    }
    void load(const std::string& checks)
    {
        m_checks = std::make_unique<CheckManager>();
        auto xml = TestEnv::parseXmlText(checks, "scene.xml");
        m_checks->load(*xml);
    }
    // Counts only the direct children of the root node, so tests compare it with a count taken
    // before loading.
    unsigned int sceneNodes() const
    {
        return irr_driver->getSceneManager()->getRootSceneNode()->getChildren().size();
    }

    bool m_saved_debug = false;
    std::unique_ptr<TestWorld> m_world = std::make_unique<TestWorld>();
    std::unique_ptr<CheckManager> m_checks;
};

TEST_F(CheckDebugTest, BandShowsTheHeightWindowAndFollowsTheFirstPlayer)
{
    // Must be set before load(), since the bands are expected in the scene as soon as loading
    // ends.
    UserConfigParams::m_check_debug = true;
    const unsigned int before = sceneNodes();
    testing::internal::CaptureStdout();
    load("<checks><check-line kind=\"activate\" active=\"true\" other-ids=\"1\" p1=\"0 2 0\" p2=\"10 3 5\"/>"
         "<check-line kind=\"activate\" p1=\"0 5\" p2=\"10 5\" min-height=\"-2\"/></checks>");
    EXPECT_EQ(before + 2, sceneNodes());

    const irr::video::S3DVertex* first = bandOf(m_checks->getCheckStructure(0));
    const irr::video::S3DVertex* second = bandOf(m_checks->getCheckStructure(1));
    ASSERT_NE(nullptr, first);
    ASSERT_NE(nullptr, second);
    // From 1 below to 4 above the lower end of the line.
    EXPECT_EQ(irr::core::vector3df(0, 1, 0), first[0].Pos);
    // The corners run bottom start, bottom end, top end, top start. The lower end is at height 2,
    // so the band spans 2 - 1 = 1 to 2 + 4 = 6, at the higher end too.
    EXPECT_EQ(irr::core::vector3df(10, 1, 5), first[1].Pos);
    EXPECT_EQ(irr::core::vector3df(10, 6, 5), first[2].Pos);
    EXPECT_EQ(irr::core::vector3df(0, 6, 0), first[3].Pos);
    // These end points give only x and z, so the height comes from min-height: -2 - 1 = -3 up to
    // -2 + 4 = 2.
    EXPECT_EQ(irr::core::vector3df(0, -3, 5), second[0].Pos);
    EXPECT_EQ(irr::core::vector3df(10, 2, 5), second[2].Pos);
    irr::scene::IMeshSceneNode* node =
        dynamic_cast<const CheckLine*>(m_checks->getCheckStructure(0))->getDebugNode();
    EXPECT_EQ(irr::video::EMT_TRANSPARENT_ADD_COLOR,
              node->getMesh()->getMeshBuffer(0)->getMaterial().MaterialType);
    EXPECT_FALSE(node->getMesh()->getMeshBuffer(0)->getMaterial().Lighting);
    // The point is the middle of the line, within the band's heights; a bounding box left empty
    // after filling in the vertices would fail here.
    EXPECT_TRUE(node->getMesh()->getBoundingBox().isPointInside(irr::core::vector3df(5, 3, 2.5f)));
    for (int i = 0; i < 4; i++)
    {
        EXPECT_EQ(RED, first[i].Color) << "active at reset";
        EXPECT_EQ(GREY, second[i].Color) << "inactive at reset";
    }

    // A computer kart passing the first line changes nothing in the picture...
    m_world->addKart(/*player*/ true);
    m_world->addKart();
    // Karts are numbered in the order they were added, so 1 is the computer kart. Calling
    // trigger() directly needs no kart positions.
    m_checks->getCheckStructure(0)->trigger(1);
    EXPECT_EQ(GREY, second[0].Color);
    EXPECT_EQ(RED, first[0].Color);
    // ...the first player's kart recolours both: the next line active, the line passed inactive.
    m_checks->getCheckStructure(0)->trigger(0);
    testing::internal::GetCapturedStdout();
    for (int i = 0; i < 4; i++)
    {
        EXPECT_EQ(RED, second[i].Color);
        EXPECT_EQ(GREY, first[i].Color);
    }

    // The bands leave the scene with their lines.
    m_checks.reset();
    // The vertex pointers taken above belong to the destroyed lines and must not be read from here
    // on.
    EXPECT_EQ(before, sceneNodes());
}

TEST_F(CheckDebugTest, NoBandWithoutTheDebugSetting)
{
    UserConfigParams::m_check_debug = false;
    const unsigned int before = sceneNodes();
    load("<checks><check-line kind=\"activate\" p1=\"0 2 0\" p2=\"10 3 5\"/></checks>");
    EXPECT_EQ(nullptr, dynamic_cast<const CheckLine*>(m_checks->getCheckStructure(0))->getDebugNode());
    EXPECT_EQ(before, sceneNodes());
    // Recolouring a line without a band does nothing.
    m_checks->getCheckStructure(0)->changeDebugColor(true);
}
