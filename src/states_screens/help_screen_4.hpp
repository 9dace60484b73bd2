// HelpScreen4: help page 4 (multiplayer and controls).
#pragma once

#include "guiengine/screen.hpp"

#include <string>

/** Help page 4; its tabs lead to the other pages (see HelpScreen1). */
class HelpScreen4 : public GUIEngine::Screen, public GUIEngine::ScreenSingleton<HelpScreen4>
{
public:
    HelpScreen4();

    void loadedFromFile() override {}
    void init() override;
    void eventCallback(GUIEngine::Widget* widget, const std::string& name, const int player_id) override;
};
