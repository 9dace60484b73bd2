// DynamicRibbonWidget: scrolling rows of items with a selection per player (not built yet).
#pragma once

#include "guiengine/widget.hpp"

namespace GUIEngine
{
/** Not built yet: only what the screen-file reader needs to create it. */
class DynamicRibbonWidget : public Widget
{
public:
    DynamicRibbonWidget(bool combo, bool multi_row)
        : Widget(WT_DYNAMIC_RIBBON), m_combo(combo), m_multi_row(multi_row)
    {
    }
    bool isCombo() const { return m_combo; }
    bool isMultiRow() const { return m_multi_row; }

private:
    bool m_combo;
    bool m_multi_row;
};
} // namespace GUIEngine
