// OptionsScreenInput2: the key-binding screen of one device configuration (not built yet).
#pragma once

#include "guiengine/screen.hpp"
#include "input/input.hpp"

/** Not built yet: the binding sensor's hand-over. */
class OptionsScreenInput2 : public GUIEngine::Screen, public GUIEngine::ScreenSingleton<OptionsScreenInput2>
{
public:
    OptionsScreenInput2() : Screen("options_device.qvrgui") {}
    /** Binds the sensed key, button or axis to the action being edited, closes the prompt, sets
     *  the menu mode and saves the bindings. Not built yet: only leaves the sensing mode. */
    virtual void gotSensedInput(const Input& sensed);
};
