// InputDevice: one source of player input (the keyboard under one layout, or one gamepad).
#pragma once

#include "states_screens/state_manager.hpp"

#include <string>

class DeviceConfig;

enum DeviceKind
{
    DK_KEYBOARD = 0,
    DK_GAMEPAD = 1
};

/** The base of KeyboardDevice and GamePadDevice; no virtual functions, the kind tells them apart.
 *  The device manager owns the devices; a device belongs to at most one active player. */
class InputDevice
{
public:
    DeviceKind getKind() const { return m_kind; }
    /** The active player the device belongs to, or null while it is free. */
    StateManager::ActivePlayer* getPlayer() const { return m_player; }
    /** Attaches the device to a player; null detaches it. */
    void setPlayer(StateManager::ActivePlayer* player) { m_player = player; }
    DeviceConfig* getConfiguration() const { return m_configuration; }
    const std::string& getName() const { return m_name; }

protected:
    explicit InputDevice(DeviceKind kind) : m_kind(kind) {}

    DeviceKind m_kind;
    StateManager::ActivePlayer* m_player = nullptr;
    /** Not owned: the device manager owns every configuration. */
    DeviceConfig* m_configuration = nullptr;
    std::string m_name;
};
