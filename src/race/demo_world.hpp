// DemoWorld: the race the game shows by itself after the menus stay idle (not built yet: only its kind).
#pragma once

#include "race/world.hpp"

/** The demo race. Not built yet: only the class, by which the input code tells that the running
 *  world is a demo (any deliberate input ends it). */
class DemoWorld : public World
{
};
