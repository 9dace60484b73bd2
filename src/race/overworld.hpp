// OverWorld: the story mode's hub world (not built yet: only the way into it from the menus).
#pragma once

#include "utils/log.hpp"

/** The story mode's hub. Not built yet: entering it only reports that it is missing. */
class OverWorld
{
public:
    /** Starts the hub with the local players and their karts from the race manager. Not built
     *  yet: logs an error and changes nothing. */
    static void enterOverWorld() { Log::error("OverWorld", "The story mode's hub is not built yet."); }
};
