// EventHandler: where each engine event goes, widget activation, and focus navigation in the menus.
#include "guiengine/event_handler.hpp"

#include "config/user_config.hpp"
#include "graphics/irr_driver.hpp"
#include "guiengine/abstract_state_manager.hpp"
#include "guiengine/element_visibility.hpp"
#include "guiengine/engine.hpp"
#include "guiengine/redraw.hpp"
#include "guiengine/modaldialog.hpp"
#include "guiengine/screen.hpp"
#include "guiengine/widgets/dynamic_ribbon_widget.hpp"
#include "guiengine/widgets/list_widget.hpp"
#include "guiengine/widgets/ribbon_widget.hpp"
#include "input/input_manager.hpp"
#include "race/demo_world.hpp"
#include "race/world.hpp"
#include "utils/log.hpp"
#include "utils/profiler.hpp"

#include <cstdio>
#include <cstring>

using namespace irr;

namespace GUIEngine
{
namespace
{
EventHandler* event_handler_singleton = nullptr;
/** A handler put in place by `set` (not owned). */
EventHandler* g_replacement = nullptr;

/** A value above this (two thirds of the full scale) is a press. */
const unsigned int PRESS_THRESHOLD = 21845;
/** How many ids navigation looks ahead for the next focusable element. */
const int MAX_ID_STEP = 9;

bool validPlayer(int player_id)
{
    return player_id >= 0 && player_id < MAX_PLAYER_COUNT;
}

GameState gameState()
{
    AbstractStateManager* manager = getStateManager();
    return manager ? manager->getGameState() : MENU;
}

/** Whether the element is the window or lies inside it. */
bool isInside(const gui::IGUIElement* element, const gui::IGUIElement* window)
{
    for (const gui::IGUIElement* e = element; e != nullptr; e = e->getParent())
    {
        if (e == window)
            return true;
    }
    return false;
}


/** With the GUI log on, says which row of a list the engine reported (a test clicking rows follows
 *  its clicks by these lines). */
void logListRow(Widget* w, const char* what)
{
    ListWidget* list = dynamic_cast<ListWidget*>(w);
    if (list == nullptr || !UserConfigParams::logGUI())
        return;
    std::printf("[EventHandler] list '%s' row %d %s\n", list->getID().c_str(), list->getSelectionID(), what);
    std::fflush(stdout);
}

/** Whether the element or one of its ancestors groups its children for tab navigation. */
bool inTabGroup(const gui::IGUIElement* element)
{
    for (const gui::IGUIElement* e = element; e != nullptr; e = e->getParent())
    {
        if (e->isTabGroup())
            return true;
    }
    return false;
}
} // namespace

EventHandler* EventHandler::get()
{
    if (g_replacement)
        return g_replacement;
    if (event_handler_singleton == nullptr)
        event_handler_singleton = new EventHandler();
    return event_handler_singleton;
}

void EventHandler::deallocate()
{
    delete event_handler_singleton;
    event_handler_singleton = nullptr;
}

void EventHandler::set(EventHandler* handler)
{
    g_replacement = handler;
}

bool EventHandler::OnEvent(const SEvent& event)
{
    // Input may change what the menu shows: its next frame is drawn.
    if (event.EventType != EET_LOG_TEXT_EVENT)
        requestRedraw();
    if (event.EventType == EET_LOG_TEXT_EVENT)
    {
        onLogEvent(event);
        return true;
    }
    // The first frames after start-up ignore input.
    if (!m_accept_events)
        return true;

    // A dialog closed while this event is handled is deleted only afterwards.
    ModalDialog::EventScope scope;
    const GameState state = gameState();
    if (state == MENU && event.EventType != EET_USER_EVENT)
        DemoWorld::m_current_idle_time = 0.0f;
    if (event.EventType == EET_GUI_EVENT)
        return onGUIEvent(event) == EVENT_BLOCK;

    const bool mouse = event.EventType == EET_MOUSE_INPUT_EVENT;
    if (event.EventType == EET_KEY_INPUT_EVENT || event.EventType == EET_JOYSTICK_INPUT_EVENT ||
        (mouse && state == GAME))
    {
        // Only mouse events carry a position: the other kinds share its storage.
        if (mouse)
        {
            m_mouse_pos.X = event.MouseInput.X;
            m_mouse_pos.Y = event.MouseInput.Y;
            if (UserConfigParams::m_profiler_enabled && event.MouseInput.Event == EMIE_LMOUSE_LEFT_UP)
                profiler.onClick(m_mouse_pos);
            if (event.MouseInput.Event == EMIE_LMOUSE_PRESSED_DOWN && World::m_world)
                World::m_world->onMouseClick(event.MouseInput.X, event.MouseInput.Y);
        }
        if (!input_manager)
            return false;
        // The input manager answers whether the engine's GUI should see the event as well.
        return !input_manager->input(event);
    }
    // The engine's GUI handles the mouse in the menus and reports back with GUI events.
    return false;
}

void EventHandler::onLogEvent(const SEvent& event)
{
    // Only the engine's warnings and errors reach the log.
    const ELOG_LEVEL level = event.LogEvent.Level;
    if (level < ELL_WARNING || level == ELL_NONE || !event.LogEvent.Text)
        return;
    if (std::strcmp(event.LogEvent.Text, "Unsupported texture format") == 0)
        return;
    const std::string texture_error = irr_driver ? irr_driver->getTextureErrorMessage() : std::string();
    if (level == ELL_WARNING)
    {
        if (!texture_error.empty())
            Log::warn("EventHandler", "%s", texture_error.c_str());
        Log::warn("Irrlicht", "%s", event.LogEvent.Text);
    }
    else
    {
        if (!texture_error.empty())
            Log::error("EventHandler", "%s", texture_error.c_str());
        Log::error("Irrlicht", "%s", event.LogEvent.Text);
    }
}

EventPropagation EventHandler::onGUIEvent(const SEvent& event)
{
    const SEvent::SGUIEvent& gui_event = event.GUIEvent;
    if (gui_event.Caller == nullptr)
        return EVENT_LET;
    Widget* w = getWidget(gui_event.Caller->getID());
    ModalDialog* dialog = ModalDialog::getCurrent();

    switch (gui_event.EventType)
    {
    case gui::EGET_ELEMENT_FOCUSED:
    {
        if (w == nullptr || w->m_type != WT_LIST)
            return EVENT_LET;
        // The keyboard focus never rests on a list: players move through its rows with up and
        // down. It goes to the screen's first widget, or its last when the first is a list too;
        // never onto a list box, which would come back here.
        Screen* screen = getCurrentScreen();
        Widget* first = screen ? screen->getFirstWidget() : nullptr;
        gui::IGUIElement* target = first ? first->getIrrlichtElement() : nullptr;
        if (target && target->getType() == gui::EGUIET_LIST_BOX)
        {
            Widget* last = screen->getLastWidget();
            target = last ? last->getIrrlichtElement() : nullptr;
        }
        gui::IGUIEnvironment* env = getGUIEnv();
        if (env && target && target->getType() != gui::EGUIET_LIST_BOX)
            env->setFocus(target);
        return EVENT_BLOCK;
    }
    case gui::EGET_ELEMENT_HOVERED:
    {
        if (w == nullptr)
            return EVENT_LET;
        if (!w->m_focusable)
            return EVENT_BLOCK;
        Widget* handler = w->m_event_handler;
        if (dialog && !dialog->isMyChild(w) && !(handler && dialog->isMyChild(handler)))
            return EVENT_LET;
        // The mouse belongs to player 0.
        if (handler && handler->m_type == WT_RIBBON)
        {
            if (handler->mouseHovered(w, 0) == EVENT_LET)
                sendEventToUser(handler, handler->getID(), 0);
            if (handler->m_event_handler)
                handler->m_event_handler->mouseHovered(w, 0);
            handler->setFocusForPlayer(0);
        }
        else if (w->m_type != WT_LIST)
        {
            w->setFocusForPlayer(0);
        }
        return EVENT_BLOCK;
    }
    case gui::EGET_LISTBOX_CHANGED:
    {
        if (w == nullptr)
            return EVENT_LET;
        // Without a player on the keyboard the input manager reports -1: nobody takes the focus.
        const int player_id = input_manager ? input_manager->getPlayerKeyboardID() : 0;
        if (!validPlayer(player_id))
            return EVENT_LET;
        const bool may_act = !input_manager || !input_manager->masterPlayerOnly() || player_id == 0;
        // A click on a row only selects it (and brings the focus to the list); a second click on
        // the selected row, which the engine reports as selected again, or Return chooses it.
        if (may_act && !w->isFocusedForPlayer(player_id))
            w->setFocusForPlayer(player_id);
        logListRow(w, "selected");
        return EVENT_LET;
    }
    case gui::EGET_BUTTON_CLICKED:
    case gui::EGET_SCROLL_BAR_CHANGED:
    case gui::EGET_CHECKBOX_CHANGED:
    case gui::EGET_LISTBOX_SELECTED_AGAIN:
    {
        if (w == nullptr)
            return EVENT_LET;
        if (gui_event.EventType == gui::EGET_LISTBOX_SELECTED_AGAIN)
            logListRow(w, "selected again");
        if (w->m_deactivated)
        {
            if (Screen* screen = getCurrentScreen())
                screen->onDisabledItemClicked(w->getID());
            return EVENT_BLOCK;
        }
        return onWidgetActivated(w, 0);
    }
    case gui::EGET_EDITBOX_ENTER:
        if (dialog)
            ModalDialog::onEnterPressed();
        return EVENT_LET;
    default:
        return EVENT_LET;
    }
}

EventPropagation EventHandler::onWidgetActivated(Widget* w, const int player_id)
{
    if (w == nullptr || w->m_deactivated)
        return EVENT_BLOCK;
    Widget* handler = w->m_event_handler;

    if (ModalDialog* dialog = ModalDialog::getCurrent())
    {
        if (handler == nullptr || handler->m_type != WT_RIBBON)
        {
            if (dialog->processEvent(w->getID()) == EVENT_BLOCK)
                return EVENT_BLOCK;
            // A widget of its own: the screen is not told.
            if (handler == nullptr)
                return EVENT_LET;
        }
    }
    else if (handler == nullptr)
    {
        if (w->transmitEvent(w, w->getID(), player_id) == EVENT_LET)
            sendEventToUser(w, w->getID(), player_id);
        return EVENT_BLOCK;
    }

    // Up the chain of handlers (a child of a ribbon in a dynamic ribbon, for example): the
    // containers hear of the event, and the screen sees the topmost one.
    Widget* top = handler;
    while (top->m_event_handler != nullptr && top->m_event_handler != top)
    {
        top->transmitEvent(w, w->getID(), player_id);
        top = top->m_event_handler;
    }
    if (top->m_deactivated)
        return EVENT_BLOCK;
    if (top->transmitEvent(w, w->getID(), player_id) != EVENT_LET)
        return EVENT_BLOCK;
    if (ModalDialog* dialog = ModalDialog::getCurrent())
    {
        if (dialog->processEvent(top->getID()) == EVENT_BLOCK)
            return EVENT_BLOCK;
    }
    if (Screen* screen = getCurrentScreen())
        screen->eventCallback(top, top->getID(), player_id);
    return EVENT_BLOCK;
}

void EventHandler::sendEventToUser(Widget* widget, const std::string& name, const int player_id)
{
    if (ModalDialog* dialog = ModalDialog::getCurrent())
    {
        if (dialog->processEvent(widget->getID()) == EVENT_BLOCK)
            return;
    }
    if (Screen* screen = getCurrentScreen())
        screen->eventCallback(widget, name, player_id);
}

void EventHandler::processGUIAction(PlayerAction action, int device_id, unsigned int value,
                                    Input::InputType type, int player_id)
{
    Screen* screen = getCurrentScreen();
    if (screen && !screen->filterActions(action, device_id, value, type, player_id))
        return;
    const bool pressed = value > PRESS_THRESHOLD;
    if (type == Input::IT_STICKMOTION && !pressed)
        return;
    ModalDialog::EventScope scope;

    switch (action)
    {
    case PA_MENU_LEFT:
    case PA_STEER_LEFT:
    case PA_MENU_RIGHT:
    case PA_STEER_RIGHT:
    {
        // Only a press moves: a key released after the menu wait would otherwise move a second
        // time (Return then chose the entry beside the one the player saw focused).
        Widget* focus = getFocusForPlayer(player_id);
        if (focus == nullptr || !pressed)
            return;
        const bool left = action == PA_MENU_LEFT || action == PA_STEER_LEFT;
        // A button of its own (no ribbon around it) has nothing to move inside: left and right
        // go to the previous and next widget, as up and down do (the difficulty buttons of the
        // challenge dialog stand side by side).
        if (focus->m_event_handler == nullptr && (focus->m_type == WT_BUTTON || focus->m_type == WT_ICON_BUTTON))
        {
            navigate(player_id, type, pressed, !left);
            break;
        }
        // Every container of the focused widget hears of the key, innermost first.
        Widget* w = focus;
        while (w->m_event_handler != nullptr && w->m_event_handler != w)
        {
            const EventPropagation answer = left ? w->leftPressed(player_id) : w->rightPressed(player_id);
            if (answer == EVENT_LET)
                sendEventToUser(left ? focus : w, focus->getID(), player_id);
            w = w->m_event_handler;
        }
        const EventPropagation answer = left ? w->leftPressed(player_id) : w->rightPressed(player_id);
        if (answer == EVENT_LET)
            sendEventToUser(w, w->getID(), player_id);
        break;
    }
    case PA_MENU_UP:
    case PA_ACCEL:
        navigateUp(player_id, type, pressed);
        break;
    case PA_MENU_DOWN:
    case PA_BRAKE:
        navigateDown(player_id, type, pressed);
        break;
    case PA_MENU_CANCEL:
    case PA_RESCUE:
        if (pressed)
        {
            if (AbstractStateManager* manager = getStateManager())
                manager->escapePressed();
        }
        break;
    case PA_MENU_SELECT:
    case PA_FIRE:
        if (pressed && !isWithinATextBox())
        {
            if (Widget* focus = getFocusForPlayer(player_id))
                onWidgetActivated(focus, player_id);
        }
        break;
    default:
        break;
    }
    if (pressed && UserConfigParams::logGUI())
    {
        switch (action)
        {
        case PA_MENU_LEFT:
        case PA_MENU_RIGHT:
        case PA_MENU_UP:
        case PA_MENU_DOWN:
            logFocus(player_id);
            break;
        default:
            break;
        }
    }
}

void EventHandler::logFocus(const int player_id)
{
    // Where a menu key left the player: the focused widget and, inside ribbons, the item chosen
    // (a driving test follows the keys it sends by these lines).
    Widget* focus = getFocusForPlayer(player_id);
    if (focus == nullptr)
        return;
    std::string item;
    for (Widget* w = focus; w != nullptr; w = w->m_event_handler == w ? nullptr : w->m_event_handler)
    {
        if (auto* dynamic = dynamic_cast<DynamicRibbonWidget*>(w))
            item = dynamic->getSelectionIDString(player_id);
        else if (auto* ribbon = dynamic_cast<RibbonWidget*>(w); ribbon && item.empty())
            item = ribbon->getSelectionIDString(player_id);
    }
    std::printf("[EventHandler] player %d on '%s' item '%s'\n", player_id, focus->getID().c_str(), item.c_str());
    std::fflush(stdout);
}

void EventHandler::navigateUp(const int player_id, Input::InputType type, const bool pressed)
{
    navigate(player_id, type, pressed, false);
}

void EventHandler::navigateDown(const int player_id, Input::InputType type, const bool pressed)
{
    navigate(player_id, type, pressed, true);
}

void EventHandler::navigate(const int player_id, Input::InputType /*type*/, const bool pressed,
                            const bool down)
{
    // Only a press moves (a key released after the menu wait would move a second time).
    if (!pressed)
        return;
    if (!validPlayer(player_id))
        return;
    Widget* focus = getFocusForPlayer(player_id);
    gui::IGUIElement* element = focus ? focus->getIrrlichtElement() : nullptr;

    // Inside a list, up and down move the selection; past its end the focus leaves the list.
    if (ListWidget* list = dynamic_cast<ListWidget*>(focus))
    {
        const int selected = list->getSelectionID();
        if (down ? selected < list->getItemCount() - 1 : selected > 0)
        {
            list->setSelectionID(down ? selected + 1 : selected - 1);
            return;
        }
        list->setSelectionID(-1);
    }
    const int root_id = focus ? (down ? focus->m_tab_down_root : focus->m_tab_up_root) : -1;
    if (root_id != -1)
    {
        Widget* root = getWidget(root_id);
        element = root ? root->getIrrlichtElement() : nullptr;
        if (element == nullptr)
        {
            std::fprintf(
                stderr, down ? "WARNING : m_tab_down_root is set to an ID for which I can't find the widget\n"
                             : "WARNING : m_tab_up_root is set to an ID for which I can't find the widget\n");
            return;
        }
    }
    ModalDialog* dialog = ModalDialog::getCurrent();
    if (dialog && element && !isInside(element, dialog->getIrrlichtElement()))
        element = nullptr;

    // Every widget's element has its id as tab order: the next focusable id in that direction,
    // skipping at most eight missing or unfocusable ones.
    gui::IGUIEnvironment* env = getGUIEnv();
    if (element && env && inTabGroup(element))
    {
        const int start = element->getTabOrder();
        for (int n = 1; n <= MAX_ID_STEP; n++)
        {
            const int id = down ? start + n : start - n;
            if (!Widget::isFocusableId(id))
                continue;
            // A hidden widget is passed over: a focus there shows no frame and Return on it does nothing.
            gui::IGUIElement* found = env->getRootGUIElement()->getElementFromId(id, true);
            if (found == nullptr || !isShown(found))
                continue;
            Widget* candidate = getWidget(id);
            if (candidate == nullptr)
                continue;
            if (player_id != 0 && !candidate->m_supports_multiplayer)
                return;
            if (dialog && !dialog->isMyChild(candidate))
                continue;
            candidate->setFocusForPlayer(player_id);
            if (ListWidget* list = dynamic_cast<ListWidget*>(candidate))
                list->setSelectionID(down ? 0 : list->getItemCount() - 1);
            return;
        }
    }

    // Nothing found: wrap around to the other end of the dialog or screen.
    AbstractTopLevelContainer* container = dialog;
    if (container == nullptr)
        container = getCurrentScreen();
    if (container == nullptr)
        return;
    if (Widget* target = down ? container->getFirstWidget() : container->getLastWidget())
    {
        target->setFocusForPlayer(player_id);
        // A list entered by wrapping around selects its end row too, as one entered in tab order
        // does: without a selected row, select (Return) on it did nothing.
        if (ListWidget* list = dynamic_cast<ListWidget*>(target))
            list->setSelectionID(down ? 0 : list->getItemCount() - 1);
    }
}
} // namespace GUIEngine
