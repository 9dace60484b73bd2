// HelpScreen3: the page's tab and its events (shared with the other help pages).
#include "states_screens/help_screen_3.hpp"

#include "states_screens/help_screen_1.hpp"

HelpScreen3::HelpScreen3() : Screen("help3.qvrgui", true) {}

void HelpScreen3::init()
{
    Screen::init();
    HelpScreen1::selectOwnTab(this, "page3");
}

void HelpScreen3::eventCallback(GUIEngine::Widget* /*widget*/, const std::string& name, const int /*player_id*/)
{
    HelpScreen1::pageEvent(this, name, "page3");
}
