// SpinnerWidget: an integer picked with a left arrow, a body and a right arrow; also the gauge.
#pragma once

#include "guiengine/widget.hpp"

#include <vector>

namespace GUIEngine
{
/**
 * A value between a minimum and a maximum, changed with the left and right arrows (player
 * actions or clicks on the two arrow children). The body shows the number, the widget text with
 * the number put in, one of the value labels, or an image chosen by the value. Built with the
 * gauge flag it is drawn as a bar filled in proportion to the value; everything else is the same.
 * After its first `add` it owns three children: "left", "spinnerbody" and "right".
 */
class SpinnerWidget : public Widget
{
public:
    /** Asked when the player confirms the value (activates the body). */
    class ISpinnerConfirmListener
    {
    public:
        virtual ~ISpinnerConfirmListener() = default;
        /** EVENT_BLOCK keeps the activation from the screen and from moving the focus. */
        virtual EventPropagation onSpinnerConfirmed() = 0;
    };

    explicit SpinnerWidget(bool gauge = false);
    ~SpinnerWidget() override;

    EventPropagation rightPressed(const int player_id = 0) override;
    EventPropagation leftPressed(const int player_id = 0) override;
    void move(const int x, const int y, const int w, const int h) override;
    void setActivated() override;
    void setDeactivated() override;
    EventPropagation transmitEvent(Widget* w, const std::string& originator, const int player_id) override;
    void add() override;
    int getWidthNeededAroundLabel() const override { return 25; }
    int getHeightNeededAroundLabel() const override { return 8; }

    /** Stores the value and refreshes the body; no range check. */
    virtual void setValue(const int new_value);
    /** Selects the first label equal to `label`; an unknown label changes nothing. */
    void setValue(const irr::core::stringw& label);
    int getValue() const { return m_value; }
    /** The text the body stands for: the label, or the widget text with the value put in; "" when
     *  the spinner has neither. */
    irr::core::stringw getStringValue() const;

    /** Appends a label; the range becomes 0 .. label count - 1 (and the value 0 once added). */
    void addLabel(const irr::core::stringw& label);
    void clearLabels();
    const std::vector<irr::core::stringw>& getLabels() const { return m_labels; }
    /** Shows a text in the body without changing the value (until the next `setValue`). */
    void setCustomText(const irr::core::stringw& text);
    /** The image of the current value for a graphical spinner (null when it cannot be loaded). */
    irr::video::ITexture* getTexture();

    void setMin(const int n) { m_min = n; }
    void setMax(const int n) { m_max = n; }
    int getMin() const { return m_min; }
    int getMax() const { return m_max; }
    bool isGauge() const { return m_gauge; }
    bool isGraphical() const { return m_graphical; }
    bool isWrapAround() const { return m_wrap_around; }
    void setConfirmListener(ISpinnerConfirmListener* listener) { m_listener = listener; }
    ISpinnerConfirmListener* getConfirmListener() const { return m_listener; }

protected:
    friend class Skin;

    ISpinnerConfirmListener* m_listener = nullptr;
    /** -1 until set: `add` then chooses the midpoint of the range. */
    int m_value = -1;
    int m_min = 0;
    int m_max = 999;
    std::vector<irr::core::stringw> m_labels;
    bool m_graphical = false;
    bool m_gauge;
    bool m_wrap_around = false;

private:
    /** Puts the body text or image for the current value. */
    void refreshBody();
    /** Where the body element lies inside the spinner's element. */
    irr::core::rect<irr::s32> bodyRect();
    /** The label of the current value, or null when the value lies outside the labels. */
    const irr::core::stringw* currentLabel() const;
};
} // namespace GUIEngine
