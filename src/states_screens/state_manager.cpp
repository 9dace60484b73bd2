// StateManager: not built yet; the single instance, the active players' devices and escape in the
// binding screens.
#include "states_screens/state_manager.hpp"

#include "input/input_device.hpp"
#include "input/input_manager.hpp"

StateManager* StateManager::get()
{
    static StateManager manager;
    return &manager;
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

int StateManager::createActivePlayer(PlayerProfile* profile, InputDevice* device)
{
    m_active_players.push_back(std::make_unique<ActivePlayer>(profile, device));
    const int id = (int)m_active_players.size() - 1;
    m_active_players.back()->setID(id);
    return id;
}

void StateManager::resetActivePlayers()
{
    m_active_players.clear();
}

StateManager::ActivePlayer* StateManager::getActivePlayer(int id) const
{
    return id >= 0 && id < (int)m_active_players.size() ? m_active_players[id].get() : nullptr;
}

PlayerProfile* StateManager::getActivePlayerProfile(int id) const
{
    const ActivePlayer* player = getActivePlayer(id);
    return player ? player->getProfile() : nullptr;
}
