// PlayerInfoDialog: renames or removes one player profile of the player options.
#pragma once

#include "guiengine/modaldialog.hpp"

class PlayerProfile;
namespace GUIEngine
{
class TextBoxWidget;
}

/** Two faces built in code: the name field with "Rename", "Cancel" and "Remove", and the removal
 *  question. A name another profile has is refused with a red badge and the anvil; the player
 *  whose progress is loaded cannot be removed. Closing re-selects the player in the list. */
class PlayerInfoDialog : public GUIEngine::ModalDialog
{
public:
    PlayerInfoDialog(PlayerProfile* player, const float percent_width, const float percent_height);
    ~PlayerInfoDialog() override;

    void onEnterPressedInternal() override {}
    GUIEngine::EventPropagation processEvent(const std::string& event_source) override;

    void showRegularDialog();
    void showConfirmDialog();

    PlayerProfile* getPlayer() const { return m_player; }

private:
    /** Adds a button centred horizontally at `top`, sized to its label. */
    void addButton(const char* id, const irr::core::stringw& text, int top);
    void close();

    GUIEngine::TextBoxWidget* m_text_field = nullptr;
    PlayerProfile* m_player;
};
