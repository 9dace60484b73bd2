// HelpScreen4: the page's tab and its events (shared with the other help pages).
#include "states_screens/help_screen_4.hpp"

#include "states_screens/help_screen_1.hpp"

HelpScreen4::HelpScreen4() : Screen("help4.qvrgui", true) {}

void HelpScreen4::init()
{
    Screen::init();
    HelpScreen1::selectOwnTab(this, "page4");
}

void HelpScreen4::eventCallback(GUIEngine::Widget* /*widget*/, const std::string& name, const int /*player_id*/)
{
    HelpScreen1::pageEvent(this, name, "page4");
}
