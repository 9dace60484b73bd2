// LabelWidget: the static text element, its looks and the scrolling news line.
#include "guiengine/widgets/label_widget.hpp"

#include "guiengine/engine.hpp"
#include "guiengine/layout_manager.hpp"
#include "guiengine/skin.hpp"
#include "utils/translation.hpp"

using namespace irr;

namespace GUIEngine
{
namespace
{
/** A word-wrapped text whose lines in the normal font are taller than its rectangle is written in
 *  the small font (a paragraph in a small window); it goes back to the normal font once its text
 *  fits again. Titles keep the title font. */
void fitWrappedText(gui::IGUIStaticText* text, const core::stringw& content)
{
    gui::IGUIFont* font = getFont();
    if (!font || !getSmallFont() || !text->isWordWrapEnabled())
        return;
    const core::recti area = text->getRelativePosition();
    const int lines = LayoutManager::wrappedLineCount(font, content, area.getWidth());
    const bool too_tall = lines * (int)font->getDimension(L"X").Height > area.getHeight();
    text->setOverrideFont(too_tall ? getSmallFont() : nullptr);
}
} // namespace

LabelWidget::LabelWidget(bool title, bool bright) : Widget(WT_LABEL), m_has_color(bright)
{
    m_title_font = title;
    m_color = bright ? Skin::getColor("brighttext::neutral") : video::SColor(0);
}

LabelWidget::~LabelWidget() = default;

void LabelWidget::add()
{
    const core::rect<s32> widget_size(m_x, m_y, m_x + m_w, m_y + m_h);
    const bool word_wrap = m_properties[PROP_WORD_WRAP] == "true";
    const std::string& align = m_properties[PROP_TEXT_ALIGN];
    gui::EGUI_ALIGNMENT h_align = gui::EGUIA_UPPERLEFT;
    if (align == "center")
        h_align = gui::EGUIA_CENTER;
    else if (align == "right")
        h_align = gui::EGUIA_LOWERRIGHT;

    gui::IGUIEnvironment* env = getGUIEnv();
    gui::IGUIStaticText* text = nullptr;
    if (m_scroll_speed == 0.0f)
    {
        text = env->addStaticText(m_text.c_str(), widget_size, false, word_wrap, m_parent, -1, false);
        text->setTextRestrainedInside(false);
    }
    else
    {
        // The button only clips the moving text to the label's rectangle.
        gui::IGUIButton* frame = env->addButton(widget_size, m_parent, -1, L"", L"");
        text = env->addStaticText(m_text.c_str(), core::rect<s32>(0, 0, m_w, m_h), false, word_wrap, frame, -1,
                                  false);
        text->setTextRestrainedInside(false);
    }
    m_element = text;
    text->setRightToLeft(m_text_rtl);
    text->setTextAlignment(h_align, gui::EGUIA_CENTER);

    if (m_has_color)
        text->setOverrideColor(m_color);
    if (m_title_font)
    {
        text->setOverrideColor(video::SColor(255, 255, 255, 255));
        text->setOverrideFont(getTitleFont());
    }
    else if (m_scroll_speed == 0.0f)
        fitWrappedText(text, m_text);

    m_id = m_element->getID();
    m_element->setTabStop(false);
    m_element->setTabGroup(false);

    if (m_scroll_speed > 0)
        m_scroll_offset = -999;
    else
        m_element->setNotClipped(true);
}

void LabelWidget::setText(const wchar_t* text, bool expand_if_needed)
{
    m_scroll_offset = 0;
    if (expand_if_needed && m_element)
    {
        gui::IGUIFont* font = m_title_font ? getTitleFont() : getFont();
        if (font)
        {
            const int fwidth = (int)font->getDimension(text ? text : L"").Width;
            core::rect<s32> rect = m_element->getRelativePosition();
            if (rect.getWidth() < fwidth)
            {
                rect.LowerRightCorner.X = rect.UpperLeftCorner.X + fwidth;
                m_element->setRelativePosition(rect);
                m_element->updateAbsolutePosition();
            }
        }
    }
    if (m_scroll_speed > 0)
        m_scroll_offset = (float)m_w;
    Widget::setText(text);
    if (m_element && !m_title_font && m_scroll_speed == 0.0f)
        fitWrappedText(static_cast<gui::IGUIStaticText*>(m_element), text ? text : L"");
}

void LabelWidget::setText(const core::stringw& text, bool expand_if_needed)
{
    LabelWidget::setText(text.c_str(), expand_if_needed);
}

void LabelWidget::setTextInReadingOrder(const core::stringw& text)
{
    if (!translations || !translations->isRTLLanguage())
    {
        setText(text.c_str(), false);
        return;
    }
    auto* element = static_cast<gui::IGUIStaticText*>(m_element);
    const bool wrap = element && m_scroll_speed == 0.0f && element->isWordWrapEnabled();
    // The font the lines are measured in is the one they are drawn in: the small one for a
    // paragraph too tall for the label (the count of lines does not depend on their order).
    if (wrap && !m_title_font)
        fitWrappedText(element, text);
    gui::IGUIFont* font = m_title_font ? getTitleFont() : getFont();
    if (wrap && element->getOverrideFont())
        font = element->getOverrideFont();
    const int width = wrap ? element->getRelativePosition().getWidth() : 0;
    // The lines come in display order already: the element keeps them as they are.
    m_text_rtl = false;
    if (element)
        element->setRightToLeft(false);
    setText(LayoutManager::wrapForDisplay(font, text, width).c_str(), false);
}

void LabelWidget::update(float dt)
{
    if (m_scroll_speed == 0.0f || !m_element)
        return;
    m_scroll_offset -= m_scroll_speed * dt * 5.0f;
    const core::rect<s32> rect = m_element->getRelativePosition();
    m_element->setRelativePosition(
        core::rect<s32>((int)m_scroll_offset, 0, (int)m_scroll_offset + rect.getWidth(), rect.getHeight()));
}

bool LabelWidget::scrolledOff() const
{
    if (!m_element)
        return true;
    return m_scroll_offset <= -(float)m_element->getRelativePosition().getWidth();
}
} // namespace GUIEngine
