// ListWidget: a list of rows with columns (not built yet).
#pragma once

#include "guiengine/widget.hpp"

#include <string>
#include <vector>

namespace GUIEngine
{
/** Not built yet: what the screen-file reader needs to create it, and the row selection that
 *  menu navigation moves, read from and written to the engine list box the widget adds. */
class ListWidget : public Widget
{
public:
    ListWidget() : Widget(WT_LIST) {}

    /** The selected row, or -1 (also before the list box exists). */
    int getSelectionID() const
    {
        const irr::gui::IGUIListBox* box = listBox();
        return box ? box->getSelected() : m_selection;
    }
    /** Selects a row (-1 clears the selection). */
    void setSelectionID(const int index)
    {
        if (irr::gui::IGUIListBox* box = listBox())
            box->setSelected(index);
        else
            m_selection = index >= -1 && index < (int)m_labels.size() ? index : -1;
    }
    /** Not built yet: removes every row. */
    void clear()
    {
        m_labels.clear();
        m_selection = -1;
        if (irr::gui::IGUIListBox* box = listBox())
            box->clear();
    }
    /** Not built yet: appends a row (internal name, label, icon index or -1). */
    void addItem(const std::string& /*internal_name*/, const irr::core::stringw& label, const int /*icon*/ = -1)
    {
        m_labels.push_back(label);
        if (irr::gui::IGUIListBox* box = listBox())
            box->addItem(label.c_str());
    }
    /** Not built yet: the label of the selected row (empty without selection). */
    irr::core::stringw getSelectionLabel() const
    {
        const int index = getSelectionID();
        return index >= 0 && index < (int)m_labels.size() ? m_labels[index] : irr::core::stringw();
    }
    /** The number of rows. */
    int getItemCount() const
    {
        const irr::gui::IGUIListBox* box = listBox();
        return box ? (int)box->getItemCount() : (int)m_labels.size();
    }

private:
    /** Not built yet: the rows and the selection kept before the list box exists. */
    std::vector<irr::core::stringw> m_labels;
    int m_selection = -1;
    irr::gui::IGUIListBox* listBox() const
    {
        if (m_element == nullptr || m_element->getType() != irr::gui::EGUIET_LIST_BOX)
            return nullptr;
        return static_cast<irr::gui::IGUIListBox*>(m_element);
    }
};
} // namespace GUIEngine
