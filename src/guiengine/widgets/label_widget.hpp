// LabelWidget: a line or block of text, plain, bright or as a title (not built yet).
#pragma once

#include "guiengine/widget.hpp"

namespace GUIEngine
{
/** Not built yet: only what the screen-file reader needs to create it. */
class LabelWidget : public Widget
{
public:
    LabelWidget(bool title = false, bool bright = false) : Widget(WT_LABEL), m_bright(bright)
    {
        m_title_font = title;
    }
    bool isBright() const { return m_bright; }

    using Widget::setText;
    /** Not built yet: stores the text (`expand` will widen the label to fit it); a scrolling
     *  label restarts at its right edge. */
    void setText(const irr::core::stringw& text, bool /*expand*/)
    {
        Widget::setText(text);
        m_scroll_offset = 0.0f;
    }
    /** Not built yet: a non-zero speed scrolls the text left by speed x 5 pixels per second. */
    void setScrollSpeed(float speed) { m_scroll_speed = speed; }
    void update(float dt) override { m_scroll_offset += m_scroll_speed * 5.0f * dt; }
    /** Not built yet: whether a scrolling text has left the label (it has no width yet: once it
     *  moved at all, or at once when empty). */
    bool scrolledOff() const { return m_scroll_speed != 0.0f && (m_text.size() == 0 || m_scroll_offset > 0.0f); }

private:
    bool m_bright;
    float m_scroll_speed = 0.0f;
    float m_scroll_offset = 0.0f;
};
} // namespace GUIEngine
