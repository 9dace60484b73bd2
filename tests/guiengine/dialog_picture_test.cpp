// Draws a screen built in code with a dialog over it through the GUI engine with the real OpenGL
// driver and the shipped skin, saves the picture and checks that the dialog's box is drawn in its
// rectangle over the dimmed screen.
#include "guiengine/modaldialog.hpp"

#include "config/user_config.hpp"
#include "graphics/irr_driver.hpp"
#include "gui_event_fixture.hpp"
#include "guiengine/engine.hpp"
#include "guiengine/skin.hpp"
#include "support/game_dirs.hpp"
#include "support/leak_check_off.hpp"
#include "support/test_env.hpp"
#include "support/window_picture.hpp"

#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>
#include <string>
#include <vector>

using namespace irr;
using namespace GuiEventTest;

namespace
{
constexpr int WIDTH = 800;
constexpr int HEIGHT = 600;

/** The mean brightness (0 to 765) of a rectangle. */
double brightness(const std::vector<unsigned char>& rgb, const core::recti& r)
{
    double sum = 0;
    int n = 0;
    for (int y = r.UpperLeftCorner.Y; y < r.LowerRightCorner.Y; y++)
        for (int x = r.UpperLeftCorner.X; x < r.LowerRightCorner.X; x++, n++)
        {
            const unsigned char* p = &rgb[(size_t(y) * WIDTH + x) * 3];
            sum += p[0] + p[1] + p[2];
        }
    return n ? sum / n : 0.0;
}

/** A screen with one section box and a title, as a menu screen shows them. */
class FixtureScreen : public RecordingScreen
{
public:
    FixtureScreen()
    {
        Widget* box = new Widget(WT_DIV);
        box->m_show_bounding_box = true;
        box->m_x = 40;
        box->m_y = 80;
        box->m_w = WIDTH - 80;
        box->m_h = HEIGHT - 160;
        m_widgets.push_back(box);
    }
};
} // namespace

TEST(DialogPictureTest, ADialogOverAScreenIsDrawnInItsRectangle)
{
    if (!std::getenv("DISPLAY"))
        GTEST_SKIP() << "needs an X display";
    const std::string out_dir = std::getenv("QUAVARO_GUI_PICTURES")
                                    ? std::string(std::getenv("QUAVARO_GUI_PICTURES"))
                                    : (std::filesystem::current_path() / "gui_pictures").string();
    TestEnv::WindowPicture picture(WIDTH, HEIGHT);
    ASSERT_TRUE(picture.ok());
    video::IVideoDriver* driver = picture.driver();
    RecordingStateManager states;
    GUIEngine::init(irr_driver->getDevice(), driver, &states);
    ASSERT_NE(nullptr, GUIEngine::getSkin());
    gui::IGUIEnvironment* env = GUIEngine::getGUIEnv();

    FixtureScreen screen;
    GUIEngine::setCurrentScreen(&screen);
    env->addStaticText(L"Quavaro: a fixture screen", core::recti(60, 30, WIDTH - 60, 70), false, false);
    auto* dialog = new CodeDialog(0.6f, 0.4f);
    env->addStaticText(L"Leave the race?", core::recti(40, 40, dialog->getWidth() - 40, 80), false, false,
                       dialog->getIrrlichtElement());
    const core::recti area = dialog->getArea();
    EXPECT_EQ(core::recti(160, 180, 640, 420), area);

    std::vector<unsigned char> rgb;
    for (int frame = 0; frame < 4; frame++) // textures upload, and the dialog zooms in
    {
        driver->beginScene(true, true, video::SColor(255, 0, 0, 0));
        GUIEngine::render(0.25f);
        rgb = TestEnv::readBackBuffer(driver, WIDTH, HEIGHT);
        driver->endScene();
    }

    std::filesystem::create_directories(out_dir);
    video::IImage* image = driver->createImageFromData(video::ECF_R8G8B8, core::dimension2du(WIDTH, HEIGHT),
                                                       rgb.data(), false, false);
    ASSERT_NE(nullptr, image);
    const std::string file = out_dir + "/dialog_over_screen.png";
    EXPECT_TRUE(driver->writeImageToFile(image, file.c_str())) << file;
    image->drop();

    // The dialog's box is drawn over the dimmed screen: its middle is brighter than the dimmed
    // screen just outside it, left and right.
    const core::position2di c = area.getCenter();
    const double inside = brightness(rgb, core::recti(c.X - 40, c.Y + 20, c.X + 40, c.Y + 60));
    const double left = brightness(
        rgb, core::recti(area.UpperLeftCorner.X - 60, c.Y - 20, area.UpperLeftCorner.X - 20, c.Y + 20));
    const double right = brightness(
        rgb, core::recti(area.LowerRightCorner.X + 20, c.Y - 20, area.LowerRightCorner.X + 60, c.Y + 20));
    EXPECT_GT(inside, left + 30) << file;
    EXPECT_GT(inside, right + 30) << file;

    GUIEngine::ModalDialog::dismiss();
    GUIEngine::setCurrentScreen(nullptr);
    GUIEngine::cleanUp();
    TestEnv::stopFileManager();
}
