// HelpScreen1: the tutorial button, and the tab switching and back shared by every help page.
#include "states_screens/help_screen_1.hpp"

#include "guiengine/widgets/button_widget.hpp"
#include "guiengine/widgets/ribbon_widget.hpp"
#include "states_screens/help_screen_2.hpp"
#include "states_screens/help_screen_3.hpp"
#include "states_screens/help_screen_4.hpp"
#include "states_screens/main_menu_screen.hpp"
#include "states_screens/state_manager.hpp"

// Implements the first help page together with two static helpers that take the page as a
// parameter. init marks the page's tab and sets the state of the tutorial button; eventCallback
// handles that button itself and passes other events to pageEvent, which goes back or swaps pages.
HelpScreen1::HelpScreen1() : Screen("help1.qvrgui", true) {}

// Needed on entry because the pages are separate screens, each with its own tab ribbon; a page
// without one is left alone.
void HelpScreen1::selectOwnTab(GUIEngine::Screen* page, const char* own_tab)
{
    if (GUIEngine::RibbonWidget* tabs = page->getWidget<GUIEngine::RibbonWidget>("category"))
        tabs->select(own_tab, 0);
}

void HelpScreen1::pageEvent(GUIEngine::Screen* page, const std::string& name, const char* own_tab)
{
    if (name == "back")
    {
        StateManager::get()->escapePressed();
        return;
    }
    if (name != "category")
        return;
    GUIEngine::RibbonWidget* tabs = page->getWidget<GUIEngine::RibbonWidget>("category");
    if (tabs == nullptr)
        return;
    const std::string selection = tabs->getSelectionIDString(0);
    // Picking the tab already shown must not replace the page with itself.
    if (selection == own_tab)
        return;
    GUIEngine::Screen* next = nullptr;
    if (selection == "page1")
        next = HelpScreen1::getInstance();
    else if (selection == "page2")
        next = HelpScreen2::getInstance();
    else if (selection == "page3")
        next = HelpScreen3::getInstance();
    else if (selection == "page4")
        next = HelpScreen4::getInstance();
    // The page is replaced, not pushed, so "back" leaves the help instead of stepping through
    // earlier tabs. An unknown tab changes nothing.
    if (next != nullptr)
        StateManager::get()->replaceTopMostScreen(next);
}

void HelpScreen1::init()
{
    Screen::init();
    selectOwnTab(this, "page1");
    if (GUIEngine::ButtonWidget* tutorial = getWidget<GUIEngine::ButtonWidget>("startTutorial"))
    {
        // Opened from a paused race, the tutorial cannot start.
        if (StateManager::get()->getGameState() == GUIEngine::INGAME_MENU)
            tutorial->setDeactivated();
        else
            tutorial->setActivated();
    }
}

void HelpScreen1::eventCallback(GUIEngine::Widget* /*widget*/, const std::string& name, const int /*player_id*/)
{
    if (name == "startTutorial")
    {
        MainMenuScreen::startTutorial();
        return;
    }
    pageEvent(this, name, "page1");
}
