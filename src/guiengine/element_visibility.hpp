// isShown: whether an engine GUI element is on screen, shared by focus navigation and dialogs.
#pragma once

#include <IGUIElement.h>

namespace GUIEngine
{
/** Whether the element and every engine element above it are visible: a hidden widget (a
 *  result screen's button before its animation ends) takes no focus. False for null. */
inline bool isShown(const irr::gui::IGUIElement* element)
{
    for (const irr::gui::IGUIElement* e = element; e != nullptr; e = e->getParent())
    {
        if (!e->isVisible())
            return false;
    }
    return element != nullptr;
}
} // namespace GUIEngine
