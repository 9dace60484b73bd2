// Tests of the input manager with its devices: synthetic engine events reach a recording kart
// controller or a recording GUI, players join and leave, the binding sensor and the fixed keys.
#include "input/input_manager.hpp"

#include "config/user_config.hpp"
#include "guiengine/engine.hpp"
#include "guiengine/event_handler.hpp"
#include "guiengine/message_queue.hpp"
#include "guiengine/modaldialog.hpp"
#include "input/device_manager.hpp"
#include "karts/abstract_kart.hpp"
#include "karts/controllers/controller.hpp"
#include "physics/irr_debug_drawer.hpp"
#include "physics/physics.hpp"
#include "race/demo_world.hpp"
#include "race/history.hpp"
#include "race/race_manager.hpp"
#include "race/replay_recorder.hpp"
#include "race/world.hpp"
#include "states_screens/kart_selection.hpp"
#include "states_screens/main_menu_screen.hpp"
#include "states_screens/options_screen_input2.hpp"
#include "states_screens/race_gui_base.hpp"
#include "states_screens/state_manager.hpp"
#include "tests/input/input_test_env.hpp"
#include "tests/support/test_world.hpp"

#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <tuple>
#include <vector>

using InputTestEnv::FakeJoysticks;
using InputTestEnv::joystick;

namespace
{
/** (action, device id, value, type, player id) as the GUI got them. */
using GUIAction = std::tuple<PlayerAction, int, unsigned int, Input::InputType, int>;

// Stands in for the GUI: it keeps the menu actions in the order they arrive, so a test can compare
// the whole list and also see that nothing came.
class RecordingGUI : public GUIEngine::EventHandler
{
public:
    void processGUIAction(PlayerAction action, int device_id, unsigned int value, Input::InputType type,
                          int player_id) override
    {
        actions.emplace_back(action, device_id, value, type, player_id);
        // Imitates a menu in which select moves the focus into a text box while the key event is
        // still being handled.
        if (focus_on_select && action == PA_MENU_SELECT)
            GUIEngine::setFocusInTextBox(true);
    }
    std::vector<GUIAction> actions;
    bool focus_on_select = false;
};

// Keeps what reaches a kart. The value is the strength of the input: 32768 for a key that is
// pressed and 0 for its release.
class RecordingController : public Controller
{
public:
    void action(PlayerAction action, int value) override { actions.emplace_back(action, value); }
    std::vector<std::pair<PlayerAction, int>> actions;
};

// Records joins and leaves without creating or removing a player. After a recorded join the device
// therefore still has no player, and a test that needs one calls addPlayer() itself.
class RecordingKartSelection : public KartSelectionScreen
{
public:
    bool playerJoin(InputDevice* device, bool first_player) override
    {
        joined.push_back(device);
        EXPECT_FALSE(first_player);
        return true;
    }
    bool playerQuit(StateManager::ActivePlayer* player) override
    {
        quit.push_back(player);
        // Tells the caller whether the leaving was dealt with. If it was not, the cancel goes on
        // to the GUI.
        return quit_handled;
    }
    std::vector<InputDevice*> joined;
    std::vector<StateManager::ActivePlayer*> quit;
    bool quit_handled = true;
};

class RecordingBindingScreen : public OptionsScreenInput2
{
public:
    void gotSensedInput(const Input& sensed) override
    {
        inputs.push_back(sensed);
        // Recorded first and then given to the real screen, so the tests also see what happens
        // after an input was sensed.
        OptionsScreenInput2::gotSensedInput(sensed);
    }
    // Holds copies, so the inputs can be examined after the sensor has been emptied.
    std::vector<Input> inputs;
};

// The dialog is open as long as the object lives, so a pair of braces in a test decides when it
// closes.
class OpenDialog : public GUIEngine::ModalDialog
{
public:
    OpenDialog() : GUIEngine::ModalDialog(0.5f, 0.5f) {}
};

/** A kart that only carries its controller. */
class FakeKart : public TestDoubles::StillKart
{
};

irr::SEvent keyEvent(irr::EKEY_CODE key, wchar_t character, bool pressed)
{
    // Just the event type, the key, its character and its state are filled in. To hold control, a
    // test sends the control key as an event of its own.
    irr::SEvent event{};
    event.EventType = irr::EET_KEY_INPUT_EVENT;
    event.KeyInput.Key = key;
    event.KeyInput.Char = character;
    event.KeyInput.PressedDown = pressed;
    return event;
}

/** A joystick event with every axis at 0 and the hat centred, then the given changes. */
irr::SEvent stickEvent(int index, std::vector<std::pair<int, int>> axes = {}, irr::u32 buttons = 0,
                       irr::u16 hat = 65535)
{
    // An event carries the full state of a pad and not a change: a button or an axis left out here
    // counts as released or at 0.
    irr::SEvent event{};
    event.EventType = irr::EET_JOYSTICK_INPUT_EVENT;
    event.JoystickEvent.Joystick = (irr::u8)index;
    event.JoystickEvent.ButtonStates = buttons;
    // 65535 is the hat at rest; other values are hundredths of a degree, so 9000 stands for 90
    // degrees.
    event.JoystickEvent.POV = hat;
    for (const auto& [axis, value] : axes)
        event.JoystickEvent.Axis[axis] = (irr::s16)value;
    return event;
}

// Gives each test a new input manager in menu mode with one keyboard and two pads: number 0 has 6
// axes and 40 buttons, number 1 has 2 axes and 4 buttons. The GUI and both screens are replaced by
// recorders.
class InputManagerTest : public InputTestEnv::InputTest
{
protected:
    void SetUp() override
    {
        InputTest::SetUp();
        GUIEngine::EventHandler::set(&gui);
        KartSelectionScreen::setInstance(&kart_selection);
        OptionsScreenInput2::setInstance(&binding_screen);
        GUIEngine::setFocusInTextBox(false);
        GUIEngine::gui_messages.clear();
        StateManager::get()->setGameState(GUIEngine::MENU);
        // Must come before the manager is created, which makes its devices from this list.
        m_joysticks.set({joystick(0, "Pad A", 6, 40), joystick(1, "Pad B", 2, 4)});
        // Creating the manager logs its start; that text is caught and thrown away to keep the
        // test output readable.
        testing::internal::CaptureStdout();
        input_manager = new InputManager();
        testing::internal::GetCapturedStdout();
        // Leaving the start-up mode also sets the assign mode to none, so tests that need fixed
        // players have to set that themselves afterwards.
        input_manager->setMode(InputManager::IDM_MENU);
        // Belongs to the input manager. A test that replaces the manager has to fetch this pointer
        // again.
        devices = input_manager->getDeviceManager();
        kart.setController(&controller);
    }
    void TearDown() override
    {
        // The players hold pointers to devices that are owned through the input manager, so they
        // go first.
        players.clear();
        delete input_manager;
        input_manager = nullptr;
        // The recorders are members of the fixture and die with it, so the global pointers to them
        // have to be cleared here.
        GUIEngine::EventHandler::set(nullptr);
        KartSelectionScreen::setInstance(nullptr);
        OptionsScreenInput2::setInstance(nullptr);
        GUIEngine::setFocusInTextBox(false);
        StateManager::get()->setGameState(GUIEngine::MENU);
        GUIEngine::gui_messages.clear();
        InputTest::TearDown();
    }

    bool press(irr::EKEY_CODE key, wchar_t character = 0) { return input_manager->input(keyEvent(key, character, true)); }
    bool release(irr::EKEY_CODE key, wchar_t character = 0)
    {
        return input_manager->input(keyEvent(key, character, false));
    }
    bool send(const irr::SEvent& event) { return input_manager->input(event); }

    /** A player holding the device, with id `id`. */
    StateManager::ActivePlayer* addPlayer(InputDevice* device, int id, AbstractKart* player_kart = nullptr)
    {
        // The fixture owns the player, and the returned pointer stays valid until TearDown. Later
        // calls do not move it, since the vector holds pointers and not the players themselves.
        players.push_back(std::make_unique<StateManager::ActivePlayer>(nullptr, device));
        players.back()->setID(id);
        players.back()->setKart(player_kart);
        return players.back().get();
    }

    /** Starts a race: devices fixed to their players, game bindings. */
    void startRace()
    {
        // With fixed devices an input goes to the player who holds the device. Setting the mode to
        // none instead would detach the devices, so players added before this call keep theirs.
        devices->setAssignMode(ASSIGN_FIXED);
        StateManager::get()->setGameState(GUIEngine::GAME);
        input_manager->setMode(InputManager::IDM_IN_GAME);
    }

    RecordingGUI gui;
    RecordingController controller;
    RecordingKartSelection kart_selection;
    RecordingBindingScreen binding_screen;
    FakeKart kart;
    DeviceManager* devices = nullptr;
    std::vector<std::unique_ptr<StateManager::ActivePlayer>> players;

private:
    // The last member, so it is destroyed first, after TearDown has already deleted the manager
    // that used the list.
    FakeJoysticks m_joysticks;
};
} // namespace

// A menu action that got through starts a wait of 0.25 s in which further presses are dropped. A
// dropped press does not make the wait longer.
TEST_F(InputManagerTest, MenuKeysReachTheGUIAtMostOnceInARepeatPeriod)
{
    EXPECT_EQ(ASSIGN_NONE, devices->getAssignMode());
    EXPECT_TRUE(press(irr::KEY_UP, 0));
    EXPECT_FALSE(release(irr::KEY_UP, 0)); // releases are consumed
    EXPECT_TRUE(press(irr::KEY_DOWN, 0));   // within 0.25 s: dropped
    // 0.2 s have passed, still less than 0.25 s, so the next press is dropped as well.
    input_manager->update(0.2f);
    EXPECT_TRUE(press(irr::KEY_DOWN, 0));
    // Together 0.26 s: the wait is over and return gets through.
    input_manager->update(0.06f);
    EXPECT_TRUE(press(irr::KEY_RETURN, L'\r'));
    // For a key the second field holds its character and no device number: 0 for the arrow and the
    // carriage return for the return key. The player id is 0 as no device has a player yet.
    const std::vector<GUIAction> expected = {
        {PA_MENU_UP, 0, 32768u, Input::IT_KEYBOARD, 0},
        {PA_MENU_SELECT, L'\r', 32768u, Input::IT_KEYBOARD, 0},
    };
    EXPECT_EQ(expected, gui.actions);
}

TEST_F(InputManagerTest, TheGUILogReportsEachMenuWaitOnceWhenItStartsAndWhenItEnds)
{
    // A test driving the menus from outside sends its next key when the wait has ended: a key in
    // the wait is dropped without a word. A dropped key starts no wait; a released button ends it.
    const int verbosity = UserConfigParams::m_verbosity;
    // The messages about the wait are printed at this level only, so the level is switched on here
    // and set back before the results are compared.
    UserConfigParams::m_verbosity = UserConfigParams::LOG_GUI;
    testing::internal::CaptureStdout();
    press(irr::KEY_UP, 0);
    release(irr::KEY_UP, 0);
    press(irr::KEY_DOWN, 0); // dropped
    input_manager->update(0.2f);
    const std::string within = testing::internal::GetCapturedStdout();
    testing::internal::CaptureStdout();
    input_manager->update(0.06f);
    input_manager->update(0.06f); // no wait: nothing to report
    // Pressing button 0 starts a second wait, and its release ends it without any time passing.
    // That makes the started and ended lines at the end of the expected text.
    send(stickEvent(1, {}, 0x1));
    send(stickEvent(1, {}, 0x0));
    send(stickEvent(1, {}, 0x0)); // released again without a wait
    const std::string after = testing::internal::GetCapturedStdout();
    // The same steps with logging off must print nothing.
    UserConfigParams::m_verbosity = 0;
    testing::internal::CaptureStdout();
    press(irr::KEY_UP, 0);
    input_manager->update(0.3f);
    const std::string quiet = testing::internal::GetCapturedStdout();
    UserConfigParams::m_verbosity = verbosity;

    EXPECT_EQ("[InputManager] menu wait started\n", within);
    EXPECT_EQ("[InputManager] menu wait ended\n[InputManager] menu wait started\n[InputManager] menu wait ended\n",
              after);
    EXPECT_EQ("", quiet);
    // The first arrow, the pad button and the last arrow. The dropped key down is missing.
    EXPECT_EQ(3u, gui.actions.size());
}

// Shows the limit at two thirds of the full deflection: 32768 * 2 / 3 is 21845.3, so 21845 acts
// without starting the wait and 21846 starts it.
TEST_F(InputManagerTest, StickStrengthDecidesPressAndRepeat)
{
    // The first event only shows the pad's values at rest.
    send(stickEvent(1));
    send(stickEvent(1, {{1, -21845}}));
    // A weak input still reaches the GUI, as the first recorded action shows; it just does not
    // block the one after it.
    EXPECT_FALSE(input_manager->isRepeatTimerRunning());
    send(stickEvent(1, {{1, -21846}}));
    EXPECT_TRUE(input_manager->isRepeatTimerRunning());
    send(stickEvent(1, {{1, -30000}})); // dropped while the timer runs
    ASSERT_EQ(2u, gui.actions.size());
    // The strength is passed on without its sign, because the direction is already part of the
    // action.
    EXPECT_EQ(GUIAction(PA_MENU_UP, 1, 21845u, Input::IT_STICKMOTION, 0), gui.actions[0]);
    EXPECT_EQ(GUIAction(PA_MENU_UP, 1, 21846u, Input::IT_STICKMOTION, 0), gui.actions[1]);
}

TEST_F(InputManagerTest, AButtonReleasedAndPressedAgainActsAtOnce)
{
    send(stickEvent(1, {}, 0x1));  // select
    send(stickEvent(1, {}, 0x0));  // the release ends the wait
    send(stickEvent(1, {}, 0x1));  // at once
    // 0x9 has bits 0 and 3 set, so button 3 is new while button 0 is still held. Nothing was
    // released, the wait goes on and the cancel is dropped.
    send(stickEvent(1, {}, 0x9));  // button 3 (cancel) while button 0 stays down: within the wait
    ASSERT_EQ(2u, gui.actions.size());
    EXPECT_EQ(GUIAction(PA_MENU_SELECT, 1, 32768u, Input::IT_STICKBUTTON, 0), gui.actions[1]);
}

// The button states come as one 32-bit word, so button 31 is the highest that can be reported,
// whatever number the pad claims to have.
TEST_F(InputManagerTest, PadButtonsBeyondThirtyOneAndUnknownPadsAreIgnored)
{
    // Pad A has 40 buttons: only 0 to 31 are read; the last one is bound to fire for the test.
    GamePadDevice* pad = devices->getGamePadFromIrrID(0);
    ASSERT_NE(nullptr, pad);
    // A menu action is bound because the manager is in menu mode here.
    pad->getConfiguration()->setBinding(PA_MENU_SELECT, Input::IT_STICKBUTTON, 31);
    // The top bit alone, which is button 31.
    send(stickEvent(0, {}, 0x80000000u));
    EXPECT_TRUE(pad->isButtonPressed(31));
    // Asking for a button beyond the word must give false and not wrap around to button 0.
    EXPECT_FALSE(pad->isButtonPressed(32));
    ASSERT_EQ(1u, gui.actions.size());
    EXPECT_EQ(PA_MENU_SELECT, std::get<0>(gui.actions[0]));
    // An index no device has: consumed, nothing happens.
    EXPECT_FALSE(send(stickEvent(7, {{0, -32768}}, 0xFFFFFFFFu, 0)));
    EXPECT_EQ(1u, gui.actions.size());
}

// The angle of the hat is split into the axes 100 and 101, which can then be bound like those of a
// stick.
TEST_F(InputManagerTest, TheHatBecomesTwoAxes)
{
    GamePadDevice* pad = devices->getGamePadFromIrrID(1);
    pad->getConfiguration()->setBinding(PA_MENU_RIGHT, Input::IT_STICKMOTION, 100, Input::AD_POSITIVE);
    pad->getConfiguration()->setBinding(PA_MENU_DOWN, Input::IT_STICKMOTION, 101, Input::AD_POSITIVE);
    // The first value of an axis counts as its rest position and maps nothing, so the centred hat
    // has to be seen once before it is moved.
    send(stickEvent(1)); // centred: 0 on both
    send(stickEvent(1, {}, 0, 0)); // 0 degrees: axis 100 at 32768, axis 101 at 0
    ASSERT_EQ(1u, gui.actions.size());
    EXPECT_EQ(GUIAction(PA_MENU_RIGHT, 1, 32768u, Input::IT_STICKMOTION, 0), gui.actions[0]);
    // Long enough to end the wait started by the first direction.
    input_manager->update(1.0f);
    send(stickEvent(1, {}, 0, 9000)); // 90 degrees: axis 101 near full
    ASSERT_EQ(2u, gui.actions.size());
    EXPECT_EQ(PA_MENU_DOWN, std::get<0>(gui.actions[1]));
    // Compared with a bound and not with 32768, since the strength at 90 degrees may be slightly
    // below full.
    EXPECT_GT(std::get<2>(gui.actions[1]), 32700u);
}

TEST_F(InputManagerTest, RacingKeysDriveTheKartOfTheirPlayer)
{
    addPlayer(devices->getKeyboard(0), 0, &kart);
    startRace();
    // Races have no repeat wait: three events follow each other here without an update, and all
    // three must reach the kart.
    EXPECT_FALSE(press(irr::KEY_UP));
    EXPECT_FALSE(release(irr::KEY_UP));
    EXPECT_FALSE(press(irr::KEY_SPACE, L' '));
    // The release arrives as the same action with the value 0. The last press has no release yet,
    // so fire appears once.
    const std::vector<std::pair<PlayerAction, int>> expected = {
        {PA_ACCEL, 32768}, {PA_ACCEL, 0}, {PA_FIRE, 32768}};
    EXPECT_EQ(expected, controller.actions);
    EXPECT_TRUE(gui.actions.empty());

    // A dialog opened during the race takes the input for the GUI, with the menu bindings.
    {
        OpenDialog dialog;
        // While the dialog is open the manager reports menu mode, although nobody called
        // setMode().
        EXPECT_TRUE(input_manager->isInMode(InputManager::IDM_MENU));
        EXPECT_TRUE(press(irr::KEY_UP));
        ASSERT_EQ(1u, gui.actions.size());
        EXPECT_EQ(PA_MENU_UP, std::get<0>(gui.actions[0]));
    }
    // Closing the dialog brings the race mode back, and the key pressed in between has not reached
    // the kart.
    EXPECT_TRUE(input_manager->isInMode(InputManager::IDM_IN_GAME));
    EXPECT_EQ(3u, controller.actions.size());
}

// First a player without a kart, then a keyboard without a player. In both cases the input must go
// neither to a controller nor to the GUI.
TEST_F(InputManagerTest, RacingInputWithoutAPlayerOrKartIsDropped)
{
    StateManager::ActivePlayer* player = addPlayer(devices->getKeyboard(0), 0, nullptr);
    startRace();
    testing::internal::CaptureStderr();
    press(irr::KEY_UP);
    EXPECT_EQ("Error, trying to process action for an unknown player\n", testing::internal::GetCapturedStderr());
    // The player stays in the list but no longer holds the keyboard.
    player->setDevice(nullptr);
    press(irr::KEY_UP); // a keyboard without a player
    EXPECT_TRUE(controller.actions.empty());
    EXPECT_TRUE(gui.actions.empty());
}

TEST_F(InputManagerTest, StickDeadZoneFirstValueAndRelease)
{
    GamePadDevice* pad = devices->getGamePadFromIrrID(0);
    addPlayer(pad, 0, &kart);
    startRace();
    // Without this event the full deflection after it would be taken for the rest position and map
    // nothing.
    send(stickEvent(0)); // the values at rest
    send(stickEvent(0, {{0, -32768}}));
    // One event gives two actions: steering left gets 0 and then steering right gets 20000.
    // Without the release the kart would go on steering left as well.
    send(stickEvent(0, {{0, 20000}}));  // flips over: the left side is released first
    // The dead zone is 2000, so 1999 counts as centred and releases the right side.
    send(stickEvent(0, {{0, 1999}}));   // inside the dead zone: released, nothing mapped
    // Inside the dead zone on the other side: that side counts as left, and is released too.
    send(stickEvent(0, {{0, -1999}}));
    // Five actions from four moves: one for the push to the left, two for the flip to the right,
    // and one release for each of the two values inside the dead zone.
    const std::vector<std::pair<PlayerAction, int>> expected = {{PA_STEER_LEFT, 32768},
                                                                {PA_STEER_LEFT, 0},
                                                                {PA_STEER_RIGHT, 20000},
                                                                {PA_STEER_RIGHT, 0},
                                                                {PA_STEER_LEFT, 0}};
    EXPECT_EQ(expected, controller.actions);
}

TEST_F(InputManagerTest, StickFlipsFromRightToLeftAndTheDeadZoneEdgeCounts)
{
    GamePadDevice* pad = devices->getGamePadFromIrrID(0);
    // The values 2000 and -2000 below are chosen to lie exactly on this limit, so a changed
    // default has to be noticed here first.
    ASSERT_EQ(2000, pad->getDeadZone());
    addPlayer(pad, 0, &kart);
    startRace();
    send(stickEvent(0)); // the values at rest
    send(stickEvent(0, {{0, 20000}}));
    send(stickEvent(0, {{0, -32768}})); // flips over: the right side is released first
    send(stickEvent(0, {{0, 2000}}));   // exactly at the dead zone: outside it
    send(stickEvent(0, {{0, -2000}}));
    send(stickEvent(0, {{0, 0}}));
    // Each flip gives a release of the old side followed by the new side, also at the limit: 2000
    // after -32768 gives left 0 and then right 2000.
    const std::vector<std::pair<PlayerAction, int>> expected = {
        {PA_STEER_RIGHT, 20000}, {PA_STEER_RIGHT, 0}, {PA_STEER_LEFT, 32768}, {PA_STEER_LEFT, 0},
        {PA_STEER_RIGHT, 2000},  {PA_STEER_RIGHT, 0}, {PA_STEER_LEFT, 2000},  {PA_STEER_LEFT, 0}};
    EXPECT_EQ(expected, controller.actions);
}

// An axis is ignored until it differs from the first value seen, since a trigger may rest at one
// end and would otherwise look fully pressed from the start.
TEST_F(InputManagerTest, AnAxisIsSilentUntilItLeavesItsFirstValue)
{
    GamePadDevice* pad = devices->getGamePadFromIrrID(0);
    addPlayer(pad, 0, &kart);
    startRace();
    // A trigger that rests at one end: the same value again and again maps nothing.
    send(stickEvent(0, {{2, -32768}}));
    send(stickEvent(0, {{2, -32768}}));
    // Bound only after the axis has been seen twice: even with a fitting binding the unchanged
    // rest value must not act.
    pad->getConfiguration()->setBinding(PA_NITRO, Input::IT_STICKMOTION, 2, Input::AD_POSITIVE, Input::AR_FULL);
    send(stickEvent(0, {{2, -32768}}));
    EXPECT_TRUE(controller.actions.empty());
    send(stickEvent(0, {{2, 10000}}));
    ASSERT_EQ(1u, controller.actions.size());
    // A full-range axis is shifted and halved so that its whole way counts as one pull: (10000 +
    // 32768) / 2 is 21384.
    EXPECT_EQ(std::make_pair(PA_NITRO, (10000 + 32768) / 2), controller.actions[0]);

    // A first value of exactly -1 counts as none seen: the next value is the first.
    PlayerAction action = PA_BEFORE_FIRST;
    int value = -1;
    EXPECT_FALSE(pad->processAndMapInput(Input::IT_STICKMOTION, 3, &value, InputManager::IDM_IN_GAME, nullptr,
                                         &action));
    // After -1 this is still treated as the first value and maps nothing; 6000 is then a change
    // and is mapped.
    value = 5000;
    EXPECT_FALSE(pad->processAndMapInput(Input::IT_STICKMOTION, 3, &value, InputManager::IDM_IN_GAME, nullptr,
                                         &action));
    value = 6000;
    pad->getConfiguration()->setBinding(PA_DRIFT, Input::IT_STICKMOTION, 3, Input::AD_POSITIVE);
    EXPECT_TRUE(pad->processAndMapInput(Input::IT_STICKMOTION, 3, &value, InputManager::IDM_IN_GAME, nullptr,
                                        &action));
    EXPECT_EQ(PA_DRIFT, action);
    // Axes the pad does not have map nothing.
    for (int axis : {-1, 6, 99, 102})
        EXPECT_FALSE(pad->processAndMapInput(Input::IT_STICKMOTION, axis, &value, InputManager::IDM_IN_GAME,
                                             nullptr, &action));
}

// Takes the same inputs through the assign modes by calling translateInput() directly, so the
// chosen player can be seen without a GUI in between.
TEST_F(InputManagerTest, AssignModesDecideThePlayer)
{
    KeyboardDevice* keyboard = devices->getKeyboard(0);
    StateManager::ActivePlayer* first = addPlayer(keyboard, 0);
    StateManager::ActivePlayer* second = addPlayer(devices->getGamePadFromIrrID(1), 1);
    int value = 32768;
    // Starts as a real player, so that a null pointer in the unassigned part must have been
    // written by the call.
    StateManager::ActivePlayer* player = first;
    PlayerAction action = PA_BEFORE_FIRST;

    devices->setAssignMode(ASSIGN_FIXED);
    ASSERT_TRUE(devices->translateInput(Input::IT_KEYBOARD, 0, irr::KEY_UP, 1, &value, InputManager::IDM_MENU,
                                        &player, &action));
    EXPECT_EQ(first, player);

    // The only player gets everything, and the pad of another player is tied to it.
    devices->setOnlyPlayer(first);
    // This pad belongs to the second player, yet the input goes to the first one, who takes over
    // the pad too.
    ASSERT_TRUE(devices->translateInput(Input::IT_STICKBUTTON, 1, 0, 1, &value, InputManager::IDM_MENU, &player,
                                        &action));
    EXPECT_EQ(first, player);
    EXPECT_EQ(first, devices->getGamePadFromIrrID(1)->getPlayer());
    // Taken back before the next part, in which no player may be chosen.
    devices->setOnlyPlayer(nullptr);

    // Unassigned: no player, and every device is detached.
    devices->setAssignMode(ASSIGN_NONE);
    EXPECT_EQ(nullptr, keyboard->getPlayer());
    ASSERT_TRUE(devices->translateInput(Input::IT_KEYBOARD, 0, irr::KEY_UP, 1, &value, InputManager::IDM_MENU,
                                        &player, &action));
    EXPECT_EQ(nullptr, player);
    // With unassigned devices the keyboard answers for player 0.
    EXPECT_EQ(0, input_manager->getPlayerKeyboardID());
    devices->setAssignMode(ASSIGN_FIXED);
    // With fixed devices and a keyboard nobody holds there is no such player, shown by -1.
    EXPECT_EQ(-1, input_manager->getPlayerKeyboardID());
    // Giving the keyboard to the player with id 1 is enough to change the answer; no mode has to
    // be set again.
    second->setDevice(keyboard);
    EXPECT_EQ(1, input_manager->getPlayerKeyboardID());
}

// In the mode that detects new players, select from a device without a player asks to join, and
// cancel from a device with a player asks to leave.
TEST_F(InputManagerTest, PlayersJoinWithSelectOrFireAndLeaveWithCancel)
{
    devices->setAssignMode(ASSIGN_DETECT_NEW);
    devices->setGameKeysInMenus(true);
    press(irr::KEY_SPACE, L' '); // fire in the game keys: select here
    // The joining key has started the wait; without this pause the button of the pad would be
    // dropped.
    input_manager->update(1.0f);
    send(stickEvent(1, {}, 0x1)); // button 0
    ASSERT_EQ(2u, kart_selection.joined.size());
    EXPECT_EQ(devices->getKeyboard(0), kart_selection.joined[0]);
    EXPECT_EQ(devices->getGamePadFromIrrID(1), kart_selection.joined[1]);
    EXPECT_TRUE(gui.actions.empty()); // input without a player ends there

    // The recorded join made no player, so one is added by hand to test the leaving.
    StateManager::ActivePlayer* player = addPlayer(devices->getKeyboard(0), 0);
    input_manager->update(1.0f);
    press(irr::KEY_BACK); // cancel: the player leaves
    ASSERT_EQ(1u, kart_selection.quit.size());
    EXPECT_EQ(player, kart_selection.quit[0]);
    EXPECT_TRUE(gui.actions.empty());
    // From here the screen refuses to deal with the leaving, so the same key has to arrive in the
    // GUI as an ordinary cancel.
    kart_selection.quit_handled = false; // not handled: the GUI gets it
    input_manager->update(1.0f);
    press(irr::KEY_BACK);
    ASSERT_EQ(1u, gui.actions.size());
    EXPECT_EQ(PA_MENU_CANCEL, std::get<0>(gui.actions[0]));
}

TEST_F(InputManagerTest, GameKeysInMenusTurnFireIntoSelectOnly)
{
    int value = 32768;
    StateManager::ActivePlayer* player = nullptr;
    PlayerAction action = PA_BEFORE_FIRST;
    // By default space is bound to fire, a game action, so it means nothing in menu mode.
    EXPECT_FALSE(devices->translateInput(Input::IT_KEYBOARD, 0, irr::KEY_SPACE, 1, &value, InputManager::IDM_MENU,
                                         &player, &action));
    devices->setGameKeysInMenus(true);
    ASSERT_TRUE(devices->translateInput(Input::IT_KEYBOARD, 0, irr::KEY_SPACE, 1, &value, InputManager::IDM_MENU,
                                        &player, &action));
    EXPECT_EQ(PA_MENU_SELECT, action);
    // A game action without a counterpart here: it comes through as it is, which shows that only
    // fire is turned into select.
    devices->getKeyboardConfig(0)->setBinding(PA_STEER_LEFT, Input::IT_KEYBOARD, irr::KEY_KEY_Q);
    ASSERT_TRUE(devices->translateInput(Input::IT_KEYBOARD, 0, irr::KEY_KEY_Q, 1, &value, InputManager::IDM_MENU,
                                        &player, &action));
    EXPECT_EQ(PA_STEER_LEFT, action);
}

// Small movements must not change which device counts as the latest one, or a drifting stick would
// take over from the keyboard.
TEST_F(InputManagerTest, TheLatestUsedDeviceNeedsAStrongInput)
{
    GamePadDevice* pad = devices->getGamePadFromIrrID(0);
    EXPECT_EQ(devices->getKeyboard(0), devices->getLatestUsedDevice());
    int value = 0;
    StateManager::ActivePlayer* player = nullptr;
    PlayerAction action = PA_BEFORE_FIRST;
    // The first value of the axis, taken as its rest position.
    value = 0;
    devices->translateInput(Input::IT_STICKMOTION, 0, 0, 2, &value, InputManager::IDM_IN_GAME, &player, &action);
    // Exactly half of 32768: strong enough to be mapped, but not to make the pad the latest
    // device. One more, 16385, is enough.
    value = 16384;
    EXPECT_TRUE(
        devices->translateInput(Input::IT_STICKMOTION, 0, 0, 2, &value, InputManager::IDM_IN_GAME, &player, &action));
    EXPECT_EQ(devices->getKeyboard(0), devices->getLatestUsedDevice());
    value = 16385;
    EXPECT_TRUE(
        devices->translateInput(Input::IT_STICKMOTION, 0, 0, 2, &value, InputManager::IDM_IN_GAME, &player, &action));
    EXPECT_EQ(pad, devices->getLatestUsedDevice());

    // Deleting its configuration falls back to the first keyboard, and detaches its player.
    StateManager::ActivePlayer* holder = addPlayer(pad, 0);
    // The device goes together with its configuration, so from here the tests ask the manager and
    // no longer use `pad`.
    EXPECT_TRUE(devices->deleteConfig(pad->getConfiguration()));
    EXPECT_EQ(devices->getKeyboard(0), devices->getLatestUsedDevice());
    // The player stays but loses the device; otherwise it would point to a deleted one.
    EXPECT_EQ(nullptr, holder->getDevice());
    EXPECT_EQ(nullptr, devices->getGamePadFromIrrID(0));
    EXPECT_EQ(1, devices->getGamePadCount());
    // The joystick's events now find no device and do nothing.
    EXPECT_FALSE(send(stickEvent(0, {{0, -32768}}, 0x3)));

    // A configuration that is not ours: no configuration deleted.
    KeyboardConfig stranger;
    // The address of a foreign object must be refused, and the count afterwards shows that no own
    // configuration was removed in its place.
    EXPECT_FALSE(devices->deleteConfig(&stranger));
    EXPECT_EQ(1, devices->getKeyboardConfigCount());
    // Deleting the keyboard's configuration leaves no latest device at all.
    StateManager::ActivePlayer* typist = addPlayer(devices->getKeyboard(0), 1);
    EXPECT_TRUE(devices->deleteConfig(devices->getKeyboardConfig(0)));
    // The second pad is still there, but the fallback looks for a keyboard. Callers must therefore
    // be ready for a null pointer.
    EXPECT_EQ(nullptr, devices->getLatestUsedDevice());
    EXPECT_EQ(nullptr, typist->getDevice());
    // Adding a keyboard fills the gap, and it becomes the latest device without being used.
    devices->addEmptyKeyboard();
    EXPECT_EQ(1, devices->getKeyboardCount());
    EXPECT_EQ(devices->getKeyboard(0), devices->getLatestUsedDevice());
}

TEST_F(InputManagerTest, EscapeIsNeverBoundAndLeavesTheSensingMode)
{
    // Bound on purpose, to show that the key never reaches its binding.
    devices->getKeyboardConfig(0)->setBinding(PA_MENU_CANCEL, Input::IT_KEYBOARD, irr::KEY_ESCAPE);
    GUIEngine::setFocusInTextBox(true);
    input_manager->setMode(InputManager::IDM_SENSE_KEYBOARD);
    // The first press leaves the sensing mode for the menu without reporting an input; the second
    // one, in the menu, does not cancel anything.
    EXPECT_FALSE(press(irr::KEY_ESCAPE));
    EXPECT_TRUE(input_manager->isInMode(InputManager::IDM_MENU));
    EXPECT_FALSE(press(irr::KEY_ESCAPE));
    EXPECT_TRUE(gui.actions.empty());
    EXPECT_TRUE(binding_screen.inputs.empty());
}

TEST_F(InputManagerTest, TextBoxesKeepTheirKeys)
{
    // With the focus in a text box, keys that type or edit must not act as menu keys, although
    // space and return select in the menus otherwise.
    GUIEngine::setFocusInTextBox(true);
    for (irr::EKEY_CODE key : {irr::KEY_KEY_A, irr::KEY_KEY_Z, irr::KEY_KEY_0, irr::KEY_SPACE, irr::KEY_BACK,
                               irr::KEY_SHIFT})
    {
        EXPECT_TRUE(press(key));
        EXPECT_TRUE(release(key));
    }
    EXPECT_TRUE(gui.actions.empty());
    EXPECT_TRUE(press(irr::KEY_DOWN)); // the arrows still navigate
    ASSERT_EQ(1u, gui.actions.size());
    EXPECT_EQ(PA_MENU_DOWN, std::get<0>(gui.actions[0]));

    // The key that moves the focus into a text box is not typed into it.
    GUIEngine::setFocusInTextBox(false);
    // Select now sets the focus while the press of return is handled. The result of this press is
    // false, whereas a return that leaves the focus alone gives true.
    gui.focus_on_select = true;
    // Ends the wait started by the arrow key, or return would be dropped before it could select.
    input_manager->update(1.0f);
    EXPECT_FALSE(press(irr::KEY_RETURN, L'\r'));
    EXPECT_TRUE(GUIEngine::isWithinATextBox());
}

TEST_F(InputManagerTest, UnassignedMenusNavigateWithoutBindings)
{
    KeyboardConfig* config = devices->getKeyboardConfig(0);
    // Moves the menu bindings away from their default keys, so what the keys below do cannot come
    // from a binding.
    for (int n = PA_FIRST_MENU_ACTION; n <= PA_LAST_MENU_ACTION; n++)
        config->setBinding((PlayerAction)n, Input::IT_KEYBOARD, irr::KEY_F1 + n);
    const struct
    {
        irr::EKEY_CODE key;
        PlayerAction action;
    } cases[] = {{irr::KEY_UP, PA_MENU_UP},       {irr::KEY_DOWN, PA_MENU_DOWN},   {irr::KEY_TAB, PA_MENU_DOWN},
                 {irr::KEY_LEFT, PA_MENU_LEFT},   {irr::KEY_RIGHT, PA_MENU_RIGHT}, {irr::KEY_SPACE, PA_MENU_SELECT},
                 {irr::KEY_RETURN, PA_MENU_SELECT}};
    for (const auto& c : cases)
    {
        gui.actions.clear();
        // The wait of the previous key has to end first, since each round sends a new press.
        input_manager->update(1.0f);
        press(c.key);
        ASSERT_EQ(1u, gui.actions.size()) << c.key;
        EXPECT_EQ(c.action, std::get<0>(gui.actions[0]));
        // Without assigned devices the action is credited to player 0.
        EXPECT_EQ(0, std::get<4>(gui.actions[0]));
    }
    // Once devices are assigned the fixed navigation is gone.
    devices->setAssignMode(ASSIGN_FIXED);
    gui.actions.clear();
    input_manager->update(1.0f);
    press(irr::KEY_UP);
    EXPECT_TRUE(gui.actions.empty());
}

// With this switch on, menus obey the player with id 0. Others get a message instead of an action.
TEST_F(InputManagerTest, MasterPlayerOnlyMenus)
{
    StateManager::ActivePlayer* guest = addPlayer(devices->getKeyboard(0), 1);
    devices->setAssignMode(ASSIGN_FIXED);
    input_manager->setMasterPlayerOnly(true);
    EXPECT_TRUE(input_manager->masterPlayerOnly());
    press(irr::KEY_UP);
    EXPECT_TRUE(gui.actions.empty());
    ASSERT_EQ(1u, GUIEngine::gui_messages.size());
    EXPECT_EQ("Only the Game Master may act at this point!", InputTestEnv::narrow(GUIEngine::gui_messages[0].m_message));

    // A pad that joined no player is told so when it acts.
    GUIEngine::gui_messages.clear();
    send(stickEvent(1));
    // 1500 is inside the dead zone of 2000, so an untouched, slightly drifting pad does not bring
    // up the message.
    send(stickEvent(1, {{0, 1500}}));
    EXPECT_TRUE(GUIEngine::gui_messages.empty());
    send(stickEvent(1, {{0, 20000}}));
    ASSERT_EQ(1u, GUIEngine::gui_messages.size());
    EXPECT_EQ("Ignoring 'Pad B', you needed to join earlier to play!",
              InputTestEnv::narrow(GUIEngine::gui_messages[0].m_message));
    // The same player with id 0 counts as the Game Master, and the same key now works.
    guest->setID(0);
    input_manager->update(1.0f);
    press(irr::KEY_UP);
    EXPECT_EQ(1u, gui.actions.size());
    devices->setAssignMode(ASSIGN_NONE);
    // Unassigning the devices also switches this restriction off, as there is no master without
    // players.
    EXPECT_FALSE(input_manager->masterPlayerOnly());
}

// A key is bound when it is released, and only if its press was seen after sensing began.
// Otherwise letting go of the key that opened the dialog would bind that key.
TEST_F(InputManagerTest, SensingAKeyWaitsForAFreshPressAndBindsOnRelease)
{
    press(irr::KEY_KEY_A, L'a'); // held before sensing starts
    input_manager->setMode(InputManager::IDM_SENSE_KEYBOARD);
    release(irr::KEY_KEY_A, L'a');
    EXPECT_TRUE(binding_screen.inputs.empty());
    // Sensing for the keyboard ignores pads; this press must neither be sensed nor end the mode.
    send(stickEvent(1, {}, 0x1)); // not a key: ignored
    press(irr::KEY_KEY_A, L'a');
    EXPECT_TRUE(binding_screen.inputs.empty());
    release(irr::KEY_KEY_A, L'a');
    ASSERT_EQ(1u, binding_screen.inputs.size());
    const Input& sensed = binding_screen.inputs[0];
    EXPECT_EQ(Input::IT_KEYBOARD, sensed.type);
    EXPECT_EQ(irr::KEY_KEY_A, sensed.buttonID);
    EXPECT_EQ(L'a', sensed.character);
    // For keys the device field carries the character, as it does in the actions sent to the GUI.
    EXPECT_EQ((int)L'a', sensed.deviceID);
    // A sensed input ends the sensing mode, so the next key is an ordinary menu key again.
    EXPECT_TRUE(input_manager->isInMode(InputManager::IDM_MENU));
}

// The first value of an axis decides how it is bound. Starting at 0 it is a stick with half range,
// bound to the side it was pushed to. Starting at an end it is a trigger with full range, bound in
// the direction away from that end.
TEST_F(InputManagerTest, SensingGamepadButtonsAndAxes)
{
    struct Case
    {
        const char* name;
        std::vector<int> values; // axis 3 of pad 0, one event each
        int sensed;              // -1: nothing sensed
        Input::AxisDirection direction;
        Input::AxisRange range;
    };
    // A trigger from -32768 to 0 gives positive and full, while a stick from 0 to 32767 and back
    // gives positive and half. A push to 20000 is not far enough for a stick, so nothing is sensed
    // and the mode stays.
    const Case cases[] = {
        {"stick to the right and back", {0, 32767, 0}, 1, Input::AD_POSITIVE, Input::AR_HALF},
        {"stick to the left and back", {0, -32768, 100}, 1, Input::AD_NEGATIVE, Input::AR_HALF},
        {"trigger resting at one end, pulled", {-32768, -20000, 0}, 1, Input::AD_POSITIVE, Input::AR_FULL},
        {"trigger resting at the positive end, pulled", {32767, 20000, 0}, 1, Input::AD_NEGATIVE, Input::AR_FULL},
        {"trigger resting at the positive end, pulled past the centre", {32767, -100}, 1, Input::AD_NEGATIVE,
         Input::AR_FULL},
        {"from one end straight to the other", {-32768, 32767}, 1, Input::AD_POSITIVE, Input::AR_FULL},
        {"an axis that stays at 0", {0, 0, 0, 0}, -1, Input::AD_NEUTRAL, Input::AR_HALF},
        {"half way is not an end", {0, 20000, 0}, -1, Input::AD_NEUTRAL, Input::AR_HALF},
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.name);
        binding_screen.inputs.clear();
        input_manager->setMode(InputManager::IDM_SENSE_GAMEPAD);
        testing::internal::CaptureStdout();
        // Sent straight to the dispatcher, past the pad, which would keep back the first value as
        // the rest position.
        for (int v : c.values)
            input_manager->dispatchInput(Input::IT_STICKMOTION, 0, 3, Input::AD_NEUTRAL, v);
        const std::string out = testing::internal::GetCapturedStdout();
        // The first value is logged when the sensor stores it. Later lines may follow, so only the
        // start of the text is checked.
        EXPECT_EQ(0u, out.find("%% storing new axis binding, value=" + std::to_string(c.values[0]) +
                               " deviceID=0 button=3 axisDirection=+\n"));
        // Stops the test on a wrong count, because the lines below read the first element.
        ASSERT_EQ(c.sensed < 0 ? 0u : 1u, binding_screen.inputs.size());
        if (c.sensed >= 0)
        {
            EXPECT_EQ(Input::IT_STICKMOTION, binding_screen.inputs[0].type);
            EXPECT_EQ(3, binding_screen.inputs[0].buttonID);
            EXPECT_EQ(c.direction, binding_screen.inputs[0].axisDirection);
            EXPECT_EQ(c.range, binding_screen.inputs[0].axisRange);
            EXPECT_TRUE(input_manager->isInMode(InputManager::IDM_MENU));
        }
        input_manager->setMode(InputManager::IDM_MENU); // empties the sensor's memory
    }

    // A button is sensed at its press.
    binding_screen.inputs.clear();
    input_manager->setMode(InputManager::IDM_SENSE_GAMEPAD);
    press(irr::KEY_KEY_A); // keys do not count here
    // Bit 2, so button 2 of pad 1. Unlike a key it needs no release.
    send(stickEvent(1, {}, 0x4));
    ASSERT_EQ(1u, binding_screen.inputs.size());
    EXPECT_EQ(Input::IT_STICKBUTTON, binding_screen.inputs[0].type);
    EXPECT_EQ(2, binding_screen.inputs[0].buttonID);
    EXPECT_EQ(1, binding_screen.inputs[0].deviceID);
    // While sensing, neither the key nor the button may act in the menu behind the dialog.
    EXPECT_TRUE(gui.actions.empty());
}

// Checks keys that work without a binding. The three options they switch are saved first and
// written back at the end.
TEST_F(InputManagerTest, FixedKeys)
{
    const bool fps = UserConfigParams::m_display_fps;
    const bool artist = UserConfigParams::m_artist_debug_mode;
    const bool profiler = UserConfigParams::m_profiler_enabled;
    press(irr::KEY_F12);
    EXPECT_NE(fps, (bool)UserConfigParams::m_display_fps);
    // The switch acts on the press; if the release acted too, it would be undone at once.
    release(irr::KEY_F12);
    EXPECT_NE(fps, (bool)UserConfigParams::m_display_fps);
    press(irr::KEY_F12);
    EXPECT_EQ(fps, (bool)UserConfigParams::m_display_fps);

    UserConfigParams::m_artist_debug_mode = false;
    press(irr::KEY_LCONTROL);
    press(irr::KEY_KEY_P);
    // Control is held, but the artists' mode is off, so P changes nothing.
    EXPECT_EQ(profiler, UserConfigParams::m_profiler_enabled);
    UserConfigParams::m_artist_debug_mode = true;
    press(irr::KEY_KEY_P);
    EXPECT_NE(profiler, UserConfigParams::m_profiler_enabled);
    release(irr::KEY_LCONTROL);
    press(irr::KEY_KEY_P);
    // With control released the same key does nothing, so the value set before remains.
    EXPECT_NE(profiler, UserConfigParams::m_profiler_enabled);

    // A modifier bound to an action never reaches the fixed keys.
    devices->getKeyboardConfig(0)->setBinding(PA_MENU_LEFT, Input::IT_KEYBOARD, irr::KEY_LCONTROL);
    press(irr::KEY_LCONTROL);
    press(irr::KEY_KEY_P);
    EXPECT_NE(profiler, UserConfigParams::m_profiler_enabled);

    // Home switches the wireframe of the engine's override material.
    irr::video::IVideoDriver* driver = irr_driver->getVideoDriver();
    ASSERT_NE(nullptr, driver);
    const bool wireframe = driver->getOverrideMaterial().Material.Wireframe;
    press(irr::KEY_HOME);
    EXPECT_NE(wireframe, driver->getOverrideMaterial().Material.Wireframe);
    // Irrlicht applies just those parts of the override material that are named in these flags, so
    // the flag is needed besides the value.
    EXPECT_EQ((irr::u32)irr::video::EMF_WIREFRAME, driver->getOverrideMaterial().EnableFlags);
    press(irr::KEY_HOME);
    EXPECT_EQ(wireframe, driver->getOverrideMaterial().Material.Wireframe);

    UserConfigParams::m_display_fps = fps;
    UserConfigParams::m_artist_debug_mode = artist;
    UserConfigParams::m_profiler_enabled = profiler;
}

// The start-up mode can be left but not entered again, and leaving it is the one change of mode
// here that unassigns the devices.
TEST_F(InputManagerTest, ModeChanges)
{
    // The fixture's manager has already left the start-up mode, so a new one is needed. The old
    // device pointer is invalid until it is fetched again below.
    delete input_manager;
    testing::internal::CaptureStdout();
    input_manager = new InputManager();
    testing::internal::GetCapturedStdout();
    devices = input_manager->getDeviceManager();
    EXPECT_TRUE(input_manager->isInMode(InputManager::IDM_BOOTSTRAP));
    devices->setAssignMode(ASSIGN_FIXED);
    input_manager->setMode(InputManager::IDM_BOOTSTRAP);
    EXPECT_TRUE(input_manager->isInMode(InputManager::IDM_BOOTSTRAP));
    input_manager->setMode(InputManager::IDM_MENU); // leaving the start-up mode unassigns the devices
    EXPECT_EQ(ASSIGN_NONE, devices->getAssignMode());
    devices->setAssignMode(ASSIGN_FIXED);
    input_manager->setMode(InputManager::IDM_IN_GAME);
    input_manager->setMode(InputManager::IDM_MENU);
    // Going from a race back to the menu keeps the players' devices, which a second race depends
    // on.
    EXPECT_EQ(ASSIGN_FIXED, devices->getAssignMode());
    input_manager->setMode(InputManager::IDM_BOOTSTRAP);
    // The request is ignored and the manager stays in the menu.
    EXPECT_TRUE(input_manager->isInMode(InputManager::IDM_MENU));
}

namespace
{
/** A kart that records what the artists' debug keys do to it. */
class DebugKart : public FakeKart
{
public:
    void flyUp() override { log.push_back("fly up"); }
    void flyDown() override { log.push_back("fly down"); }
    void setPowerup(PowerupManager::PowerupType type, int count) override
    {
        // Written as text with the number of the type, so the table of expected results can hold
        // all kinds of calls in one list.
        log.push_back("powerup " + std::to_string(int(type)) + " " + std::to_string(count));
    }
    void setEnergy(float energy) override { log.push_back("energy " + std::to_string(int(energy))); }
    std::vector<std::string> log;
};

// Hiding the karts looks for those driven by a player, so the controller has to say that it is
// one.
class PlayerDriver : public RecordingController
{
public:
    bool isPlayerController() const override { return true; }
};

/** A race world whose first player drives `kart`; it counts the fire reactions it gets. */
class KeysWorld : public World
{
public:
    // Without a kart the world is empty, which the tests use for a race in which the keys find no
    // player.
    explicit KeysWorld(AbstractKart* kart = nullptr)
    {
        if (kart)
        {
            m_karts.push_back(kart);
            m_player_karts.push_back(kart);
        }
        // Points to a member, so the display lives exactly as long as the world.
        m_race_gui = &race_gui;
    }
    ~KeysWorld() override
    {
        delete m_physics;
        // The destructor of the base class runs after this one and must not find the deleted
        // pointer.
        m_physics = nullptr;
    }
    void onFirePressed(Controller* controller) override
    {
        // These keys fire on nobody's behalf, so no controller is passed.
        EXPECT_EQ(nullptr, controller);
        fire_presses++;
    }
    // Called after construction by the one test that needs physics, so the other worlds do
    // without.
    void createPhysics()
    {
        m_physics = new Physics();
        m_physics->init(Vec3(-10.0f), Vec3(10.0f));
    }
    RaceGUIBase race_gui;
    int fire_presses = 0;
};

/** Sets the artists' debug switch and a race manager for one test, and restores them. */
class FixedKeysTest : public InputManagerTest
{
protected:
    void SetUp() override
    {
        InputManagerTest::SetUp();
        m_artist = UserConfigParams::m_artist_debug_mode;
        // Created before any world, since the tests set the race mode and the number of players
        // through it.
        race_manager = new RaceManager();
        race_manager->setNumLocalPlayers(1);
    }
    void TearDown() override
    {
        // Sent while the input manager still exists, so a control key left down by a test that
        // stopped early does not carry over.
        release(irr::KEY_LCONTROL);
        // A test may have deleted its world already; deleting a null pointer does nothing.
        delete World::m_world;
        delete race_manager;
        race_manager = nullptr;
        GUIEngine::setCurrentScreen(nullptr);
        UserConfigParams::m_artist_debug_mode = m_artist;
        InputManagerTest::TearDown();
    }
    /** Presses and releases a key, with control held or not. */
    void tap(irr::EKEY_CODE key, bool control = false)
    {
        // Control goes down before the key and up after it, so both the press and the release of
        // the key happen with control held.
        if (control)
            press(irr::KEY_LCONTROL);
        press(key);
        release(key);
        if (control)
            release(irr::KEY_LCONTROL);
    }

private:
    bool m_artist = false;
};
} // namespace

// Goes through the artists' keys with and without control and checks the calls that arrive at the
// kart, then repeats each key with the artists' mode off.
TEST_F(FixedKeysTest, DebugKeysGivePowerupsNitroAndFlightToTheFirstPlayersKart)
{
    struct Case
    {
        irr::EKEY_CODE key;
        bool control;
        RaceManager::MinorRaceModeType mode;
        std::vector<std::string> expected;
    };
    const RaceManager::MinorRaceModeType race = RaceManager::MINOR_MODE_NORMAL_RACE;
    // F1 and F9 give the powerups 8 and 7 and swap them when control is held, except for F9 in the
    // 3 strikes mode, which stays at 7. F8 adds energy once per tap, while the others act twice.
    const Case cases[] = {
        // Powerups come on the press and again on the release.
        {irr::KEY_F1, false, race, {"powerup 8 10000", "powerup 8 10000"}},
        {irr::KEY_F1, true, race, {"powerup 7 10000", "powerup 7 10000"}},
        {irr::KEY_F2, false, race, {"powerup 5 10000", "powerup 5 10000"}},
        {irr::KEY_F3, false, race, {"powerup 2 10000", "powerup 2 10000"}},
        {irr::KEY_F4, false, race, {"powerup 6 10000", "powerup 6 10000"}},
        {irr::KEY_F5, false, race, {"powerup 3 10000", "powerup 3 10000"}},
        {irr::KEY_F6, false, race, {"powerup 1 10000", "powerup 1 10000"}},
        {irr::KEY_F7, false, race, {"powerup 4 10000", "powerup 4 10000"}},
        {irr::KEY_F9, false, race, {"powerup 7 10000", "powerup 7 10000"}},
        {irr::KEY_F9, true, race, {"powerup 8 10000", "powerup 8 10000"}},
        {irr::KEY_F9, true, RaceManager::MINOR_MODE_3_STRIKES, {"powerup 7 10000", "powerup 7 10000"}},
        {irr::KEY_F8, false, race, {"energy 100"}},
        {irr::KEY_KEY_I, false, race, {"fly up", "fly up"}},
        {irr::KEY_KEY_K, false, race, {"fly down", "fly down"}},
    };
    DebugKart debug_kart;
    // Not kept in a variable: the world registers itself as World::m_world and is deleted through
    // that pointer.
    new KeysWorld(&debug_kart);
    for (const Case& c : cases)
    {
        SCOPED_TRACE(std::to_string(int(c.key)) + (c.control ? " with control" : ""));
        race_manager->setMinorMode(c.mode);
        UserConfigParams::m_artist_debug_mode = true;
        debug_kart.log.clear();
        tap(c.key, c.control);
        EXPECT_EQ(c.expected, debug_kart.log);

        // Only for artists.
        UserConfigParams::m_artist_debug_mode = false;
        debug_kart.log.clear();
        tap(c.key, c.control);
        EXPECT_TRUE(debug_kart.log.empty());
    }

    // Without a player kart (or without a world) nothing happens, and nothing breaks.
    UserConfigParams::m_artist_debug_mode = true;
    delete World::m_world;
    new KeysWorld();
    // Now a world exists but has no player kart; after the next deletion there is no world either.
    tap(irr::KEY_F1);
    tap(irr::KEY_F8);
    delete World::m_world;
    tap(irr::KEY_KEY_I);
    tap(irr::KEY_F8, true);
    EXPECT_TRUE(debug_kart.log.empty());
}

TEST_F(FixedKeysTest, ControlF8HidesTheRaceDisplayAndThePlayersKarts)
{
    DebugKart debug_kart;
    PlayerDriver driver;
    // Replaces the default of no controller, because only a player's kart is hidden.
    debug_kart.setController(&driver);
    // An empty node is enough, as the test looks at its visibility and draws nothing.
    irr::scene::ISceneNode* node = irr_driver->getSceneManager()->addEmptySceneNode();
    debug_kart.setNode(node);
    KeysWorld* world = new KeysWorld(&debug_kart);
    UserConfigParams::m_artist_debug_mode = true;

    tap(irr::KEY_F8, true);
    EXPECT_FALSE(world->race_gui.isEnabled());
    EXPECT_FALSE(node->isVisible());
    // With control F8 has its other meaning, so no energy may be given.
    EXPECT_TRUE(debug_kart.log.empty());
    // The same keys bring the display and the kart back.
    tap(irr::KEY_F8, true);
    EXPECT_TRUE(world->race_gui.isEnabled());
    EXPECT_TRUE(node->isVisible());
    node->remove();
}

TEST_F(FixedKeysTest, ControlF11StepsThroughThePhysicsDebugModes)
{
    KeysWorld* world = new KeysWorld();
    world->createPhysics();
    IrrDebugDrawer* drawer = world->getPhysics()->getDebugDrawer();
    ASSERT_NE(nullptr, drawer);
    UserConfigParams::m_artist_debug_mode = true;
    // Without control the debug mode of the physics stays at 0.
    tap(irr::KEY_F11);
    EXPECT_EQ(0, drawer->getMode());
    tap(irr::KEY_F11, true);
    EXPECT_EQ(1, drawer->getMode());
    UserConfigParams::m_artist_debug_mode = false;
    // Back at normal settings the keys no longer step on, and the mode stays at 1.
    tap(irr::KEY_F11, true);
    EXPECT_EQ(1, drawer->getMode());
}

TEST_F(FixedKeysTest, PrintScreenAsksForAScreenshotOnRelease)
{
    // Keyboards report the key with either of two codes, and both have to work.
    for (irr::EKEY_CODE key : {irr::KEY_SNAPSHOT, irr::KEY_PRINT})
    {
        press(key);
        // The press alone asks for nothing; the request appears with the release.
        EXPECT_FALSE(irr_driver->isScreenshotRequested());
        release(key);
        EXPECT_TRUE(irr_driver->isScreenshotRequested());
        // The window-less driver has no picture: the request is served with an error and ends.
        irr_driver->doScreenShot();
        EXPECT_FALSE(irr_driver->isScreenshotRequested());
    }
}

TEST_F(FixedKeysTest, ReturnAndSpaceFireInARaceWithoutPlayers)
{
    // A cutscene: a race state without players. Return is not bound in the race (space is the
    // default fire key, which goes to the binding and not here).
    KeysWorld* world = new KeysWorld();
    startRace();
    // Set after the race has started: no local player is what makes return and space fire without
    // a binding.
    race_manager->setNumLocalPlayers(0);
    tap(irr::KEY_RETURN);
    // A tap is a press and a release, yet it counts as one shot.
    EXPECT_EQ(1, world->fire_presses);
    // Moves fire away from space, so that space is free in the race and gets to the fixed keys.
    devices->getKeyboardConfig(0)->setBinding(PA_FIRE, Input::IT_KEYBOARD, irr::KEY_KEY_X);
    tap(irr::KEY_SPACE);
    EXPECT_EQ(2, world->fire_presses);
    race_manager->setNumLocalPlayers(1);
    // With one local player return does nothing, and the count stays at 2.
    tap(irr::KEY_RETURN);
    EXPECT_EQ(2, world->fire_presses);
}

// Starts a new demo for each event and checks whether that event ended it. An end shows in two
// places: the world is gone and the main menu is the current screen.
TEST_F(FixedKeysTest, TheDemoEndsOnAKeyOrButtonPressOrAStickBeyondItsDeadZone)
{
    struct Case
    {
        const char* what;
        irr::SEvent event;
        bool ends;
    };
    const Case cases[] = {
        {"key press", keyEvent(irr::KEY_KEY_A, L'a', true), true},
        {"key release", keyEvent(irr::KEY_KEY_A, L'a', false), false},
        // The engine sends a joystick event every frame, even with nothing touched.
        {"idle pad", stickEvent(0), false},
        {"stick inside the dead zone", stickEvent(0, {{0, 1500}}), false},
        {"stick beyond the dead zone", stickEvent(0, {{0, -9000}}), true},
        {"button press", stickEvent(0, {}, 1), true},
        {"unknown pad", stickEvent(7, {{0, 30000}}, 1), false},
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.what);
        GUIEngine::setCurrentScreen(nullptr);
        // Every pad starts centred and without buttons held.
        send(stickEvent(0));
        new DemoWorld();
        // Remembered instead of clearing the list, to see whether this one event added an action.
        const size_t gui_actions = gui.actions.size();
        send(c.event);
        EXPECT_EQ(c.ends, World::m_world == nullptr);
        EXPECT_EQ(c.ends, GUIEngine::getCurrentScreen() == MainMenuScreen::getInstance());
        // The key that ended the demo does nothing in the menus it returned to.
        if (c.event.EventType == irr::EET_KEY_INPUT_EVENT)
        {
            EXPECT_EQ(gui_actions, gui.actions.size());
        }
        // Removes the demo in the cases that did not end it; otherwise the pointer is null and
        // nothing happens.
        delete World::m_world;
    }
}

namespace
{
// Counts the saves instead of writing a file, and so does the recorder below.
class CountingHistory : public History
{
public:
    void Save() override { saves++; }
    int saves = 0;
};

class CountingReplay : public ReplayRecorder
{
public:
    void Save() override { saves++; }
    int saves = 0;
};
} // namespace

TEST_F(FixedKeysTest, F10SavesTheHistoryOrWithControlTheReplay)
{
    CountingHistory recorded_history;
    CountingReplay replay;
    // The global now points to a local object, so it has to be reset before the test returns.
    history = &recorded_history;
    tap(irr::KEY_F10);
    EXPECT_EQ(0, recorded_history.saves); // only during a race

    new KeysWorld();
    tap(irr::KEY_F10);
    // One save for a tap, so the press and the release do not both save.
    EXPECT_EQ(1, recorded_history.saves);
    // With control and no replay being recorded, the history is saved.
    tap(irr::KEY_F10, true);
    EXPECT_EQ(2, recorded_history.saves);
    // With a recorder present control makes F10 save the replay, and the history keeps its count
    // of 2.
    ReplayRecorder::m_replay_recorder = &replay;
    tap(irr::KEY_F10, true);
    EXPECT_EQ(2, recorded_history.saves);
    EXPECT_EQ(1, replay.saves);
    ReplayRecorder::m_replay_recorder = nullptr;
    history = nullptr;
}
