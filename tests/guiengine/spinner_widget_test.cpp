// Spinners: start value, bounds, labels, the arrows and wrap-around, the confirm listener, the
// deactivated "-" and the three children.
#include "guiengine/widgets/spinner_widget.hpp"

#include "widget_test_support.hpp"

#include <gtest/gtest.h>

#include <map>
#include <string>
#include <vector>

using namespace GUIEngine;
using namespace irr;
using namespace WidgetTest;

namespace
{
// Checks how a spinner turns properties, labels and text into a value range and a shown text, and
// how presses and clicks change its value. Each test makes a spinner and passes it through the
// fixture's add(), which fills in id, rectangle and properties before showing it. The number is
// then read from getValue() and the shown text from body(), which looks at the middle child.
// Labels, widget text and preset values that should count at the first showing are set before
// add(). The children are used by index: 0 is the left arrow, 1 the body, 2 the right arrow.
class SpinnerTest : public ::testing::Test
{
protected:
    /** A spinner 200 x 40 at (10, 20) with these properties, added. */
    SpinnerWidget* add(SpinnerWidget* s, const std::map<Property, std::string>& props = {})
    {
        // Written before the loop, so a PROP_ID entry in props would replace this id.
        s->m_properties[PROP_ID] = "spin";
        for (const auto& p : props)
            s->m_properties[p.first] = p.second;
        s->m_x = 10;
        s->m_y = 20;
        s->m_w = 200;
        s->m_h = 40;
        // Range, start value and child rectangles are checked after this call, so the properties
        // and the geometry have to be in place first.
        s->add();
        m_owned.push_back(s);
        return s;
    }
    std::string body(SpinnerWidget* s) const
    {
        const core::stringw text = s->m_children[1]->getIrrlichtElement()->getText();
        // Narrows character by character, which is enough for the plain ASCII texts compared here;
        // other characters would not survive the conversion.
        return std::string(text.c_str(), text.c_str() + text.size());
    }

    NullWidgetGui gui;
    // Declared after gui and therefore destroyed before it, so the GUI still exists while this
    // list goes away.
    PtrVector<Widget> m_owned;
};

// Counts confirmations and replies with a preset answer, so a test can switch between letting and
// blocking an activation without a second listener class.
class Listener : public SpinnerWidget::ISpinnerConfirmListener
{
public:
    EventPropagation onSpinnerConfirmed() override
    {
        calls++;
        return answer;
    }
    int calls = 0;
    EventPropagation answer = EVENT_LET;
};
} // namespace

TEST_F(SpinnerTest, StartValueAndBounds)
{
    struct Case
    {
        const char* name;
        std::map<Property, std::string> props;
        // The value -1 means that setValue() is not called before the showing, so a real preset of
        // -1 cannot be expressed in this table.
        int preset;
        int value, min, max;
    };
    // Without a preset the start value is (min + max) / 2 in integer arithmetic: (0 + 999) / 2 =
    // 499, (1 + 20) / 2 = 10 and (-5 + 0) / 2 = -2. The text "3x" is refused as a whole instead of
    // being read as 3.
    const std::vector<Case> cases = {
        {"defaults take the midpoint", {}, -1, 499, 0, 999},
        {"bounds from the file", {{PROP_MIN_VALUE, "1"}, {PROP_MAX_VALUE, "20"}}, -1, 10, 1, 20},
        {"a preset value stays", {{PROP_MIN_VALUE, "1"}, {PROP_MAX_VALUE, "20"}}, 4, 4, 1, 20},
        {"negative bounds truncate toward zero", {{PROP_MIN_VALUE, "-5"}, {PROP_MAX_VALUE, "0"}}, -1, -2, -5, 0},
        {"a bound that does not parse keeps the default", {{PROP_MIN_VALUE, "3x"}, {PROP_MAX_VALUE, "ten"}}, -1,
         499, 0, 999},
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.name);
        SpinnerWidget* s = new SpinnerWidget();
        if (c.preset != -1)
            s->setValue(c.preset);
        add(s, c.props);
        EXPECT_EQ(c.value, s->getValue());
        EXPECT_EQ(c.min, s->getMin());
        EXPECT_EQ(c.max, s->getMax());
        EXPECT_EQ(std::to_string(c.value), body(s));
    }
}

TEST_F(SpinnerTest, ArrowsAndWrapAround)
{
    struct Case
    {
        // Only the exact text "true" turns wrapping on; "TRUE", "yes" and an empty text leave the
        // value stopped at the bound.
        const char* wrap;
        bool right;
        int start;
        int expected;
    };
    // Range 1..3.
    const std::vector<Case> cases = {
        {"", true, 2, 3},      {"", true, 3, 3},      {"", false, 1, 1},      {"true", true, 3, 1},
        {"true", false, 1, 3}, {"TRUE", true, 3, 3}, {"yes", false, 1, 1}, {"true", false, 2, 1},
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(std::string(c.wrap) + (c.right ? " right from " : " left from ") + std::to_string(c.start));
        SpinnerWidget* s = add(new SpinnerWidget(),
                               {{PROP_MIN_VALUE, "1"}, {PROP_MAX_VALUE, "3"}, {PROP_WRAP_AROUND, c.wrap}});
        s->setValue(c.start);
        // The press is reported as EVENT_LET even when the value cannot move, as with a right
        // press at 3 without wrapping.
        EXPECT_EQ(EVENT_LET, c.right ? s->rightPressed(0) : s->leftPressed(0));
        EXPECT_EQ(c.expected, s->getValue());
        EXPECT_EQ(std::to_string(c.expected), body(s));
    }
}

TEST_F(SpinnerTest, ClicksOnTheArrowChildrenMoveTheValueAndFocusTheSpinner)
{
    SpinnerWidget* s = add(new SpinnerWidget(), {{PROP_MIN_VALUE, "0"}, {PROP_MAX_VALUE, "9"}});
    s->setValue(5);
    // The originating child and its id tell which arrow was clicked, and the last argument is the
    // player, who receives the focus: 5 becomes 6 and player 1 has the spinner.
    EXPECT_EQ(EVENT_LET, s->transmitEvent(s->m_children[2], "right", 1));
    EXPECT_EQ(6, s->getValue());
    EXPECT_TRUE(s->isFocusedForPlayer(1));
    EXPECT_EQ(EVENT_LET, s->transmitEvent(s->m_children[0], "left", 1));
    EXPECT_EQ(5, s->getValue());
}

TEST_F(SpinnerTest, LabelsSetTheRangeAndTheBody)
{
    SpinnerWidget* s = new SpinnerWidget();
    s->addLabel(L"easy");
    s->addLabel(L"medium");
    s->addLabel(L"hard");
    add(s);
    // Labels replace the default range 0..999 by their indices: three labels give 0..2, and the
    // midpoint 1 selects "medium".
    EXPECT_EQ(0, s->getMin());
    EXPECT_EQ(2, s->getMax());
    EXPECT_EQ(1, s->getValue());
    EXPECT_EQ("medium", body(s));
    EXPECT_TRUE(s->getStringValue() == L"medium");

    // The string overload looks the label up and stores its index, here 2.
    s->setValue(core::stringw(L"hard"));
    EXPECT_EQ(2, s->getValue());
    s->setValue(core::stringw(L"expert")); // unknown: nothing changes
    EXPECT_EQ(2, s->getValue());

    // A label added once shown restarts at the first value.
    s->addLabel(L"expert");
    EXPECT_EQ(0, s->getValue());
    EXPECT_EQ(3, s->getMax());
    EXPECT_EQ("easy", body(s));

    // A value outside the labels shows nothing instead of reading past them.
    s->setValue(7);
    // The number itself may lie outside the labels, so the text lookup has to guard both ends: 7
    // is past the last index 3, and -1 is below the first.
    EXPECT_EQ("", body(s));
    EXPECT_TRUE(s->getStringValue() == L"");
    s->setValue(-1);
    EXPECT_EQ("", body(s));
}

TEST_F(SpinnerTest, WidgetTextCarriesTheValue)
{
    SpinnerWidget* s = new SpinnerWidget();
    EXPECT_TRUE(s->getStringValue() == L"") << "neither labels nor text";
    s->setText(L"%s laps");
    // Set before the showing, so it is kept instead of the midpoint 499 of the default range.
    s->setValue(3);
    add(s);
    EXPECT_EQ("3 laps", body(s));
    EXPECT_TRUE(s->getStringValue() == L"3 laps");
    s->setCustomText(L"many");
    // The custom text replaces only what is shown; the number stays 3, and the next change of
    // value builds the body from the "%s laps" pattern again.
    EXPECT_EQ("many", body(s));
    EXPECT_EQ(3, s->getValue());
    s->rightPressed(0);
    EXPECT_EQ("4 laps", body(s));
}

TEST_F(SpinnerTest, DeactivatedShowsADashAndIgnoresTheArrows)
{
    SpinnerWidget* s = new SpinnerWidget();
    s->setText(L"%s laps");
    // No preset is given, so the spinner starts at (1 + 5) / 2 = 3, the value that must survive
    // the deactivation.
    add(s, {{PROP_MIN_VALUE, "1"}, {PROP_MAX_VALUE, "5"}});
    s->setDeactivated();
    EXPECT_EQ("-", body(s));
    // The dash is drawn once, by the body: a caption on the spinner's own button would be drawn
    // over it a few pixels off and read as "=".
    EXPECT_EQ(std::wstring(), std::wstring(s->getIrrlichtElement()->getText())) << "own caption";
    // The arrow methods themselves refuse while deactivated, so direct presses are blocked as well
    // as events sent through transmitEvent().
    EXPECT_EQ(EVENT_BLOCK, s->rightPressed(0));
    EXPECT_EQ(EVENT_BLOCK, s->leftPressed(0));
    EXPECT_EQ(EVENT_BLOCK, s->transmitEvent(s, "right", 0));
    EXPECT_EQ(3, s->getValue());
    s->setActivated();
    // The pattern "%s laps" is not applied again by the activation, which is why "3" is expected
    // and not "3 laps".
    EXPECT_EQ("3", body(s)) << "an activated spinner shows the plain number";
    EXPECT_EQ(std::wstring(), std::wstring(s->getIrrlichtElement()->getText())) << "own caption";
    EXPECT_EQ(EVENT_LET, s->rightPressed(0));
    EXPECT_EQ(4, s->getValue());
}

TEST_F(SpinnerTest, ConfirmListenerCanKeepTheActivation)
{
    SpinnerWidget* s = add(new SpinnerWidget());
    Listener listener;
    s->setConfirmListener(&listener);

    listener.answer = EVENT_BLOCK;
    // Activating the body asks the listener first and passes its answer on, so EVENT_BLOCK ends
    // the handling before the focus is set.
    EXPECT_EQ(EVENT_BLOCK, s->transmitEvent(s->m_children[1], "spinnerbody", 0));
    EXPECT_EQ(1, listener.calls);
    EXPECT_FALSE(s->isFocusedForPlayer(0)) << "a blocked confirmation does not move the focus";

    listener.answer = EVENT_LET;
    // An event that comes from the spinner itself, under its own id, confirms just like one from
    // the body.
    EXPECT_EQ(EVENT_LET, s->transmitEvent(s, "spin", 0));
    EXPECT_EQ(2, listener.calls);
    EXPECT_TRUE(s->isFocusedForPlayer(0));

    // The arrows do not confirm.
    s->transmitEvent(s->m_children[0], "left", 0);
    EXPECT_EQ(2, listener.calls);
}

TEST_F(SpinnerTest, ChildrenAndTheirPlaces)
{
    SpinnerWidget* s = add(new SpinnerWidget(true));
    EXPECT_TRUE(s->isGauge());
    ASSERT_EQ(3u, s->m_children.size());
    const char* ids[] = {"left", "spinnerbody", "right"};
    const WidgetType types[] = {WT_BUTTON, WT_LABEL, WT_BUTTON};
    // Relative to the spinner's own element, so its position (10, 20) does not appear. Each arrow
    // is a square as wide as the spinner is high, and the body gets the rest: 200 - 2 * 40 = 120,
    // from 40 to 160.
    const core::rect<s32> places[] = {{0, 0, 40, 40}, {40, 0, 160, 40}, {160, 0, 200, 40}};
    for (int i = 0; i < 3; i++)
    {
        SCOPED_TRACE(ids[i]);
        Widget* child = s->m_children[i];
        EXPECT_EQ(ids[i], child->getID());
        EXPECT_EQ(types[i], child->getType());
        EXPECT_EQ(s, child->m_event_handler);
        ASSERT_NE(nullptr, child->getIrrlichtElement());
        EXPECT_EQ(s->getIrrlichtElement(), child->getIrrlichtElement()->getParent());
        EXPECT_EQ(places[i], child->getIrrlichtElement()->getRelativePosition());
        // The children have ids that do not take the focus, so navigation stops at the spinner as
        // one widget and not at its parts.
        EXPECT_FALSE(Widget::isFocusableId(child->m_id));
    }
    EXPECT_TRUE(Widget::isFocusableId(s->m_id));
    // Equals the width of the left arrow, 40.
    EXPECT_EQ(40, s->m_badge_x_shift);

    s->move(0, 0, 300, 50);
    // The arrows follow the new height: at 300 x 50 they are 50 wide, which leaves the body 300 -
    // 2 * 50 = 200, from 50 to 250.
    EXPECT_EQ(core::rect<s32>(50, 0, 250, 50), s->m_children[1]->getIrrlichtElement()->getRelativePosition());
    EXPECT_EQ(core::rect<s32>(250, 0, 300, 50), s->m_children[2]->getIrrlichtElement()->getRelativePosition());

    // A second showing keeps the children and makes their elements again.
    Widget* body = s->m_children[1];
    // Clearing the environment discards the elements, so the spinner and each child must be told
    // before add() makes new ones; otherwise they would keep pointers to elements that are gone.
    gui.env()->clear();
    s->elementRemoved();
    for (unsigned int i = 0; i < s->m_children.size(); i++)
        s->m_children[i]->elementRemoved();
    s->add();
    EXPECT_EQ(body, s->m_children[1]);
    EXPECT_NE(nullptr, body->getIrrlichtElement());
}

TEST_F(SpinnerTest, GraphicalSpinnerWithoutImageShowsNothing)
{
    // No file manager: the image cannot be found; the spinner still works.
    SpinnerWidget* s = add(new SpinnerWidget(), {{PROP_ICON, "gui/missing_%s.png"}});
    EXPECT_TRUE(s->isGraphical());
    // The icon property changes the type of the middle child from a label to an icon button.
    EXPECT_EQ(WT_ICON_BUTTON, s->m_children[1]->getType());
    EXPECT_EQ(nullptr, static_cast<gui::IGUIImage*>(s->m_children[1]->getIrrlichtElement())->getImage());
    s->rightPressed(0);
    // The start value is the default midpoint 499, so one step gives 500 although no image was
    // found.
    EXPECT_EQ(500, s->getValue());
}
