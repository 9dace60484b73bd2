// LayoutManager: reading coordinates, resolving them, and lining up rows of widgets.
#include "guiengine/layout_manager.hpp"

#include "graphics/irr_driver.hpp"
#include "guiengine/abstract_top_level_container.hpp"
#include "guiengine/engine.hpp"
#include "guiengine/widget.hpp"
#include "io/file_manager.hpp"
#include "utils/translation.hpp"

#include <algorithm>
#include <cerrno>
#include <climits>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <iostream>

namespace GUIEngine
{
namespace
{
/** Positions and sizes are kept far inside the int range, so that sums of absurd values from a
 *  broken screen file cannot overflow. */
const double LIMIT = 1.0e9;

// Casts toward zero: 7.9 gives 7 and -7.9 gives -7. The limits are tested before the cast because
// converting a double outside the range of int is undefined behaviour.
int fit(double v)
{
    // NaN is the one value that differs from itself. It would pass both limit tests below and
    // reach the cast, so it is caught first.
    if (!(v == v))
        return 0; // not a number
    if (v > LIMIT)
        return (int)LIMIT;
    if (v < -LIMIT)
        return (int)-LIMIT;
    return (int)v;
}
} // namespace

// Fills lines greedily, word by word. The font must not be null. A run of spaces counts as one,
// since words are rejoined with a single space, and a word wider than `width` stays whole on its
// own line. With words 40 wide, spaces 10 wide and a width of 100, three words need 2 lines: two
// take 90, a third would make 140. Empty text counts as one line.
int LayoutManager::wrappedLineCount(irr::gui::IGUIFont* font, const irr::core::stringw& text, int width)
{
    int lines = 1;
    irr::core::stringw line, word;
    // Runs one step past the last character, so that the end of the text completes the last word
    // just as a space does.
    for (irr::u32 i = 0; i <= text.size(); i++)
    {
        const bool end = i == text.size();
        if (!end && text[i] != L' ' && text[i] != L'\n')
        {
            word += text[i];
            continue;
        }
        if (!word.empty())
        {
            // The joined line is measured as a whole here, while `wrapForDisplay` adds up the
            // widths of its pieces.
            const irr::core::stringw longer = line.empty() ? word : line + L" " + word;
            if (!line.empty() && (int)font->getDimension(longer.c_str()).Width > width)
            {
                lines++;
                line = word;
            }
            else
                line = longer;
        }
        word = L"";
        // A line break in the text starts a new line.
        if (!end && text[i] == L'\n')
        {
            // The word before the break was already placed above, so only the new line is left to
            // open. Each break counts: "a\n\nb" gives 3 lines.
            lines++;
            line = L"";
        }
    }
    return lines;
}

// Measures each piece between spaces, line breaks and soft hyphens (U+00AD) and keeps the largest
// width; 0 for empty text. `showsWhole` uses it to reject text that has a piece too wide for the
// area, which line counting alone would not notice.
int LayoutManager::widestWord(irr::gui::IGUIFont* font, const irr::core::stringw& text)
{
    int widest = 0;
    irr::core::stringw word;
    for (irr::u32 i = 0; i <= text.size(); i++)
    {
        if (i == text.size() || text[i] == L' ' || text[i] == L'\u00AD' || text[i] == L'\n')
        {
            widest = std::max(widest, (int)font->getDimension(word.c_str()).Width);
            word = L"";
        }
        else
            word += text[i];
    }
    return widest;
}

bool LayoutManager::showsWhole(irr::gui::IGUIFont* font, const irr::core::stringw& text, int width, int height,
                               bool wraps)
{
    // The height of a line comes from a fixed letter, so it does not depend on the text being
    // tested.
    const int line_h = (int)font->getDimension(L"X").Height;
    if ((int)font->getDimension(text.c_str()).Width <= width)
        return line_h <= height;
    return wraps && widestWord(font, text) <= width && wrappedLineCount(font, text, width) * line_h <= height;
}

// Wraps each paragraph separately and joins the resulting lines with line breaks. With a null font
// every measured width is 0, and with a width of 0 or less the limit is off; in both cases only
// the breaks already in the text remain.
irr::core::stringw LayoutManager::wrapForDisplay(irr::gui::IGUIFont* font, const irr::core::stringw& text, int width)
{
    // The engine's static text breaks a line when the widths of its words and spaces, measured one
    // by one, add up to more than its width: the same sums here, so that it never breaks again.
    auto measure = [font](const irr::core::stringw& t) { return font ? (int)font->getDimension(t.c_str()).Width : 0; };
    irr::core::stringw shown;
    bool first = true;
    irr::u32 start = 0;
    // The comparison includes the end of the text, so that empty text still makes one line and a
    // trailing line break keeps the empty line after it.
    while (start <= text.size())
    {
        irr::u32 end = start;
        while (end < text.size() && text[end] != L'\n')
            end++;
        std::vector<irr::core::stringw> lines;
        irr::core::stringw line, word, space;
        int length = 0;
        // The step at `end` supplies a zero character, which completes the paragraph's last word
        // without adding a space.
        for (irr::u32 i = start; i <= end; i++)
        {
            const wchar_t c = i < end ? text[i] : L'\0';
            if (c != L' ' && c != L'\0')
            {
                word += c;
                continue;
            }
            // Spaces are held back until a word follows them. Leading and repeated spaces are thus
            // kept within a line, while those at a wrap or at the end of a paragraph are dropped.
            if (!word.empty())
            {
                const int word_width = measure(word);
                const int space_width = measure(space);
                // `length > 0` keeps a first word that is too wide on the current line; without it
                // an empty line would come before it. With words of 40, spaces of 10 and a width
                // of 100, the second word gives 40 + 10 + 40 = 90 and stays, and the third gives
                // 140 and starts a new line.
                if (width > 0 && length > 0 && length + space_width + word_width > width)
                {
                    lines.push_back(line);
                    line = word;
                    length = word_width;
                }
                else
                {
                    line += space;
                    line += word;
                    length += space_width + word_width;
                }
                word = L"";
                space = L"";
            }
            if (c == L' ')
                space += c;
        }
        // Added even when empty, so that blank paragraphs keep their line.
        lines.push_back(line);
        // Done only once the line breaks are settled, because the wrapping above works on the text
        // in its stored order.
        if (translations)
            lines = translations->fribidizeLines(lines);
        for (const irr::core::stringw& l : lines)
        {
            // `first` spans all paragraphs, so a break goes between any two lines but not before
            // the first one.
            if (!first)
                shown += L"\n";
            shown += l;
            first = false;
        }
        // Steps over the line break itself. After the last paragraph this gives size + 1, which
        // ends the loop.
        start = end + 1;
    }
    return shown;
}

// The strict reader: null, empty text, "12px" or a number outside the int range gives a warning
// and 0. A valid value is still held at the limit of `fit`, so "2000000000" returns 1000000000.
int LayoutManager::atoi_p(const char* val)
{
    const char* text = val ? val : "";
    char* end = nullptr;
    // `strtol` sets errno on overflow but does not clear it on success, so an old ERANGE would
    // make a good number look invalid.
    errno = 0;
    const long value = std::strtol(text, &end, 10);
    // Digits must be there, the whole text must be used and the value must fit.
    bool ok = end != text && *end == '\0' && errno != ERANGE && value >= INT_MIN && value <= INT_MAX;
    if (ok)
    {
        // strtol accepts a sign without digits only when it reads nothing; make sure a digit came.
        const char* p = text;
        while (*p == ' ' || *p == '\t' || *p == '\n' || *p == '\r' || *p == '\f' || *p == '\v')
            p++;
        if (*p == '+' || *p == '-')
            p++;
        ok = *p >= '0' && *p <= '9';
    }
    if (!ok)
    {
        std::cerr << "[LayoutManager] WARNING: Invalid value '" << text
                  << "' found in XML file where integer was expected" << std::endl;
        return 0;
    }
    return fit((double)value);
}

// The lenient reader: "50%" writes 50 to `percentage`, "-20" writes -20 to `absolute`, and other
// text after the digits is ignored. Just one output is written, and neither when there is no
// number, so callers preset both with a marker value to see which one came.
bool LayoutManager::convertToCoord(std::string& x, int* absolute, int* percentage)
{
    const char* text = x.c_str();
    const char* p = text;
    while (*p == ' ' || *p == '\t' || *p == '\n' || *p == '\r' || *p == '\f' || *p == '\v')
        p++;
    const char* digits = p;
    if (*digits == '+' || *digits == '-')
        digits++;
    // Words such as "fit" and "font", and empty text, end here; for sizes `readCoords` then falls
    // back on the icon or the text.
    if (*digits < '0' || *digits > '9')
        return false;
    errno = 0;
    // Absurdly large numbers are held at the limit.
    const int value = fit((double)std::strtol(text, nullptr, 10));
    if (!x.empty() && x[x.size() - 1] == '%')
        *percentage = value;
    else
        *absolute = value;
    return true;
}

namespace
{
// A missing property and an empty one look the same to the callers.
std::string prop(const Widget* w, Property p)
{
    auto it = w->m_properties.find(p);
    return it == w->m_properties.end() ? std::string() : it->second;
}

/** Text sizes are measured for these kinds even without text: their height is one line. */
bool measuresEmptyText(WidgetType t)
{
    return t == WT_SPINNER || t == WT_BUTTON || t == WT_CHECKBOX || t == WT_LABEL || t == WT_TEXTBOX;
}

/** The inner area of a parent: its rectangle, less the padding of a division with a drawn box. */
void innerArea(const Widget* parent, int* x, int* y, int* w, int* h)
{
    // Stays 0 for all but boxed divisions. With the default of 15, a box at (10, 10) of 200 by 100
    // has its inner area at (25, 25) with 170 by 70. The inner size can come out negative for a
    // small box, so callers must handle that.
    int p = 0;
    if (parent->m_type == WT_DIV && parent->m_show_bounding_box)
    {
        const std::string padding = prop(parent, PROP_PADDING);
        p = padding.empty() ? 15 : fit((double)std::strtol(padding.c_str(), nullptr, 10));
    }
    *x = fit((double)parent->m_x + p);
    *y = fit((double)parent->m_y + p);
    *w = fit((double)parent->m_w - 2.0 * p);
    *h = fit((double)parent->m_h - 2.0 * p);
}
} // namespace

// Turns the text properties into the numeric `m_absolute_*`, `m_absolute_reverse_*` and
// `m_relative_*` fields that `applyCoords` resolves later. Children must have been read before,
// since "fit" adds up their sizes. A field with no usable property is left as it was.
void LayoutManager::readCoords(Widget* self)
{
    std::string x = prop(self, PROP_X), y = prop(self, PROP_Y);
    std::string width = prop(self, PROP_WIDTH), height = prop(self, PROP_HEIGHT);

    // INT_MAX marks "not written", because negative coordinates are meaningful. It cannot come
    // from the text, as `fit` stops at one billion.
    int abs = INT_MAX, pct = INT_MAX;
    if (convertToCoord(x, &abs, &pct))
    {
        // A negative number counts back from the far edge: "-20" is stored as a reverse distance
        // of 20. A negative percentage is ignored.
        if (abs != INT_MAX && abs >= 0)
            self->m_absolute_x = abs;
        else if (abs != INT_MAX && abs < 0)
            self->m_absolute_reverse_x = -abs;
        else if (pct != INT_MAX && pct >= 0)
            self->m_relative_x = (float)pct;
    }
    // Without this reset, x = "10" with y = "50%" would leave 10 in `abs`, and y would be taken as
    // 10 pixels.
    abs = INT_MAX;
    pct = INT_MAX;
    if (convertToCoord(y, &abs, &pct))
    {
        if (abs != INT_MAX && abs >= 0)
            self->m_absolute_y = abs;
        else if (abs != INT_MAX && abs < 0)
            self->m_absolute_reverse_y = -abs;
        else if (pct != INT_MAX && pct >= 0)
            self->m_relative_y = (float)pct;
    }

    // Natural size of the icon.
    int icon_w = -1, icon_h = -1;
    const std::string icon = prop(self, PROP_ICON);
    // If the icon cannot be loaded its size stays -1, and the sizes below fall back on the text.
    if (!icon.empty() && irr_driver && file_manager)
    {
        irr::video::ITexture* texture =
            irr_driver->getTexture(file_manager->getDataDir() + "/" + icon, false, false, true);
        if (texture)
        {
            icon_w = (int)texture->getSize().Width;
            icon_h = (int)texture->getSize().Height;
        }
    }

    // Natural size of the text.
    int label_w = -1, label_h = -1;
    irr::gui::IGUIFont* font = self->m_title_font ? getTitleFont() : getFont();
    if (font)
    {
        if (!self->m_text.empty())
        {
            const irr::core::dimension2du d = font->getDimension(self->m_text.c_str());
            label_w = fit((double)d.Width + self->getWidthNeededAroundLabel());
            label_h = fit((double)d.Height + self->getHeightNeededAroundLabel());
        }
        else if (measuresEmptyText(self->m_type))
        {
            // Only the height is known here; `label_w` stays -1, so empty text gives no natural
            // width.
            label_h = (int)font->getDimension(L"X").Height + self->getHeightNeededAroundLabel();
        }
    }

    // Sizes fitted to the children.
    if (width == "fit" || height == "fit")
    {
        // Only children with an absolute size count, as a percentage depends on the parent size
        // being sought.
        const std::string layout = prop(self, PROP_LAYOUT);
        double sum_w = 0, sum_h = 0;
        int max_w = -1, max_h = -1;
        for (unsigned int i = 0; i < self->m_children.size(); i++)
        {
            const Widget* child = self->m_children[i];
            if (child->m_absolute_w >= 0)
            {
                sum_w += child->m_absolute_w;
                if (child->m_absolute_w > max_w)
                    max_w = child->m_absolute_w;
            }
            if (child->m_absolute_h >= 0)
            {
                sum_h += child->m_absolute_h;
                if (child->m_absolute_h > max_h)
                    max_h = child->m_absolute_h;
            }
        }
        // Along a row the sizes add up; across it the largest counts. Children of 100 by 30 and 50
        // by 40 give 150 by 40 in a horizontal row, 100 by 70 in a vertical one and 100 by 40
        // without a row.
        int fit_w = max_w, fit_h = max_h;
        if (layout == "horizontal-row")
            fit_w = fit(sum_w);
        else if (layout == "vertical-row")
            fit_h = fit(sum_h);
        if (width == "fit")
            self->m_absolute_w = fit_w;
        if (height == "fit")
            self->m_absolute_h = fit_h;
    }

    if (width == "font")
    {
        self->m_absolute_w = getFontHeight();
    }
    else
    {
        // -1 is enough as a marker here, since negative sizes are ignored. The order is a written
        // number, then the icon, then the text. "fit" is not a number, so the size of an icon or
        // text replaces the fitted one when there is any.
        abs = -1;
        pct = -1;
        if (convertToCoord(width, &abs, &pct))
        {
            if (abs >= 0)
                self->m_absolute_w = abs;
            else if (pct >= 0)
                self->m_relative_w = (float)pct;
        }
        else if (icon_w >= 0)
            self->m_absolute_w = icon_w;
        else if (label_w >= 0)
            self->m_absolute_w = label_w;
    }

    if (height == "font")
    {
        self->m_absolute_h = getFontHeight();
    }
    else
    {
        // Unlike the width, the height adds icon and text together: an icon 64 high with a label
        // of 20 gives 84.
        abs = -1;
        pct = -1;
        if (convertToCoord(height, &abs, &pct))
        {
            if (abs >= 0)
                self->m_absolute_h = abs;
            else if (pct >= 0)
                self->m_relative_h = (float)pct;
        }
        else if (icon_h >= 0 && label_h >= 0)
            self->m_absolute_h = fit((double)icon_h + label_h);
        else if (icon_h >= 0)
            self->m_absolute_h = icon_h;
        else if (label_h >= 0)
            self->m_absolute_h = label_h;
    }
}

// Works from the innermost divisions outwards, so that a division with a "fit" size finds its
// children already measured. Only divisions are descended into.
void LayoutManager::recursivelyReadCoords(PtrVector<Widget>& widgets)
{
    for (unsigned int i = 0; i < widgets.size(); i++)
    {
        if (widgets[i]->m_type == WT_DIV)
            recursivelyReadCoords(widgets[i]->m_children);
    }
    for (unsigned int i = 0; i < widgets.size(); i++)
        readCoords(widgets[i]);
}

// Resolves position, then size, then shrinks to the area and finally applies the caps. The parent
// must already have its final rectangle; without a parent the area is the whole top-level
// container.
void LayoutManager::applyCoords(Widget* self, AbstractTopLevelContainer* top_level, Widget* parent)
{
    int x = 0, y = 0, w = 0, h = 0;
    if (parent)
        innerArea(parent, &x, &y, &w, &h);
    else if (top_level)
    {
        w = top_level->getWidth();
        h = top_level->getHeight();
    }
    // A parent without size (or padded to nothing) offers no room, never negative room.
    if (w < 0)
        w = 0;
    if (h < 0)
        h = 0;

    // The absolute distance wins over the reverse one, and that over the percentage; with none set
    // `m_x` is kept. In an area at 100 that is 400 wide, "-20" gives 480 and "25%" gives 200.
    if (self->m_absolute_x >= 0)
        self->m_x = fit((double)x + self->m_absolute_x);
    else if (self->m_absolute_reverse_x >= 0)
        self->m_x = fit((double)x + w - self->m_absolute_reverse_x);
    else if (self->m_relative_x > -1)
        self->m_x = fit(x + w * self->m_relative_x / 100.0f);

    if (self->m_absolute_y >= 0)
        self->m_y = fit((double)y + self->m_absolute_y);
    else if (self->m_absolute_reverse_y >= 0)
        self->m_y = fit((double)y + h - self->m_absolute_reverse_y);
    else if (self->m_relative_y > -1)
        self->m_y = fit(y + h * self->m_relative_y / 100.0f);

    // Relative sizes are rounded to the nearest pixel, while relative positions are cut: 33% of 50
    // is a size of 17 but an offset of 16.
    if (self->m_absolute_w >= 0)
        self->m_w = self->m_absolute_w;
    else if (self->m_relative_w > -1)
        self->m_w = fit(std::floor(w * self->m_relative_w / 100.0f + 0.5f));

    if (self->m_absolute_h >= 0)
        self->m_h = self->m_absolute_h;
    else if (self->m_relative_h > -1)
        self->m_h = fit(std::floor(h * self->m_relative_h / 100.0f + 0.5f));

    // Shrinks in proportion: 200 by 100 in an area 50 high becomes 100 by 50. `h` is at least 0
    // here, so `m_h` is above 0 and the division is valid. Only the size is compared, so a widget
    // with an offset can still reach past the area.
    if (self->m_h > h)
    {
        const float factor = (float)h / (float)self->m_h;
        self->m_w = fit(self->m_w * factor);
        self->m_h = fit(self->m_h * factor);
    }
    // Tests the width left after the height step. This step never enlarges the height, so the
    // first fit still holds.
    if (self->m_w > w)
    {
        const float factor = (float)w / (float)self->m_w;
        self->m_w = fit(self->m_w * factor);
        // Labels and bubbles wrap their text instead of shrinking in height.
        if (self->m_type != WT_LABEL && self->m_type != WT_BUBBLE)
            self->m_h = fit(self->m_h * factor);
    }

    // Caps do not keep the aspect ratio; a negative cap counts as none.
    const std::string max_width = prop(self, PROP_MAX_WIDTH);
    if (!max_width.empty())
    {
        int cap = atoi_p(max_width.c_str());
        if (cap < 0)
            cap = 0;
        if (cap < self->m_w)
            self->m_w = cap;
    }
    const std::string max_height = prop(self, PROP_MAX_HEIGHT);
    if (!max_height.empty())
    {
        int cap = atoi_p(max_height.c_str());
        if (cap < 0)
            cap = 0;
        if (cap < self->m_h)
            self->m_h = cap;
    }
}

// Two full passes, because they run in opposite directions: reading needs the children before
// their parents, placing needs the parents before their children.
void LayoutManager::calculateLayout(PtrVector<Widget>& widgets, AbstractTopLevelContainer* top_level)
{
    recursivelyReadCoords(widgets);
    doCalculateLayout(widgets, top_level, nullptr);
}

namespace
{
/** The cross-axis position of one child of a row, from its "align" or its own coordinate. */
void alignCrossAxis(Widget* child, bool horizontal, bool proportional, int area_pos, int area_size)
{
    // The child's size across the row must be final, since centring and far alignment use it. In
    // an area at 100 of size 200, a child of 50 goes to 175 with "center" and to 250 with "bottom"
    // or "right". An unknown word only gives a warning, and the position from `applyCoords` stays;
    // `proportional` just selects the wording.
    const std::string align = prop(child, PROP_ALIGN);
    int& pos = horizontal ? child->m_y : child->m_x;
    const int size = horizontal ? child->m_h : child->m_w;
    const char* first = horizontal ? "top" : "left";
    const char* last = horizontal ? "bottom" : "right";
    if (align == first)
        pos = area_pos;
    else if (align == "center")
        pos = fit((double)area_pos + area_size / 2 - size / 2);
    else if (align == last)
        pos = fit((double)area_pos + area_size - size);
    else if (!align.empty())
    {
        if (proportional)
            std::cerr << "/!\\ Warning /!\\ : alignment  '" << align << "' is unknown (widget '"
                      << child->getID()
                      << (horizontal ? "', in a horiozntal-row layout)" : "', in a vertical-row layout)")
                      << std::endl;
        else
            std::cerr << "/!\\ Warning /!\\ : alignment  '" << align << "' is unknown in widget "
                      << child->getID() << std::endl;
    }
    else
    {
        const std::string coord = prop(child, horizontal ? PROP_Y : PROP_X);
        if (!coord.empty() && coord[coord.size() - 1] == '%')
        {
            // The sign is cut off because `atoi_p` accepts nothing after the digits. "25%" in an
            // area at 100 of size 200 gives 150.
            const int number = LayoutManager::atoi_p(coord.substr(0, coord.size() - 1).c_str());
            pos = fit(number / 100.0f * area_size + area_pos);
        }
        else if (!coord.empty())
            pos = fit((double)area_pos + LayoutManager::atoi_p(coord.c_str()));
        else
            pos = area_pos;
    }
}

// Places the children one after another, replacing their positions from `applyCoords`. Children
// without a proportion keep their size; the others share what is left. In a row 400 wide with one
// fixed child of 100 and proportions 1 and 2, the remaining 300 is split into 100 and 200.
void layoutRow(PtrVector<Widget>& children, Widget* parent, bool horizontal)
{
    int ax, ay, aw, ah;
    innerArea(parent, &ax, &ay, &aw, &ah);
    double left = horizontal ? aw : ah;
    unsigned short total = 0;
    // A pass of its own, because the first share can only be worked out once the total and the
    // remaining space are known.
    for (unsigned int i = 0; i < children.size(); i++)
    {
        Widget* child = children[i];
        const std::string proportion = prop(child, PROP_PROPORTION);
        if (!proportion.empty())
            total = (unsigned short)(total + LayoutManager::atoi_p(proportion.c_str()));
        else
            left -= horizontal ? child->m_w : child->m_h;
    }
    // The fixed children keep their sizes and run past the area; those with a proportion end up
    // with the minimum of 1.
    if (left < 0)
    {
        std::cerr << "[LayoutManager] WARNING: statically sized widgets took all the place!!" << std::endl;
        left = 0;
    }
    const int left_space = fit(left);

    double cursor = horizontal ? ax : ay;
    for (unsigned int i = 0; i < children.size(); i++)
    {
        Widget* child = children[i];
        const std::string proportion = prop(child, PROP_PROPORTION);
        if (!proportion.empty())
        {
            char* end = nullptr;
            long value = std::strtol(proportion.c_str(), &end, 10);
            if (end == proportion.c_str())
            {
                std::cerr << "/!\\ Warning /!\\ : proportion  '" << proportion
                          << "' is not a number for widget " << child->getID() << std::endl;
                value = 1;
            }
            // Proportions that add up to nothing share nothing (each child then gets the minimum).
            const float fraction = total ? (float)value / (float)total : 0.0f;
            int& main_pos = horizontal ? child->m_x : child->m_y;
            int& main_size = horizontal ? child->m_w : child->m_h;
            main_pos = fit(cursor);
            alignCrossAxis(child, horizontal, true, horizontal ? ay : ax, horizontal ? ah : aw);
            main_size = fit(left_space * fraction);
            const std::string max_text = prop(child, horizontal ? PROP_MAX_WIDTH : PROP_MAX_HEIGHT);
            if (!max_text.empty())
            {
                // Space cut off by a cap is not given to the other children: the cursor advances
                // by the capped size, so the rest stays free at the end of the row.
                const int cap = LayoutManager::atoi_p(max_text.c_str());
                if (cap < main_size)
                    main_size = cap;
            }
            // Keeps a shared size from being zero or negative, which would also move the cursor
            // backwards. `snprintf` cuts a message that is too long for the buffer.
            if (main_size < 1)
            {
                char line[512];
                std::snprintf(
                    line, sizeof(line),
                    horizontal ? "WARNING: widget '%s' has a width of %i (left_space = %i, fraction = %f, "
                                 "max_width = %s)"
                               : "WARNING: widget '%s' has a height of %i (left_space = %i, fraction = %f, "
                                 "max_width = %s)",
                    child->getID().c_str(), main_size, left_space, fraction,
                    prop(child, PROP_MAX_WIDTH).c_str());
                std::cerr << line << std::endl;
                main_size = 1;
            }
            cursor += main_size;
        }
        else
        {
            (horizontal ? child->m_x : child->m_y) = fit(cursor);
            alignCrossAxis(child, horizontal, false, horizontal ? ay : ax, horizontal ? ah : aw);
            cursor += horizontal ? child->m_w : child->m_h;
        }
    }
}
} // namespace

// Sizes the widgets, arranges them if the parent is a row, and only then goes down into divisions.
// The top level has no parent and so no row arrangement.
void LayoutManager::doCalculateLayout(PtrVector<Widget>& widgets, AbstractTopLevelContainer* top_level,
                                      Widget* parent)
{
    // Must come before `layoutRow`, which takes the fixed children's sizes and every child's cross
    // size from here.
    for (unsigned int i = 0; i < widgets.size(); i++)
        applyCoords(widgets[i], top_level, parent);

    if (parent)
    {
        const std::string layout = prop(parent, PROP_LAYOUT);
        if (layout == "horizontal-row")
            layoutRow(widgets, parent, true);
        else if (layout == "vertical-row")
            layoutRow(widgets, parent, false);
        else if (!layout.empty())
            std::cerr << "Unknown layout name : " << layout << std::endl;
    }

    // Comes last because a row can move and resize a division; descending earlier would place its
    // children in an outdated rectangle.
    for (unsigned int i = 0; i < widgets.size(); i++)
    {
        if (widgets[i]->m_type == WT_DIV)
            doCalculateLayout(widgets[i]->m_children, top_level, widgets[i]);
    }
}
} // namespace GUIEngine
