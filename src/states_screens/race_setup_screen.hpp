// RaceSetupScreen: difficulty, race mode and computer karts, between kart and track selection.
#pragma once

#include "guiengine/screen.hpp"
#include "guiengine/widgets/dynamic_ribbon_widget.hpp"

class RaceSetupScreen;

/** Switches the computer-kart spinner on or off while the game master moves over the modes. */
class GameModeRibbonListener : public GUIEngine::DynamicRibbonHoverListener
{
public:
    explicit GameModeRibbonListener(RaceSetupScreen* parent) : m_setup_screen(parent) {}
    void onSelectionChanged(GUIEngine::DynamicRibbonWidget* ribbon, const std::string& selection_id,
                            const irr::core::stringw& selection_name, const int player_id) override;

private:
    RaceSetupScreen* m_setup_screen;
};

/**
 * The game master chooses the difficulty, the race mode and the number of computer karts. Each
 * choice goes into the race manager and the user settings; choosing a mode opens the screen of
 * that mode (tracks, arenas or the soccer set-up).
 */
class RaceSetupScreen : public GUIEngine::Screen, public GUIEngine::ScreenSingleton<RaceSetupScreen>
{
public:
    RaceSetupScreen();

    void loadedFromFile() override {}
    void init() override;
    void eventCallback(GUIEngine::Widget* widget, const std::string& name, const int player_id) override;
    /** Copies the difficulty ribbon's choice into the settings and the race manager. */
    void assignDifficulty();
    /** Switches the computer-kart spinner for the mode now selected. */
    void onGameModeChanged();

private:
    GameModeRibbonListener* m_mode_hover_listener = nullptr;
};
