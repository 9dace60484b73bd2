// SpinnerWidget: a value chosen with left and right, drawn as a spinner or a gauge (not built yet).
#pragma once

#include "guiengine/widget.hpp"

#include <vector>

namespace GUIEngine
{
/** Not built yet: what the screen-file reader needs to create it, and the value, range, labels
 *  and confirm listener the screens set and read (kept in the widget, without drawing). */
class SpinnerWidget : public Widget
{
public:
    /** Asked when select is pressed on the spinner; EVENT_BLOCK keeps the event from going on. */
    class ISpinnerConfirmListener
    {
    public:
        virtual ~ISpinnerConfirmListener() = default;
        virtual EventPropagation onSpinnerConfirmed() = 0;
    };

    explicit SpinnerWidget(bool gauge = false) : Widget(WT_SPINNER), m_gauge(gauge) {}
    bool isGauge() const { return m_gauge; }

    /** Stores the value (no range check). */
    void setValue(const int value) { m_value = value; }
    /** Selects the first label equal to the text. */
    void setValue(const irr::core::stringw& label)
    {
        for (size_t i = 0; i < m_labels.size(); i++)
            if (m_labels[i] == label)
            {
                m_value = (int)i;
                return;
            }
    }
    int getValue() const { return m_value; }
    int getMin() const { return m_min; }
    int getMax() const { return m_max; }
    void setMin(const int n) { m_min = n; }
    void setMax(const int n) { m_max = n; }
    /** Appends a label; the range becomes 0 .. labels - 1. */
    void addLabel(const irr::core::stringw& label)
    {
        m_labels.push_back(label);
        m_min = 0;
        m_max = (int)m_labels.size() - 1;
    }
    void clearLabels() { m_labels.clear(); }
    /** The label at the value, or the value as text. */
    irr::core::stringw getStringValue() const
    {
        if (!m_labels.empty())
            return m_value >= 0 && m_value < (int)m_labels.size() ? m_labels[(size_t)m_value]
                                                                  : irr::core::stringw();
        return irr::core::stringw(m_value);
    }
    void setConfirmListener(ISpinnerConfirmListener* listener) { m_listener = listener; }
    ISpinnerConfirmListener* getConfirmListener() const { return m_listener; }

private:
    bool m_gauge;
    int m_value = -1;
    int m_min = 0;
    int m_max = 0;
    std::vector<irr::core::stringw> m_labels;
    ISpinnerConfirmListener* m_listener = nullptr;
};
} // namespace GUIEngine
