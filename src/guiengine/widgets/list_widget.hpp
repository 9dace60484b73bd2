// ListWidget: a scrollable list of rows with internal names, optional icons and clickable column headers.
#pragma once

#include "guiengine/widget.hpp"

#include <string>
#include <vector>

namespace irr
{
namespace gui
{
class QVRModifiedSpriteBank;
}
} // namespace irr

namespace GUIEngine
{
class ButtonWidget;

/** Told when a column header of a list is clicked. */
class IListWidgetHeaderListener
{
public:
    virtual ~IListWidgetHeaderListener() = default;
    virtual void onColumnClicked(int column_id) = 0;
};

/**
 * Rows live in an engine list box (which draws, scrolls and selects with the mouse); the widget
 * keeps one record per row with the screen's internal name. Columns declared before `add` become
 * header buttons ("<id>_column_<n>") above the rows; clicks on them cycle the shown sort of that
 * column (ascending, descending, default) and are reported to the header listener instead of the
 * screen. Every showing (`add` .. `elementRemoved`) starts with no rows, no selection and no sort.
 */
class ListWidget : public Widget
{
public:
    struct ListItem
    {
        std::string m_internal_name;
        irr::core::stringw m_label;
        int m_engine_index;
    };
    struct Column
    {
        irr::core::stringw m_caption;
        int m_proportion;
    };

    ListWidget();
    ~ListWidget() override;

    void unfocused(const int player_id, Widget* new_focus) override;
    EventPropagation transmitEvent(Widget* w, const std::string& originator, const int player_id) override;
    void add() override;
    void elementRemoved() override;

    // ---- set-up, before add ----

    void addColumn(const irr::core::stringw& caption, int proportion = 1);
    void clearColumns() { m_header.clear(); }
    const std::vector<Column>& getColumns() const { return m_header; }
    /** Rows show icons of this bank (not owned); row height from `row_height`, or the tallest sprite
     *  when -1. A null bank only stops adding icons. */
    void setIcons(irr::gui::QVRModifiedSpriteBank* icons, int row_height = -1);
    irr::gui::QVRModifiedSpriteBank* getIcons() const { return m_icons; }

    // ---- rows, after add ----

    void addItem(const std::string& internal_name, const irr::core::stringw& name, const int icon = -1);
    void renameItem(const int row, const irr::core::stringw& name, const int icon = -1);
    void clear();
    void markItemRed(const int row, bool red = true);
    void markItemBlue(const int row, bool blue = true);

    // ---- selection ----

    /** The selected row, or -1 (also before the list box exists). */
    int getSelectionID() const;
    /** Selects a row and scrolls it into view; -1 clears the selection. */
    void setSelectionID(const int index);
    std::string getSelectionInternalName() const;
    irr::core::stringw getSelectionLabel() const;
    void selectItemWithLabel(const irr::core::stringw& name);
    int getItemCount() const;
    /** The first row with this internal name, or -1. */
    int getItemID(const std::string& internal_name) const;
    const std::vector<ListItem>& getItems() const { return m_items; }

    // ---- header sort ----

    void setColumnListener(IListWidgetHeaderListener* listener) { m_listener = listener; }
    /** The header button of the column last clicked, null while none. */
    ButtonWidget* getSelectedColumn() const { return m_selected_column; }
    bool isSortDesc() const { return m_sort_desc; }
    bool isSortDefault() const { return m_sort_default; }
    int getSortColumn() const { return m_sort_col; }
    const PtrVector<ButtonWidget, NON_OWNING>& getHeaderElements() const { return m_header_elements; }
    /** The header height: the normal font height + 15. */
    static int getHeaderHeight();

    /** A second render cache for the skin's selected-row bar. */
    SkinWidgetContainer m_selection_skin_info;

private:
    friend class Skin;
    irr::gui::IGUIListBox* getListBox() const;
    void setRowColors(const int row, irr::video::SColor text, irr::video::SColor highlighted);
    /** Takes the header buttons out of the children and deletes them. */
    void removeHeaders();

    bool m_use_icons = false;
    irr::gui::QVRModifiedSpriteBank* m_icons = nullptr;
    std::vector<ListItem> m_items;
    /** The header buttons; they are also in `m_children` while shown, and deleted here. */
    PtrVector<ButtonWidget, NON_OWNING> m_header_elements;
    ButtonWidget* m_selected_column = nullptr;
    bool m_sort_desc = false;
    bool m_sort_default = true;
    int m_sort_col = 0;
    std::vector<Column> m_header;
    IListWidgetHeaderListener* m_listener = nullptr;
};
} // namespace GUIEngine
