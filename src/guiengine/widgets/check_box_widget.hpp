// CheckBoxWidget: a box that is checked or not (not built yet).
#pragma once

#include "guiengine/widget.hpp"

namespace GUIEngine
{
/** Not built yet: only what the screen-file reader needs to create it. */
class CheckBoxWidget : public Widget
{
public:
    CheckBoxWidget() : Widget(WT_CHECKBOX) {}
};
} // namespace GUIEngine
