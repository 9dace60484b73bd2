// Model views: the rotation modes, the per-frame list, and life without meshes or render targets.
#include "guiengine/widgets/model_view_widget.hpp"

#include "support/game_dirs.hpp"
#include "widget_test_support.hpp"

#include <gtest/gtest.h>

#include <cmath>
#include <filesystem>

using namespace GUIEngine;
using namespace irr;
using namespace WidgetTest;

namespace
{
/** Runs frames of 10 ms until the widget stops turning (at most 60 s); returns the angles seen. */
std::vector<float> turnUntilStill(ModelViewWidget& view, float dt = 0.01f)
{
    std::vector<float> angles;
    for (int frame = 0; frame < 6000 && view.getRotationMode() != ModelViewWidget::ROTATE_OFF; frame++)
    {
        view.update(dt);
        angles.push_back(view.getAngle());
    }
    return angles;
}

/** Whether an angle lies on the short arc between two others (through 0 when needed). */
bool onShortArc(float angle, float from, float to)
{
    const float lo = std::fmin(from, to), hi = std::fmax(from, to);
    const bool wraps = hi - lo > 180;
    return wraps ? (angle <= lo + 0.01f || angle >= hi - 0.01f) : (angle >= lo - 0.01f && angle <= hi + 0.01f);
}
} // namespace

TEST(ModelViewWidgetTest, ContinuousRotationWrapsOnce)
{
    ModelViewWidget view;
    view.setRotateContinuously(35);
    view.update(11.0f);
    EXPECT_FLOAT_EQ(25.0f, view.getAngle());
    view.setRotateOff();
    view.update(1.0f);
    EXPECT_FLOAT_EQ(25.0f, view.getAngle());
}

TEST(ModelViewWidgetTest, RotationToATargetTakesTheShortWay)
{
    struct Case
    {
        float from, to, speed;
    };
    const Case cases[] = {{350, 10, 1}, {10, 350, 1}, {0, 30, 1}, {200, 10, 4}, {30, 200, 4}};
    for (const Case& c : cases)
    {
        SCOPED_TRACE(std::to_string(c.from) + " to " + std::to_string(c.to));
        ModelViewWidget view;
        view.setAngle(c.from);
        view.setRotateTo(c.to, c.speed);
        const std::vector<float> angles = turnUntilStill(view);
        ASSERT_EQ(ModelViewWidget::ROTATE_OFF, view.getRotationMode()) << "never stopped";
        EXPECT_LT(std::fabs(view.getAngle() - c.to), 2.0f);
        for (float a : angles)
        {
            ASSERT_TRUE(onShortArc(a, c.from, c.to)) << a;
            ASSERT_GE(a, 0.0f);
            ASSERT_LE(a, 360.0f);
        }
    }
}

TEST(ModelViewWidgetTest, HalfwayTurnsBackwards)
{
    ModelViewWidget view;
    view.setAngle(180);
    view.setRotateTo(0, 1);
    view.update(0.01f);
    EXPECT_LT(view.getAngle(), 180.0f);
}

namespace
{
/** The game's data and graphics driver over the null device (the help image loads), and the GUI
 *  engine over another null device. */
class ShownModelViewTest : public ::testing::Test
{
protected:
    ShownModelViewTest() : dirs(std::filesystem::path(TestEnv::repositoryDataDir()).parent_path().string())
    {
        TestEnv::startFileManager();
    }
    TestEnv::GameDirs dirs;
    NullWidgetGui gui;
};
} // namespace

TEST_F(ShownModelViewTest, RegistersForUpdatesWhileItLives)
{
    {
        ModelViewWidget view;
        view.m_properties[PROP_ID] = "kart";
        view.setAngle(90);
        view.add();
        EXPECT_TRUE(needsUpdate.contains(&view));
        EXPECT_EQ(0.0f, view.getAngle());
        EXPECT_EQ("model view kart", view.getRenderTargetName());
        // Without meshes an update builds nothing and keeps the help image.
        view.update(0.1f);
        EXPECT_FALSE(view.isRttUnsupported());
        EXPECT_EQ(nullptr, view.getRenderedTexture());
    }
    EXPECT_EQ(0u, needsUpdate.size());
}

TEST_F(ShownModelViewTest, NullDriverDrawsNothingAndStopsTrying)
{
    scene::SMesh* mesh = new scene::SMesh();
    {
        ModelViewWidget view;
        view.m_properties[PROP_ID] = "kart";
        view.addModel(nullptr); // ignored
        EXPECT_EQ(0u, view.getModelCount());
        view.addModel(mesh, Vec3(0, 0, 0), Vec3(1, 1, 1), -1);
        EXPECT_EQ(1u, view.getModelCount());
        view.add();
        view.setRotateContinuously(35);
        view.update(0.1f);
        EXPECT_TRUE(view.isRttUnsupported());
        EXPECT_EQ(nullptr, view.getRenderedTexture());
        const float angle = view.getAngle();
        view.update(0.1f);
        EXPECT_EQ(angle, view.getAngle()) << "stops updating for good";
        view.clearModels();
        EXPECT_EQ(0u, view.getModelCount());
    }
    mesh->drop();
}
