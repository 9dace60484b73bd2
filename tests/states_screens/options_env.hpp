// Test helpers of the options screens: the menus over the shipped data with a settings file, the
// input devices and the options area opened from the main menu.
#pragma once

#include "config/user_config.hpp"
#include "guiengine/widgets/check_box_widget.hpp"
#include "guiengine/widgets/list_widget.hpp"
#include "guiengine/widgets/ribbon_widget.hpp"
#include "guiengine/widgets/spinner_widget.hpp"
#include "input/input_manager.hpp"
#include "menu_env.hpp"
#include "states_screens/main_menu_screen.hpp"
#include "states_screens/dialogs/race_paused_dialog.hpp"
#include "states_screens/options_screen_video.hpp"

namespace OptionsTest
{
/** The menu fixture with a `user_config` (written into the test's own folder) and an input
 *  manager reading "input.xml" from there. */
class OptionsFixture : public MenuTest::MenuFixture
{
protected:
    void SetUp() override
    {
        MenuFixture::SetUp();
        user_config = new UserConfig();
        testing::internal::CaptureStdout();
        input_manager = new InputManager();
        testing::internal::GetCapturedStdout();
        input_manager->setMode(InputManager::IDM_MENU);
    }
    void TearDown() override
    {
        MenuFixture::TearDown(); // deletes the input manager and the profiles
        delete user_config;
        user_config = nullptr;
    }

    /** Main menu, then the options (they open on the video tab), as the player does. */
    void openOptions()
    {
        StateManager::get()->resetAndGoToScreen(MainMenuScreen::getInstance());
        StateManager::get()->pushScreen(OptionsScreenVideo::getInstance());
    }
    /** A race paused with its pause menu, whose "options" entry opens the options. */
    void openOptionsFromPausedRace()
    {
        startRace();
        new RacePausedDialog(0.8f, 0.6f);
        GUIEngine::ModalDialog* dialog = GUIEngine::ModalDialog::getCurrent();
        auto* ribbon = dialog->getWidget<GUIEngine::RibbonWidget>("choiceribbon");
        ASSERT_NE(nullptr, ribbon);
        ribbon->select("options", 0);
        GUIEngine::ModalDialog::EventScope scope;
        dialog->processEvent("choiceribbon");
    }
    /** Picks a tab of the shown options screen as the player does. */
    static void pickTab(const std::string& tab)
    {
        GUIEngine::Screen* screen = GUIEngine::getCurrentScreen();
        auto* tabs = screen->getWidget<GUIEngine::RibbonWidget>("options_choice");
        ASSERT_NE(nullptr, tabs) << screen->getName();
        tabs->select(tab, 0);
        screen->eventCallback(tabs, "options_choice", 0);
    }
    static std::string selectedTab()
    {
        auto* tabs = GUIEngine::getCurrentScreen()->getWidget<GUIEngine::RibbonWidget>("options_choice");
        return tabs ? tabs->getSelectionIDString(0) : "(none)";
    }
    /** Sends a widget's event to the shown screen as the event handler does. */
    static void click(const char* id)
    {
        GUIEngine::Screen* screen = GUIEngine::getCurrentScreen();
        screen->eventCallback(screen->getWidget(id), id, 0);
    }
    template <typename T> static T* widget(const char* id)
    {
        return GUIEngine::getCurrentScreen()->getWidget<T>(id);
    }
    /** Reads the saved settings file back into the settings (after changing them in memory). */
    static void reloadSettings()
    {
        UserConfigParams::m_all_players.deleteAll();
        ASSERT_TRUE(user_config->loadConfig());
    }
};
} // namespace OptionsTest
