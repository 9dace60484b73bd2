// Escape through the state manager: sensing a binding wins over an open dialog, a dialog wins over
// the race, nothing happens without a screen; and the mouse pointer on entering a race.
#include "states_screens/state_manager.hpp"

#include "menu_env.hpp"
#include "states_screens/dialogs/message_dialog.hpp"

using namespace MenuTest;

namespace
{
/** A dialog that counts the escapes it hears and stays open. */
class StubbornDialog : public GUIEngine::ModalDialog
{
public:
    StubbornDialog() : ModalDialog(0.5f, 0.5f) {}
    // Only counts, without closing the dialog, so a dialog that is gone after an escape was closed
    // by the state manager and not by its own handler.
    void escapePressed() override { m_escapes++; }
    int m_escapes = 0;
};

class EscapeTest : public MenuFixture
{
protected:
    // Tests that touch input_manager must call this first. Standard output is captured while the
    // manager is built, which keeps its messages out of the test log.
    void startInput()
    {
        testing::internal::CaptureStdout();
        input_manager = new InputManager();
        testing::internal::GetCapturedStdout();
    }
};
} // namespace

TEST_F(EscapeTest, SensingABindingClosesThePressAKeyDialogAndReturnsToTheMenus)
{
    startInput();
    for (InputManager::InputDriverMode sensing : {InputManager::IDM_SENSE_KEYBOARD, InputManager::IDM_SENSE_GAMEPAD})
    {
        SCOPED_TRACE((int)sensing);
        // Constructing a dialog makes it the current one, so the pointer need not be kept to find
        // or close it.
        new StubbornDialog();
        input_manager->setMode(sensing);
        StateManager::get()->escapePressed();
        EXPECT_FALSE(GUIEngine::ModalDialog::isADialogActive());
        EXPECT_TRUE(input_manager->isInMode(InputManager::IDM_MENU));
    }
}

TEST_F(EscapeTest, AnOpenDialogHearsEscapeBeforeTheRace)
{
    PhaseWorld* world = startRace();
    auto* dialog = new StubbornDialog();
    StateManager::get()->escapePressed();
    // Exactly one escape reaches the dialog. The pause check below shows that the same key press
    // did not go on to the race.
    EXPECT_EQ(1, dialog->m_escapes);
    EXPECT_EQ(dialog, GUIEngine::ModalDialog::getCurrent());
    EXPECT_FALSE(world->isPauseRequested());
}

TEST_F(EscapeTest, EscapeWithoutAScreenDoesNothing)
{
    ASSERT_EQ(nullptr, GUIEngine::getCurrentScreen());
    StateManager::get()->escapePressed();
    EXPECT_FALSE(main_loop->isAborted());
    EXPECT_FALSE(GUIEngine::ModalDialog::isADialogActive());
}

TEST_F(EscapeTest, ThePointerHidesInARaceExceptInTheOverworld)
{
    for (RaceManager::MinorRaceModeType mode : {RaceManager::MINOR_MODE_NORMAL_RACE, RaceManager::MINOR_MODE_OVERWORLD})
    {
        SCOPED_TRACE((int)mode);
        // Each round starts from the menu state with a visible pointer. Otherwise the overworld
        // round would inherit the pointer hidden by the normal race before it.
        StateManager::get()->setGameState(GUIEngine::MENU);
        irr_driver->showPointer();
        race_manager->setMinorMode(mode);
        StateManager::get()->enterGameState();
        EXPECT_EQ(mode == RaceManager::MINOR_MODE_OVERWORLD, irr_driver->isPointerShown());
        EXPECT_FALSE(StateManager::get()->throttleFPS());
    }
}
