// The reward chest, the podium and the lose scene drawn in a window: each picture shows its own
// backdrop at the top (the nebula, the village's roofs, the cloudy sky) and the scene's models
// below, and is kept for a person to look at.
#include "states_screens/feature_unlocked.hpp"
#include "states_screens/grand_prix_lose.hpp"
#include "states_screens/grand_prix_win.hpp"

#include "config/qvr_config.hpp"
#include "config/user_config.hpp"
#include "graphics/irr_driver.hpp"
#include "graphics/material_manager.hpp"
#include "guiengine/engine.hpp"
#include "io/file_manager.hpp"
#include "karts/kart_properties.hpp"
#include "karts/kart_properties_manager.hpp"
#include "progression/unlock_manager.hpp"
#include "race/race_manager.hpp"
#include "states_screens/main_menu_screen.hpp"
#include "states_screens/state_manager.hpp"
#include "support/test_env.hpp"
#include "support/window_picture.hpp"

#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>
#include <functional>
#include <string>

using namespace irr;
namespace fs = std::filesystem;

namespace
{
struct Stats
{
    int distinct_rows = 0; // rows of the lower half whose middle pixel differs from the row above
    video::SColor top;     // the average colour of the band below the title
};

Stats look(video::IImage* image)
{
    Stats s;
    const u32 w = image->getDimension().Width, h = image->getDimension().Height;
    u32 r = 0, g = 0, b = 0, n = 0;
    for (u32 y = h / 10; y < h / 5; y += 2)
        for (u32 x = 0; x < w; x += 4)
        {
            const video::SColor c = image->getPixel(x, y);
            r += c.getRed();
            g += c.getGreen();
            b += c.getBlue();
            n++;
        }
    s.top = video::SColor(255, r / n, g / n, b / n);
    for (u32 y = h / 2 + 1; y < h; y++)
        s.distinct_rows += image->getPixel(w / 2, y) != image->getPixel(w / 2, y - 1) ? 1 : 0;
    return s;
}

/** Draws `frames` frames of 0.1 s, then one more as the game draws a 3-D screen (the game itself
 *  takes no screenshot of these: a request waits for the next race or menu frame), read back
 *  before it is shown; returns the picture's path. */
fs::path picture(int frames)
{
    for (const auto& entry : fs::directory_iterator(file_manager->getScreenshotDir()))
        fs::remove(entry.path());
    for (int i = 0; i < frames; i++)
        irr_driver->update(0.1f);
    video::IVideoDriver* driver = irr_driver->getVideoDriver();
    driver->beginScene(true, true, video::SColor(0, 0, 0, 255));
    irr_driver->getSceneManager()->drawAll();
    GUIEngine::render(0.1f);
    const core::dimension2du size = driver->getScreenSize();
    const std::vector<unsigned char> rgb =
        TestEnv::readBackBuffer(driver, int(size.Width), int(size.Height));
    driver->endScene();
    const fs::path path = fs::path(file_manager->getScreenshotDir()) / "scene.png";
    return TestEnv::savePicture(driver, rgb, int(size.Width), int(size.Height), path.string()) ? path
                                                                                              : fs::path();
}
} // namespace

TEST(UnlockScenesPicture, TheChestThePodiumAndTheGarageAreDrawnUnderTheirSkies)
{
    if (!std::getenv("DISPLAY"))
        GTEST_SKIP() << "no X display";
    const std::string data = TestEnv::repositoryDataDir();
    UserConfigParams::m_fullscreen = false;
    const fs::path kept_dir = fs::temp_directory_path() / "quavaro-test-pictures";
    fs::create_directories(kept_dir);
    {
        TestEnv::WindowPicture window(800, 600, /*reinit_file_manager*/ true);
        ASSERT_TRUE(window.ok());
        GUIEngine::init(irr_driver->getDevice(), irr_driver->getVideoDriver(), StateManager::get());
        material_manager = new MaterialManager();
        qvr_config = new QVRConfig();
        qvr_config->load(data + "/qvr_config.xml");
        kart_properties_manager = new KartPropertiesManager();
        kart_properties_manager->unloadAllKarts();
        KartPropertiesManager::addKartSearchDir(data + "/karts/");
        kart_properties_manager->loadAllKarts(false);
        ASSERT_GE(kart_properties_manager->getNumberOfKarts(), 3u);
        race_manager = new RaceManager();
        unlock_manager = new UnlockManager();
        StateManager::get()->resetAndGoToScreen(MainMenuScreen::getInstance());
        const std::string k0 = kart_properties_manager->getKartById(0)->getIdent();
        const std::string k1 = kart_properties_manager->getKartById(1)->getIdent();
        const std::string k2 = kart_properties_manager->getKartById(2)->getIdent();

        struct Shot
        {
            const char* name;
            std::function<void()> show;
            int frames;
            std::function<bool(video::SColor)> sky;
        };
        const Shot shots[] = {
            {"unlock_chest",
             [] {
                 FeatureUnlockedCutScene* s = FeatureUnlockedCutScene::getInstance();
                 s->addTrophy(RaceManager::DIFFICULTY_HARD);
                 StateManager::get()->pushScreen(s);
             },
             55, [](video::SColor c) { return c.getBlue() > c.getGreen() + 20; }}, // purple nebula
            {"gp_win",
             [&] {
                 StateManager::get()->pushScreen(GrandPrixWin::getInstance());
                 const std::string karts[3] = {k0, k1, k2};
                 GrandPrixWin::getInstance()->setKarts(karts);
             },
             // The camera looks down onto the podium: the village's red roofs and plastered
             // walls fill the top, warmer than the sky.
             140, [](video::SColor c) { return c.getRed() > c.getBlue(); }},
            {"gp_lose",
             [&] {
                 StateManager::get()->pushScreen(GrandPrixLose::getInstance());
                 GrandPrixLose::getInstance()->setKarts({k0, k1});
             },
             60, [](video::SColor c) { return c.getBlue() > c.getRed() + 20; }},
        };
        for (const Shot& shot : shots)
        {
            SCOPED_TRACE(shot.name);
            shot.show();
            const fs::path taken = picture(shot.frames);
            ASSERT_FALSE(taken.empty()) << "no screenshot in " << file_manager->getScreenshotDir();
            video::IImage* image = irr_driver->getVideoDriver()->createImageFromFile(taken.string().c_str());
            ASSERT_NE(nullptr, image);
            const Stats stats = look(image);
            image->drop();
            EXPECT_TRUE(shot.sky(stats.top)) << "top colour " << stats.top.getRed() << " " << stats.top.getGreen()
                                             << " " << stats.top.getBlue();
            EXPECT_GT(stats.distinct_rows, 40) << "models drawn in the lower half, not one flat colour";
            fs::copy_file(taken, kept_dir / (std::string(shot.name) + ".png"), fs::copy_options::overwrite_existing);
            std::printf("scene picture: %s\n", (kept_dir / (std::string(shot.name) + ".png")).c_str());
            StateManager::get()->resetAndGoToScreen(MainMenuScreen::getInstance());
        }

        GUIEngine::cleanUp();
        delete unlock_manager;
        unlock_manager = nullptr;
        delete race_manager;
        race_manager = nullptr;
        kart_properties_manager->unloadAllKarts();
        delete kart_properties_manager;
        kart_properties_manager = nullptr;
        delete qvr_config;
        qvr_config = nullptr;
        delete material_manager;
        material_manager = nullptr;
        GUIEngine::deallocate();
        StateManager::deallocate();
        TestEnv::stopFileManager();
    }
    UserConfigParams::m_fullscreen.revertToDefaults();
}
