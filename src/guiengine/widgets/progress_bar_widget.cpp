// ProgressBarWidget: the element and its percentage caption.
#include "guiengine/widgets/progress_bar_widget.hpp"

#include "guiengine/engine.hpp"

using namespace irr;

namespace GUIEngine
{
ProgressBarWidget::ProgressBarWidget() : Widget(WT_PROGRESS) {}

ProgressBarWidget::~ProgressBarWidget() = default;

void ProgressBarWidget::add()
{
    const core::rect<s32> rect(m_x, m_y, m_x + m_w, m_y + m_h);
    m_element = getGUIEnv()->addButton(rect, m_parent, getNewNoFocusID(), m_text.c_str(), L"");
    m_id = m_element->getID();
    m_element->setTabStop(false);
    m_element->setTabGroup(false);
}

void ProgressBarWidget::setValue(int value)
{
    m_value = value;
    setLabel(core::stringw(value) + L"%");
}

void ProgressBarWidget::setLabel(const core::stringw& label)
{
    // Not through the virtual setText: a subclass's text handling must not see the caption.
    m_text = label;
    if (m_element)
        m_element->setText(label.c_str());
}
} // namespace GUIEngine
