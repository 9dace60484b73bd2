// AbstractStateManager: the menus' stack of screens and the game state (not built yet).
#pragma once

#include "guiengine/engine.hpp"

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

/** Not built yet: the game state and the screen-stack call the input code makes. */
class AbstractStateManager
{
public:
    virtual ~AbstractStateManager() = default;

    GameState getGameState() const { return m_game_mode; }
    /** Not built yet: only stores the state (the screens do not react yet). */
    void setGameState(GameState state) { m_game_mode = state; }
    /** Leaves the menus for a race: the game state, announced to `onGameStateChange`. Not built
     *  yet: there is no screen stack to clear. */
    void enterGameState()
    {
        setGameState(GAME);
        onGameStateChange(GAME);
    }
    /** Told of every change of the game state made through the calls above. */
    virtual void onGameStateChange(GameState /*new_state*/) {}

    /** Empties the screen stack and shows the screen. Not built yet: there is no stack, the
     *  screen only becomes the current one. */
    virtual void resetAndGoToScreen(Screen* screen) { setCurrentScreen(screen); }

protected:
    GameState m_game_mode = MENU;
};
} // namespace GUIEngine
