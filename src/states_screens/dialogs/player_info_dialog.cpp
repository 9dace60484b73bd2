// PlayerInfoDialog: renames or removes one player profile of the player options.
#include "states_screens/dialogs/player_info_dialog.hpp"

#include "audio/sfx_manager.hpp"
#include "config/player_profile.hpp"
#include "config/user_config.hpp"
#include "guiengine/engine.hpp"
#include "guiengine/widgets/button_widget.hpp"
#include "guiengine/widgets/text_box_widget.hpp"
#include "progression/unlock_manager.hpp"
#include "states_screens/dialogs/enter_player_name_dialog.hpp"
#include "states_screens/options_screen_players.hpp"
#include "utils/string_utils.hpp"
#include "utils/translation.hpp"

namespace
{
// Without a font each character is taken as 8 pixels wide, so "Rename" measures 48.
int textWidth(const irr::core::stringw& text)
{
    irr::gui::IGUIFont* font = GUIEngine::getFont();
    return font ? (int)font->getDimension(text.c_str()).Width : 8 * (int)text.size();
}
} // namespace

PlayerInfoDialog::PlayerInfoDialog(PlayerProfile* player, const float percent_width, const float percent_height)
    : ModalDialog(percent_width, percent_height), m_player(player)
{
    showRegularDialog();
}

PlayerInfoDialog::~PlayerInfoDialog()
{
    // After a removal m_player is null, which keeps the destructor away from the deleted profile
    // and selects nothing.
    if (m_player != nullptr)
    {
        // The name is read only now, so a rename made in the dialog is already included. It is put
        // into display order before the list is searched for it.
        const irr::core::stringw name =
            translations ? translations->fribidizeText(m_player->getName()) : m_player->getName();
        OptionsScreenPlayers::getInstance()->selectPlayer(name);
    }
}

void PlayerInfoDialog::addButton(const char* id, const irr::core::stringw& text, int top)
{
    const int w = getArea().getWidth();
    auto* button = new GUIEngine::ButtonWidget();
    button->m_properties[GUIEngine::PROP_ID] = id;
    button->setText(text);
    // The label gets 20 pixels of margin on each side. A text 48 wide makes a button of 88, which
    // in a window 400 wide starts at 200 - 44 = 156.
    button->m_w = textWidth(text) + 40;
    button->m_h = GUIEngine::getFontHeight() + 10;
    button->m_x = w / 2 - button->m_w / 2;
    button->m_y = top;
    button->setParent(getIrrlichtElement());
    m_widgets.push_back(button);
    button->add();
}

// Builds the name field from scratch, both on opening and on return from the removal question. The
// field is filled from the profile again, so a name typed but not yet applied is lost on the way.
void PlayerInfoDialog::showRegularDialog()
{
    clearWindow();
    const int w = getArea().getWidth(), h = getArea().getHeight();
    const int fh = GUIEngine::getFontHeight();

    m_text_field = new GUIEngine::TextBoxWidget();
    m_text_field->m_properties[GUIEngine::PROP_ID] = "newname";
    m_text_field->setText(m_player ? m_player->getName() : irr::core::stringw());
    m_text_field->m_x = 50;
    m_text_field->m_y = h / 6 - fh / 2;
    m_text_field->m_w = w - 100;
    m_text_field->m_h = fh + 5;
    m_text_field->setParent(getIrrlichtElement());
    m_widgets.push_back(m_text_field);
    m_text_field->add();

    addButton("renameplayer", _("Rename"), h / 3);
    addButton("cancel", _("Cancel"), h / 2);
    addButton("removeplayer", _("Remove"), 5 * h / 6);
    m_text_field->setFocusForPlayer(0);
}

void PlayerInfoDialog::showConfirmDialog()
{
    clearWindow();
    // The field went with the cleared window. Setting the pointer to null is what lets close() and
    // the rename branch see that there is no field to use.
    m_text_field = nullptr;
    const int w = getArea().getWidth(), h = getArea().getHeight();

    // A player is in use when its id is that of the game slot currently loaded. The question then
    // turns into a refusal.
    const bool in_use = m_player != nullptr && unlock_manager != nullptr &&
                        m_player->getUniqueId() == unlock_manager->getCurrentGameSlotId();
    const irr::core::stringw question =
        in_use ? _("You cannot delete this player because it is currently in use.")
               : _("Do you really want to delete player '%s' ?", m_player ? m_player->getName() : irr::core::stringw());
    if (irr::gui::IGUIEnvironment* env = GUIEngine::getGUIEnv())
    {
        irr::gui::IGUIStaticText* text = env->addStaticText(question.c_str(), irr::core::recti(5, 0, w - 5, h / 2),
                                                            false, true, getIrrlichtElement(), -1, false);
        text->setTextAlignment(irr::gui::EGUIA_CENTER, irr::gui::EGUIA_CENTER);
    }
    // Leaving this button out is what enforces the refusal, because the "confirmremove" branch in
    // processEvent does not test it again.
    if (!in_use)
        addButton("confirmremove", _("Confirm Remove"), h / 2);
    addButton("cancelremove", _("Cancel Remove"), 3 * h / 4);
    // The harmless choice gets the focus, so the player is not removed by a hasty confirmation.
    if (GUIEngine::Widget* cancel = getWidget("cancelremove"))
        cancel->setFocusForPlayer(0);
}

void PlayerInfoDialog::close()
{
    // The focus is taken off the field and the window while their elements still exist, since
    // dismiss destroys them. The field is absent when the removal question is showing.
    if (irr::gui::IGUIEnvironment* env = GUIEngine::getGUIEnv())
    {
        if (m_text_field != nullptr && m_text_field->getIrrlichtElement() != nullptr)
            env->removeFocus(m_text_field->getIrrlichtElement());
        if (getIrrlichtElement() != nullptr)
            env->removeFocus(getIrrlichtElement());
    }
    // Deletes this dialog.
    ModalDialog::dismiss();
}

GUIEngine::EventPropagation PlayerInfoDialog::processEvent(const std::string& event_source)
{
    if (event_source == "renameplayer")
    {
        if (m_text_field == nullptr || m_player == nullptr)
            return GUIEngine::EVENT_BLOCK;
        // Trimming comes before the comparison, so " Anna " collides with an existing "Anna", and
        // a name made only of blanks becomes empty.
        const irr::core::stringw name = EnterPlayerNameDialog::trimmed(m_text_field->getText());
        for (unsigned i = 0; i < UserConfigParams::m_all_players.size(); i++)
        {
            const PlayerProfile* other = UserConfigParams::m_all_players.get(i);
            // The player itself is skipped, so confirming an unchanged name is not refused as a
            // duplicate.
            if (other != m_player && other->getName() == name)
            {
                if (GUIEngine::Widget* rename = getWidget("renameplayer"))
                    rename->m_badges |= GUIEngine::BADGE_RED_MARK;
                if (sfx_manager != nullptr)
                    sfx_manager->quickSound("anvil");
                return GUIEngine::EVENT_BLOCK;
            }
        }
        // An empty name is refused without badge or sound, and the dialog stays open.
        if (name.size() == 0)
            return GUIEngine::EVENT_BLOCK;
        // The rename has to come before close(), which deletes the dialog. The destructor then
        // selects the player by the new name.
        OptionsScreenPlayers::getInstance()->renamePlayer(name, m_player);
        close();
        return GUIEngine::EVENT_BLOCK;
    }
    if (event_source == "removeplayer")
    {
        showConfirmDialog();
        return GUIEngine::EVENT_BLOCK;
    }
    if (event_source == "confirmremove")
    {
        OptionsScreenPlayers::getInstance()->deletePlayer(m_player);
        // Must be cleared before close(), because the destructor would otherwise read the name of
        // a profile that was just deleted.
        m_player = nullptr;
        close();
        return GUIEngine::EVENT_BLOCK;
    }
    if (event_source == "cancelremove")
    {
        showRegularDialog();
        return GUIEngine::EVENT_BLOCK;
    }
    if (event_source == "cancel")
    {
        close();
        return GUIEngine::EVENT_BLOCK;
    }
    return GUIEngine::EVENT_LET;
}
