// ModalDialog: the base of every dialog shown over the current screen, taking its input while open.
#pragma once

#include "guiengine/abstract_top_level_container.hpp"
#include "guiengine/skin_widget_container.hpp"
#include "guiengine/widget.hpp"
#include "input/input_manager.hpp"

#include <irrlicht.h>

#include <string>

namespace GUIEngine
{
/** Where a dialog is placed in the window. */
enum ModalDialogLocation : int
{
    /** Centred horizontally and vertically. */
    LOCATION_CENTER = 0,
    /** Centred horizontally, its bottom edge 15 pixels above the window's bottom. */
    LOCATION_BOTTOM = 1
};

/**
 * A modal engine window over the current screen, sized as fractions of the window. Its widgets
 * come from a screen file (`loadFromFile`) or from code. At most one dialog is open: opening
 * another destroys it. While open, it switches the input manager to the menus and shows the mouse
 * pointer; closing gives back the input mode and the pointer's visibility it found.
 *
 * Dialogs are created with new and belong to the GUI engine from then on; `dismiss` closes and
 * deletes the open one. A dialog dismissed or replaced while its own code handles an event (inside
 * an `EventScope`) is closed at once but deleted only when the event has been handled.
 */
class ModalDialog : public AbstractTopLevelContainer, public SkinWidgetContainer
{
public:
    /** Marks the handling of one event or update that may reach a dialog's code: dialogs closed
     *  meanwhile are deleted when the outermost scope ends. Scopes nest. */
    class EventScope
    {
    public:
        EventScope();
        ~EventScope();
        EventScope(const EventScope&) = delete;
        EventScope& operator=(const EventScope&) = delete;
    };

    /** Opens the dialog: `percent_width` and `percent_height` are fractions of the window. */
    ModalDialog(const float percent_width, const float percent_height,
                ModalDialogLocation location = LOCATION_CENTER);
    virtual ~ModalDialog();

    int getWidth() override { return m_area.getWidth(); }
    int getHeight() override { return m_area.getHeight(); }

    /** Lets the widgets of the dialog's events go on (EVENT_LET) to the screen, or stops them. */
    virtual EventPropagation processEvent(const std::string& /*event_source*/) { return EVENT_LET; }
    /** The player pressed escape: the base dismisses the dialog. */
    virtual void escapePressed();
    /** Called by the GUI engine every frame while this dialog is open; `dt` in seconds. */
    virtual void onUpdate(float /*dt*/) {}

    /** Reads a screen file of the GUI folder into the dialog, lays it out and adds the widgets. */
    void loadFromFile(const char* xml_file);
    /** Removes every widget and gives the dialog a new, empty window of the same size. */
    void clearWindow();

    /** The window's rectangle in pixels. */
    const irr::core::recti& getArea() const { return m_area; }
    irr::gui::IGUIWindow* getIrrlichtElement() const { return m_irrlicht_window; }
    ModalDialogLocation getLocation() const { return m_dialog_location; }

    /** Whether a dialog is open. */
    static bool isADialogActive();
    /** Passes the return key to the open dialog. */
    static void onEnterPressed();
    /** The open dialog, or null. */
    static ModalDialog* getCurrent();
    /** Closes and deletes the open dialog, if any. */
    static void dismiss();

protected:
    /** The return key was pressed in the dialog. */
    virtual void onEnterPressedInternal() {}
    /** The dialog's screen file has been read. */
    virtual void loadedFromFile() {}
    /** After the layout, before the widgets are added. */
    virtual void beforeAddingWidgets() {}
    /** After the widgets were added. */
    virtual void init() {}

private:
    /** Places and opens the window. */
    void doInit(const float percent_width, const float percent_height);
    /** Adds the modal engine window over `m_area`, and removes it. */
    void openWindow();
    void closeWindow();
    /** The closing steps: the window goes, the pointer and the input mode are given back. */
    void close();

    ModalDialogLocation m_dialog_location;
    irr::gui::IGUIWindow* m_irrlicht_window = nullptr;
    irr::core::recti m_area{0, 0, 0, 0};
    InputManager::InputDriverMode m_previous_mode = InputManager::IDM_MENU;
    /** The closing steps ran already (the dialog waits for deletion). */
    bool m_closed = false;
};

/** The open dialog, or null. */
extern ModalDialog* modalWindow;
/** Whether the mouse pointer was visible when the open dialog was opened. */
extern bool pointer_was_shown;
} // namespace GUIEngine
