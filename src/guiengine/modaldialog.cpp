// ModalDialog: opening and closing a dialog, with the input mode it keeps.
#include "guiengine/modaldialog.hpp"

#include "input/input_manager.hpp"

namespace GUIEngine
{
namespace
{
ModalDialog* g_current_dialog = nullptr;
} // namespace

ModalDialog::ModalDialog()
{
    // One dialog at a time: a new one replaces the open one, which gives back its input mode first.
    delete g_current_dialog;
    m_previous_mode = input_manager ? (int)input_manager->getMode() : (int)InputManager::IDM_MENU;
    g_current_dialog = this;
    if (input_manager)
        input_manager->setMode(InputManager::IDM_MENU);
}

ModalDialog::~ModalDialog()
{
    if (g_current_dialog == this)
        g_current_dialog = nullptr;
    if (input_manager)
        input_manager->setMode((InputManager::InputDriverMode)m_previous_mode);
}

bool ModalDialog::isADialogActive()
{
    return g_current_dialog != nullptr;
}

ModalDialog* ModalDialog::getCurrent()
{
    return g_current_dialog;
}

void ModalDialog::dismiss()
{
    delete g_current_dialog;
    g_current_dialog = nullptr;
}

void ModalDialog::onEnterPressed()
{
    if (g_current_dialog)
        g_current_dialog->onEnterPressedInternal();
}
} // namespace GUIEngine
