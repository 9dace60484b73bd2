// HelpScreen2: help page 2 (items).
#pragma once

#include "guiengine/screen.hpp"

#include <string>

/** Help page 2; its tabs lead to the other pages (see HelpScreen1). */
class HelpScreen2 : public GUIEngine::Screen, public GUIEngine::ScreenSingleton<HelpScreen2>
{
public:
    HelpScreen2();

    void loadedFromFile() override {}
    void init() override;
    void eventCallback(GUIEngine::Widget* widget, const std::string& name, const int player_id) override;
};
