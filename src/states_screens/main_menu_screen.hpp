// MainMenuScreen: the hub of the menus (race, story, tutorial, options, help, credits, add-ons, quit).
#pragma once

#include "guiengine/screen.hpp"

#include <string>

/**
 * The main menu. Every visit lets go of the active players and of the devices' assignment, so
 * that each race set-up starts from nobody. It also shows the news ticker and the add-ons
 * manager's state on the add-ons entry. It is always the bottom of the screen stack: going back
 * from it ends the program.
 */
class MainMenuScreen : public GUIEngine::Screen, public GUIEngine::ScreenSingleton<MainMenuScreen>
{
public:
    MainMenuScreen();

    void loadedFromFile() override;
    void init() override;
    /** Nothing: the menu keeps no state to let go of (not even the base's). */
    void tearDown() override {}
    void eventCallback(GUIEngine::Widget* widget, const std::string& name, const int player_id) override;
    void onUpdate(float dt) override;
    void onDisabledItemClicked(const std::string& item) override;

    /** Starts the tutorial race for the current player on the first keyboard (also from the
     *  first help page). */
    static void startTutorial();

private:
    /** The add-ons entry's look for the add-ons manager's state. */
    void updateAddonsButton();
};
