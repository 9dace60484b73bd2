// ProgressBarWidget: a bar filled to a percentage (not built yet).
#pragma once

#include "guiengine/widget.hpp"

namespace GUIEngine
{
/** Not built yet: only what the screen-file reader needs to create it. */
class ProgressBarWidget : public Widget
{
public:
    ProgressBarWidget() : Widget(WT_PROGRESS) {}
};
} // namespace GUIEngine
