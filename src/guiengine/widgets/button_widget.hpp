// ButtonWidget: a text button (not built yet).
#pragma once

#include "guiengine/widget.hpp"

namespace GUIEngine
{
/** Not built yet: only what the screen-file reader needs to create it. */
class ButtonWidget : public Widget
{
public:
    ButtonWidget() : Widget(WT_BUTTON) {}
};
} // namespace GUIEngine
