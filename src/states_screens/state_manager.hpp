// StateManager: the game's screens and players on top of the GUI's state manager (not built yet).
#pragma once

#include "guiengine/abstract_state_manager.hpp"

/** Not built yet: only the single instance the graphics driver hands to the GUI engine. */
class StateManager : public GUIEngine::AbstractStateManager
{
public:
    /** The single state manager, created on first use. */
    static StateManager* get();
};
