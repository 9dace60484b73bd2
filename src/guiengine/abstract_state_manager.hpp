// AbstractStateManager: the menus' stack of screens and the game state (menus, race, in-game menu).
#pragma once

#include "guiengine/engine.hpp"

#include <string>
#include <vector>

namespace GUIEngine
{
class Screen;

/** The GUI's state: the menus, a race, or a race's in-game menu. */
enum GameState
{
    MENU = 0,
    GAME = 1,
    INGAME_MENU = 2
};

/** The name that stands for the race on the screen stack. */
extern const char* RACE_STATE_NAME;

/**
 * Keeps the stack of menu screens the player walked through and the game state. This class only
 * decides the order of the calls (tear the old screen down, show the new one, init it); what a
 * change of state, an escape key, a new top screen or an empty stack means is left to the game's
 * state manager through the four hooks.
 */
class AbstractStateManager
{
public:
    virtual ~AbstractStateManager() = default;

    /** The player pressed escape (in a race, in a dialog or in the menus). */
    virtual void escapePressed() = 0;
    /** The game state changed to `new_state`. */
    virtual void onGameStateChange(GameState new_state) = 0;
    /** The last screen was popped: the menus are over. */
    virtual void onStackEmptied() = 0;
    /** Another screen is on top of the stack. */
    virtual void onTopMostScreenChanged() = 0;

    GameState getGameState() const { return m_game_state; }
    /** Stores the state and tells `onGameStateChange`, only when it differs from the current one. */
    void setGameState(GameState state);

    /** Loads the screen if needed, shows it on top of the stack and inits it. */
    void pushScreen(Screen* screen);
    /** Shows the screen with this name on top of the stack (no init: see pushScreen). */
    void pushMenu(std::string name);
    /** Puts the screen in place of the top one. Does nothing without a current screen. */
    void replaceTopMostScreen(Screen* screen);
    /** Leaves the top screen for the one below (or for the race); an emptied stack ends the menus.
     *  Does nothing without a current screen. */
    void popMenu();
    /** Empties the stack and shows the screen as its only entry. */
    void resetAndGoToScreen(Screen* screen);
    /** Empties the stack and fills it with the screens of the null-terminated array, the last on
     *  top; only the top one is shown (and loaded). */
    void resetAndSetStack(Screen* screens[]);
    /** Leaves the menus for a race: the stack holds only the race. */
    void enterGameState();
    /** Shows the top screen again (after the window was re-created). */
    void reshowTopMostMenu();

    /** The screen names of the stack, bottom first. */
    const std::vector<std::string>& getMenuStack() const { return m_menu_stack; }

protected:
    GameState m_game_state = MENU;
    std::vector<std::string> m_menu_stack;

private:
    /** Shows the named screen through the engine. */
    void switchToScreen(const char* name);
};
} // namespace GUIEngine
