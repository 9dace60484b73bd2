// BubbleWidget: a text bubble that expands when focused (not built yet).
#pragma once

#include "guiengine/widget.hpp"

namespace GUIEngine
{
/** Not built yet: only what the screen-file reader needs to create it. */
class BubbleWidget : public Widget
{
public:
    BubbleWidget() : Widget(WT_BUBBLE) {}
};
} // namespace GUIEngine
