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

private:
    bool m_bright;
};
} // namespace GUIEngine
