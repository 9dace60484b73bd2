// The game's state manager: what escape does in a race and in the menus, and the end of the
// program when the last screen is popped.
#include "states_screens/state_manager.hpp"

#include "guiengine/engine.hpp"
#include "guiengine/modaldialog.hpp"
#include "guiengine/screen.hpp"
#include "main_loop.hpp"
#include "race/race_manager.hpp"
#include "race/world.hpp"
#include "states_screens/dialogs/race_paused_dialog.hpp"

#include <gtest/gtest.h>

#include <memory>

namespace
{
// Drives the StateManager singleton through escapePressed() and reads the outcome from the modal
// dialog, the menu stack, the current screen and the main loop's abort flag. The tests share
// global state (race_manager, main_loop, the engine's screens and the singleton), which the
// fixture clears after each of them. The race tests begin with startRace(), while the menu test
// sets up a main loop and two screens instead.
class PlainWorld : public World
{
};

class NamedScreen : public GUIEngine::Screen
{
public:
    explicit NamedScreen(const char* name) : Screen(name) { GUIEngine::addScreenToList(this); }
};

class StateManagerTest : public ::testing::Test
{
protected:
    // Runs after a failed ASSERT too. A test may have set only one of the globals, which is fine
    // because deleting a null pointer does nothing. The dialog is dismissed first, while the world
    // and race manager still exist.
    void TearDown() override
    {
        GUIEngine::ModalDialog::dismiss();
        m_world.reset();
        delete race_manager;
        // Without the reset, the next test's TearDown would delete the same object again.
        race_manager = nullptr;
        delete main_loop;
        main_loop = nullptr;
        GUIEngine::cleanUp();
        GUIEngine::deallocate();
        StateManager::deallocate();
    }
    /** A running race as the race start leaves it. */
    void startRace()
    {
        race_manager = new RaceManager();
        m_world = std::make_unique<PlainWorld>();
        m_world->setPhase(WorldStatus::PHASE_RACE);
        StateManager::get()->enterGameState();
    }
    std::unique_ptr<PlainWorld> m_world;
};
} // namespace

TEST_F(StateManagerTest, EscapeInARaceOpensThePauseDialogAndEscapeAgainClosesIt)
{
    startRace();
    StateManager::get()->escapePressed();
    // The cast gives null both for no dialog and for one of another type, so the assertion below
    // covers both.
    auto* paused = dynamic_cast<RacePausedDialog*>(GUIEngine::ModalDialog::getCurrent());
    ASSERT_NE(nullptr, paused);
    EXPECT_FLOAT_EQ(0.8f, paused->getPercentWidth());
    EXPECT_FLOAT_EQ(0.6f, paused->getPercentHeight());
    StateManager::get()->escapePressed();
    EXPECT_FALSE(GUIEngine::ModalDialog::isADialogActive());
    EXPECT_EQ(GUIEngine::GAME, StateManager::get()->getGameState());
}

TEST_F(StateManagerTest, EscapeWhileTheResultsAreShownDoesNothing)
{
    startRace();
    // Only the phase differs from the test above, where the same key press opens the dialog.
    m_world->setPhase(WorldStatus::PHASE_RESULT_DISPLAY);
    StateManager::get()->escapePressed();
    EXPECT_FALSE(GUIEngine::ModalDialog::isADialogActive());
    EXPECT_EQ((std::vector<std::string>{"race"}), StateManager::get()->getMenuStack());
}

TEST_F(StateManagerTest, EscapeInTheMenusGoesBackAndThePoppedLastScreenEndsTheProgram)
{
    main_loop = new MainLoop();
    NamedScreen* first = new NamedScreen("first.qvrgui");
    NamedScreen* second = new NamedScreen("second.qvrgui");
    StateManager::get()->resetAndGoToScreen(first);
    StateManager::get()->pushScreen(second);
    ASSERT_EQ(second, GUIEngine::getCurrentScreen());

    StateManager::get()->escapePressed();
    EXPECT_EQ(first, GUIEngine::getCurrentScreen());
    EXPECT_FALSE(main_loop->isAborted());

    // The stack has gone from two screens to one, and this press takes it to none, which is what
    // sets the abort flag.
    StateManager::get()->escapePressed();
    EXPECT_TRUE(StateManager::get()->getMenuStack().empty());
    EXPECT_TRUE(main_loop->isAborted());
    // The GUI is gone with its screens.
    EXPECT_TRUE(GUIEngine::g_loaded_screens.empty());
    EXPECT_EQ(nullptr, GUIEngine::getCurrentScreen());
}
