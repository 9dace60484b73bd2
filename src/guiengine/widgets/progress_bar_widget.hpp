// ProgressBarWidget: a bar filled to a percentage, with the percentage as caption.
#pragma once

#include "guiengine/widget.hpp"

namespace GUIEngine
{
/** Display only: the skin fills the bar in proportion to `getValue()` out of 100. Navigation never
 *  lands on it. `setValue` and `setLabel` need the element made by `add`. */
class ProgressBarWidget : public Widget
{
public:
    ProgressBarWidget();
    ~ProgressBarWidget() override;

    void add() override;
    int getWidthNeededAroundLabel() const override { return 35; }
    int getHeightNeededAroundLabel() const override { return 4; }

    /** Stores the percentage (not clamped) and shows it as "N%". */
    void setValue(int value);
    int getValue() const { return m_value; }
    /** Shows a caption of its own instead of the percentage. */
    void setLabel(const irr::core::stringw& label);

private:
    friend class Skin;
    int m_value = 0;
};
} // namespace GUIEngine
