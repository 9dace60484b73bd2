// EnterPlayerNameDialog: names a new local player and creates its profile and progress slot.
#include "states_screens/dialogs/enter_player_name_dialog.hpp"

#include "audio/sfx_manager.hpp"
#include "config/player_profile.hpp"
#include "config/user_config.hpp"
#include "guiengine/engine.hpp"
#include "guiengine/widgets/button_widget.hpp"
#include "guiengine/widgets/label_widget.hpp"
#include "guiengine/widgets/text_box_widget.hpp"
#include "progression/unlock_manager.hpp"
#include "utils/translation.hpp"

namespace
{
// Turns a typed name into a new local player in two steps. Enter trims and checks the name,
// creates and saves the profile and then only sets m_player_created; the next onUpdate sees that
// flag, closes the dialog and tells the listener. Cancelling closes the dialog without telling the
// listener anything. Since dismissing deletes the dialog, whatever is needed afterwards is copied
// into locals first.
bool isTrimmed(wchar_t c)
{
    return c == L' ' || c == L'\t' || c == L'\n' || c == L'\r';
}
} // namespace

EnterPlayerNameDialog::EnterPlayerNameDialog(INewPlayerListener* listener, const float percent_width,
                                             const float percent_height)
    : ModalDialog(percent_width, percent_height), m_listener(listener)
{
    loadFromFile("enter_player_name_dialog.qvrgui");
    if (GUIEngine::TextBoxWidget* field = getWidget<GUIEngine::TextBoxWidget>("textfield"))
        field->setFocusForPlayer(0);
}

EnterPlayerNameDialog::~EnterPlayerNameDialog()
{
    if (GUIEngine::TextBoxWidget* field = getWidget<GUIEngine::TextBoxWidget>("textfield"))
    {
        if (irr::gui::IGUIElement* element = field->getIrrlichtElement())
            element->remove();
        field->clearListeners();
    }
}

// Moves an index in from each end past spaces, tabs and line breaks. For "  Al " first stops at 2
// and last at 3, so two characters are kept. The indices are signed because an empty name starts
// with last at -1.
irr::core::stringw EnterPlayerNameDialog::trimmed(const irr::core::stringw& name)
{
    int first = 0, last = (int)name.size() - 1;
    while (first <= last && isTrimmed(name[first]))
        first++;
    while (last >= first && isTrimmed(name[last]))
        last--;
    // A name of nothing but blanks lets first run past last and gives an empty string.
    return last < first ? irr::core::stringw() : name.subString(first, last - first + 1);
}

// Expects a trimmed name: only spaces count as blank here, so a lone tab would pass. Names are
// compared exactly, so "Kart" and "kart" can both exist.
bool EnterPlayerNameDialog::isAcceptableName(const irr::core::stringw& name)
{
    bool only_blanks = true;
    for (unsigned i = 0; i < name.size(); i++)
        if (name[i] != L' ')
            only_blanks = false;
    if (name.size() == 0 || only_blanks)
        return false;
    for (unsigned i = 0; i < UserConfigParams::m_all_players.size(); i++)
        if (UserConfigParams::m_all_players.get(i)->getName() == name)
            return false;
    return true;
}

GUIEngine::EventPropagation EnterPlayerNameDialog::processEvent(const std::string& event_source)
{
    if (event_source == "cancel")
    {
        ModalDialog::dismiss();
        return GUIEngine::EVENT_BLOCK;
    }
    return GUIEngine::EVENT_LET;
}

void EnterPlayerNameDialog::onEnterPressedInternal()
{
    // Enter can come again before onUpdate closes the dialog. The name is in the player list by
    // then and would be refused as a duplicate of itself.
    if (m_player_created)
        return;
    GUIEngine::ButtonWidget* cancel = getWidget<GUIEngine::ButtonWidget>("cancel");
    // Enter on the focused cancel button has to cancel, not create a player. The dialog is deleted
    // by that call, hence the return.
    if (cancel != nullptr && GUIEngine::isFocusedForPlayer(cancel, 0))
    {
        processEvent("cancel");
        return;
    }
    GUIEngine::TextBoxWidget* field = getWidget<GUIEngine::TextBoxWidget>("textfield");
    if (field == nullptr)
        return;
    const irr::core::stringw name = trimmed(field->getText());
    if (!isAcceptableName(name))
    {
        // A refused name leaves the dialog open with the reason in its title, so another can be
        // typed.
        if (GUIEngine::LabelWidget* title = getWidget<GUIEngine::LabelWidget>("title"))
            title->setText(_("Cannot add a player with this name."), false);
        if (sfx_manager != nullptr)
            sfx_manager->quickSound("anvil");
        return;
    }
    // The profile joins the list before the slots are checked, so the check can take the new
    // player into account. Progress is saved only if a slot was created, the settings every time.
    UserConfigParams::m_all_players.push_back(new PlayerProfile(name));
    if (unlock_manager != nullptr && unlock_manager->createSlotsIfNeeded())
        unlock_manager->save();
    if (user_config != nullptr)
        user_config->saveConfig();
    m_player_created = true;
}

void EnterPlayerNameDialog::onUpdate(float /*dt*/)
{
    if (!m_player_created)
        return;
    // The name is read from the field again and trimmed the same way as at creation. Without a
    // field the listener gets an empty name.
    GUIEngine::TextBoxWidget* field = getWidget<GUIEngine::TextBoxWidget>("textfield");
    const irr::core::stringw name = field ? trimmed(field->getText()) : irr::core::stringw();
    if (irr::gui::IGUIEnvironment* env = GUIEngine::getGUIEnv())
    {
        // The focus is taken off the field and the dialog before they are removed, so the GUI
        // environment does not keep it on a closing element.
        if (field != nullptr && field->getIrrlichtElement() != nullptr)
            env->removeFocus(field->getIrrlichtElement());
        if (getIrrlichtElement() != nullptr)
            env->removeFocus(getIrrlichtElement());
    }
    // Closing deletes this dialog: the listener is kept first and told afterwards.
    INewPlayerListener* listener = m_listener;
    ModalDialog::dismiss();
    // Uses only the two locals, which outlive the dialog. A null listener is allowed.
    if (listener != nullptr)
        listener->onNewPlayerWithName(name);
}
