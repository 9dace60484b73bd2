// EventHandler: the GUI's receiver of engine events and of menu actions, with focus navigation.
#pragma once

#include "guiengine/widget.hpp"
#include "input/input.hpp"

#include <IEventReceiver.h>

#include <string>

namespace GUIEngine
{
/**
 * The one receiver of the device's events. Keyboard and gamepad events (and the mouse in a race)
 * go to the input manager, which turns them into player actions; in the menus the mouse goes to
 * the engine's GUI environment, whose element events (clicks, hovering, focus) come back here and
 * go to the widgets, the open dialog and the current screen; the engine's log lines go to the
 * game's log. The player actions the input manager sends back in the menus (`processGUIAction`)
 * move each player's focus, press left and right, activate the focused widget and go back.
 * Input is ignored until the GUI engine's second update (`setAcceptEvents`). Main thread only.
 */
class EventHandler : public irr::IEventReceiver
{
public:
    virtual ~EventHandler() = default;

    /** The single event handler, created on first use. */
    static EventHandler* get();
    /** Deletes the single handler; the next `get` creates a new one. */
    static void deallocate();
    /** Replaces the single handler (null goes back to the game's own; the caller keeps ownership
     *  of what it sets). The tests put a recording handler in place with it. */
    static void set(EventHandler* handler);

    /** Routes an engine event; true when it was consumed (the engine then does nothing more). */
    bool OnEvent(const irr::SEvent& event) override;

    /** Applies a menu action of a device and a player (navigation, left and right, activation,
     *  back); a value above 21845 counts as pressed. */
    virtual void processGUIAction(PlayerAction action, int device_id, unsigned int value,
                                  Input::InputType type, int player_id);

    /** The activation path shared by clicks and the select action. */
    EventPropagation onWidgetActivated(Widget* w, const int player_id);
    /** Offers a widget event to the open dialog and, unless it blocks it, to the current screen. */
    void sendEventToUser(Widget* widget, const std::string& name, const int player_id);

    /** Moves the player's focus to the previous or next focusable widget (wrapping around). */
    void navigateUp(const int player_id, Input::InputType type, const bool pressed);
    void navigateDown(const int player_id, Input::InputType type, const bool pressed);

    /** Whether input is processed: the GUI engine switches it on at its second update. */
    void setAcceptEvents(bool accept) { m_accept_events = accept; }
    bool acceptsEvents() const { return m_accept_events; }

    /** The last mouse position seen in a race or with a key or gamepad event. */
    irr::core::vector2d<int> getMousePosition() const { return m_mouse_pos; }
    int getMouseX() const { return m_mouse_pos.X; }
    int getMouseY() const { return m_mouse_pos.Y; }

private:
    /** The engine GUI's element events. */
    EventPropagation onGUIEvent(const irr::SEvent& event);
    /** The engine's log lines: warnings and errors go to the game's log. */
    void onLogEvent(const irr::SEvent& event);
    /** Up (`down` false) or down navigation, see navigateUp and navigateDown. */
    void navigate(const int player_id, Input::InputType type, const bool pressed, const bool down);
    /** Under the GUI log: the widget (and ribbon item) a menu key left the player on. */
    void logFocus(const int player_id);

    bool m_accept_events = false;
    irr::core::vector2d<int> m_mouse_pos{0, 0};
};
} // namespace GUIEngine
