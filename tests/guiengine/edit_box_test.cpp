// The game's edit box: the key table, mouse marking, line breaking, limits, the clipboard's UTF-8
// and the cursor blink, with synthetic engine events on a null device.
#include "guiengine/CGUIEditBox.hpp"

#include "widget_test_support.hpp"

#include <gtest/gtest.h>

#include <string>
#include <vector>

using namespace irr;
using namespace WidgetTest;

namespace
{
// The engine's event types are kept as plain ints so that they can stand in one list with KEY,
// whose negative value matches none of them.
const int CHANGED = gui::EGET_EDITBOX_CHANGED;
const int ENTER = gui::EGET_EDITBOX_ENTER;
const int MARKING = gui::EGET_EDITBOX_MARKING_CHANGED;
const int KEY = -1; // a key event handed on to the parent

/** Opens the protected operations and the state to the tests. */
class TestEditBox : public CGUIEditBox
{
public:
    using CGUIEditBox::CGUIEditBox;
    using CGUIEditBox::breakText;
    using CGUIEditBox::getCursorPos;
    using CGUIEditBox::getLineFromPos;
    using CGUIEditBox::inputChar;
    // Writes the fields directly: no event is sent and nothing is clamped, so a test can start
    // from any state, including a mark begin behind the mark end. The caller has to keep the
    // positions within the text.
    void setState(s32 cursor, s32 mark_begin, s32 mark_end)
    {
        m_cursor_pos = cursor;
        m_mark_begin = mark_begin;
        m_mark_end = mark_end;
    }
};

// Global because the box takes its clock as a plain function pointer, which cannot carry a fixture
// along.
u32 g_fake_seconds = 0;
u32 fakeClock()
{
    return g_fake_seconds;
}

class EditBoxTest : public ::testing::Test
{
protected:
    void SetUp() override
    {
        // Engine objects are reference counted. The root element grabs the new parent, so the
        // fixture gives up its own reference at once and the pointer stays valid as long as gui
        // lives.
        parent = new RecordingParent(gui.env(), core::rect<s32>(0, 0, 800, 600));
        parent->drop(); // the root holds it
        // Unlike the parent, the clipboard has no element tree to hold it, so the fixture keeps
        // its reference until TearDown.
        clipboard = new MemoryClipboard();
    }
    void TearDown() override
    {
        clipboard->drop();
        // The clock is set outside any one box, so a fake left in place would carry over into
        // later tests.
        setEditBoxClock(nullptr);
    }
    /** A box 306 pixels wide (300 available to line breaking) without border. */
    TestEditBox* makeBox(const wchar_t* text, int width = 306, bool rtl = false)
    {
        // Borderless, with id 7 and its left edge at x 10. At 10 pixels a character, the default
        // 300 usable pixels hold 30 characters. The box is not focused; tests that need the focus
        // set it themselves.
        TestEditBox* box =
            new TestEditBox(text, false, gui.env(), parent, 7, core::rect<s32>(10, 10, 10 + width, 40), rtl);
        box->drop(); // the parent holds it
        box->setOSOperator(clipboard);
        return box;
    }

    // Outlives TearDown, as members are destroyed after it, and with it go the parent and the
    // boxes that are still attached.
    NullWidgetGui gui;
    RecordingParent* parent = nullptr;
    MemoryClipboard* clipboard = nullptr;
};

// Makes text printable in failure messages. Characters beyond ASCII all become '?', so different
// texts can look equal; tests with such characters compare the wide strings instead.
std::string narrow(const core::stringw& s)
{
    std::string out;
    for (u32 i = 0; i < s.size(); i++)
        out += s[i] < 128 ? char(s[i]) : '?';
    return out;
}
} // namespace

// One row of the key table: the state before, the keys to send, and the state, events and
// clipboard expected afterwards.
struct KeyCase
{
    const char* name;
    const wchar_t* text;
    // Equal mark positions mean that nothing is marked. The begin may lie behind the end, as after
    // marking backwards; the marked text is what lies between the two.
    s32 cursor, mark_begin, mark_end;
    bool multi_line, password, rtl;
    // The greatest number of characters, where 0 means no limit.
    u32 max;
    const char* clipboard;
    std::vector<SEvent> keys;
    // expected
    const wchar_t* text_after;
    s32 cursor_after, mark_begin_after, mark_end_after;
    // All events the parent receives during the whole case, in order, not just those of the last
    // key.
    std::vector<int> events;
    bool handled; // what OnEvent answered for the last key
    const char* clipboard_after;
};

// Example, "ctrl X cuts": the marks 3 and 1 enclose "el", which goes to the clipboard. "hlo"
// remains, the cursor moves to the lower mark, 1, and the marks are reset to 0. The parent hears
// of the marks first and of the text second. In a password box the same key is used up but changes
// nothing, so the secret does not reach the clipboard.
TEST_F(EditBoxTest, KeyTable)
{
    // The limit is inclusive: "ab" plus "xy" is 4 and fits a limit of 4. A paste that does not fit
    // is refused whole: "abc" with one character marked and "xyz" would give 2 + 3 = 5, so the
    // text stays, yet the marks are cleared and both events are sent. CHANGED thus means that an
    // edit was tried, not that the text differs; a letter beyond the limit and Backspace at the
    // start report it too. Unused keys show up as KEY with a false answer.
    const std::vector<KeyCase> cases = {
        {"ctrl A marks all", L"hello", 2, 0, 0, false, false, false, 0, "", {keyEvent(KEY_KEY_A, L'a', true)},
         L"hello", 2, 0, 5, {MARKING}, true, ""},
        {"ctrl A then a letter replaces all", L"hello", 2, 0, 0, false, false, false, 0, "",
         {keyEvent(KEY_KEY_A, L'a', true), keyEvent(KEY_KEY_Z, L'z')}, L"z", 1, 0, 0,
         {MARKING, MARKING, CHANGED}, true, ""},
        {"ctrl C copies the marks", L"hello", 3, 1, 3, false, false, false, 0, "", {keyEvent(KEY_KEY_C, L'c', true)},
         L"hello", 3, 1, 3, {}, true, "el"},
        {"ctrl X cuts", L"hello", 3, 3, 1, false, false, false, 0, "", {keyEvent(KEY_KEY_X, L'x', true)}, L"hlo", 1,
         0, 0, {MARKING, CHANGED}, true, "el"},
        {"ctrl X in a password box does nothing", L"hello", 3, 1, 3, false, true, false, 0, "",
         {keyEvent(KEY_KEY_X, L'x', true)}, L"hello", 3, 1, 3, {}, true, ""},
        {"ctrl V pastes at the cursor", L"ab", 1, 0, 0, false, false, false, 0, "xy",
         {keyEvent(KEY_KEY_V, L'v', true)}, L"axyb", 3, 0, 0, {CHANGED}, true, "xy"},
        {"ctrl V replaces the marks", L"abcd", 3, 3, 1, false, false, false, 0, "xy",
         {keyEvent(KEY_KEY_V, L'v', true)}, L"axyd", 3, 0, 0, {MARKING, CHANGED}, true, "xy"},
        {"ctrl V in a password box still pastes", L"ab", 2, 0, 0, false, true, false, 0, "c",
         {keyEvent(KEY_KEY_V, L'v', true)}, L"abc", 3, 0, 0, {CHANGED}, true, "c"},
        {"ctrl V over the limit changes nothing but the marks", L"abc", 1, 1, 2, false, false, false, 4, "xyz",
         {keyEvent(KEY_KEY_V, L'v', true)}, L"abc", 1, 0, 0, {MARKING, CHANGED}, true, "xyz"},
        {"ctrl V that exactly fills the limit pastes", L"ab", 2, 0, 0, false, false, false, 4, "xy",
         {keyEvent(KEY_KEY_V, L'v', true)}, L"abxy", 4, 0, 0, {CHANGED}, true, "xy"},
        {"ctrl backslash types a backslash", L"a", 1, 0, 0, false, false, false, 0, "",
         {keyEvent(KEY_OEM_5, L'\\', true)}, L"a\\", 2, 0, 0, {CHANGED}, true, ""},
        {"ctrl shift home marks to the start", L"hello", 3, 0, 0, false, false, false, 0, "",
         {keyEvent(KEY_HOME, 0, true, true)}, L"hello", 0, 0, 3, {MARKING}, true, ""},
        {"ctrl shift end marks to the end", L"hello", 2, 0, 0, false, false, false, 0, "",
         {keyEvent(KEY_END, 0, true, true)}, L"hello", 5, 2, 5, {MARKING}, true, ""},
        {"ctrl with another key goes to the parent", L"ab", 1, 0, 0, false, false, false, 0, "",
         {keyEvent(KEY_KEY_Q, L'q', true)}, L"ab", 1, 0, 0, {KEY}, false, ""},
        {"home", L"hello", 3, 1, 2, false, false, false, 0, "", {keyEvent(KEY_HOME)}, L"hello", 0, 0, 0, {MARKING},
         true, ""},
        {"shift end marks from the cursor", L"hello", 1, 0, 0, false, false, false, 0, "",
         {keyEvent(KEY_END, 0, false, true)}, L"hello", 5, 1, 5, {MARKING}, true, ""},
        {"end on a line stops before its line feed", L"ab\ncd", 0, 0, 0, true, false, false, 0, "",
         {keyEvent(KEY_END)}, L"ab\ncd", 2, 0, 0, {}, true, ""},
        {"left and shift left", L"hello", 3, 0, 0, false, false, false, 0, "",
         {keyEvent(KEY_LEFT), keyEvent(KEY_LEFT, 0, false, true)}, L"hello", 1, 2, 1, {MARKING}, true, ""},
        {"left at the start stays", L"hello", 0, 0, 0, false, false, false, 0, "", {keyEvent(KEY_LEFT)}, L"hello", 0,
         0, 0, {}, true, ""},
        {"shift right twice extends the marks", L"hello", 1, 0, 0, false, false, false, 0, "",
         {keyEvent(KEY_RIGHT, 0, false, true), keyEvent(KEY_RIGHT, 0, false, true)}, L"hello", 3, 1, 3,
         {MARKING, MARKING}, true, ""},
        {"right at the end stays", L"ab", 2, 0, 0, false, false, false, 0, "", {keyEvent(KEY_RIGHT)}, L"ab", 2, 0, 0,
         {}, true, ""},
        {"return in a single line sends enter", L"ab", 1, 0, 0, false, false, false, 0, "", {keyEvent(KEY_RETURN)},
         L"ab", 1, 0, 0, {ENTER}, true, ""},
        {"return in a multi-line box types a line feed", L"ab", 1, 0, 0, true, false, false, 0, "",
         {keyEvent(KEY_RETURN, L'\r')}, L"a\nb", 2, 0, 0, {CHANGED}, true, ""},
        {"backspace", L"abc", 2, 0, 0, false, false, false, 0, "", {keyEvent(KEY_BACK)}, L"ac", 1, 0, 0, {CHANGED},
         true, ""},
        {"backspace at the start still reports a change", L"abc", 0, 0, 0, false, false, false, 0, "",
         {keyEvent(KEY_BACK)}, L"abc", 0, 0, 0, {CHANGED}, true, ""},
        {"backspace removes the marks", L"abcd", 1, 3, 1, false, false, false, 0, "", {keyEvent(KEY_BACK)}, L"ad",
         1, 0, 0, {MARKING, CHANGED}, true, ""},
        {"backspace on an empty text changes nothing", L"", 0, 0, 0, false, false, false, 0, "",
         {keyEvent(KEY_BACK)}, L"", 0, 0, 0, {}, true, ""},
        {"delete", L"abc", 1, 0, 0, false, false, false, 0, "", {keyEvent(KEY_DELETE)}, L"ac", 1, 0, 0, {CHANGED},
         true, ""},
        {"delete at the end", L"abc", 3, 0, 0, false, false, false, 0, "", {keyEvent(KEY_DELETE)}, L"abc", 3, 0, 0,
         {CHANGED}, true, ""},
        {"a typed letter replaces the marks", L"abcd", 0, 1, 3, false, false, false, 0, "",
         {keyEvent(KEY_KEY_Z, L'z')}, L"azd", 2, 0, 0, {MARKING, CHANGED}, true, ""},
        {"a letter beyond the limit is dropped but reported", L"abcde", 5, 0, 0, false, false, false, 5, "",
         {keyEvent(KEY_KEY_Z, L'z')}, L"abcde", 5, 0, 0, {CHANGED}, true, ""},
        {"the letter that reaches the limit is typed", L"abcd", 4, 0, 0, false, false, false, 5, "",
         {keyEvent(KEY_KEY_Z, L'z')}, L"abcdz", 5, 0, 0, {CHANGED}, true, ""},
        {"a key without character types nothing but reports", L"ab", 1, 0, 0, false, false, false, 0, "",
         {keyEvent(KEY_NUMLOCK, 0)}, L"ab", 1, 0, 0, {CHANGED}, true, ""},
        {"tab goes to the parent", L"ab", 1, 0, 0, false, false, false, 0, "", {keyEvent(KEY_TAB, L'\t')}, L"ab", 1,
         0, 0, {KEY}, false, ""},
        {"escape goes to the parent", L"ab", 1, 0, 0, false, false, false, 0, "", {keyEvent(KEY_ESCAPE)}, L"ab", 1,
         0, 0, {KEY}, false, ""},
        {"a function key goes to the parent", L"ab", 1, 0, 0, false, false, false, 0, "", {keyEvent(KEY_F7)}, L"ab",
         1, 0, 0, {KEY}, false, ""},
        {"a key release goes to the parent", L"ab", 1, 0, 0, false, false, false, 0, "",
         {keyEvent(KEY_KEY_Z, L'z', false, false, false)}, L"ab", 1, 0, 0, {KEY}, false, ""},
        {"up in a single line goes to the parent", L"ab", 1, 0, 0, false, false, false, 0, "", {keyEvent(KEY_UP)},
         L"ab", 1, 0, 0, {KEY}, false, ""},
        {"up keeps the column", L"abc\ndef", 6, 0, 0, true, false, false, 0, "", {keyEvent(KEY_UP)}, L"abc\ndef", 2,
         0, 0, {}, true, ""},
        {"shift down marks from the cursor", L"abc\ndef", 1, 0, 0, true, false, false, 0, "",
         {keyEvent(KEY_DOWN, 0, false, true)}, L"abc\ndef", 5, 1, 5, {MARKING}, true, ""},
        {"up onto a shorter line goes to its last character", L"a\nbcdef", 6, 0, 0, true, false, false, 0, "",
         {keyEvent(KEY_UP)}, L"a\nbcdef", 1, 0, 0, {}, true, ""},
        {"right to left: home is used and ignored", L"abc", 1, 0, 0, false, false, true, 0, "",
         {keyEvent(KEY_HOME)}, L"abc", 1, 0, 0, {}, true, ""},
        {"right to left: left is used and ignored", L"abc", 1, 0, 0, false, false, true, 0, "",
         {keyEvent(KEY_LEFT)}, L"abc", 1, 0, 0, {}, true, ""},
        {"right to left: ctrl end is used and ignored", L"abc", 1, 0, 0, false, false, true, 0, "",
         {keyEvent(KEY_END, 0, true)}, L"abc", 1, 0, 0, {}, true, ""},
        {"right to left: typing inserts at the cursor", L"abc", 1, 0, 0, false, false, true, 0, "",
         {keyEvent(KEY_KEY_Z, L'z')}, L"azbc", 2, 0, 0, {CHANGED}, true, ""},
    };
    for (const KeyCase& c : cases)
    {
        SCOPED_TRACE(c.name);
        TestEditBox* box = makeBox(c.text, 306, c.rtl);
        // The line mode comes before breakText, because Up, Down and End work on the broken lines.
        box->setMultiLine(c.multi_line);
        box->breakText();
        if (c.password)
            box->setPasswordBox(true);
        // Set before the state, since setMax can shorten the text and pull the cursor and marks in
        // with it.
        box->setMax(c.max);
        box->setState(c.cursor, c.mark_begin, c.mark_end);
        clipboard->m_text = c.clipboard;
        // Cleared after the setup, so that events caused by the setters are not counted as the
        // keys' doing.
        parent->events.clear();
        bool handled = false;
        // Keys run in order on the same box, each starting from what the one before left; the
        // answer of the last one is kept.
        for (const SEvent& e : c.keys)
            handled = box->OnEvent(e);
        EXPECT_EQ(narrow(c.text_after), narrow(box->getText()));
        EXPECT_EQ(c.cursor_after, box->getCursorPosition());
        EXPECT_EQ(c.mark_begin_after, box->getMarkBegin());
        EXPECT_EQ(c.mark_end_after, box->getMarkEnd());
        EXPECT_EQ(c.events, parent->events);
        EXPECT_EQ(c.handled, handled);
        EXPECT_EQ(c.clipboard_after, clipboard->m_text);
        // The parent holds the last reference, so the box is gone after this call and the pointer
        // must not be used again.
        box->remove();
    }
}

TEST_F(EditBoxTest, ClipboardCarriesUtf8BothWays)
{
    TestEditBox* box = makeBox(L"Zo\u00eb \u65e5");
    // Copying needs marked text, so everything is marked first. The marks stay after the copy,
    // which is why the paste further down replaces the whole text.
    box->OnEvent(keyEvent(KEY_KEY_A, L'a', true));
    box->OnEvent(keyEvent(KEY_KEY_C, L'c', true));
    // One character can take several bytes: U+00EB becomes c3 ab and U+65E5 becomes e6 97 a5.
    EXPECT_EQ("Zo\xc3\xab \xe6\x97\xa5", clipboard->m_text);

    // A valid sequence reads back as its characters; broken bytes are dropped, not widened.
    clipboard->m_text = "\xc3\xa9t\xc3\xa9 \xff\xc3x";
    // ff can start no UTF-8 sequence, and the last c3 announces a second byte that x is not. Both
    // are dropped while the x after them is kept.
    box->OnEvent(keyEvent(KEY_KEY_V, L'v', true));
    EXPECT_TRUE(core::stringw(box->getText()) == core::stringw(L"\u00e9t\u00e9 x")) << narrow(box->getText());
}

TEST_F(EditBoxTest, DisabledBoxIgnoresTyping)
{
    TestEditBox* box = makeBox(L"ab");
    box->setEnabled(false);
    parent->events.clear();
    // Called directly, without OnEvent in front, so this checks that inputChar itself refuses when
    // the box is disabled.
    box->inputChar(L'z');
    EXPECT_TRUE(core::stringw(box->getText()) == core::stringw(L"ab"));
    EXPECT_TRUE(parent->events.empty());
    // Keys pass to the parent unused.
    EXPECT_FALSE(box->OnEvent(keyEvent(KEY_KEY_Z, L'z')));
    EXPECT_EQ(std::vector<int>{KEY}, parent->events);
}

TEST_F(EditBoxTest, SetMaxCutsTheTextAndKeepsTheCursorInside)
{
    TestEditBox* box = makeBox(L"abcdef");
    // The cursor and the mark end lie behind the coming cut at 3 and must move to 3; the mark
    // begin at 2 is within the remaining text and stays.
    box->setState(6, 2, 6);
    box->setMax(3);
    EXPECT_TRUE(core::stringw(box->getText()) == core::stringw(L"abc"));
    EXPECT_EQ(3, box->getCursorPosition());
    EXPECT_EQ(2, box->getMarkBegin());
    EXPECT_EQ(3, box->getMarkEnd());
    // Typing at the limit is dropped; after a deletion it goes in at the cursor.
    box->inputChar(L'z');
    EXPECT_TRUE(core::stringw(box->getText()) == core::stringw(L"abc"));
    // With the cursor at the end and nothing marked, Backspace takes the c. That leaves "ab", one
    // below the limit, so z fits at position 2.
    box->setState(3, 0, 0);
    box->OnEvent(keyEvent(KEY_BACK));
    box->inputChar(L'z');
    EXPECT_TRUE(core::stringw(box->getText()) == core::stringw(L"abz"));
}

TEST_F(EditBoxTest, SetTextKeepsTheCursorWithinTheNewText)
{
    TestEditBox* box = makeBox(L"abcdef");
    box->setState(5, 0, 0);
    // The cursor at 5 would lie outside the two characters, so it is pulled back to 2, the end of
    // the new text.
    box->setText(L"ab");
    EXPECT_EQ(2, box->getCursorPosition());
    // A null pointer counts as an empty text.
    box->setText(nullptr);
    EXPECT_TRUE(core::stringw(box->getText()) == core::stringw(L""));
    EXPECT_EQ(0, box->getCursorPosition());
}

// One row of the line breaking table. text_after is there because breaking can edit the text
// itself; the starts are positions in that edited text, one for each line.
struct BreakCase
{
    const char* name;
    const wchar_t* text;
    bool multi_line, word_wrap;
    int width;
    const wchar_t* text_after;
    std::vector<std::wstring> lines;
    std::vector<s32> starts;
};

TEST_F(EditBoxTest, LineBreaking)
{
    // The font is 10 pixels a character; the available width is the box width less 6.
    const std::vector<BreakCase> cases = {
        {"CR LF is one break and loses the LF", L"a\r\nb", true, false, 306, L"a\rb", {L"a ", L"b"}, {0, 2}},
        {"empty lines", L"a\n\nb", true, false, 306, L"a\n\nb", {L"a ", L" ", L"b"}, {0, 2, 3}},
        {"word wrap alone treats a line feed as a blank", L"ab\ncd", false, true, 306, L"ab\ncd", {L"ab cd"}, {0}},
        {"a first word wider than the box leaves an empty first line", L"abcdefghij kl", false, true, 56,
         L"abcdefghij kl", {L"", L"abcdefghij", L"kl"}, {0, 0, 11}},
        {"words wrap at the width", L"aa bb cc", false, true, 56, L"aa bb cc", {L"aa bb", L"cc"}, {0, 6}},
        {"an empty text is one empty line", L"", true, false, 306, L"", {L""}, {0}},
    };
    for (const BreakCase& c : cases)
    {
        SCOPED_TRACE(c.name);
        TestEditBox* box = makeBox(c.text, c.width);
        box->setMultiLine(c.multi_line);
        box->setWordWrap(c.word_wrap);
        box->breakText();
        EXPECT_TRUE(core::stringw(box->getText()) == core::stringw(c.text_after)) << narrow(box->getText());
        std::vector<std::wstring> lines;
        std::vector<s32> starts;
        // The broken text and its positions are parallel arrays with one index per line. Comparing
        // whole vectors afterwards also catches a line too many or too few.
        for (u32 i = 0; i < box->getBrokenText().size(); i++)
        {
            lines.push_back(box->getBrokenText()[i].c_str());
            starts.push_back(box->getBrokenTextPositions()[i]);
        }
        EXPECT_EQ(c.lines, lines);
        EXPECT_EQ(c.starts, starts);
        box->remove();
    }
}

TEST_F(EditBoxTest, RemovedLineFeedKeepsTheCursorInside)
{
    TestEditBox* box = makeBox(L"a\r\nb");
    // The state is set before breaking starts. Removing the line feed at index 2 shortens the text
    // from 4 to 3, so the positions at 4 move to 3 while the mark at 1, before the removed
    // character, stays.
    box->setState(4, 4, 1);
    box->setMultiLine(true);
    box->breakText();
    EXPECT_EQ(3, box->getCursorPosition());
    EXPECT_EQ(3, box->getMarkBegin());
    EXPECT_EQ(1, box->getMarkEnd());
}

TEST_F(EditBoxTest, UpOntoAnEmptyFirstLineStaysInsideTheText)
{
    // A first word wider than the box leaves line 0 empty: the line above has no last character.
    TestEditBox* box = makeBox(L"abcdefghij kl", 56);
    // Turning on word wrap breaks the text again on its own: the lines are checked right after it
    // without a call to breakText.
    box->setWordWrap(true);
    ASSERT_EQ(3u, box->getBrokenText().size());
    ASSERT_EQ(0u, box->getBrokenText()[0].size());
    box->setState(5, 0, 0);
    // Up onto a shorter line normally goes to its last character, start + length - 1. For the
    // empty line that would be 0 + 0 - 1 = -1, so the cursor has to stop at 0. Shift marks from
    // the old position, 5, to the new one.
    EXPECT_TRUE(box->OnEvent(keyEvent(KEY_UP, 0, false, true)));
    EXPECT_EQ(0, box->getCursorPosition());
    EXPECT_EQ(5, box->getMarkBegin());
    EXPECT_EQ(0, box->getMarkEnd());
}

TEST_F(EditBoxTest, LineFromPosition)
{
    TestEditBox* box = makeBox(L"ab\ncd\nef");
    EXPECT_EQ(0, box->getLineFromPos(7)); // neither multi-line nor word wrap
    box->setMultiLine(true);
    box->breakText();
    EXPECT_EQ(0, box->getLineFromPos(0));
    EXPECT_EQ(0, box->getLineFromPos(2));
    EXPECT_EQ(1, box->getLineFromPos(3));
    EXPECT_EQ(2, box->getLineFromPos(8));
}

TEST_F(EditBoxTest, MouseMarkingAndClickPositions)
{
    // Box at x 10..316 without border: the text starts at x 10; each character is 10 pixels.
    TestEditBox* box = makeBox(L"hello");
    parent->events.clear();
    // A press in an unfocused box places the cursor and starts marking.
    EXPECT_TRUE(box->OnEvent(mouseEvent(EMIE_LMOUSE_PRESSED_DOWN, 10 + 17, 20)));
    EXPECT_EQ(2, box->getCursorPosition());
    EXPECT_EQ(2, box->getMarkBegin());
    EXPECT_EQ(2, box->getMarkEnd());
    gui.env()->setFocus(box);
    // Moving with the button down drags the cursor and the mark end along, while the begin stays
    // at the pressed position: 37 pixels, or 3.7 characters, give 4.
    EXPECT_TRUE(box->OnEvent(mouseEvent(EMIE_MOUSE_MOVED, 10 + 37, 20)));
    EXPECT_EQ(4, box->getCursorPosition());
    EXPECT_EQ(2, box->getMarkBegin());
    EXPECT_EQ(4, box->getMarkEnd());
    // The release ends the marking. The next move is answered with false, as the box has no more
    // use for it.
    EXPECT_TRUE(box->OnEvent(mouseEvent(EMIE_LMOUSE_LEFT_UP, 10 + 37, 20)));
    EXPECT_FALSE(box->OnEvent(mouseEvent(EMIE_MOUSE_MOVED, 10 + 7, 20))); // no longer marking
    // A click right of the end puts the cursor at the end.
    EXPECT_TRUE(box->OnEvent(mouseEvent(EMIE_LMOUSE_PRESSED_DOWN, 300, 20)));
    EXPECT_EQ(5, box->getCursorPosition());
    // Losing the focus clears the marks.
    box->setState(5, 1, 3);
    gui.env()->removeFocus(box);
    EXPECT_EQ(0, box->getMarkBegin());
    EXPECT_EQ(0, box->getMarkEnd());
}

TEST_F(EditBoxTest, RightToLeftClicksDoNotMoveTheCursorOfAFocusedBox)
{
    TestEditBox* box = makeBox(L"hello", 306, true);
    // The focus is set first, because a press in an unfocused box is a case of its own.
    gui.env()->setFocus(box);
    box->setState(1, 0, 0);
    // The click lies near position 4, but the cursor stays at 1 and the press is reported as
    // unused. A right to left box also shows no cursor bar, even with the focus.
    EXPECT_FALSE(box->OnEvent(mouseEvent(EMIE_LMOUSE_PRESSED_DOWN, 10 + 37, 20)));
    EXPECT_EQ(1, box->getCursorPosition());
    EXPECT_FALSE(box->isCursorBarShown());
}

TEST_F(EditBoxTest, CursorBlinksInWholeSecondsFromTheLastKey)
{
    setEditBoxClock(&fakeClock);
    // Set before the key is sent, since the key stores the current time as the start of the
    // blinking.
    g_fake_seconds = 1000;
    TestEditBox* box = makeBox(L"ab");
    gui.env()->setFocus(box);
    box->OnEvent(keyEvent(KEY_KEY_Z, L'z'));
    EXPECT_EQ(1000u, box->getBlinkStartTime());
    // The bar shows in even seconds after the start and hides in odd ones: 1000 and 1002 show it,
    // 1001 and 1003 do not.
    const bool expected[] = {true, false, true, false};
    for (u32 s = 0; s < 4; s++)
    {
        g_fake_seconds = 1000 + s;
        EXPECT_EQ(expected[s], box->isCursorBarShown()) << "second " << s;
    }
    // A key restarts the phase; Up and Down do not.
    g_fake_seconds = 1003;
    // At 1003 the old phase would hide the bar, three seconds after 1000. The key makes 1003 the
    // new start, so the bar shows now and hides at 1004.
    box->OnEvent(keyEvent(KEY_LEFT));
    EXPECT_TRUE(box->isCursorBarShown());
    g_fake_seconds = 1004;
    EXPECT_FALSE(box->isCursorBarShown());
    gui.env()->removeFocus(box);
    // The clock goes back to the start of the phase, where a focused box would show the bar, so
    // the answer can come only from the lost focus.
    g_fake_seconds = 1003;
    EXPECT_FALSE(box->isCursorBarShown()) << "an unfocused box shows no cursor";
}

TEST_F(EditBoxTest, DrawShowsTextAndCursorBar)
{
    setEditBoxClock(&fakeClock);
    g_fake_seconds = 50;
    TestEditBox* box = makeBox(L"abc");
    gui.env()->setFocus(box);
    box->OnEvent(keyEvent(KEY_END));
    // The fake font records what it is asked to draw. Emptying the record before each draw lets
    // the checks use entry 0.
    gui.font.drawn.clear();
    box->draw();
    ASSERT_EQ(1u, gui.font.drawn.size());
    EXPECT_TRUE(gui.font.drawn[0].text == core::stringw(L"abc"));
    // Without a border the text starts at the left edge of the box, x 10.
    EXPECT_EQ(10, gui.font.drawn[0].position.UpperLeftCorner.X);

    // A disabled box draws in the grey text colour unless an override colour is on.
    box->setEnabled(false);
    gui.font.drawn.clear();
    box->draw();
    ASSERT_EQ(1u, gui.font.drawn.size());
    EXPECT_EQ(gui.env()->getSkin()->getColor(gui::EGDC_GRAY_TEXT), gui.font.drawn[0].color);
    // Setting the colour also turns it on: the next draw uses it, and it takes precedence over the
    // grey although the box is still disabled.
    box->setOverrideColor(video::SColor(255, 1, 2, 3));
    gui.font.drawn.clear();
    box->draw();
    ASSERT_EQ(1u, gui.font.drawn.size());
    EXPECT_EQ(video::SColor(255, 1, 2, 3), gui.font.drawn[0].color);
}

TEST_F(EditBoxTest, PasswordBoxDrawsMaskCharacters)
{
    TestEditBox* box = makeBox(L"secret");
    box->setPasswordBox(true, L'#');
    gui.font.drawn.clear();
    box->draw();
    ASSERT_EQ(1u, gui.font.drawn.size());
    // One mask character for each of the six letters.
    EXPECT_TRUE(gui.font.drawn[0].text == core::stringw(L"######"));
}

TEST_F(EditBoxTest, OverrideFontIsNeverReported)
{
    TestEditBox* box = makeBox(L"ab");
    FixedFont other;
    // The font is on the stack. The extra reference keeps its count above zero whatever the box
    // grabs and drops; at zero the engine would delete an object that was not made with new.
    other.grab();
    box->setOverrideFont(&other);
    EXPECT_EQ(nullptr, box->getOverrideFont());
    EXPECT_EQ(nullptr, box->getActiveFont());
    // The box outlives this function while the font does not, so it has to let go of the font
    // here.
    box->setOverrideFont(nullptr);
}

TEST_F(EditBoxTest, AttributesRoundTrip)
{
    TestEditBox* box = makeBox(L"ab");
    box->setMax(12);
    box->setWordWrap(true);
    box->setAutoScroll(false);
    box->setOverrideColor(video::SColor(255, 10, 20, 30));
    box->setTextAlignment(gui::EGUIA_CENTER, gui::EGUIA_LOWERRIGHT);
    // Returned with a reference that belongs to the caller, which the drop at the end gives back.
    io::IAttributes* attr = gui.env()->getFileSystem()->createEmptyAttributes();
    box->serializeAttributes(attr);
    EXPECT_EQ(12, attr->getAttributeAsInt("MaxChars"));

    // The copy starts with an empty text and its own defaults, so the values checked below come
    // from the attributes. The override colour and the flag that turns it on are restored
    // separately, hence two checks.
    TestEditBox* copy = makeBox(L"");
    copy->deserializeAttributes(attr);
    EXPECT_EQ(12u, copy->getMax());
    EXPECT_TRUE(copy->isWordWrapEnabled());
    EXPECT_FALSE(copy->isAutoScrollEnabled());
    EXPECT_TRUE(copy->isOverrideColorEnabled());
    EXPECT_EQ(video::SColor(255, 10, 20, 30), copy->getOverrideColor());
    EXPECT_FALSE(copy->isPasswordBox());
    attr->drop();
}
