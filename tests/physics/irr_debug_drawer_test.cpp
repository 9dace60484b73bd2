// Tests of the physics debug view: the modes, the kart models it hides, and the lines it sends
// to the video driver.
#include "physics/irr_debug_drawer.hpp"

#include "graphics/irr_driver.hpp"
#include "physics/physics_doubles.hpp"
#include "support/recording_video_driver.hpp"

#include <gtest/gtest.h>

using namespace PhysicsTest;
using QuavaroTest::RecordingVideoDriver;

namespace
{
// Drives the physics debug drawer and checks what it passes on, using a recorder built over the
// real video driver that keeps lines, materials and transforms for inspection. One test calls
// drawLine directly, one steps the modes of the drawer owned by a world's physics, and one puts
// the recorder into that drawer and calls Physics::draw in different race phases. The recorder
// needs the base fixture's driver, so it is made after the base set-up and released before the
// base tear-down.
class IrrDebugDrawerTest : public PhysicsFixture
{
protected:
    void SetUp() override
    {
        PhysicsFixture::SetUp();
        recorder = std::make_unique<RecordingVideoDriver>(irr_driver->getVideoDriver());
    }
    void TearDown() override
    {
        recorder.reset();
        PhysicsFixture::TearDown();
    }
    std::unique_ptr<RecordingVideoDriver> recorder;
};
} // namespace

TEST_F(IrrDebugDrawerTest, LineColoursAreBytesOfTheComponents)
{
    IrrDebugDrawer drawer(recorder.get());
    drawer.drawLine(btVector3(1, 2, 3), btVector3(4, 5, 6), btVector3(1.0f, 0.5f, 0.0f));
    drawer.drawLine(btVector3(0, 0, 0), btVector3(0, 1, 0), btVector3(0.999f, 0.1f, 2.0f));
    ASSERT_EQ(recorder->m_lines.size(), 2u);
    const auto& first = recorder->m_lines[0];
    EXPECT_EQ(first.m_start, irr::core::vector3df(1, 2, 3));
    EXPECT_EQ(first.m_end, irr::core::vector3df(4, 5, 6));
    // SColor takes alpha first, and the drawer sets it to 255. The half component gives 0.5 * 255
    // = 127.5, which is cut to 127.
    EXPECT_EQ(first.m_color.color, irr::video::SColor(255, 255, 127, 0).color);
    // Truncated towards zero; a component above 1 wraps to its low 8 bits (2.0 gives 510 & 255).
    EXPECT_EQ(recorder->m_lines[1].m_color.color, irr::video::SColor(255, 254, 25, 254).color);
}

TEST_F(IrrDebugDrawerTest, ModesStepRoundAndHideTheModelsOfKartsInTheRaceInModeTwo)
{
    TestWorld world;
    // Karts are declared after the world so that they are destroyed first: ~TestKart takes the
    // kart out of the physics of World::m_world.
    auto racing = std::make_unique<TestKart>(0, nullptr, btVector3(0, 0, 0), nullptr);
    auto out = std::make_unique<TestKart>(1, nullptr, btVector3(5, 0, 0), nullptr);
    out->m_eliminated = true;
    // Gets no scene node, so each mode change has to pass over a kart without one.
    auto no_model = std::make_unique<TestKart>(2, nullptr, btVector3(10, 0, 0), nullptr);
    irr::scene::ISceneManager* scene = irr_driver->getSceneManager();
    racing->setNode(scene->addEmptySceneNode());
    out->setNode(scene->addEmptySceneNode());
    // Hidden beforehand, so that a drawer which shows every kart again on leaving mode 2 is
    // caught.
    out->getNode()->setVisible(false);
    world.addKart(racing.get());
    world.addKart(out.get());
    world.addKart(no_model.get());

    IrrDebugDrawer* drawer = world.getPhysics()->getDebugDrawer();
    ASSERT_NE(drawer, nullptr);
    struct Step
    {
        int mode;
        int library_mode;
        bool racing_visible;
    };
    EXPECT_EQ(drawer->getMode(), 0);
    EXPECT_EQ(drawer->getDebugMode(), 0);
    // Three presses go 0, 1, 2 and back to 0. Modes 1 and 2 both report wireframe to Bullet; they
    // differ in whether the racing kart's model is visible.
    for (const Step& step : {Step{1, btIDebugDraw::DBG_DrawWireframe, true},
                             Step{2, btIDebugDraw::DBG_DrawWireframe, false}, Step{0, 0, true}})
    {
        drawer->nextDebugMode();
        EXPECT_EQ(drawer->getMode(), step.mode);
        EXPECT_EQ(drawer->getDebugMode(), step.library_mode);
        EXPECT_EQ(racing->getNode()->isVisible(), step.racing_visible) << "mode " << step.mode;
        EXPECT_FALSE(out->getNode()->isVisible()) << "an eliminated kart keeps its visibility";
    }
    drawer->setDebugMode(btIDebugDraw::DBG_DrawWireframe); // the library cannot switch it on
    EXPECT_EQ(drawer->getDebugMode(), 0);
    racing->getNode()->remove();
    out->getNode()->remove();
}

TEST_F(IrrDebugDrawerTest, PhysicsDrawsShapesOnlyInTheDrawingModesDuringTheRace)
{
    TestWorld world;
    auto kart = std::make_unique<TestKart>(0, nullptr, btVector3(0, 3, 0), nullptr);
    world.addKart(kart.get());
    Physics* physics = world.getPhysics();
    IrrDebugDrawer* drawer = physics->getDebugDrawer();
    // From here on the world's own drawer sends its output to the recorder.
    drawer->setVideoDriver(recorder.get());
    world.setPhase(WorldStatus::PHASE_RACE);

    struct Case
    {
        int presses; // of the debug key since the last case
        WorldStatus::Phase phase;
        bool draws;
    };
    // The mode carries over from case to case: it is 0 in the first, 1 from the second to the
    // sixth, 2 in the seventh and 0 again in the last.
    for (const Case& c : {Case{0, WorldStatus::PHASE_RACE, false}, Case{1, WorldStatus::PHASE_RACE, true},
                          Case{0, WorldStatus::PHASE_SET, false}, Case{0, WorldStatus::PHASE_GO, true},
                          Case{0, WorldStatus::PHASE_RESULT_DISPLAY, true}, Case{0, WorldStatus::PHASE_FINISH, false},
                          Case{1, WorldStatus::PHASE_RACE, true}, Case{1, WorldStatus::PHASE_RACE, false}})
    {
        for (int i = 0; i < c.presses; i++)
            drawer->nextDebugMode();
        world.setPhase(c.phase);
        // Emptied before each draw, so the counts below belong to one call of Physics::draw.
        recorder->m_lines.clear();
        recorder->m_materials.clear();
        recorder->m_transforms.clear();
        physics->draw();
        SCOPED_TRACE("mode " + std::to_string(drawer->getMode()) + " phase " + std::to_string(c.phase));
        if (!c.draws)
        {
            EXPECT_TRUE(recorder->m_lines.empty());
            EXPECT_TRUE(recorder->m_materials.empty());
            continue;
        }
        // The kart's box: 12 edges, all lying on the box around (0, 3, 0).
        EXPECT_GE(recorder->m_lines.size(), 12u);
        // The half extents are 0.5, 0.5 and 1 around y = 3, so each line has to start at a corner,
        // with y at 2.5 or 3.5.
        for (const auto& line : recorder->m_lines)
        {
            EXPECT_NEAR(std::fabs(line.m_start.X), 0.5f, 1e-3f);
            EXPECT_NEAR(std::fabs(line.m_start.Y - 3.0f), 0.5f, 1e-3f);
            EXPECT_NEAR(std::fabs(line.m_start.Z), 1.0f, 1e-3f);
        }
        ASSERT_EQ(recorder->m_materials.size(), 1u);
        const irr::video::SMaterial& material = recorder->m_materials[0];
        EXPECT_FALSE(material.Lighting);
        EXPECT_FALSE(material.BackfaceCulling);
        EXPECT_EQ(material.EmissiveColor.color, irr::video::SColor(77, 179, 0, 0).color);
        EXPECT_EQ(material.DiffuseColor.color, irr::video::SColor(77, 179, 0, 0).color);
        EXPECT_EQ(material.AmbientColor.color, irr::video::SColor(77, 179, 0, 0).color);
        EXPECT_EQ(material.Thickness, 2.0f);
        ASSERT_EQ(recorder->m_transforms.size(), 1u);
        EXPECT_EQ(recorder->m_transforms[0].first, irr::video::ETS_WORLD);
        // The line ends are already world coordinates; any other world matrix would move the drawn
        // box away from the kart.
        EXPECT_TRUE(recorder->m_transforms[0].second.isIdentity());
    }
}
