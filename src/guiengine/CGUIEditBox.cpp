// CGUIEditBox: text, limits, marks, line breaking, scrolling, keys, mouse, clipboard and drawing.
#include "guiengine/CGUIEditBox.hpp"

#include "utils/translation.hpp"

#include <utf8.h>

#include <algorithm>
#include <string>
#include <sys/time.h>

using namespace irr;
using namespace gui;

namespace
{
// Time source shared by all edit boxes. Null selects the system clock, so getTime() works without
// any setup.
u32 (*g_clock)() = nullptr;

// Whole seconds, cut to 32 bits. The value is used as a difference from an earlier reading, and
// unsigned subtraction gives the right difference even when the counter wraps.
u32 systemSeconds()
{
    struct timeval tv;
    gettimeofday(&tv, nullptr);
    return (u32)tv.tv_sec;
}

/** Decodes the clipboard's UTF-8; bytes that do not form a valid sequence are dropped. */
core::stringw decodeUtf8(const char* text)
{
    // A null pointer gives an empty string, so the caller needs no extra check for the text it
    // passes in.
    core::stringw out;
    if (!text)
        return out;
    const char* it = text;
    const char* end = text + strlen(text);
    while (it < end)
    {
        try
        {
            // utf8::next moves `it` past the whole sequence it decodes, and throws when the bytes
            // are invalid or the text ends in the middle of a sequence.
            const uint32_t cp = utf8::next(it, end);
            if (cp != 0)
                out.append((wchar_t)cp);
        }
        catch (const utf8::exception&)
        {
            // On a throw `it` still stands on the bad sequence. Stepping one byte keeps the loop
            // moving and lets decoding pick up at the next good byte: 'a', 0xFF, 'b' becomes "ab".
            ++it;
        }
    }
    return out;
}
} // namespace

// Both the stored blink start and the later comparison in isCursorBarShown() must come from this
// function. Readings from two different clocks could not be subtracted.
u32 getTime()
{
    return g_clock ? g_clock() : systemSeconds();
}

// Replaces the clock for every box at once; null returns to the system clock. Blink start times
// already stored are not converted, so a box keeps comparing its old reading with the new clock
// until its next key or click.
void setEditBoxClock(u32 (*clock)())
{
    g_clock = clock;
}

CGUIEditBox::CGUIEditBox(const wchar_t* text, bool border, IGUIEnvironment* environment, IGUIElement* parent,
                         s32 id, const core::rect<s32>& rectangle, bool is_rtl)
    : IGUIEditBox(environment, parent, id, rectangle), m_border(border), m_rtl(is_rtl)
{
    Text = text ? text : L"";
    if (Environment)
        m_operator = Environment->getOSOperator();
    // This reference is paired with the drop() in the destructor, or with the one in
    // setOSOperator() when the operator is replaced.
    if (m_operator)
        m_operator->grab();

    // The element is a tab stop with the next free tab order of its group.
    setTabStop(true);
    setTabOrder(-1);

    // A first frame, needed because calculateScrollPos() below reads it before anything was drawn.
    // draw() later rebuilds it from AbsoluteRect. With a border, each side moves in by the skin's
    // text distance plus 1: a distance of 2 takes 3 pixels from each side.
    m_frame_rect = rectangle;
    IGUISkin* skin = Environment ? Environment->getSkin() : nullptr;
    if (m_border && skin)
    {
        m_frame_rect.UpperLeftCorner.X += skin->getSize(EGDS_TEXT_DISTANCE_X) + 1;
        m_frame_rect.UpperLeftCorner.Y += skin->getSize(EGDS_TEXT_DISTANCE_Y) + 1;
        m_frame_rect.LowerRightCorner.X -= skin->getSize(EGDS_TEXT_DISTANCE_X) + 1;
        m_frame_rect.LowerRightCorner.Y -= skin->getSize(EGDS_TEXT_DISTANCE_Y) + 1;
    }
    // Lines first, then scrolling: calculateScrollPos() looks the cursor up in the line tables
    // that breakText() fills.
    breakText();
    calculateScrollPos();
}

// Gives back the references the box still holds. Either pointer may be null, as the override font
// is optional and there may have been no environment to supply an operator.
CGUIEditBox::~CGUIEditBox()
{
    if (m_override_font)
        m_override_font->drop();
    if (m_operator)
        m_operator->drop();
}

// The override font wins over the skin's font. The result is null when there is neither, so
// callers test it before measuring or drawing. No reference is added for the caller.
IGUIFont* CGUIEditBox::activeFont() const
{
    if (m_override_font)
        return m_override_font;
    IGUISkin* skin = Environment ? Environment->getSkin() : nullptr;
    return skin ? skin->getFont() : nullptr;
}

// Positions lie between characters, so the length itself is valid: a text of 5 characters has
// positions 0 to 5. The marks are written directly, without the event that setTextMarkers() would
// send.
void CGUIEditBox::clampPositions()
{
    const s32 len = (s32)Text.size();
    m_cursor_pos = core::clamp(m_cursor_pos, 0, len);
    m_mark_begin = core::clamp(m_mark_begin, 0, len);
    m_mark_end = core::clamp(m_mark_end, 0, len);
}

// ---- settings ----

void CGUIEditBox::setOSOperator(IOSOperator* op)
{
    // The new operator is grabbed before the old one is dropped. When both are the same object,
    // the opposite order could destroy it while it is still being set.
    if (op)
        op->grab();
    if (m_operator)
        m_operator->drop();
    m_operator = op;
}

void CGUIEditBox::setOverrideFont(IGUIFont* font)
{
    // Besides saving work, this return protects the reference: the code below drops the old font
    // before it grabs the new one, which could free a font that is set twice.
    if (m_override_font == font)
        return;
    if (m_override_font)
        m_override_font->drop();
    m_override_font = font;
    if (m_override_font)
        m_override_font->grab();
    // Line breaks depend on word widths, so another font means breaking the text again.
    breakText();
}

void CGUIEditBox::setOverrideColor(video::SColor color)
{
    // Setting a colour also switches it on. A caller that wants to store a colour but leave it off
    // has to disable it afterwards, as deserializeAttributes() does.
    m_override_color = color;
    m_override_color_enabled = true;
}

void CGUIEditBox::setTextAlignment(EGUI_ALIGNMENT horizontal, EGUI_ALIGNMENT vertical)
{
    // No new line breaking is needed: alignment moves lines but does not change their width.
    // setTextRect() reads both values each time it places a line.
    m_halign = horizontal;
    m_valign = vertical;
}

void CGUIEditBox::setWordWrap(bool enable)
{
    m_word_wrap = enable;
    breakText();
}

// Turning the mode on forces a single unwrapped line. Turning it off changes the flag alone:
// wrapping and multi-line stay off until they are set again, and the mask character is kept.
void CGUIEditBox::setPasswordBox(bool password_box, wchar_t password_char)
{
    m_password_box = password_box;
    if (m_password_box)
    {
        m_password_char = password_char;
        setMultiLine(false);
        setWordWrap(false);
        // draw() keeps the masked line in entry 0 and rebuilds it when its length differs from the
        // text. Without this clearing, "***" would stay on screen after the mask changed to '#',
        // as three characters are still three characters.
        m_broken_text.clear();
    }
}

void CGUIEditBox::setMax(u32 max)
{
    // Zero means no limit. Otherwise text that is already too long is cut at once: with a limit of
    // 4, "abcdef" becomes "abcd" and a cursor at 6 moves back to 4.
    m_max = max;
    if (m_max != 0 && Text.size() > m_max)
    {
        Text = Text.subString(0, m_max);
        // The cursor and the marks stay inside the shortened text.
        clampPositions();
    }
}

void CGUIEditBox::setText(const wchar_t* text)
{
    Text = text ? text : L"";
    // The cursor keeps its place if the new text is long enough, and otherwise goes to its end.
    // The horizontal offset belonged to the old text and starts again at 0.
    if ((u32)m_cursor_pos > Text.size())
        m_cursor_pos = (s32)Text.size();
    m_hscroll_pos = 0;
    breakText();
}

void CGUIEditBox::updateAbsolutePosition()
{
    // The old rectangle is kept because the base call overwrites it. Breaking lines measures every
    // word, so it is done when the rectangle really changed.
    const core::rect<s32> old = AbsoluteRect;
    IGUIElement::updateAbsolutePosition();
    if (old != AbsoluteRect)
        breakText();
}

core::dimension2du CGUIEditBox::getTextDimension()
{
    core::rect<s32> ret;
    setTextRect(0);
    ret = m_current_text_rect;
    for (u32 i = 1; i < m_broken_text.size(); i++)
    {
        setTextRect((s32)i);
        ret.addInternalPoint(m_current_text_rect.UpperLeftCorner);
        ret.addInternalPoint(m_current_text_rect.LowerRightCorner);
    }
    return core::dimension2du((u32)ret.getWidth(), (u32)ret.getHeight());
}

// ---- events to the parent ----

void CGUIEditBox::sendGuiEvent(EGUI_EVENT_TYPE type)
{
    // A box without a parent has no receiver for its events, so they are dropped.
    if (!Parent)
        return;
    SEvent e;
    e.EventType = EET_GUI_EVENT;
    e.GUIEvent.Caller = this;
    e.GUIEvent.Element = nullptr;
    e.GUIEvent.EventType = type;
    Parent->OnEvent(e);
}

// Begin is where marking started and may be larger than end; equal values mean that nothing is
// marked. Marks 5 and 2 cover characters 2 to 4. Both values are stored before the event goes out,
// so a handler sees the new state, and setting the same marks again sends nothing.
void CGUIEditBox::setTextMarkers(s32 begin, s32 end)
{
    if (begin != m_mark_begin || end != m_mark_end)
    {
        m_mark_begin = begin;
        m_mark_end = end;
        sendGuiEvent(EGET_EDITBOX_MARKING_CHANGED);
    }
}

// ---- typing ----

void CGUIEditBox::inputChar(wchar_t c)
{
    if (!isEnabled())
        return;
    // Keys that carry no character arrive here with 0 through processKey() and insert nothing. An
    // m_max of 0 means no limit.
    if (c != 0 && (m_max == 0 || Text.size() < m_max))
    {
        core::stringw s;
        if (m_mark_begin != m_mark_end)
        {
            // The marks may be in either order, so they are sorted before cutting. Typing X into
            // "hello" with marks 1 and 3 joins "h", "X" and "lo" into "hXlo" and puts the cursor
            // at 2.
            const s32 real_begin = std::min(m_mark_begin, m_mark_end);
            const s32 real_end = std::max(m_mark_begin, m_mark_end);
            s = Text.subString(0, real_begin);
            s.append(c);
            s.append(Text.subString(real_end, Text.size() - real_end));
            Text = s;
            m_cursor_pos = real_begin + 1;
        }
        else
        {
            s = Text.subString(0, m_cursor_pos);
            s.append(c);
            s.append(Text.subString(m_cursor_pos, Text.size() - m_cursor_pos));
            Text = s;
            ++m_cursor_pos;
        }
        m_blink_start_time = getTime();
        setTextMarkers(0, 0);
    }
    // The lines must match the new text before calculateScrollPos() looks for the cursor's line.
    // The change event is sent in between, when the text, cursor and lines already agree.
    breakText();
    sendGuiEvent(EGET_EDITBOX_CHANGED);
    calculateScrollPos();
}

// ---- lines ----

s32 CGUIEditBox::getLineFromPos(s32 pos)
{
    if (!m_word_wrap && !m_multi_line)
        return 0;
    s32 i = 0;
    while (i < (s32)m_broken_text_positions.size())
    {
        if (m_broken_text_positions[i] > pos)
            return i - 1;
        ++i;
    }
    return (s32)m_broken_text_positions.size() - 1;
}

// Fills two parallel tables: the text of each line and the index in Text where it starts. Words
// and the blanks before them are collected apart, so a word can move to the next line as a whole.
// With neither wrapping nor multi-line, or without a skin, the tables are left as they are.
void CGUIEditBox::breakText()
{
    IGUISkin* skin = Environment ? Environment->getSkin() : nullptr;
    if ((!m_word_wrap && !m_multi_line) || !skin)
        return;

    m_broken_text.clear();
    m_broken_text_positions.clear();

    IGUIFont* font = activeFont();
    if (!font)
        return;
    // Remembered so that draw() can tell when the lines were measured with another font, for
    // example after the skin's font changed.
    m_last_break_font = font;

    core::stringw line;
    core::stringw word;
    core::stringw whitespace;
    s32 last_line_start = 0;
    s32 size = (s32)Text.size();
    s32 length = 0;
    // The width available to a line when wrapping: a box 106 pixels wide gives 100.
    const s32 el_width = RelativeRect.getWidth() - 6;

    for (s32 i = 0; i < size; ++i)
    {
        // `c` is a copy. A break is turned into a space in the stored line while Text keeps the
        // original character, so the line still has one character for it and indexes keep
        // matching.
        wchar_t c = Text[i];
        bool line_break = false;
        if (c == L'\r')
        {
            line_break = true;
            c = L' ';
            if (i + 1 < size && Text[i + 1] == L'\n')
            {
                // A CR LF pair counts as one break: the LF leaves the text.
                Text.erase(i + 1);
                // The size must follow the erase, as it bounds the loop and the test for the last
                // character.
                --size;
            }
        }
        else if (c == L'\n')
        {
            line_break = true;
            c = L' ';
        }
        // With wrapping alone, a break in the text counts as an ordinary blank and starts no new
        // line.
        if (!m_multi_line)
            line_break = false;

        // A blank, a null character or the end of the text closes the current word. The closing
        // character goes into `whitespace`, including the very last one, which joins the final
        // line after the loop.
        if (c == L' ' || c == 0 || i == size - 1)
        {
            if (word.size())
            {
                const s32 whitelgth = (s32)font->getDimension(whitespace.c_str()).Width;
                const s32 worldlgth = (s32)font->getDimension(word.c_str()).Width;
                // With 100 pixels available, a line of 60, a blank of 5 and a word of 40 make 105,
                // so the word starts a new line of length 40. Words are never split: one wider
                // than the box stays whole.
                if (m_word_wrap && length + worldlgth + whitelgth > el_width)
                {
                    length = worldlgth;
                    m_broken_text.push_back(line);
                    m_broken_text_positions.push_back(last_line_start);
                    // The word ended just before `i`, so this is the index of its first letter.
                    // The blanks between the two lines are in neither of them: "aaa bbb" wrapped
                    // gives "aaa" at 0 and "bbb" at 4. A line's start plus its length can
                    // therefore be less than the next start.
                    last_line_start = i - (s32)word.size();
                    line = word;
                }
                else
                {
                    line += whitespace;
                    line += word;
                    length += whitelgth + worldlgth;
                }
                word = L"";
                whitespace = L"";
            }
            whitespace += c;
            if (line_break)
            {
                line += whitespace;
                line += word;
                m_broken_text.push_back(line);
                m_broken_text_positions.push_back(last_line_start);
                // The next line begins after the break. For a CR LF pair this is still right,
                // because the LF was already erased. "ab cd\nef" gives "ab cd " at 0 and "ef" at
                // 6.
                last_line_start = i + 1;
                line = L"";
                word = L"";
                whitespace = L"";
                length = 0;
            }
        }
        else
        {
            word += c;
        }
    }
    // What is left forms the last line, so a completed run stores at least one line, even for an
    // empty text. A text that ends in a break gets an empty last line on which the cursor can
    // stand.
    line += whitespace;
    line += word;
    m_broken_text.push_back(line);
    m_broken_text_positions.push_back(last_line_start);

    // A removed line feed may leave the cursor or a mark past the end.
    clampPositions();
}

// Computes where a line lies on the screen and leaves the result in m_current_text_rect. Without a
// skin or font the old rectangle stays. The result depends on the frame and both scroll offsets,
// so it is out of date as soon as one of them changes.
void CGUIEditBox::setTextRect(s32 line)
{
    IGUISkin* skin = Environment ? Environment->getSkin() : nullptr;
    IGUIFont* font = activeFont();
    if (!skin || !font)
        return;

    core::dimension2du d;
    s32 line_count = 1;
    if (m_word_wrap || m_multi_line)
    {
        // A line number outside the table is measured as an empty text. getLineFromPos() can
        // return -1 when no lines are stored, and this keeps such a value from being used as an
        // index.
        if (line < 0 || line >= (s32)m_broken_text.size())
            d = font->getDimension(L"");
        else
            d = font->getDimension(m_broken_text[line].c_str());
        line_count = (s32)m_broken_text.size();
    }
    else
    {
        d = font->getDimension(Text.c_str());
        // A single line takes the height of the whole box, so its rectangle covers the box and not
        // just the letters.
        d.Height = AbsoluteRect.getHeight();
    }
    d.Height += font->getKerningHeight();

    const s32 w = m_frame_rect.getWidth();
    const s32 h = m_frame_rect.getHeight();
    switch (m_halign)
    {
    case EGUIA_CENTER:
        // Coordinates are relative to the frame here: a text 40 wide in a frame of 100 runs from
        // 30 to 70.
        m_current_text_rect.UpperLeftCorner.X = w / 2 - (s32)d.Width / 2;
        m_current_text_rect.LowerRightCorner.X = w / 2 + (s32)d.Width / 2;
        break;
    case EGUIA_LOWERRIGHT:
        m_current_text_rect.UpperLeftCorner.X = w - (s32)d.Width;
        m_current_text_rect.LowerRightCorner.X = w;
        break;
    default:
        m_current_text_rect.UpperLeftCorner.X = 0;
        m_current_text_rect.LowerRightCorner.X = (s32)d.Width;
    }
    const s32 lh = (s32)d.Height;
    switch (m_valign)
    {
    case EGUIA_CENTER:
        m_current_text_rect.UpperLeftCorner.Y = h / 2 - (line_count * lh) / 2 + lh * line;
        break;
    case EGUIA_LOWERRIGHT:
        m_current_text_rect.UpperLeftCorner.Y = h - line_count * lh + lh * line;
        break;
    default:
        m_current_text_rect.UpperLeftCorner.Y = lh * line;
    }
    m_current_text_rect.LowerRightCorner.Y = m_current_text_rect.UpperLeftCorner.Y + lh;
    // Turns frame coordinates into the frame's own system and then applies scrolling. Code that
    // needs the unscrolled place, such as calculateScrollPos(), has to add the offsets back.
    m_current_text_rect += m_frame_rect.UpperLeftCorner;
    m_current_text_rect += core::position2di(-m_hscroll_pos, -m_vscroll_pos);
}

s32 CGUIEditBox::getCursorPos(s32 x, s32 y)
{
    IGUIFont* font = activeFont();
    const u32 line_count = (m_word_wrap || m_multi_line) ? m_broken_text.size() : 1;
    core::stringw* txt_line = nullptr;
    s32 start_pos = 0;
    // Moves the point to the right before the lookup, so a click just left of a character boundary
    // already counts for the character behind it.
    x += 3;

    for (u32 i = 0; i < line_count; ++i)
    {
        setTextRect((s32)i);
        // Points above the first line or below the last are pulled onto that line. A drag that
        // leaves the box at the top or bottom therefore still finds a position by its x.
        if (i == 0 && y < m_current_text_rect.UpperLeftCorner.Y)
            y = m_current_text_rect.UpperLeftCorner.Y;
        if (i == line_count - 1 && y > m_current_text_rect.LowerRightCorner.Y)
            y = m_current_text_rect.LowerRightCorner.Y;
        if (y >= m_current_text_rect.UpperLeftCorner.Y && y <= m_current_text_rect.LowerRightCorner.Y)
        {
            txt_line = (m_word_wrap || m_multi_line) ? &m_broken_text[i] : &Text;
            start_pos = (m_word_wrap || m_multi_line) ? m_broken_text_positions[i] : 0;
            if (x < m_current_text_rect.UpperLeftCorner.X)
                x = m_current_text_rect.UpperLeftCorner.X;
            if (!font)
                return start_pos;
            const s32 idx = font->getCharacterFromPos(txt_line->c_str(), x - m_current_text_rect.UpperLeftCorner.X);
            // The font counts from the start of the line, so the line's own start is added to get
            // an index in the text. -1 means that no character lies at x, and the end of the line
            // is taken instead.
            if (idx != -1)
                return idx + start_pos;
            return (s32)txt_line->size() + start_pos;
        }
    }
    return 0;
}

void CGUIEditBox::calculateScrollPos()
{
    // With automatic scrolling off both offsets stay as they are, even if the cursor leaves the
    // frame.
    if (!m_auto_scroll)
        return;
    const s32 cursor_line = getLineFromPos(m_cursor_pos);
    setTextRect(cursor_line);

    if (!m_word_wrap)
    {
        IGUISkin* skin = Environment ? Environment->getSkin() : nullptr;
        IGUIFont* font = activeFont();
        if (!skin || !font)
            return;
        const bool ml = m_multi_line && cursor_line >= 0 && cursor_line < (s32)m_broken_text.size();
        core::stringw* txt_line = ml ? &m_broken_text[cursor_line] : &Text;
        // Column of the cursor inside its line. It is clamped below because the cursor may stand
        // outside the text stored for that line.
        const s32 cpos = ml ? m_cursor_pos - m_broken_text_positions[cursor_line] : m_cursor_pos;
        const s32 before = core::clamp(cpos, 0, (s32)txt_line->size());
        // Adding m_hscroll_pos cancels the shift made by setTextRect(), which gives the cursor's
        // place without scrolling. The new offset is thus computed afresh and does not pile up
        // from call to call.
        const s32 cstart = m_current_text_rect.UpperLeftCorner.X + m_hscroll_pos +
                           (s32)font->getDimension(txt_line->subString(0, before).c_str()).Width;
        const s32 cend = cstart + (s32)font->getDimension(L"_ ").Width;
        // `cend` leaves room for "_ " behind the cursor. In a frame from 0 to 100, a cursor at 130
        // and a room of 12 give 142 and an offset of 42. A cursor that fits without scrolling sets
        // the offset back to 0.
        if (m_frame_rect.LowerRightCorner.X < cend)
            m_hscroll_pos = cend - m_frame_rect.LowerRightCorner.X;
        else if (m_frame_rect.UpperLeftCorner.X > cstart)
            m_hscroll_pos = cstart - m_frame_rect.UpperLeftCorner.X;
        else
            m_hscroll_pos = 0;
    }

    // The same for the vertical direction, with the cursor's line as a whole. In a frame ending at
    // 100, a line whose bottom is at 110 under an offset of 10 really ends at 120, so the new
    // offset is 20.
    if (m_frame_rect.LowerRightCorner.Y < m_current_text_rect.LowerRightCorner.Y + m_vscroll_pos)
        m_vscroll_pos = m_current_text_rect.LowerRightCorner.Y - m_frame_rect.LowerRightCorner.Y + m_vscroll_pos;
    else if (m_frame_rect.UpperLeftCorner.Y > m_current_text_rect.UpperLeftCorner.Y + m_vscroll_pos)
        m_vscroll_pos = m_current_text_rect.UpperLeftCorner.Y - m_frame_rect.UpperLeftCorner.Y + m_vscroll_pos;
    else
        m_vscroll_pos = 0;
}

// ---- events ----

bool CGUIEditBox::OnEvent(const SEvent& event)
{
    // A disabled box handles nothing itself and leaves the event to the base class. In an enabled
    // one, `true` from the key and mouse handlers means the event is used up.
    if (isEnabled())
    {
        switch (event.EventType)
        {
        case EET_GUI_EVENT:
            // The caller is compared because focus events of other elements can pass through here
            // too. Losing focus ends a drag and removes the mark, but the base class still gets
            // the event.
            if (event.GUIEvent.EventType == EGET_ELEMENT_FOCUS_LOST && event.GUIEvent.Caller == this)
            {
                m_mouse_marking = false;
                setTextMarkers(0, 0);
            }
            break;
        case EET_KEY_INPUT_EVENT:
            if (processKey(event))
                return true;
            break;
        case EET_MOUSE_INPUT_EVENT:
            if (processMouse(event))
                return true;
            break;
        default:
            break;
        }
    }
    return IGUIElement::OnEvent(event);
}

std::string CGUIEditBox::markedTextUtf8() const
{
    const s32 realmbgn = std::min(m_mark_begin, m_mark_end);
    const s32 realmend = std::max(m_mark_begin, m_mark_end);
    std::string out;
    // The marks may reach past a text that was shortened since they were set, so the text's size
    // bounds the loop as well.
    for (s32 i = realmbgn; i < realmend && i < (s32)Text.size(); i++)
    {
        // utf8::append throws for a value it cannot encode, so such characters are skipped before
        // the call and the rest is still copied.
        const uint32_t cp = (uint32_t)Text[i];
        // Lone surrogates and values beyond Unicode cannot be written as UTF-8.
        if (cp > 0x10FFFF || (cp >= 0xD800 && cp <= 0xDFFF))
            continue;
        utf8::append(cp, std::back_inserter(out));
    }
    return out;
}

bool CGUIEditBox::processKey(const SEvent& event)
{
    if (!event.KeyInput.PressedDown)
        return false;

    bool text_changed = false;
    // The branches below collect the new marks here, and they are applied once at the end, so a
    // key press sends at most one marking event from there. The members keep the old marks
    // meanwhile, which the branches still need.
    s32 new_mark_begin = m_mark_begin;
    s32 new_mark_end = m_mark_end;
    const s32 len = (s32)Text.size();
    // Home and End: with Shift the mark grows from where it began (from the cursor when nothing
    // is marked); without it the mark goes.
    auto moveCursorTo = [&](s32 p) {
        if (event.KeyInput.Shift)
        {
            if (m_mark_begin == m_mark_end)
                new_mark_begin = m_cursor_pos;
            new_mark_end = p;
        }
        else
        {
            new_mark_begin = 0;
            new_mark_end = 0;
        }
        // The cursor moves after the mark was worked out, as its old place may be where the mark
        // begins. Shift and Home at position 3 with nothing marked give marks 3 and 0.
        m_cursor_pos = p;
        m_blink_start_time = getTime();
    };

    if (event.KeyInput.Control)
    {
        if (event.KeyInput.Char == L'\\')
        {
            // inputChar() has already reset the marks, broken the lines and sent the event. Going
            // on to the common end would put the old marks back from the local copies.
            inputChar(L'\\');
            return true;
        }
        switch (event.KeyInput.Key)
        {
        case KEY_KEY_A:
            new_mark_begin = 0;
            new_mark_end = len;
            break;
        case KEY_KEY_C:
        case KEY_KEY_X:
            // A password box gives nothing to the clipboard, neither by copy nor by cut. With
            // nothing marked the clipboard keeps what it had.
            if (!m_password_box && m_operator && m_mark_begin != m_mark_end)
            {
                // The desktop clipboard speaks UTF-8.
                m_operator->copyToClipboard(markedTextUtf8().c_str());
                if (event.KeyInput.Key == KEY_KEY_X && isEnabled())
                {
                    // The copy comes before the cut, since the marked text is gone afterwards.
                    // Cutting marks 1 to 3 from "hello" leaves "hlo" with the cursor at 1.
                    const s32 realmbgn = std::min(m_mark_begin, m_mark_end);
                    const s32 realmend = std::max(m_mark_begin, m_mark_end);
                    core::stringw s = Text.subString(0, realmbgn);
                    s.append(Text.subString(realmend, Text.size() - realmend));
                    Text = s;
                    m_cursor_pos = realmbgn;
                    new_mark_begin = 0;
                    new_mark_end = 0;
                    text_changed = true;
                }
            }
            break;
        case KEY_KEY_V:
            if (!isEnabled())
                break;
            if (m_operator)
            {
                const c8* p = m_operator->getTextFromClipboard();
                if (p)
                {
                    const core::stringw pasted = decodeUtf8(p);
                    const s32 realmbgn = std::min(m_mark_begin, m_mark_end);
                    const s32 realmend = std::max(m_mark_begin, m_mark_end);
                    core::stringw s;
                    s32 new_cursor;
                    if (m_mark_begin == m_mark_end)
                    {
                        // Without a mark the text goes in at the cursor: "XY" pasted into "hello"
                        // at 2 gives "heXYllo" and a cursor at 4. With a mark, the pasted text
                        // replaces it.
                        const s32 at = core::clamp(m_cursor_pos, 0, len);
                        s = Text.subString(0, at);
                        s.append(pasted);
                        s.append(Text.subString(at, Text.size() - at));
                        new_cursor = at + (s32)pasted.size();
                    }
                    else
                    {
                        s = Text.subString(0, realmbgn);
                        s.append(pasted);
                        s.append(Text.subString(realmend, Text.size() - realmend));
                        new_cursor = realmbgn + (s32)pasted.size();
                    }
                    // Pasting is all or nothing. With a limit of 10, a text of 8 and 3 pasted
                    // characters would make 11, so the text and the cursor stay as they were.
                    if (m_max == 0 || s.size() <= m_max)
                    {
                        Text = s;
                        m_cursor_pos = new_cursor;
                    }
                }
                new_mark_begin = 0;
                new_mark_end = 0;
                text_changed = true;
            }
            break;
        case KEY_HOME:
            if (m_rtl)
                break;
            if (event.KeyInput.Shift)
            {
                // With Control, Home and End go to the ends of the whole text, not of the line.
                // The mark runs from there to the old cursor, which must be read before it is
                // overwritten.
                new_mark_end = m_cursor_pos;
                new_mark_begin = 0;
                m_cursor_pos = 0;
            }
            else
            {
                m_cursor_pos = 0;
                new_mark_begin = 0;
                new_mark_end = 0;
            }
            break;
        case KEY_END:
            if (m_rtl)
                break;
            if (event.KeyInput.Shift)
            {
                new_mark_begin = m_cursor_pos;
                new_mark_end = len;
                m_cursor_pos = len;
            }
            else
            {
                m_cursor_pos = len;
                new_mark_begin = 0;
                new_mark_end = 0;
            }
            break;
        default:
            // Other combinations with Control are not used up, so OnEvent() hands them to the base
            // class.
            return false;
        }
    }
    else
    {
        switch (event.KeyInput.Key)
        {
        case KEY_END:
        {
            if (m_rtl)
                break;
            // The end of the text is the default; with line tables it is replaced by the end of
            // the cursor's line.
            s32 p = len;
            if (m_word_wrap || m_multi_line)
            {
                const s32 line = getLineFromPos(m_cursor_pos);
                if (line >= 0 && line < (s32)m_broken_text.size())
                {
                    p = m_broken_text_positions[line] + (s32)m_broken_text[line].size();
                    if (p > 0 && p <= len && (Text[p - 1] == L'\r' || Text[p - 1] == L'\n'))
                        p -= 1;
                }
            }
            moveCursorTo(p);
            break;
        }
        case KEY_HOME:
        {
            if (m_rtl)
                break;
            s32 p = 0;
            if (m_word_wrap || m_multi_line)
            {
                const s32 line = getLineFromPos(m_cursor_pos);
                if (line >= 0 && line < (s32)m_broken_text_positions.size())
                    p = m_broken_text_positions[line];
            }
            moveCursorTo(p);
            break;
        }
        case KEY_RETURN:
            // In a multi-line box Return is typed as text and inputChar() does the rest. In a
            // single-line box it changes no text and tells the parent instead.
            if (m_multi_line)
            {
                inputChar(L'\n');
                return true;
            }
            sendGuiEvent(EGET_EDITBOX_ENTER);
            break;
        case KEY_LEFT:
            if (m_rtl)
                break;
            if (event.KeyInput.Shift)
            {
                // The first step with Shift marks from the cursor, and later ones move the end
                // alone: from 4 the marks become 4 and 3, then 4 and 2. At the start of the text
                // the mark stays as it is.
                if (m_cursor_pos > 0)
                {
                    if (m_mark_begin == m_mark_end)
                        new_mark_begin = m_cursor_pos;
                    new_mark_end = m_cursor_pos - 1;
                }
            }
            else
            {
                new_mark_begin = 0;
                new_mark_end = 0;
            }
            if (m_cursor_pos > 0)
                m_cursor_pos--;
            m_blink_start_time = getTime();
            break;
        case KEY_RIGHT:
            if (m_rtl)
                break;
            if (event.KeyInput.Shift)
            {
                // Mirror image of the left key, with `len` as the limit: from 4 the marks become 4
                // and 5. Without Shift the mark goes and the cursor still moves by one.
                if (m_cursor_pos < len)
                {
                    if (m_mark_begin == m_mark_end)
                        new_mark_begin = m_cursor_pos;
                    new_mark_end = m_cursor_pos + 1;
                }
            }
            else
            {
                new_mark_begin = 0;
                new_mark_end = 0;
            }
            if (m_cursor_pos < len)
                m_cursor_pos++;
            m_blink_start_time = getTime();
            break;
        case KEY_UP:
        case KEY_DOWN:
        {
            // With no line above or below to go to in principle, the key is left to the base
            // class.
            if (!(m_multi_line || (m_word_wrap && m_broken_text.size() > 1)))
                return false;
            const bool up = event.KeyInput.Key == KEY_UP;
            const s32 line = getLineFromPos(m_cursor_pos);
            s32 anchor;
            // Taken before the cursor moves, since without a mark the old cursor place is where a
            // new one begins.
            if (m_mark_begin == m_mark_end)
                anchor = m_cursor_pos;
            else
                anchor = up ? std::max(m_mark_begin, m_mark_end) : std::min(m_mark_begin, m_mark_end);
            const s32 target = up ? line - 1 : line + 1;
            // On the first line Up finds no target, and on the last line Down finds none: the
            // cursor then stays, though the marks are still updated below.
            if (line >= 0 && target >= 0 && target < (s32)m_broken_text.size())
            {
                const s32 column = m_cursor_pos - m_broken_text_positions[line];
                const s32 start = m_broken_text_positions[target];
                const s32 target_len = (s32)m_broken_text[target].size();
                // The column is kept where the target line is long enough. From column 7 to a line
                // that starts at 10 and stores 5 characters, the cursor goes to 14. If the fifth
                // is the space for a break, that is just before the break.
                if (target_len < column)
                    m_cursor_pos = start + target_len - 1;
                else
                    m_cursor_pos = start + column;
                // An empty line has no last character: the cursor stays at its start.
                if (m_cursor_pos < start)
                    m_cursor_pos = start;
            }
            if (event.KeyInput.Shift)
            {
                new_mark_begin = anchor;
                new_mark_end = m_cursor_pos;
            }
            else
            {
                new_mark_begin = 0;
                new_mark_end = 0;
            }
            break;
        }
        case KEY_BACK:
        case KEY_DELETE:
        {
            if (!isEnabled() || Text.size() == 0)
                break;
            const bool back = event.KeyInput.Key == KEY_BACK;
            core::stringw s;
            // A mark is removed as a whole by either key. Otherwise, in "abc", Back at 2 gives
            // "ac" with the cursor at 1, and Delete at 1 gives "ac" with the cursor unmoved.
            if (m_mark_begin != m_mark_end)
            {
                const s32 realmbgn = std::min(m_mark_begin, m_mark_end);
                const s32 realmend = std::max(m_mark_begin, m_mark_end);
                s = Text.subString(0, realmbgn);
                s.append(Text.subString(realmend, Text.size() - realmend));
                Text = s;
                m_cursor_pos = realmbgn;
            }
            else if (back)
            {
                if (m_cursor_pos > 0)
                {
                    s = Text.subString(0, m_cursor_pos - 1);
                    s.append(Text.subString(m_cursor_pos, Text.size() - m_cursor_pos));
                    Text = s;
                    --m_cursor_pos;
                }
            }
            else if (m_cursor_pos < (s32)Text.size())
            {
                s = Text.subString(0, m_cursor_pos);
                s.append(Text.subString(m_cursor_pos + 1, Text.size() - m_cursor_pos - 1));
                Text = s;
            }
            if (m_cursor_pos < 0)
                m_cursor_pos = 0;
            if (m_cursor_pos > (s32)Text.size())
                m_cursor_pos = (s32)Text.size();
            m_blink_start_time = getTime();
            new_mark_begin = 0;
            new_mark_end = 0;
            text_changed = true;
            break;
        }
        // These keys insert no text. Returning false lets the event travel on, so Tab and Escape
        // can be handled outside the box.
        case KEY_ESCAPE:
        case KEY_TAB:
        case KEY_SHIFT:
        case KEY_F1:
        case KEY_F2:
        case KEY_F3:
        case KEY_F4:
        case KEY_F5:
        case KEY_F6:
        case KEY_F7:
        case KEY_F8:
        case KEY_F9:
        case KEY_F10:
        case KEY_F11:
        case KEY_F12:
        case KEY_F13:
        case KEY_F14:
        case KEY_F15:
        case KEY_F16:
        case KEY_F17:
        case KEY_F18:
        case KEY_F19:
        case KEY_F20:
        case KEY_F21:
        case KEY_F22:
        case KEY_F23:
        case KEY_F24:
            return false;
        default:
            // Any other key is typed as its character. The return skips the common end, as
            // inputChar() has already done that work.
            inputChar(event.KeyInput.Char);
            return true;
        }
    }

    setTextMarkers(new_mark_begin, new_mark_end);
    if (text_changed)
    {
        breakText();
        sendGuiEvent(EGET_EDITBOX_CHANGED);
    }
    // Needed even after breakText(), which returns before its own clamping in a single-line box.
    // It must come before the scrolling, which relies on a cursor inside the text.
    clampPositions();
    calculateScrollPos();
    return true;
}

// m_mouse_marking links the three events: pressing sets it and fixes m_mark_begin, moving drags
// the end of the mark along, and releasing clears it. The result is true when the box used the
// event.
bool CGUIEditBox::processMouse(const SEvent& event)
{
    const bool focused = Environment && Environment->hasFocus(this);
    switch (event.MouseInput.Event)
    {
    case EMIE_LMOUSE_LEFT_UP:
        if (focused && !m_rtl)
        {
            m_cursor_pos = getCursorPos(event.MouseInput.X, event.MouseInput.Y);
            // The mark takes the release point as its end before the flag is cleared, so it also
            // covers movement since the last move event.
            if (m_mouse_marking)
                setTextMarkers(m_mark_begin, m_cursor_pos);
            m_mouse_marking = false;
            calculateScrollPos();
            return true;
        }
        break;
    case EMIE_MOUSE_MOVED:
        if (m_mouse_marking)
        {
            m_cursor_pos = getCursorPos(event.MouseInput.X, event.MouseInput.Y);
            setTextMarkers(m_mark_begin, m_cursor_pos);
            calculateScrollPos();
            return true;
        }
        break;
    case EMIE_LMOUSE_PRESSED_DOWN:
        // The press that comes before the box has focus already places the cursor. Equal marks
        // show nothing yet, but they fix the point from which a drag will mark.
        if (!focused)
        {
            m_blink_start_time = getTime();
            m_mouse_marking = true;
            m_cursor_pos = getCursorPos(event.MouseInput.X, event.MouseInput.Y);
            setTextMarkers(m_cursor_pos, m_cursor_pos);
            calculateScrollPos();
            return true;
        }
        if (!m_rtl && AbsoluteClippingRect.isPointInside(core::position2d<s32>(event.MouseInput.X, event.MouseInput.Y)))
        {
            m_cursor_pos = getCursorPos(event.MouseInput.X, event.MouseInput.Y);
            // If a drag is still running, its begin is kept and the press extends the mark;
            // otherwise marking starts at the clicked place.
            const s32 new_begin = m_mouse_marking ? m_mark_begin : m_cursor_pos;
            m_mouse_marking = true;
            setTextMarkers(new_begin, m_cursor_pos);
            calculateScrollPos();
            return true;
        }
        break;
    default:
        break;
    }
    return false;
}

// ---- drawing ----

bool CGUIEditBox::isCursorBarShown() const
{
    // hasFocus() takes a pointer to a non-const element, hence the cast; the box is only compared
    // here, not changed.
    const bool focused = Environment && Environment->hasFocus(const_cast<CGUIEditBox*>(this));
    // The bar shows in even seconds since the last reset: visible at 0, hidden at 1, visible at 2.
    // Resetting the start time on a key or click therefore shows it at once.
    return focused && !m_rtl && ((getTime() - m_blink_start_time) % 2 == 0);
}

void CGUIEditBox::draw()
{
    if (!IsVisible)
        return;
    const bool focus = Environment->hasFocus(this);
    IGUISkin* skin = Environment->getSkin();
    if (!skin)
        return;

    // Rebuilt on each drawing from the current absolute rectangle. Mouse and scroll code work with
    // this frame until the next one, so the inset must be the same as in the constructor.
    m_frame_rect = AbsoluteRect;
    if (m_border)
    {
        EGUI_DEFAULT_COLOR col = EGDC_GRAY_EDITABLE;
        if (isEnabled())
            col = focus ? EGDC_FOCUSED_EDITABLE : EGDC_EDITABLE;
        skin->draw3DSunkenPane(this, skin->getColor(col), false, true, m_frame_rect, &AbsoluteClippingRect);
        m_frame_rect.UpperLeftCorner.X += skin->getSize(EGDS_TEXT_DISTANCE_X) + 1;
        m_frame_rect.UpperLeftCorner.Y += skin->getSize(EGDS_TEXT_DISTANCE_Y) + 1;
        m_frame_rect.LowerRightCorner.X -= skin->getSize(EGDS_TEXT_DISTANCE_X) + 1;
        m_frame_rect.LowerRightCorner.Y -= skin->getSize(EGDS_TEXT_DISTANCE_Y) + 1;
    }
    // Text is cut off at the frame, inside the border, as well as at the visible part of the
    // element.
    core::rect<s32> local_clip = m_frame_rect;
    local_clip.clipAgainst(AbsoluteClippingRect);

    IGUIFont* font = activeFont();
    if (font)
    {
        // The skin's font can change without a call to this box, so the font used for the last
        // breaking is compared here.
        if (m_last_break_font != font)
            breakText();

        // A password box is drawn as one line whatever the other flags say, because its
        // m_broken_text holds the mask and not real lines.
        const bool ml = !m_password_box && (m_word_wrap || m_multi_line);
        const s32 realmbgn = std::min(m_mark_begin, m_mark_end);
        const s32 realmend = std::max(m_mark_begin, m_mark_end);
        const s32 hline_start = ml ? getLineFromPos(realmbgn) : 0;
        const s32 hline_count = ml ? getLineFromPos(realmend) - hline_start + 1 : 1;
        const s32 line_count = ml ? (s32)m_broken_text.size() : 1;

        // A disabled box borrows the override colour to draw in grey. The caller's own setting is
        // saved here and put back after the lines, or the box would stay grey once enabled again.
        const bool prev_override = m_override_color_enabled;
        const video::SColor prev_color = m_override_color;

        core::stringw* txt_line = &Text;
        s32 start_pos = 0;

        if (Text.size())
        {
            if (!isEnabled() && !m_override_color_enabled)
            {
                m_override_color_enabled = true;
                m_override_color = skin->getColor(EGDC_GRAY_TEXT);
            }
            for (s32 i = 0; i < line_count; ++i)
            {
                setTextRect(i);
                // A line that shares no area with the visible frame is skipped before its text is
                // prepared.
                core::rect<s32> c = local_clip;
                c.clipAgainst(m_current_text_rect);
                if (!c.isValid())
                    continue;

                if (m_password_box)
                {
                    if (m_broken_text.size() != 1)
                    {
                        m_broken_text.clear();
                        m_broken_text.push_back(core::stringw());
                    }
                    // Comparing lengths is enough: the masked line is one repeated character, so
                    // another text of the same length looks the same.
                    if (m_broken_text[0].size() != Text.size())
                    {
                        m_broken_text[0] = Text;
                        for (u32 q = 0; q < Text.size(); ++q)
                            m_broken_text[0][q] = m_password_char;
                    }
                    txt_line = &m_broken_text[0];
                    start_pos = 0;
                }
                else
                {
                    txt_line = ml ? &m_broken_text[i] : &Text;
                    start_pos = ml ? m_broken_text_positions[i] : 0;
                }

                const video::SColor text_color =
                    m_override_color_enabled ? m_override_color : skin->getColor(EGDC_BUTTON_TEXT);
                if (m_rtl && translations)
                {
                    // The reordering service reuses one buffer: copy before drawing.
                    const core::stringw shown(translations->fribidize(txt_line->c_str()));
                    font->draw(shown, m_current_text_rect, text_color, false, true, &local_clip);
                }
                else
                    font->draw(*txt_line, m_current_text_rect, text_color, false, true, &local_clip);

                if (focus && m_mark_begin != m_mark_end && i >= hline_start && i < hline_start + hline_count)
                {
                    // Start and end of the highlight in pixels from the left of the line. They
                    // stay 0 and the full width on a line between the first and the last marked
                    // one.
                    s32 mbegin = 0, mend = 0;
                    const s32 line_start_pos = start_pos;
                    if (i == hline_start)
                    {
                        // On the first marked line the highlight begins after the width of the
                        // unmarked text, plus the kerning between the letters on both sides of the
                        // edge. A null pointer stands for a missing neighbour at either end of the
                        // line.
                        const s32 before = core::clamp(realmbgn - line_start_pos, 0, (s32)txt_line->size());
                        const core::stringw s = txt_line->subString(0, before);
                        mbegin = (s32)font->getDimension(s.c_str()).Width;
                        const wchar_t* this_letter = before < (s32)txt_line->size() ? &(*txt_line)[before] : nullptr;
                        const wchar_t* prev_letter = before > 0 ? &(*txt_line)[before - 1] : nullptr;
                        mbegin += font->getKerningWidth(this_letter, prev_letter);
                    }
                    if (i == hline_start + hline_count - 1)
                    {
                        const s32 before = core::clamp(realmend - line_start_pos, 0, (s32)txt_line->size());
                        mend = (s32)font->getDimension(txt_line->subString(0, before).c_str()).Width;
                    }
                    else
                        mend = (s32)font->getDimension(txt_line->c_str()).Width;

                    core::rect<s32> mark_rect = m_current_text_rect;
                    mark_rect.UpperLeftCorner.X += mbegin;
                    // The left edge already includes `mbegin`, so it is taken off again: from a
                    // line at 100 with 20 and 50, the rectangle runs from 120 to 150.
                    mark_rect.LowerRightCorner.X = mark_rect.UpperLeftCorner.X + mend - mbegin;
                    skin->draw2DRectangle(this, skin->getColor(EGDC_HIGH_LIGHT), mark_rect, &local_clip);

                    const s32 from = core::clamp(realmbgn - line_start_pos, 0, (s32)txt_line->size());
                    const s32 to = core::clamp(realmend - line_start_pos, 0, (s32)txt_line->size());
                    const s32 first = i == hline_start ? from : 0;
                    const s32 last = i == hline_start + hline_count - 1 ? to : (s32)txt_line->size();
                    if (last > first)
                    {
                        // The highlight is painted over text that was already drawn, so the marked
                        // part is drawn once more on top in the highlight text colour.
                        const core::stringw marked = txt_line->subString(first, last - first);
                        font->draw(marked, mark_rect,
                                   m_override_color_enabled ? m_override_color
                                                            : skin->getColor(EGDC_HIGH_LIGHT_TEXT),
                                   false, true, &local_clip);
                    }
                }
            }
            m_override_color_enabled = prev_override;
            m_override_color = prev_color;
        }

        // The cursor bar.
        s32 cursor_line = 0;
        // With line tables the cursor's own line is looked up, as the loop ended on another one. A
        // single-line box keeps the line the loop left behind, so a masked text is measured by its
        // mask characters.
        if (m_word_wrap || m_multi_line)
        {
            cursor_line = getLineFromPos(m_cursor_pos);
            if (cursor_line >= 0 && cursor_line < (s32)m_broken_text.size())
            {
                txt_line = &m_broken_text[cursor_line];
                start_pos = m_broken_text_positions[cursor_line];
            }
        }
        const s32 before = core::clamp(m_cursor_pos - start_pos, 0, (s32)txt_line->size());
        const s32 charcursorpos = (s32)font->getDimension(txt_line->subString(0, before).c_str()).Width;
        if (isCursorBarShown())
        {
            // The loop left the rectangle on the last line it placed, so it is set again for the
            // cursor's line. The bar is 2 pixels wide around the boundary: a line at 10 with 30
            // pixels before the cursor gives 39 to 41.
            setTextRect(cursor_line);
            const s32 x = m_current_text_rect.UpperLeftCorner.X + charcursorpos - 1;
            core::rect<s32> bar(x, m_current_text_rect.UpperLeftCorner.Y, x + 2,
                                m_current_text_rect.LowerRightCorner.Y);
            Environment->getVideoDriver()->draw2DRectangle(video::SColor(255, 0, 0, 0), bar);
        }
    }
    // Children come last and therefore lie over the text and the cursor.
    IGUIElement::draw();
}

// ---- attributes ----

void CGUIEditBox::serializeAttributes(io::IAttributes* out, io::SAttributeReadWriteOptions* options) const
{
    // The names and types used here must match those read in deserializeAttributes(), or a stored
    // setting is not found again.
    out->addBool("OverrideColorEnabled", m_override_color_enabled);
    out->addColor("OverrideColor", m_override_color);
    out->addInt("MaxChars", (s32)m_max);
    out->addBool("WordWrap", m_word_wrap);
    out->addBool("MultiLine", m_multi_line);
    out->addBool("AutoScroll", m_auto_scroll);
    out->addBool("PasswordBox", m_password_box);
    // The mask character is stored as a string of one character; reading takes the first character
    // back out.
    core::stringw ch = L" ";
    ch[0] = m_password_char;
    out->addString("PasswordChar", ch.c_str());
    out->addEnum("HTextAlign", m_halign, GUIAlignmentNames);
    out->addEnum("VTextAlign", m_valign, GUIAlignmentNames);
    IGUIEditBox::serializeAttributes(out, options);
}

void CGUIEditBox::deserializeAttributes(io::IAttributes* in, io::SAttributeReadWriteOptions* options)
{
    IGUIEditBox::deserializeAttributes(in, options);
    setOverrideColor(in->getAttributeAsColor("OverrideColor"));
    // Must follow setOverrideColor(), which switches the colour on. In the opposite order a stored
    // "off" would be lost.
    enableOverrideColor(in->getAttributeAsBool("OverrideColorEnabled"));
    setMax((u32)in->getAttributeAsInt("MaxChars"));
    setWordWrap(in->getAttributeAsBool("WordWrap"));
    setMultiLine(in->getAttributeAsBool("MultiLine"));
    setAutoScroll(in->getAttributeAsBool("AutoScroll"));
    const core::stringw ch = in->getAttributeAsStringW("PasswordChar");
    // Comes after wrapping and multi-line are set, because a password box turns both off. An empty
    // stored string gives '*' as the mask.
    setPasswordBox(in->getAttributeAsBool("PasswordBox"), ch.size() ? ch[0] : L'*');
    setTextAlignment((EGUI_ALIGNMENT)in->getAttributeAsEnumeration("HTextAlign", GUIAlignmentNames),
                     (EGUI_ALIGNMENT)in->getAttributeAsEnumeration("VTextAlign", GUIAlignmentNames));
}
