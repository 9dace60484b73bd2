// Widgets in a real window under X: a name typed with accents goes through the X clipboard and
// the settings file unchanged, and a model view shows pim turning in the middle of its picture.
#include "config/player_profile.hpp"
#include "config/user_config.hpp"
#include "graphics/irr_driver.hpp"
#include "guiengine/engine.hpp"
#include "guiengine/widgets/model_view_widget.hpp"
#include "guiengine/widgets/text_box_widget.hpp"
#include "io/file_manager.hpp"
#include "support/game_dirs.hpp"
#include "support/leak_check_off.hpp"
#include "support/test_env.hpp"
#include "widget_test_support.hpp"

#include <GL/gl.h>
#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>
#include <string>
#include <vector>

using namespace irr;
using namespace GUIEngine;

namespace
{
/** The real graphics driver over a window, and the GUI engine's globals over it. */
class WindowGui
{
public:
    WindowGui() : m_dirs(std::filesystem::path(TestEnv::repositoryDataDir()).parent_path().string())
    {
        // The size is set before the device is created. A height of 600 leaves room for the 512
        // pixel square that `showFrame` reads back.
        UserConfigParams::m_width = 800;
        UserConfigParams::m_height = 600;
        TestEnv::startFileManager();
        irr_driver->initDevice();
        Private::g_device = irr_driver->getDevice();
        Private::g_driver = irr_driver->getVideoDriver();
        Private::g_env = irr_driver->getGUI();
        Widget::resetIDCounters();
    }
    ~WindowGui()
    {
        // The focus table and `needsUpdate` may still point to widgets that belong to the test, so
        // they are emptied without deleting anything, before the device pointers go.
        for (int i = 0; i < MAX_PLAYER_COUNT; i++)
            Private::g_focus_for_player[i] = nullptr;
        setWithinATextBox(false);
        needsUpdate.clearWithoutDeleting();
        Private::g_device = nullptr;
        Private::g_driver = nullptr;
        Private::g_env = nullptr;
        TestEnv::stopFileManager();
        // These settings are global; putting back the defaults keeps the window size from reaching
        // later tests.
        UserConfigParams::m_width.revertToDefaults();
        UserConfigParams::m_height.revertToDefaults();
    }
    // A copy would run the tear-down of the same globals twice.
    WindowGui(const WindowGui&) = delete;
    WindowGui& operator=(const WindowGui&) = delete;

    // As a member it is set up before the constructor's body and destroyed after the destructor's,
    // so it spans the file manager's whole life.
    TestEnv::GameDirs m_dirs;
};

// Encodes by hand in one, two or three bytes, for code points up to U+FFFF. U+00EB becomes C3 AB
// and U+65E5 becomes E6 97 A5. Comparing bytes makes a lost or doubled encoding show up in the
// failure message.
std::string utf8(const core::stringw& s)
{
    std::string out;
    for (u32 i = 0; i < s.size(); i++)
    {
        const u32 c = u32(s[i]);
        if (c < 0x80)
            out += char(c);
        else if (c < 0x800)
            out += {char(0xC0 | (c >> 6)), char(0x80 | (c & 0x3F))};
        else
            out += {char(0xE0 | (c >> 12)), char(0x80 | ((c >> 6) & 0x3F)), char(0x80 | (c & 0x3F))};
    }
    return out;
}

// Sends a press and a release for each character. The key code is the same throughout; the text is
// carried by the event's character, and control is off, so this is not taken for Ctrl+A.
void typeText(gui::IGUIElement* box, const wchar_t* text)
{
    for (const wchar_t* p = text; *p; p++)
    {
        box->OnEvent(WidgetTest::keyEvent(KEY_KEY_A, *p));
        box->OnEvent(WidgetTest::keyEvent(KEY_KEY_A, *p, false, false, false));
    }
}
} // namespace

TEST(WidgetWindowTest, AccentedNameSurvivesTheClipboardAndTheSettingsFile)
{
    // Checked before `WindowGui` is built, since that opens a real window.
    if (!std::getenv("DISPLAY"))
        GTEST_SKIP() << "needs an X display";
    TestEnv::LeakCheckOff leak_check_off;
    WindowGui window;
    user_config = new UserConfig();

    // Declared after `window`, so both boxes are destroyed before its tear-down runs.
    TextBoxWidget typed, pasted;
    for (TextBoxWidget* w : {&typed, &pasted})
    {
        w->m_x = 20;
        // With a height of 40 the first box ends at 60, which leaves 20 pixels before the second.
        w->m_y = w == &typed ? 20 : 80;
        w->m_w = 400;
        w->m_h = 40;
        w->add();
    }
    // Mixes plain letters, accented ones of two bytes and a character of three bytes, so each
    // branch of `utf8` is used.
    const core::stringw name = L"Zo\u00eb \u0160t\u011bp\u00e1nka \u65e5";
    typed.setFocusForPlayer(0);
    typeText(typed.getIrrlichtElement(), name.c_str());
    // Checked before the clipboard is used, so that a typing fault is not mistaken for a copying
    // one.
    ASSERT_EQ(utf8(name), utf8(typed.getText()));

    // Copy from one box through the X selection, paste into the other behind a prefix.
    typed.getIrrlichtElement()->OnEvent(WidgetTest::keyEvent(KEY_KEY_A, L'a', true));
    // Copies what the Ctrl+A before it selected; without that selection there would be nothing to
    // copy.
    typed.getIrrlichtElement()->OnEvent(WidgetTest::keyEvent(KEY_KEY_C, L'c', true));
    pasted.setFocusForPlayer(0);
    typeText(pasted.getIrrlichtElement(), L"[");
    pasted.getIrrlichtElement()->OnEvent(WidgetTest::keyEvent(KEY_KEY_V, L'v', true));
    // The closing bracket lands behind the name only if pasting moves the cursor past the inserted
    // text.
    typeText(pasted.getIrrlichtElement(), L"]");
    ASSERT_EQ("[" + utf8(name) + "]", utf8(pasted.getText()));

    // The pasted name as a player's name, saved and read back.
    UserConfigParams::m_all_players.push_back(new PlayerProfile(pasted.getText()));
    testing::internal::CaptureStderr();
    user_config->saveConfig();
    EXPECT_EQ("", testing::internal::GetCapturedStderr());
    // Deleting the settings also empties the player list. The check for 0 proves that the one
    // player found after loading comes from the file and not from memory.
    delete user_config;
    ASSERT_EQ(0u, UserConfigParams::m_all_players.size());
    user_config = new UserConfig();
    testing::internal::CaptureStdout();
    ASSERT_TRUE(user_config->loadConfig());
    testing::internal::GetCapturedStdout();
    ASSERT_EQ(1u, UserConfigParams::m_all_players.size());
    EXPECT_EQ("[" + utf8(name) + "]", utf8(UserConfigParams::m_all_players[0]->getName()));

    typed.unsetFocusForPlayer(0);
    pasted.unsetFocusForPlayer(0);
    // Clearing the environment removes the engine's elements, after which each widget is told that
    // its element is gone. The boxes themselves are destroyed later, at the end of the test.
    irr_driver->getGUI()->clear();
    typed.elementRemoved();
    pasted.elementRemoved();
    delete user_config;
    user_config = nullptr;
}

namespace
{
constexpr int SIZE = 512;
// Neither black nor close to it, so that `ink` can tell the window's background from the empty
// space of the render.
const video::SColor BACKGROUND(255, 40, 60, 90);

/** Draws the widget's texture over the background and reads the picture back (top row first). */
std::vector<unsigned char> showFrame(ModelViewWidget& view, float dt)
{
    video::IVideoDriver* driver = irr_driver->getVideoDriver();
    driver->beginScene(true, true, BACKGROUND);
    // The update comes before the texture is fetched, so the picture shows the angle after `dt`.
    view.update(dt);
    std::vector<unsigned char> raw(size_t(SIZE) * SIZE * 3), rgb(raw.size());
    if (video::ITexture* t = view.getRenderedTexture())
    {
        driver->draw2DImage(t, core::rect<s32>(0, 0, SIZE, SIZE), core::rect<s32>(0, 0, SIZE, SIZE), nullptr,
                            nullptr, true);
    }
    // The back buffer is read before `endScene`, which swaps it away.
    glReadBuffer(GL_BACK);
    glPixelStorei(GL_PACK_ALIGNMENT, 1);
    const int window_height = int(driver->getScreenSize().Height);
    // OpenGL counts rows from the bottom, so the top square of a 600 pixel window starts at row
    // 600 - 512 = 88.
    glReadPixels(0, window_height - SIZE, SIZE, SIZE, GL_RGB, GL_UNSIGNED_BYTE, raw.data());
    // Turns the picture over: row 0 of `rgb` is taken from row 511 of `raw`.
    for (int y = 0; y < SIZE; y++)
        std::copy(raw.begin() + long(SIZE - 1 - y) * SIZE * 3, raw.begin() + long(SIZE - y) * SIZE * 3,
                  rgb.begin() + long(y) * SIZE * 3);
    driver->endScene();
    return rgb;
}

/** A pixel of the kart: neither the window's background nor the render's empty (black) space. */
bool ink(const std::vector<unsigned char>& rgb, int x, int y)
{
    const unsigned char* p = &rgb[(size_t(y) * SIZE + x) * 3];
    // The channel differences are added up, so (45, 65, 100) is 5 + 5 + 10 = 20 away and still
    // counts as background.
    const bool background = std::abs(p[0] - int(BACKGROUND.getRed())) +
                                std::abs(p[1] - int(BACKGROUND.getGreen())) +
                                std::abs(p[2] - int(BACKGROUND.getBlue())) <=
                            30;
    return !background && p[0] + p[1] + p[2] > 40;
}

// Returns void because `ASSERT_NE` needs that; a failure there leaves this function but not the
// calling test.
void savePicture(const std::vector<unsigned char>& rgb, const std::string& name)
{
    const char* dir_env = std::getenv("QUAVARO_WIDGET_PICTURES");
    const std::string dir = dir_env ? dir_env : (std::filesystem::current_path() / "widget_pictures").string();
    std::filesystem::create_directories(dir);
    video::IVideoDriver* driver = irr_driver->getVideoDriver();
    // The first false makes the image copy the pixels, so the vector keeps its own memory and the
    // cast does not lead to a write.
    video::IImage* image = driver->createImageFromData(video::ECF_R8G8B8, core::dimension2du(SIZE, SIZE),
                                                       const_cast<unsigned char*>(rgb.data()), false, false);
    ASSERT_NE(nullptr, image);
    EXPECT_TRUE(driver->writeImageToFile(image, (dir + "/" + name).c_str()));
    image->drop();
}
} // namespace

TEST(WidgetWindowTest, ModelViewShowsPimTurningInTheMiddle)
{
    if (!std::getenv("DISPLAY"))
        GTEST_SKIP() << "needs an X display";
    TestEnv::LeakCheckOff leak_check_off;
    WindowGui window;
    // `showFrame` reads the pixels with direct OpenGL calls, which would be meaningless under
    // another driver.
    ASSERT_EQ(video::EDT_OPENGL, irr_driver->getVideoDriver()->getDriverType());

    const std::string kart_dir = file_manager->getDataDir() + "karts/pim/";
    scene::IMesh* body = irr_driver->getMesh(kart_dir + "pim.b3d");
    ASSERT_NE(nullptr, body);
    const char* wheels[] = {"wheel-front-right.b3d", "wheel-front-left.b3d", "wheel-rear-right.b3d",
                            "wheel-rear-left.b3d"};
    // Runs parallel to `wheels`: entry i is the place of wheel i, so both arrays have to be
    // changed together.
    const Vec3 wheel_at[] = {Vec3(0.5f, 0.19f, 0.5f), Vec3(-0.5f, 0.19f, 0.5f), Vec3(0.5f, 0.22f, -0.5f),
                             Vec3(-0.5f, 0.22f, -0.5f)};

    ModelViewWidget view;
    view.m_properties[PROP_ID] = "kart";
    view.m_x = view.m_y = 0;
    view.m_w = view.m_h = SIZE;
    view.addModel(body, Vec3(0, 0, 0), Vec3(35, 35, 35), -1);
    for (int i = 0; i < 4; i++)
    {
        scene::IMesh* wheel = irr_driver->getMesh(kart_dir + wheels[i]);
        ASSERT_NE(nullptr, wheel) << wheels[i];
        view.addModel(wheel, wheel_at[i], Vec3(1, 1, 1), -1);
    }
    view.add();
    view.setRotateContinuously(35);

    // A step of 0 keeps the view at its starting angle, the reference for the second picture. At
    // 35 degrees a second, the 2 seconds of the next frame give 70.
    const std::vector<unsigned char> first = showFrame(view, 0.0f);
    ASSERT_FALSE(view.isRttUnsupported());
    ASSERT_NE(nullptr, view.getRenderedTexture());
    const std::vector<unsigned char> second = showFrame(view, 2.0f); // 70 degrees further
    EXPECT_NEAR(70.0f, view.getAngle(), 0.01f);
    savePicture(first, "model_view_0.png");
    savePicture(second, "model_view_70.png");

    // The kart covers a good part of the picture, centred left to right, and turning changed it.
    int inked = 0, changed = 0, min_x = SIZE, max_x = -1;
    for (int y = 0; y < SIZE; y++)
        for (int x = 0; x < SIZE; x++)
        {
            if (ink(first, x, y))
            {
                inked++;
                // The limits start at SIZE and -1, outside the picture, so the first inked pixel
                // sets both.
                min_x = std::min(min_x, x);
                max_x = std::max(max_x, x);
            }
            const size_t i = (size_t(y) * SIZE + x) * 3;
            // The comparison yields 0 or 1, so this counts pixels whose three channel differences
            // add up to more than 30, not the size of the differences.
            changed += std::abs(first[i] - second[i]) + std::abs(first[i + 1] - second[i + 1]) +
                           std::abs(first[i + 2] - second[i + 2]) >
                       30;
        }
    // At least 5242 of the 262144 pixels, about 2 percent.
    EXPECT_GT(inked, SIZE * SIZE / 50) << "the kart is hardly visible";
    // The middle of the inked span may be up to 51.2 pixels away from 256.
    EXPECT_NEAR((min_x + max_x) / 2.0, SIZE / 2.0, SIZE / 10.0) << min_x << " .. " << max_x;
    EXPECT_GT(changed, SIZE * SIZE / 200) << "two angles look the same";

    view.elementRemoved();
}
