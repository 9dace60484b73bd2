// ArenasScreen: the choice of a battle arena or soccer field (not built yet).
#pragma once

#include "guiengine/screen.hpp"

/** The arena selection screen. Not built yet: only its single instance, which the race set-up
 *  shows for battles and soccer. */
class ArenasScreen : public GUIEngine::Screen, public GUIEngine::ScreenSingleton<ArenasScreen>
{
public:
    ArenasScreen() : Screen("arenas.qvrgui", true) {}
};
