// Event routing in the menus: focus navigation by keyboard and gamepad actions (ids, gaps, lists,
// players, dialogs), activation and its path to the dialog and the screen, left and right through
// containers, hovering, the input gate of the first frames and keys through the input manager.
#include "guiengine/event_handler.hpp"

#include "gui_event_fixture.hpp"
#include "input/input_manager.hpp"
#include "input/input_test_env.hpp"
#include "states_screens/state_manager.hpp"

#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <utility>
#include <vector>

using namespace GUIEngine;
using namespace GuiEventTest;

namespace
{
const unsigned int FULL = 32768;

class EventHandlerTest : public ::testing::Test
{
protected:
    EventHandler* handler() { return EventHandler::get(); }
    /** The string id of the widget the player focuses, or "-". */
    std::string focusOf(int player_id)
    {
        Widget* w = getFocusForPlayer(player_id);
        return w ? w->getID() : "-";
    }
    void action(PlayerAction a, unsigned int value = FULL, Input::InputType type = Input::IT_KEYBOARD,
                int player_id = 0)
    {
        handler()->processGUIAction(a, 0, value, type, player_id);
    }

    std::vector<std::string> m_log;
    RecordingScreen m_screen;
    RecordingStateManager m_states;
    NullGui m_gui{800, 600, &m_states, &m_screen};
};

/** Buttons with ids 100, 101, 105 and 115: gaps of 3 and 9 unfocusable ids. */
class GapNavigationTest : public EventHandlerTest
{
protected:
    void SetUp() override
    {
        const std::vector<std::pair<const char*, int>> buttons = {
            {"a", 100}, {"b", 101}, {"c", 105}, {"d", 115}};
        for (const auto& [name, id] : buttons)
            m_screen.addWidget(new NavButton(name, id));
    }
    void focus(const char* name, int player_id = 0)
    {
        m_screen.getWidget(name)->setFocusForPlayer(player_id);
    }
};
} // namespace

TEST_F(GapNavigationTest, UpAndDownFollowTheIdsAndWrapAtGapsOfTenOrMore)
{
    struct Case
    {
        const char* from;
        PlayerAction action;
        const char* to;
    };
    const Case cases[] = {
        {"a", PA_MENU_DOWN, "b"}, {"b", PA_MENU_DOWN, "c"}, // 105 is found four ids on
        {"c", PA_MENU_DOWN, "a"},                           // 115 lies ten ids on: wrap to the first widget
        {"a", PA_MENU_UP, "d"},                             // wrap to the last widget
        {"d", PA_MENU_UP, "d"}, // nothing within nine ids above 115: wrap to the last, itself
        {"c", PA_MENU_UP, "b"},   {"b", PA_BRAKE, "c"}, // the racing twins act alike
        {"c", PA_ACCEL, "b"},
    };
    for (const Case& c : cases)
    {
        focus(c.from);
        action(c.action);
        EXPECT_EQ(c.to, focusOf(0)) << c.from << " action " << c.action;
    }
}

TEST_F(EventHandlerTest, TheFocusSearchReachesNineIdsAwayAndNoFurther)
{
    for (const auto& [name, id] : std::vector<std::pair<const char*, int>>{{"p", 200}, {"q", 209}, {"r", 219}})
        m_screen.addWidget(new NavButton(name, id));
    const struct
    {
        const char* from;
        PlayerAction action;
        const char* to;
    } cases[] = {
        {"p", PA_MENU_DOWN, "q"}, // nine ids on
        {"q", PA_MENU_UP, "p"},   // nine ids back
        {"q", PA_MENU_DOWN, "p"}, // ten ids on: wrap to the first widget
        {"r", PA_MENU_UP, "r"},   // ten ids back: wrap to the last widget
    };
    for (const auto& c : cases)
    {
        m_screen.getWidget(c.from)->setFocusForPlayer(0);
        action(c.action);
        EXPECT_EQ(c.to, focusOf(0)) << c.from << " action " << c.action;
    }
}

TEST_F(GapNavigationTest, WithoutFocusDownGoesToTheFirstAndUpToTheLastWidget)
{
    action(PA_MENU_DOWN);
    EXPECT_EQ("a", focusOf(0));
    focusNothingForPlayer(0);
    action(PA_MENU_UP);
    EXPECT_EQ("d", focusOf(0));
}

TEST_F(GapNavigationTest, GamepadAxesNeedMoreThanTwoThirdsAndButtonsActOnPressOnly)
{
    struct Case
    {
        Input::InputType type;
        unsigned int value;
        bool moves;
    };
    const Case cases[] = {
        {Input::IT_STICKMOTION, 21845, false}, {Input::IT_STICKMOTION, 21846, true},
        {Input::IT_STICKBUTTON, 0, false},     {Input::IT_STICKBUTTON, FULL, true},
        {Input::IT_KEYBOARD, FULL, true},
    };
    for (const Case& c : cases)
    {
        focus("a");
        action(PA_MENU_DOWN, c.value, c.type);
        EXPECT_EQ(c.moves ? "b" : "a", focusOf(0)) << "type " << c.type << " value " << c.value;
    }
}

TEST_F(GapNavigationTest, OtherPlayersMoveOnlyToWidgetsForSeveralPlayers)
{
    focus("a", 1);
    action(PA_MENU_DOWN, FULL, Input::IT_STICKBUTTON, 1);
    EXPECT_EQ("a", focusOf(1));
    m_screen.getWidget("b")->m_supports_multiplayer = true;
    action(PA_MENU_DOWN, FULL, Input::IT_STICKBUTTON, 1);
    EXPECT_EQ("b", focusOf(1));
    EXPECT_EQ("-", focusOf(0)); // player 0's focus is its own
}

TEST_F(GapNavigationTest, PlayerIdsOutsideZeroToThreeAreIgnored)
{
    for (int player_id : {-1, 4, 1000})
    {
        for (PlayerAction a : {PA_MENU_DOWN, PA_MENU_UP, PA_MENU_LEFT, PA_MENU_RIGHT, PA_MENU_SELECT})
            action(a, FULL, Input::IT_KEYBOARD, player_id);
        handler()->navigateDown(player_id, Input::IT_KEYBOARD, true);
    }
    for (int i = 0; i < MAX_PLAYER_COUNT; i++)
        EXPECT_EQ("-", focusOf(i));
    EXPECT_TRUE(m_screen.events.empty());
}

TEST_F(GapNavigationTest, ATabRootMovesTheSearchAndAMissingRootStaysPut)
{
    // From "a", down searches from the root "c" (105) instead: 115 is too far, so it wraps.
    m_screen.getWidget("a")->m_tab_down_root = 105;
    focus("a");
    action(PA_MENU_DOWN);
    EXPECT_EQ("a", focusOf(0)); // wrapped to the first widget, "a" itself
    m_screen.getWidget("a")->m_tab_down_root = 101;
    action(PA_MENU_DOWN);
    EXPECT_EQ("c", focusOf(0));

    m_screen.getWidget("c")->m_tab_up_root = 333;
    testing::internal::CaptureStderr();
    action(PA_MENU_UP);
    EXPECT_EQ("WARNING : m_tab_up_root is set to an ID for which I can't find the widget\n",
              testing::internal::GetCapturedStderr());
    EXPECT_EQ("c", focusOf(0));
}

TEST_F(EventHandlerTest, InsideAListUpAndDownMoveTheSelectionThenLeaveIt)
{
    m_screen.addWidget(new NavButton("top"));
    NavList* list = m_screen.addWidget(new NavList("list", 3));
    m_screen.addWidget(new NavButton("bottom"));

    list->setFocusForPlayer(0);
    list->setSelectionID(1);
    action(PA_MENU_DOWN);
    EXPECT_EQ(2, list->getSelectionID());
    EXPECT_EQ("list", focusOf(0));
    action(PA_MENU_DOWN);
    EXPECT_EQ(-1, list->getSelectionID());
    EXPECT_EQ("bottom", focusOf(0));

    // Entering from below selects the last row, from above the first.
    action(PA_MENU_UP);
    EXPECT_EQ("list", focusOf(0));
    EXPECT_EQ(2, list->getSelectionID());
    action(PA_MENU_UP);
    action(PA_MENU_UP);
    EXPECT_EQ(0, list->getSelectionID());
    action(PA_MENU_UP);
    EXPECT_EQ("top", focusOf(0));
    EXPECT_EQ(-1, list->getSelectionID());
    action(PA_MENU_DOWN);
    EXPECT_EQ(0, list->getSelectionID());
}

TEST_F(EventHandlerTest, AListReachedByWrappingAroundSelectsItsEndRow)
{
    m_screen.addWidget(new NavButton("top"));
    NavList* list = m_screen.addWidget(new NavList("list", 3));

    // Up from nothing and Up from the first widget both wrap to the list, the last widget.
    action(PA_MENU_UP);
    EXPECT_EQ("list", focusOf(0));
    EXPECT_EQ(2, list->getSelectionID());
    m_screen.getWidget("top")->setFocusForPlayer(0);
    list->setSelectionID(-1);
    action(PA_MENU_UP);
    EXPECT_EQ("list", focusOf(0));
    EXPECT_EQ(2, list->getSelectionID());
}

TEST_F(EventHandlerTest, NavigationStaysInsideAnOpenDialog)
{
    m_screen.addWidget(new NavButton("s1"));
    Widget* s2 = m_screen.addWidget(new NavButton("s2"));
    auto* dialog = new CodeDialog();
    dialog->addWidget(new NavButton("d1"));
    Widget* d2 = dialog->addWidget(new NavButton("d2"));

    d2->setFocusForPlayer(0);
    action(PA_MENU_DOWN);
    EXPECT_EQ("d1", focusOf(0));
    action(PA_MENU_UP);
    EXPECT_EQ("d2", focusOf(0));
    // A focus left on the screen behind the dialog goes into the dialog.
    s2->setFocusForPlayer(0);
    action(PA_MENU_DOWN);
    EXPECT_EQ("d1", focusOf(0));
}

TEST_F(EventHandlerTest, SelectActivatesTheFocusedWidgetForTheScreen)
{
    Widget* a = m_screen.addWidget(new NavButton("a", -1, &m_log));
    a->setFocusForPlayer(2);
    action(PA_MENU_SELECT, FULL, Input::IT_KEYBOARD, 2);
    action(PA_FIRE, 100, Input::IT_STICKBUTTON, 2); // not pressed
    setWithinATextBox(true);
    action(PA_MENU_SELECT, FULL, Input::IT_KEYBOARD, 2); // typing, not activating
    setWithinATextBox(false);
    EXPECT_EQ(std::vector<std::string>{"a/a p2"}, m_screen.events);
    EXPECT_EQ(std::vector<std::string>{"a transmit a a p2"}, m_log);
}

TEST_F(EventHandlerTest, TheScreenCanFilterActions)
{
    m_screen.addWidget(new NavButton("a"));
    m_screen.m_let_actions = false;
    action(PA_MENU_DOWN);
    EXPECT_EQ("-", focusOf(0));
}

TEST_F(EventHandlerTest, AClickOnADeactivatedButtonReachesTheScreenOnlyAsDisabled)
{
    Widget* a = m_screen.addWidget(new NavButton("a", -1, &m_log));
    a->setDeactivated();
    EXPECT_TRUE(handler()->OnEvent(guiEvent(irr::gui::EGET_BUTTON_CLICKED, a->getIrrlichtElement())));
    EXPECT_EQ(std::vector<std::string>{"disabled a"}, m_screen.events);
    EXPECT_TRUE(m_log.empty());
}

TEST_F(EventHandlerTest, AContainerSeesTheEventsOfItsChildrenAndTheScreenSeesTheContainer)
{
    auto* ribbon = m_screen.addWidget(new NavButton("ribbon", -1, &m_log));
    ribbon->m_type = WT_RIBBON;
    auto* child = m_screen.addWidget(new NavButton("child", -1, &m_log));
    child->m_event_handler = ribbon;

    EXPECT_TRUE(handler()->OnEvent(guiEvent(irr::gui::EGET_BUTTON_CLICKED, child->getIrrlichtElement())));
    EXPECT_EQ(std::vector<std::string>{"ribbon transmit child child p0"}, m_log);
    EXPECT_EQ(std::vector<std::string>{"ribbon/ribbon p0"}, m_screen.events);

    // The container may keep the event to itself.
    ribbon->m_transmit_answer = EVENT_BLOCK;
    handler()->OnEvent(guiEvent(irr::gui::EGET_BUTTON_CLICKED, child->getIrrlichtElement()));
    EXPECT_EQ(1u, m_screen.events.size());
}

TEST_F(EventHandlerTest, LeftAndRightWalkUpTheContainersOfTheFocusedWidget)
{
    auto* outer = m_screen.addWidget(new NavButton("outer", -1, &m_log));
    auto* inner = m_screen.addWidget(new NavButton("inner", -1, &m_log));
    auto* leaf = m_screen.addWidget(new NavButton("leaf", -1, &m_log));
    leaf->m_event_handler = inner;
    inner->m_event_handler = outer;
    leaf->m_key_answer = EVENT_BLOCK;
    leaf->setFocusForPlayer(0);

    action(PA_MENU_LEFT);
    EXPECT_EQ((std::vector<std::string>{"leaf left p0", "inner left p0", "outer left p0"}), m_log);
    // The inner container answered "let": the screen hears of the focused leaf, then of the top.
    EXPECT_EQ((std::vector<std::string>{"leaf/leaf p0", "outer/outer p0"}), m_screen.events);

    m_log.clear();
    m_screen.events.clear();
    action(PA_STEER_RIGHT);
    EXPECT_EQ((std::vector<std::string>{"leaf right p0", "inner right p0", "outer right p0"}), m_log);
    // Going right, the answering container is sent with the focused widget's id.
    EXPECT_EQ((std::vector<std::string>{"leaf/inner p0", "outer/outer p0"}), m_screen.events);
}

TEST_F(EventHandlerTest, HoveringFocusesForPlayerZeroUnlessTheWidgetIsNotFocusable)
{
    Widget* a = m_screen.addWidget(new NavButton("a"));
    Widget* b = m_screen.addWidget(new NavButton("b"));
    b->m_focusable = false;
    EXPECT_TRUE(handler()->OnEvent(guiEvent(irr::gui::EGET_ELEMENT_HOVERED, a->getIrrlichtElement())));
    EXPECT_EQ("a", focusOf(0));
    EXPECT_TRUE(handler()->OnEvent(guiEvent(irr::gui::EGET_ELEMENT_HOVERED, b->getIrrlichtElement())));
    EXPECT_EQ("a", focusOf(0));

    // An element no widget owns passes untouched.
    irr::gui::IGUIElement* stranger =
        getGUIEnv()->addStaticText(L"x", irr::core::recti(0, 0, 5, 5), false, false, nullptr, 777);
    EXPECT_FALSE(handler()->OnEvent(guiEvent(irr::gui::EGET_BUTTON_CLICKED, stranger)));
}

TEST_F(EventHandlerTest, TheDialogSeesItsWidgetsEventsFirst)
{
    auto* dialog = new CodeDialog(0.5f, 0.4f, LOCATION_CENTER, &m_log);
    Widget* ok = dialog->addWidget(new NavButton("ok"));
    handler()->OnEvent(guiEvent(irr::gui::EGET_BUTTON_CLICKED, ok->getIrrlichtElement()));
    EXPECT_EQ(std::vector<std::string>{"dialog ok"}, m_log);
    EXPECT_TRUE(m_screen.events.empty()); // a widget without container: the screen is not told

    m_log.clear();
    handler()->OnEvent(guiEvent(irr::gui::EGET_EDITBOX_ENTER, ok->getIrrlichtElement()));
    EXPECT_EQ(std::vector<std::string>{"dialog enter"}, m_log);
}

TEST_F(EventHandlerTest, BackGoesToTheStateManagerWhenPressed)
{
    action(PA_MENU_CANCEL, 100);
    EXPECT_EQ(0, m_states.escapes);
    action(PA_RESCUE);
    EXPECT_EQ(1, m_states.escapes);
}

TEST_F(EventHandlerTest, InputWaitsUntilTheGuiAcceptsIt)
{
    Widget* a = m_screen.addWidget(new NavButton("a"));
    handler()->setAcceptEvents(false);
    EXPECT_TRUE(handler()->OnEvent(guiEvent(irr::gui::EGET_ELEMENT_HOVERED, a->getIrrlichtElement())));
    EXPECT_EQ("-", focusOf(0));
    handler()->setAcceptEvents(true);
    handler()->OnEvent(guiEvent(irr::gui::EGET_ELEMENT_HOVERED, a->getIrrlichtElement()));
    EXPECT_EQ("a", focusOf(0));
}

TEST_F(EventHandlerTest, TheMousePositionIsKeptInARaceOnly)
{
    irr::SEvent move{};
    move.EventType = irr::EET_MOUSE_INPUT_EVENT;
    move.MouseInput.Event = irr::EMIE_MOUSE_MOVED;
    move.MouseInput.X = 31;
    move.MouseInput.Y = 17;
    EXPECT_FALSE(handler()->OnEvent(move)); // the menus leave the mouse to the engine's GUI
    EXPECT_EQ(irr::core::vector2d<int>(0, 0), handler()->getMousePosition());
    m_states.setGameState(GAME);
    handler()->OnEvent(move);
    EXPECT_EQ(irr::core::vector2d<int>(31, 17), handler()->getMousePosition());
    // A key carries no position.
    irr::SEvent key{};
    key.EventType = irr::EET_KEY_INPUT_EVENT;
    key.KeyInput.Key = irr::KEY_KEY_Z;
    key.KeyInput.PressedDown = true;
    handler()->OnEvent(key);
    EXPECT_EQ(irr::core::vector2d<int>(31, 17), handler()->getMousePosition());
}

namespace
{
/** The menus with the game's input manager: keys from the engine go through the event handler to
 *  the input manager, which sends menu actions back. */
class KeyNavigationTest : public InputTestEnv::InputTest
{
protected:
    void SetUp() override
    {
        InputTest::SetUp();
        testing::internal::CaptureStdout();
        input_manager = new InputManager();
        testing::internal::GetCapturedStdout();
        input_manager->setMode(InputManager::IDM_MENU);
        m_gui = std::make_unique<NullGui>(800, 600, &m_states, &m_screen);
    }
    void TearDown() override
    {
        m_gui.reset();
        delete input_manager;
        input_manager = nullptr;
        InputTest::TearDown();
    }
    static irr::SEvent key(irr::EKEY_CODE code, bool pressed)
    {
        irr::SEvent event{};
        event.EventType = irr::EET_KEY_INPUT_EVENT;
        event.KeyInput.Key = code;
        event.KeyInput.PressedDown = pressed;
        return event;
    }
    void press(irr::EKEY_CODE code)
    {
        EventHandler::get()->OnEvent(key(code, true));
        EventHandler::get()->OnEvent(key(code, false));
        input_manager->update(1.0f); // past the menu repeat wait
    }

    RecordingScreen m_screen;
    RecordingStateManager m_states;
    std::unique_ptr<NullGui> m_gui;
};
} // namespace

TEST_F(KeyNavigationTest, ArrowKeysMoveTheFocusAndSpaceActivates)
{
    m_screen.addWidget(new NavButton("a"));
    m_screen.addWidget(new NavButton("b"));
    m_screen.getWidget("a")->setFocusForPlayer(0);
    press(irr::KEY_DOWN);
    EXPECT_EQ("b", getFocusForPlayer(0)->getID());
    press(irr::KEY_DOWN);
    EXPECT_EQ("a", getFocusForPlayer(0)->getID());
    press(irr::KEY_UP);
    EXPECT_EQ("b", getFocusForPlayer(0)->getID());
    press(irr::KEY_SPACE);
    EXPECT_EQ(std::vector<std::string>{"b/b p0"}, m_screen.events);
}

TEST_F(KeyNavigationTest, AnArrowHeldPastTheMenuWaitMovesOnceAndItsReleaseNothing)
{
    // A key held longer than the menu wait (a slow frame, a player's long press): its release
    // reaches the GUI after the wait and must not move the focus on a second time.
    const auto hold = [&](irr::EKEY_CODE code)
    {
        EventHandler::get()->OnEvent(key(code, true));
        input_manager->update(0.3f); // the wait is over before the key comes up
        EventHandler::get()->OnEvent(key(code, false));
        input_manager->update(1.0f);
    };
    // Left and right move inside the containers of the focused widget (a ribbon's row).
    struct Sideways
    {
        irr::EKEY_CODE key;
        const char* moved;
    };
    for (const Sideways& c : {Sideways{irr::KEY_RIGHT, "right"}, Sideways{irr::KEY_LEFT, "left"}})
    {
        std::vector<std::string> log;
        m_screen.events.clear();
        auto* row = m_screen.addWidget(new NavButton(std::string("row_") + c.moved, -1, &log));
        auto* entry = m_screen.addWidget(new NavButton(std::string("entry_") + c.moved, -1, &log));
        entry->m_event_handler = row;
        entry->setFocusForPlayer(0);
        hold(c.key);
        const std::string e = std::string("entry_") + c.moved, r = std::string("row_") + c.moved;
        EXPECT_EQ((std::vector<std::string>{e + " " + c.moved + " p0", r + " " + c.moved + " p0"}), log) << c.moved;
        EXPECT_EQ(2u, m_screen.events.size()) << c.moved;
        focusNothingForPlayer(0);
    }
    // Up and down move from widget to widget: one step, not two.
    m_screen.addWidget(new NavButton("a"));
    m_screen.addWidget(new NavButton("b"));
    m_screen.addWidget(new NavButton("c"));
    m_screen.getWidget("b")->setFocusForPlayer(0);
    hold(irr::KEY_DOWN);
    EXPECT_EQ("c", getFocusForPlayer(0)->getID());
    hold(irr::KEY_UP);
    EXPECT_EQ("b", getFocusForPlayer(0)->getID());
}
