// ButtonWidget: creating the engine button of a text button and changing its caption.
#include "guiengine/widgets/button_widget.hpp"

#include "guiengine/engine.hpp"

namespace GUIEngine
{
namespace
{
/** An engine button cannot wrap its caption: one wider than the button takes the small font
 *  (a small window, or a long translation, would otherwise cut it at both ends). */
void fitButtonCaption(irr::gui::IGUIElement* element, const irr::core::stringw& caption, int width)
{
    if (!element || element->getType() != irr::gui::EGUIET_BUTTON)
        return;
    irr::gui::IGUIFont* font = getFont();
    const bool too_wide = font && getSmallFont() && (int)font->getDimension(caption.c_str()).Width > width;
    static_cast<irr::gui::IGUIButton*>(element)->setOverrideFont(too_wide ? getSmallFont() : nullptr);
}
} // namespace

ButtonWidget::ButtonWidget() : Widget(WT_BUTTON) {}

void ButtonWidget::add()
{
    const irr::core::rect<irr::s32> area(m_x, m_y, m_x + m_w, m_y + m_h);
    const int id = m_reserved_id == -1 ? getNewID() : m_reserved_id;
    m_element = getGUIEnv()->addButton(area, m_parent, id, m_text.c_str(), L"");
    m_id = m_element->getID();
    m_element->setTabOrder(m_id);
    m_element->setTabGroup(false);
    fitButtonCaption(m_element, m_text, m_w);
}

void ButtonWidget::setLabel(const irr::core::stringw& label)
{
    // Only an added button has a caption to change.
    if (m_element)
    {
        m_element->setText(label.c_str());
        fitButtonCaption(m_element, label, m_w);
    }
    setText(label);
}
} // namespace GUIEngine
