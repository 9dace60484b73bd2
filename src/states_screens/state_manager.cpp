// StateManager: not built yet; only its single instance exists.
#include "states_screens/state_manager.hpp"

StateManager* StateManager::get()
{
    static StateManager manager;
    return &manager;
}
