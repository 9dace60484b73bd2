// Lists: rows and their records, colours, selection, icons, the column headers and the sort cycle.
#include "guiengine/widgets/list_widget.hpp"

#include "guiengine/skin_config.hpp"
#include "guiengine/qvr_modified_sprite_bank.hpp"
#include "guiengine/widgets/button_widget.hpp"
#include "support/test_env.hpp"
#include "tinygettext/std_file_system.hpp"
#include "utils/translation.hpp"

#include "gui_test_support.hpp"
#include "widget_test_support.hpp"

#include <gtest/gtest.h>

#include <map>
#include <memory>
#include <string>
#include <vector>

using namespace GUIEngine;
using namespace irr;
using namespace WidgetTest;

namespace
{
// Keeps the column numbers in the order the list reports them, so a test can compare a whole run
// of clicks at once and can also see that a refused id caused no call.
class HeaderLog : public IListWidgetHeaderListener
{
public:
    void onColumnClicked(int column_id) override { clicks.push_back(column_id); }
    std::vector<int> clicks;
};

// Holds a list that has its place and id but is not yet shown. Each test calls add() itself,
// because columns and listeners are set up before that call in the header tests.
class ListTest : public ::testing::Test
{
protected:
    void SetUp() override
    {
        // No skin colours: a skin loaded by an earlier test of the process would colour the rows.
        m_skin_colours.swap(SkinConfig::m_colors);
        // The id is also the prefix of the header ids: column 0 of this list answers to
        // "addons_column_0".
        list.m_properties[PROP_ID] = "addons";
        list.m_x = 20;
        list.m_y = 50;
        list.m_w = 600;
        list.m_h = 300;
    }
    // The second swap puts the process's colours back. Whatever a test wrote into
    // SkinConfig::m_colors lands in the fixture's map and goes away with it.
    void TearDown() override { m_skin_colours.swap(SkinConfig::m_colors); }
    // Valid only between add() and the end of the showing. The cast is unchecked and relies on the
    // list's element being a list box.
    gui::IGUIListBox* box() { return static_cast<gui::IGUIListBox*>(list.getIrrlichtElement()); }
    /** What the screen would see of a showing ending. */
    void removeElements()
    {
        // The order matters: the environment drops its elements first, and only then is the list
        // told, as it must cope with elements that are already gone.
        gui.env()->clear();
        list.elementRemoved();
    }

    // Declared before the list, so it is destroyed after it: a list still shown at the end of a
    // test is taken down while its GUI environment exists.
    NullWidgetGui gui;
    ListWidget list;
    std::map<std::string, video::SColor> m_skin_colours;
};

// SColor takes alpha first, so RED is alpha 255, red 255, green 0, blue 0.
const video::SColor BLACK(255, 0, 0, 0), WHITE(255, 255, 255, 255), RED(255, 255, 0, 0), BLUE(255, 0, 0, 255);
} // namespace

TEST_F(ListTest, RowsAndSelection)
{
    list.add();
    EXPECT_EQ("", list.getSelectionInternalName());
    EXPECT_TRUE(list.getSelectionLabel() == L"");
    list.addItem("a", L"Apple");
    list.addItem("b", L"Banana");
    list.addItem("a", L"Avocado");
    EXPECT_EQ(3, list.getItemCount());
    // Adding rows selects nothing; -1 stands for no selection.
    EXPECT_EQ(-1, list.getSelectionID());
    EXPECT_EQ(0, list.getItemID("a")) << "the first of two rows with one name";
    EXPECT_EQ(1, list.getItemID("b"));
    // Names compare with their case: "b" is row 1, but "B" finds nothing.
    EXPECT_EQ(-1, list.getItemID("B"));

    list.setSelectionID(1);
    EXPECT_EQ(1, list.getSelectionID());
    EXPECT_EQ("b", list.getSelectionInternalName());
    EXPECT_TRUE(list.getSelectionLabel() == L"Banana");
    // Row 2 shares its name "a" with row 0, so only the label can tell the two apart here.
    list.selectItemWithLabel(L"Avocado");
    EXPECT_EQ(2, list.getSelectionID());
    // An unknown label clears the selection instead of leaving row 2 selected.
    list.selectItemWithLabel(L"Cherry");
    EXPECT_EQ(-1, list.getSelectionID());

    // The failed look-up above left -1 behind, so a row is selected again; otherwise the check
    // after unfocused() would prove nothing.
    list.setSelectionID(0);
    list.unfocused(0, nullptr);
    EXPECT_EQ(-1, list.getSelectionID()) << "leaving the list deselects";

    list.clear();
    EXPECT_EQ(0, list.getItemCount());
    EXPECT_EQ(-1, list.getItemID("a"));
}

// SetUp took the skin's colours away, so an unmarked row falls back to black text, and to white
// text while highlighted.
TEST_F(ListTest, RowColours)
{
    list.add();
    list.addItem("a", L"Apple");
    list.addItem("b", L"Banana");
    list.markItemRed(0);
    list.markItemBlue(1);
    EXPECT_EQ(RED, box()->getItemOverrideColor(0, gui::EGUI_LBC_TEXT));
    EXPECT_EQ(RED, box()->getItemOverrideColor(0, gui::EGUI_LBC_TEXT_HIGHLIGHT));
    EXPECT_EQ(BLUE, box()->getItemOverrideColor(1, gui::EGUI_LBC_TEXT));
    // Passing false takes the mark off, and both the plain and the highlighted colour must return
    // to their defaults.
    list.markItemBlue(1, false);
    EXPECT_EQ(BLACK, box()->getItemOverrideColor(1, gui::EGUI_LBC_TEXT));
    EXPECT_EQ(WHITE, box()->getItemOverrideColor(1, gui::EGUI_LBC_TEXT_HIGHLIGHT));

    // Row 0 is still red at this point. Renaming has to change the text in two places, the
    // engine's list box and the list's own record, and both are checked below.
    list.renameItem(0, L"Apricot");
    EXPECT_EQ(BLACK, box()->getItemOverrideColor(0, gui::EGUI_LBC_TEXT)) << "renaming clears the red";
    EXPECT_TRUE(core::stringw(box()->getListItem(0)) == L"Apricot");
    EXPECT_TRUE(list.getItems()[0].m_label == L"Apricot");
    // Rows that do not exist are left alone.
    list.markItemRed(7);
    // A negative row is the other end of the range from row 7 above; the count of 2 shows that
    // neither call added or removed a row.
    list.renameItem(-1, L"x");
    EXPECT_EQ(2, list.getItemCount());
}

TEST_F(ListTest, UnmarkedRowsTakeTheSkinsTextColourWhenOneIsLoaded)
{
    // The skin's list background is dark: black text on it cannot be read.
    const video::SColor skin_text(255, 230, 236, 255);
    // SetUp left the colour map empty, so this is its only entry, and TearDown takes it out again.
    SkinConfig::m_colors["text::neutral"] = skin_text;
    list.add();
    list.addItem("a", L"Apple");
    list.addItem("b", L"Banana");
    // Row 0 is marked and unmarked, row 1 is renamed: two different ways back to the default
    // colour, and both must end at the skin's colour rather than at black.
    list.markItemRed(0);
    list.markItemRed(0, false);
    list.renameItem(1, L"Blueberry");
    for (int row = 0; row < 2; row++)
    {
        EXPECT_EQ(skin_text, box()->getItemOverrideColor(row, gui::EGUI_LBC_TEXT)) << "row " << row;
        EXPECT_EQ(WHITE, box()->getItemOverrideColor(row, gui::EGUI_LBC_TEXT_HIGHLIGHT)) << "row " << row;
    }
}

TEST_F(ListTest, IconRowsTakeTheTallestSpriteAsHeight)
{
    // The sprites get their numbers in the order they are added to the bank: 0 is the 16-pixel
    // one, 1 the 32-pixel one. The textures are locals declared before the bank is made, so they
    // outlive its use.
    GuiTest::SizedTexture small(16, 16), tall(32, 32);
    gui::QVRModifiedSpriteBank* bank = new gui::QVRModifiedSpriteBank(gui.env());
    bank->addTextureAsSprite(&small);
    bank->addTextureAsSprite(&tall);
    list.add();
    list.setIcons(bank);
    list.addItem("a", L"A", 1);
    list.addItem("b", L"B", -1);
    list.addItem("c", L"C", 0);
    EXPECT_EQ(WHITE, box()->getItemOverrideColor(0, gui::EGUI_LBC_ICON));
    EXPECT_EQ(1, box()->getIcon(0));
    EXPECT_EQ(-1, box()->getIcon(1));
    // Rows are 32 pixels high: the point 40 pixels below the top is in the second row.
    const core::rect<s32> r = box()->getAbsolutePosition();
    // With 32-pixel rows, 40 pixels down falls in row 1 (32 to 64). Had the height come from the
    // 16-pixel sprite, the same point would lie in row 2.
    EXPECT_EQ(1, box()->getItemAt(r.UpperLeftCorner.X + 10, r.UpperLeftCorner.Y + 40));

    // A null bank stops the icons; the box keeps the bank it had.
    list.setIcons(nullptr);
    // Icon 0 is asked for, yet the row must end up with -1, since the list no longer has a bank to
    // take it from.
    list.addItem("d", L"D", 0);
    EXPECT_EQ(-1, box()->getIcon(3));
    // The box goes before the test gives up its own reference to the bank, so the bank is there
    // for as long as the box uses it.
    removeElements();
    bank->drop();
}

// The columns split the 600 pixels by their proportions 2 and 1: 400 for the first, starting at x
// 20, and 200 for the second, starting at 420. The row box loses the header's height at its top,
// while its bottom stays at 50 + 300 = 350.
TEST_F(ListTest, HeadersShareTheWidthAndPushTheRowsDown)
{
    list.addColumn(L"Add-on name", 2);
    list.addColumn(L"Updated date", 1);
    list.add();
    const int header_h = ListWidget::getHeaderHeight();
    EXPECT_EQ(FixedFont::CHAR_H + 15, header_h);
    EXPECT_EQ(core::rect<s32>(20, 50 + header_h, 620, 350), list.getIrrlichtElement()->getRelativePosition());
    ASSERT_EQ(2u, list.getHeaderElements().size());
    ButtonWidget* h0 = list.getHeaderElements()[0];
    ButtonWidget* h1 = list.getHeaderElements()[1];
    EXPECT_EQ("addons_column_0", h0->getID());
    EXPECT_EQ("addons_column_1", h1->getID());
    EXPECT_EQ(20, h0->m_x);
    EXPECT_EQ(400, h0->m_w);
    EXPECT_EQ(420, h1->m_x);
    EXPECT_EQ(200, h1->m_w);
    EXPECT_EQ(50, h1->m_y);
    EXPECT_EQ(header_h, h1->m_h);
    // The list is the headers' event handler, which is how a click on one arrives at
    // transmitEvent() in the tests below.
    EXPECT_EQ(&list, h0->m_event_handler);
    EXPECT_TRUE(h1->getText() == L"Updated date");
    EXPECT_FALSE(Widget::isFocusableId(h0->m_reserved_id));
    EXPECT_TRUE(list.m_children.contains(h1)) << "found by look-ups while shown";
}

TEST_F(ListTest, HeaderClicksCycleTheSortAndStayAwayFromTheScreen)
{
    HeaderLog log;
    list.setColumnListener(&log);
    list.addColumn(L"Name", 2);
    list.addColumn(L"Date", 1);
    list.add();
    // One click on a header and the state expected right after it. The clicks build on each other,
    // so their order in the table matters.
    struct Click
    {
        const char* id;
        bool desc, def;
        int selected;
    };
    // A column goes through ascending, descending and default, then starts over: clicks 1 to 3 on
    // column 0 are one full round and click 4 is ascending again. Click 6 moves to column 1 while
    // column 0 is descending, and the new column must begin at ascending. In the default state the
    // clicked column still counts as the selected one.
    const std::vector<Click> clicks = {
        {"addons_column_0", false, false, 0}, {"addons_column_0", true, false, 0},
        {"addons_column_0", false, true, 0},  {"addons_column_0", false, false, 0},
        {"addons_column_0", true, false, 0},  {"addons_column_1", false, false, 1},
    };
    for (const Click& c : clicks)
    {
        SCOPED_TRACE(c.id);
        EXPECT_EQ(EVENT_BLOCK, list.transmitEvent(&list, c.id, 0));
        EXPECT_EQ(c.desc, list.isSortDesc());
        EXPECT_EQ(c.def, list.isSortDefault());
        EXPECT_EQ(list.getHeaderElements()[c.selected], list.getSelectedColumn());
    }
    // The listener hears of every click, including the one that returns to the default order.
    EXPECT_EQ((std::vector<int>{0, 0, 0, 0, 0, 1}), log.clicks);

    // An ordinary activation of the list reaches the screen.
    EXPECT_EQ(EVENT_LET, list.transmitEvent(&list, "addons", 0));
}

TEST_F(ListTest, HeaderIdsAreWholeColumnNumbers)
{
    HeaderLog log;
    list.setColumnListener(&log);
    // Twelve columns make the numbers 0 to 11, so 10 can be mistaken for 1 if only one digit is
    // read, and 12 is the first number out of range.
    for (int i = 0; i < 12; i++)
        list.addColumn(L"c", 1);
    list.add();
    struct Case
    {
        const char* id;
        EventPropagation result;
        int column; // -1: no click
    };
    const std::vector<Case> cases = {
        {"addons_column_10", EVENT_BLOCK, 10}, {"addons_column_1", EVENT_BLOCK, 1},
        {"addons_column_12", EVENT_LET, -1},   {"addons_column_", EVENT_LET, -1},
        {"addons_column_1x", EVENT_LET, -1},   {"addons_column_-1", EVENT_LET, -1},
        {"xaddons_column_1", EVENT_LET, -1},
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.id);
        // The log is emptied for each case, so a refused id is seen to add nothing of its own.
        log.clicks.clear();
        EXPECT_EQ(c.result, list.transmitEvent(&list, c.id, 0));
        if (c.column == -1)
            EXPECT_TRUE(log.clicks.empty());
        else
        {
            EXPECT_EQ(std::vector<int>{c.column}, log.clicks);
            EXPECT_EQ(c.column, list.getSortColumn());
            EXPECT_EQ(list.getHeaderElements()[c.column], list.getSelectedColumn());
        }
    }
}

TEST_F(ListTest, ANewShowingStartsWithoutRowsOrSort)
{
    list.addColumn(L"Name", 1);
    list.add();
    list.addItem("a", L"A");
    // Gives the list a sort to lose; the assertion after it makes sure there was one before the
    // showing ends.
    list.transmitEvent(&list, "addons_column_0", 0);
    ASSERT_NE(nullptr, list.getSelectedColumn());
    removeElements();
    EXPECT_EQ(nullptr, list.getSelectedColumn());
    EXPECT_TRUE(list.isSortDefault());
    EXPECT_TRUE(list.getItems().empty());
    EXPECT_EQ(0u, list.m_children.size());

    // The column survives the end of the showing: one header is back without another addColumn(),
    // while rows and sort are not.
    list.add();
    EXPECT_EQ(1u, list.getHeaderElements().size());
    EXPECT_EQ(nullptr, list.getSelectedColumn());
    EXPECT_EQ(0, list.getItemCount());
}

// The headers can be reached both through getHeaderElements() and as children of the list, so
// deleting the list must not free them by both ways. The list is on the heap here to be deleted by
// hand while the GUI still exists and without elementRemoved() being called first.
TEST(ListWidgetLifeTest, AListDeletedWhileShownDeletesItsHeadersOnce)
{
    NullWidgetGui gui;
    ListWidget* list = new ListWidget();
    list->m_properties[PROP_ID] = "l";
    list->m_x = list->m_y = 0;
    list->m_w = list->m_h = 100;
    list->addColumn(L"a", 1);
    list->addColumn(L"b", 1);
    list->add();
    delete list; // the sanitizer catches a double delete
}

TEST_F(ListTest, RightToLeftRowsKeepTheirTextOffTheRightEdge)
{
    // The test font records where the list box asks it to draw; the game's font draws a line of
    // a right-to-left language right-aligned in that box and a left-to-right one from its left.
    // A right-to-left row must keep at least the margin a left-to-right row keeps on the left.
    int ltr_margin = -1;
    for (bool hebrew : {false, true})
    {
        SCOPED_TRACE(hebrew ? "Hebrew" : "English");
        // Set before the catalogs are built, as the language is chosen from it; the assertion
        // below confirms the choice.
        TestEnv::ScopedEnv language("LANGUAGE", std::string(hebrew ? "he" : "en"));
        Translations catalogs(TestEnv::fixturesDir() + "/translation/catalogs",
                              std::make_unique<TinyGettextTest::StdFileSystem>());
        ASSERT_EQ(hebrew, catalogs.isRTLLanguage());
        translations = &catalogs;
        list.add();
        list.addItem("ann", L"Ann");
        list.addItem("bob", L"Bob");
        list.renameItem(1, L"Bert");
        // Forgets earlier drawing, so the log holds just this one draw of the box.
        gui.font.drawn.clear();
        box()->draw();
        const FixedFont::Drawn* row = nullptr;
        // The drawn text may carry padding spaces, so it is trimmed on a copy before comparing.
        // The pointer into the log stays good because nothing is drawn after this.
        for (const FixedFont::Drawn& d : gui.font.drawn)
            if (core::stringw(d.text).trim() == L"Ann")
                row = &d;
        ASSERT_NE(nullptr, row) << "the row is drawn";
        const core::stringw text = row->text;
        // Padding spaces are invisible but take up CHAR_W each, so they count as margin. A text
        // drawn 4 pixels inside the box with one leading space has a left margin of 4 + CHAR_W.
        int leading = 0, trailing = 0;
        while (leading < (int)text.size() && text[leading] == L' ')
            leading++;
        while (trailing < (int)text.size() && text[text.size() - 1 - trailing] == L' ')
            trailing++;
        const core::rect<s32> edge = box()->getAbsolutePosition();
        if (!hebrew)
        {
            ltr_margin = row->position.UpperLeftCorner.X + leading * FixedFont::CHAR_W - edge.UpperLeftCorner.X;
            EXPECT_GT(ltr_margin, 0);
        }
        else
        {
            // The mirror of the left margin: the visible text ends where the drawing box ends,
            // less the trailing spaces, and the rest up to the box's right edge is margin.
            const int rtl_margin = edge.LowerRightCorner.X - (row->position.LowerRightCorner.X - trailing * FixedFont::CHAR_W);
            EXPECT_GE(rtl_margin, ltr_margin) << "the row's text ends at the right edge";
        }
        // The rows still answer with their names.
        list.selectItemWithLabel(L"Bert");
        EXPECT_EQ(1, list.getSelectionID());
        EXPECT_TRUE(list.getSelectionLabel() == L"Bert");
        list.setSelectionID(0);
        EXPECT_TRUE(list.getSelectionLabel() == L"Ann");
        // Ends this showing, so the next language starts from an empty list with add().
        removeElements();
        // The catalogs are local to this pass, and the global pointer must not keep their address.
        translations = nullptr;
    }
}
