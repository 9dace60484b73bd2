// StateManager: the single instance, the active players' devices and the game's reactions to the
// screen stack.
#include "states_screens/state_manager.hpp"

#include "audio/music_manager.hpp"
#include "audio/sfx_manager.hpp"
#include "config/user_config.hpp"
#include "graphics/irr_driver.hpp"
#include "guiengine/modaldialog.hpp"
#include "guiengine/screen.hpp"
#include "input/input_device.hpp"
#include "input/input_manager.hpp"
#include "main_loop.hpp"
#include "race/profile_world.hpp"
#include "race/race_manager.hpp"
#include "race/world.hpp"
#include "utils/vec3.hpp"

#include <cstdio>

namespace
{
// Ties input, pointer, sound, music and the main loop to the screen stack, and owns the local
// players. The players sit in an owning vector where the index doubles as the id, so adding or
// removing one renumbers them. A player and its device point at each other, and setDevice()
// changes both ends together. The reactions to game state, escape and screen changes test the
// global managers for null before using them.
StateManager* g_state_manager = nullptr;
} // namespace

StateManager* StateManager::get()
{
    if (g_state_manager == nullptr)
        g_state_manager = new StateManager();
    return g_state_manager;
}

void StateManager::deallocate()
{
    delete g_state_manager;
    // Without this reset the next get() would hand out the deleted object instead of creating a
    // new one.
    g_state_manager = nullptr;
}

bool StateManager::throttleFPS() const
{
    if (getGameState() == GUIEngine::GAME)
        return false;
    const GUIEngine::Screen* screen = GUIEngine::getCurrentScreen();
    return screen == nullptr || screen->throttleFPS();
}

int StateManager::createActivePlayer(PlayerProfile* profile, InputDevice* device)
{
    // Taken before the push, so the old size is the new player's index: with two players present
    // the third gets 2.
    const int index = (int)m_active_players.size();
    m_active_players.push_back(new ActivePlayer(profile, device));
    updateActivePlayerIDs();
    return index;
}

StateManager::ActivePlayer* StateManager::getActivePlayer(int index)
{
    if (index < 0 || index >= (int)m_active_players.size())
    {
        std::fprintf(stderr, "getActivePlayer(): id out of bounds\n");
        return nullptr;
    }
    return m_active_players.get(index);
}

void StateManager::removeActivePlayer(int index)
{
    if (index < 0 || index >= (int)m_active_players.size())
    {
        std::fprintf(stderr, "removeActivePlayer(): id out of bounds\n");
        return;
    }
    m_active_players.erase(index);
    // Removing index 0 of three players turns the former 1 and 2 into 0 and 1, so an index kept
    // from before the call may now mean another player.
    updateActivePlayerIDs();
}

void StateManager::updateActivePlayerIDs()
{
    for (unsigned int i = 0; i < m_active_players.size(); i++)
        m_active_players[i]->setID((int)i);
}

PlayerProfile* StateManager::getActivePlayerProfile(int index)
{
    // The range check and its report happen in getActivePlayer(); its null is passed on as a null
    // profile.
    ActivePlayer* player = getActivePlayer(index);
    return player ? player->getProfile() : nullptr;
}

void StateManager::resetActivePlayers()
{
    // Every device lets go of its player before any player is deleted.
    for (unsigned int i = 0; i < m_active_players.size(); i++)
        m_active_players[i]->setDevice(nullptr);
    // The destructors call setDevice(nullptr) once more, which finds no device left and changes
    // nothing.
    m_active_players.deleteAll();
}

void StateManager::onGameStateChange(GUIEngine::GameState new_state)
{
    if (new_state == GUIEngine::GAME)
    {
        // The overworld reacts to mouse clicks: the pointer stays there.
        if (irr_driver != nullptr &&
            !(race_manager != nullptr && race_manager->getMinorMode() == RaceManager::MINOR_MODE_OVERWORLD))
            irr_driver->hidePointer();
        if (input_manager != nullptr)
            input_manager->setMode(InputManager::IDM_IN_GAME);
        // The listener reset and the menu music below are skipped when a race starts.
        return;
    }
    if (irr_driver != nullptr)
        irr_driver->showPointer();
    if (input_manager != nullptr)
        input_manager->setMode(InputManager::IDM_MENU);
    if (sfx_manager != nullptr)
        sfx_manager->positionListener(Vec3(0, 0, 0), Vec3(0, 1, 0));
    // The screen still shown is the one before the change; the next one starts its own music.
    GUIEngine::Screen* screen = GUIEngine::getCurrentScreen();
    // INGAME_MENU starts nothing here; onTopMostScreenChanged() picks getInGameMenuMusic() for
    // that state.
    if (new_state == GUIEngine::MENU && screen != nullptr && music_manager != nullptr)
        music_manager->startMusic(screen->getMusic(), true);
}

void StateManager::escapePressed()
{
    // Tested before the plain dialog case, because here the dialog is dismissed outright and the
    // input mode is set back as well.
    if (input_manager != nullptr && (input_manager->isInMode(InputManager::IDM_SENSE_KEYBOARD) ||
                                     input_manager->isInMode(InputManager::IDM_SENSE_GAMEPAD)))
    {
        GUIEngine::ModalDialog::dismiss();
        input_manager->setMode(InputManager::IDM_MENU);
        return;
    }
    if (GUIEngine::ModalDialog::isADialogActive())
    {
        // The dialog decides: the base closes it.
        GUIEngine::ModalDialog::getCurrent()->escapePressed();
        return;
    }
    if (getGameState() == GUIEngine::GAME)
    {
        World* world = World::m_world;
        // Escape is swallowed without a world, during the result display and in profile mode;
        // returning also keeps popMenu() below from running in the GAME state.
        if (world == nullptr || world->getPhase() == WorldStatus::PHASE_RESULT_DISPLAY ||
            ProfileWorld::isProfileMode())
            return;
        // The world decides: the pause menu, or a cutscene skipping to its end.
        world->escapePressed();
        return;
    }
    GUIEngine::Screen* screen = GUIEngine::getCurrentScreen();
    // The screen's return value decides: on false the screen stays on the stack.
    if (screen != nullptr && screen->onEscapePressed())
        popMenu();
}

void StateManager::onStackEmptied()
{
    GUIEngine::cleanUp();
    GUIEngine::deallocate();
    if (main_loop != nullptr)
        main_loop->abort();
}

void StateManager::onTopMostScreenChanged()
{
    // The screen switches the GUI log reports reach a redirected output at once.
    if (UserConfigParams::logGUI())
        std::fflush(stdout);
    GUIEngine::Screen* screen = GUIEngine::getCurrentScreen();
    if (screen == nullptr || music_manager == nullptr)
        return;
    // Stays null in the GAME state or when the screen names no music, and then no new music is
    // started.
    MusicInformation* music = nullptr;
    if (getGameState() == GUIEngine::MENU)
        music = screen->getMusic();
    else if (getGameState() == GUIEngine::INGAME_MENU)
        music = screen->getInGameMenuMusic();
    if (music != nullptr)
        music_manager->startMusic(music, true);
}

StateManager::ActivePlayer::ActivePlayer(PlayerProfile* profile, InputDevice* device) : m_profile(profile)
{
    // m_device is already null through its default initialiser, so setDevice() has nothing to
    // detach and only attaches.
    setDevice(device);
}

StateManager::ActivePlayer::~ActivePlayer()
{
    setDevice(nullptr);
}

void StateManager::ActivePlayer::setDevice(InputDevice* device)
{
    // The device may have gone to another player meanwhile: if A and then B take the same device,
    // it points at B, and A letting go must not cut B's link.
    if (m_device != nullptr && m_device->getPlayer() == this)
        m_device->setPlayer(nullptr);
    m_device = device;
    if (m_device != nullptr)
        m_device->setPlayer(this);
}
