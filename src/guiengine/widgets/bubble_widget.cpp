// BubbleWidget: rest and grown sizes, the shortened text and the growth.
#include "guiengine/widgets/bubble_widget.hpp"

#include "guiengine/engine.hpp"
#include "utils/translation.hpp"

using namespace irr;

namespace GUIEngine
{
namespace
{
// Shows wrapped text in a box that has a rest and a grown state, each with its own rectangle and
// text. `add` creates the engine text element and calls `replaceText`, which measures the full
// text through that element, derives the grown rectangle and cuts the rest text. `updateSize`
// later blends the two states by `m_expansion`. Without an element nothing can be measured, so
// both return early before `add`.
bool rtlLanguage()
{
    return translations && translations->isRTLLanguage();
}
} // namespace

BubbleWidget::BubbleWidget() : Widget(WT_BUBBLE), m_rest_size(0, 0, 0, 0), m_grown_size(0, 0, 0, 0)
{
}

BubbleWidget::~BubbleWidget() = default;

void BubbleWidget::add()
{
    m_rest_size = core::rect<s32>(m_x, m_y, m_x + m_w - 15, m_y + m_h - 10);
    const int id = m_focusable ? getNewID() : getNewNoFocusID();
    gui::IGUIStaticText* text =
        getGUIEnv()->addStaticText(m_text.c_str(), m_rest_size, false, true, m_parent, id, false);
    text->setTextRestrainedInside(false);
    text->setRightToLeft(rtlLanguage());
    m_element = text;
    // Needs `m_element` and `m_rest_size`, so both are set before this call.
    replaceText();

    m_id = m_element->getID();
    m_element->setTabOrder(m_id);
    m_element->setTabStop(true);
    // The grown box may reach outside its parent, which would otherwise cut it off.
    m_element->setNotClipped(true);
    text->setDrawBorder(true);
}

void BubbleWidget::replaceText()
{
    if (!m_element)
        return;
    gui::IGUIStaticText* text = static_cast<gui::IGUIStaticText*>(m_element);
    const bool rtl = rtlLanguage();
    const std::string& align = m_properties[PROP_TEXT_ALIGN];
    gui::EGUI_ALIGNMENT h_align = rtl ? gui::EGUIA_LOWERRIGHT : gui::EGUIA_UPPERLEFT;
    if (align == "center")
        h_align = gui::EGUIA_CENTER;
    else if (align == "right")
        h_align = gui::EGUIA_LOWERRIGHT;

    text->setText(m_text.c_str());
    int text_height = text->getTextHeight();
    m_grown_size = m_rest_size;
    const int extra = text_height - m_rest_size.getHeight();
    if (extra > 0)
    {
        // Half of the missing height goes to each side, plus 10 pixels. With a rest box from 100
        // to 140 and a text 100 high, extra is 60 and the grown box runs from 60 to 180.
        m_grown_size.UpperLeftCorner.Y = m_rest_size.UpperLeftCorner.Y - extra / 2 - 10;
        m_grown_size.LowerRightCorner.Y = m_rest_size.LowerRightCorner.Y + extra / 2 + 10;
    }

    // Shorten by ten characters and add "..." (net seven) until the text fits, never below ten.
    core::stringw shortened = m_text;
    while (text_height > m_rest_size.getHeight() && shortened.size() > 10)
    {
        // From the second pass on, the ten characters cut include the earlier dots, so only one
        // "..." remains: 24 characters become 17, then 10, where the loop ends.
        if (rtl)
            shortened = core::stringw(L"...") + shortened.subString(10, shortened.size() - 10);
        else
            shortened = shortened.subString(0, shortened.size() - 10) + L"...";
        text->setText(shortened.c_str());
        text_height = text->getTextHeight();
    }
    m_rest_text = shortened;
    text->setTextAlignment(h_align, gui::EGUIA_CENTER);
}

void BubbleWidget::updateSize()
{
    if (!m_element)
        return;
    const float z = m_expansion;
    core::rect<s32> size = m_rest_size;
    // A rest top of 100 and a grown top of 60 give 90 at an expansion of 0.25.
    size.UpperLeftCorner.Y =
        (int)(m_rest_size.UpperLeftCorner.Y + (m_grown_size.UpperLeftCorner.Y - m_rest_size.UpperLeftCorner.Y) * z);
    size.LowerRightCorner.Y = (int)(m_rest_size.LowerRightCorner.Y +
                                    (m_grown_size.LowerRightCorner.Y - m_rest_size.LowerRightCorner.Y) * z);
    m_element->setRelativePosition(size);
    m_element->setText(z > 0.5f ? m_text.c_str() : m_rest_text.c_str());
}

void BubbleWidget::setText(const core::stringw& s)
{
    setText(s.c_str());
}

void BubbleWidget::setText(const wchar_t* s)
{
    Widget::setText(s);
    // The base call has put the full text on the element; this measures it again and shortens it.
    if (m_element)
        replaceText();
}

EventPropagation BubbleWidget::focused(const int /*player_id*/)
{
    if (m_element)
    {
        // Drawn last, so the growing box covers its neighbours.
        gui::IGUIElement* parent = m_parent ? m_parent : getGUIEnv()->getRootGUIElement();
        // Removing the element from its parent drops the parent's reference; without this extra
        // one the element could be destroyed before it is added again.
        m_element->grab();
        parent->removeChild(m_element);
        parent->addChild(m_element);
        m_element->drop();
    }
    return EVENT_LET;
}
} // namespace GUIEngine
