// CheckBoxWidget: a box that is ticked or not and flips each time it is activated.
#pragma once

#include "guiengine/widget.hpp"

namespace GUIEngine
{
/**
 * A check box. It is its own event handler: every activation flips its state before the screen
 * hears of it, so the screen's callback reads the new state. The engine element is a plain engine
 * button; the skin draws the tick from `m_state`. A new check box is ticked.
 */
class CheckBoxWidget : public Widget
{
public:
    CheckBoxWidget();
    ~CheckBoxWidget() override = default;

    /** Flips the state (whichever player activated it) and lets the event reach the screen. */
    EventPropagation transmitEvent(Widget* w, const std::string& originator, const int player_id) override;
    /** Creates the engine button, always with a new focusable id. */
    void add() override;
    int getHeightNeededAroundLabel() const override { return 10; }

    bool getState() const { return m_state; }
    void setState(bool checked) { m_state = checked; }

private:
    friend class Skin;
    bool m_state = true;
};
} // namespace GUIEngine
