// AbstractStateManager: the order of the calls when screens are pushed, popped and replaced.
#include "guiengine/abstract_state_manager.hpp"

#include "config/user_config.hpp"
#include "guiengine/engine.hpp"
#include "guiengine/screen.hpp"

#include <cstdio>

namespace GUIEngine
{
// Keeps a stack of screen names, the last being the one on top, and moves between screens by
// changing that stack, the game state and the shown screen together. A typical change tears down
// the current screen, edits the stack, sets the state, switches by name, then calls init on the
// new screen and reports the change. The race is an entry in the same stack but has no screen of
// its own, so the code tests for its name before switching.
const char* RACE_STATE_NAME = "race";

namespace
{
void logSwitch(const char* operation, const std::string& name)
{
    if (UserConfigParams::logGUI())
        std::printf("[AbstractStateManager::%s] switching to screen %s\n", operation, name.c_str());
}

void tearDownCurrent()
{
    if (Screen* current = getCurrentScreen())
        current->tearDown();
}
} // namespace

// Stores the new state before calling the hook, so the hook already sees it; setting the same
// state again does not call the hook.
void AbstractStateManager::setGameState(GameState state)
{
    if (state == m_game_state)
        return;
    m_game_state = state;
    onGameStateChange(state);
}

void AbstractStateManager::switchToScreen(const char* name)
{
    GUIEngine::switchToScreen(name);
}

void AbstractStateManager::pushMenu(std::string name)
{
    logSwitch("pushMenu", name);
    // In GAME no menu is showing, so there is nothing to tear down.
    if (!m_menu_stack.empty() && m_game_state != GAME)
        tearDownCurrent();
    m_menu_stack.push_back(name);
    // Pushing "a" over a running race turns the stack from [race] into [race, a] and the state
    // from GAME into INGAME_MENU; popping "a" finds the race on top and returns to GAME.
    setGameState(m_game_state == GAME ? INGAME_MENU : MENU);
    switchToScreen(name.c_str());
    onTopMostScreenChanged();
}

void AbstractStateManager::pushScreen(Screen* screen)
{
    if (!screen)
        return;
    logSwitch("pushScreen", screen->getName());
    if (!screen->isLoaded())
        screen->loadFromFile();
    // pushMenu already reports the change once, before init; the report below follows init.
    pushMenu(screen->getName());
    screen->init();
    onTopMostScreenChanged();
}

void AbstractStateManager::replaceTopMostScreen(Screen* screen)
{
    // Replacing needs a screen shown on top of the stack; the caller's screen is left alone else.
    Screen* current = getCurrentScreen();
    if (!screen || !current || m_menu_stack.empty())
        return;
    if (!screen->isLoaded())
        screen->loadFromFile();
    logSwitch("replaceTopmostScreen", screen->getName());
    current->tearDown();
    // Overwrites the top entry, so the stack depth and the game state stay as they were.
    m_menu_stack.back() = screen->getName();
    switchToScreen(screen->getName().c_str());
    screen->init();
    onTopMostScreenChanged();
}

void AbstractStateManager::popMenu()
{
    // Popping needs a screen shown on top of the stack (in a race nothing is shown: escape there
    // goes to the pause dialog, never to popMenu).
    Screen* current = getCurrentScreen();
    if (!current || m_menu_stack.empty())
        return;
    current->tearDown();
    m_menu_stack.pop_back();
    if (m_menu_stack.empty())
    {
        // With no entry left, the hook decides what follows; neither the state nor the top screen
        // is updated here.
        onStackEmptied();
        return;
    }
    // A copy, so the name stays valid if a call below changes the stack.
    const std::string top = m_menu_stack.back();
    logSwitch("popMenu", top);
    if (top == RACE_STATE_NAME)
    {
        setGameState(GAME);
        cleanForGame();
    }
    else
    {
        setGameState(MENU);
        switchToScreen(top.c_str());
        if (Screen* shown = getCurrentScreen())
        {
            if (!shown->isLoaded())
                shown->loadFromFile();
            shown->init();
        }
    }
    onTopMostScreenChanged();
}

void AbstractStateManager::resetAndGoToScreen(Screen* screen)
{
    if (!screen)
        return;
    logSwitch("resetAndGoToScreen", screen->getName());
    if (m_game_state != GAME)
        tearDownCurrent();
    m_menu_stack.clear();
    if (!screen->isLoaded())
        screen->loadFromFile();
    m_menu_stack.push_back(screen->getName());
    setGameState(MENU);
    switchToScreen(screen->getName().c_str());
    screen->init();
    onTopMostScreenChanged();
}

// The array must end with a null pointer; its last screen before that becomes the top, and only
// that one is initialised.
void AbstractStateManager::resetAndSetStack(Screen* screens[])
{
    if (!screens || !screens[0])
        return;
    if (m_game_state != GAME)
        tearDownCurrent();
    m_menu_stack.clear();
    Screen* top = nullptr;
    for (int i = 0; screens[i]; i++)
    {
        m_menu_stack.push_back(screens[i]->getName());
        top = screens[i];
    }
    setGameState(MENU);
    logSwitch("resetAndSetStack", top->getName());
    switchToScreen(top->getName().c_str());
    top->init();
    onTopMostScreenChanged();
}

void AbstractStateManager::enterGameState()
{
    tearDownCurrent();
    m_menu_stack.clear();
    // The race becomes the bottom entry, so menus pushed later can pop back to it.
    m_menu_stack.push_back(RACE_STATE_NAME);
    setGameState(GAME);
    cleanForGame();
}

void AbstractStateManager::reshowTopMostMenu()
{
    if (m_menu_stack.empty())
        return;
    tearDownCurrent();
    // In a race (or with the race on top) there is no menu to show again.
    if (m_menu_stack.back() == RACE_STATE_NAME)
        return;
    switchToScreen(m_menu_stack.back().c_str());
    if (Screen* shown = getCurrentScreen())
    {
        if (!shown->isLoaded())
            shown->loadFromFile();
        shown->init();
    }
    onTopMostScreenChanged();
}
} // namespace GUIEngine
