// SoccerSetupScreen: the players' teams and the goal count of a soccer match (not built yet).
#pragma once

#include "guiengine/screen.hpp"

/** The soccer set-up screen. Not built yet: only its single instance, which the race set-up
 *  shows for soccer with two players or more. */
class SoccerSetupScreen : public GUIEngine::Screen, public GUIEngine::ScreenSingleton<SoccerSetupScreen>
{
public:
    SoccerSetupScreen() : Screen("soccer_setup.qvrgui", true) {}
};
