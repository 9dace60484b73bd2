// Widget: ids, focus per player, visibility, activation, text and the engine element it made.
#include "guiengine/widget.hpp"

#include "guiengine/engine.hpp"

namespace GUIEngine
{
// Hands out engine element ids and keeps a widget's stored state, its engine element and the
// players' focus in step. Focus is recorded twice, as a flag in the widget and as a pointer in
// `g_focus_for_player`; `setFocusForPlayer` updates both, and the destructor clears the pointers.
// Setters store their value first and touch the engine element only if one exists, so they also
// work before `add`. Activation and visibility pass down to the children.
int id_counter = 100;
int id_counter_2 = 1000;

namespace
{
const std::string g_no_id;

bool validPlayer(int player_id)
{
    return player_id >= 0 && player_id < MAX_PLAYER_COUNT;
}
} // namespace

Widget::Widget(WidgetType type, bool reserve_id)
    : m_search_children(type == WT_DIV), m_reserve_id(reserve_id), m_type(type)
{
}

Widget::~Widget()
{
    // A player still focusing this widget focuses nothing from now on. The global pointer is
    // what later focus changes read, so it is cleared whenever it names this widget, also when
    // the widget's own flag was already reset.
    for (int i = 0; i < MAX_PLAYER_COUNT; i++)
    {
        if (Private::g_focus_for_player[i] == this)
            Private::g_focus_for_player[i] = nullptr;
    }
    m_magic_number = 0xDEADBEEF;
}

const std::string& Widget::getID() const
{
    auto it = m_properties.find(PROP_ID);
    return it == m_properties.end() ? g_no_id : it->second;
}

EventPropagation Widget::focused(const int /*player_id*/)
{
    setWithinATextBox(false);
    return EVENT_LET;
}

void Widget::move(const int x, const int y, const int w, const int h)
{
    m_x = x;
    m_y = y;
    m_w = w;
    m_h = h;
    moveIrrlichtElement();
}

void Widget::moveIrrlichtElement()
{
    if (m_element)
        m_element->setRelativePosition(irr::core::rect<irr::s32>(m_x, m_y, m_x + m_w, m_y + m_h));
}

void Widget::setActivated()
{
    m_deactivated = false;
    for (unsigned int i = 0; i < m_children.size(); i++)
        m_children[i]->setActivated();
}

void Widget::setDeactivated()
{
    m_deactivated = true;
    for (unsigned int i = 0; i < m_children.size(); i++)
        m_children[i]->setDeactivated();
}

void Widget::setText(const wchar_t* s)
{
    // A null text is stored as an empty one.
    m_text = s ? s : L"";
    if (m_element)
        m_element->setText(m_text.c_str());
}

void Widget::setText(const irr::core::stringw& s)
{
    setText(s.c_str());
}

void Widget::add()
{
    // The base class creates no engine element; it only sets an id aside for later use.
    if (m_reserve_id)
        m_reserved_id = getNewID();
}

void Widget::elementRemoved()
{
    m_element = nullptr;
    for (int i = 0; i < MAX_PLAYER_COUNT; i++)
    {
        if (m_player_focus[i])
            focusNothingForPlayer(i);
    }
}

void Widget::setVisible(bool visible)
{
    if (m_element)
        m_element->setVisible(visible);
    // Showing a widget also activates it, so a widget that is to be visible but inactive needs
    // `setDeactivated` after this call.
    m_deactivated = !visible;
    for (unsigned int i = 0; i < m_children.size(); i++)
        m_children[i]->setVisible(visible);
}

bool Widget::isVisible() const
{
    return m_element && m_element->isVisible();
}

EventPropagation Widget::setFocusForPlayer(const int player_id)
{
    // Player ids come from devices: anything outside 0..3 has no focus to move.
    if (!validPlayer(player_id))
        return EVENT_BLOCK;
    Widget* previous = Private::g_focus_for_player[player_id];
    if (previous)
    {
        // The old widget is told first, while its own flag is still set. When it is this same
        // widget, the flag is cleared here and set again below.
        previous->unfocused(player_id, this);
        previous->m_player_focus[player_id] = false;
    }
    m_player_focus[player_id] = true;
    Private::g_focus_for_player[player_id] = this;
    return focused(player_id);
}

void Widget::unsetFocusForPlayer(const int player_id)
{
    if (!validPlayer(player_id))
        return;
    if (m_player_focus[player_id])
        unfocused(player_id, nullptr);
    // Only the flag is reset. The global pointer may still name this widget, which is why the
    // destructor compares pointers and not flags.
    m_player_focus[player_id] = false;
}

bool Widget::isFocusedForPlayer(const int player_id) const
{
    return validPlayer(player_id) && m_player_focus[player_id];
}

bool Widget::deleteChild(const char* id)
{
    for (unsigned int i = 0; i < m_children.size(); i++)
    {
        // A null id is searched as the empty one and so matches the first child without an id.
        if (m_children[i]->getID() == (id ? id : ""))
        {
            m_children.erase(i);
            return true;
        }
    }
    return false;
}

int Widget::getNewID()
{
    return id_counter++;
}

int Widget::getNewNoFocusID()
{
    return id_counter_2++;
}

bool Widget::isFocusableId(const int id)
{
    // Counting from 100, `getNewID` has 900 focusable ids (100 to 999) between two resets.
    return id >= 0 && id <= 999;
}

void Widget::resetIDCounters()
{
    id_counter = 100;
    id_counter_2 = 1000;
}
} // namespace GUIEngine
