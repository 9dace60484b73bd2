// MessageDialog: building the dialog from its screen file, the buttons and the race's pause.
#include "states_screens/dialogs/message_dialog.hpp"

#include "config/user_config.hpp"
#include "guiengine/widgets/button_widget.hpp"
#include "guiengine/widgets/label_widget.hpp"
#include "race/world.hpp"
#include "states_screens/state_manager.hpp"
#include "utils/translation.hpp"

#include <cstdio>

namespace
{
// Decides both the pause in doInit and its release in the destructor. It also guarantees that
// World::m_world can be dereferenced where it returns true.
bool racing()
{
    return StateManager::get()->getGameState() == GUIEngine::GAME && World::m_world != nullptr;
}
} // namespace

MessageDialog::MessageDialog(const irr::core::stringw& text) : ModalDialog(0.6f, 0.6f)
{
    doInit(text, MESSAGE_DIALOG_OK, nullptr, false);
}

MessageDialog::MessageDialog(const irr::core::stringw& text, MessageDialogType type,
                             IConfirmDialogListener* listener, bool own_listener)
    : ModalDialog(0.6f, 0.6f)
{
    doInit(text, type, listener, own_listener);
}

// Shared by both constructors. The widgets exist only once the screen file is loaded, so the
// lookups have to follow loadFromFile. Each one tolerates a widget that is not found.
void MessageDialog::doInit(const irr::core::stringw& text, MessageDialogType type, IConfirmDialogListener* listener,
                           bool own_listener)
{
    if (racing())
        World::m_world->schedulePause(WorldStatus::PHASE_IN_GAME_MENU);
    loadFromFile("confirm_dialog.qvrgui");
    m_listener = listener;
    m_own_listener = own_listener;

    if (GUIEngine::LabelWidget* title = getWidget<GUIEngine::LabelWidget>("title"))
        title->setTextInReadingOrder(text);
    GUIEngine::ButtonWidget* confirm = getWidget<GUIEngine::ButtonWidget>("confirm");
    GUIEngine::ButtonWidget* cancel = getWidget<GUIEngine::ButtonWidget>("cancel");
    // The single button is the "cancel" widget with a new label. Pressing this OK therefore
    // reaches the listener as onCancel, not onConfirm.
    if (type == MESSAGE_DIALOG_OK)
    {
        if (confirm)
            confirm->setVisible(false);
        if (cancel)
        {
            cancel->setText(_("OK"));
            cancel->setFocusForPlayer(0);
        }
    }
    else if (type == MESSAGE_DIALOG_OK_CANCEL && confirm)
    {
        confirm->setText(_("OK"));
    }
    if (UserConfigParams::logGUI())
    {
        std::printf("[MessageDialog] opened\n");
        std::fflush(stdout);
    }
}

MessageDialog::~MessageDialog()
{
    // A listener that is not owned must be deleted by whoever passed it in, and may outlive the
    // dialog.
    if (m_own_listener)
        delete m_listener;
    m_listener = nullptr;
    // The state is asked again rather than remembered from the opening, so no unpause is sent if
    // the world has gone or the game state has changed meanwhile.
    if (racing())
        World::m_world->scheduleUnpause();
    if (UserConfigParams::logGUI())
    {
        std::printf("[MessageDialog] closed\n");
        std::fflush(stdout);
    }
}

GUIEngine::EventPropagation MessageDialog::processEvent(const std::string& event_source)
{
    // The listener may close this dialog: the scope holds its deletion (and that of an owned
    // listener) back until the listener's call has returned, and nothing of the dialog is touched
    // after the call.
    GUIEngine::ModalDialog::EventScope scope;
    if (event_source == "cancel")
    {
        // With a listener the dialog does not close itself. Closing is left to onCancel or
        // onConfirm, whose defaults dismiss it.
        if (m_listener)
            m_listener->onCancel();
        else
            ModalDialog::dismiss();
        return GUIEngine::EVENT_BLOCK;
    }
    if (event_source == "confirm")
    {
        if (m_listener)
            m_listener->onConfirm();
        else
            ModalDialog::dismiss();
        return GUIEngine::EVENT_BLOCK;
    }
    return GUIEngine::EVENT_LET;
}

void MessageDialog::onUpdate(float dt)
{
    // A message without a listener has nothing to do per frame.
    if (m_listener)
        m_listener->onDialogUpdate(dt);
}
