// Ribbons: the selection per player, left and right with wrap-around or scrolling, empty slots,
// hover and activation, tab and item placement, and removing children.
#include "guiengine/widgets/ribbon_widget.hpp"

#include "guiengine/event_handler.hpp"
#include "guiengine/widget_fixture.hpp"
#include "guiengine/widget_test_support.hpp"
#include "guiengine/widgets/button_widget.hpp"
#include "guiengine/widgets/icon_button_widget.hpp"

#include <gtest/gtest.h>

#include <iterator>

using namespace GUIEngine;
using irr::core::rect;
using irr::s32;

namespace
{
class RibbonTest : public WidgetTest::WidgetFixture
{
protected:
    /** A ribbon with icon children of these ids, laid out at (0, 0, width, 100) and added. */
    RibbonWidget* ribbon(RibbonType type, std::vector<std::string> ids, int width = 500, bool add = true)
    {
        RibbonWidget* r = new RibbonWidget(type);
        r->m_properties[PROP_ID] = "modes";
        for (const std::string& id : ids)
            r->addIconChild(L"", id, 64, 64, "gui/main_help.png");
        place(r, 0, 0, width, 100);
        if (add)
            m_screen->addWidget(r);
        else
            m_screen->getWidgets().push_back(r);
        return r;
    }
};

/** Records what a ribbon reports. */
struct Listener : public RibbonWidget::IRibbonListener
{
    std::vector<int> scrolls;
    int focus_count = 0;
    int changes = 0;
    void onRibbonWidgetScroll(const int delta) override { scrolls.push_back(delta); }
    void onRibbonWidgetFocus(RibbonWidget*, const int) override { focus_count++; }
    void onSelectionChange() override { changes++; }
};
} // namespace

TEST_F(RibbonTest, ANewRibbonSelectsTheFirstChildForPlayerZeroOnly)
{
    RibbonWidget* r = ribbon(RIBBON_COMBO, {"a", "b", "c"});
    EXPECT_EQ("a", r->getSelectionIDString(0));
    for (int p = 1; p < MAX_PLAYER_COUNT; p++)
        EXPECT_EQ("", r->getSelectionIDString(p));
    EXPECT_TRUE(r->m_children[0]->m_selected[0]);
    EXPECT_FALSE(r->m_children[1]->m_selected[0]);
    EXPECT_EQ(1, r->findItemNamed("b"));
    EXPECT_EQ(-1, r->findItemNamed("z"));
    r->select("c", 2);
    EXPECT_EQ("c", r->getSelectionIDString(2));
    r->select("z", 2);
    EXPECT_EQ("c", r->getSelectionIDString(2)) << "an unknown id changes nothing";
}

TEST_F(RibbonTest, LeftAndRightWrapInAStandAloneRibbonAndStopInARow)
{
    struct Case
    {
        const char* what;
        RibbonType type;
        bool row;
        int start;
        bool right;
        int expected;
        std::vector<int> scrolls;
        EventPropagation answer;
    } cases[] = {
        {"right on the last wraps", RIBBON_COMBO, false, 2, true, 0, {1}, EVENT_LET},
        {"left on the first wraps", RIBBON_COMBO, false, 0, false, 2, {-1}, EVENT_LET},
        {"right in the middle", RIBBON_TABS, false, 0, true, 1, {}, EVENT_LET},
        {"a toolbar consumes the key", RIBBON_TOOLBAR, false, 1, false, 0, {}, EVENT_BLOCK},
        {"a row stays at its right end", RIBBON_TOOLBAR, true, 2, true, 2, {1}, EVENT_BLOCK},
        {"a row stays at its left end", RIBBON_COMBO, true, 0, false, 0, {-1}, EVENT_LET},
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.what);
        RibbonWidget* r = ribbon(c.type, {"a", "b", "c"});
        Listener listener;
        r->setListener(&listener);
        Widget row_owner(WT_DIV);
        if (c.row)
            r->m_event_handler = &row_owner;
        r->setSelection(c.start, 1);
        const EventPropagation answer = c.right ? r->rightPressed(1) : r->leftPressed(1);
        EXPECT_EQ(c.answer, answer);
        EXPECT_EQ(c.expected, r->getSelection(1));
        EXPECT_EQ(c.scrolls, listener.scrolls);
        EXPECT_TRUE(r->m_children[c.expected]->m_selected[1]);
        r->setListener(nullptr);
        r->m_event_handler = nullptr;
    }
}

TEST_F(RibbonTest, OneChildIgnoresTheKeysAndEmptySlotsArePassedOver)
{
    RibbonWidget* single = ribbon(RIBBON_COMBO, {"only"});
    EXPECT_EQ(EVENT_LET, single->rightPressed(0));
    EXPECT_EQ(EVENT_LET, single->leftPressed(0));
    EXPECT_EQ(0, single->getSelection(0));

    RibbonWidget* r = ribbon(RIBBON_TOOLBAR, {"a", "?", "?", "d", "?"});
    r->rightPressed(0);
    EXPECT_EQ(3, r->getSelection(0)) << "right passes over the empty slots";
    r->rightPressed(0);
    EXPECT_EQ(4, r->getSelection(0)) << "the last child may be empty";
    r->leftPressed(0);
    EXPECT_EQ(3, r->getSelection(0));
    r->leftPressed(0);
    EXPECT_EQ(0, r->getSelection(0)) << "left passes over them too";
}

TEST_F(RibbonTest, HoverSelectsInAToolbarAndOnlyMovesTheMouseFocusInACombo)
{
    RibbonWidget* bar = ribbon(RIBBON_TOOLBAR, {"a", "b", "c"});
    EXPECT_EQ(EVENT_BLOCK, bar->mouseHovered(bar->m_children[2], 0));
    EXPECT_EQ(2, bar->getSelection(0));
    EXPECT_EQ(nullptr, bar->getMouseFocus());

    RibbonWidget* combo = ribbon(RIBBON_COMBO, {"a", "b", "c"});
    combo->mouseHovered(combo->m_children[1], 0);
    EXPECT_EQ(0, combo->getSelection(0));
    EXPECT_EQ(combo->m_children[1], combo->getMouseFocus());
}

TEST_F(RibbonTest, ActivatingAChildSelectsItAndTellsTheScreenUnderTheRibbonsId)
{
    RibbonWidget* r = ribbon(RIBBON_COMBO, {"easy", "hard"});
    Widget* hard = r->m_children[1];
    EventHandler::get()->onWidgetActivated(hard, 0);
    EXPECT_EQ("hard", r->getSelectionIDString(0));
    EXPECT_TRUE(r->isFocusedForPlayer(0));
    EXPECT_EQ((std::vector<std::string>{"modes/modes p0"}), m_screen->events);

    // A deactivated child: the screen hears only that a disabled item was clicked.
    m_screen->events.clear();
    Widget* easy = r->m_children[0];
    easy->m_deactivated = true;
    EXPECT_EQ(EVENT_BLOCK, r->transmitEvent(easy, "easy", 0));
    EXPECT_EQ((std::vector<std::string>{"disabled easy"}), m_screen->events);
}

TEST_F(RibbonTest, ItemsAreCentredInEqualSpaces)
{
    RibbonWidget* r = ribbon(RIBBON_COMBO, {"a", "b", "c", "d"});
    // 500 / 4 = 125 pixels per item: centres at 62, 187, 312 and 437 (the null driver's images
    // have no size, so each item is a point at its centre).
    const int centres[] = {62, 187, 312, 437};
    for (int i = 0; i < 4; i++)
    {
        const rect<s32> area = r->m_children[i]->getIrrlichtElement()->getRelativePosition();
        EXPECT_EQ(centres[i], area.getCenter().X) << i;
        EXPECT_EQ(10, area.UpperLeftCorner.Y);
        EXPECT_EQ(r->getIrrlichtElement(), r->m_children[i]->getIrrlichtElement()->getParent());
        EXPECT_EQ(r, r->m_children[i]->m_event_handler);
        // The label may use the free space around the image.
        EXPECT_EQ("125", r->m_children[i]->m_properties[PROP_EXTEND_LABEL]);
    }
}

TEST_F(RibbonTest, ARibbonTooLowForItsItemsIsAddedWithoutSearchingForever)
{
    // Lower than the room kept for the label: no zoom could ever fit.
    RibbonWidget* r = ribbon(RIBBON_COMBO, {"a", "b"}, 200, false);
    r->m_h = 5;
    r->add();
    ASSERT_NE(nullptr, r->m_children[1]->getIrrlichtElement());
    EXPECT_EQ(150, r->m_children[1]->getIrrlichtElement()->getRelativePosition().getCenter().X);
}

TEST_F(RibbonTest, TabsWithTextAreTwiceAsWideAsTabsWithout)
{
    RibbonWidget* tabs = new RibbonWidget(RIBBON_TABS);
    tabs->m_properties[PROP_ID] = "tabs";
    tabs->addTextChild(L"Graphics", "graphics");
    tabs->addTextChild(L"Audio", "audio");
    tabs->addIconChild(L"", "players", 32, 32, "gui/main_help.png");
    tabs->addTextChild(L"Controls", "controls");
    place(tabs, 0, 0, 500, 40);
    m_screen->addWidget(tabs);
    // 125 pixels per tab, one without text: T = 142, t = 71.
    const rect<s32> expected[] = {{2, 0, 140, 40}, {144, 0, 282, 40}, {286, 0, 352, 40}, {356, 0, 494, 40}};
    for (int i = 0; i < 4; i++)
    {
        irr::gui::IGUIElement* tab = tabs->m_children[i]->getIrrlichtElement();
        ASSERT_NE(nullptr, tab) << i;
        EXPECT_EQ(expected[i], tab->getRelativePosition()) << i;
        EXPECT_FALSE(Widget::isFocusableId(tab->getID()));
        EXPECT_FALSE(tab->isTabStop());
    }
    EXPECT_STREQ(L"Audio", tabs->m_children[1]->getIrrlichtElement()->getText());
    // The icon tab has its image button inside and a label (empty here).
    ASSERT_EQ(1u, tabs->getLabels().size());
    tabs->setLabel(0, L"Players");
    EXPECT_STREQ(L"Players", tabs->getLabels()[0]->getText());

    // A combo ribbon has no labels to change.
    RibbonWidget* combo = ribbon(RIBBON_COMBO, {"a"});
    combo->setLabel(0, L"x");
    EXPECT_EQ(irr::core::stringw(), combo->getText());
}

TEST_F(RibbonTest, TheTabCaptionsOfARowTakeTheSmallFontTogetherWhenOneCannotFit)
{
    // Fixed-width fonts: every character of the normal font is 10 pixels wide.
    const WidgetTest::FixedGuiFonts fonts;
    const irr::gui::IGUIFont* small = &WidgetTest::FixedGuiFonts::smallFont();

    struct Case
    {
        const wchar_t* caption;
        bool small_font;
    } cases[] = {
        {L"Audio", false},         // fits
        {L"Tiny Bits", false},     // too wide, but each word fits a line of its own
        {L"User Interfacewide", true}, // wrapping leaves "Interfacewide" wider than the tab, even beside a narrowed icon
        {L"Controlling", true},    // no place to break it
        {L"Big Box Of Odd Bits And Ends", true}, // every word fits, but four lines are taller than the tab
    };
    for (size_t i = 0; i < std::size(cases); i++)
    {
        SCOPED_TRACE(i + 1);
        // The case's caption in the middle of a row of captions that fit.
        RibbonWidget* tabs = new RibbonWidget(RIBBON_TABS);
        tabs->m_properties[PROP_ID] = "tabs" + std::to_string(i);
        for (int k = 0; k < 5; k++)
            tabs->addIconChild(k == 2 ? cases[i].caption : L"Audio", "t" + std::to_string(k), 32, 32,
                               "gui/main_help.png");
        place(tabs, 0, 0, 600, 30);
        m_screen->addWidget(tabs);

        ASSERT_EQ(5u, tabs->getLabels().size());
        // The cases rely on labels 60 to 89 pixels wide beside a full icon: longer than "Audio",
        // shorter than "Interface".
        const int width = tabs->getLabels()[0]->getRelativePosition().getWidth();
        ASSERT_GE(width, 60);
        ASSERT_LT(width, 90);
        for (irr::gui::IGUIStaticText* label : tabs->getLabels())
            EXPECT_EQ(cases[i].small_font ? small : nullptr, label->getOverrideFont())
                << "\"" << irr::core::stringc(label->getText()).c_str() << "\" beside \""
                << irr::core::stringc(cases[i].caption).c_str() << "\"";
    }
}

TEST_F(RibbonTest, ATabKeepsItsIconBesideACaptionThatNeedsMoreRoom)
{
    // A one-word caption that does not fit beside the full icon in either font (10 pixels a
    // character in both here) narrows the icon instead of losing it; a caption that fits keeps the
    // full icon. Tabs 96 pixels wide: the full icon is 24 wide and leaves the caption 57 pixels.
    const WidgetTest::FixedGuiFonts fonts;
    RibbonWidget* tabs = new RibbonWidget(RIBBON_TABS);
    tabs->m_properties[PROP_ID] = "tabs";
    tabs->addIconChild(L"Audio", "audio", 32, 32, "gui/main_help.png");
    tabs->addIconChild(L"Joueur", "players", 32, 32, "gui/main_help.png");
    place(tabs, 0, 0, 200, 60);
    m_screen->addWidget(tabs);

    int icons[2] = {0, 0};
    for (int i = 0; i < 2; i++)
    {
        irr::gui::IGUIElement* tab = tabs->m_children[i]->getIrrlichtElement();
        ASSERT_NE(nullptr, tab);
        irr::gui::IGUIElement* image = nullptr;
        for (irr::gui::IGUIElement* part : tab->getChildren())
            if (part->getType() == irr::gui::EGUIET_BUTTON)
                image = part;
        ASSERT_NE(nullptr, image) << i;
        EXPECT_TRUE(image->isVisible()) << i << ": the tab lost its icon";
        icons[i] = image->getRelativePosition().getWidth();
        const irr::gui::IGUIStaticText* label = tabs->getLabels()[i];
        EXPECT_GE(label->getRelativePosition().UpperLeftCorner.X, image->getRelativePosition().LowerRightCorner.X)
            << i << ": the caption lies over the icon";
        EXPECT_LE(int(WidgetTest::FixedGuiFonts::smallFont().getDimension(label->getText()).Width),
                  label->getRelativePosition().getWidth())
            << i;
    }
    EXPECT_EQ(24, icons[0]) << "a quarter of the 96 pixels wide tab";
    EXPECT_EQ(21, icons[1]) << "narrowed just enough for the 60 pixels of \"Joueur\"";
}

TEST_F(RibbonTest, RemovingChildrenLeavesTheSelectionIndexAndNoMouseFocusOnThem)
{
    RibbonWidget* r = ribbon(RIBBON_COMBO, {"a", "b", "c"});
    r->setSelection(2, 0);
    r->mouseHovered(r->m_children[2], 0);
    r->removeChildNamed("c");
    EXPECT_EQ(2u, r->m_children.size());
    EXPECT_EQ(2, r->getSelection(0)) << "the index is not adjusted";
    EXPECT_EQ("a", r->getSelectionIDString(0)) << "an index past the end reads as the first child";
    EXPECT_EQ(nullptr, r->getMouseFocus());

    r->mouseHovered(r->m_children[1], 0);
    r->clearAllChildren();
    EXPECT_TRUE(r->m_children.empty());
    EXPECT_EQ(nullptr, r->getMouseFocus());
    EXPECT_EQ("", r->getSelectionIDString(0));
    EXPECT_EQ(EVENT_LET, r->focused(0));
}
