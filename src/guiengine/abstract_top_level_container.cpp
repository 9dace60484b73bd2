// AbstractTopLevelContainer: look-ups by id, first and last focusable widgets, adding the tree.
#include "guiengine/abstract_top_level_container.hpp"
#include "guiengine/element_visibility.hpp"

#include <iostream>

namespace GUIEngine
{
// Walks a container's widget tree for look-ups, focus order and adding or removing engine
// elements. The walks are recursive: each takes one list, handles its widgets in order and calls
// itself on their children, starting from m_widgets. Look-ups by engine id and the focus searches
// depend on m_element, so they find widgets only while these have engine elements, whereas
// look-ups by string id need none.
AbstractTopLevelContainer::~AbstractTopLevelContainer()
{
    // The owning list deletes each widget (and each widget its children).
    m_widgets.deleteAll();
}

Widget* AbstractTopLevelContainer::getWidget(const char* name)
{
    return getWidget(name, &m_widgets);
}

Widget* AbstractTopLevelContainer::getWidget(const int id)
{
    return getWidget(id, &m_widgets);
}

Widget* AbstractTopLevelContainer::getWidget(const char* name, PtrVector<Widget>* within)
{
    // A std::string must not be built from a null pointer, so a null name becomes an empty one
    // first.
    const std::string wanted = name ? name : "";
    for (unsigned int i = 0; i < within->size(); i++)
    {
        Widget* w = within->get(i);
        if (w->getID() == wanted)
            return w;
        // A widget is tested before its children, so with duplicate ids the first in file order
        // wins. Clearing m_search_children hides a whole subtree from look-ups.
        if (w->m_search_children && !w->m_children.empty())
        {
            if (Widget* inside = getWidget(name, &w->m_children))
                return inside;
        }
    }
    return nullptr;
}

Widget* AbstractTopLevelContainer::getWidget(const int id, PtrVector<Widget>* within)
{
    for (unsigned int i = 0; i < within->size(); i++)
    {
        Widget* w = within->get(i);
        if (w->m_element && w->m_element->getID() == id)
            return w;
        if (w->m_search_children && !w->m_children.empty())
        {
            if (Widget* inside = getWidget(id, &w->m_children))
                return inside;
        }
    }
    return nullptr;
}

namespace
{
/** Ribbons and spinners are focused as a whole; other widgets with children are searched inside. */
bool searchInside(const Widget* w)
{
    return !w->m_children.empty() && w->m_type != WT_RIBBON && w->m_type != WT_SPINNER;
}

bool focusableElement(const Widget* w)
{
    if (!w->m_element || !isShown(w->m_element))
        return false;
    // A tab order of -1 keeps a visible element out of the focus search.
    const int tab = w->m_element->getTabOrder();
    return tab != -1 && Widget::isFocusableId(tab);
}
} // namespace

Widget* AbstractTopLevelContainer::getFirstWidget(PtrVector<Widget>* within)
{
    // A preset widget wins at once, whatever list is passed and without a visibility check.
    if (m_first_widget)
        return m_first_widget;
    if (!within)
        within = &m_widgets;
    for (unsigned int i = 0; i < within->size(); i++)
    {
        Widget* w = within->get(i);
        // This skips the children too, even focusable ones.
        if (!w->m_focusable)
            continue;
        if (searchInside(w))
        {
            // Children come before their parent, which is only a candidate itself when nothing
            // inside takes the focus.
            if (Widget* inside = getFirstWidget(&w->m_children))
                return inside;
        }
        if (focusableElement(w))
            return w;
    }
    return nullptr;
}

Widget* AbstractTopLevelContainer::getLastWidget(PtrVector<Widget>* within)
{
    if (m_last_widget)
        return m_last_widget;
    if (!within)
        within = &m_widgets;
    // The index is signed so that the countdown can end: an empty list starts at -1 and the loop
    // never runs.
    for (int i = (int)within->size() - 1; i >= 0; i--)
    {
        Widget* w = within->get(i);
        if (!w->m_focusable)
            continue;
        if (searchInside(w))
        {
            if (Widget* inside = getLastWidget(&w->m_children))
                return inside;
        }
        if (focusableElement(w))
            return w;
    }
    return nullptr;
}

namespace
{
bool contains(const PtrVector<Widget>& list, const Widget* widget)
{
    for (unsigned int i = 0; i < list.size(); i++)
    {
        // Only addresses are compared, so the widget sought is never dereferenced. Unlike
        // getWidget, this ignores m_search_children.
        if (list[i] == widget || contains(list[i]->m_children, widget))
            return true;
    }
    return false;
}
} // namespace

bool AbstractTopLevelContainer::isMyChild(Widget* widget) const
{
    return contains(m_widgets, widget);
}

void AbstractTopLevelContainer::elementsWereDeleted(PtrVector<Widget>* within)
{
    if (!within)
        within = &m_widgets;
    for (unsigned int i = 0; i < within->size(); i++)
    {
        Widget* w = within->get(i);
        w->elementRemoved();
        if (!w->m_children.empty())
            elementsWereDeleted(&w->m_children);
    }
}

void AbstractTopLevelContainer::addWidgetsRecursively(PtrVector<Widget>& widgets, Widget* parent)
{
    for (unsigned int i = 0; i < widgets.size(); i++)
    {
        Widget* w = widgets.get(i);
        if (w->m_type == WT_DIV)
        {
            w->add();
            // Only divisions are descended into here; for other types a single add() call is made
            // and their children are not visited.
            addWidgetsRecursively(w->m_children, w);
            continue;
        }
        // This only warns, and the widget is still added: a 0 x 40 widget is reported unless it is
        // of one of the three exempt types.
        if ((w->m_w < 1 || w->m_h < 1) && w->m_type != WT_RIBBON && w->m_type != WT_ICON_BUTTON &&
            w->m_type != WT_NONE)
        {
            std::cerr << "/!\\ Warning /!\\ : widget " << w->getID() << " of type " << w->m_type
                      << " has no dimensions" << std::endl;
        }
        if (w->m_x == -1 || w->m_y == -1)
        {
            std::cerr << "/!\\ Warning /!\\ : widget " << w->getID() << " of type " << w->m_type
                      << " has no position" << std::endl;
        }
        w->add();
    }
    (void)parent;
}
} // namespace GUIEngine
