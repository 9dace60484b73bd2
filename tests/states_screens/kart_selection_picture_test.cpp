// Four players on the kart selection screen, drawn by the GUI engine with the real OpenGL driver,
// the shipped screen file, skin and karts: the picture is saved, and each panel shows its kart.
#include "states_screens/kart_selection.hpp"

#include "config/player_profile.hpp"
#include "config/user_config.hpp"
#include "graphics/irr_driver.hpp"
#include "graphics/material_manager.hpp"
#include "guiengine/engine.hpp"
#include "guiengine/widgets/dynamic_ribbon_widget.hpp"
#include "guiengine/widgets/model_view_widget.hpp"
#include "input/gamepad_config.hpp"
#include "input/gamepad_device.hpp"
#include "input/keyboard_config.hpp"
#include "input/keyboard_device.hpp"
#include "io/file_manager.hpp"
#include "race/race_manager.hpp"
#include "states_screens/kart_selection_env.hpp"
#include "states_screens/player_kart_widget.hpp"
#include "support/game_dirs.hpp"
#include "support/leak_check_off.hpp"
#include "support/shipped_karts.hpp"
#include "support/test_env.hpp"
#include "support/window_picture.hpp"

#include <gtest/gtest.h>

#include <cmath>
#include <cstdlib>
#include <filesystem>
#include <memory>
#include <optional>
#include <string>
#include <vector>

using namespace irr;

namespace
{
// The window, the pixels read back and the indexing in spread() share this size and have to agree.
constexpr int WIDTH = 1024;
constexpr int HEIGHT = 768;

/** The spread of the brightness in a rectangle: 0 for one flat colour. */
double spread(const std::vector<unsigned char>& rgb, const KartSelectionRules::Rect& r)
{
    // The result is the standard deviation, computed from running sums in one pass. Half the
    // pixels at 0 and half at 765 give a mean of 382.5 and a spread of 382.5.
    double sum = 0, sum2 = 0;
    int n = 0;
    // The bounds are clipped to the picture, so a rectangle partly outside it never indexes beyond
    // the buffer.
    for (int y = std::max(0, r.y); y < std::min(HEIGHT, r.y + r.h); y++)
        for (int x = std::max(0, r.x); x < std::min(WIDTH, r.x + r.w); x++, n++)
        {
            // Pixels are three bytes each with no padding between rows: x = 2, y = 1 starts at
            // byte (1024 + 2) * 3 = 3078.
            const unsigned char* p = &rgb[(size_t(y) * WIDTH + x) * 3];
            const double v = p[0] + p[1] + p[2];
            sum += v;
            sum2 += v * v;
        }
    // A rectangle wholly outside the picture has no pixels; returning 0 avoids dividing by zero
    // and counts as flat, so the caller's check fails.
    if (n == 0)
        return 0.0;
    const double mean = sum / n;
    // Rounding can make the variance of a flat area slightly negative, which would turn the square
    // root into NaN.
    return std::sqrt(std::max(0.0, sum2 / n - mean * mean));
}
} // namespace

TEST(KartSelectionPictureTest, FourPanelsShowFourKarts)
{
    if (!std::getenv("DISPLAY"))
        GTEST_SKIP() << "needs an X display";
    const std::string out_dir = std::getenv("QUAVARO_GUI_PICTURES")
                                    ? std::string(std::getenv("QUAVARO_GUI_PICTURES"))
                                    : (std::filesystem::current_path() / "gui_pictures").string();
    TestEnv::WindowPicture picture(WIDTH, HEIGHT, /*reinit_file_manager*/ true);
    ASSERT_TRUE(picture.ok());
    video::IVideoDriver* driver = picture.driver();
    material_manager = new MaterialManager();
    GUIEngine::init(irr_driver->getDevice(), driver, StateManager::get());
    // Being optional, the karts can be released by reset() at a chosen point below, before the
    // material manager is deleted, rather than at the end of the scope.
    std::optional<TestEnv::ShippedKarts> karts_and_constants(std::in_place);
    race_manager = new RaceManager();
    const std::string saved_kart = UserConfigParams::m_default_kart;
    UserConfigParams::m_default_kart = "pim";
    // Remembered so that the clean-up empties the profile list only if it was empty before the
    // test.
    const bool no_players = UserConfigParams::m_all_players.empty();
    if (no_players)
        UserConfigParams::m_all_players.push_back(new PlayerProfile(core::stringw(L"Ann")));

    // The configurations are declared before the devices that point to them, so they are destroyed
    // after them.
    KeyboardConfig kc[2];
    GamepadConfig pc[2] = {GamepadConfig("Pad A", 6, 12), GamepadConfig("Pad B", 6, 12)};
    KeyboardDevice kb0(&kc[0]), kb1(&kc[1]);
    GamePadDevice pad0(0, "Pad A", 6, 12, &pc[0]), pad1(1, "Pad B", 6, 12, &pc[1]);

    KartSelectionScreen* screen = KartSelectionEnv::openKartSelection(true);
    // The order of joining sets the panel numbers: kb0 gets 0, pad0 1, kb1 2 and pad1 3, and
    // chosen[n] below relies on it.
    ASSERT_TRUE(screen->playerJoin(&kb0, true));
    ASSERT_TRUE(screen->playerJoin(&pad0, false));
    ASSERT_TRUE(screen->playerJoin(&kb1, false));
    ASSERT_TRUE(screen->playerJoin(&pad1, false));
    auto* karts = screen->getWidget<GUIEngine::DynamicRibbonWidget>("karts");
    const char* chosen[] = {"pim", "tilly", "bruno", "kessa"};
    for (int n = 0; n < 4; n++)
        ASSERT_TRUE(karts->setSelection(chosen[n], n, true)) << chosen[n];

    std::vector<unsigned char> rgb;
    // Time advances by the step passed to render(), not by a clock: 30 steps of 0.05 s make 1.5 s,
    // five times the slide.
    for (int frame = 0; frame < 30; frame++) // the panels slide in over 300 ms
    {
        driver->beginScene(true, true, video::SColor(255, 0, 0, 0));
        GUIEngine::render(0.05f);
        // The pixels are read before endScene() presents the frame, since the back buffer's
        // content is not dependable afterwards. Each pass overwrites rgb, leaving the last frame
        // for the file and the checks.
        rgb = TestEnv::readBackBuffer(driver, WIDTH, HEIGHT);
        driver->endScene();
    }
    std::filesystem::create_directories(out_dir);
    // With both flags false the image copies the pixels, so rgb keeps its own memory and can still
    // be measured below.
    video::IImage* image = driver->createImageFromData(video::ECF_R8G8B8, core::dimension2du(WIDTH, HEIGHT),
                                                       rgb.data(), false, false);
    ASSERT_NE(nullptr, image);
    const std::string file = out_dir + "/kart_selection_four_players.png";
    EXPECT_TRUE(driver->writeImageToFile(image, file.c_str())) << file;
    image->drop();

    // Every panel arrived in its quarter and its kart view is not one flat colour.
    const KartSelectionRules::Rect area = screen->playersArea();
    for (int n = 0; n < 4; n++)
    {
        PlayerKartWidget* w = screen->m_kart_widgets[n];
        // This holds only once the slide has ended; during it the rectangle lies between start and
        // slot.
        EXPECT_EQ(KartSelectionRules::panelSlot(area, n, 4), w->getRect()) << "panel " << n;
        EXPECT_EQ(chosen[n], w->getKartInternalName());
        // The scale is that of the summed channels, 0 to 765, so a view in a single colour gives 0
        // and fails.
        EXPECT_GT(spread(rgb, w->getLayout().model), 8.0) << "panel " << n << " shows no kart; " << file;
    }

    // The GUI is taken down first, while the race, kart and material managers its screens may use
    // still exist; those then go in the reverse order of their creation.
    GUIEngine::cleanUp();
    GUIEngine::deallocate();
    StateManager::deallocate();
    delete race_manager;
    race_manager = nullptr;
    karts_and_constants.reset();
    delete material_manager;
    material_manager = nullptr;
    if (no_players)
        UserConfigParams::m_all_players.deleteAll();
    UserConfigParams::m_default_kart = saved_kart;
    TestEnv::stopFileManager();
}
