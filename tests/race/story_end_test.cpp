// The end of the story, without a window: the final challenge won on its track leads from the
// result screen to the end cutscene, and the end of the cutscene to the credits over the main menu
// with the victory music; leaving the credits gives them the title music back.
#include "race_world_env.hpp"
#include "states_screens/race_gui_test_env.hpp"

#include "audio/music_information.hpp"
#include "audio/music_manager.hpp"
#include "config/player_profile.hpp"
#include "config/qvr_config.hpp"
#include "guiengine/engine.hpp"
#include "guiengine/widget.hpp"
#include "progression/challenge_data.hpp"
#include "progression/game_slot.hpp"
#include "progression/grand_prix_manager.hpp"
#include "progression/unlock_manager.hpp"
#include "race/cutscene_world.hpp"
#include "states_screens/credits.hpp"
#include "states_screens/race_result_gui.hpp"
#include "states_screens/state_manager.hpp"
#include "tracks/track.hpp"
#include "tracks/track_manager.hpp"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace
{
double g_now = 100.0;
double scriptedTime()
{
    return g_now;
}

/** The GUI engine's environment of the window-less device with the recording fonts, the shipped
 *  tracks, materials and challenges, the music manager (OpenAL's null device), and Ann as the
 *  current player of the story. Races are driven by rail drivers at fixed speeds. */
class StoryEnd : public HudTest::Env
{
protected:
    void SetUp() override
    {
        Env::SetUp();
        GUIEngine::Private::g_env = irr_driver->getDevice()->getGUIEnvironment();
        GUIEngine::Private::g_state_manager = StateManager::get();
        qvr_config = new QVRConfig();
        qvr_config->load(TestEnv::repositoryDataDir() + "/qvr_config.xml");
        material_manager->loadMaterial();
        track_manager = new TrackManager();
        track_manager->loadTrackList();
        UserConfigParams::m_sfx = false;
        UserConfigParams::m_music = true;
        testing::internal::CaptureStderr();
        music_manager = new MusicManager();
        testing::internal::GetCapturedStderr();
        race_manager->setWorldFactory(RaceManager::MINOR_MODE_NORMAL_RACE, [] { return new RaceWorldEnv::TestRace(); });
        RaceWorldEnv::TestRace::rail = true;
        RaceWorldEnv::TestRace::speeds.clear();
        m_player = new PlayerProfile(L"Ann");
        UserConfigParams::m_all_players.push_back(m_player);
        grand_prix_manager = new GrandPrixManager();
        testing::internal::CaptureStderr();
        new UnlockManager();
        testing::internal::GetCapturedStderr();
        unlock_manager->setCurrentGameSlotId(m_player->getUniqueId());
        unlock_manager->createSlotsIfNeeded();
        g_now = 100.0;
    }
    void TearDown() override
    {
        delete World::m_world;
        World::m_world = nullptr;
        GUIEngine::setCurrentScreen(nullptr);
        GUIEngine::clearScreenCache();
        StateManager::deallocate();
        GUIEngine::Private::g_env = nullptr;
        GUIEngine::Private::g_state_manager = nullptr;
        delete unlock_manager;
        unlock_manager = nullptr;
        delete grand_prix_manager;
        grand_prix_manager = nullptr;
        UserConfigParams::m_all_players.deleteAll();
        delete music_manager;
        music_manager = nullptr;
        delete track_manager;
        track_manager = nullptr;
        delete qvr_config;
        qvr_config = nullptr;
        UserConfigParams::m_sfx.revertToDefaults();
        UserConfigParams::m_music.revertToDefaults();
        RaceWorldEnv::TestRace::rail = false;
        RaceWorldEnv::TestRace::speeds.clear();
        Env::TearDown();
    }

    static GameSlot* slot() { return unlock_manager->getCurrentGameSlot(); }

    PlayerProfile* m_player = nullptr;
};
} // namespace

TEST_F(StoryEnd, WinningTheFinalChallengeLeadsThroughTheEndCutsceneToTheCreditsWithTheVictoryMusic)
{
    // The final challenge as the overworld's orb and the progress files name it.
    const ChallengeData* final_challenge = unlock_manager->getChallenge("emberhold");
    ASSERT_NE(nullptr, final_challenge) << "no shipped challenge \"emberhold\"";
    ASSERT_NE(nullptr, slot()->getChallenge("emberhold"));

    // Started as the challenge dialog starts it, at easy: Ann against the boss on emberhold.
    slot()->setCurrentChallenge("emberhold");
    final_challenge->setRace(RaceManager::DIFFICULTY_EASY);
    race_manager->setNumPlayers(1);
    race_manager->setPlayerKart(0, RemoteKartInfo(0, "pim", L"Ann", 0));
    race_manager->setAIKartList({"zorvek"});
    RaceWorldEnv::TestRace::speeds = {20.0f, 40.0f}; // the computer's kart first, Ann's faster
    StateManager::get()->enterGameState();
    race_manager->startNew(false);
    ASSERT_NE(nullptr, World::m_world) << race_manager->getStartError();
    ASSERT_EQ("emberhold", World::m_world->getTrack()->getIdent());
    for (int frame = 0; frame < 60 * 600 && World::m_world &&
                        World::m_world->getPhase() < WorldStatus::PHASE_RESULT_DISPLAY;
         frame++)
        World::updateCurrentWorld(1.0f / 60.0f);
    ASSERT_NE(nullptr, World::m_world);
    ASSERT_EQ(WorldStatus::PHASE_RESULT_DISPLAY, World::m_world->getPhase()) << "the race did not end";
    ASSERT_EQ(1, World::m_world->getPlayerKart(0)->getPosition());
    ASSERT_EQ(1u, slot()->getRecentlyUnlocked().size());
    EXPECT_EQ("emberhold", slot()->getRecentlyUnlocked()[0]->getId());

    // The result table runs to its end; its only button leads on.
    auto* results = dynamic_cast<RaceResultGUI*>(World::m_world->getRaceGUI());
    ASSERT_NE(nullptr, results);
    results->nextPhase();
    results->onUpdate(0.01f);
    results->onUpdate(0.01f);
    GUIEngine::Widget* top = results->getWidget("top");
    ASSERT_NE(nullptr, top);
    EXPECT_TRUE(top->isActivated());
    EXPECT_EQ(L"You completed a challenge!", std::wstring(top->getText().c_str()));
    results->eventCallback(top, "top", 0);

    // Not the reward chest: the end cutscene, alone.
    auto* cutscene = dynamic_cast<CutsceneWorld*>(World::m_world);
    ASSERT_NE(nullptr, cutscene) << "no end cutscene: " << race_manager->getStartError() << " / "
                                 << StateManager::get()->getMenuStack().back();
    EXPECT_EQ("endcutscene", cutscene->getTrack()->getIdent());
    EXPECT_EQ((std::vector<std::string>{"endcutscene"}), cutscene->getParts());
    EXPECT_TRUE(slot()->getRecentlyUnlocked().empty());
    EXPECT_EQ(GUIEngine::GAME, StateManager::get()->getGameState());
    cutscene->setRealTimeSource(scriptedTime);
    const double duration = cutscene->getDuration();
    ASSERT_GT(duration, 0.0);

    // Frames of 1/25 s of the scripted clock until the cutscene has played to its end.
    for (int i = 0; i < (int)((duration + 5.0) * 25.0) && World::m_world == cutscene; i++)
    {
        g_now += 0.04;
        World::updateCurrentWorld(0.04f);
    }
    EXPECT_EQ(nullptr, World::m_world) << "the end cutscene did not end";
    EXPECT_EQ((std::vector<std::string>{"main.qvrgui", "credits.qvrgui"}), StateManager::get()->getMenuStack());
    EXPECT_EQ(GUIEngine::MENU, StateManager::get()->getGameState());
    CreditsScreen* credits = CreditsScreen::getInstance();
    EXPECT_TRUE(credits->m_is_victory_music);
    MusicInformation* victory = music_manager->getMusicInformation("win_theme.music");
    ASSERT_NE(nullptr, victory);
    EXPECT_EQ(victory, music_manager->getCurrentMusic()) << "the credits after the end play another music";

    // Back to the main menu; the credits shown from there play the title music.
    StateManager::get()->escapePressed();
    EXPECT_EQ((std::vector<std::string>{"main.qvrgui"}), StateManager::get()->getMenuStack());
    EXPECT_FALSE(credits->m_is_victory_music);
    StateManager::get()->pushScreen(credits);
    EXPECT_NE(victory, music_manager->getCurrentMusic());
    EXPECT_NE(nullptr, music_manager->getCurrentMusic());
}
