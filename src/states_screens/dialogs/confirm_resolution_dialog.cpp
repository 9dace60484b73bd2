// ConfirmResolutionDialog: the countdown that reverts an unconfirmed video mode.
#include "states_screens/dialogs/confirm_resolution_dialog.hpp"

#include "graphics/irr_driver.hpp"

ConfirmResolutionDialog::ConfirmResolutionDialog() : GUIEngine::ModalDialog(0.7f, 0.7f) {}

void ConfirmResolutionDialog::onUpdate(float dt)
{
    m_remaining_time -= dt;
    if (m_remaining_time < 0.0f)
    {
        // Closing deletes this dialog: nothing of it may be used afterwards.
        GUIEngine::ModalDialog::dismiss();
        irr_driver->cancelResChange();
    }
}
