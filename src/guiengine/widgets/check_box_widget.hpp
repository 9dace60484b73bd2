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
    /** Not built yet: the ticked state. */
    bool getState() const { return m_state; }
    void setState(bool checked) { m_state = checked; }

private:
    bool m_state = false;
};
} // namespace GUIEngine
