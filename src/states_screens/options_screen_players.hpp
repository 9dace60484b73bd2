// OptionsScreenPlayers: the local player profiles, adding, renaming and removing them.
#pragma once

#include "guiengine/screen.hpp"
#include "states_screens/dialogs/enter_player_name_dialog.hpp"

#include <irrString.h>

class PlayerProfile;

/** The "Players" tab: one row per profile (the guest's included, which cannot be edited), a
 *  button to add a player and the current player's name, which leads to the player choice.
 *  Renames and removals reach the settings file and the progress slots when the screen is left. */
class OptionsScreenPlayers : public GUIEngine::Screen,
                             public EnterPlayerNameDialog::INewPlayerListener,
                             public GUIEngine::ScreenSingleton<OptionsScreenPlayers>
{
public:
    OptionsScreenPlayers();

    void loadedFromFile() override {}
    void init() override;
    void tearDown() override;
    void eventCallback(GUIEngine::Widget* widget, const std::string& name, const int player_id) override;

    void onNewPlayerWithName(const irr::core::stringw& new_name) override;

    /** Fills the list with one row per profile. */
    void refreshPlayerList();
    /** Selects the row with this (display) name and gives the list player 0's focus. */
    void selectPlayer(const irr::core::stringw& name);
    /** Renames the profile and refills the list; saved when the screen is left. */
    bool renamePlayer(const irr::core::stringw& new_name, PlayerProfile* player);
    /** Removes and deletes the profile when it is a known one; refills the list. */
    void deletePlayer(PlayerProfile* player);
};
