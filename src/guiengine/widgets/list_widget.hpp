// ListWidget: a list of rows with columns (not built yet).
#pragma once

#include "guiengine/widget.hpp"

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
        return box ? box->getSelected() : -1;
    }
    /** Selects a row (-1 clears the selection). */
    void setSelectionID(const int index)
    {
        if (irr::gui::IGUIListBox* box = listBox())
            box->setSelected(index);
    }
    /** The number of rows. */
    int getItemCount() const
    {
        const irr::gui::IGUIListBox* box = listBox();
        return box ? (int)box->getItemCount() : 0;
    }

private:
    irr::gui::IGUIListBox* listBox() const
    {
        if (m_element == nullptr || m_element->getType() != irr::gui::EGUIET_LIST_BOX)
            return nullptr;
        return static_cast<irr::gui::IGUIListBox*>(m_element);
    }
};
} // namespace GUIEngine
