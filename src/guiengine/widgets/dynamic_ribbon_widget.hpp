// DynamicRibbonWidget: scrolling rows of items (karts, tracks, modes...) with a selection per player.
#pragma once

#include "guiengine/widget.hpp"
#include "guiengine/widgets/icon_button_widget.hpp"
#include "guiengine/widgets/ribbon_widget.hpp"

#include <string>
#include <vector>

namespace GUIEngine
{
class DynamicRibbonWidget;

/** One item a screen shows in a dynamic ribbon (copied into the widget). */
struct ItemDescription
{
    irr::core::stringw m_display_name;
    std::string m_item_id;
    /** Picture of a still item (empty for an animated one). */
    std::string m_image_file;
    IconButtonWidget::IconPathType m_image_path_type = IconButtonWidget::ICON_PATH_RELATIVE;
    bool m_animated = false;
    /** Pictures of an animated item, in display order. */
    std::vector<std::string> m_all_images;
    /** Seconds since the current cycle of an animated item started. */
    float m_curr_time = 0.0f;
    float m_time_per_frame = 0.0f;
    unsigned int m_badges = 0;
};

/** Told of every selection change in a dynamic ribbon; the widget owns registered listeners. */
class DynamicRibbonHoverListener
{
public:
    virtual ~DynamicRibbonHoverListener() {}
    virtual void onSelectionChanged(DynamicRibbonWidget* widget, const std::string& selection_id,
                                    const irr::core::stringw& selection_name, const int player_id) = 0;
};

/** Whether rows of `row_count` fit: fills the icons a row shows, the area they take and the row
 *  height for an area of width × height and icons of the given aspect ratio. */
void estimateIconAreaFor(const int row_count, const int wanted_icon_width, const int width, const int height,
                         const float icon_aspect_ratio, const int max_icons, int* visible_items, int* taken_area,
                         int* row_height);

/**
 * A list of items that a screen fills at run time, shown as a grid of icon slots: each row is a
 * ribbon of icon buttons, two arrows scroll the view when not all items fit, and a label under
 * the widget can name player 0's item. Several players can use one widget at a time, each with a
 * focused row and a selected slot per row; the scroll offset is shared.
 * The screen reader makes one for "ribbon_grid" (toolbar rows, as many as fit best),
 * "scrollable_ribbon" (one combo row) and "scrollable_toolbar" (one toolbar row).
 */
class DynamicRibbonWidget : public Widget, public RibbonWidget::IRibbonListener
{
public:
    DynamicRibbonWidget(const bool combo, const bool multi_row);
    ~DynamicRibbonWidget() override;

    EventPropagation rightPressed(const int player_id = 0) override;
    EventPropagation leftPressed(const int player_id = 0) override;
    EventPropagation mouseHovered(Widget* child, const int player_id) override;
    EventPropagation focused(const int player_id) override;
    /** Advances animated items. */
    void update(float dt) override;
    EventPropagation transmitEvent(Widget* w, const std::string& originator, const int player_id) override;
    /** Builds the arrows, the label, the row count and the rows; call after the layout. */
    void add() override;
    /** Forgets the discarded rows, arrows and label and deletes the hover listeners; the items,
     *  the scroll offset and the players' items stay. */
    void elementRemoved() override;

    void onRibbonWidgetScroll(const int delta) override;
    void onRibbonWidgetFocus(RibbonWidget* emitter, const int player_id) override;
    void onSelectionChange() override {}

    /** The number of items the screen will add, before `add`, so that the row count fits. */
    void setItemCountHint(const int count) { m_item_count_hint = count; }
    void addItem(const irr::core::stringw& name, const std::string& id, const std::string& image,
                 const unsigned int badges = 0,
                 IconButtonWidget::IconPathType path_type = IconButtonWidget::ICON_PATH_RELATIVE);
    /** An item cycling through its pictures; enters the widget in the per-frame updates. */
    void addAnimatedItem(const irr::core::stringw& name, const std::string& id,
                         const std::vector<std::string>& images, const float time_per_frame,
                         const unsigned int badges = 0,
                         IconButtonWidget::IconPathType path_type = IconButtonWidget::ICON_PATH_RELATIVE);
    void clearItems();
    /** Shows the items in the slots (rebuilding the rows when the item count changed). */
    void updateItemDisplay();

    /** Takes ownership of the listener; it is deleted with the screen's elements. */
    void registerHoverListener(DynamicRibbonHoverListener* listener);
    /** Moves the view by whole columns, wrapping at both ends. */
    void scroll(const int delta);
    /** Selects an item for a player, scrolling it into view; false when it cannot. */
    bool setSelection(int item_index, const int player_id, const bool focus_it, bool even_if_deactivated = false);
    bool setSelection(const std::string& item_id, const int player_id, const bool focus_it,
                      bool even_if_deactivated = false);
    /** The id of the player's selected item (`RibbonWidget::NO_ITEM_ID` on an empty slot), empty
     *  when the player focuses no row. */
    const std::string& getSelectionIDString(const int player_id);
    /** The name of the player's selected item, empty when none. */
    irr::core::stringw getSelectionText(const int player_id);
    /** The row the player focuses, or null. */
    RibbonWidget* getSelectedRibbon(const int player_id);
    /** The row holding this slot, or null. */
    RibbonWidget* getRowContaining(Widget* w);
    /** The first row and slot showing the item id; false (and -1, -1) when none shows it. */
    bool findItemInRows(const char* id, int* row, int* slot);
    /** Puts every other row's selection at the same relative place as the focused row's. */
    void propagateSelection();
    /** Names player 0's selected item in the label (of this row, or of the row player 0 focuses). */
    void updateLabel(RibbonWidget* row = nullptr);

    const std::vector<ItemDescription>& getItems() const { return m_items; }
    int getItemCount() const { return (int)m_items.size(); }
    const std::vector<RibbonWidget*>& getRows() const { return m_rows; }
    int getRowCount() const { return m_row_count; }
    int getColumnCount() const { return m_column_count; }
    int getScrollOffset() const { return m_scroll_offset; }
    bool isScrolling() const { return m_scrolling; }
    bool isCombo() const { return m_combo; }
    bool isMultiRow() const { return m_multi_row; }
    IconButtonWidget* getLeftArrow() const { return m_left_arrow; }
    IconButtonWidget* getRightArrow() const { return m_right_arrow; }
    /** The label under the widget, or null. */
    irr::gui::IGUIStaticText* getLabel() const { return m_label; }

private:
    PtrVector<DynamicRibbonHoverListener> m_hover_listeners;
    bool m_has_label = false;
    irr::gui::IGUIStaticText* m_label = nullptr;
    bool m_has_animated_items = false;
    bool m_scrolling = true;
    int m_built_item_count = 0;
    std::vector<ItemDescription> m_items;
    int m_label_height = 0;
    int m_arrow_width = 40;
    int m_scroll_offset = 0;
    int m_child_width = 0;
    int m_child_height = 0;
    int m_row_count = 0;
    int m_column_count = 0;
    int m_needed_columns = 0;
    bool m_multi_row;
    std::vector<int> m_row_ids;
    bool m_combo;
    IconButtonWidget* m_left_arrow = nullptr;
    IconButtonWidget* m_right_arrow = nullptr;
    int m_player_item[MAX_PLAYER_COUNT] = {0, -1, -1, -1};
    int m_item_count_hint = 0;
    std::vector<RibbonWidget*> m_rows;

    void buildInternalStructure();
    /** The first row the player focuses, or null. */
    RibbonWidget* rowFocusedBy(const int player_id);
    /** Tells every hover listener of the player's selection in the row. */
    void notifyListeners(RibbonWidget* row, const int player_id);
    /** Whether every item has a slot. */
    bool allItemsFit() const { return m_column_count * m_row_count >= (int)m_items.size(); }
};
} // namespace GUIEngine
