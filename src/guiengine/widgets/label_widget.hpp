// LabelWidget: a line or block of static text, plain, bright or as a title; may scroll (news line).
#pragma once

#include "guiengine/widget.hpp"

namespace GUIEngine
{
/**
 * Static text. A bright label takes the skin colour "brighttext::neutral", a title is white in the
 * title font. With a scroll speed set before `add`, the text moves from right to left through a
 * clipping frame; the owner calls `update` every frame and gives the next text once `scrolledOff`.
 * Its engine element has id -1, so navigation never lands on it.
 */
class LabelWidget : public Widget
{
public:
    LabelWidget(bool title = false, bool bright = false);
    ~LabelWidget() override;

    void update(float dt) override;
    void add() override;

    /** Sets the text; with `expand_if_needed` the element is widened (never narrowed) to fit it.
     *  A scrolling label restarts its text just outside the frame's right edge. */
    virtual void setText(const wchar_t* text, bool expand_if_needed);
    virtual void setText(const irr::core::stringw& text, bool expand_if_needed);
    /** The one-argument forms set the text without expanding. */
    void setText(const wchar_t* text) override { setText(text, false); }
    void setText(const irr::core::stringw& text) override { setText(text.c_str(), false); }

    /** Sets a text given in reading order (translated, not yet reordered, e.g. built from _LTR()
     *  lines): in a right-to-left language it is wrapped to the label's width first (when the label
     *  wraps) and then each line is put in display order, so that the lines read top to bottom and
     *  each from its right end; otherwise it is set as it is. */
    void setTextInReadingOrder(const irr::core::stringw& text);

    /** Pixels per frame-time unit / 5; set before `add` to make a scrolling label. */
    void setScrollSpeed(float speed) { m_scroll_speed = speed; }
    float getScrollSpeed() const { return m_scroll_speed; }
    float getScrollOffset() const { return m_scroll_offset; }
    /** The text has left the frame on the left. */
    bool scrolledOff() const;

    bool isBright() const { return m_has_color; }
    irr::video::SColor getColor() const { return m_color; }

private:
    bool m_has_color;
    irr::video::SColor m_color;
    float m_scroll_speed = 0.0f;
    float m_scroll_offset = 0.0f;
};
} // namespace GUIEngine
