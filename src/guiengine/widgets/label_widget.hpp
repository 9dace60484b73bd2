// LabelWidget: a line or block of text, plain, bright or as a title (not built yet).
#pragma once

#include "guiengine/widget.hpp"

namespace GUIEngine
{
/** Not built yet: what the screen-file reader needs to create it, and its text. */
class LabelWidget : public Widget
{
public:
    LabelWidget(bool title = false, bool bright = false) : Widget(WT_LABEL), m_bright(bright)
    {
        m_title_font = title;
    }
    bool isBright() const { return m_bright; }
    /** Sets the text; `expand_if_needed` widens the label to fit (not built yet: ignored). */
    void setText(const irr::core::stringw& text, bool /*expand_if_needed*/) { Widget::setText(text); }
    using Widget::setText;

private:
    bool m_bright;
};
} // namespace GUIEngine
