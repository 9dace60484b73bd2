// EventHandler: the GUI's receiver of engine events and of menu actions.
#pragma once

#include "input/input.hpp"

#include <IEventReceiver.h>

namespace GUIEngine
{
/** The device's event receiver: keyboard and gamepad events (and the mouse in a race) go to the
 *  input manager, the engine's log messages to the game's log. The menus' GUI events and focus
 *  navigation are not built yet. */
class EventHandler : public irr::IEventReceiver
{
public:
    virtual ~EventHandler() = default;

    /** The single event handler. */
    static EventHandler* get();
    /** Replaces the single handler (null restores the built-in one; the caller keeps ownership of
     *  what it sets). The tests put a recording handler in place with it. */
    static void set(EventHandler* handler);

    /** Routes an engine event; true when it was consumed (the engine then does nothing more). */
    bool OnEvent(const irr::SEvent& event) override;

    /** Applies a menu action of a device and a player (navigation, activation, cancel); a value
     *  above 21845 counts as pressed. Not built yet: does nothing. */
    virtual void processGUIAction(PlayerAction /*action*/, int /*device_id*/, unsigned int /*value*/,
                                  Input::InputType /*type*/, int /*player_id*/)
    {
    }

    /** Whether input is processed: the GUI engine switches it on at its second update. */
    void setAcceptEvents(bool accept) { m_accept_events = accept; }
    bool acceptsEvents() const { return m_accept_events; }

    /** The last mouse position seen in a race or with a key or gamepad event. */
    int getMouseX() const { return m_mouse_x; }
    int getMouseY() const { return m_mouse_y; }

private:
    bool m_accept_events = false;
    int m_mouse_x = 0;
    int m_mouse_y = 0;
};
} // namespace GUIEngine
