// Test helpers of the event routing and dialog tests: widgets with engine elements, a recording
// screen and state manager, and a GUI engine set up on a null device.
#pragma once

#include "guiengine/abstract_state_manager.hpp"
#include "guiengine/engine.hpp"
#include "guiengine/event_handler.hpp"
#include "guiengine/modaldialog.hpp"
#include "guiengine/screen.hpp"
#include "guiengine/widget.hpp"
#include "guiengine/widgets/list_widget.hpp"

#include <irrlicht.h>

#include <string>
#include <vector>

namespace GuiEventTest
{
using namespace GUIEngine;

/** A button whose `add` makes an engine button with its id as tab order, as every widget does;
 *  the id is the next one, or the given one. Records left and right presses. */
class NavButton : public Widget
{
public:
    explicit NavButton(const std::string& name, int fixed_id = -1, std::vector<std::string>* log = nullptr)
        : Widget(WT_BUTTON), m_fixed_id(fixed_id), m_log(log)
    {
        m_properties[PROP_ID] = name;
    }
    void add() override
    {
        m_id = m_fixed_id >= 0 ? m_fixed_id : getNewID();
        irr::gui::IGUIEnvironment* env = getGUIEnv();
        m_element =
            env->addButton(irr::core::recti(m_x, m_y, m_x + 40, m_y + 20), m_parent, m_id, m_text.c_str());
        m_element->setTabOrder(m_id);
        m_element->setTabGroup(false);
    }
    EventPropagation leftPressed(const int player_id) override
    {
        note("left", player_id);
        return m_key_answer;
    }
    EventPropagation rightPressed(const int player_id) override
    {
        note("right", player_id);
        return m_key_answer;
    }
    EventPropagation transmitEvent(Widget* w, const std::string& originator, const int player_id) override
    {
        note("transmit " + w->getID() + " " + originator, player_id);
        return m_transmit_answer;
    }

    EventPropagation m_key_answer = EVENT_LET;
    EventPropagation m_transmit_answer = EVENT_LET;

private:
    void note(const std::string& what, int player_id)
    {
        if (m_log)
            m_log->push_back(getID() + " " + what + " p" + std::to_string(player_id));
    }
    int m_fixed_id;
    std::vector<std::string>* m_log;
};

/** A list whose `add` makes an engine list box with `rows` rows. */
class NavList : public ListWidget
{
public:
    NavList(const std::string& name, int rows) : m_rows(rows) { m_properties[PROP_ID] = name; }
    void add() override
    {
        m_id = getNewID();
        irr::gui::IGUIListBox* box =
            getGUIEnv()->addListBox(irr::core::recti(0, 0, 100, 60), m_parent, m_id, true);
        for (int i = 0; i < m_rows; i++)
            box->addItem(std::to_wstring(i).c_str());
        m_element = box;
        m_element->setTabOrder(m_id);
        m_element->setTabGroup(false);
    }

private:
    int m_rows;
};

/** A screen built in code that records the events reaching it. */
class RecordingScreen : public Screen
{
public:
    RecordingScreen() : Screen("recording.qvrgui") { m_loaded = true; }
    void loadedFromFile() override {}
    void eventCallback(Widget* widget, const std::string& name, const int player_id) override
    {
        events.push_back(name + "/" + (widget ? widget->getID() : std::string("-")) + " p" +
                         std::to_string(player_id));
    }
    void onDisabledItemClicked(const std::string& item) override { events.push_back("disabled " + item); }
    bool filterActions(PlayerAction, int, const unsigned int, Input::InputType, int) override
    {
        return m_let_actions;
    }
    /** Adds a widget to the screen and creates its engine element. */
    template <typename T> T* addWidget(T* w)
    {
        m_widgets.push_back(w);
        w->add();
        return w;
    }
    std::vector<std::string> events;
    bool m_let_actions = true;
};

/** A state manager that records the escape key and the state changes. */
class RecordingStateManager : public AbstractStateManager
{
public:
    void escapePressed() override
    {
        escapes++;
        if (ModalDialog* dialog = ModalDialog::getCurrent())
            dialog->escapePressed();
    }
    void onGameStateChange(GameState) override {}
    void onStackEmptied() override {}
    void onTopMostScreenChanged() override {}
    int escapes = 0;
};

/** A dialog built in code over the GUI environment, recording what reaches it. */
class CodeDialog : public ModalDialog
{
public:
    CodeDialog(float w = 0.5f, float h = 0.4f, ModalDialogLocation location = LOCATION_CENTER,
               std::vector<std::string>* log = nullptr)
        : ModalDialog(w, h, location), m_log(log)
    {
    }
    ~CodeDialog() override
    {
        if (m_log)
            m_log->push_back("dialog deleted");
    }
    /** Adds a widget inside the dialog's window. */
    template <typename T> T* addWidget(T* w)
    {
        w->setParent(getIrrlichtElement());
        m_widgets.push_back(w);
        w->add();
        return w;
    }
    EventPropagation processEvent(const std::string& source) override
    {
        if (m_log)
            m_log->push_back("dialog " + source);
        return m_answer;
    }
    void onEnterPressedInternal() override
    {
        if (m_log)
            m_log->push_back("dialog enter");
    }
    EventPropagation m_answer = EVENT_LET;

private:
    std::vector<std::string>* m_log;
};

/** The GUI engine's globals over a null device of the given size: driver, environment, state
 *  manager and the current screen; the focus table emptied. */
class NullGui
{
public:
    NullGui(unsigned int w, unsigned int h, AbstractStateManager* manager, Screen* screen)
    {
        m_device = irr::createDevice(irr::video::EDT_NULL, irr::core::dimension2du(w, h));
        Private::g_driver = m_device->getVideoDriver();
        Private::g_env = m_device->getGUIEnvironment();
        Private::g_state_manager = manager;
        for (int i = 0; i < MAX_PLAYER_COUNT; i++)
            Private::g_focus_for_player[i] = nullptr;
        Widget::resetIDCounters();
        setCurrentScreen(screen);
        EventHandler::get()->setAcceptEvents(true);
    }
    ~NullGui()
    {
        ModalDialog::dismiss();
        setCurrentScreen(nullptr);
        for (int i = 0; i < MAX_PLAYER_COUNT; i++)
            Private::g_focus_for_player[i] = nullptr;
        Private::g_driver = nullptr;
        Private::g_env = nullptr;
        Private::g_state_manager = nullptr;
        EventHandler::deallocate();
        m_device->drop();
    }
    NullGui(const NullGui&) = delete;
    NullGui& operator=(const NullGui&) = delete;

    irr::IrrlichtDevice* device() const { return m_device; }

private:
    irr::IrrlichtDevice* m_device;
};

/** An engine GUI event of a kind from an element. */
inline irr::SEvent guiEvent(irr::gui::EGUI_EVENT_TYPE type, irr::gui::IGUIElement* caller)
{
    irr::SEvent event{};
    event.EventType = irr::EET_GUI_EVENT;
    event.GUIEvent.EventType = type;
    event.GUIEvent.Caller = caller;
    event.GUIEvent.Element = nullptr;
    return event;
}
} // namespace GuiEventTest
