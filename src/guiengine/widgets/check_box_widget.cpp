// CheckBoxWidget: the engine element of a check box and its toggling.
#include "guiengine/widgets/check_box_widget.hpp"

#include "guiengine/engine.hpp"

namespace GUIEngine
{
CheckBoxWidget::CheckBoxWidget() : Widget(WT_CHECKBOX)
{
    m_event_handler = this;
}

EventPropagation CheckBoxWidget::transmitEvent(Widget*, const std::string&, const int)
{
    m_state = !m_state;
    return EVENT_LET;
}

void CheckBoxWidget::add()
{
    const irr::core::rect<irr::s32> area(m_x, m_y, m_x + m_w, m_y + m_h);
    m_element = getGUIEnv()->addButton(area, m_parent, getNewID(), L"", L"");
    m_id = m_element->getID();
    m_element->setTabOrder(m_id);
    m_element->setTabGroup(false);
}
} // namespace GUIEngine
