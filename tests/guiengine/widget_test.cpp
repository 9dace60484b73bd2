// Widgets: id counters, per-player focus, visibility and activation, children, and the look-ups of
// their containers.
#include "guiengine/widget.hpp"

#include "guiengine/abstract_top_level_container.hpp"
#include "guiengine/engine.hpp"
#include "guiengine/widgets/button_widget.hpp"
#include "guiengine/widgets/label_widget.hpp"
#include "guiengine/widgets/ribbon_widget.hpp"

#include <gtest/gtest.h>

#include <irrlicht.h>

#include <string>
#include <vector>

using namespace GUIEngine;

namespace
{
/** Records the focus hooks it receives. */
class FocusWidget : public Widget
{
public:
    // The log belongs to the test and is held by pointer. Several widgets can append to the same
    // vector, which records the order of calls between widgets; it has to outlive them.
    explicit FocusWidget(std::vector<std::string>* log, const char* name) : Widget(WT_BUTTON), m_log(log)
    {
        m_properties[PROP_ID] = name;
    }
    // Logs first and then hands on to the base hook, because the tests also check what that hook
    // does to the text box state.
    EventPropagation focused(const int player_id) override
    {
        m_log->push_back(getID() + " focused " + std::to_string(player_id));
        return Widget::focused(player_id);
    }
    // `next` is the widget that gets the focus, or null when the player is left without one, which
    // is logged as "nothing".
    void unfocused(const int player_id, Widget* next) override
    {
        m_log->push_back(getID() + " unfocused " + std::to_string(player_id) + " for " +
                         (next ? next->getID() : std::string("nothing")));
    }

private:
    std::vector<std::string>* m_log;
};

// Opens the container's inner widget list and its preset first widget to the tests, at a fixed
// size of 800 x 600.
class TestContainer : public AbstractTopLevelContainer
{
public:
    int getWidth() override { return 800; }
    int getHeight() override { return 600; }
    PtrVector<Widget>& widgets() { return m_widgets; }
    void setFirst(Widget* w) { m_first_widget = w; }
};

Widget* named(Widget* w, const char* id)
{
    w->m_properties[PROP_ID] = id;
    return w;
}

class WidgetTest : public ::testing::Test
{
protected:
    void SetUp() override
    {
        // The id counters are shared by all widgets, so without this reset the ids a test expects
        // would depend on the tests run before it.
        Widget::resetIDCounters();
        for (int i = 0; i < MAX_PLAYER_COUNT; i++)
            Private::g_focus_for_player[i] = nullptr;
    }
    void TearDown() override
    {
        // The focus table and the text box flag are global; clearing them here keeps a pointer to
        // this test's widgets from reaching the next test.
        for (int i = 0; i < MAX_PLAYER_COUNT; i++)
            Private::g_focus_for_player[i] = nullptr;
        setWithinATextBox(false);
    }
};
} // namespace

TEST_F(WidgetTest, IdCountersAndFocusableIds)
{
    // Two separate counters: focusable ids start at 100, ids without focus at 1000, and one reset
    // puts both back.
    EXPECT_EQ(100, Widget::getNewID());
    EXPECT_EQ(101, Widget::getNewID());
    EXPECT_EQ(1000, Widget::getNewNoFocusID());
    Widget::resetIDCounters();
    EXPECT_EQ(100, Widget::getNewID());
    EXPECT_EQ(1000, Widget::getNewNoFocusID());
    // The focusable range runs from 0 to 999; both edges and the first value outside each are
    // checked.
    EXPECT_TRUE(Widget::isFocusableId(0));
    EXPECT_TRUE(Widget::isFocusableId(999));
    EXPECT_FALSE(Widget::isFocusableId(1000));
    EXPECT_FALSE(Widget::isFocusableId(-1));

    // A placeholder reserves a focusable id when added; a plain division does not.
    Widget placeholder(WT_DIV, true);
    Widget div(WT_DIV);
    placeholder.add();
    div.add();
    // 101 and not 100, because the `getNewID` call after the reset has already taken 100. The
    // plain division keeps -1, the mark for no reserved id.
    EXPECT_EQ(101, placeholder.m_reserved_id);
    EXPECT_EQ(-1, div.m_reserved_id);
    EXPECT_TRUE(div.m_search_children);
    EXPECT_FALSE(Widget(WT_BUTTON).m_search_children);
}

TEST_F(WidgetTest, FocusMovesPerPlayerAndTellsTheWidgets)
{
    // Declared before the widgets, so it is destroyed after them and their pointer to it stays
    // valid.
    std::vector<std::string> log;
    FocusWidget a(&log, "a"), b(&log, "b");
    setWithinATextBox(true);
    a.setFocusForPlayer(0);
    EXPECT_FALSE(isWithinATextBox()); // the base focus hook leaves any text box
    a.setFocusForPlayer(1);
    b.setFocusForPlayer(1);
    // The widget losing the focus hears of it before the one gaining it, and is told its
    // successor. Player 0 stays on `a` throughout, as each player has an entry of their own.
    EXPECT_EQ((std::vector<std::string>{"a focused 0", "a focused 1", "a unfocused 1 for b", "b focused 1"}),
              log);
    EXPECT_TRUE(a.isFocusedForPlayer(0));
    EXPECT_FALSE(a.isFocusedForPlayer(1));
    EXPECT_TRUE(b.isFocusedForPlayer(1));
    EXPECT_EQ(&b, getFocusForPlayer(1));
    EXPECT_EQ(&a, getFocusForPlayer(0));

    // Focusing the same widget again tells it too.
    log.clear();
    b.setFocusForPlayer(1);
    EXPECT_EQ((std::vector<std::string>{"b unfocused 1 for b", "b focused 1"}), log);

    // Player ids outside 0..3 have no focus.
    log.clear();
    // 4 is the first id past the end. The empty log below shows that none of these calls reached a
    // focus hook.
    EXPECT_EQ(EVENT_BLOCK, a.setFocusForPlayer(4));
    a.unsetFocusForPlayer(-1);
    EXPECT_FALSE(a.isFocusedForPlayer(7));
    EXPECT_EQ(nullptr, getFocusForPlayer(-1));
    focusNothingForPlayer(9);
    EXPECT_TRUE(log.empty());

    focusNothingForPlayer(0);
    EXPECT_EQ((std::vector<std::string>{"a unfocused 0 for nothing"}), log);
    EXPECT_EQ(nullptr, getFocusForPlayer(0));
    EXPECT_FALSE(a.isFocusedForPlayer(0));
}

TEST_F(WidgetTest, DestroyingAFocusedWidgetLeavesThePlayerWithoutFocus)
{
    std::vector<std::string> log;
    FocusWidget* w = new FocusWidget(&log, "w");
    w->setFocusForPlayer(2);
    EXPECT_EQ(w, getFocusForPlayer(2));
    // The focus table holds plain pointers, so the destructor has to clear the player's entry;
    // otherwise `getFocusForPlayer` would return a deleted widget.
    delete w;
    EXPECT_EQ(nullptr, getFocusForPlayer(2));
}

TEST_F(WidgetTest, VisibilityAndActivationReachEveryDescendant)
{
    Widget div(WT_DIV);
    Widget* inner = new Widget(WT_DIV);
    Widget* leaf = new ButtonWidget();
    Widget* early = new ButtonWidget();
    // The leaf sits two levels below `div`, so the checks fail if a change of state stops at the
    // direct children.
    inner->m_children.push_back(leaf);
    div.m_children.push_back(inner);
    div.m_children.push_back(early);
    early->setDeactivated();
    EXPECT_FALSE(early->isActivated());

    div.setVisible(false);
    // Hiding also deactivates the descendants, so a hidden button does not stay active.
    EXPECT_TRUE(leaf->m_deactivated);
    EXPECT_FALSE(div.isVisible()); // no engine element yet
    div.setVisible(true);
    EXPECT_FALSE(leaf->m_deactivated);
    EXPECT_FALSE(early->m_deactivated); // showing reactivates even what was deactivated before

    div.setDeactivated();
    EXPECT_TRUE(leaf->m_deactivated);
    div.setActivated();
    EXPECT_FALSE(leaf->m_deactivated);
}

TEST_F(WidgetTest, TextBeforeAddingAndDeletingChildren)
{
    ButtonWidget button;
    // The button was never added and has no engine element, so the text has to be kept in the
    // widget itself.
    button.setText(L"Go");
    EXPECT_EQ(irr::core::stringw(L"Go"), button.getText());
    button.setText((const wchar_t*)nullptr);
    EXPECT_TRUE(button.getText().empty());
    button.move(1, 2, 3, 4);
    EXPECT_EQ(3, button.m_w);

    Widget div(WT_DIV);
    div.m_children.push_back(named(new ButtonWidget(), "x"));
    div.m_children.push_back(named(new ButtonWidget(), "y"));
    div.m_children.push_back(named(new ButtonWidget(), "x"));
    EXPECT_FALSE(div.deleteChild("z"));
    // Removes just the first match: of x, y, x the last two remain, in their old order.
    EXPECT_TRUE(div.deleteChild("x"));
    ASSERT_EQ(2u, div.m_children.size());
    EXPECT_EQ("y", div.m_children[0]->getID());
    EXPECT_EQ("x", div.m_children[1]->getID());
}

TEST_F(WidgetTest, LookUpsSearchDepthFirstAndOnlyInsideDivisions)
{
    TestContainer c;
    Widget* div = named(new Widget(WT_DIV), "div");
    Widget* first = named(new ButtonWidget(), "dup");
    // The nested "dup" comes before the top-level one in a depth-first walk. A search of the top
    // level first would return the other button, so this pair tells the two orders apart.
    div->m_children.push_back(first);
    c.widgets().push_back(div);
    c.widgets().push_back(named(new ButtonWidget(), "dup"));
    // The children of a widget that does not search inside are not found by id.
    Widget* ribbon = named(new RibbonWidget(), "ribbon");
    ribbon->m_search_children = false;
    Widget* hidden = named(new ButtonWidget(), "hidden");
    ribbon->m_children.push_back(hidden);
    c.widgets().push_back(ribbon);
    c.widgets().push_back(new LabelWidget()); // no id

    EXPECT_EQ(first, c.getWidget("dup"));
    EXPECT_EQ(nullptr, c.getWidget("hidden"));
    // Ownership is a different question from look-up by id: `isMyChild` goes into the ribbon
    // although `getWidget` does not.
    EXPECT_TRUE(c.isMyChild(hidden));
    ButtonWidget outside;
    EXPECT_FALSE(c.isMyChild(&outside));
    EXPECT_EQ(nullptr, c.getWidget("nothing"));
    EXPECT_EQ(ribbon, c.getWidget<RibbonWidget>("ribbon"));
    EXPECT_EQ(first, c.getWidget<ButtonWidget>("dup"));
    EXPECT_EQ(nullptr, c.getWidget<ButtonWidget>("absent"));
}

TEST_F(WidgetTest, FirstAndLastWidgetsFollowTheEngineIds)
{
    irr::IrrlichtDevice* device = irr::createDevice(irr::video::EDT_NULL);
    irr::gui::IGUIEnvironment* env = device->getGUIEnvironment();
    TestContainer c;
    // Gives a widget an engine element without calling `add`, so that the test picks the ids. The
    // element's id, its tab order and `m_id` have to agree.
    auto withElement = [&](Widget* w, int id)
    {
        w->m_element =
            env->addStaticText(L"", irr::core::rect<irr::s32>(0, 0, 10, 10), false, false, nullptr, id);
        if (id >= 0) // the engine numbers a negative tab order itself
            w->m_element->setTabOrder(id);
        w->m_id = id;
        return w;
    };
    Widget* div = new Widget(WT_DIV);
    Widget* in_div = withElement(named(new ButtonWidget(), "in_div"), 101);
    div->m_children.push_back(in_div);
    Widget* label = withElement(named(new LabelWidget(), "label"), -1);
    Widget* ribbon = withElement(named(new RibbonWidget(), "ribbon"), 102);
    ribbon->m_children.push_back(withElement(named(new ButtonWidget(), "child"), 103));
    // 1004 lies outside the focusable range, so this widget must not become the last one although
    // its number is the highest.
    Widget* skipped = withElement(named(new ButtonWidget(), "skipped"), 1004);
    c.widgets().push_back(label);
    c.widgets().push_back(div);
    c.widgets().push_back(ribbon);
    c.widgets().push_back(skipped);

    EXPECT_EQ(in_div, c.getFirstWidget()); // the division's child, not the division
    EXPECT_EQ(ribbon, c.getLastWidget());  // a ribbon as a whole, its children not searched
    EXPECT_EQ(in_div, c.getWidget(101));
    // With 101 out of the running, the next focusable number is the ribbon's 102.
    in_div->m_focusable = false;
    EXPECT_EQ(ribbon, c.getFirstWidget());
    // A preset first widget goes before the search, even this label with its id of -1.
    c.setFirst(label);
    EXPECT_EQ(label, c.getFirstWidget());

    // Has to come before the elements are destroyed: `c` and its widgets live until the end of the
    // test, after the device is gone, and must not keep pointers to them. The ribbon's child shows
    // that the walk also enters widgets that look-ups skip.
    c.elementsWereDeleted();
    EXPECT_EQ(nullptr, in_div->m_element);
    EXPECT_EQ(nullptr, ribbon->m_children[0]->m_element);
    env->clear();
    device->drop();
}
