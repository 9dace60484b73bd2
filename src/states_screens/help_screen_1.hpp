// HelpScreen1: the first help page (driving), with the tutorial button and the page tabs.
#pragma once

#include "guiengine/screen.hpp"

#include <string>

/** The first help page. Its "startTutorial" button starts the tutorial race, except when the help
 *  was opened from a paused race. The pages replace each other on the screen stack, so that back
 *  leaves the help from any page. */
class HelpScreen1 : public GUIEngine::Screen, public GUIEngine::ScreenSingleton<HelpScreen1>
{
public:
    HelpScreen1();

    void loadedFromFile() override {}
    void init() override;
    void eventCallback(GUIEngine::Widget* widget, const std::string& name, const int player_id) override;

    /** What every help page does when shown: selects the page's own tab. */
    static void selectOwnTab(GUIEngine::Screen* page, const char* own_tab);
    /** What every help page does with a tab or back: another page's tab puts that page in place
     *  of this one, back leaves the help. */
    static void pageEvent(GUIEngine::Screen* page, const std::string& name, const char* own_tab);
};
