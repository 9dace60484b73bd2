// The player-selection lobby: a remembered player goes straight to the main menu, the list of
// profiles without guests, choosing (and remembering) a player, and names that match nobody.
#include "states_screens/story_mode_lobby.hpp"

#include "guiengine/widgets/check_box_widget.hpp"
#include "guiengine/widgets/list_widget.hpp"
#include "menu_env.hpp"
#include "states_screens/main_menu_screen.hpp"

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
