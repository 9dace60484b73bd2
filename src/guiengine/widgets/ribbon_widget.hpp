// RibbonWidget: a strip of child buttons of which each player has one selected (not built yet).
#pragma once

#include "guiengine/widget.hpp"
#include "guiengine/widgets/button_widget.hpp"

#include <string>

namespace GUIEngine
{
/** The kinds of ribbon: a choice among options, a toolbar of actions, a tab bar. */
enum RibbonType
{
    RIBBON_COMBO = 0,
    RIBBON_TOOLBAR = 1,
    RIBBON_TABS = 2
};

/** Not built yet: what the screen-file reader needs to create it, and the children and the
 *  per-player selection the screens fill and read (kept, not drawn). */
class RibbonWidget : public Widget
{
public:
    /** The id of empty item slots. */
    static inline const std::string NO_ITEM_ID = "?";

    explicit RibbonWidget(RibbonType type = RIBBON_COMBO) : Widget(WT_RIBBON), m_ribbon_type(type) {}
    RibbonType getRibbonType() const { return m_ribbon_type; }

    /** The child each player has selected (index), -1 for none. */
    int m_selection[MAX_PLAYER_COUNT] = {0, -1, -1, -1};

    /** Appends a text button child (before the ribbon is added). */
    void addTextChild(const wchar_t* text, const std::string& id)
    {
        ButtonWidget* b = new ButtonWidget();
        b->m_text = text ? text : L"";
        b->m_properties[PROP_ID] = id;
        m_children.push_back(b);
    }
    void clearAllChildren() { m_children.deleteAll(); }
    /** Index of the first child with the id, -1 when none. */
    int findItemNamed(const char* id) const
    {
        for (unsigned int i = 0; i < m_children.size(); i++)
            if (m_children.get(i)->getID() == id)
                return (int)i;
        return -1;
    }
    /** Makes the child with the id the player's selection; nothing when none has it. */
    void select(const std::string& id, const int player_id)
    {
        const int i = findItemNamed(id.c_str());
        if (i >= 0)
            setSelection(i, player_id);
    }
    void setSelection(const int index, const int player_id)
    {
        m_selection[player_id] = index;
        updateSelection();
    }
    /** The id of the player's selected child, empty when none. */
    const std::string& getSelectionIDString(const int player_id) const
    {
        static const std::string empty;
        const int n = (int)m_children.size();
        if (n == 0 || m_selection[player_id] < 0)
            return empty;
        const int i = m_selection[player_id] >= n ? 0 : m_selection[player_id];
        return m_children.get((unsigned int)i)->getID();
    }
    /** Puts the children's selection marks in step with `m_selection`. */
    void updateSelection()
    {
        for (unsigned int i = 0; i < m_children.size(); i++)
            for (int p = 0; p < MAX_PLAYER_COUNT; p++)
                m_children.get(i)->m_selected[p] = m_selection[p] == (int)i;
    }

private:
    RibbonType m_ribbon_type;
};
} // namespace GUIEngine
