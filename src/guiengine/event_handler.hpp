// EventHandler: the GUI's receiver of engine events and of menu actions (not built yet).
#pragma once

#include "input/input.hpp"

namespace GUIEngine
{
/** Not built yet: the menu-action entry that the input manager calls. */
class EventHandler
{
public:
    virtual ~EventHandler() = default;

    /** The single event handler. */
    static EventHandler* get();
    /** Replaces the single handler (null restores the built-in one; the caller keeps ownership of
     *  what it sets). The tests put a recording handler in place with it. */
    static void set(EventHandler* handler);

    /** Applies a menu action of a device and a player (navigation, activation, cancel); a value
     *  above 21845 counts as pressed. Not built yet: does nothing. */
    virtual void processGUIAction(PlayerAction /*action*/, int /*device_id*/, unsigned int /*value*/,
                                  Input::InputType /*type*/, int /*player_id*/)
    {
    }
};
} // namespace GUIEngine
