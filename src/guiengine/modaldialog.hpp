// ModalDialog: a dialog over the current screen that takes all input while it is open (not built yet).
#pragma once

#include "guiengine/skin_widget_container.hpp"

namespace GUIEngine
{
/** Not built yet: what the input code asks of dialogs. A dialog remembers the input mode when it
 *  opens, switches to the menu mode, and restores the remembered mode when it closes. */
class ModalDialog : public SkinWidgetContainer
{
public:
    ModalDialog();
    virtual ~ModalDialog();
    ModalDialog(const ModalDialog&) = delete;
    ModalDialog& operator=(const ModalDialog&) = delete;

    /** Whether a dialog is open. */
    static bool isADialogActive();
    /** Lets the open dialog react to the return key. */
    static void onEnterPressed();
    /** The open dialog, or null. */
    static ModalDialog* getCurrent();
    /** Closes and deletes the open dialog, if any. Dialogs are opened with new and belong to the
     *  GUI engine from then on. */
    static void dismiss();

    /** Called by the GUI engine every frame while this dialog is open; `dt` is the frame time in
     *  seconds. The dialog may close (delete) itself in here. */
    virtual void onUpdate(float /*dt*/) {}

protected:
    /** The open dialog's reaction to the return key. */
    virtual void onEnterPressedInternal() {}

private:
    int m_previous_mode;
};
} // namespace GUIEngine
