// KeyboardDevice: the keyboard under one keyboard configuration.
#pragma once

#include "input/input_device.hpp"
#include "input/input_manager.hpp"

class KeyboardConfig;

/** The keyboard as used by one player: the keys of its configuration. */
class KeyboardDevice : public InputDevice
{
public:
    /** The device of a configuration that the device manager owns; named "Keyboard". */
    explicit KeyboardDevice(KeyboardConfig* configuration);

    /** The action of a key: the game bindings in the in-game mode, the menu bindings in every
     *  other mode. Returns whether a binding matched. */
    bool processAndMapInput(int key_id, InputManager::InputDriverMode mode, PlayerAction* action);
};
