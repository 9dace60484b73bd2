// The result screen drawn in a window: after a race of four karts the table shows four rows, the
// player's in red, and the buttons appear; the picture is kept for a person to look at.
#include "states_screens/race_result_gui.hpp"

#include "config/user_config.hpp"
#include "config/qvr_config.hpp"
#include "graphics/irr_driver.hpp"
#include "graphics/material_manager.hpp"
#include "guiengine/engine.hpp"
#include "guiengine/widgets/icon_button_widget.hpp"
#include "io/file_manager.hpp"
#include "progression/grand_prix_data.hpp"
#include "race/race_manager.hpp"
#include "race/race_test_doubles.hpp"
#include "states_screens/race_gui.hpp"
#include "states_screens/state_manager.hpp"
#include "support/test_env.hpp"
#include "support/window_picture.hpp"

#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>
#include <string>

using namespace irr;
namespace fs = std::filesystem;

namespace
{
/** Counts the pixels of an image area whose colour passes a test. */
template <typename Pred> int countPixels(video::IImage* image, const core::recti& area, Pred pred)
{
    int n = 0;
    for (s32 y = area.UpperLeftCorner.Y; y < area.LowerRightCorner.Y; y++)
        for (s32 x = area.UpperLeftCorner.X; x < area.LowerRightCorner.X; x++)
            n += pred(image->getPixel((u32)x, (u32)y)) ? 1 : 0;
    return n;
}
} // namespace

TEST(RaceResultPicture, FourRowsWithThePlayersInRedAndTheButtonsBelow)
{
    if (!std::getenv("DISPLAY"))
        GTEST_SKIP() << "no X display";
    const std::string data = TestEnv::repositoryDataDir();
    UserConfigParams::m_fullscreen = false;
    fs::path picture;
    {
        TestEnv::WindowPicture window(800, 600, /*reinit_file_manager*/ true);
        ASSERT_TRUE(window.ok());
        GUIEngine::init(irr_driver->getDevice(), irr_driver->getVideoDriver(), StateManager::get());
        material_manager = new MaterialManager();
        race_manager = new RaceManager();
        race_manager->setWorldFactory(RaceManager::MINOR_MODE_NORMAL_RACE,
                                      [] { return new RaceDoubles::BareRace(); });
        race_manager->setNumLocalPlayers(1);
        race_manager->setNumPlayers(1);
        race_manager->setPlayerKart(0, RemoteKartInfo(0, "Player", L"Ann", 0));
        race_manager->setNumKarts(4);
        race_manager->setAIKartList({"Pim", "Kessa", "Bruno"});
        race_manager->setTrack("meadow");
        race_manager->setNumLaps(1);
        race_manager->setMajorMode(RaceManager::MAJOR_MODE_SINGLE);
        race_manager->startNew(false);
        auto* world = static_cast<RaceDoubles::BareRace*>(World::m_world);
        world->setRaceGUI(new RaceGUI());
        StateManager::get()->enterGameState();
        world->setPhase(WorldStatus::PHASE_RACE);
        world->finishInOrder({1, 3, 0, 2}, {58.25f, 61.5f, 63.0f, 70.75f});
        world->setPhase(WorldStatus::PHASE_RESULT_DISPLAY);
        world->terminateRace();
        auto* results = dynamic_cast<RaceResultGUI*>(world->getRaceGUI());
        ASSERT_NE(nullptr, results);

        // The rows scroll in; fire ends the animation and the buttons come.
        for (int frame = 0; frame < 10; frame++)
            irr_driver->update(0.05f);
        results->nextPhase();
        for (int frame = 0; frame < 5; frame++)
            irr_driver->update(0.05f);
        EXPECT_EQ(RaceResultGUI::RR_WAIT_TILL_END, results->getAnimState());
        irr_driver->requestScreenshot();
        irr_driver->update(0.05f);

        // The screenshot is the only picture in the screenshot folder.
        for (const auto& entry : fs::directory_iterator(file_manager->getScreenshotDir()))
            picture = entry.path();
        ASSERT_FALSE(picture.empty()) << "no screenshot in " << file_manager->getScreenshotDir();
        video::IImage* image = irr_driver->getVideoDriver()->createImageFromFile(picture.string().c_str());
        ASSERT_NE(nullptr, image);
        const int table_top = (int)results->getRows()[0].m_pos_y;
        const int row = (int)results->getRowHeight();
        const auto red = [](video::SColor c) { return c.getRed() > 200 && c.getGreen() < 60 && c.getBlue() < 60; };
        const auto white = [](video::SColor c) {
            return c.getRed() > 220 && c.getGreen() > 220 && c.getBlue() > 220;
        };
        // Row 2 (the player, second) is red; rows 1, 3 and 4 are white text.
        for (int r = 0; r < 4; r++)
        {
            SCOPED_TRACE("row " + std::to_string(r + 1));
            const core::recti area(40, table_top + r * row, 440, table_top + r * row + row);
            if (r == 1)
                EXPECT_GT(countPixels(image, area, red), 20);
            else
            {
                EXPECT_GT(countPixels(image, area, white), 20);
                EXPECT_EQ(0, countPixels(image, area, red));
            }
        }
        image->drop();
        // Kept for a look: the screenshot folder goes with the test's game folders.
        const fs::path kept = fs::temp_directory_path() / "quavaro-test-pictures" / "race_result.png";
        fs::create_directories(kept.parent_path());
        fs::copy_file(picture, kept, fs::copy_options::overwrite_existing);
        std::printf("result screen picture: %s\n", kept.c_str());

        delete World::m_world;
        delete race_manager;
        race_manager = nullptr;
        delete material_manager;
        material_manager = nullptr;
        GUIEngine::cleanUp();
        GUIEngine::deallocate();
        StateManager::deallocate();
        TestEnv::stopFileManager();
    }
    UserConfigParams::m_fullscreen.revertToDefaults();
}

TEST(RaceResultPicture, FiveKartsOfAGrandPrixEndInFiveRowsBesideTheProgressColumn)
{
    if (!std::getenv("DISPLAY"))
        GTEST_SKIP() << "no X display";
    UserConfigParams::m_fullscreen = false;
    fs::path picture;
    {
        TestEnv::WindowPicture window(800, 600, /*reinit_file_manager*/ true);
        ASSERT_TRUE(window.ok());
        GUIEngine::init(irr_driver->getDevice(), irr_driver->getVideoDriver(), StateManager::get());
        material_manager = new MaterialManager();
        // The points of each place come from the game constants.
        qvr_config = new QVRConfig();
        qvr_config->load(TestEnv::repositoryDataDir() + "/qvr_config.xml");
        race_manager = new RaceManager();
        race_manager->setWorldFactory(RaceManager::MINOR_MODE_NORMAL_RACE,
                                      [] { return new RaceDoubles::BareRace(); });
        race_manager->setMinorMode(RaceManager::MINOR_MODE_NORMAL_RACE);
        race_manager->setNumLocalPlayers(1);
        race_manager->setNumPlayers(1);
        race_manager->setPlayerKart(0, RemoteKartInfo(0, "Player", L"Ann", 0));
        race_manager->setNumKarts(5);
        race_manager->setAIKartList({"Pim", "Kessa", "Bruno", "Tilly"});
        race_manager->setMajorMode(RaceManager::MAJOR_MODE_GRAND_PRIX);
        race_manager->setGrandPrix(GrandPrixData("five", "Five", {"meadow", "meadow", "meadow", "meadow", "meadow"},
                                                 {1, 1, 1, 1, 1}, {}));
        race_manager->setTrack("meadow");
        race_manager->setNumLaps(1);
        race_manager->startNew(false);
        auto* world = static_cast<RaceDoubles::BareRace*>(World::m_world);
        ASSERT_NE(nullptr, world) << race_manager->getStartError();
        world->setRaceGUI(new RaceGUI());
        StateManager::get()->enterGameState();
        world->setPhase(WorldStatus::PHASE_RACE);
        // The karts finish in another order than they started in: the standings change.
        world->finishInOrder({4, 2, 1, 0, 3}, {58.25f, 61.5f, 63.0f, 70.75f, 72.0f});
        world->setPhase(WorldStatus::PHASE_RESULT_DISPLAY);
        world->terminateRace();
        auto* results = dynamic_cast<RaceResultGUI*>(world->getRaceGUI());
        ASSERT_NE(nullptr, results);

        // The race result, the old standings, the count and the re-sort, each to its end.
        for (int state = 0; state < 8 && results->getAnimState() != RaceResultGUI::RR_WAIT_TILL_END; state++)
        {
            for (int frame = 0; frame < 4; frame++)
                irr_driver->update(0.05f);
            results->nextPhase();
        }
        for (int frame = 0; frame < 5; frame++)
            irr_driver->update(0.05f);
        ASSERT_EQ(RaceResultGUI::RR_WAIT_TILL_END, results->getAnimState());
        irr_driver->requestScreenshot();
        irr_driver->update(0.05f);
        for (const auto& entry : fs::directory_iterator(file_manager->getScreenshotDir()))
            picture = entry.path();
        ASSERT_FALSE(picture.empty()) << "no screenshot in " << file_manager->getScreenshotDir();
        video::IImage* image = irr_driver->getVideoDriver()->createImageFromFile(picture.string().c_str());
        ASSERT_NE(nullptr, image);

        // One row of text per kart, one row height apart from the table's top; the player's is red.
        const int top = (int)results->getTableY();
        const int row = (int)results->getRowHeight();
        ASSERT_GT(top, 0);
        const auto red = [](video::SColor c) { return c.getRed() > 200 && c.getGreen() < 60 && c.getBlue() < 60; };
        const auto white = [](video::SColor c) {
            return c.getRed() > 220 && c.getGreen() > 220 && c.getBlue() > 220;
        };
        int red_rows = 0;
        for (int r = 0; r < 5; r++)
        {
            SCOPED_TRACE("row " + std::to_string(r + 1));
            const core::recti area(40, top + r * row, 500, top + r * row + row);
            const int reds = countPixels(image, area, red);
            EXPECT_GT(reds + countPixels(image, area, white), 20) << "an empty row";
            red_rows += reds > 20 ? 1 : 0;
        }
        EXPECT_EQ(1, red_rows) << "the player's row, and only it, is red";
        // Nothing of the table is drawn above its top.
        const core::recti above(40, 0, 500, top);
        EXPECT_EQ(0, countPixels(image, above, red)) << "a row runs above the table";
        image->drop();
        // The five progress pictures stand under their title (a line of the table's font at the
        // table's top) and above the buttons.
        const auto& icons = results->getGPProgressWidgets();
        ASSERT_EQ(5u, icons.size());
        EXPECT_GE(icons[0]->m_y, top + GUIEngine::getFontHeight()) << "the first picture covers the progress title";
        for (const char* id : {"top", "middle", "bottom"})
            EXPECT_LE(icons.back()->m_y + icons.back()->m_h, results->getWidget(id)->m_y) << id;
        const fs::path kept = fs::temp_directory_path() / "quavaro-test-pictures" / "race_result_gp5.png";
        fs::create_directories(kept.parent_path());
        fs::copy_file(picture, kept, fs::copy_options::overwrite_existing);
        std::printf("result screen picture: %s\n", kept.c_str());

        delete World::m_world;
        delete race_manager;
        race_manager = nullptr;
        delete qvr_config;
        qvr_config = nullptr;
        delete material_manager;
        material_manager = nullptr;
        GUIEngine::cleanUp();
        GUIEngine::deallocate();
        StateManager::deallocate();
        TestEnv::stopFileManager();
    }
    UserConfigParams::m_fullscreen.revertToDefaults();
}
