// LayoutManager: turns the layout attributes of a widget tree into pixel rectangles.
#pragma once

#include "utils/ptr_vector.hpp"

#include <irrString.h>

#include <string>
#include <vector>

namespace irr
{
namespace gui
{
class IGUIFont;
}
} // namespace irr

namespace GUIEngine
{
class AbstractTopLevelContainer;
class Widget;

/**
 * Lays out the widgets of a screen or dialog. Each widget's "x", "y", "width" and "height" are read
 * (pixels, percentages, "fit", "font", or the natural size of its icon or text) and resolved
 * against its parent's inner area; divisions with a "layout" line their children up in a
 * horizontal or vertical row where fixed sizes come first and proportions share the rest. Problems
 * in the attributes are reported on standard error and the layout goes on with a fallback.
 */
class LayoutManager
{
public:
    /** The strict integer reading: the whole text must be a decimal integer; anything else is
     *  reported and read as 0. */
    static int atoi_p(const char* val);
    /** Reads a leading integer into `absolute`, or into `percentage` when the text ends with "%";
     *  false (nothing written) when the text does not begin with a number. */
    static bool convertToCoord(std::string& x, int* absolute, int* percentage);

    /** Reads one widget's coordinates and natural size. */
    static void readCoords(Widget* self);
    /** Reads a list and everything below it, children before their parents. */
    static void recursivelyReadCoords(PtrVector<Widget>& widgets);
    /** Resolves one widget's coordinates against its parent's inner area (or the container). */
    static void applyCoords(Widget* self, AbstractTopLevelContainer* top_level, Widget* parent);

    /** Lays out a whole widget tree in the container. */
    static void calculateLayout(PtrVector<Widget>& widgets, AbstractTopLevelContainer* top_level);
    static void doCalculateLayout(PtrVector<Widget>& widgets, AbstractTopLevelContainer* top_level,
                                  Widget* parent);

    /** The lines `text` takes in `font` when it is wrapped at spaces into `width` pixels, as a
     *  word-wrapped static text breaks it (a word wider than the width keeps a line of its own). */
    static int wrappedLineCount(irr::gui::IGUIFont* font, const irr::core::stringw& text, int width);
    /** The width of the widest piece of `text` between spaces, soft hyphens and line breaks (the
     *  pieces a wrapped caption puts on lines of their own). */
    static int widestWord(irr::gui::IGUIFont* font, const irr::core::stringw& text);
    /** Whether `text` shows whole in a rectangle of this size in `font`: on one line, or (when it
     *  wraps) broken at its spaces into lines that each fit the width and together the height. */
    static bool showsWhole(irr::gui::IGUIFont* font, const irr::core::stringw& text, int width, int height,
                           bool wraps);
    /** A text in reading order, wrapped at spaces into `width` pixels (each line break of the text
     *  starts a paragraph), then each line put in display order with its paragraph's direction
     *  (`Translations::fribidizeLines`): the lines joined by line breaks, each fitting the width as a
     *  word-wrapped static text measures it, so that it shows them as they are. Without a width
     *  (0 or less) the text is only split at its line breaks. */
    static irr::core::stringw wrapForDisplay(irr::gui::IGUIFont* font, const irr::core::stringw& text, int width);
};
} // namespace GUIEngine
