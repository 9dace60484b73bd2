// MainMenuScreen: the game's first menu screen (not built yet: only its single instance).
#pragma once

#include "guiengine/screen.hpp"

/** The main menu. Not built yet: only the single instance others go back to. */
class MainMenuScreen : public GUIEngine::Screen, public GUIEngine::ScreenSingleton<MainMenuScreen>
{
public:
    MainMenuScreen() : Screen("main.qvrgui") {}
};
