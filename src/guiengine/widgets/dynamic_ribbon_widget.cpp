// DynamicRibbonWidget: rows and slots for the items, scrolling, navigation, selection and the label.
#include "guiengine/widgets/dynamic_ribbon_widget.hpp"

#include "guiengine/engine.hpp"
#include "guiengine/skin.hpp"
#include "utils/translation.hpp"

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <iostream>

using namespace irr;

namespace GUIEngine
{
namespace
{
// Shows a list of items in rows of icon slots, with arrows that scroll when not all items fit.
// `addItem` only records; `add` picks the row count, `buildInternalStructure` makes rows of empty
// slots, and `updateItemDisplay` fills them for the current scroll offset, so it must run after
// the items change. Slots are a window onto `m_items`: what a slot shows changes with every
// scroll. Each row keeps a selection per player; the focused row's selection is carried to the
// other rows, the label and the listeners.
const std::string g_empty_id;
const char* const EMPTY_SLOT_IMAGE = "textures/transparence.png";

// Looks the key up without inserting it, which `operator[]` on the map would do; a missing
// property reads as an empty text.
std::string property(const Widget* w, Property p)
{
    auto it = w->m_properties.find(p);
    return it == w->m_properties.end() ? std::string() : it->second;
}

bool validPlayer(int player_id)
{
    return player_id >= 0 && player_id < MAX_PLAYER_COUNT;
}

int rowSlotCount(const RibbonWidget* row)
{
    return (int)row->m_children.size();
}
} // namespace

// Estimates how many icons a given row count would show. With 2 rows in 800 x 400, an aspect of 1,
// a wanted width of 100 and at most 20 icons, a row is 200 high. It holds 4 icons by height and 8
// by wanted width, so 4 count. That makes 8 visible icons, which cover 8 * 200 * 200 = 320000
// pixels.
void estimateIconAreaFor(const int row_count, const int wanted_icon_width, const int width, const int height,
                         const float icon_aspect_ratio, const int max_icons, int* visible_items, int* taken_area,
                         int* row_height)
{
    const int h = row_count > 0 ? height / row_count : 0;
    int per_row = 0;
    // Rows without height or icons without width hold nothing (and are not divided by).
    if (h > 0 && icon_aspect_ratio > 0.0f && wanted_icon_width > 0)
        per_row = std::min((int)(width / (icon_aspect_ratio * h)), width / wanted_icon_width);
    const int visible = std::min(row_count * per_row, max_icons);
    *visible_items = visible;
    *taken_area = (int)(visible * icon_aspect_ratio * h * h);
    *row_height = h;
}

DynamicRibbonWidget::DynamicRibbonWidget(const bool combo, const bool multi_row)
    : Widget(WT_DYNAMIC_RIBBON), m_multi_row(multi_row), m_combo(combo)
{
    m_search_children = true;
    m_supports_multiplayer = true;
}

DynamicRibbonWidget::~DynamicRibbonWidget()
{
    // Left in the per-frame list whatever the animated-items flag says: no stale entry may stay.
    while (needsUpdate.remove(this))
    {
    }
}

// Creates the engine elements for one showing and may run again for a later one. The label comes
// first because its height is taken off the space for arrows and rows; the row count and row ids
// must be ready before `buildInternalStructure` uses them.
void DynamicRibbonWidget::add()
{
    gui::IGUIEnvironment* env = getGUIEnv();
    m_has_label = property(this, PROP_LABEL_LOCATION) == "bottom";
    m_label = nullptr;
    if (m_has_label)
    {
        const int fh = getFontHeight();
        m_label_height = fh;
        // Only the first line of the label lies inside the widget. The area goes on for five more
        // lines below it, so that a long name can wrap.
        m_label = env->addStaticText(L" ", core::rect<s32>(m_x, m_y + m_h - fh, m_x + m_w, m_y + m_h + 5 * fh),
                                     false, true, m_parent, -1, false);
        m_label->setTextAlignment(gui::EGUIA_CENTER, gui::EGUIA_UPPERLEFT);
    }
    else
    {
        m_label_height = 0;
    }

    // Arrows of an earlier showing go; their engine elements too when they are still there.
    for (int i = (int)m_children.size() - 1; i >= 0; i--)
    {
        Widget* child = m_children[i];
        if (child->m_type != WT_ICON_BUTTON)
            continue;
        // The engine element is removed before `elementRemoved`, which clears the pointer to it.
        // The loop runs backwards so that erasing does not shift children still to be visited.
        if (child->m_element)
            child->m_element->remove();
        child->elementRemoved();
        m_children.erase(i);
    }
    m_left_arrow = m_right_arrow = nullptr;

    m_arrow_width = 40;
    // Centres the 50 pixel arrows on the area above the label: with `m_y` 100, a height of 440 and
    // a label of 40, they start at 275 and their middle is at 300.
    const int arrow_y = (m_h - m_label_height) / 2 + m_y - 25;
    for (int side = 0; side < 2; side++)
    {
        const bool right = side == 0;
        IconButtonWidget* arrow = new IconButtonWidget(IconButtonWidget::SCALE_KEEP_TEXTURE_RATIO, false, false,
                                                       IconButtonWidget::ICON_PATH_RELATIVE);
        arrow->m_event_handler = this;
        arrow->m_focusable = false;
        arrow->m_parent = m_parent;
        arrow->m_h = 50;
        arrow->m_w = m_arrow_width;
        arrow->m_y = arrow_y;
        arrow->m_x = right ? m_x + m_w - m_arrow_width : m_x;
        // `transmitEvent` recognises the arrows by exactly these two ids.
        arrow->m_properties[PROP_ID] = right ? "right" : "left";
        arrow->setImage(Skin::getImage(right ? "right_arrow::neutral" : "left_arrow::neutral"));
        arrow->add();
        arrow->m_highlight_texture = Skin::getImage(right ? "right_arrow::focus" : "left_arrow::focus");
        m_children.push_back(arrow);
        if (right)
            m_right_arrow = arrow;
        else
        {
            m_left_arrow = arrow;
            arrow->setVisible(true);
        }
    }

    m_child_width = std::atoi(property(this, PROP_CHILD_WIDTH).c_str());
    m_child_height = std::atoi(property(this, PROP_CHILD_HEIGHT).c_str());
    // A missing or non-numeric size reads as 0 and ends up here too. Both sizes are replaced even
    // if only one is bad. Later code divides by them, so they must be at least 1.
    if (m_child_width < 1 || m_child_height < 1)
    {
        std::cerr << "/!\\ Warning /!\\ : ribbon grid widgets require 'child_width' and 'child_height' arguments"
                  << std::endl;
        m_child_width = 256;
        m_child_height = 256;
    }

    if (!m_multi_row)
    {
        m_row_count = 1;
    }
    else
    {
        if (m_h - m_label_height < 0)
        {
            std::cerr << "[DynamicRibbonWidget] WARNING: the widget is too small for anything to fit in it!!\n";
            m_row_count = 1;
        }
        else
        {
            float best = -1.0f;
            m_row_count = -1;
            // The number of icons to plan for: the hint when one is set, else the items added so
            // far, else 20 for a ribbon that is still empty.
            const int max_icons = m_item_count_hint > 0 ? m_item_count_hint
                                  : m_items.empty()     ? 20
                                                        : (int)m_items.size();
            const float aspect = (float)m_child_width / (float)m_child_height;
            // Tries one to nine rows and keeps the best score. For 20 square children of 128 in
            // 800 x 400 without a label, one row scores about 0.52, two 1.91, three 2.82 and four
            // 1.80, so three rows are used.
            for (int rows = 1; rows < 10; rows++)
            {
                int visible = 0, area = 0, row_height = 0;
                estimateIconAreaFor(rows, m_child_width, m_w, m_h - m_label_height, aspect, max_icons, &visible,
                                    &area, &row_height);
                if (visible <= 0)
                    continue;
                const float zoom = (float)row_height / (float)m_child_height;
                float f = zoom;
                // Rates how close the icons stay to their wanted size. Shrinking costs in
                // proportion (half size gives 0.5), enlarging costs less (double size gives 0.8
                // before the next step, five times or more gives 0)
                if (zoom > 1.0f)
                    f = std::max(0.0f, 1.0f - zoom / 5.0f);
                f = std::min(f, 1.0f);
                const float space = (float)m_w * (float)m_h;
                // The share of the widget that the icons cover, capped at 1.
                const float g = space > 0.0f ? std::min(1.0f, area / space) : 0.0f;
                // The logarithm makes each further icon count for less than the one before. The
                // factor 2 keeps the score of a single icon above zero.
                const float score = std::log(2.0f * visible) * f * g;
                // A strict comparison, so of two equal scores the smaller row count stays.
                // Starting from -1 lets even a score of 0 be chosen.
                if (score > best)
                {
                    best = score;
                    m_row_count = rows;
                }
            }
            // Narrower than one child: no count scores, and one row is shown.
            if (m_row_count < 1)
                m_row_count = 1;
        }
        const std::string max_rows = property(this, PROP_MAX_ROWS);
        if (!max_rows.empty())
        {
            const int m = std::atoi(max_rows.c_str());
            if (m < 1)
                std::printf("/!\\ WARNING : the 'max_rows' property must be an integer greater than zero. "
                            "Ingoring current value '%s'\n",
                            max_rows.c_str());
            else if (m < m_row_count)
                m_row_count = m;
        }
    }

    // The ids are drawn once per showing and handed to the rows at each rebuild, so a row made
    // anew after the item count changed keeps the engine id of the row it replaces.
    m_row_ids.resize(m_row_count);
    for (int i = 0; i < m_row_count; i++)
        m_row_ids[i] = getNewID();
    buildInternalStructure();
}

// Replaces all rows and their slots, leaving the arrows and the label alone. Pointers to earlier
// rows or slots must not be kept across this call, and the new slots stay empty until
// `updateItemDisplay` fills them.
void DynamicRibbonWidget::buildInternalStructure()
{
    for (int i = (int)m_children.size() - 1; i >= 0; i--)
    {
        Widget* child = m_children[i];
        if (child->m_type != WT_RIBBON)
            continue;
        if (child->m_element)
            child->m_element->remove();
        m_children.erase(i);
    }
    // `m_rows` only points at rows held in `m_children`, so it is emptied together with them.
    m_rows.clear();
    if (m_row_count < 1)
        return;

    const int item_count = (int)m_items.size();
    // The child is scaled so that its height without the label fills the row, and the column count
    // is rounded to the nearest. With a child of 128 x 128, a label of 28 and rows 200 high, a
    // slot is 128 * 200 / 100 = 256 wide, and a width of 800 gives 3.125, so 3 columns.
    const float row_h = (float)(m_h - m_label_height) / (float)m_row_count;
    const int slot_h = m_child_height - m_label_height;
    const float slot_w = slot_h > 0 ? m_child_width * row_h / slot_h : 0.0f;
    // A slot without height (the label as tall as the child) is sized by its width alone.
    m_column_count = slot_w > 0.0f ? (int)std::floor(m_w / slot_w + 0.5f) : m_w / m_child_width;
    // With more room than items, the columns shrink to the number needed, rounded up: 5 items in 2
    // rows need 3 columns. No items give no columns, and the rows then get no slots.
    if (m_column_count * m_row_count > item_count)
        m_column_count = (item_count + m_row_count - 1) / m_row_count;

    m_scrolling = item_count > m_column_count * m_row_count;
    for (IconButtonWidget* arrow : {m_left_arrow, m_right_arrow})
    {
        if (arrow && arrow->m_element)
            arrow->m_element->setVisible(m_scrolling);
    }

    const bool each_label = property(this, PROP_LABEL_LOCATION) == "each";
    int slots = 0;
    for (int i = 0; i < m_row_count; i++)
    {
        RibbonWidget* row = new RibbonWidget(m_combo ? RIBBON_COMBO : RIBBON_TOOLBAR);
        row->m_listener = this;
        row->m_reserved_id = m_row_ids[i];
        row->m_event_handler = this;
        row->m_properties[PROP_ID] = getID() + "_row" + std::to_string(i);
        row->m_parent = m_parent;
        // While scrolling, the row gives up one arrow width at each side, so that the arrows do
        // not lie over the slots.
        row->m_x = m_scrolling ? m_x + m_arrow_width : m_x;
        row->m_w = m_scrolling ? m_w - 2 * m_arrow_width : m_w;
        row->m_y = m_y + (int)(i * row_h);
        row->m_h = (int)row_h;

        int in_row = 0;
        // The first test stops everything when there are no columns. Otherwise a row gets its
        // first slot in any case, and further ones only while items and columns last.
        while (m_column_count > 0 && (in_row == 0 || (slots < item_count && in_row < m_column_count)))
        {
            IconButtonWidget* slot = new IconButtonWidget(IconButtonWidget::SCALE_STRETCH, false, true,
                                                          IconButtonWidget::ICON_PATH_RELATIVE);
            slot->m_properties[PROP_ICON] = EMPTY_SLOT_IMAGE;
            slot->m_properties[PROP_WIDTH] = property(this, PROP_CHILD_WIDTH);
            slot->m_properties[PROP_HEIGHT] = property(this, PROP_CHILD_HEIGHT);
            slot->m_w = m_child_width;
            slot->m_h = m_child_height;
            if (each_label)
                slot->m_text = L" ";
            row->m_children.push_back(slot);
            in_row++;
            slots++;
        }
        m_children.push_back(row);
        m_rows.push_back(row);
        row->add();
    }
}

void DynamicRibbonWidget::updateItemDisplay()
{
    const int item_count = (int)m_items.size();
    // Only a changed number of items needs new rows. With the same number, changed names or
    // pictures are just written into the existing slots.
    if (item_count != m_built_item_count)
    {
        buildInternalStructure();
        m_built_item_count = item_count;
    }
    const int rows = (int)m_rows.size();
    // Rounded up, so that a partly filled last column counts as a whole one.
    m_needed_columns = rows > 0 ? (item_count + rows - 1) / rows : 0;
    // While scrolling, the cycle covers whole columns, so an item keeps its row when the view
    // wraps round. 7 items in 2 rows make a cycle of 8, whose last place stays empty.
    const int slot_total = m_scrolling ? rows * m_needed_columns : item_count;

    // The item each slot shows, column by column.
    std::vector<std::vector<int>> shown(rows);
    for (int r = 0; r < rows; r++)
        shown[r].assign(m_rows[r]->m_children.size(), -1);
    int k = 0;
    for (int c = 0; c < m_needed_columns && slot_total > 0; c++)
    {
        for (int r = 0; r < rows; r++)
        {
            if (c >= (int)shown[r].size())
                continue;
            // Counts down each column before going right. With 2 rows, 7 items, 3 visible columns
            // and an offset of 2, the columns show items 4 and 5, then 6 and the empty place 7,
            // then 0 and 1.
            shown[r][c] = (rows * m_scroll_offset + k) % slot_total;
            k++;
        }
    }

    for (int r = 0; r < rows; r++)
    {
        RibbonWidget* row = m_rows[r];
        for (unsigned int c = 0; c < row->m_children.size(); c++)
        {
            IconButtonWidget* slot = static_cast<IconButtonWidget*>(row->m_children[c]);
            const int index = shown[r][c];
            if (index >= 0 && index < item_count)
            {
                const ItemDescription& item = m_items[index];
                const std::string& image =
                    item.m_animated && !item.m_all_images.empty() ? item.m_all_images[0] : item.m_image_file;
                slot->setImage(image, item.m_image_path_type);
                slot->m_properties[PROP_ID] = item.m_item_id;
                slot->setLabel(item.m_display_name);
                // The text is kept on the widget only: the engine button would draw it over the image.
                slot->m_text = item.m_display_name;
                slot->m_badges = (int)item.m_badges;
            }
            else
            {
                slot->setImage(EMPTY_SLOT_IMAGE, IconButtonWidget::ICON_PATH_RELATIVE);
                slot->m_badges = 0;
                // Marks the slot as holding no item; `updateLabel` shows an empty label for this
                // id.
                slot->m_properties[PROP_ID] = RibbonWidget::NO_ITEM_ID;
            }
        }
    }
}

// Advances the animated items that are in view. The clock belongs to the item and not to the slot,
// so an item scrolled out of view stands still and goes on from the same time later.
void DynamicRibbonWidget::update(float dt)
{
    const int rows = (int)m_rows.size();
    const int item_count = (int)m_items.size();
    for (int r = 0; r < rows; r++)
    {
        RibbonWidget* row = m_rows[r];
        for (unsigned int c = 0; c < row->m_children.size(); c++)
        {
            int index = ((int)c + m_scroll_offset) * rows + r;
            if (index >= item_count)
                index -= item_count;
            if (index < 0 || index >= item_count)
                continue;
            ItemDescription& item = m_items[index];
            // A frame time of 0 would divide by zero: such an item keeps its first picture.
            if (!item.m_animated || item.m_all_images.empty() || !(item.m_time_per_frame > 0.0f))
                continue;
            const float old_time = item.m_curr_time;
            const float new_time = old_time + dt;
            item.m_curr_time = new_time;
            const int old_frame = (int)(old_time / item.m_time_per_frame);
            int frame = (int)(new_time / item.m_time_per_frame);
            // The image is set only when the frame number changes. At 0.5 seconds per frame, going
            // from 0.4 to 0.6 changes frame 0 to 1, while going from 0.6 to 0.8 changes nothing.
            if (frame == old_frame)
                continue;
            // After the last picture the clock restarts from zero, and any time beyond the end is
            // dropped.
            if (frame >= (int)item.m_all_images.size())
            {
                item.m_curr_time = 0.0f;
                frame = 0;
            }
            static_cast<IconButtonWidget*>(row->m_children[c])
                ->setImage(item.m_all_images[frame], IconButtonWidget::ICON_PATH_NO_CHANGE);
        }
    }
}

void DynamicRibbonWidget::elementRemoved()
{
    Widget::elementRemoved();
    m_rows.clear();
    // Makes the next `updateItemDisplay` with at least one item build the rows afresh. The items
    // themselves are kept for another showing.
    m_built_item_count = 0;
    m_left_arrow = nullptr;
    m_right_arrow = nullptr;
    m_label = nullptr;
    m_hover_listeners.deleteAll();
}

// Appends to the list without touching the slots. Ids are not checked for duplicates, and look-ups
// by id take the first item that has it.
void DynamicRibbonWidget::addItem(const core::stringw& name, const std::string& id, const std::string& image,
                                  const unsigned int badges, IconButtonWidget::IconPathType path_type)
{
    ItemDescription item;
    item.m_display_name = name;
    item.m_item_id = id;
    item.m_image_file = image;
    item.m_badges = badges;
    item.m_image_path_type = path_type;
    m_items.push_back(item);
}

void DynamicRibbonWidget::addAnimatedItem(const core::stringw& name, const std::string& id,
                                          const std::vector<std::string>& images, const float time_per_frame,
                                          const unsigned int badges, IconButtonWidget::IconPathType path_type)
{
    // The single image stays empty; `updateItemDisplay` takes the first animation picture in its
    // place.
    addItem(name, id, "", badges, path_type);
    ItemDescription& item = m_items.back();
    item.m_all_images = images;
    item.m_time_per_frame = time_per_frame;
    item.m_animated = true;
    if (!m_has_animated_items)
    {
        m_has_animated_items = true;
        // Entered once: a second entry would run the animations at twice the rate.
        if (!needsUpdate.contains(this))
            needsUpdate.push_back(this);
    }
}

void DynamicRibbonWidget::clearItems()
{
    // The slots keep their old pictures until `updateItemDisplay` runs. The ribbon also stays in
    // `needsUpdate`, which is why `addAnimatedItem` looks there before entering it again.
    m_items.clear();
    m_has_animated_items = false;
}

void DynamicRibbonWidget::registerHoverListener(DynamicRibbonHoverListener* listener)
{
    // A listener stays only until `elementRemoved` empties the list, so it has to be registered
    // anew for each showing.
    m_hover_listeners.push_back(listener);
}

// ---- selection ----

RibbonWidget* DynamicRibbonWidget::rowFocusedBy(const int player_id)
{
    // Focus lies on the rows, not on the ribbon itself. The result is null when the player focuses
    // none of them, and callers have to allow for that.
    for (RibbonWidget* row : m_rows)
    {
        if (GUIEngine::isFocusedForPlayer(row, player_id))
            return row;
    }
    return nullptr;
}

void DynamicRibbonWidget::notifyListeners(RibbonWidget* row, const int player_id)
{
    if (!validPlayer(player_id))
        return;
    const int selected = row->m_selection[player_id];
    // The selection can lie outside the slots, for example when a combo's item is scrolled out of
    // view; listeners then get an empty name.
    const core::stringw name =
        selected >= 0 && selected < rowSlotCount(row) ? row->m_children[selected]->m_text : core::stringw();
    for (unsigned int i = 0; i < m_hover_listeners.size(); i++)
        m_hover_listeners[i]->onSelectionChanged(this, row->getSelectionIDString(player_id), name, player_id);
}

// Shows the name of the item that player 0 has selected; other players do not affect the label. A
// null row means the one player 0 focuses, and without such a row the old text stays.
void DynamicRibbonWidget::updateLabel(RibbonWidget* row)
{
    if (!m_has_label)
        return;
    if (row == nullptr)
        row = rowFocusedBy(0);
    if (row == nullptr || m_label == nullptr)
        return;
    const std::string& id = row->getSelectionIDString(0);
    for (const ItemDescription& item : m_items)
    {
        if (item.m_item_id == id)
        {
            m_label->setText(item.m_display_name.c_str());
            return;
        }
    }
    if (id == RibbonWidget::NO_ITEM_ID)
        m_label->setText(L"");
    else
        m_label->setText(_("Unknown Item").c_str());
}

// Carries each player's selection from the focused row to the others, so that moving up or down
// lands at about the same horizontal place even when the rows have different numbers of slots.
void DynamicRibbonWidget::propagateSelection()
{
    const int item_count = (int)m_items.size();
    for (int p = 0; p < MAX_PLAYER_COUNT; p++)
    {
        RibbonWidget* focused_row = rowFocusedBy(p);
        if (focused_row == nullptr)
            continue;
        const int slots = rowSlotCount(focused_row);
        const int selected = focused_row->m_selection[p];
        float q = 0.0f;
        // The relative place in the row, from 0 to 1. A row with fewer than two slots counts as 0,
        // which also avoids dividing by zero.
        if (slots >= 2)
            q = std::min(1.0f, std::max(0.0f, (float)selected / (float)(slots - 1)));
        if (m_combo && item_count > 0)
        {
            // Remembers the item rather than the slot, because the slot changes with scrolling:
            // slot 2 at offset 4 among 5 items is item 1.
            int item = selected + m_scroll_offset;
            if (item >= item_count)
                item -= item_count;
            m_player_item[p] = item;
        }
        for (RibbonWidget* row : m_rows)
        {
            if (row == focused_row || row->m_children.empty())
                continue;
            // Rounds to the nearest slot: slot 3 of 5 is place 0.75, which in a row of 4 slots
            // gives 2.25 and so slot 2.
            row->m_selection[p] = (int)std::floor((rowSlotCount(row) - 1) * q + 0.5f);
            row->updateSelection();
        }
    }
}

void DynamicRibbonWidget::scroll(const int delta)
{
    if (m_deactivated || allItemsFit())
        return;
    m_scroll_offset += delta;
    // The offset counts columns and wraps at both ends: with 4 columns, going left from 0 leads to
    // 3 and going right from 3 leads to 0.
    const int last = std::max(m_needed_columns, m_column_count) - 1;
    if (m_scroll_offset < 0)
        m_scroll_offset = last;
    else if (m_scroll_offset > last)
        m_scroll_offset = 0;
    updateItemDisplay();
    if (m_combo && !m_rows.empty())
    {
        const int item_count = (int)m_items.size();
        RibbonWidget* row = m_rows[0];
        for (int p = 0; p < MAX_PLAYER_COUNT; p++)
        {
            // The reverse of the sum in `propagateSelection`: the player's item stays and its slot
            // is worked out for the new offset. Item 1 at offset 3 of 5 items gives slot 3, which
            // may lie beyond the visible slots.
            int selected = m_player_item[p] - m_scroll_offset;
            if (selected < 0)
                selected += item_count;
            row->m_selection[p] = selected;
            row->updateSelection();
        }
    }
}

void DynamicRibbonWidget::onRibbonWidgetScroll(const int delta)
{
    scroll(delta);
}

EventPropagation DynamicRibbonWidget::rightPressed(const int player_id)
{
    if (m_deactivated)
        return EVENT_LET;
    if (RibbonWidget* row = rowFocusedBy(player_id))
    {
        // Nothing here depends on the direction, so `leftPressed` shares it. The label and the
        // other rows are updated before the listeners are told, so a listener that asks the ribbon
        // finds the new state.
        updateLabel(nullptr);
        propagateSelection();
        notifyListeners(row, player_id);
    }
    // Without rows the answer comes from `m_combo`, the same flag that decides the type of the
    // rows when they are built.
    const bool toolbar = m_rows.empty() ? !m_combo : m_rows[0]->getRibbonType() == RIBBON_TOOLBAR;
    return toolbar ? EVENT_BLOCK : EVENT_LET;
}

EventPropagation DynamicRibbonWidget::leftPressed(const int player_id)
{
    return rightPressed(player_id);
}

EventPropagation DynamicRibbonWidget::mouseHovered(Widget* /*child*/, const int player_id)
{
    if (m_deactivated)
        return EVENT_LET;
    updateLabel(nullptr);
    propagateSelection();
    if (RibbonWidget* row = rowFocusedBy(player_id))
        notifyListeners(row, player_id);
    return EVENT_BLOCK;
}

void DynamicRibbonWidget::onRibbonWidgetFocus(RibbonWidget* row, const int player_id)
{
    if (m_deactivated || row == nullptr || !validPlayer(player_id))
        return;
    // Rows can differ in length: 5 items in 2 rows make rows of 3 and 2 slots, so a selection of 2
    // in the second row becomes 1. This has to happen before the label and the listeners read it.
    if (row->m_selection[player_id] >= rowSlotCount(row))
        row->m_selection[player_id] = rowSlotCount(row) - 1;
    updateLabel(row);
    // An empty id means that this player has selected nothing in the row yet, so the first slot is
    // taken.
    if (row->getSelectionIDString(player_id).empty())
    {
        row->m_selection[player_id] = 0;
        row->updateSelection();
    }
    notifyListeners(row, player_id);
}

EventPropagation DynamicRibbonWidget::focused(const int player_id)
{
    setWithinATextBox(false);
    updateLabel(nullptr);
    if (RibbonWidget* row = rowFocusedBy(player_id))
    {
        if (row->getSelectionIDString(player_id).empty())
        {
            row->m_selection[player_id] = 0;
            row->updateSelection();
        }
        notifyListeners(row, player_id);
    }
    return EVENT_LET;
}

EventPropagation DynamicRibbonWidget::transmitEvent(Widget* /*w*/, const std::string& originator,
                                                    const int player_id)
{
    if (m_deactivated)
        return EVENT_LET;
    // Presses on the arrows end here and do not reach the screen; other events are let through.
    if (originator == "left")
    {
        scroll(-1);
        return EVENT_BLOCK;
    }
    if (originator == "right")
    {
        scroll(1);
        return EVENT_BLOCK;
    }
    if (m_combo && validPlayer(player_id))
    {
        if (RibbonWidget* row = rowFocusedBy(player_id))
        {
            // Records the item behind the activated slot, so that later scrolling can find its
            // slot again.
            int item = row->m_selection[player_id] + m_scroll_offset;
            if (item >= (int)m_items.size())
                item -= (int)m_items.size();
            m_player_item[player_id] = item;
        }
    }
    return EVENT_LET;
}

bool DynamicRibbonWidget::setSelection(int item_index, const int player_id, const bool focus_it,
                                       bool even_if_deactivated)
{
    if (m_deactivated && !even_if_deactivated)
        return false;
    if (item_index < 0 || item_index >= (int)m_items.size() || !validPlayer(player_id))
        return false;
    // Set before the search because `scroll` works out a combo's selected slots from it.
    m_player_item[player_id] = item_index;
    const std::string id = m_items[item_index].m_item_id;
    // An item can be found only while a slot shows it, so the ribbon scrolls one column after each
    // failed try. The limit ends the search for an id that never appears. A deactivated ribbon
    // does not scroll, and only the items already in view can be found.
    for (int attempt = 0; attempt < 52; attempt++)
    {
        for (RibbonWidget* row : m_rows)
        {
            const int slot = row->findItemNamed(id.c_str());
            if (slot < 0)
                continue;
            row->m_selection[player_id] = slot;
            row->updateSelection();
            if (focus_it)
            {
                row->setFocusForPlayer(player_id);
            }
            else
            {
                const core::stringw name = row->m_children[slot]->m_text;
                // No focus moves in this case, so the listeners are told directly.
                for (unsigned int i = 0; i < m_hover_listeners.size(); i++)
                    m_hover_listeners[i]->onSelectionChanged(this, id, name, player_id);
            }
            propagateSelection();
            return true;
        }
        if (!m_deactivated && !allItemsFit())
            scroll(1);
    }
    std::cerr << "DynamicRibbonWidget::setSelection cannot find item " << item_index << " (" << id << ")\n";
    return false;
}

bool DynamicRibbonWidget::setSelection(const std::string& item_id, const int player_id, const bool focus_it,
                                       bool even_if_deactivated)
{
    if (m_deactivated && !even_if_deactivated)
        return false;
    for (unsigned int i = 0; i < m_items.size(); i++)
    {
        // Continues with the index of the first item that has this id, so a later duplicate can be
        // selected only by its index.
        if (m_items[i].m_item_id == item_id)
            return setSelection((int)i, player_id, focus_it, even_if_deactivated);
    }
    return false;
}

const std::string& DynamicRibbonWidget::getSelectionIDString(const int player_id)
{
    // A single row answers even when the player does not focus it. With several rows, each has its
    // own selection and only the focused one counts.
    if (m_rows.size() == 1)
        return m_rows[0]->getSelectionIDString(player_id);
    if (RibbonWidget* row = rowFocusedBy(player_id))
        return row->getSelectionIDString(player_id);
    // The function returns a reference, so the empty answer must be an object that outlives the
    // call.
    return g_empty_id;
}

core::stringw DynamicRibbonWidget::getSelectionText(const int player_id)
{
    RibbonWidget* row = m_rows.size() == 1 ? m_rows[0] : rowFocusedBy(player_id);
    if (row == nullptr || !validPlayer(player_id))
        return core::stringw();
    // The range check covers a player without a selection as well as a selected item that is
    // scrolled out of view.
    const int selected = row->m_selection[player_id];
    if (selected < 0 || selected >= rowSlotCount(row))
        return core::stringw();
    return row->m_children[selected]->m_text;
}

RibbonWidget* DynamicRibbonWidget::getSelectedRibbon(const int player_id)
{
    return rowFocusedBy(player_id);
}

RibbonWidget* DynamicRibbonWidget::getRowContaining(Widget* w)
{
    for (RibbonWidget* row : m_rows)
    {
        if (row->m_children.contains(w))
            return row;
    }
    return nullptr;
}

bool DynamicRibbonWidget::findItemInRows(const char* id, int* row, int* slot)
{
    for (unsigned int r = 0; r < m_rows.size(); r++)
    {
        // Searches only the ids the slots show now; an item scrolled out of view is not found.
        // Both results are written in either case, as -1 on failure, so neither pointer may be
        // null.
        const int s = m_rows[r]->findItemNamed(id);
        if (s >= 0)
        {
            *row = (int)r;
            *slot = s;
            return true;
        }
    }
    *row = -1;
    *slot = -1;
    return false;
}
} // namespace GUIEngine
