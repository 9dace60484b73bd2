// TextBoxWidget: a field of typed text (not built yet).
#pragma once

#include "guiengine/widget.hpp"

namespace GUIEngine
{
/** Not built yet: only what the screen-file reader needs to create it. */
class TextBoxWidget : public Widget
{
public:
    TextBoxWidget() : Widget(WT_TEXTBOX) {}
};
} // namespace GUIEngine
