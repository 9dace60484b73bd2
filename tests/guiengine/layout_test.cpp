// Layout: coordinate syntax, one widget resolved against its parent, and rows with proportions and
// alignment, with the numbers of the layout rules' own examples.
#include "guiengine/layout_manager.hpp"

#include "guiengine/abstract_top_level_container.hpp"
#include "guiengine/engine.hpp"
#include "guiengine/widget.hpp"
#include "guiengine/widgets/button_widget.hpp"
#include "guiengine/widgets/icon_button_widget.hpp"
#include "guiengine/widgets/label_widget.hpp"
#include "guiengine/widgets/check_box_widget.hpp"
#include "guiengine/widgets/spinner_widget.hpp"
#include "support/test_env.hpp"
#include "tinygettext/std_file_system.hpp"
#include "utils/translation.hpp"

#include <gtest/gtest.h>

#include <climits>
#include <map>
#include <memory>
#include <string>

using namespace GUIEngine;

namespace
{
// The smallest top-level container that the layout code can work with: its fixed size plays the
// screen, and nothing is loaded or drawn.
class Area : public AbstractTopLevelContainer
{
public:
    Area(int w, int h) : m_w(w), m_h(h) {}
    int getWidth() override { return m_w; }
    int getHeight() override { return m_h; }
    // Opens the container's own list to the tests, so that a row can be laid out as a widget of
    // the screen itself.
    PtrVector<Widget>& widgets() { return m_widgets; }

private:
    int m_w, m_h;
};

/** A widget with the given attributes. */
Widget* make(Widget* w, const std::map<Property, std::string>& props)
{
    // Only stores the attribute texts. They become numbers when readCoords() or calculateLayout()
    // runs, so a widget has no usable size straight after make().
    for (const auto& [k, v] : props)
        w->m_properties[k] = v;
    return w;
}

/** A division already placed at (x, y, w, h), as the parent of a row. */
Widget* placedDiv(int x, int y, int w, int h, const std::map<Property, std::string>& props = {})
{
    // Writes the final position directly, without readCoords() or applyCoords(), so a child can be
    // tested against a parent whose numbers are known. The caller owns the division.
    Widget* d = make(new Widget(WT_DIV), props);
    d->m_x = x;
    d->m_y = y;
    d->m_w = w;
    d->m_h = h;
    return d;
}

/** Measures every text as 10 pixels per character and 20 high. */
class FixedFont : public irr::gui::IGUIFont
{
public:
    void draw(const irr::core::stringw&, const irr::core::rect<irr::s32>&, irr::video::SColor, bool, bool,
              const irr::core::rect<irr::s32>*) override
    {
    }
    irr::core::dimension2d<irr::u32> getDimension(const wchar_t* text) const override
    {
        // The whole text counts as one line, line breaks included: "Go" is 20 x 20 and an empty
        // text is 0 x 20.
        return irr::core::dimension2du(10 * (irr::u32)std::wcslen(text), 20);
    }
    irr::s32 getCharacterFromPos(const wchar_t*, irr::s32) const override { return -1; }
    void setKerningWidth(irr::s32) override {}
    void setKerningHeight(irr::s32) override {}
    irr::s32 getKerningWidth(const wchar_t* = nullptr, const wchar_t* = nullptr) const override { return 0; }
    irr::s32 getKerningHeight() const override { return 0; }
    void setInvisibleCharacters(const wchar_t*) override {}
};

/** Buttons keep room around their label. */
class RoomyButton : public ButtonWidget
{
public:
    int getWidthNeededAroundLabel() const override { return 16; }
    int getHeightNeededAroundLabel() const override { return 8; }
};
} // namespace

TEST(LayoutTest, IntegerAndCoordinateReading)
{
    // Leading blanks and a sign are accepted, but the number has to reach the end of the text. "12
    // " with its trailing blank is refused like "12px", and so is a number too large for an int;
    // all of these give 0.
    EXPECT_EQ(12, LayoutManager::atoi_p("12"));
    EXPECT_EQ(-7, LayoutManager::atoi_p("  -7"));
    // Captures the warnings that the bad values print, both to keep them out of the test output
    // and to check the wording of one.
    testing::internal::CaptureStderr();
    for (const char* bad : {"", "12px", "12 ", "px", "-", "99999999999"})
        EXPECT_EQ(0, LayoutManager::atoi_p(bad)) << bad;
    const std::string err = testing::internal::GetCapturedStderr();
    EXPECT_NE(
        std::string::npos,
        err.find(
            "[LayoutManager] WARNING: Invalid value '12px' found in XML file where integer was expected"));

    // Unlike atoi_p(), convertToCoord() accepts "12px" and takes the 12. Its result says whether a
    // number was found at all, so the caller can tell "fit" from a coordinate.
    struct Case
    {
        std::string text;
        bool ok;
        int absolute, percentage;
    } cases[] = {
        {"50%", true, -1, 50},  {"50 %", true, -1, 50}, {"12px", true, 12, -1}, {"-20", true, -20, -1},
        {"fit", false, -1, -1}, {"", false, -1, -1},    {" +3", true, 3, -1},
    };
    for (Case& c : cases)
    {
        // Both start at -1, the mark for "not given". A percentage has to leave the absolute value
        // at -1 and the other way round, and a refused text has to leave both.
        int a = -1, p = -1;
        EXPECT_EQ(c.ok, LayoutManager::convertToCoord(c.text, &a, &p)) << c.text;
        EXPECT_EQ(c.absolute, a) << c.text;
        EXPECT_EQ(c.percentage, p) << c.text;
    }
}

TEST(LayoutTest, OneWidgetAgainstItsParent)
{
    Area screen(1000, 800);
    // The expected numbers are on the screen, not relative to the parent, which stands at (100,
    // 50) and is 400 x 150. So x "-20" is 100 + 400 - 20 = 480, and the 300 high button is halved
    // on both sides to 30 x 150. A cap on the width, in contrast, leaves the height at 20.
    struct Case
    {
        const char* what;
        std::map<Property, std::string> props;
        WidgetType type;
        int x, y, w, h;
    } cases[] = {
        // A negative x counts from the right edge, whatever the width.
        {"x -20",
         {{PROP_X, "-20"}, {PROP_Y, "0"}, {PROP_WIDTH, "10"}, {PROP_HEIGHT, "10"}},
         WT_BUTTON,
         480,
         50,
         10,
         10},
        // 50% of 101 wide: 51 for a width (rounded), 50 for an offset (truncated).
        {"halves",
         {{PROP_X, "50%"}, {PROP_Y, "0"}, {PROP_WIDTH, "50%"}, {PROP_HEIGHT, "1"}},
         WT_BUTTON,
         150,
         50,
         51,
         1},
        // A negative width leaves the size unset.
        {"width -5",
         {{PROP_X, "0"}, {PROP_Y, "0"}, {PROP_WIDTH, "-5"}, {PROP_HEIGHT, "5"}},
         WT_BUTTON,
         100,
         50,
         -1,
         5},
        // Too high: both sides shrink.
        {"too high",
         {{PROP_X, "0"}, {PROP_Y, "0"}, {PROP_WIDTH, "60"}, {PROP_HEIGHT, "300"}},
         WT_BUTTON,
         100,
         50,
         30,
         150},
        // A label too wide keeps its height (its text wraps).
        {"wide label",
         {{PROP_X, "0"}, {PROP_Y, "0"}, {PROP_WIDTH, "800"}, {PROP_HEIGHT, "20"}},
         WT_LABEL,
         100,
         50,
         400,
         20},
        // An invalid cap counts as 0.
        {"max 200px",
         {{PROP_X, "0"}, {PROP_Y, "0"}, {PROP_WIDTH, "80"}, {PROP_HEIGHT, "20"}, {PROP_MAX_WIDTH, "200px"}},
         WT_BUTTON,
         100,
         50,
         0,
         20},
        {"max 30",
         {{PROP_X, "0"}, {PROP_Y, "0"}, {PROP_WIDTH, "80"}, {PROP_HEIGHT, "20"}, {PROP_MAX_WIDTH, "30"}},
         WT_BUTTON,
         100,
         50,
         30,
         20},
    };
    testing::internal::CaptureStderr();
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.what);
        // Only "halves" gets a parent with an odd width: half of 101 is 50.5, which shows the
        // rounding of a width (51) apart from the cut of an offset (100 + 50).
        Widget* parent = placedDiv(100, 50, c.what == std::string("halves") ? 101 : 400, 150);
        Widget* w =
            make(c.type == WT_LABEL ? (Widget*)new LabelWidget() : (Widget*)new ButtonWidget(), c.props);
        // The order matters: readCoords() turns the attribute texts into numbers, and
        // applyCoords() then works those out against the parent. Without the first call the second
        // has no numbers to place.
        LayoutManager::readCoords(w);
        LayoutManager::applyCoords(w, &screen, parent);
        EXPECT_EQ(c.x, w->m_x);
        EXPECT_EQ(c.y, w->m_y);
        EXPECT_EQ(c.w, w->m_w);
        EXPECT_EQ(c.h, w->m_h);
        // The widget was handed to applyCoords() beside its parent and never joined the parent's
        // children, so each is deleted on its own.
        delete w;
        delete parent;
    }
    testing::internal::GetCapturedStderr();
}

TEST(LayoutTest, BoxesPadTheirChildren)
{
    Area screen(1000, 800);
    // A padding of 5 moves the child to 100 + 5 and leaves 400 - 2 * 5 of width. An empty padding
    // falls back to 15 on each side: 115 and 370.
    for (const auto& [padding, x, w] : {std::tuple<const char*, int, int>{"5", 105, 390}, {"", 115, 370}})
    {
        Widget* box = placedDiv(100, 50, 400, 200, {{PROP_PADDING, padding}});
        // Makes the division a box, the kind of parent whose padding this test measures. The
        // child's "100%" is then taken of the inner width, not of the full 400.
        box->m_show_bounding_box = true;
        Widget* child = make(new ButtonWidget(),
                             {{PROP_X, "0"}, {PROP_Y, "0"}, {PROP_WIDTH, "100%"}, {PROP_HEIGHT, "5"}});
        LayoutManager::readCoords(child);
        LayoutManager::applyCoords(child, &screen, box);
        EXPECT_EQ(x, child->m_x);
        EXPECT_EQ(w, child->m_w);
        delete child;
        delete box;
    }
}

TEST(LayoutTest, NaturalSizesFromTextFontAndChildren)
{
    FixedFont font;
    // The normal font and its height are global. They are put back at the end because `font` lives
    // on this test's stack, and a pointer left to it would dangle in the next test.
    irr::gui::IGUIFont* saved = Private::g_font;
    const int saved_height = Private::font_height;
    Private::g_font = &font;
    // Differs from the 20 pixels that the font measures, so the checks can tell a height taken
    // from "font" from one taken from a text.
    Private::font_height = 23;

    RoomyButton button;
    button.m_text = L"Go";
    LayoutManager::readCoords(&button);
    // The label's size plus the room around it: two characters of 10 pixels and 16 more, one line
    // of 20 and 8 more.
    EXPECT_EQ(20 + 16, button.m_absolute_w);
    EXPECT_EQ(20 + 8, button.m_absolute_h);

    // "font" is the normal font's height, not the text's.
    Widget spacer(WT_NONE);
    spacer.m_properties[PROP_WIDTH] = "font";
    spacer.m_properties[PROP_HEIGHT] = "font";
    LayoutManager::readCoords(&spacer);
    EXPECT_EQ(23, spacer.m_absolute_w);
    EXPECT_EQ(23, spacer.m_absolute_h);

    // An empty label is one line high; an empty spacer has no natural size.
    LabelWidget label;
    LayoutManager::readCoords(&label);
    // The width stays unset, as an empty text has none to offer, while the height is the 20 of a
    // measured line and not the 23 of font_height.
    EXPECT_EQ(-1, label.m_absolute_w);
    EXPECT_EQ(20, label.m_absolute_h);

    // Fitted to the children of a row: percentages do not count.
    Widget row(WT_DIV);
    row.m_properties[PROP_WIDTH] = "fit";
    row.m_properties[PROP_LAYOUT] = "horizontal-row";
    for (const char* w : {"100", "50", "30%"})
        row.m_children.push_back(make(new Widget(WT_NONE), {{PROP_WIDTH, w}, {PROP_HEIGHT, "10"}}));
    // The children have to be read before the row: "fit" adds up the widths already read from
    // them. Here that is 100 + 50, with the 30% left out because it would depend on the row
    // itself.
    LayoutManager::recursivelyReadCoords(row.m_children);
    LayoutManager::readCoords(&row);
    EXPECT_EQ(150, row.m_absolute_w);
    Widget empty_row(WT_DIV);
    empty_row.m_properties[PROP_WIDTH] = "fit";
    empty_row.m_properties[PROP_LAYOUT] = "horizontal-row";
    LayoutManager::readCoords(&empty_row);
    // A fitted row without children gets a real width of 0, not the -1 of an unset one.
    EXPECT_EQ(0, empty_row.m_absolute_w);

    Private::g_font = saved;
    Private::font_height = saved_height;
}

TEST(LayoutTest, RowsShareTheRestByProportion)
{
    Area screen(1000, 800);
    PtrVector<Widget> top;
    Widget* row = make(new Widget(WT_DIV), {{PROP_X, "10"},
                                            {PROP_Y, "0"},
                                            {PROP_WIDTH, "600"},
                                            {PROP_HEIGHT, "100"},
                                            {PROP_LAYOUT, "horizontal-row"}});
    // The odd height shows how the centre is found: half the row minus half the widget, each cut
    // to whole pixels, 50 - 15 and not 34.5.
    Widget* fixed =
        make(new ButtonWidget(), {{PROP_WIDTH, "100"}, {PROP_HEIGHT, "31"}, {PROP_ALIGN, "center"}});
    Widget* one = make(new ButtonWidget(), {{PROP_PROPORTION, "1"}, {PROP_HEIGHT, "10"}, {PROP_Y, "25%"}});
    Widget* two =
        make(new ButtonWidget(), {{PROP_PROPORTION, "2"}, {PROP_HEIGHT, "10"}, {PROP_ALIGN, "bottom"}});
    row->m_children.push_back(fixed);
    row->m_children.push_back(one);
    row->m_children.push_back(two);
    top.push_back(row);
    // Does the whole work from the top: reads the attributes of the row and its children, places
    // the row on the screen and then shares it out among the children.
    LayoutManager::calculateLayout(top, &screen);
    EXPECT_EQ(10, fixed->m_x);
    EXPECT_EQ(100, fixed->m_w);
    EXPECT_EQ(50 - 15, fixed->m_y);
    EXPECT_EQ(110, one->m_x);
    // The fixed child leaves 500 of the 600 pixels for three parts. One part is 166.67, cut to
    // 166, and two are 333.33, cut to 333. Each child starts where the previous one ends, so the
    // cut pixel stays free at the right end of the row.
    EXPECT_EQ(166, one->m_w);
    // A child without an alignment follows its own y, 25% of the row's 100 pixels. The one aligned
    // to the bottom ends on the row's lower edge, 100 - 10.
    EXPECT_EQ(25, one->m_y);
    EXPECT_EQ(276, two->m_x);
    EXPECT_EQ(333, two->m_w);
    EXPECT_EQ(90, two->m_y);
}

TEST(LayoutTest, VerticalRowsCapsAndFaultyAttributes)
{
    Area screen(1000, 800);
    testing::internal::CaptureStderr();
    // `pos` and `size` run along the row: x and width, or y and height for a vertical one.
    // `message` is a part of the expected warning, or null where none is checked.
    struct Case
    {
        const char* what;
        const char* layout;
        std::vector<std::map<Property, std::string>> children;
        std::vector<int> pos, size;
        const char* message;
    } cases[] = {
        // A capped child keeps its cap; the next starts right after it.
        {"cap",
         "horizontal-row",
         {{{PROP_PROPORTION, "1"}, {PROP_MAX_WIDTH, "50"}}, {{PROP_PROPORTION, "1"}}},
         {0, 50},
         {50, 300},
         nullptr},
        // "2x" counts 2 for the child but 0 in the total.
        {"2x",
         "horizontal-row",
         {{{PROP_PROPORTION, "2x"}}, {{PROP_PROPORTION, "2"}}},
         {0, 600},
         {600, 600},
         "Invalid value '2x'"},
        // All proportions 0: each child gets the minimum, 1.
        {"zero",
         "vertical-row",
         {{{PROP_PROPORTION, "0"}}, {{PROP_PROPORTION, "0"}}},
         {0, 1},
         {1, 1},
         "has a height of 0"},
        // Fixed sizes larger than the row leave nothing.
        {"full",
         "horizontal-row",
         {{{PROP_WIDTH, "400"}}, {{PROP_WIDTH, "300"}}, {{PROP_PROPORTION, "1"}}},
         {0, 400, 700},
         {400, 300, 1},
         "statically sized widgets took all the place!!"},
        // An unknown layout leaves the children where they were placed.
        {"unknown",
         "horizontal",
         {{{PROP_X, "5"}, {PROP_WIDTH, "7"}}},
         {5},
         {7},
         "Unknown layout name : horizontal"},
        {"not a number",
         "horizontal-row",
         {{{PROP_PROPORTION, "abc"}}},
         {0},
         {1},
         "is not a number for widget"},
        {"bad align",
         "horizontal-row",
         {{{PROP_WIDTH, "7"}, {PROP_ALIGN, "left"}}},
         {0},
         {7},
         "is unknown in widget"},
    };
    // Three results worth tracing: the capped child gives up 250 of its 300 pixels, but the next
    // one keeps its 300 and does not take them over. With "2x" the total is only 2, so both
    // children get 2/2 of the 600 pixels. In the full row 700 pixels are taken out of 600, and the
    // last child still gets the minimum of 1, beyond the row's end.
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.what);
        // gtest allows one capture of stderr at a time. Each turn begins with one open, from
        // before the loop or from the end of the last turn; it is closed and a new one opened, so
        // that `err` holds the messages of this case alone.
        testing::internal::GetCapturedStderr();
        testing::internal::CaptureStderr();
        PtrVector<Widget> top;
        Widget* row = make(new Widget(WT_DIV), {{PROP_X, "0"},
                                                {PROP_Y, "0"},
                                                {PROP_WIDTH, "600"},
                                                {PROP_HEIGHT, "700"},
                                                {PROP_LAYOUT, c.layout}});
        for (const auto& props : c.children)
            row->m_children.push_back(make(new Widget(WT_NONE), props));
        top.push_back(row);
        LayoutManager::calculateLayout(top, &screen);
        // Only "vertical-row" is checked along y. The unknown layout "horizontal" is checked along
        // x like the real rows, to show that its child stays at its own x of 5.
        const bool horizontal = std::string(c.layout) != "vertical-row";
        for (size_t i = 0; i < c.pos.size(); i++)
        {
            const Widget* w = row->m_children[(int)i];
            EXPECT_EQ(c.pos[i], horizontal ? w->m_x : w->m_y) << i;
            EXPECT_EQ(c.size[i], horizontal ? w->m_w : w->m_h) << i;
        }
        const std::string err = testing::internal::GetCapturedStderr();
        if (c.message)
        {
            EXPECT_NE(std::string::npos, err.find(c.message)) << err;
        }
        // Opens the capture that the next turn closes first. After the last case the call behind
        // the loop closes it.
        testing::internal::CaptureStderr();
    }
    testing::internal::GetCapturedStderr();
}

TEST(LayoutTest, AbsurdNumbersStayInRange)
{
    Area screen(1000, 800);
    PtrVector<Widget> top;
    // The largest and smallest int, and numbers that fit in no int, so that a plain sum such as
    // position plus size would overflow. Signed overflow is undefined in C++ and may pass unseen
    // in a build without the sanitizer.
    Widget* row = make(new Widget(WT_DIV), {{PROP_X, "2147483647"},
                                            {PROP_Y, "-2147483648"},
                                            {PROP_WIDTH, "99999999999%"},
                                            {PROP_HEIGHT, "2147483647"},
                                            {PROP_LAYOUT, "horizontal-row"},
                                            {PROP_PADDING, "99999999999999"}});
    // Makes the row a box, so that the absurd padding enters the sums as well.
    row->m_show_bounding_box = true;
    for (int i = 0; i < 3; i++)
        row->m_children.push_back(
            make(new Widget(WT_NONE),
                 {{PROP_WIDTH, "2147483647"}, {PROP_PROPORTION, "2147483647"}, {PROP_Y, "-2147483647%"}}));
    top.push_back(row);
    testing::internal::CaptureStderr();
    LayoutManager::calculateLayout(top, &screen); // must not overflow (UBSan checks)
    testing::internal::GetCapturedStderr();
    for (unsigned i = 0; i < row->m_children.size(); i++)
    {
        // The absolute value is taken as a long long because that of the smallest int does not fit
        // in an int. The bound of two billion lies below the int limit of 2147483647.
        EXPECT_LE(std::abs((long long)row->m_children[(int)i]->m_x), 2000000000LL);
        // However little room is left, a child of a row keeps a width of at least one pixel.
        EXPECT_GE(row->m_children[(int)i]->m_w, 1);
    }
}

TEST(LayoutTest, RowsKeepTheOrderOfTheScreenFileInARightToLeftLanguage)
{
    // Each row: [first][10 px spacer][caption] from the left. A right-to-left language changes
    // where the glyphs of a text go, never where a row puts its widgets.
    struct Case
    {
        const char* what;
        // A function instead of a widget, because each case runs once per language and needs a new
        // widget each time. The lambdas capture nothing, so they convert to a plain function
        // pointer.
        Widget* (*first)();
    };
    const Case cases[] = {
        {"check box row", []() -> Widget* { return new CheckBoxWidget(); }},
        {"spinner row", []() -> Widget* { return new SpinnerWidget(); }},
        {"picture beside a text", []() -> Widget* { return new IconButtonWidget(); }},
        {"row of buttons", []() -> Widget* { return new ButtonWidget(); }},
    };
    for (bool hebrew : {false, true})
    {
        // Set before the catalogs are built, since the language they pick comes from it; it has to
        // stay in scope for the whole turn.
        TestEnv::ScopedEnv language("LANGUAGE", std::string(hebrew ? "he" : "en"));
        auto files = std::make_unique<TinyGettextTest::StdFileSystem>();
        Translations catalogs(TestEnv::fixturesDir() + "/translation/catalogs", std::move(files));
        // Without this check the Hebrew half could pass while laying out in a left-to-right
        // language. It also stands before the global pointer is set, so leaving the test here
        // leaves no pointer to a destroyed object.
        ASSERT_EQ(hebrew, catalogs.isRTLLanguage());
        translations = &catalogs;
        for (const Case& c : cases)
        {
            SCOPED_TRACE(std::string(c.what) + (hebrew ? " in Hebrew" : " in English"));
            // A new screen for each case, so its list holds this case's row and nothing from the
            // one before.
            Area screen(1000, 800);
            Widget* row = make(new Widget(WT_DIV), {{PROP_X, "100"},
                                                    {PROP_Y, "0"},
                                                    {PROP_WIDTH, "600"},
                                                    {PROP_HEIGHT, "50"},
                                                    {PROP_LAYOUT, "horizontal-row"}});
            Widget* first = make(c.first(), {{PROP_WIDTH, "200"}, {PROP_HEIGHT, "40"}});
            Widget* spacer = make(new Widget(WT_NONE), {{PROP_WIDTH, "10"}, {PROP_HEIGHT, "10"}});
            Widget* caption = make(new LabelWidget(), {{PROP_PROPORTION, "1"}, {PROP_HEIGHT, "100%"}});
            row->m_children.push_back(first);
            row->m_children.push_back(spacer);
            row->m_children.push_back(caption);
            screen.widgets().push_back(row);
            LayoutManager::calculateLayout(screen.widgets(), &screen);
            // The row runs from 100 to 700. The first widget takes 200 and the spacer 10, so the
            // caption gets the remaining 390 and starts at 100 + 200 + 10 = 310. The same numbers
            // are expected in both languages.
            EXPECT_EQ(200, first->m_w);
            EXPECT_EQ(390, caption->m_w);
            EXPECT_EQ(100, first->m_x);
            EXPECT_EQ(300, spacer->m_x);
            EXPECT_EQ(310, caption->m_x);
        }
        // The catalogs live only for this turn of the loop, so the global pointer has to be
        // cleared before they are destroyed.
        translations = nullptr;
    }
}
