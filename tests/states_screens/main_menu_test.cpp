// The main menu: every visit lets go of the players and the devices, the entries that open the
// help and the credits, quitting, and the messages of the disabled add-ons entry.
#include "states_screens/main_menu_screen.hpp"

#include "addons/news_manager.hpp"
#include "config/user_config.hpp"
#include "guiengine/widgets/icon_button_widget.hpp"
#include "guiengine/widgets/label_widget.hpp"
#include "guiengine/widgets/ribbon_widget.hpp"
#include "input/device_manager.hpp"
#include "input/input_device.hpp"
#include "menu_env.hpp"
#include "states_screens/credits.hpp"
#include "states_screens/dialogs/message_dialog.hpp"
#include "states_screens/help_screen_1.hpp"

#include <filesystem>
#include <fstream>
#include <memory>
#include <regex>
#include <sstream>

using namespace MenuTest;

namespace
{
class MainMenuTest : public MenuFixture
{
protected:
    MainMenuScreen* showMenu()
    {
        StateManager::get()->resetAndGoToScreen(MainMenuScreen::getInstance());
        return MainMenuScreen::getInstance();
    }
    /** Chooses an entry of one of the rows as the player does. */
    void choose(const char* row, const std::string& entry)
    {
        auto* ribbon = MainMenuScreen::getInstance()->getWidget<GUIEngine::RibbonWidget>(row);
        ASSERT_NE(nullptr, ribbon);
        ribbon->select(entry, 0);
        ASSERT_EQ(entry, ribbon->getSelectionIDString(0));
        MainMenuScreen::getInstance()->eventCallback(ribbon, row, 0);
    }
    /** The text of the open dialog's message, or "(none)". */
    static std::string dialogText()
    {
        GUIEngine::ModalDialog* dialog = GUIEngine::ModalDialog::getCurrent();
        if (dialog == nullptr)
            return "(none)";
        auto* title = dialog->getWidget<GUIEngine::LabelWidget>("title");
        return title ? std::string(irr::core::stringc(title->getText().c_str()).c_str()) : "(no title)";
    }
};
} // namespace

TEST_F(MainMenuTest, TheScreenFileHasEveryEntry)
{
    showMenu();
    MainMenuScreen* menu = MainMenuScreen::getInstance();
    auto* top = menu->getWidget<GUIEngine::RibbonWidget>("menu_toprow");
    auto* bottom = menu->getWidget<GUIEngine::RibbonWidget>("menu_bottomrow");
    ASSERT_NE(nullptr, top);
    ASSERT_NE(nullptr, bottom);
    EXPECT_GE(bottom->m_children.size(), 3u);
    EXPECT_NE(nullptr, menu->getWidget<GUIEngine::IconButtonWidget>("addons"));
    EXPECT_NE(nullptr, menu->getWidget<GUIEngine::LabelWidget>("info_addons"));
    for (const char* id : {"new", "multiplayer", "story", "startTutorial", "options", "help", "about", "quit", "addons"})
    {
        SCOPED_TRACE(id);
        EXPECT_TRUE(top->findItemNamed(id) >= 0 || bottom->findItemNamed(id) >= 0);
    }
    EXPECT_TRUE(top->isFocusedForPlayer(0));
}

TEST_F(MainMenuTest, EveryVisitLetsGoOfThePlayersAndTheDevices)
{
    testing::internal::CaptureStdout();
    input_manager = new InputManager();
    testing::internal::GetCapturedStdout();
    DeviceManager* devices = input_manager->getDeviceManager();
    ASSERT_GT(devices->getKeyboardCount(), 0);
    PlayerProfile* ann = addProfile(L"Ann");
    // As after a race of four: every player holds a device, the devices are assigned.
    for (int i = 0; i < 4; i++)
        StateManager::get()->createActivePlayer(ann, i < devices->getKeyboardCount() ? devices->getKeyboard(i) : nullptr);
    devices->setAssignMode(ASSIGN_FIXED);
    devices->setOnlyPlayer(StateManager::get()->getActivePlayer(0));
    input_manager->setMasterPlayerOnly(true);

    showMenu();
    EXPECT_EQ(0, StateManager::get()->activePlayerCount());
    EXPECT_EQ(ASSIGN_NONE, devices->getAssignMode());
    for (int i = 0; i < devices->getKeyboardCount(); i++)
        EXPECT_EQ(nullptr, devices->getKeyboard(i)->getPlayer());
}

TEST_F(MainMenuTest, HelpAndAboutOpenTheirScreensOnTop)
{
    showMenu();
    choose("menu_bottomrow", "help");
    EXPECT_EQ("main.qvrgui help1.qvrgui", stack());
    // From the menus the tutorial can start.
    auto* tutorial = HelpScreen1::getInstance()->getWidget("startTutorial");
    ASSERT_NE(nullptr, tutorial);
    EXPECT_TRUE(tutorial->isActivated());
    StateManager::get()->escapePressed();
    EXPECT_EQ("main.qvrgui", stack());

    choose("menu_bottomrow", "about");
    EXPECT_EQ("main.qvrgui credits.qvrgui", stack());
    EXPECT_EQ(CreditsScreen::getInstance(), GUIEngine::getCurrentScreen());
    // The credits animate at the full frame rate, the main menu does not.
    EXPECT_FALSE(StateManager::get()->throttleFPS());
    StateManager::get()->escapePressed();
    EXPECT_TRUE(StateManager::get()->throttleFPS());
}

TEST_F(MainMenuTest, SingleAndMultiplayerOpenKartSelection)
{
    for (const char* entry : {"new", "multiplayer"})
    {
        SCOPED_TRACE(entry);
        showMenu();
        choose("menu_toprow", entry);
        EXPECT_EQ("main.qvrgui karts.qvrgui", stack());
    }
}

TEST_F(MainMenuTest, AddonsOpensTheAddonsScreen)
{
    showMenu();
    choose("menu_bottomrow", "addons");
    EXPECT_EQ("main.qvrgui addons_screen.qvrgui", stack());
    StateManager::get()->escapePressed();
    EXPECT_EQ("main.qvrgui", stack());
}

// Each way out in its own test: an emptied stack closes the GUI engine, as the game's end does,
// so no menu can be shown again in the same window afterwards.
TEST_F(MainMenuTest, QuitEndsTheProgram)
{
    delete main_loop;
    main_loop = new MainLoop();
    showMenu();
    choose("menu_bottomrow", "quit");
    EXPECT_TRUE(StateManager::get()->getMenuStack().empty());
    EXPECT_TRUE(main_loop->isAborted());
}

TEST_F(MainMenuTest, EscapeEndsTheProgram)
{
    delete main_loop;
    main_loop = new MainLoop();
    showMenu();
    StateManager::get()->escapePressed();
    EXPECT_TRUE(StateManager::get()->getMenuStack().empty());
    EXPECT_TRUE(main_loop->isAborted());
}

TEST_F(MainMenuTest, TheDisabledAddonsEntryExplainsWhy)
{
    showMenu();
    UserConfigParams::m_internet_status = 2;
    MainMenuScreen::getInstance()->onDisabledItemClicked("addons");
    EXPECT_EQ("The add-ons module is currently disabled in the Options screen", dialogText());
    GUIEngine::ModalDialog::dismiss();

    // Allowed, and the list is there: nothing to explain.
    UserConfigParams::m_internet_status = 1;
    MainMenuScreen::getInstance()->onDisabledItemClicked("addons");
    EXPECT_EQ("(none)", dialogText());
    MainMenuScreen::getInstance()->onDisabledItemClicked("help");
    EXPECT_EQ("(none)", dialogText());
}

TEST_F(MainMenuTest, TheAddonsEntryIsActiveWithoutBadgesWhenTheListIsThere)
{
    showMenu();
    auto* addons = MainMenuScreen::getInstance()->getWidget<GUIEngine::IconButtonWidget>("addons");
    ASSERT_NE(nullptr, addons);
    addons->setDeactivated();
    addons->m_badges = GUIEngine::BADGE_HOURGLASS;
    MainMenuScreen::getInstance()->onUpdate(0.02f);
    EXPECT_TRUE(addons->isActivated());
    EXPECT_EQ(0, addons->m_badges);
}

TEST_F(MainMenuTest, ArrowKeysMoveAlongTheRowsWithoutChoosing)
{
    showMenu();
    auto* top = MainMenuScreen::getInstance()->getWidget<GUIEngine::RibbonWidget>("menu_toprow");
    ASSERT_NE(nullptr, top);
    ASSERT_EQ("new", top->getSelectionIDString(0));
    // The rows are bars of actions: an arrow only moves to the next entry, Return chooses it.
    GUIEngine::EventHandler::get()->processGUIAction(PA_MENU_RIGHT, 0, Input::MAX_VALUE, Input::IT_KEYBOARD, 0);
    EXPECT_EQ("multiplayer", top->getSelectionIDString(0));
    EXPECT_EQ("main.qvrgui", stack());
    GUIEngine::EventHandler::get()->processGUIAction(PA_MENU_SELECT, 0, Input::MAX_VALUE, Input::IT_KEYBOARD, 0);
    EXPECT_EQ("main.qvrgui karts.qvrgui", stack());
}

TEST_F(MainMenuTest, AnEmptyNewsLineStandsStillAndScrollsOnceThereIsNews)
{
    showMenu();
    MainMenuScreen* menu = MainMenuScreen::getInstance();
    auto* news = menu->getWidget<GUIEngine::LabelWidget>("info_addons");
    ASSERT_NE(nullptr, news);
    ASSERT_NE(nullptr, news->getIrrlichtElement());
    ASSERT_EQ(0u, news->getText().size()) << "no news manager, no news";
    auto place = [&] { return news->getIrrlichtElement()->getRelativePosition(); };

    // Nothing to show: the line does not move (an idle menu would be drawn again for it).
    const irr::core::recti empty_at = place();
    for (int i = 0; i < 10; i++)
        menu->onUpdate(1.0f / 35.0f);
    EXPECT_EQ(empty_at, place());

    // News arrives: it is shown in the next frame and scrolls to the left from then on.
    news_manager = new NewsManager();
    news_manager->addNewsMessage(L"The meadow loop is open");
    menu->onUpdate(1.0f / 35.0f);
    EXPECT_EQ(irr::core::stringw(L"The meadow loop is open"), news->getText());
    const irr::core::recti shown_at = place();
    for (int i = 0; i < 10; i++)
        menu->onUpdate(1.0f / 35.0f);
    EXPECT_LT(place().UpperLeftCorner.X, shown_at.UpperLeftCorner.X);
    delete news_manager;
    news_manager = nullptr;
}

TEST_F(MainMenuTest, AStartWarningIsShownOnceInADialog)
{
    std::unique_ptr<UserConfig> config;
    if (user_config == nullptr)
    {
        config = std::make_unique<UserConfig>();
        user_config = config.get();
    }
    user_config->setWarning(L"Your settings file could not be read");
    showMenu();
    EXPECT_EQ("Your settings file could not be read", dialogText());
    EXPECT_EQ(0u, user_config->getWarning().size()) << "shown once";
    GUIEngine::ModalDialog::dismiss();
    // The next visit has nothing to say.
    showMenu();
    EXPECT_EQ("(none)", dialogText());
    if (config)
        user_config = nullptr;
}

TEST(FirstStartQuestion, NamesTheInternetOptionAsTheOptionsScreenLabelsIt)
{
    // The question at the first start (in the program's start-up code) quotes the option's label.
    const std::filesystem::path root = std::filesystem::path(TestEnv::repositoryDataDir()).parent_path();
    std::ifstream main_file(root / "src" / "main.cpp");
    std::stringstream main_text;
    main_text << main_file.rdbuf();
    std::string code = main_text.str();
    // The message is written over several string pieces: join them.
    code = std::regex_replace(code, std::regex("\"\\s*\\n\\s*\""), "");
    std::smatch quoted;
    ASSERT_TRUE(std::regex_search(code, quoted, std::regex(R"(and edit \\"([^\\]*)\\")")))
        << "the question names an option";
    const std::string option = quoted[1];

    std::ifstream ui_file(root / "data" / "gui" / "options_ui.qvrgui");
    std::stringstream ui_text;
    ui_text << ui_file.rdbuf();
    EXPECT_NE(std::string::npos, ui_text.str().find("text=\"" + option + "\""))
        << "'" << option << "' is no label of the user interface options";
}
