// SpinnerWidget: a value chosen with left and right, drawn as a spinner or a gauge (not built yet).
#pragma once

#include "guiengine/widget.hpp"

namespace GUIEngine
{
/** Not built yet: only what the screen-file reader needs to create it. */
class SpinnerWidget : public Widget
{
public:
    explicit SpinnerWidget(bool gauge = false) : Widget(WT_SPINNER), m_gauge(gauge) {}
    bool isGauge() const { return m_gauge; }

private:
    bool m_gauge;
};
} // namespace GUIEngine
