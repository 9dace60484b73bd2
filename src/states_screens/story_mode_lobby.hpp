// StoryModeLobbyScreen: the first screen, where the player whose progress the game uses is chosen.
#pragma once

#include "guiengine/screen.hpp"
#include "states_screens/dialogs/enter_player_name_dialog.hpp"

#include <irrString.h>

#include <string>

/**
 * Chooses the current player: a remembered player passes straight on to the main menu; otherwise
 * the player profiles (guests left out) are listed, and choosing one (remembering it for the next
 * start when "rememberme" is ticked) or creating a new one leads to the main menu, which then
 * becomes the only screen.
 */
class StoryModeLobbyScreen : public GUIEngine::Screen,
                             public EnterPlayerNameDialog::INewPlayerListener,
                             public GUIEngine::ScreenSingleton<StoryModeLobbyScreen>
{
public:
    StoryModeLobbyScreen();

    void loadedFromFile() override {}
    void unloaded() override {}
    void init() override;
    void eventCallback(GUIEngine::Widget* widget, const std::string& name, const int player_id) override;

    /** A new profile with this name was created: it becomes the current player. */
    void onNewPlayerWithName(const irr::core::stringw& name) override;
};
