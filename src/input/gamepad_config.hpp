// GamepadConfig: the bindings shared by every gamepad of one name, with the default layout.
#pragma once

#include "input/device_config.hpp"

/** The configuration of one kind of gamepad, matched to joysticks by the name the system reports. */
class GamepadConfig : public DeviceConfig
{
public:
    /** For a newly found joystick: its name and counts, enabled, default bindings. */
    GamepadConfig(const std::string& name, int axis_count, int button_count);
    /** From the current "gamepad" element of "input.xml": its "name" (empty, with a message,
     *  when missing) and "enabled" (true exactly for "true"; missing means true); default
     *  bindings, which the action elements that follow then change. */
    explicit GamepadConfig(Binding::Reader* reader);

    /** Overwrites every binding with the default layout: stick axes 0 and 1, buttons 0 to 5. */
    void setDefaultBinds();

    int getAxisCount() const { return m_axis_count; }
    int getButtonCount() const { return m_button_count; }

    /** The name on a line of its own, then every action's display text. */
    irr::core::stringw toString() const;

    /** Writes the "gamepad" block of "input.xml"; the name is escaped, so that any name the
     *  system reports reads back unchanged. */
    void serialize(std::ostream& stream) const;

private:
    int m_axis_count = 0;
    int m_button_count = 0;
};
