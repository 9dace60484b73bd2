// KeyboardConfig: the keys of one keyboard player, with the default layout.
#pragma once

#include "input/device_config.hpp"

/** One keyboard layout; several players can share the keyboard, each with a configuration. */
class KeyboardConfig : public DeviceConfig
{
public:
    /** Named "Keyboard", enabled, counted as plugged in once, with the default keys. */
    KeyboardConfig();

    /** Overwrites every binding with the default keys (arrows, N, V, backspace, space, B, escape,
     *  return). */
    void setDefaultBinds();

    /** Writes the "keyboard" block of "input.xml". */
    void serialize(std::ostream& stream) const;
};
