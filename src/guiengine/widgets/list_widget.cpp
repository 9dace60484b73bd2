// ListWidget: the engine list box, the row records, the header buttons and the sort cycle.
#include "guiengine/widgets/list_widget.hpp"

#include "config/user_config.hpp"
#include "guiengine/engine.hpp"
#include "guiengine/qvr_modified_sprite_bank.hpp"
#include "guiengine/skin_config.hpp"
#include "guiengine/widgets/button_widget.hpp"
#include "utils/translation.hpp"

#include <cstdio>

using namespace irr;

namespace GUIEngine
{
namespace
{
const video::SColor BLACK(255, 0, 0, 0);
const video::SColor WHITE(255, 255, 255, 255);
const video::SColor RED(255, 255, 0, 0);
const video::SColor BLUE(255, 0, 0, 255);

/** The text colour of an unmarked row that was renamed or unmarked: the skin's normal text colour,
 *  so that it reads like the other rows on the skin's list background (black text vanished on the
 *  dark list of our skin); black while no skin colours are loaded. */
video::SColor plainRowColour()
{
    const auto it = SkinConfig::m_colors.find("text::neutral");
    return it != SkinConfig::m_colors.end() ? it->second : BLACK;
}
/** The text the engine list box shows for a row. The list box puts a few pixels between the
 *  left edge and the text of a row; in a right-to-left language the font right-aligns the text
 *  on the row's right edge instead, where it would touch the border: a trailing blank keeps it
 *  off that edge as the left-to-right rows are kept off the left one. */
core::stringw shownText(const core::stringw& label)
{
    if (translations && translations->isRTLLanguage())
        return label + L" ";
    return label;
}
} // namespace

ListWidget::ListWidget() : Widget(WT_LIST) {}

ListWidget::~ListWidget()
{
    // The header buttons are also children while shown: delete them once, here.
    removeHeaders();
}

int ListWidget::getHeaderHeight()
{
    return getFontHeight() + 15;
}

gui::IGUIListBox* ListWidget::getListBox() const
{
    if (m_element == nullptr || m_element->getType() != gui::EGUIET_LIST_BOX)
        return nullptr;
    return static_cast<gui::IGUIListBox*>(m_element);
}

void ListWidget::add()
{
    const int header_height = getHeaderHeight();
    core::rect<s32> rect(m_x, m_y, m_x + m_w, m_y + m_h);
    if (!m_header.empty())
        rect.UpperLeftCorner.Y += header_height;

    gui::IGUIListBox* list = getGUIEnv()->addListBox(rect, m_parent, getNewID(), false);
    list->setAutoScrollEnabled(false);
    m_element = list;
    m_id = m_element->getID();
    m_element->setTabOrder(m_id);
    if (UserConfigParams::logGUI())
    {
        // Where the rows start on screen (a test clicks on them from another X client).
        const core::rect<s32> at = list->getAbsolutePosition();
        std::printf("[ListWidget] list '%s' at %d,%d %d,%d\n", getID().c_str(), at.UpperLeftCorner.X,
                    at.UpperLeftCorner.Y, at.LowerRightCorner.X, at.LowerRightCorner.Y);
        std::fflush(stdout);
    }

    if (!m_header.empty())
    {
        int total = 0;
        for (const Column& c : m_header)
            total += c.m_proportion;
        int x = m_x;
        for (unsigned int n = 0; n < m_header.size(); n++)
        {
            ButtonWidget* header = new ButtonWidget();
            header->m_reserved_id = getNewNoFocusID();
            header->m_y = m_y;
            header->m_h = header_height;
            header->m_x = x;
            header->m_w = total > 0 ? (int)(m_w * (float)m_header[n].m_proportion / (float)total) : 0;
            x += header->m_w;
            header->setText(m_header[n].m_caption);
            header->m_properties[PROP_ID] = getID() + "_column_" + std::to_string(n);
            header->add();
            header->m_event_handler = this;
            if (header->getIrrlichtElement())
                header->getIrrlichtElement()->setTabStop(false);
            m_children.push_back(header);
            m_header_elements.push_back(header);
        }
    }
    m_search_children = true;
}

void ListWidget::removeHeaders()
{
    for (unsigned int i = 0; i < m_header_elements.size(); i++)
    {
        ButtonWidget* header = m_header_elements.get(i);
        m_children.remove(header);
        delete header;
    }
    m_header_elements.clearWithoutDeleting();
}

void ListWidget::elementRemoved()
{
    Widget::elementRemoved();
    m_items.clear();
    for (unsigned int i = 0; i < m_header_elements.size(); i++)
        m_header_elements.get(i)->elementRemoved();
    removeHeaders();
    m_selected_column = nullptr;
    m_sort_desc = false;
    m_sort_default = true;
}

void ListWidget::addColumn(const core::stringw& caption, int proportion)
{
    m_header.push_back({caption, proportion});
}

void ListWidget::setIcons(gui::QVRModifiedSpriteBank* icons, int row_height)
{
    m_use_icons = (icons != nullptr);
    m_icons = icons;
    if (!icons)
        return;
    gui::IGUIListBox* list = getListBox();
    if (!list)
        return;
    list->setSpriteBank(icons);
    if (row_height > 0)
    {
        list->setItemHeight(row_height);
        return;
    }
    const core::array<core::rect<s32>>& rects = icons->getPositions();
    int tallest = 0;
    for (u32 i = 0; i < rects.size(); i++)
        tallest = std::max(tallest, rects[i].getHeight());
    if (tallest > 0)
        list->setItemHeight(tallest);
}

void ListWidget::addItem(const std::string& internal_name, const core::stringw& name, const int icon)
{
    gui::IGUIListBox* list = getListBox();
    if (!list)
        return;
    ListItem item;
    item.m_internal_name = internal_name;
    item.m_label = name;
    if (m_use_icons && icon != -1)
    {
        item.m_engine_index = (int)list->addItem(shownText(name).c_str(), icon);
        list->setItemOverrideColor(item.m_engine_index, gui::EGUI_LBC_ICON, WHITE);
        list->setItemOverrideColor(item.m_engine_index, gui::EGUI_LBC_ICON_HIGHLIGHT, WHITE);
    }
    else
        item.m_engine_index = (int)list->addItem(shownText(name).c_str());
    m_items.push_back(item);
}

void ListWidget::renameItem(const int row, const core::stringw& name, const int icon)
{
    gui::IGUIListBox* list = getListBox();
    if (!list || row < 0 || row >= (int)m_items.size())
        return;
    m_items[row].m_label = name;
    list->setItem(row, shownText(name).c_str(), icon);
    setRowColors(row, plainRowColour(), WHITE);
}

void ListWidget::setRowColors(const int row, video::SColor text, video::SColor highlighted)
{
    gui::IGUIListBox* list = getListBox();
    if (!list || row < 0 || row >= (int)list->getItemCount())
        return;
    list->setItemOverrideColor(row, gui::EGUI_LBC_TEXT, text);
    list->setItemOverrideColor(row, gui::EGUI_LBC_TEXT_HIGHLIGHT, highlighted);
}

void ListWidget::clear()
{
    if (gui::IGUIListBox* list = getListBox())
        list->clear();
    m_items.clear();
}

void ListWidget::markItemRed(const int row, bool red)
{
    if (red)
        setRowColors(row, RED, RED);
    else
        setRowColors(row, plainRowColour(), WHITE);
}

void ListWidget::markItemBlue(const int row, bool blue)
{
    if (blue)
        setRowColors(row, BLUE, BLUE);
    else
        setRowColors(row, plainRowColour(), WHITE);
}

int ListWidget::getSelectionID() const
{
    const gui::IGUIListBox* list = getListBox();
    return list ? list->getSelected() : -1;
}

void ListWidget::setSelectionID(const int index)
{
    gui::IGUIListBox* list = getListBox();
    if (!list)
        return;
    if (index == -1)
    {
        list->setSelected(-1);
        return;
    }
    // Scrolls the row into view for this change only: mouse selection must not jump the list.
    list->setAutoScrollEnabled(true);
    list->setSelected(index);
    list->setAutoScrollEnabled(false);
}

std::string ListWidget::getSelectionInternalName() const
{
    const int id = getSelectionID();
    if (id < 0 || id >= (int)m_items.size())
        return "";
    return m_items[id].m_internal_name;
}

core::stringw ListWidget::getSelectionLabel() const
{
    const gui::IGUIListBox* list = getListBox();
    const int id = getSelectionID();
    if (!list || id < 0 || id >= (int)list->getItemCount() || id >= (int)m_items.size())
        return core::stringw();
    return m_items[id].m_label;
}

void ListWidget::selectItemWithLabel(const core::stringw& name)
{
    gui::IGUIListBox* list = getListBox();
    if (!list)
        return;
    for (u32 i = 0; i < list->getItemCount() && i < m_items.size(); i++)
    {
        if (name == m_items[i].m_label)
        {
            list->setSelected((s32)i);
            return;
        }
    }
    list->setSelected(-1);
}

int ListWidget::getItemCount() const
{
    const gui::IGUIListBox* list = getListBox();
    return list ? (int)list->getItemCount() : 0;
}

int ListWidget::getItemID(const std::string& internal_name) const
{
    for (unsigned int i = 0; i < m_items.size(); i++)
    {
        if (m_items[i].m_internal_name == internal_name)
            return (int)i;
    }
    return -1;
}

void ListWidget::unfocused(const int /*player_id*/, Widget* /*new_focus*/)
{
    if (gui::IGUIListBox* list = getListBox())
        list->setSelected(-1);
}

EventPropagation ListWidget::transmitEvent(Widget* /*w*/, const std::string& originator, const int /*player_id*/)
{
    const std::string prefix = getID() + "_column_";
    if (m_header.empty() || originator.compare(0, prefix.size(), prefix) != 0)
        return EVENT_LET;
    // The column number is the whole rest of the id, and must name one of the columns.
    const std::string digits = originator.substr(prefix.size());
    if (digits.empty() || digits.size() > 4 || digits.find_first_not_of("0123456789") != std::string::npos)
        return EVENT_LET;
    const int col = std::stoi(digits);
    if (col >= (int)m_header.size())
        return EVENT_LET;

    if (col == m_sort_col)
    {
        if (m_sort_default)
            m_sort_default = false;
        else
        {
            m_sort_default = m_sort_desc;
            m_sort_desc = !m_sort_desc;
        }
    }
    else
    {
        m_sort_desc = false;
        m_sort_default = false;
    }
    m_sort_col = col;
    m_selected_column = col < (int)m_header_elements.size() ? m_header_elements.get(col) : nullptr;
    if (m_listener)
        m_listener->onColumnClicked(col);
    return EVENT_BLOCK;
}
} // namespace GUIEngine
