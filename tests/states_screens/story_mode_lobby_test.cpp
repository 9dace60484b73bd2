// The player-selection lobby: a remembered player goes straight to the main menu, the list of
// profiles without guests, choosing (and remembering) a player, and names that match nobody.
#include "states_screens/story_mode_lobby.hpp"

#include "guiengine/event_handler.hpp"
#include "guiengine/widgets/check_box_widget.hpp"
#include "guiengine/widgets/list_widget.hpp"
#include "menu_env.hpp"
#include "states_screens/dialogs/message_dialog.hpp"
#include "states_screens/main_menu_screen.hpp"
#include "support/test_env.hpp"
#include "tinygettext/std_file_system.hpp"
#include "utils/translation.hpp"

using namespace MenuTest;

namespace
{
class LobbyTest : public MenuFixture
{
protected:
    StoryModeLobbyScreen* showLobby()
    {
        StoryModeLobbyScreen* lobby = StoryModeLobbyScreen::getInstance();
        StateManager::get()->pushScreen(lobby);
        return lobby;
    }
    GUIEngine::ListWidget* slots()
    {
        return StoryModeLobbyScreen::getInstance()->getWidget<GUIEngine::ListWidget>("gameslots");
    }
    /** Chooses a row of the list as the player does. */
    void chooseRow(int row)
    {
        slots()->setSelectionID(row);
        StoryModeLobbyScreen::getInstance()->eventCallback(slots(), "gameslots", 0);
    }
};
} // namespace

TEST_F(LobbyTest, ARememberedPlayerGoesStraightToTheMainMenu)
{
    addProfile(L"Ann");
    PlayerProfile* bob = addProfile(L"Bob");
    UserConfigParams::m_default_player = L"Bob";
    showLobby();
    EXPECT_EQ("main.qvrgui", stack());
    EXPECT_EQ(MainMenuScreen::getInstance(), GUIEngine::getCurrentScreen());
    EXPECT_EQ(bob->getUniqueId(), unlock_manager->getCurrentPlayerId());
    EXPECT_EQ(bob, unlock_manager->getCurrentPlayer());
}

TEST_F(LobbyTest, TheListShowsThePlayersWithoutGuestsTheFirstSelected)
{
    addProfile(L"Ann");
    addProfile(L"Guest", true);
    addProfile(L"Bob");
    // A remembered name whose profile was deleted shows the list and is kept.
    UserConfigParams::m_default_player = L"Carl";
    showLobby();
    EXPECT_EQ("story_mode_lobby.qvrgui", stack());
    ASSERT_NE(nullptr, slots());
    ASSERT_EQ(2, slots()->getItemCount());
    EXPECT_EQ(0, slots()->getSelectionID());
    EXPECT_EQ(irr::core::stringw(L"Ann"), slots()->getSelectionLabel());
    slots()->setSelectionID(1);
    EXPECT_EQ(irr::core::stringw(L"Bob"), slots()->getSelectionLabel());
    EXPECT_TRUE(slots()->isFocusedForPlayer(0));
    EXPECT_EQ(irr::core::stringw(L"Carl"), irr::core::stringw(UserConfigParams::m_default_player.c_str()));
}

TEST_F(LobbyTest, ChoosingAPlayerMakesItCurrentAndRemembersItOnlyWhenTicked)
{
    addProfile(L"Ann");
    PlayerProfile* bob = addProfile(L"Bob");
    showLobby();
    chooseRow(1);
    EXPECT_EQ(bob->getUniqueId(), unlock_manager->getCurrentPlayerId());
    EXPECT_EQ("main.qvrgui", stack());
    EXPECT_EQ(0u, irr::core::stringw(UserConfigParams::m_default_player.c_str()).size());

    // Again, with "rememberme" ticked: the next start skips the lobby.
    StateManager::get()->resetAndGoToScreen(StoryModeLobbyScreen::getInstance());
    auto* remember = StoryModeLobbyScreen::getInstance()->getWidget<GUIEngine::CheckBoxWidget>("rememberme");
    ASSERT_NE(nullptr, remember);
    EXPECT_FALSE(remember->getState());
    remember->setState(true);
    chooseRow(0);
    EXPECT_EQ(irr::core::stringw(L"Ann"), irr::core::stringw(UserConfigParams::m_default_player.c_str()));
    StateManager::get()->resetAndGoToScreen(StoryModeLobbyScreen::getInstance());
    EXPECT_EQ("main.qvrgui", stack());
}

TEST_F(LobbyTest, AHebrewNameIsShownInDisplayOrderAndStillChoosesItsProfile)
{
    TestEnv::ScopedEnv language("LANGUAGE", std::string("he")), lang("LANG", std::nullopt);
    Translations hebrew(TestEnv::repositoryDataDir() + "/po", std::make_unique<TinyGettextTest::StdFileSystem>());
    Translations* const before = translations;
    translations = &hebrew;
    addProfile(L"Ann");
    PlayerProfile* shalom = addProfile(L"\u05E9\u05DC\u05D5\u05DD");
    showLobby();
    slots()->setSelectionID(1);
    // Shown right to left: the last letter stands first.
    EXPECT_EQ(irr::core::stringw(L"\u05DD\u05D5\u05DC\u05E9"), slots()->getSelectionLabel());
    chooseRow(1);
    translations = before;
    EXPECT_EQ(shalom->getUniqueId(), unlock_manager->getCurrentPlayerId());
    EXPECT_EQ("main.qvrgui", stack());
}

TEST_F(LobbyTest, OfTwoProfilesWithOneNameTheFirstIsChosen)
{
    PlayerProfile* first = addProfile(L"Sam");
    addProfile(L"Sam");
    showLobby();
    chooseRow(1);
    EXPECT_EQ(first->getUniqueId(), unlock_manager->getCurrentPlayerId());
}

TEST_F(LobbyTest, ANameThatMatchesNobodyIsReportedAndStillLeadsToTheMainMenu)
{
    PlayerProfile* ann = addProfile(L"Ann");
    unlock_manager->setCurrentPlayerId(ann->getUniqueId());
    showLobby();
    testing::internal::CaptureStderr();
    StoryModeLobbyScreen::getInstance()->onNewPlayerWithName(L"Zo\u00e9");
    EXPECT_EQ("[StoryModeLobbyScreen] ERROR: cannot find player corresponding to slot 'Zo\xe9'\n",
              testing::internal::GetCapturedStderr());
    EXPECT_EQ(ann->getUniqueId(), unlock_manager->getCurrentPlayerId());
    EXPECT_EQ("main.qvrgui", stack());
}

TEST_F(LobbyTest, BackFromTheOnlyScreenEndsTheProgram)
{
    addProfile(L"Ann");
    showLobby();
    StoryModeLobbyScreen::getInstance()->eventCallback(nullptr, "back", 0);
    EXPECT_TRUE(StateManager::get()->getMenuStack().empty());
    EXPECT_TRUE(main_loop->isAborted());
}

TEST_F(LobbyTest, AfterADialogClosesTheFocusIsBackWhereItWasAndReturnActsOnIt)
{
    addProfile(L"Ann");
    PlayerProfile* bob = addProfile(L"Bob");
    StoryModeLobbyScreen* lobby = showLobby();
    GUIEngine::Widget* create = lobby->getWidget("creategame");
    ASSERT_NE(nullptr, create);
    GUIEngine::EventHandler* events = GUIEngine::EventHandler::get();

    // The first start's question over the lobby, answered by a click on either button: the
    // dialog's buttons had the focus, the lobby's list gets it back with the row chosen before.
    for (const char* answer : {"confirm", "cancel"})
    {
        SCOPED_TRACE(answer);
        slots()->setFocusForPlayer(0);
        slots()->setSelectionID(1);
        auto* dialog = new MessageDialog(L"May the game use the internet?", MessageDialog::MESSAGE_DIALOG_CONFIRM,
                                         nullptr, false);
        GUIEngine::Widget* button = dialog->getWidget(answer);
        ASSERT_NE(nullptr, button);
        button->setFocusForPlayer(0);
        {
            GUIEngine::ModalDialog::EventScope scope;
            events->onWidgetActivated(button, 0);
        }
        ASSERT_FALSE(GUIEngine::ModalDialog::isADialogActive());
        EXPECT_EQ(slots(), GUIEngine::getFocusForPlayer(0));
        EXPECT_EQ(1, slots()->getSelectionID());
    }

    // A button that had the focus has it again, Escape closing the dialog.
    create->setFocusForPlayer(0);
    new MessageDialog(L"A message", MessageDialog::MESSAGE_DIALOG_OK, nullptr, false);
    ASSERT_NE(create, GUIEngine::getFocusForPlayer(0)) << "the dialog's button takes the focus";
    events->processGUIAction(PA_MENU_CANCEL, 0, Input::MAX_VALUE, Input::IT_KEYBOARD, 0);
    ASSERT_FALSE(GUIEngine::ModalDialog::isADialogActive());
    EXPECT_EQ(create, GUIEngine::getFocusForPlayer(0));

    // A button hidden while the dialog was open does not get the focus back: the screen's first
    // shown widget does, where Return acts.
    new MessageDialog(L"A message", MessageDialog::MESSAGE_DIALOG_OK, nullptr, false);
    create->setVisible(false);
    events->processGUIAction(PA_MENU_CANCEL, 0, Input::MAX_VALUE, Input::IT_KEYBOARD, 0);
    ASSERT_FALSE(GUIEngine::ModalDialog::isADialogActive());
    EXPECT_EQ(lobby->getFirstWidget(), GUIEngine::getFocusForPlayer(0));
    EXPECT_NE(create, GUIEngine::getFocusForPlayer(0)) << "the focus went back to the hidden button";
    create->setVisible(true);

    // Return on the list chooses its row.
    slots()->setFocusForPlayer(0);
    slots()->setSelectionID(1);
    new MessageDialog(L"A message", MessageDialog::MESSAGE_DIALOG_OK, nullptr, false);
    events->processGUIAction(PA_MENU_SELECT, 0, Input::MAX_VALUE, Input::IT_KEYBOARD, 0);
    ASSERT_FALSE(GUIEngine::ModalDialog::isADialogActive()) << "Return pressed the dialog's OK";
    events->processGUIAction(PA_MENU_SELECT, 0, Input::MAX_VALUE, Input::IT_KEYBOARD, 0);
    EXPECT_EQ("main.qvrgui", stack());
    EXPECT_EQ(bob->getUniqueId(), unlock_manager->getCurrentPlayerId());
}

TEST_F(LobbyTest, AClickOnARowSelectsItAndASecondClickOnThatRowChoosesIt)
{
    addProfile(L"Ann");
    PlayerProfile* bob = addProfile(L"Bob");
    showLobby();
    GUIEngine::EventHandler* events = GUIEngine::EventHandler::get();
    events->setAcceptEvents(true);
    // What the engine sends for a click: the raw press and release first (to the game), then the
    // list's own report, "changed" for a row not selected before, "selected again" for a second
    // click on the selected row.
    const auto click = [&](irr::gui::EGUI_EVENT_TYPE report)
    {
        irr::SEvent mouse{};
        mouse.EventType = irr::EET_MOUSE_INPUT_EVENT;
        mouse.MouseInput.Event = irr::EMIE_LMOUSE_PRESSED_DOWN;
        events->OnEvent(mouse);
        mouse.MouseInput.Event = irr::EMIE_LMOUSE_LEFT_UP;
        events->OnEvent(mouse);
        irr::SEvent list{};
        list.EventType = irr::EET_GUI_EVENT;
        list.GUIEvent.Caller = slots()->getIrrlichtElement();
        list.GUIEvent.EventType = report;
        events->OnEvent(list);
    };

    // The focus elsewhere, a click on Bob's row selects it and brings the focus to the list.
    StoryModeLobbyScreen::getInstance()->getWidget("creategame")->setFocusForPlayer(0);
    slots()->setSelectionID(1);
    click(irr::gui::EGET_LISTBOX_CHANGED);
    EXPECT_EQ("story_mode_lobby.qvrgui", stack()) << "one click chose the row";
    EXPECT_EQ(slots(), GUIEngine::getFocusForPlayer(0));
    // A click on another row only moves the selection too.
    slots()->setSelectionID(0);
    click(irr::gui::EGET_LISTBOX_CHANGED);
    EXPECT_EQ("story_mode_lobby.qvrgui", stack());

    // The second click on the selected row chooses that player.
    slots()->setSelectionID(1);
    click(irr::gui::EGET_LISTBOX_CHANGED);
    click(irr::gui::EGET_LISTBOX_SELECTED_AGAIN);
    EXPECT_EQ("main.qvrgui", stack());
    EXPECT_EQ(bob->getUniqueId(), unlock_manager->getCurrentPlayerId());
}
