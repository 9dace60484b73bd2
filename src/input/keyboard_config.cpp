// KeyboardConfig: the default keys and the "keyboard" block of "input.xml".
#include "input/keyboard_config.hpp"

KeyboardConfig::KeyboardConfig() : DeviceConfig(CONFIG_KIND_KEYBOARD)
{
    m_name = "Keyboard";
    m_plugged = 1;
    setDefaultBinds();
}

void KeyboardConfig::setDefaultBinds()
{
    // Engine key codes: the arrows, N, V, backspace, space, B, escape and return.
    const int keys[PA_COUNT] = {0x25, 0x27, 0x26, 0x28, 0x4E, 0x56, 0x08, 0x20,
                                0x42, 0x1B, 0x26, 0x28, 0x25, 0x27, 0x0D, 0x08};
    for (int n = 0; n < PA_COUNT; n++)
        setBinding(static_cast<PlayerAction>(n), Input::IT_KEYBOARD, keys[n]);
}

void KeyboardConfig::serialize(std::ostream& stream) const
{
    stream << "<keyboard>\n\n";
    DeviceConfig::serialize(stream);
    stream << "</keyboard>\n\n\n";
}
