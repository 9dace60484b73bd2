// The help pages: each shows its own tab, the tabs replace the page on the stack (so back leaves
// the help from any page), and the tutorial button only outside a race.
#include "states_screens/help_screen_1.hpp"

#include "guiengine/widgets/ribbon_widget.hpp"
#include "menu_env.hpp"
#include "states_screens/help_screen_2.hpp"
#include "states_screens/help_screen_3.hpp"
#include "states_screens/help_screen_4.hpp"
#include "states_screens/main_menu_screen.hpp"

using namespace MenuTest;

namespace
{
// The helpers fetch the current screen and its ribbon anew on each call, because picking a tab can
// put another page in place of the one used before.
class HelpScreenTest : public MenuFixture
{
protected:
    /** Picks a tab of the current page as the player does. */
    static void pickTab(const std::string& tab)
    {
        GUIEngine::Screen* page = GUIEngine::getCurrentScreen();
        auto* tabs = page->getWidget<GUIEngine::RibbonWidget>("category");
        ASSERT_NE(nullptr, tabs);
        // The callback receives the ribbon and its name but not the tab, so the selection has to
        // be set before the event is sent.
        tabs->select(tab, 0);
        page->eventCallback(tabs, "category", 0);
    }
    static std::string selectedTab()
    {
        auto* tabs = GUIEngine::getCurrentScreen()->getWidget<GUIEngine::RibbonWidget>("category");
        // A page without the ribbon gives "(none)", so the comparison in the test fails with a
        // readable value instead of dereferencing null.
        return tabs ? tabs->getSelectionIDString(0) : "(none)";
    }
};
} // namespace

TEST_F(HelpScreenTest, TabsReplaceThePageAndBackLeavesTheHelp)
{
    StateManager::get()->resetAndGoToScreen(MainMenuScreen::getInstance());
    StateManager::get()->pushScreen(HelpScreen1::getInstance());
    EXPECT_EQ("page1", selectedTab());

    // The repeated "page3" checks that picking the tab already shown leaves the stack as it is.
    const struct
    {
        const char* tab;
        const char* page;
    } walk[] = {{"page3", "help3.qvrgui"}, {"page3", "help3.qvrgui"}, {"page2", "help2.qvrgui"},
                {"page4", "help4.qvrgui"}, {"page1", "help1.qvrgui"}, {"page4", "help4.qvrgui"}};
    for (const auto& step : walk)
    {
        SCOPED_TRACE(step.tab);
        pickTab(step.tab);
        // The stack must stay two screens deep: if tabs pushed pages, the third step would give
        // "main.qvrgui help3.qvrgui help2.qvrgui".
        EXPECT_EQ(std::string("main.qvrgui ") + step.page, stack());
        EXPECT_EQ(step.tab, selectedTab());
    }
    // The walk ends on the fourth page, so back is tried from a page other than the one pushed
    // first.
    GUIEngine::getCurrentScreen()->eventCallback(nullptr, "back", 0);
    EXPECT_EQ("main.qvrgui", stack());
}

TEST_F(HelpScreenTest, EveryPageHasTheTabsAndABackButton)
{
    GUIEngine::Screen* pages[] = {HelpScreen1::getInstance(), HelpScreen2::getInstance(),
                                  HelpScreen3::getInstance(), HelpScreen4::getInstance()};
    for (GUIEngine::Screen* page : pages)
    {
        SCOPED_TRACE(page->getName());
        StateManager::get()->resetAndGoToScreen(page);
        auto* tabs = page->getWidget<GUIEngine::RibbonWidget>("category");
        ASSERT_NE(nullptr, tabs);
        for (const char* tab : {"page1", "page2", "page3", "page4"})
            EXPECT_GE(tabs->findItemNamed(tab), 0) << tab;
        EXPECT_NE(nullptr, page->getWidget("back"));
        // Comparing two booleans checks both directions: the first page must have the button and
        // the other three must not.
        EXPECT_EQ(page == pages[0], page->getWidget("startTutorial") != nullptr);
    }
}
