// CheckBoxWidget: a box that is checked or not (not built yet).
#pragma once

#include "guiengine/widget.hpp"

namespace GUIEngine
{
/** Not built yet: what the screen-file reader needs to create it, and its state. */
class CheckBoxWidget : public Widget
{
public:
    CheckBoxWidget() : Widget(WT_CHECKBOX) {}
    bool getState() const { return m_state; }
    void setState(const bool checked) { m_state = checked; }

private:
    bool m_state = true;
};
} // namespace GUIEngine
