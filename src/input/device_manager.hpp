// DeviceManager: owns every input configuration and device, keeps the configurations in "input.xml"
// and turns raw input into a device, a player and an action.
#pragma once

#include "input/binding.hpp"
#include "input/gamepad_config.hpp"
#include "input/gamepad_device.hpp"
#include "input/input_manager.hpp"
#include "input/keyboard_config.hpp"
#include "input/keyboard_device.hpp"
#include "states_screens/state_manager.hpp"
#include "utils/no_copy.hpp"
#include "utils/ptr_vector.hpp"

#include <IEventReceiver.h>
#include <irrArray.h>

#include <functional>
#include <string>

/** How devices are tied to players. */
enum PlayerAssignMode
{
    /** Devices belong to no player; every mapped input has no player. */
    ASSIGN_NONE = 0,
    /** Players are being gathered: a free device that selects or fires joins as a new player. */
    ASSIGN_DETECT_NEW = 1,
    /** Devices keep their players; input of a free device has no player. */
    ASSIGN_FIXED = 2
};

/** Owns the keyboard and gamepad configurations and devices, reads the configurations from and
 *  writes them to "input.xml" in the user's config folder, matches connected joysticks to gamepad
 *  configurations, and decides which player a device's input belongs to. Owned by the input
 *  manager. */
class DeviceManager : public NoCopy
{
public:
    /** Fills the list with the joysticks connected now; returns false when none can be asked for.
     *  By default the engine device of `irr_driver` is asked (`activateJoysticks`). */
    using JoystickSource = std::function<bool(irr::core::array<irr::SJoystickInfo>& joysticks)>;

    DeviceManager();
    ~DeviceManager();

    /** (Re)builds every configuration and device: reads "input.xml", adds a default keyboard
     *  configuration when none was read, makes one keyboard device per keyboard configuration,
     *  finds or creates a configuration for each connected joystick and makes its device. When a
     *  configuration was created the file is written. Returns whether one was created. */
    bool initialize();
    /** Deletes every device (detaching it from its player first) and every configuration. */
    void shutdown();

    void setAssignMode(PlayerAssignMode mode);
    PlayerAssignMode getAssignMode() const { return m_assign_mode; }
    /** While set, all mapped input belongs to this player (null clears it). */
    void setOnlyPlayer(StateManager::ActivePlayer* player) { m_only_player = player; }
    /** While set, input without a menu binding is looked up again in the game bindings, with
     *  fire turned into select (the kart selection screens). */
    void setGameKeysInMenus(bool on) { m_game_keys_in_menus = on; }

    /** The first gamepad device with that engine index, or null. */
    GamePadDevice* getGamePadFromIrrID(int irr_index) const;
    /** The first keyboard device whose configuration binds the key, or null. */
    KeyboardDevice* getKeyboardFromBtnID(int key_id) const;

    /** The keyboard pass of translateInput alone (no fallback, no latest-device update). */
    KeyboardDevice* mapKeyboardInput(int key_id, InputManager::InputDriverMode mode,
                                     StateManager::ActivePlayer** player, PlayerAction* action);
    /** The gamepad pass of translateInput alone (no fallback, no latest-device update). */
    GamePadDevice* mapGamepadInput(Input::InputType type, int irr_index, int id, int axis_direction,
                                   int* value, InputManager::InputDriverMode mode,
                                   StateManager::ActivePlayer** player, PlayerAction* action);
    /**
     * Turns one raw input into the acting player and action. For keys `device_id` is the typed
     * character, for sticks the engine's joystick index. `value` may be rewritten by a full-range
     * binding. A device whose value goes beyond half the full scale becomes the latest used one.
     * Returns whether an action was found.
     */
    bool translateInput(Input::InputType type, int device_id, int button_id, int axis_direction, int* value,
                        InputManager::InputDriverMode mode, StateManager::ActivePlayer** player,
                        PlayerAction* action);

    /** The device that last gave a strong input, else the first keyboard device (or null). */
    InputDevice* getLatestUsedDevice() const;
    void clearLatestUsedDevice() { m_latest_used_device = nullptr; }

    /** Appends a device; the manager owns it from then on. */
    void addKeyboard(KeyboardDevice* device) { m_keyboards.push_back(device); }
    void addGamepad(GamePadDevice* device) { m_gamepads.push_back(device); }
    /** Appends a keyboard configuration with the default keys and a device for it. */
    void addEmptyKeyboard();
    /** Deletes the devices that use the configuration (detaching them from their players), then
     *  the configuration. Returns false, deleting no configuration, when it is not one of ours. */
    bool deleteConfig(DeviceConfig* config);

    /** Finds the configuration of a joystick by its name: the last one of that name wins (false);
     *  without one a new configuration is created and appended (true). */
    bool getConfigForGamepad(int irr_index, const irr::core::stringc& name, GamepadConfig** config);

    int getKeyboardCount() const { return (int)m_keyboards.size(); }
    KeyboardDevice* getKeyboard(int i) const { return m_keyboards.get(i); }
    int getGamePadCount() const { return (int)m_gamepads.size(); }
    GamePadDevice* getGamePad(int i) const { return m_gamepads.get(i); }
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
    /** Detaches the device from its player and forgets it as the latest used one. */
    void forgetDevice(InputDevice* device);

    PtrVector<KeyboardDevice, OWNING> m_keyboards;
    PtrVector<GamePadDevice, OWNING> m_gamepads;
    PtrVector<KeyboardConfig, OWNING> m_keyboard_configs;
    PtrVector<GamepadConfig, OWNING> m_gamepad_configs;
    irr::core::array<irr::SJoystickInfo> m_irrlicht_gamepads;
    /** Not owned. */
    InputDevice* m_latest_used_device = nullptr;
    PlayerAssignMode m_assign_mode = ASSIGN_NONE;
    /** Not owned. */
    StateManager::ActivePlayer* m_only_player = nullptr;
    bool m_game_keys_in_menus = false;
};
