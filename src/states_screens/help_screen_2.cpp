// HelpScreen2: the page's tab and its events (shared with the other help pages).
#include "states_screens/help_screen_2.hpp"

#include "states_screens/help_screen_1.hpp"

HelpScreen2::HelpScreen2() : Screen("help2.qvrgui", true) {}

void HelpScreen2::init()
{
    Screen::init();
    HelpScreen1::selectOwnTab(this, "page2");
}

void HelpScreen2::eventCallback(GUIEngine::Widget* /*widget*/, const std::string& name, const int /*player_id*/)
{
    HelpScreen1::pageEvent(this, name, "page2");
}
