// RibbonWidget: a strip of child buttons of which each player has one selected (not built yet).
#pragma once

#include "guiengine/widget.hpp"

namespace GUIEngine
{
/** The kinds of ribbon: a choice among options, a toolbar of actions, a tab bar. */
enum RibbonType
{
    RIBBON_COMBO = 0,
    RIBBON_TOOLBAR = 1,
    RIBBON_TABS = 2
};

/** Not built yet: only what the screen-file reader needs to create it. */
class RibbonWidget : public Widget
{
public:
    explicit RibbonWidget(RibbonType type = RIBBON_COMBO) : Widget(WT_RIBBON), m_ribbon_type(type) {}
    RibbonType getRibbonType() const { return m_ribbon_type; }

    /** Not built yet: the id of the child the player selected (the first child until one is
     *  selected), empty without children. */
    std::string getSelectionIDString(const int player_id)
    {
        if (m_children.empty() || player_id < 0 || player_id >= MAX_PLAYER_COUNT)
            return "";
        const int index = m_selection[player_id] >= 0 && m_selection[player_id] < (int)m_children.size()
                              ? m_selection[player_id]
                              : 0;
        return m_children[index]->getID();
    }
    /** Not built yet: the index of the child with this id, or -1. */
    int findItemNamed(const char* id) const
    {
        for (unsigned int i = 0; i < m_children.size(); i++)
            if (m_children[i]->getID() == id)
                return (int)i;
        return -1;
    }
    /** Not built yet: makes the child with this id the player's selection; nothing without one. */
    void select(const std::string& item, const int player_id)
    {
        for (unsigned int i = 0; i < m_children.size(); i++)
            if (m_children[i]->getID() == item && player_id >= 0 && player_id < MAX_PLAYER_COUNT)
                m_selection[player_id] = (int)i;
    }

private:
    RibbonType m_ribbon_type;
    int m_selection[MAX_PLAYER_COUNT] = {0, 0, 0, 0};
};
} // namespace GUIEngine
