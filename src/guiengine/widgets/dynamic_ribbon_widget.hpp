// DynamicRibbonWidget: scrolling rows of items with a selection per player (not built yet).
#pragma once

#include "guiengine/widget.hpp"
#include "guiengine/widgets/icon_button_widget.hpp"
#include "guiengine/widgets/ribbon_widget.hpp"

#include <memory>
#include <string>
#include <vector>

namespace GUIEngine
{
class DynamicRibbonWidget;

/** Told whenever a player's selected item of a dynamic ribbon changes. */
class DynamicRibbonHoverListener
{
public:
    virtual ~DynamicRibbonHoverListener() = default;
    virtual void onSelectionChanged(DynamicRibbonWidget* ribbon, const std::string& selection_id,
                                    const irr::core::stringw& selection_name, const int player_id) = 0;
};

/** One item of a dynamic ribbon. */
struct ItemDescription
{
    irr::core::stringw m_display_name;
    std::string m_item_id;
    std::string m_image_file;
    IconButtonWidget::IconPathType m_image_path_type = IconButtonWidget::ICON_PATH_RELATIVE;
    bool m_animated = false;
    std::vector<std::string> m_all_images;
    float m_curr_time = 0.0f;
    float m_time_per_frame = 0.0f;
    unsigned int m_badges = 0;
};

/** Not built yet: what the screen-file reader needs to create it, and the items, per-player
 *  selections and hover listeners the screens use (kept, not drawn). */
class DynamicRibbonWidget : public Widget
{
public:
    DynamicRibbonWidget(bool combo, bool multi_row)
        : Widget(WT_DYNAMIC_RIBBON), m_combo(combo), m_multi_row(multi_row)
    {
    }
    bool isCombo() const { return m_combo; }
    bool isMultiRow() const { return m_multi_row; }

    void setItemCountHint(const int count) { m_item_count_hint = count; }
    int getItemCountHint() const { return m_item_count_hint; }
    void addItem(const irr::core::stringw& name, const std::string& id, const std::string& image,
                 const unsigned int badges = 0,
                 IconButtonWidget::IconPathType type = IconButtonWidget::ICON_PATH_ABSOLUTE)
    {
        ItemDescription d;
        d.m_display_name = name;
        d.m_item_id = id;
        d.m_image_file = image;
        d.m_badges = badges;
        d.m_image_path_type = type;
        m_items.push_back(d);
    }
    void addAnimatedItem(const irr::core::stringw& name, const std::string& id,
                         const std::vector<std::string>& images, const float time_per_frame,
                         const unsigned int badges = 0,
                         IconButtonWidget::IconPathType type = IconButtonWidget::ICON_PATH_ABSOLUTE)
    {
        ItemDescription d;
        d.m_display_name = name;
        d.m_item_id = id;
        d.m_all_images = images;
        d.m_animated = true;
        d.m_time_per_frame = time_per_frame;
        d.m_badges = badges;
        d.m_image_path_type = type;
        m_items.push_back(d);
    }
    void clearItems()
    {
        m_items.clear();
        for (int p = 0; p < MAX_PLAYER_COUNT; p++)
            m_selected_item[p] = -1;
    }
    void updateItemDisplay() {}
    /** Selects the item for the player (told to the hover listeners); false when there is none
     *  or the ribbon is deactivated and `even_if_deactivated` is false. */
    bool setSelection(int item_id, const int player_id, const bool /*focus_it*/,
                      bool even_if_deactivated = false)
    {
        if (m_deactivated && !even_if_deactivated)
            return false;
        if (item_id < 0 || item_id >= (int)m_items.size())
            return false;
        m_selected_item[player_id] = item_id;
        for (auto& l : m_hover_listeners)
            l->onSelectionChanged(this, m_items[(size_t)item_id].m_item_id,
                                  m_items[(size_t)item_id].m_display_name, player_id);
        return true;
    }
    bool setSelection(const std::string& item_code_name, const int player_id, const bool focus_it,
                      bool even_if_deactivated = false)
    {
        if (m_deactivated && !even_if_deactivated)
            return false;
        for (size_t i = 0; i < m_items.size(); i++)
            if (m_items[i].m_item_id == item_code_name)
                return setSelection((int)i, player_id, focus_it, even_if_deactivated);
        return false;
    }
    /** The code name of the player's selected item; empty when none. */
    const std::string& getSelectionIDString(const int player_id) const
    {
        static const std::string empty;
        const int i = m_selected_item[player_id];
        return i >= 0 && i < (int)m_items.size() ? m_items[(size_t)i].m_item_id : empty;
    }
    irr::core::stringw getSelectionText(const int player_id) const
    {
        const int i = m_selected_item[player_id];
        return i >= 0 && i < (int)m_items.size() ? m_items[(size_t)i].m_display_name : irr::core::stringw();
    }
    /** Takes ownership of the listener. */
    void registerHoverListener(DynamicRibbonHoverListener* listener)
    {
        m_hover_listeners.emplace_back(listener);
    }
    void elementRemoved() override
    {
        Widget::elementRemoved();
        m_hover_listeners.clear();
    }

    std::vector<ItemDescription> m_items;

private:
    bool m_combo;
    bool m_multi_row;
    int m_item_count_hint = 0;
    int m_selected_item[MAX_PLAYER_COUNT] = {-1, -1, -1, -1};
    std::vector<std::unique_ptr<DynamicRibbonHoverListener>> m_hover_listeners;
};
} // namespace GUIEngine
