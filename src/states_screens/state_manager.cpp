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
