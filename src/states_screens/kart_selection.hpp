// KartSelectionScreen: the screen where local players join and choose karts (not built yet).
#pragma once

#include "guiengine/screen.hpp"
#include "states_screens/state_manager.hpp"

class InputDevice;

/** Not built yet: the join and quit requests of the input manager. */
class KartSelectionScreen : public GUIEngine::Screen, public GUIEngine::ScreenSingleton<KartSelectionScreen>
{
public:
    KartSelectionScreen() : Screen("karts.qvrgui") {}
    /** Adds a player for the device (at most four); returns whether it did. Not built yet: adds
     *  nobody. */
    virtual bool playerJoin(InputDevice* /*device*/, bool /*first_player*/) { return false; }
    /** Lets the player leave; returns true when the request was handled. Not built yet: false. */
    virtual bool playerQuit(StateManager::ActivePlayer* /*player*/) { return false; }
};
