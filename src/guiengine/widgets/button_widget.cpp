// ButtonWidget: creating the engine button of a text button and changing its caption.
#include "guiengine/widgets/button_widget.hpp"

#include "guiengine/engine.hpp"

namespace GUIEngine
{
ButtonWidget::ButtonWidget() : Widget(WT_BUTTON) {}

void ButtonWidget::add()
{
    const irr::core::rect<irr::s32> area(m_x, m_y, m_x + m_w, m_y + m_h);
    const int id = m_reserved_id == -1 ? getNewID() : m_reserved_id;
    m_element = getGUIEnv()->addButton(area, m_parent, id, m_text.c_str(), L"");
    m_id = m_element->getID();
    m_element->setTabOrder(m_id);
    m_element->setTabGroup(false);
}

void ButtonWidget::setLabel(const irr::core::stringw& label)
{
    // Only an added button has a caption to change.
    if (m_element)
        m_element->setText(label.c_str());
    setText(label);
}
} // namespace GUIEngine
