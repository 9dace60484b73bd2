// GamepadConfig: the default gamepad layout and the "gamepad" block of "input.xml".
#include "input/gamepad_config.hpp"

#include "utils/string_utils.hpp"

#include <iostream>

// Builds the bindings for one gamepad name, from a joystick just found or from a "gamepad"
// element, and writes them back as such an element. Both constructors end in setDefaultBinds, so
// every action has a binding before anything else changes one. The name, the enabled flag and the
// bindings live in the DeviceConfig base; this class adds the two counts.
GamepadConfig::GamepadConfig(const std::string& name, int axis_count, int button_count)
    : DeviceConfig(CONFIG_KIND_GAMEPAD), m_axis_count(axis_count), m_button_count(button_count)
{
    m_name = name;
    setDefaultBinds();
}

// The counts stay 0, as they are not read from the element. A null reader acts like an element
// without attributes.
GamepadConfig::GamepadConfig(Binding::Reader* reader) : DeviceConfig(CONFIG_KIND_GAMEPAD)
{
    const std::optional<std::string> name = reader ? Binding::getAttribute(reader, L"name") : std::nullopt;
    if (!name)
        std::cout << "ERROR: Unnamed joystick in config file" << std::endl;
    else
        m_name = *name;
    const std::optional<std::string> enabled =
        reader ? Binding::getAttribute(reader, L"enabled") : std::nullopt;
    // The comparison is exact: "True" or "1" disables the pad.
    m_enabled = !enabled || *enabled == "true";
    setDefaultBinds();
}

// Menu actions reuse driving inputs: button 3 is both PA_RESCUE and PA_MENU_CANCEL, and the input
// mode decides which applies.
void GamepadConfig::setDefaultBinds()
{
    const Input::InputType AXIS = Input::IT_STICKMOTION, BUTTON = Input::IT_STICKBUTTON;
    const Input::AxisDirection NEG = Input::AD_NEGATIVE, POS = Input::AD_POSITIVE, NONE = Input::AD_NEUTRAL;
    setBinding(PA_STEER_LEFT, AXIS, 0, NEG);
    setBinding(PA_STEER_RIGHT, AXIS, 0, POS);
    setBinding(PA_ACCEL, AXIS, 1, NEG);
    setBinding(PA_BRAKE, AXIS, 1, POS);
    setBinding(PA_NITRO, BUTTON, 1, NONE);
    setBinding(PA_DRIFT, BUTTON, 2, NONE);
    setBinding(PA_RESCUE, BUTTON, 3, NONE);
    setBinding(PA_FIRE, BUTTON, 0, NONE);
    setBinding(PA_LOOK_BACK, BUTTON, 4, NONE);
    setBinding(PA_PAUSE_RACE, BUTTON, 5, NONE);
    setBinding(PA_MENU_UP, AXIS, 1, NEG);
    setBinding(PA_MENU_DOWN, AXIS, 1, POS);
    setBinding(PA_MENU_LEFT, AXIS, 0, NEG);
    setBinding(PA_MENU_RIGHT, AXIS, 0, POS);
    setBinding(PA_MENU_SELECT, BUTTON, 0, NONE);
    setBinding(PA_MENU_CANCEL, BUTTON, 3, NONE);
}

irr::core::stringw GamepadConfig::toString() const
{
    irr::core::stringw text(m_name.c_str());
    text += L"\n";
    text += DeviceConfig::toString();
    return text;
}

void GamepadConfig::serialize(std::ostream& stream) const
{
    // The flag is written as the word the reading constructor compares with.
    stream << "<gamepad name =\"" << StringUtils::escapeXmlAttribute(m_name) << "\" enabled=\"" << (m_enabled ? "true" : "false")
           << "\">\n\n";
    DeviceConfig::serialize(stream);
    stream << "</gamepad>\n\n\n";
}
