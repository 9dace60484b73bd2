// KeyboardDevice: mapping keys through the keyboard configuration.
#include "input/keyboard_device.hpp"

#include "input/keyboard_config.hpp"

KeyboardDevice::KeyboardDevice(KeyboardConfig* configuration) : InputDevice(DK_KEYBOARD)
{
    // Must be non-null and stay alive as long as keys are mapped, since each lookup goes through
    // it.
    m_configuration = configuration;
    m_name = "Keyboard";
}

bool KeyboardDevice::processAndMapInput(int key_id, InputManager::InputDriverMode mode, PlayerAction* action)
{
    // The default layout binds some keys twice, such as 0x26, so the mode decides which lookup
    // answers.
    if (mode == InputManager::IDM_IN_GAME)
        return m_configuration->getGameAction(Input::IT_KEYBOARD, key_id, nullptr, action);
    return m_configuration->getMenuAction(Input::IT_KEYBOARD, key_id, nullptr, action);
}
