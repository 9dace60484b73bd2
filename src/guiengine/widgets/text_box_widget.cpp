// TextBoxWidget: the edit box it creates, its listeners and the within-a-text-box flag.
#include "guiengine/widgets/text_box_widget.hpp"

#include "guiengine/engine.hpp"
#include "utils/translation.hpp"

using namespace irr;

// The base class handles the event first, so a listener that reads the text sees it with the key
// already applied. Listeners hear about key presses but not releases, and their work has no
// influence on the result.
bool MyCGUIEditBox::OnEvent(const SEvent& event)
{
    const bool result = CGUIEditBox::OnEvent(event);
    if (event.EventType == EET_KEY_INPUT_EVENT && event.KeyInput.PressedDown)
    {
        // A copy: a listener may change the list (a dialog closing, say).
        const std::vector<GUIEngine::ITextBoxWidgetListener*> listeners = m_listeners;
        for (GUIEngine::ITextBoxWidgetListener* listener : listeners)
            listener->onTextBoxKeyDown();
    }
    return result;
}

namespace GUIEngine
{
TextBoxWidget::TextBoxWidget() : Widget(WT_TEXTBOX) {}

TextBoxWidget::~TextBoxWidget()
{
    // A box destroyed while it has the focus would otherwise leave the flag set, and letter keys
    // would no longer act as player actions.
    setWithinATextBox(false);
    if (m_element)
        m_element->drop();
}

MyCGUIEditBox* TextBoxWidget::getEditBox() const
{
    // The unchecked cast holds because `add` stores a `MyCGUIEditBox` in `m_element`; null stays
    // null.
    return static_cast<MyCGUIEditBox*>(m_element);
}

void TextBoxWidget::add()
{
    const core::rect<s32> rect(m_x, m_y, m_x + m_w, m_y + m_h);
    gui::IGUIEnvironment* env = getGUIEnv();
    gui::IGUIElement* parent = m_parent ? m_parent : env->getRootGUIElement();
    const int id = getNewID();
    const bool rtl = translations && translations->isRTLLanguage();
    // The widget keeps the creation reference until the element is removed.
    MyCGUIEditBox* box = new MyCGUIEditBox(m_text.c_str(), true, env, parent, id, rect, rtl);
    if (rtl)
        box->setTextAlignment(gui::EGUIA_LOWERRIGHT, gui::EGUIA_CENTER);
    m_element = box;
    m_id = m_element->getID();
    m_element->setTabOrder(m_id);
    m_element->setTabGroup(false);
    m_element->setTabStop(true);
}

void TextBoxWidget::elementRemoved()
{
    // Gives back the creation reference while `m_element` still points to the box, hence before
    // the base class call.
    if (m_element)
        m_element->drop();
    Widget::elementRemoved();
}

EventPropagation TextBoxWidget::focused(const int /*player_id*/)
{
    if (m_element)
        getGUIEnv()->setFocus(m_element);
    setWithinATextBox(true);
    return EVENT_LET;
}

void TextBoxWidget::unfocused(const int /*player_id*/, Widget* /*new_focus*/)
{
    setWithinATextBox(false);
    if (m_element)
        getGUIEnv()->removeFocus(m_element);
}

core::stringw TextBoxWidget::getText() const
{
    // Before `add` there is no box to ask, so the widget text stands in.
    if (!m_element)
        return m_text;
    return core::stringw(m_element->getText());
}

void TextBoxWidget::addListener(ITextBoxWidgetListener* listener)
{
    // Listeners are kept by the edit box, not by this widget: before `add` the call does nothing,
    // and after another `add` they must be registered again.
    if (MyCGUIEditBox* box = getEditBox())
        box->addListener(listener);
}

void TextBoxWidget::clearListeners()
{
    if (MyCGUIEditBox* box = getEditBox())
        box->clearListeners();
}
} // namespace GUIEngine
