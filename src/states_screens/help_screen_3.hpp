// HelpScreen3: help page 3 (race modes).
#pragma once

#include "guiengine/screen.hpp"

#include <string>

/** Help page 3; its tabs lead to the other pages (see HelpScreen1). */
class HelpScreen3 : public GUIEngine::Screen, public GUIEngine::ScreenSingleton<HelpScreen3>
{
public:
    HelpScreen3();

    void loadedFromFile() override {}
    void init() override;
    void eventCallback(GUIEngine::Widget* widget, const std::string& name, const int player_id) override;
};
