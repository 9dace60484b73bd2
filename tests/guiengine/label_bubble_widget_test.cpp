// Labels (looks, expansion, the scrolling news line) and bubbles (shortened text, growth).
#include "guiengine/widgets/bubble_widget.hpp"
#include "guiengine/widgets/label_widget.hpp"

#include "widget_test_support.hpp"

#include <gtest/gtest.h>

#include <string>

using namespace GUIEngine;
using namespace irr;
using namespace WidgetTest;

namespace
{
// Fills in the rectangle by hand, as no layout runs in these tests, and hands the same pointer
// back so that add() can be chained. Each test calls it before add(), so that the element starts
// from these numbers.
template <typename W> W* place(W* w, int x, int y, int width, int height)
{
    w->m_x = x;
    w->m_y = y;
    w->m_w = width;
    w->m_h = height;
    return w;
}

// Used for its width: at 10 pixels a character, chars(50) is a text of 500 pixels.
core::stringw chars(int n, wchar_t c = L'a')
{
    core::stringw s;
    for (int i = 0; i < n; i++)
        s.append(c);
    return s;
}

// Cuts each wide character down to a char so that gtest can compare and print the text. That loses
// nothing for the plain ASCII used here, but would garble other characters.
std::string narrow(const core::stringw& s)
{
    return std::string(s.c_str(), s.c_str() + s.size());
}
} // namespace

TEST(LabelWidgetTest, ScrollingLabelRunsThroughItsFrame)
{
    NullWidgetGui gui;
    LabelWidget label;
    place(&label, 0, 0, 300, 30);
    label.setScrollSpeed(15);
    label.add();
    EXPECT_TRUE(label.scrolledOff()) << "asks for its first text at once";

    // 300 pixels of frame and 500 of text at 75 pixels a second: 10.67 seconds.
    label.setText(chars(50), true);
    // A text set on a scrolling label starts at the frame's width, just outside the right edge.
    // With speed 15 giving 75 pixels a second, one unit of speed is 5 pixels a second.
    EXPECT_EQ(300.0f, label.getScrollOffset());
    // The element takes the width of the text, 50 * 10, and not the 300 pixels of the frame.
    EXPECT_EQ(500, label.getIrrlichtElement()->getRelativePosition().getWidth());
    for (int step = 0; step < 21; step++)
        label.update(0.5f);
    EXPECT_FALSE(label.scrolledOff()) << "10.5 s";
    // 300 - 75 * 10.5 is -487.5, cut to -487. The text is 500 wide, so its last 13 pixels are
    // still inside the frame.
    EXPECT_EQ(-487, label.getIrrlichtElement()->getRelativePosition().UpperLeftCorner.X);
    label.update(0.5f);
    // 300 - 75 * 11 is -525, beyond the text's 500 pixels, so nothing of it is left in the frame.
    EXPECT_TRUE(label.scrolledOff()) << "11 s";
}

TEST(LabelWidgetTest, UpdateMovesOnlyAScrollingLabel)
{
    NullWidgetGui gui;
    LabelWidget still;
    place(&still, 5, 5, 100, 20);
    still.add();
    still.setText(L"x", false);
    still.update(1.0f);
    // The speed was left unset, so a whole second of update() leaves the rectangle exactly where
    // place() put it.
    EXPECT_EQ(core::rect<s32>(5, 5, 105, 25), still.getIrrlichtElement()->getRelativePosition());

    LabelWidget backwards;
    place(&backwards, 0, 0, 100, 20);
    backwards.setScrollSpeed(-2);
    backwards.add();
    backwards.setText(L"x", false);
    backwards.update(1.0f);
    // A negative speed moves the text to the right and starts from 0, not from the frame's width:
    // 2 * 5 pixels after one second.
    EXPECT_EQ(10, backwards.getIrrlichtElement()->getRelativePosition().UpperLeftCorner.X);
}

TEST(LabelWidgetTest, ExpansionOnlyWidens)
{
    NullWidgetGui gui;
    LabelWidget label;
    place(&label, 10, 0, 300, 30);
    label.add();
    label.setText(chars(20), true);
    // 20 characters need only 200 pixels, so the label keeps its 300.
    EXPECT_EQ(core::rect<s32>(10, 0, 310, 30), label.getIrrlichtElement()->getRelativePosition());
    label.setText(chars(50), true);
    // 50 characters need 500 pixels: the left edge stays at 10 and the right one moves to 510.
    EXPECT_EQ(core::rect<s32>(10, 0, 510, 30), label.getIrrlichtElement()->getRelativePosition());
    label.setText(chars(5), false);
    // Without expansion the shorter text leaves the width alone, so the label stays as wide as the
    // longest text made it.
    EXPECT_EQ(510, label.getIrrlichtElement()->getRelativePosition().LowerRightCorner.X);
    EXPECT_EQ("aaaaa", narrow(label.getIrrlichtElement()->getText()));
}

TEST(LabelWidgetTest, LooksAndNavigation)
{
    NullWidgetGui gui;
    LabelWidget plain, title(true, false);
    place(&plain, 0, 0, 100, 20)->add();
    place(&title, 0, 30, 100, 20)->add();
    // A plain label gets no id of its own and is no tab stop, so the Tab key passes over it.
    EXPECT_EQ(-1, plain.m_id);
    EXPECT_FALSE(plain.getIrrlichtElement()->isTabStop());
    // The cast is unchecked: it holds only as long as a label builds its element as a static text.
    auto* title_text = static_cast<gui::IGUIStaticText*>(title.getIrrlichtElement());
    EXPECT_TRUE(title.m_title_font);
    EXPECT_TRUE(title_text->isOverrideColorEnabled());
    EXPECT_EQ(video::SColor(255, 255, 255, 255), title_text->getOverrideColor());
    EXPECT_EQ(getTitleFont(), title_text->getOverrideFont());
}

TEST(LabelWidgetTest, AWrappedTextTallerThanItsLabelTakesTheSmallFont)
{
    NullWidgetGui gui;
    // No line uses this object by name. It works through its lifetime, so it has to stay in scope
    // while the labels below measure their texts.
    const FixedGuiFonts fonts; // 10 pixels a character, 10 a line
    const gui::IGUIFont* small = &FixedGuiFonts::smallFont();
    // Labels 100 pixels wide and two lines high.
    const struct
    {
        const wchar_t* text;
        bool wrap;
        bool small_font;
    } cases[] = {
        {L"aaaa bbbb cccc", true, false},          // two lines: fits
        {L"aaaa bbbb cccc dddd eeee", true, true}, // three lines
        {L"aaaa\nbbbb\ncccc", true, true},         // three lines by its line breaks
        {L"aaaa bbbb cccc dddd eeee", false, false}, // not wrapped: one line, left as it is
    };
    // Ten characters fit on a line, so "aaaa bbbb" (9) fills one and "cccc" starts the next. Five
    // words make three lines, 30 pixels in a label 20 high. Unwrapped, the same 24 characters stay
    // on one line and only run out sideways.
    for (const auto& c : cases)
    {
        SCOPED_TRACE(narrow(c.text));
        LabelWidget label;
        // Both the property and the text are set before add(), which makes the first choice of
        // font.
        if (c.wrap)
            label.m_properties[PROP_WORD_WRAP] = "true";
        label.m_text = c.text;
        place(&label, 0, 0, 100, 20)->add();
        auto* text = static_cast<gui::IGUIStaticText*>(label.getIrrlichtElement());
        // No override font means that the static text uses the normal font of the skin.
        EXPECT_EQ(c.small_font ? small : nullptr, text->getOverrideFont());
        // A new text is fitted again: a short one goes back to the normal font.
        label.setText(L"aaaa bbbb cccc dddd eeee", false);
        EXPECT_EQ(c.wrap ? small : nullptr, text->getOverrideFont());
        label.setText(L"aaaa", false);
        EXPECT_EQ(nullptr, text->getOverrideFont());
    }

    // A title keeps the title font however long its text.
    LabelWidget title(true, false);
    title.m_properties[PROP_WORD_WRAP] = "true";
    title.m_text = L"aaaa bbbb cccc dddd eeee";
    place(&title, 0, 0, 100, 20)->add();
    EXPECT_EQ(getTitleFont(), static_cast<gui::IGUIStaticText*>(title.getIrrlichtElement())->getOverrideFont());
}

namespace
{
// The gui is declared before the bubble, so it is built first and destroyed last: the bubble's
// element still has its environment when the bubble goes.
class BubbleTest : public ::testing::Test
{
protected:
    /** A bubble whose rest box is 200 pixels (20 characters) wide and `lines` lines high. */
    BubbleWidget* make(const core::stringw& text, int lines)
    {
        // The bubble keeps 15 pixels of the width and 10 of the height for itself. With three
        // lines, 215 x 40 leaves a rest box of 200 x 30.
        place(&bubble, 20, 100, 200 + 15, lines * FixedFont::CHAR_H + 10);
        bubble.setText(text);
        bubble.add();
        return &bubble;
    }
    NullWidgetGui gui;
    BubbleWidget bubble;
};
} // namespace

TEST_F(BubbleTest, TextThatFitsNeitherShortensNorGrows)
{
    make(L"short words here", 3);
    EXPECT_EQ(core::rect<s32>(20, 100, 220, 130), bubble.getRestSize());
    EXPECT_EQ(bubble.getRestSize(), bubble.getGrownSize());
    EXPECT_EQ("short words here", narrow(bubble.getRestText()));
}

TEST_F(BubbleTest, TallTextGrowsAroundTheCentre)
{
    // Seven lines of two nine-letter words in a three-line box: 40 pixels too tall.
    core::stringw text;
    for (int i = 0; i < 14; i++)
        text += L"aaaaaaaaa ";
    make(text, 3);
    // The text is 70 pixels high in a box of 30. Each side moves out by half of the missing 40 and
    // 10 more, giving 90 pixels around the same centre.
    EXPECT_EQ(core::rect<s32>(20, 100 - 30, 220, 130 + 30), bubble.getGrownSize());
}

TEST_F(BubbleTest, ShorteningTakesTenAndAddsThreeDots)
{
    // 100 characters in eight-letter words, two to a line: six lines in a five-line box; one
    // pass (93 characters) still needs six lines, the second (86) fits.
    core::stringw text;
    for (int i = 0; i < 11; i++)
        text += L"aaaaaaaa ";
    text += L"a";
    ASSERT_EQ(100u, text.size());
    make(text, 5);
    // Each pass cuts ten characters and adds three dots, so the length goes 100, 93, 86. The
    // second cut also removes the dots of the first, which leaves 83 characters of the text and a
    // single "...".
    EXPECT_EQ(narrow(text.subString(0, 83)) + "...", narrow(bubble.getRestText()));
    EXPECT_EQ(narrow(bubble.getRestText()), narrow(bubble.getIrrlichtElement()->getText()));
}

TEST_F(BubbleTest, TenCharactersAreNeverShortened)
{
    // The rest box is 40 x 10, one line of four characters, while this text needs three lines. It
    // is left whole all the same, since cutting ten characters would leave nothing but the dots.
    place(&bubble, 0, 0, 40 + 15, 10 + 10);
    bubble.setText(L"aaa aaa aa");
    bubble.add();
    EXPECT_EQ("aaa aaa aa", narrow(bubble.getRestText()));
}

TEST_F(BubbleTest, GrowthSwitchesTheTextPastHalfway)
{
    core::stringw text;
    for (int i = 0; i < 14; i++)
        text += L"aaaaaaaaa ";
    make(text, 3);
    gui::IGUIElement* e = bubble.getIrrlichtElement();
    bubble.m_expansion = 0.5f;
    bubble.updateSize();
    // Halfway between the rest box (100 to 130) and the grown one (70 to 160). At exactly 0.5 the
    // shortened text is still shown; the full one needs more than half.
    EXPECT_EQ(core::rect<s32>(20, 85, 220, 145), e->getRelativePosition());
    EXPECT_EQ(narrow(bubble.getRestText()), narrow(e->getText()));
    bubble.m_expansion = 0.51f;
    bubble.updateSize();
    EXPECT_EQ(narrow(text), narrow(e->getText()));
    bubble.m_expansion = 1.0f;
    bubble.updateSize();
    EXPECT_EQ(bubble.getGrownSize(), e->getRelativePosition());

    // A new text while shown recomputes both without touching the expansion.
    bubble.setText(L"tiny");
    EXPECT_EQ(bubble.getRestSize(), bubble.getGrownSize());
    EXPECT_EQ(1.0f, bubble.m_expansion);
}

TEST_F(BubbleTest, FocusBringsTheBoxToTheFront)
{
    make(L"a", 3);
    gui::IGUIElement* root = gui.env()->getRootGUIElement();
    gui::IGUIStaticText* other = gui.env()->addStaticText(L"later", core::rect<s32>(0, 0, 5, 5));
    // Irrlicht draws children in list order, so the last one lies on top. The text added after the
    // bubble holds that place until the focus comes.
    EXPECT_EQ(other, *root->getChildren().getLast());
    setWithinATextBox(true);
    // EVENT_LET lets the focus event go on its usual way; the bubble only moves its element to the
    // end of the root's list.
    EXPECT_EQ(EVENT_LET, bubble.focused(0));
    EXPECT_EQ(bubble.getIrrlichtElement(), *root->getChildren().getLast());
    EXPECT_TRUE(isWithinATextBox()) << "a bubble leaves the text-box flag alone";
}
