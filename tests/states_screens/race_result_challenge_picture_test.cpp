// The result screen after a won story challenge, in a real window: the player holds Up (the key
// the kart accelerated with) through the whole result animation, the only button keeps its focus
// frame, and a click on it through the engine's own mouse handling opens the reward chest. The
// result screen is kept as a picture for a person to look at.
#include "states_screens/race_result_gui.hpp"

#include "config/player_profile.hpp"
#include "config/qvr_config.hpp"
#include "config/user_config.hpp"
#include "graphics/irr_driver.hpp"
#include "graphics/material_manager.hpp"
#include "guiengine/engine.hpp"
#include "guiengine/event_handler.hpp"
#include "io/file_manager.hpp"
#include "karts/kart_properties_manager.hpp"
#include "progression/challenge.hpp"
#include "progression/challenge_data.hpp"
#include "progression/game_slot.hpp"
#include "progression/grand_prix_manager.hpp"
#include "progression/unlock_manager.hpp"
#include "race/race_manager.hpp"
#include "race/race_test_doubles.hpp"
#include "states_screens/feature_unlocked.hpp"
#include "states_screens/race_gui.hpp"
#include "states_screens/state_manager.hpp"
#include "support/test_env.hpp"
#include "support/window_picture.hpp"
#include "tracks/track_manager.hpp"

#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>
#include <string>
#include <vector>

using namespace irr;
namespace fs = std::filesystem;

namespace
{
/** Takes a picture of the next frame, keeps it under the given name and returns its path. */
fs::path keepPicture(const std::string& name)
{
    for (const auto& entry : fs::directory_iterator(file_manager->getScreenshotDir()))
        fs::remove(entry.path());
    irr_driver->requestScreenshot();
    irr_driver->update(0.05f);
    fs::path picture;
    for (const auto& entry : fs::directory_iterator(file_manager->getScreenshotDir()))
        picture = entry.path();
    if (picture.empty())
        return picture;
    const fs::path kept = fs::temp_directory_path() / "quavaro-test-pictures" / name;
    fs::create_directories(kept.parent_path());
    fs::copy_file(picture, kept, fs::copy_options::overwrite_existing);
    std::printf("picture: %s\n", kept.c_str());
    return kept;
}

/** Draws a frame of a 3-D screen as the game does and keeps it under the given name (the game
 *  takes screenshots of race and menu frames only); returns the kept path. */
fs::path keepScenePicture(const std::string& name)
{
    video::IVideoDriver* driver = irr_driver->getVideoDriver();
    driver->beginScene(true, true, video::SColor(0, 0, 0, 255));
    irr_driver->getSceneManager()->drawAll();
    GUIEngine::render(0.05f);
    const core::dimension2du size = driver->getScreenSize();
    const std::vector<unsigned char> rgb = TestEnv::readBackBuffer(driver, int(size.Width), int(size.Height));
    driver->endScene();
    const fs::path kept = fs::temp_directory_path() / "quavaro-test-pictures" / name;
    fs::create_directories(kept.parent_path());
    if (!TestEnv::savePicture(driver, rgb, int(size.Width), int(size.Height), kept.string()))
        return fs::path();
    std::printf("picture: %s\n", kept.c_str());
    return kept;
}

/** A left click at the point, as the window's mouse gives it to the engine. */
void click(const core::position2di& at)
{
    SEvent mouse{};
    mouse.EventType = EET_MOUSE_INPUT_EVENT;
    mouse.MouseInput.X = at.X;
    mouse.MouseInput.Y = at.Y;
    mouse.MouseInput.Event = EMIE_MOUSE_MOVED;
    irr_driver->getDevice()->postEventFromUser(mouse);
    mouse.MouseInput.Event = EMIE_LMOUSE_PRESSED_DOWN;
    mouse.MouseInput.ButtonStates = EMBSM_LEFT;
    irr_driver->getDevice()->postEventFromUser(mouse);
    mouse.MouseInput.Event = EMIE_LMOUSE_LEFT_UP;
    mouse.MouseInput.ButtonStates = 0;
    irr_driver->getDevice()->postEventFromUser(mouse);
}
} // namespace

TEST(RaceResultChallengePicture, TheRewardButtonKeepsItsFocusUnderAHeldKeyAndAClickOpensTheChest)
{
    if (!std::getenv("DISPLAY"))
        GTEST_SKIP() << "no X display";
    UserConfigParams::m_fullscreen = false;
    {
        TestEnv::WindowPicture window(800, 600, /*reinit_file_manager*/ true);
        ASSERT_TRUE(window.ok());
        GUIEngine::init(irr_driver->getDevice(), irr_driver->getVideoDriver(), StateManager::get());
        GUIEngine::EventHandler::get()->setAcceptEvents(true);
        material_manager = new MaterialManager();
        qvr_config = new QVRConfig();
        qvr_config->load(TestEnv::repositoryDataDir() + "/qvr_config.xml");
        track_manager = new TrackManager();
        track_manager->loadTrackList();
        grand_prix_manager = new GrandPrixManager();
        race_manager = new RaceManager();
        UserConfigParams::m_all_players.push_back(new PlayerProfile(L"Ann"));
        testing::internal::CaptureStderr();
        unlock_manager = new UnlockManager();
        testing::internal::GetCapturedStderr();
        unlock_manager->setCurrentGameSlotId(UserConfigParams::m_all_players[0]->getUniqueId());
        unlock_manager->createSlotsIfNeeded();
        GameSlot* slot = unlock_manager->getCurrentGameSlot();
        ASSERT_NE(nullptr, slot);
        Challenge* meadow = slot->getChallenge("meadow_time");
        ASSERT_NE(nullptr, meadow);
        slot->unlockFeature(meadow, RaceManager::DIFFICULTY_EASY, false);
        ASSERT_EQ(1u, slot->getRecentlyUnlocked().size());

        race_manager->setWorldFactory(RaceManager::MINOR_MODE_TIME_TRIAL, [] { return new RaceDoubles::BareRace(); });
        race_manager->setMinorMode(RaceManager::MINOR_MODE_TIME_TRIAL);
        race_manager->setNumLocalPlayers(1);
        race_manager->setNumPlayers(1);
        race_manager->setPlayerKart(0, RemoteKartInfo(0, "Player", L"Ann", 0));
        race_manager->setNumKarts(1);
        race_manager->setAIKartList({});
        race_manager->setTrack("meadow");
        race_manager->setNumLaps(1);
        race_manager->setMajorMode(RaceManager::MAJOR_MODE_SINGLE);
        race_manager->setDifficulty(RaceManager::DIFFICULTY_EASY);
        race_manager->startNew(false);
        auto* world = static_cast<RaceDoubles::BareRace*>(World::m_world);
        ASSERT_NE(nullptr, world) << race_manager->getStartError();
        world->setRaceGUI(new RaceGUI());
        StateManager::get()->enterGameState();
        world->setPhase(WorldStatus::PHASE_RACE);
        world->finishInOrder({0}, {95.5f});
        world->setPhase(WorldStatus::PHASE_RESULT_DISPLAY);
        world->terminateRace();
        auto* results = dynamic_cast<RaceResultGUI*>(world->getRaceGUI());
        ASSERT_NE(nullptr, results);

        // Up held: every frame of the animation (and a second after it) the key navigates up.
        for (int frame = 0; frame < 80; frame++)
        {
            GUIEngine::EventHandler::get()->processGUIAction(PA_ACCEL, 0, Input::MAX_VALUE, Input::IT_KEYBOARD, 0);
            irr_driver->update(0.05f);
        }
        ASSERT_EQ(RaceResultGUI::RR_WAIT_TILL_END, results->getAnimState());
        GUIEngine::Widget* top = results->getWidget("top");
        ASSERT_NE(nullptr, top);
        ASSERT_TRUE(top->isVisible());
        EXPECT_EQ(top, GUIEngine::getFocusForPlayer(0)) << "the focus frame is on the only button";
        EXPECT_FALSE(keepPicture("race_result_challenge.png").empty());

        // The click goes through the engine's own button, which is removed while it reports it.
        const core::recti box = top->getIrrlichtElement()->getAbsolutePosition();
        click(box.getCenter());
        EXPECT_EQ(nullptr, World::m_world) << "the finished race is gone";
        ASSERT_FALSE(StateManager::get()->getMenuStack().empty());
        EXPECT_EQ("feature_unlocked.qvrgui", StateManager::get()->getMenuStack().back());
        // The chest scene runs its first frames.
        for (int frame = 0; frame < 5; frame++)
            irr_driver->update(0.05f);
        FeatureUnlockedCutScene* scene = FeatureUnlockedCutScene::getInstance();
        EXPECT_EQ(scene, GUIEngine::getCurrentScreen());

        // The chest holds the trophy and the track the 8 points open ("seaside", the track of
        // two challenges), each once.
        const auto& contents = scene->getContents();
        ASSERT_EQ(2u, contents.size());
        EXPECT_NE(-1, contents[0]->m_message.find(L"8 points"));
        EXPECT_NE(-1, contents[1]->m_message.find(L"You unlocked track"));
        // The first press of continue ends the animation: the messages show, the lowest clear
        // of the continue button and the highest below the title.
        scene->continueButtonPressed();
        EXPECT_EQ(scene, GUIEngine::getCurrentScreen());
        GUIEngine::Widget* button = scene->getWidget("continue");
        ASSERT_NE(nullptr, button);
        const int fh = GUIEngine::getFontHeight();
        ASSERT_GT(fh, 0);
        EXPECT_LE(scene->messageTop(1) + fh, button->m_y) << "the last message runs under the button";
        EXPECT_EQ(fh + 10, scene->messageTop(1) - scene->messageTop(0));
        EXPECT_GE(scene->messageTop(0), 600 / 10) << "the first message runs into the title";
        EXPECT_FALSE(keepScenePicture("reward_chest.png").empty());

        StateManager::get()->resetActivePlayers();
        GUIEngine::cleanUp();
        delete unlock_manager;
        unlock_manager = nullptr;
        delete race_manager;
        race_manager = nullptr;
        delete grand_prix_manager;
        grand_prix_manager = nullptr;
        delete track_manager;
        track_manager = nullptr;
        delete qvr_config;
        qvr_config = nullptr;
        delete material_manager;
        material_manager = nullptr;
        UserConfigParams::m_all_players.deleteAll();
        GUIEngine::deallocate();
        GUIEngine::EventHandler::deallocate();
        StateManager::deallocate();
        TestEnv::stopFileManager();
    }
    UserConfigParams::m_fullscreen.revertToDefaults();
}
