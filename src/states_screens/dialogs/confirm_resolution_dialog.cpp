// ConfirmResolutionDialog: asks the player to keep a new video mode, counting the seconds down.
#include "states_screens/dialogs/confirm_resolution_dialog.hpp"

#include "config/user_config.hpp"
#include "graphics/irr_driver.hpp"
#include "guiengine/widgets/label_widget.hpp"
#include "utils/string_utils.hpp"
#include "utils/translation.hpp"

#include <cstdio>

ConfirmResolutionDialog::ConfirmResolutionDialog() : GUIEngine::ModalDialog(0.7f, 0.7f)
{
    loadFromFile("confirm_resolution_dialog.qvrgui");
    updateMessage();
}

ConfirmResolutionDialog::~ConfirmResolutionDialog()
{
    if (UserConfigParams::logGUI())
    {
        std::printf("[ConfirmResolutionDialog] %s\n", m_reverted ? "reverted" : "kept");
        std::fflush(stdout);
    }
}

void ConfirmResolutionDialog::updateMessage()
{
    if (auto* title = getWidget<GUIEngine::LabelWidget>("title"))
    {
        const int seconds = (int)m_remaining_time;
        // I18N: title of a dialog that counts down; %i is the number of seconds left
        title->setText(_P("Confirm resolution within %i second", "Confirm resolution within %i seconds", seconds,
                          seconds),
                       false);
    }
}

void ConfirmResolutionDialog::onUpdate(float dt)
{
    const int before = (int)m_remaining_time;
    m_remaining_time -= dt;
    if (m_remaining_time < 0.0f)
    {
        // Closing deletes this dialog: nothing of it may be used afterwards.
        m_reverted = true;
        GUIEngine::ModalDialog::dismiss();
        if (irr_driver != nullptr)
            irr_driver->cancelResChange();
        return;
    }
    if ((int)m_remaining_time != before)
        updateMessage();
}

GUIEngine::EventPropagation ConfirmResolutionDialog::processEvent(const std::string& event_source)
{
    if (event_source == "accept")
    {
        GUIEngine::ModalDialog::dismiss();
        return GUIEngine::EVENT_BLOCK;
    }
    if (event_source == "cancel")
    {
        m_reverted = true;
        GUIEngine::ModalDialog::dismiss();
        if (irr_driver != nullptr)
            irr_driver->cancelResChange();
        return GUIEngine::EVENT_BLOCK;
    }
    return GUIEngine::EVENT_LET;
}
