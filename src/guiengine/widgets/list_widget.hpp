// ListWidget: a list of rows with columns (not built yet).
#pragma once

#include "guiengine/widget.hpp"

namespace GUIEngine
{
/** Not built yet: only what the screen-file reader needs to create it. */
class ListWidget : public Widget
{
public:
    ListWidget() : Widget(WT_LIST) {}
};
} // namespace GUIEngine
