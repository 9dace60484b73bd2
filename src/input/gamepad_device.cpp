// GamePadDevice: filtering raw axis values and releasing the side an axis left.
#include "input/gamepad_device.hpp"

#include "guiengine/abstract_state_manager.hpp"
#include "input/gamepad_config.hpp"
#include "karts/abstract_kart.hpp"
#include "karts/controllers/controller.hpp"

#include <iostream>

// Turns the raw values of one joystick into player actions, remembering for each axis the side
// last taken, the first value and whether it has moved. processAndMapInput filters a value, has
// resetAxisDirection release a side that was left, then asks the configuration for a game or menu
// action. Negative counts become 0, so the three vectors, indexed through axisSlot, hold at least
// the two hat entries. The configuration must not be null, as it is used without a check.
GamePadDevice::GamePadDevice(int irr_index, const std::string& name, int axis_count, int button_count,
                             GamepadConfig* configuration)
    : InputDevice(DK_GAMEPAD), m_irr_index(irr_index), m_axis_count(axis_count < 0 ? 0 : axis_count),
      m_button_count(button_count < 0 ? 0 : button_count)
{
    m_configuration = configuration;
    m_name = name;
    // The pad's own axes, then the hat's two virtual axes.
    m_prev_axis_direction.assign(m_axis_count + 2, Input::AD_NEUTRAL);
    // Here -1 stands for "no value seen yet".
    m_first_axis_value.assign(m_axis_count + 2, -1);
    m_axis_moved.assign(m_axis_count + 2, false);
}

// With 6 axes, 0 to 5 map to themselves, 100 to 6 and 101 to 7. The result -1 must not be used as
// an index.
int GamePadDevice::axisSlot(int axis) const
{
    if (axis >= 0 && axis < m_axis_count)
        return axis;
    if (axis == HAT_AXIS_X || axis == HAT_AXIS_Y)
        return m_axis_count + (axis - HAT_AXIS_X);
    return -1;
}

bool GamePadDevice::isButtonPressed(int button) const
{
    return button >= 0 && button < MAX_BUTTONS && m_button_pressed[button];
}

void GamePadDevice::setButtonPressed(int button, bool pressed)
{
    if (button >= 0 && button < MAX_BUTTONS)
        m_button_pressed[button] = pressed;
}

void GamePadDevice::resetAxisDirection(int axis, Input::AxisDirection direction,
                                       StateManager::ActivePlayer* player)
{
    if (StateManager::get()->getGameState() != GUIEngine::GAME)
        return;
    AbstractKart* kart = player ? player->getKart() : nullptr;
    if (kart == nullptr)
    {
        std::cerr << "Error, trying to reset axis for an unknown player\n";
        return;
    }
    // Game actions have the lower numbers, so for a side shared by PA_ACCEL (2) and PA_MENU_UP
    // (10) the search stops at PA_ACCEL.
    for (int n = 0; n < PA_COUNT; n++)
    {
        const Binding& b = m_configuration->getBinding(n);
        if (b.getType() == Input::IT_STICKMOTION && b.getId() == axis && b.getDirection() == direction)
        {
            if (Controller* controller = kart->getController())
                controller->action(static_cast<PlayerAction>(n), 0);
            return;
        }
    }
}

bool GamePadDevice::processAndMapInput(Input::InputType type, int id, int* value,
                                       InputManager::InputDriverMode mode, StateManager::ActivePlayer* player,
                                       PlayerAction* action)
{
    if (!m_configuration->isEnabled())
        return false;

    if (type == Input::IT_STICKMOTION)
    {
        // Axis numbers come from the engine: only the pad's own axes and the hat's virtual axes
        // 100 and 101 are tracked.
        const int slot = axisSlot(id);
        if (slot < 0)
            return false;
        const int v = *value;
        Input::AxisDirection& side = m_prev_axis_direction[slot];

        // An axis that flips over releases the side it left first.
        if (player != nullptr)
        {
            if (v < 0 && side == Input::AD_POSITIVE)
                resetAxisDirection(id, Input::AD_POSITIVE, player);
            else if (v > 0 && side == Input::AD_NEGATIVE)
                resetAxisDirection(id, Input::AD_NEGATIVE, player);
        }
        // A value of 0 keeps the old side, so the dead-zone step below still knows which action to
        // release.
        if (v > 0)
            side = Input::AD_POSITIVE;
        else if (v < 0)
            side = Input::AD_NEGATIVE;

        // An axis stays silent until it reports something other than its first value.
        if (!m_axis_moved[slot])
        {
            // A trigger resting at -32768 stores that value and stays silent while it repeats; the
            // first different value sets the flag.
            if (m_first_axis_value[slot] == -1)
                m_first_axis_value[slot] = v;
            else if (v != m_first_axis_value[slot])
                m_axis_moved[slot] = true;
        }

        // The bounds are exclusive: 1999 is still the centre, 2000 is not. This comes after the
        // first-value check so that centred readings count there too.
        if (player != nullptr && v > -m_dead_zone && v < m_dead_zone)
        {
            if (side == Input::AD_NEGATIVE)
                resetAxisDirection(id, Input::AD_NEGATIVE, player);
            else if (side == Input::AD_POSITIVE)
                resetAxisDirection(id, Input::AD_POSITIVE, player);
            side = Input::AD_NEUTRAL;
            return false;
        }
        if (!m_axis_moved[slot])
            return false;
    }

    if (mode == InputManager::IDM_IN_GAME)
        return m_configuration->getGameAction(type, id, value, action);
    // Menus need more than half of full scale: 16384 is ignored, 16385 acts. A button release,
    // with value 0, therefore maps to nothing here.
    if (*value > Input::MAX_VALUE / 2 || *value < -Input::MAX_VALUE / 2)
        return m_configuration->getMenuAction(type, id, value, action);
    return false;
}
