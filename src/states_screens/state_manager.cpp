// StateManager: not built yet; the single instance, the active players' devices and escape in the
// binding screens.
#include "states_screens/state_manager.hpp"

#include "guiengine/screen.hpp"
#include "input/input_device.hpp"
#include "input/input_manager.hpp"

namespace
{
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
    ActivePlayer* player = new ActivePlayer(profile, device);
    const int index = (int)m_active_players.size();
    player->setID(index);
    m_active_players.push_back(player);
    return index;
}

StateManager::ActivePlayer* StateManager::getActivePlayer(int index)
{
    if (index < 0 || index >= (int)m_active_players.size())
        return nullptr;
    return m_active_players.get(index);
}

PlayerProfile* StateManager::getActivePlayerProfile(int index)
{
    ActivePlayer* player = getActivePlayer(index);
    return player ? player->getProfile() : nullptr;
}

void StateManager::resetActivePlayers()
{
    m_active_players.deleteAll();
}

void StateManager::onGameStateChange(GUIEngine::GameState new_state)
{
    if (input_manager != nullptr)
        input_manager->setMode(new_state == GUIEngine::GAME ? InputManager::IDM_IN_GAME
                                                            : InputManager::IDM_MENU);
}

void StateManager::escapePressed()
{
    if (input_manager != nullptr && (input_manager->isInMode(InputManager::IDM_SENSE_KEYBOARD) ||
                                     input_manager->isInMode(InputManager::IDM_SENSE_GAMEPAD)))
        input_manager->setMode(InputManager::IDM_MENU);
}

StateManager::ActivePlayer::ActivePlayer(PlayerProfile* profile, InputDevice* device) : m_profile(profile)
{
    setDevice(device);
}

StateManager::ActivePlayer::~ActivePlayer()
{
    setDevice(nullptr);
}

void StateManager::ActivePlayer::setDevice(InputDevice* device)
{
    if (m_device != nullptr && m_device->getPlayer() == this)
        m_device->setPlayer(nullptr);
    m_device = device;
    if (m_device != nullptr)
        m_device->setPlayer(this);
}
