// Test helpers of the menu tests: the shipped data with the GUI engine on a null device, the
// game's state manager, player profiles and an optional running race.
#pragma once

#include "config/player_profile.hpp"
#include "config/user_config.hpp"
#include "graphics/irr_driver.hpp"
#include "guiengine/engine.hpp"
#include "guiengine/event_handler.hpp"
#include "guiengine/modaldialog.hpp"
#include "guiengine/screen.hpp"
#include "input/input_manager.hpp"
#include "main_loop.hpp"
#include "progression/unlock_manager.hpp"
#include "race/race_manager.hpp"
#include "race/world.hpp"
#include "states_screens/state_manager.hpp"
#include "support/game_dirs.hpp"
#include "support/test_env.hpp"

#include <gtest/gtest.h>

#include <filesystem>
#include <memory>
#include <string>

namespace MenuTest
{
/** A world that only has a phase: enough for pausing, resuming and the pause menu's filters. */
class PhaseWorld : public World
{
public:
    int m_ended_early = 0;
    void endRaceEarly() override { m_ended_early++; }
};

/** The menus over the shipped data: file manager, GUI engine on the null device, the game's
 *  state manager, a main loop, the unlock manager and a race manager; player profiles are added
 *  by the tests and removed afterwards. */
class MenuFixture : public ::testing::Test
{
protected:
    void SetUp() override
    {
        TestEnv::startFileManager();
        GUIEngine::Private::g_env = irr_driver->getGUI();
        GUIEngine::Private::g_driver = irr_driver->getVideoDriver();
        GUIEngine::Private::g_state_manager = StateManager::get();
        for (int i = 0; i < GUIEngine::MAX_PLAYER_COUNT; i++)
            GUIEngine::Private::g_focus_for_player[i] = nullptr;
        main_loop = new MainLoop();
        unlock_manager = new UnlockManager();
        race_manager = new RaceManager();
        UserConfigParams::m_default_player = L"";
        UserConfigParams::m_internet_status = 2;
    }
    void TearDown() override
    {
        GUIEngine::ModalDialog::dismiss();
        if (World::m_world == m_world.get())
            World::m_world = nullptr;
        m_world.reset();
        StateManager::get()->resetActivePlayers();
        GUIEngine::cleanUp();
        GUIEngine::deallocate();
        StateManager::deallocate();
        GUIEngine::Private::g_env = nullptr;
        GUIEngine::Private::g_driver = nullptr;
        GUIEngine::Private::g_state_manager = nullptr;
        GUIEngine::EventHandler::deallocate();
        delete input_manager;
        input_manager = nullptr;
        delete race_manager;
        race_manager = nullptr;
        delete unlock_manager;
        unlock_manager = nullptr;
        delete main_loop;
        main_loop = nullptr;
        UserConfigParams::m_all_players.deleteAll();
        UserConfigParams::m_default_player = L"";
        UserConfigParams::m_default_kart.revertToDefaults();
        TestEnv::stopFileManager();
    }

    PlayerProfile* addProfile(const wchar_t* name, bool guest = false)
    {
        PlayerProfile* profile = new PlayerProfile(name);
        profile->setGuestAccount(guest);
        UserConfigParams::m_all_players.push_back(profile);
        return profile;
    }

    /** A race in the given phase, with the GUI in the game state. */
    PhaseWorld* startRace(WorldStatus::Phase phase = WorldStatus::PHASE_RACE)
    {
        m_world = std::make_unique<PhaseWorld>();
        World::m_world = m_world.get();
        m_world->setPhase(phase);
        StateManager::get()->enterGameState();
        return m_world.get();
    }

    /** One world update with no time passing: pending pause and resume requests take effect. */
    void settleWorld() { m_world->updateWorld(0.0f); }

    /** The menu stack, bottom first, joined with spaces. */
    static std::string stack()
    {
        std::string out;
        for (const std::string& name : StateManager::get()->getMenuStack())
            out += (out.empty() ? "" : " ") + name;
        return out;
    }

    TestEnv::ScopedEnv m_no_display{"DISPLAY", std::nullopt};
    TestEnv::GameDirs m_dirs{std::filesystem::path(TestEnv::repositoryDataDir()).parent_path().string()};
    std::unique_ptr<PhaseWorld> m_world;
};
} // namespace MenuTest
