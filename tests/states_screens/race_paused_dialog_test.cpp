// The pause menu: the choices offered for each kind of race and phase, the pause it asks for and
// the resume when it closes, and where each choice leads.
#include "states_screens/dialogs/race_paused_dialog.hpp"

#include "guiengine/widgets/icon_button_widget.hpp"
#include "guiengine/widgets/ribbon_widget.hpp"
#include "menu_env.hpp"
#include "states_screens/help_screen_1.hpp"
#include "states_screens/main_menu_screen.hpp"

#include <string>

using namespace MenuTest;

namespace
{
// Each test starts a race through the fixture, puts a pause dialog over it, sends it events, and
// then reads the result from the current modal dialog, the world's pause flags and the menu stack.
// The two static helpers take no dialog: they work on whichever one is current, so it has to be
// open before they are called. After an event that closes the dialog, the tests look only at the
// world and the state manager.
class RacePausedDialogTest : public MenuFixture
{
protected:
    /** The choice ids of the open pause menu, in order. */
    static std::string choices()
    {
        // The current dialog is used unchecked, so one must be open. A missing ribbon is reported
        // as text, which makes a comparison fail with a readable value instead of crashing.
        auto* ribbon = GUIEngine::ModalDialog::getCurrent()->getWidget<GUIEngine::RibbonWidget>("choiceribbon");
        if (ribbon == nullptr)
            return "(none)";
        std::string out;
        // The separator is added only once something has been written, so "exit" and "restart"
        // give "exit restart" with no leading space. Child order is kept, which makes the
        // comparison sensitive to the order of the choices.
        for (unsigned int i = 0; i < ribbon->m_children.size(); i++)
            out += (out.empty() ? "" : " ") + ribbon->m_children[i]->getID();
        return out;
    }
    /** Chooses an entry of the open pause menu as the event handler does. */
    static GUIEngine::EventPropagation choose(const std::string& id)
    {
        GUIEngine::ModalDialog* dialog = GUIEngine::ModalDialog::getCurrent();
        auto* ribbon = dialog->getWidget<GUIEngine::RibbonWidget>("choiceribbon");
        // The event passed below carries only the ribbon's name, so the entry has to be selected
        // for player 0 first; otherwise the dialog would act on whatever was selected before.
        ribbon->select(id, 0);
        // The scope lasts until the return and so covers the whole event, during which choices
        // such as "exit" close the dialog.
        GUIEngine::ModalDialog::EventScope scope;
        return dialog->processEvent("choiceribbon");
    }
};
} // namespace

TEST_F(RacePausedDialogTest, TheChoicesFollowTheGrandPrixTheModeAndThePhase)
{
    struct Case
    {
        RaceManager::MajorRaceModeType major;
        RaceManager::MinorRaceModeType minor;
        WorldStatus::Phase phase;
        const char* offered;
    };
    using RM = RaceManager;
    using WS = WorldStatus;
    // Two rules show in the rows. "restart" appears only for single races. "endrace" needs a
    // normal race or time trial that is at GO or later: a single normal race lacks it in READY and
    // has it in GO, while follow-the-leader lacks it even in RACE.
    const Case cases[] = {
        {RM::MAJOR_MODE_SINGLE, RM::MINOR_MODE_NORMAL_RACE, WS::PHASE_READY,
         "exit restart newrace options help"},
        {RM::MAJOR_MODE_SINGLE, RM::MINOR_MODE_NORMAL_RACE, WS::PHASE_GO,
         "exit restart newrace endrace options help"},
        {RM::MAJOR_MODE_SINGLE, RM::MINOR_MODE_NORMAL_RACE, WS::PHASE_RACE,
         "exit restart newrace endrace options help"},
        {RM::MAJOR_MODE_SINGLE, RM::MINOR_MODE_TIME_TRIAL, WS::PHASE_RACE,
         "exit restart newrace endrace options help"},
        {RM::MAJOR_MODE_GRAND_PRIX, RM::MINOR_MODE_NORMAL_RACE, WS::PHASE_SET, "exit newrace options help"},
        {RM::MAJOR_MODE_GRAND_PRIX, RM::MINOR_MODE_NORMAL_RACE, WS::PHASE_RACE,
         "exit newrace endrace options help"},
        {RM::MAJOR_MODE_GRAND_PRIX, RM::MINOR_MODE_TIME_TRIAL, WS::PHASE_DELAY_FINISH,
         "exit newrace endrace options help"},
        {RM::MAJOR_MODE_SINGLE, RM::MINOR_MODE_FOLLOW_LEADER, WS::PHASE_RACE, "exit restart newrace options help"},
        {RM::MAJOR_MODE_GRAND_PRIX, RM::MINOR_MODE_FOLLOW_LEADER, WS::PHASE_RACE, "exit newrace options help"},
        {RM::MAJOR_MODE_SINGLE, RM::MINOR_MODE_3_STRIKES, WS::PHASE_RACE, "exit restart newrace options help"},
        {RM::MAJOR_MODE_SINGLE, RM::MINOR_MODE_SOCCER, WS::PHASE_RACE, "exit restart newrace options help"},
        {RM::MAJOR_MODE_SINGLE, RM::MINOR_MODE_EASTER_EGG, WS::PHASE_RACE, "exit restart newrace options help"},
        {RM::MAJOR_MODE_SINGLE, RM::MINOR_MODE_TUTORIAL, WS::PHASE_RACE, "exit restart newrace options help"},
    };
    for (const Case& c : cases)
    {
        // All rows share one loop, so a failure is told apart by the numeric mode and phase values
        // printed here.
        SCOPED_TRACE(std::to_string(c.major) + " " + std::to_string(c.minor) + " phase " + std::to_string(c.phase));
        // The modes are set before the race starts, and the dialog is created last, so that it is
        // built with the row's modes and phase already in place.
        race_manager->setMajorMode(c.major);
        race_manager->setMinorMode(c.minor);
        startRace(c.phase);
        new RacePausedDialog(0.8f, 0.6f);
        EXPECT_EQ(c.offered, choices());
        // The dialog is closed before the next row, which starts a new race and opens its own.
        GUIEngine::ModalDialog::dismiss();
    }
}

TEST_F(RacePausedDialogTest, EscapeOpensItPausedAndEscapeOrResumeLeavesTheRaceRunning)
{
    PhaseWorld* world = startRace();
    StateManager::get()->escapePressed();
    auto* dialog = dynamic_cast<RacePausedDialog*>(GUIEngine::ModalDialog::getCurrent());
    // The cast gives null both when nothing opened and when another kind of dialog did; stopping
    // here protects the uses of the pointer below.
    ASSERT_NE(nullptr, dialog);
    EXPECT_TRUE(world->isPauseRequested());
    auto* resume = dialog->getWidget<GUIEngine::IconButtonWidget>("backbtn");
    ASSERT_NE(nullptr, resume);
    EXPECT_TRUE(resume->isFocusedForPlayer(0));
    StateManager::get()->escapePressed();
    EXPECT_FALSE(GUIEngine::ModalDialog::isADialogActive());
    // No update has run since the menu opened, so the race never really paused. Closing just
    // withdraws the request, and there is nothing to resume.
    EXPECT_FALSE(world->isPauseRequested());
    EXPECT_FALSE(world->isUnpauseRequested());

    // A frame passes: the race pauses; closing then asks for the resume.
    new RacePausedDialog(0.8f, 0.6f);
    // The pause request takes effect only in an update. A step of zero is enough to enter the menu
    // phase without advancing the time.
    world->updateWorld(0.0f);
    EXPECT_EQ(WorldStatus::PHASE_IN_GAME_MENU, world->getPhase());
    {
        GUIEngine::ModalDialog::EventScope scope;
        EXPECT_EQ(GUIEngine::EVENT_BLOCK, GUIEngine::ModalDialog::getCurrent()->processEvent("backbtn"));
    }
    EXPECT_FALSE(GUIEngine::ModalDialog::isADialogActive());
    // Unlike the first closing, this one follows a real pause, so a resume has to be requested.
    EXPECT_TRUE(world->isUnpauseRequested());
    EXPECT_EQ(GUIEngine::GAME, StateManager::get()->getGameState());
}

TEST_F(RacePausedDialogTest, EndRaceEndsTheRaceAndHelpOpensTheFirstHelpPageWithoutTutorial)
{
    PhaseWorld* world = startRace(WorldStatus::PHASE_RACE);
    new RacePausedDialog(0.8f, 0.6f);
    EXPECT_EQ(GUIEngine::EVENT_BLOCK, choose("endrace"));
    EXPECT_FALSE(GUIEngine::ModalDialog::isADialogActive());
    // The counter shows that the race was ended exactly once, not merely that the menu closed.
    EXPECT_EQ(1, world->m_ended_early);

    new RacePausedDialog(0.8f, 0.6f);
    EXPECT_EQ(GUIEngine::EVENT_BLOCK, choose("help"));
    EXPECT_FALSE(GUIEngine::ModalDialog::isADialogActive());
    // The help page lies on top of the race entry, which is why one escape is enough to get back
    // to the race.
    EXPECT_EQ("race help1.qvrgui", stack());
    EXPECT_EQ(GUIEngine::INGAME_MENU, StateManager::get()->getGameState());
    // The help keeps the race paused: it asked for the pause again.
    EXPECT_TRUE(world->isPauseRequested());
    auto* tutorial = HelpScreen1::getInstance()->getWidget("startTutorial");
    ASSERT_NE(nullptr, tutorial);
    EXPECT_FALSE(tutorial->isActivated());

    // Back from the help returns to the race.
    StateManager::get()->escapePressed();
    EXPECT_EQ("race", stack());
    EXPECT_EQ(GUIEngine::GAME, StateManager::get()->getGameState());
}

TEST_F(RacePausedDialogTest, ExitLeavesTheRaceForTheMainMenu)
{
    startRace(WorldStatus::PHASE_RACE);
    // The race manager deletes the running world when the race is left.
    m_world.release();
    race_manager->setAIKartOverride("pim");
    new RacePausedDialog(0.8f, 0.6f);
    EXPECT_EQ(GUIEngine::EVENT_BLOCK, choose("exit"));
    // A null world shows that the race itself is gone, not just hidden behind the main menu.
    EXPECT_EQ(nullptr, World::m_world);
    EXPECT_FALSE(GUIEngine::ModalDialog::isADialogActive());
    EXPECT_EQ("main.qvrgui", stack());
    EXPECT_EQ(GUIEngine::MENU, StateManager::get()->getGameState());
}

TEST_F(RacePausedDialogTest, OtherWidgetsAreLetThrough)
{
    startRace();
    auto* dialog = new RacePausedDialog(0.8f, 0.6f);
    // A name the dialog doesn't handle is passed on with EVENT_LET, where a handled choice returns
    // EVENT_BLOCK, and the menu stays open.
    EXPECT_EQ(GUIEngine::EVENT_LET, dialog->processEvent("somethingelse"));
    EXPECT_TRUE(GUIEngine::ModalDialog::isADialogActive());
}

TEST_F(RacePausedDialogTest, ArrowKeysMoveAlongTheChoicesWithoutChoosing)
{
    // The race phase matters here: it puts "endrace" in the ribbon, as the fourth entry.
    PhaseWorld* world = startRace(WorldStatus::PHASE_RACE);
    new RacePausedDialog(0.8f, 0.6f);
    auto* ribbon = GUIEngine::ModalDialog::getCurrent()->getWidget<GUIEngine::RibbonWidget>("choiceribbon");
    ASSERT_NE(nullptr, ribbon);
    ribbon->setFocusForPlayer(0);
    ASSERT_EQ("exit", ribbon->getSelectionIDString(0));
    // Right moved to "restart" and restarted the race when the choices were a combo ribbon.
    GUIEngine::EventHandler::get()->processGUIAction(PA_MENU_RIGHT, 0, Input::MAX_VALUE, Input::IT_KEYBOARD, 0);
    // The steps below go on using the ribbon taken from this dialog, so the test must stop if the
    // dialog has closed.
    ASSERT_TRUE(GUIEngine::ModalDialog::isADialogActive()) << "the pause menu stays open";
    EXPECT_EQ("race", stack());
    EXPECT_EQ("restart", ribbon->getSelectionIDString(0));
    // Two more steps go from "restart" over "newrace" to "endrace". The count below is still zero,
    // so reaching an entry doesn't trigger it; only the select key does.
    GUIEngine::EventHandler::get()->processGUIAction(PA_MENU_RIGHT, 0, Input::MAX_VALUE, Input::IT_KEYBOARD, 0);
    GUIEngine::EventHandler::get()->processGUIAction(PA_MENU_RIGHT, 0, Input::MAX_VALUE, Input::IT_KEYBOARD, 0);
    ASSERT_EQ("endrace", ribbon->getSelectionIDString(0));
    EXPECT_EQ(0, world->m_ended_early);
    GUIEngine::EventHandler::get()->processGUIAction(PA_MENU_SELECT, 0, Input::MAX_VALUE, Input::IT_KEYBOARD, 0);
    EXPECT_FALSE(GUIEngine::ModalDialog::isADialogActive());
    EXPECT_EQ(1, world->m_ended_early);
}
