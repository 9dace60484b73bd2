// Controller: what drives a kart, a player or the computer (not built yet: the action entry).
#pragma once

#include "input/input.hpp"

/** Not built yet: the entry through which the input manager hands a player's actions to the
 *  controller of that player's kart. */
class Controller
{
public:
    virtual ~Controller() = default;

    /** One action with its strength: 0 releases, up to 32768 is fully pressed. */
    virtual void action(PlayerAction action, int value) = 0;
    /** Whether a local player drives (not the computer). */
    virtual bool isPlayerController() const { return false; }
};
