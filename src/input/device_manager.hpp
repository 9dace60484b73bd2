// DeviceManager: owns every input configuration and keeps them in "input.xml".
#pragma once

#include "input/binding.hpp"
#include "input/gamepad_config.hpp"
#include "input/keyboard_config.hpp"
#include "utils/no_copy.hpp"
#include "utils/ptr_vector.hpp"

#include <IEventReceiver.h>
#include <irrArray.h>

#include <functional>
#include <string>

/** Owns the keyboard and gamepad configurations, reads them from and writes them to "input.xml"
 *  in the user's config folder, and matches connected joysticks to gamepad configurations. */
class DeviceManager : public NoCopy
{
public:
    /** Fills the list with the joysticks connected now; returns false when none can be asked for.
     *  By default the engine device of `irr_driver` is asked (`activateJoysticks`). */
    using JoystickSource = std::function<bool(irr::core::array<irr::SJoystickInfo>& joysticks)>;

    DeviceManager();
    ~DeviceManager();

    /** (Re)builds every configuration: reads "input.xml", adds a default keyboard configuration
     *  when none was read, finds or creates a configuration for each connected joystick. When a
     *  configuration was created the file is written. Returns whether one was created. */
    bool initialize();
    /** Deletes every configuration. */
    void shutdown();

    /** Finds the configuration of a joystick by its name: the last one of that name wins (false);
     *  without one a new configuration is created and appended (true). */
    bool getConfigForGamepad(int irr_index, const irr::core::stringc& name, GamepadConfig** config);

    int getKeyboardConfigCount() const { return (int)m_keyboard_configs.size(); }
    KeyboardConfig* getKeyboardConfig(int i) { return m_keyboard_configs.get(i); }
    int getGamepadConfigCount() const { return (int)m_gamepad_configs.size(); }
    GamepadConfig* getGamepadConfig(int i) { return m_gamepad_configs.get(i); }

    /** The joysticks the engine reported at the last initialisation. */
    const irr::core::array<irr::SJoystickInfo>& getIrrlichtGamepads() const { return m_irrlicht_gamepads; }

    /** Appends the configurations of "input.xml" to the lists. Returns false only when the file's
     *  version is not 1 (the player is told to re-configure the keys); a missing file reads as
     *  nothing. */
    bool deserialize();
    /** The same from an open reader (the file, or any other source of the same text). */
    bool deserialize(Binding::Reader* reader);
    /** Writes every configuration to "input.xml" through a temporary file, so that a failed write
     *  keeps the old file; a failure is reported on the standard error stream. */
    void serialize();
    /** The text serialize() writes. */
    std::string serializeToString() const;

    /** The path of "input.xml". */
    static std::string getInputConfigPath();

    /** Replaces how joysticks are found (tests give a fixed list); an empty function restores the
     *  engine's. */
    static void setJoystickSource(JoystickSource source);

private:
    PtrVector<KeyboardConfig, OWNING> m_keyboard_configs;
    PtrVector<GamepadConfig, OWNING> m_gamepad_configs;
    irr::core::array<irr::SJoystickInfo> m_irrlicht_gamepads;
};
