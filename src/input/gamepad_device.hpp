// GamePadDevice: one connected gamepad, with the dead zone, the first-value rule and axis release.
#pragma once

#include "input/input_device.hpp"
#include "input/input_manager.hpp"

#include <vector>

class GamepadConfig;

/** A connected joystick under the configuration of its name. Beyond the look-up it ignores the
 *  centre of each axis (the dead zone), ignores an axis until it once reports a value different
 *  from its first one (a trigger at rest, a broken axis), and during a race releases the action of
 *  a side when its axis returns to the centre or flips over, so that no kart keeps steering after
 *  the stick was let go. */
class GamePadDevice : public InputDevice
{
public:
    /** The half-width of the axis centre that counts as released, in raw units. */
    static constexpr int DEAD_ZONE = 2000;
    /** The buttons one engine joystick event reports. */
    static constexpr int MAX_BUTTONS = 32;
    /** The virtual axes of the hat. */
    static constexpr int HAT_AXIS_X = 100;
    static constexpr int HAT_AXIS_Y = 101;

    GamePadDevice(int irr_index, const std::string& name, int axis_count, int button_count,
                  GamepadConfig* configuration);

    int getIrrIndex() const { return m_irr_index; }
    int getAxisCount() const { return m_axis_count; }
    int getButtonCount() const { return m_button_count; }
    int getDeadZone() const { return m_dead_zone; }

    /** The remembered state of a button; false for a button outside 0 to 31. */
    bool isButtonPressed(int button) const;
    /** Remembers a button's state; a button outside 0 to 31 is ignored. */
    void setButtonPressed(int button, bool pressed);

    /** During a race, releases (value 0) the first game-or-menu action bound to that side of the
     *  axis for the player's kart. */
    void resetAxisDirection(int axis, Input::AxisDirection direction, StateManager::ActivePlayer* player);

    /** Filters one raw value and maps it to an action; `value` may be rewritten by a full-range
     *  binding. `player` is the device's player or null (no dead zone and no release then). */
    bool processAndMapInput(Input::InputType type, int id, int* value, InputManager::InputDriverMode mode,
                            StateManager::ActivePlayer* player, PlayerAction* action);

private:
    /** The index of an axis in the per-axis state (the hat's two axes after the pad's own), or -1
     *  for an axis the pad does not have. */
    int axisSlot(int axis) const;

    bool m_button_pressed[MAX_BUTTONS] = {};
    std::vector<Input::AxisDirection> m_prev_axis_direction;
    std::vector<int> m_first_axis_value;
    std::vector<bool> m_axis_moved;
    int m_dead_zone = DEAD_ZONE;
    int m_irr_index;
    int m_axis_count;
    int m_button_count;
};
