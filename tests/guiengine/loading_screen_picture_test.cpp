// Draws the loading screen with the real OpenGL driver (skin background, loading picture, the word
// "Loading" and a row of icons), saves it as a picture and checks where ink is.
#include "guiengine/engine.hpp"

#include "config/user_config.hpp"
#include "graphics/irr_driver.hpp"
#include "guiengine/abstract_state_manager.hpp"
#include "io/file_manager.hpp"
#include "guiengine/gui_test_support.hpp"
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

namespace
{
constexpr int WIDTH = 800;
constexpr int HEIGHT = 600;

using GuiTest::QuietStateManager;

/** One loading frame, read back before it is shown (the front buffer is black under Xvfb). */
std::vector<unsigned char> drawLoadingFrame(video::IVideoDriver* driver)
{
    driver->beginScene(true, true, video::SColor(GUIEngine::LOADING_CLEAR_COLOR));
    GUIEngine::renderLoading(false);
    std::vector<unsigned char> rgb = TestEnv::readBackBuffer(driver, WIDTH, HEIGHT);
    driver->endScene();
    return rgb;
}

/** The share of pixels in `r` that differ from their neighbour on the left: 0 on a flat area. */
double detail(const std::vector<unsigned char>& rgb, core::rect<s32> r)
{
    int changed = 0, all = 0;
    for (int y = r.UpperLeftCorner.Y; y < r.LowerRightCorner.Y; y++)
        for (int x = r.UpperLeftCorner.X + 1; x < r.LowerRightCorner.X; x++, all++)
        {
            const unsigned char* p = &rgb[(size_t(y) * WIDTH + x) * 3];
            const unsigned char* q = p - 3;
            changed += std::abs(p[0] - q[0]) + std::abs(p[1] - q[1]) + std::abs(p[2] - q[2]) > 24;
        }
    return all ? double(changed) / all : 0.0;
}
} // namespace

TEST(LoadingScreenPictureTest, ShowsThePictureTheWordAndTheIconRow)
{
    if (!std::getenv("DISPLAY"))
        GTEST_SKIP() << "needs an X display";
    TestEnv::TempDir out;
    const std::string out_dir = std::getenv("QUAVARO_LOADING_PICTURES")
                                    ? std::string(std::getenv("QUAVARO_LOADING_PICTURES"))
                                    : out.path().string();
    TestEnv::WindowPicture window(WIDTH, HEIGHT);
    ASSERT_TRUE(window.ok());
    video::IVideoDriver* driver = window.driver();
    QuietStateManager states;
    GUIEngine::init(irr_driver->getDevice(), driver, &states);

    // Icons as the karts add theirs while they load.
    std::vector<video::ITexture*> icons;
    for (const char* name : {"gift.png", "banana.png", "keyboard.png", "gamepad.png", "hourglass.png"})
    {
        video::ITexture* icon = irr_driver->getTexture(file_manager->getGUIDir() + name);
        ASSERT_NE(nullptr, icon) << name;
        GUIEngine::addLoadingIcon(icon);
    }
    drawLoadingFrame(driver); // the first frame uploads the glyphs
    const std::vector<unsigned char> rgb = drawLoadingFrame(driver);

    std::filesystem::create_directories(out_dir);
    video::IImage* image = driver->createImageFromData(video::ECF_R8G8B8, core::dimension2du(WIDTH, HEIGHT),
                                                       (void*)rgb.data(), false, false);
    ASSERT_NE(nullptr, image);
    const std::string file = out_dir + "/loading.png";
    EXPECT_TRUE(driver->writeImageToFile(image, file.c_str())) << file;
    image->drop();
    std::printf("loading screen picture: %s\n", file.c_str());

    // The picture in the middle, the word under it, the icons in the bottom row.
    video::ITexture* loading = irr_driver->getTexture(file_manager->getGUIDir() + "loading.png");
    ASSERT_NE(nullptr, loading);
    const s32 tw = (s32)loading->getSize().Width, th = (s32)loading->getSize().Height;
    const core::rect<s32> picture(WIDTH / 2 - tw / 2, HEIGHT / 2 - th / 2, WIDTH / 2 + tw / 2,
                                  HEIGHT / 2 + th / 2);
    EXPECT_GT(detail(rgb, picture), 0.02);
    const s32 title_h = GUIEngine::getTitleFontHeight();
    ASSERT_GT(title_h, 0);
    const core::rect<s32> word(WIDTH / 4, picture.LowerRightCorner.Y, WIDTH * 3 / 4,
                               picture.LowerRightCorner.Y + title_h);
    EXPECT_GT(detail(rgb, word), 0.02);
    const s32 s = (s32)(WIDTH * 0.0625f);
    for (int i = 0; i < 5; i++)
    {
        SCOPED_TRACE(i);
        const s32 x = 6 + i * (s + 6);
        EXPECT_GT(detail(rgb, core::rect<s32>(x, HEIGHT - s - 6, x + s, HEIGHT - 6)), 0.02);
    }
    // Where the sixth icon would be, only the background.
    const s32 x6 = 6 + 5 * (s + 6);
    const double empty_detail = detail(rgb, core::rect<s32>(x6, HEIGHT - s - 6, x6 + s, HEIGHT - 6));

    GUIEngine::cleanUp();
    GUIEngine::deallocate();
    GUIEngine::g_loading_icons.clear();
    irr_driver->getDevice()->setEventReceiver(nullptr);
    TestEnv::stopFileManager();
    EXPECT_LT(empty_detail, detail(rgb, core::rect<s32>(6, HEIGHT - s - 6, 6 + s, HEIGHT - 6)));
}
