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

namespace
{
/** A small font of 6 x 6 pixels a character, in place of the fixed fonts' small one for a test's
 *  life; held once more, so that the labels that use it never delete it. */
struct SmallerFont
{
    struct Font : public WidgetTest::FixedFont
    {
        irr::core::dimension2d<irr::u32> getDimension(const wchar_t* text) const override
        {
            return irr::core::dimension2d<irr::u32>(text ? irr::u32(wcslen(text)) * 6 : 0, 6);
        }
    };
    static Font& font()
    {
        static Font f;
        static const bool held = (f.grab(), true);
        (void)held;
        return f;
    }
    SmallerFont() { GUIEngine::Private::g_small_font = &font(); }
    ~SmallerFont() { GUIEngine::Private::g_small_font = m_old; }
    irr::gui::IGUIFont* m_old = GUIEngine::Private::g_small_font;
};
} // namespace

TEST_F(RibbonTest, ATabCaptionTakesTheSmallFontWhenItCannotBreakOrWouldRunOverItsTab)
{
    // Normal font 10 x 10 pixels a character, small font 6 x 6. Five tabs across 600 pixels are
    // 116 pixels wide and 30 high: a caption beside a full icon has 56 x 30 pixels (five characters
    // a line, three lines; nine and five in the small font), a text tab's caption 116 x 30 on one
    // line (eleven characters; nineteen in the small font). A caption that runs out of its room
    // even in the small font gets margins of 5 pixels and a narrower icon (down to 10 pixels).
    // A low row is a pixel lower than the normal font's line and no lower than the small font's:
    // there every caption takes the small font, however short.
    const WidgetTest::FixedGuiFonts fonts;
    const SmallerFont smaller;
    const irr::gui::IGUIFont* small = &SmallerFont::font();
    const s32 low_h = s32(GUIEngine::getFont()->getDimension(L"X").Height) - 1;
    ASSERT_GE(low_h, s32(small->getDimension(L"X").Height)) << "the small font's line must fit a low row";
    struct Case
    {
        bool icon;
        const wchar_t* caption;
        bool small_font;
        rect<s32> icon_area, label_area; // of an icon tab (a low row's are computed below)
        bool low = false;
    } cases[] = {
        // fits
        {true, L"Audio", false, {15, 0, 45, 30}, {45, 0, 101, 30}},
        // too wide, but it breaks into two lines that fit
        {true, L"Tiny Bits", false, {15, 0, 45, 30}, {45, 0, 101, 30}},
        // too wide, no place to break it
        {true, L"Control", true, {15, 0, 45, 30}, {45, 0, 101, 30}},
        // "Slowdown" would run over the icon and the tab's edge; small, it fits
        {true, L"Slowdown X", true, {15, 0, 45, 30}, {45, 0, 101, 30}},
        // five lines would run out of the tab; small, three fit
        {true, L"Big Box Of Odd Bits", true, {15, 0, 45, 30}, {45, 0, 101, 30}},
        // "Interfaces" runs over in either font: narrower margins give it room
        {true, L"Interfaces X", true, {5, 0, 35, 30}, {40, 0, 111, 30}},
        // 84 pixels in the small font: the icon narrows to 17 pixels
        {true, L"Interfaceslong", true, {5, 6, 22, 23}, {27, 0, 111, 30}},
        // too long for any icon: the icon stops at a third of the tab's height
        {true, L"Wayyyyytoolongcaption", true, {5, 10, 15, 20}, {20, 0, 111, 30}},
        // fits
        {false, L"Graphics", false, {}, {}},
        // too wide, no place to break it
        {false, L"Benutzeroberflaeche", true, {}, {}},
        // a tab's own caption never wraps: it would run over its edges
        {false, L"Tiny Bits And More", true, {}, {}},
        // wider than the tab in either font
        {false, L"Tiny Bits And More Bits", false, {}, {}},
        // narrow enough, but its line is taller than the row
        {true, L"Audio", true, {}, {}, true},
        {false, L"Graphics", true, {}, {}, true},
    };
    for (size_t i = 0; i < std::size(cases); i++)
    {
        const Case& c = cases[i];
        SCOPED_TRACE(irr::core::stringc(c.caption).c_str());
        // The case's caption in the middle of a row of captions that fit.
        RibbonWidget* tabs = new RibbonWidget(RIBBON_TABS);
        tabs->m_properties[PROP_ID] = "tabs" + std::to_string(i);
        for (int k = 0; k < 5; k++)
        {
            const wchar_t* text = k == 2 ? c.caption : L"Audio";
            if (c.icon)
                tabs->addIconChild(text, "t" + std::to_string(k), 32, 32, "gui/main_help.png");
            else
                tabs->addTextChild(text, "t" + std::to_string(k));
        }
        const s32 h = c.low ? low_h : 30;
        place(tabs, 0, 0, 600, h);
        m_screen->addWidget(tabs);
        // Beside a full icon of the row's height.
        const rect<s32> full_icon(15, 0, 15 + h, h), full_label(15 + h, 0, 101, h);
        for (int k = 0; k < 5; k++)
        {
            irr::gui::IGUIElement* tab = tabs->m_children[k]->getIrrlichtElement();
            ASSERT_NE(nullptr, tab);
            ASSERT_EQ(116, tab->getRelativePosition().getWidth());
            const irr::gui::IGUIFont* font = nullptr;
            if (c.icon)
            {
                const irr::gui::IGUIStaticText* label = tabs->getLabels()[k];
                irr::gui::IGUIElement* image = nullptr;
                for (irr::gui::IGUIElement* part : tab->getChildren())
                    if (part->getType() == irr::gui::EGUIET_BUTTON)
                        image = part;
                ASSERT_NE(nullptr, image);
                EXPECT_TRUE(image->isVisible()) << "tab " << k << " lost its icon";
                // The other tabs of the row keep the full icon and room.
                EXPECT_EQ(k == 2 && !c.low ? c.icon_area : full_icon, image->getRelativePosition())
                    << "tab " << k;
                EXPECT_EQ(k == 2 && !c.low ? c.label_area : full_label, label->getRelativePosition())
                    << "tab " << k;
                font = label->getOverrideFont();
            }
            else
                font = static_cast<irr::gui::IGUIButton*>(tab)->getOverrideFont();
            // Each caption by itself: the others of the row keep the normal font, but in a low
            // row, where they are as short and their lines as tall.
            EXPECT_EQ((k == 2 && c.small_font) || c.low ? small : nullptr, font) << "tab " << k;
        }
    }
}

TEST_F(RibbonTest, AnIconTabShowsItsIconAtItsLeftWithItsCaptionBesideIt)
{
    // Tabs 200 pixels wide and 60 high (a narrow one without text, 98 wide): the icon is a square
    // of the row's height 15 pixels from the tab's left edge, the caption fills the rest up to 15
    // pixels from its right edge; a tab without text has its icon in its middle (and its empty
    // caption in the same place as the others).
    const WidgetTest::FixedGuiFonts fonts;
    RibbonWidget* tabs = new RibbonWidget(RIBBON_TABS);
    tabs->m_properties[PROP_ID] = "tabs";
    tabs->addIconChild(L"Audio", "audio", 32, 32, "gui/main_help.png");
    tabs->addIconChild(L"", "players", 32, 32, "gui/main_help.png");
    tabs->addIconChild(L"Joueur", "controls", 32, 32, "gui/main_help.png");
    place(tabs, 0, 0, 510, 60);
    m_screen->addWidget(tabs);
    // 170 pixels a child, one without text: T = 204, t = 102.
    const struct
    {
        rect<s32> tab, icon, caption;
    } expected[] = {
        {{2, 0, 202, 60}, {15, 0, 75, 60}, {75, 0, 185, 60}},
        {{206, 0, 304, 60}, {19, 0, 79, 60}, {75, 0, 83, 60}},
        {{308, 0, 508, 60}, {15, 0, 75, 60}, {75, 0, 185, 60}},
    };
    for (int i = 0; i < 3; i++)
    {
        SCOPED_TRACE(i);
        irr::gui::IGUIElement* tab = tabs->m_children[i]->getIrrlichtElement();
        ASSERT_NE(nullptr, tab);
        EXPECT_EQ(expected[i].tab, tab->getRelativePosition());
        irr::gui::IGUIElement* image = nullptr;
        irr::gui::IGUIElement* caption = nullptr;
        for (irr::gui::IGUIElement* part : tab->getChildren())
        {
            if (part->getType() == irr::gui::EGUIET_BUTTON)
                image = part;
            else if (part->getType() == irr::gui::EGUIET_STATIC_TEXT)
                caption = part;
        }
        ASSERT_NE(nullptr, image);
        ASSERT_NE(nullptr, caption);
        EXPECT_TRUE(image->isVisible()) << "the tab lost its icon";
        EXPECT_EQ(expected[i].icon, image->getRelativePosition());
        EXPECT_EQ(expected[i].caption, caption->getRelativePosition());
    }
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
