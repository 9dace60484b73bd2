// RibbonWidget: placing the children, the selection per player, keys, mouse, focus and activation.
#include "guiengine/widgets/ribbon_widget.hpp"

#include "graphics/irr_driver.hpp"
#include "guiengine/engine.hpp"
#include "guiengine/layout_manager.hpp"
#include "guiengine/screen.hpp"
#include "guiengine/widgets/button_widget.hpp"
#include "input/input_manager.hpp"
#include "io/file_manager.hpp"
#include "utils/log.hpp"

#include <algorithm>
#include <cmath>
#include <iostream>

using namespace irr;

namespace GUIEngine
{
const std::string RibbonWidget::NO_ITEM_ID = "?";

namespace
{
const std::string g_empty_id;

std::string property(const Widget* w, Property p)
{
    auto it = w->m_properties.find(p);
    return it == w->m_properties.end() ? std::string() : it->second;
}

bool hasLabel(const Widget* child)
{
    return property(child, PROP_LABEL_LOCATION).empty() && !child->m_text.empty();
}

int keyboardPlayer()
{
    return input_manager ? input_manager->getPlayerKeyboardID() : -1;
}

/** A caption that does not fit takes the small font when it cannot be broken at a space or soft
 *  hyphen, when one of its words is wider than the rectangle by itself (wrapping would cut that
 *  word: "User Interface" in a narrow options tab), or when its wrapped lines are taller than the
 *  rectangle (two lines in a tab one line high). */
void fitCaption(gui::IGUIElement* element, const core::stringw& text, s32 width, s32 height)
{
    gui::IGUIFont* font = getFont();
    if (!font || (s32)font->getDimension(text.c_str()).Width <= width)
        return;
    if (LayoutManager::showsWhole(font, text, width, height, true))
        return;
    if (element->getType() == gui::EGUIET_BUTTON)
        static_cast<gui::IGUIButton*>(element)->setOverrideFont(getSmallFont());
    else if (element->getType() == gui::EGUIET_STATIC_TEXT)
        static_cast<gui::IGUIStaticText*>(element)->setOverrideFont(getSmallFont());
}

/** Whether a tab's caption takes the small font: when it is wider than its rectangle and holds
 *  neither a space nor a soft hyphen to break it at; and when the normal font would carry it out
 *  of its rectangle (a word wider than its room runs over the icon or into the next tab, more
 *  lines than the tab is high run over its edges) and the small font keeps it inside. */
bool tabCaptionTakesSmallFont(const core::stringw& text, s32 width, s32 height, bool wraps)
{
    gui::IGUIFont* font = getFont();
    gui::IGUIFont* small = getSmallFont();
    if (!font || !small)
        return false;
    const bool unbreakable = text.findFirst(L' ') == -1 && text.findFirst(L'\u00AD') == -1;
    if (unbreakable && (s32)font->getDimension(text.c_str()).Width > width)
        return true;
    return !LayoutManager::showsWhole(font, text, width, height, wraps) &&
           LayoutManager::showsWhole(small, text, width, height, wraps);
}

/** The height of the image an item shows, for sizing: its icon under the data directory, else the
 *  help image. */
int iconHeight(const Widget* child)
{
    video::IVideoDriver* driver = irr_driver && irr_driver->getVideoDriver() ? irr_driver->getVideoDriver()
                                                                            : getDriver();
    if (!driver)
        return 0;
    const std::string data = file_manager ? file_manager->getDataDir() : std::string();
    video::ITexture* texture = nullptr;
    const std::string icon = property(child, PROP_ICON);
    if (!icon.empty())
        texture = irr_driver && irr_driver->getVideoDriver() ? irr_driver->getTexture(data + icon, false, false, true)
                                                             : driver->getTexture((data + icon).c_str());
    if (!texture)
    {
        const std::string help = (file_manager ? file_manager->getGUIDir() : std::string("gui/")) + "main_help.png";
        texture = irr_driver && irr_driver->getVideoDriver() ? irr_driver->getTexture(help, false, false, true)
                                                             : driver->getTexture(help.c_str());
        if (!texture)
            Log::fatal("RibbonWidget", "Can't find fallback texture 'gui/main_help.png, aborting.");
    }
    return (int)texture->getSize().Height;
}

/** The zoom, moved in steps of 0.01 from `zoom`, at which an image of height h with the label
 *  room fits the ribbon's height: the largest step that fits when the start is too large, the
 *  first step that fills it when the start is too small. Computed at once rather than stepped, so
 *  that no float loop can run away. */
float fittedZoom(float zoom, int h, int label_space, int ribbon_h)
{
    if (h <= 0)
        return zoom;
    const float target = (float)(ribbon_h - 10 - label_space) / (float)h;
    const float used = h * zoom + 10 + label_space;
    if (used > ribbon_h)
        return zoom - 0.01f * std::ceil((zoom - target) / 0.01f - 1e-4f);
    if (used < ribbon_h)
        return zoom + 0.01f * std::ceil((target - zoom) / 0.01f - 1e-4f);
    return zoom;
}
} // namespace

RibbonWidget::RibbonWidget(RibbonType type) : Widget(WT_RIBBON), m_ribbon_type(type)
{
    m_selection[0] = 0;
    for (int i = 1; i < MAX_PLAYER_COUNT; i++)
        m_selection[i] = -1;
    m_supports_multiplayer = type == RIBBON_TOOLBAR;
    m_search_children = true;
    updateSelection();
}

RibbonWidget::~RibbonWidget()
{
    m_mouse_focus = nullptr;
}

bool RibbonWidget::validSelection(const int player_id) const
{
    return player_id >= 0 && player_id < MAX_PLAYER_COUNT && m_selection[player_id] >= 0 &&
           m_selection[player_id] < (int)m_children.size();
}

void RibbonWidget::add()
{
    m_labels.clear();
    const int id = m_reserved_id != -1 ? m_reserved_id : getNewID();
    m_element = getGUIEnv()->addButton(core::rect<s32>(m_x, m_y, m_x + m_w, m_y + m_h), m_parent, id, L"", L"");
    m_id = m_element->getID();

    const int count = (int)m_children.size();
    if (count > 0)
    {
        int needed = 0, with_label = 0, without_label = 0;
        for (int i = 0; i < count; i++)
        {
            Widget* child = m_children[i];
            LayoutManager::readCoords(child);
            LayoutManager::applyCoords(child, nullptr, this);
            if (child->m_type == WT_ICON_BUTTON)
                static_cast<IconButtonWidget*>(child)->m_tab_stop = false;
            else if (child->m_type != WT_BUTTON)
            {
                std::cerr << "/!\\ Warning /!\\ : ribbon widgets can only have (icon)button widgets as children\n";
                continue;
            }
            needed += child->m_w;
            if (hasLabel(child))
                with_label++;
            else
                without_label++;
        }
        const int button_space = (int)std::floor((float)m_w / count + 0.5f);
        const float zoom = (float)m_w / (float)(needed + 50);
        if (m_ribbon_type == RIBBON_TABS)
            addTabs(button_space, with_label, without_label);
        else
            addComboChildren(button_space, zoom);
    }

    for (int i = 0; i < count; i++)
        m_children[i]->m_event_handler = this;
    m_element->setTabOrder(m_id >= 0 ? m_id : -1);
    m_element->setTabGroup(false);
    updateSelection();
}

void RibbonWidget::addComboChildren(int button_space, float start_zoom)
{
    int centre = button_space / 2;
    for (unsigned int i = 0; i < m_children.size(); i++)
    {
        Widget* child = m_children[i];
        if (child->m_type != WT_ICON_BUTTON)
        {
            std::cerr << "/!\\ Warning /!\\ : Invalid contents type in ribbon\n";
            continue;
        }
        const int label_space = hasLabel(child) ? getFontHeight() : 10;
        const int image_h = iconHeight(child);
        const float zoom = fittedZoom(start_zoom, image_h, label_space, m_h);

        const float new_h = image_h * zoom;
        // A child laid out without height keeps a square image.
        const float aspect = child->m_h > 0 ? (float)child->m_w / (float)child->m_h : 1.0f;
        const float new_w = new_h * aspect;
        const int x = centre - (int)(0.5f * new_w);
        if (property(child, PROP_EXTEND_LABEL).empty())
            child->m_properties[PROP_EXTEND_LABEL] = std::to_string(button_space - (int)new_w);

        const int old_x = child->m_x, old_y = child->m_y, old_w = child->m_w, old_h = child->m_h;
        child->m_x = x;
        child->m_y = 10;
        child->m_w = (int)new_w;
        child->m_h = (int)new_h;
        child->m_parent = m_element;
        child->add();
        // A caption that wraps under its image has room for two lines: one that needs more, or
        // that has a word wider than its item, is written in the small font.
        gui::IGUIStaticText* label = static_cast<IconButtonWidget*>(child)->getLabel();
        if (label && label->isWordWrapEnabled())
            fitCaption(label, child->m_text, label->getRelativePosition().getWidth(),
                       label->getRelativePosition().getHeight());
        child->m_x = old_x;
        child->m_y = old_y;
        child->m_w = old_w;
        child->m_h = old_h;
        centre += button_space;
    }
}

void RibbonWidget::addTabs(int button_space, int with_label, int without_label)
{
    const float shares = with_label + 0.5f * without_label;
    const int wide = shares > 0 ? (int)((without_label + with_label) * button_space / shares) : 0;
    const int narrow = wide / 2;
    int position = 0;
    gui::IGUIEnvironment* env = getGUIEnv();
    for (unsigned int i = 0; i < m_children.size(); i++)
    {
        Widget* child = m_children[i];
        core::rect<s32> area;
        if (child->m_text.empty())
        {
            const int c = position + narrow / 2;
            area = core::rect<s32>(c - narrow / 2 + 2, 0, c + narrow / 2 - 2, m_h);
            position = c + narrow / 2;
        }
        else
        {
            const int c = position + narrow;
            area = core::rect<s32>(c - narrow + 2, 0, c + narrow - 2, m_h);
            position = c + narrow;
        }

        gui::IGUIElement* tab = nullptr;
        if (child->m_type == WT_BUTTON)
        {
            auto* button = env->addButton(area, m_element, getNewNoFocusID(), child->m_text.c_str(), L"");
            // A button's caption stays on one line.
            if (tabCaptionTakesSmallFont(child->m_text, area.getWidth(), area.getHeight(), false))
                button->setOverrideFont(getSmallFont());
            tab = button;
        }
        else if (child->m_type == WT_ICON_BUTTON)
        {
            const int tab_id = getNewNoFocusID();
            tab = env->addButton(area, m_element, tab_id, L"", L"");
            const int tab_w = area.getWidth();
            // The icon is a square of the row's height 15 pixels from the tab's left edge, the
            // caption beside it up to 15 pixels from its right edge; without text the icon stands
            // in the middle.
            core::rect<s32> image_area =
                child->m_text.empty()
                    ? core::rect<s32>(tab_w / 2 - m_h / 2, 0, tab_w / 2 - m_h / 2 + m_h, m_h)
                    : core::rect<s32>(15, 0, 15 + m_h, m_h);
            core::rect<s32> label_area(m_h + 15, 0, tab_w - 15, m_h);
            bool small = tabCaptionTakesSmallFont(child->m_text, label_area.getWidth(), m_h, true);
            gui::IGUIFont* small_font = getSmallFont();
            if (!child->m_text.empty() && small_font &&
                !LayoutManager::showsWhole(small ? small_font : getFont(), child->m_text,
                                           label_area.getWidth(), m_h, true))
            {
                // A caption that runs out of its room beside the icon even in the small font
                // (a five-tab row in a small window) would cover the icon or the next tab: it
                // takes the small font, the margins shrink to 5 pixels and the icon narrows
                // (vertically centred, down to a third of the row's height) until it fits.
                small = true;
                const int least = std::max(1, m_h / 3);
                int side = m_h;
                while (side > least &&
                       !LayoutManager::showsWhole(small_font, child->m_text, tab_w - 15 - side, m_h, true))
                    side--;
                const int top = (m_h - side) / 2;
                image_area = core::rect<s32>(5, top, 5 + side, top + side);
                label_area = core::rect<s32>(10 + side, 0, tab_w - 5, m_h);
            }
            gui::IGUIButton* image = env->addButton(image_area, tab, tab_id, L"", L"");
            const std::string icon = property(child, PROP_ICON);
            video::IVideoDriver* driver = getDriver();
            if (!icon.empty() && driver)
            {
                const std::string path = (file_manager ? file_manager->getDataDir() : std::string()) + icon;
                video::ITexture* texture = irr_driver && irr_driver->getVideoDriver()
                                               ? irr_driver->getTexture(path, false, false, true)
                                               : driver->getTexture(path.c_str());
                if (texture)
                    image->setImage(texture);
            }
            image->setScaleImage(true);
            image->setUseAlphaChannel(true);
            image->setDrawBorder(false);
            image->setTabStop(false);

            gui::IGUIStaticText* label =
                env->addStaticText(child->m_text.c_str(), label_area, false, true, tab, tab_id, false);
            label->setTextAlignment(gui::EGUIA_CENTER, gui::EGUIA_CENTER);
            label->setNotClipped(true);
            label->setTabStop(false);
            if (small)
                label->setOverrideFont(small_font);
            m_labels.push_back(label);
        }
        else
        {
            std::cerr << "Invalid tab bar contents\n";
        }
        if (tab)
        {
            tab->setTabStop(false);
            tab->setTabGroup(false);
            child->m_id = tab->getID();
        }
        child->m_element = tab;
    }
}

void RibbonWidget::elementRemoved()
{
    m_labels.clear();
    Widget::elementRemoved();
}

void RibbonWidget::addTextChild(const wchar_t* text, const std::string& id)
{
    ButtonWidget* item = new ButtonWidget();
    item->m_text = text ? text : L"";
    item->m_properties[PROP_ID] = id;
    m_children.push_back(item);
}

void RibbonWidget::addIconChild(const wchar_t* text, const std::string& id, const int w, const int h,
                                const std::string& icon, const IconButtonWidget::IconPathType path_type)
{
    IconButtonWidget* item = new IconButtonWidget(IconButtonWidget::SCALE_KEEP_TEXTURE_RATIO, true, true,
                                                  IconButtonWidget::ICON_PATH_RELATIVE);
    item->m_properties[PROP_ID] = id;
    item->setImage(icon, path_type);
    item->m_properties[PROP_WIDTH] = std::to_string(w);
    item->m_properties[PROP_HEIGHT] = std::to_string(h);
    item->m_text = text ? text : L"";
    m_children.push_back(item);
}

void RibbonWidget::select(const std::string& item, const int player_id)
{
    if (player_id < 0 || player_id >= MAX_PLAYER_COUNT)
        return;
    for (unsigned int i = 0; i < m_children.size(); i++)
    {
        if (m_children[i]->getID() == item)
        {
            m_selection[player_id] = (int)i;
            updateSelection();
            return;
        }
    }
}

void RibbonWidget::setSelection(const int index, const int player_id)
{
    if (player_id < 0 || player_id >= MAX_PLAYER_COUNT)
        return;
    m_selection[player_id] = index;
    updateSelection();
}

int RibbonWidget::getSelection(const int player_id) const
{
    return player_id >= 0 && player_id < MAX_PLAYER_COUNT ? m_selection[player_id] : -1;
}

const std::string& RibbonWidget::getSelectionIDString(const int player_id) const
{
    if (player_id < 0 || player_id >= MAX_PLAYER_COUNT || m_selection[player_id] == -1 || m_children.empty())
        return g_empty_id;
    // A selection left past the end by a removed child reads as the first child.
    if (m_selection[player_id] < 0 || m_selection[player_id] >= (int)m_children.size())
        return m_children[0]->getID();
    return m_children[m_selection[player_id]]->getID();
}

int RibbonWidget::findItemNamed(const char* id) const
{
    const std::string wanted = id ? id : "";
    for (unsigned int i = 0; i < m_children.size(); i++)
    {
        if (m_children[i]->getID() == wanted)
            return (int)i;
    }
    return -1;
}

void RibbonWidget::removeChildNamed(const char* id)
{
    const int index = findItemNamed(id);
    if (index < 0)
        return;
    // No pointer may be left to the deleted child.
    if (m_mouse_focus == m_children[index])
        m_mouse_focus = nullptr;
    m_children.erase(index);
}

void RibbonWidget::clearAllChildren()
{
    m_mouse_focus = nullptr;
    m_children.deleteAll();
}

void RibbonWidget::setLabel(const unsigned int index, const core::stringw& text)
{
    if (m_labels.empty() || index >= m_labels.size())
        return;
    m_labels[index]->setText(text.c_str());
    m_text = text;
}

void RibbonWidget::updateSelection()
{
    const int count = (int)m_children.size();
    for (int p = 0; p < MAX_PLAYER_COUNT; p++)
    {
        for (int j = 0; j < count; j++)
        {
            Widget* child = m_children[j];
            if (j == m_selection[p])
            {
                child->m_selected[p] = true;
                child->focused(0);
            }
            else if (child->m_selected[p])
            {
                child->unfocused(0, nullptr);
                child->m_selected[p] = false;
            }
        }
    }
    if (m_listener)
        m_listener->onSelectionChange();
}

EventPropagation RibbonWidget::rightPressed(const int player_id)
{
    if (m_deactivated || m_children.size() < 2 || player_id < 0 || player_id >= MAX_PLAYER_COUNT)
        return EVENT_LET;
    const int count = (int)m_children.size();
    m_selection[player_id]++;
    if (m_selection[player_id] >= count)
    {
        if (m_listener)
            m_listener->onRibbonWidgetScroll(1);
        // A row of a dynamic ribbon stays at its end: the view scrolls under it.
        m_selection[player_id] = m_event_handler ? count - 1 : 0;
    }
    updateSelection();
    if ((m_ribbon_type == RIBBON_COMBO || m_ribbon_type == RIBBON_TABS) &&
        (player_id == 0 || player_id == keyboardPlayer()))
        m_mouse_focus = m_children[m_selection[player_id]];
    if (m_children[m_selection[player_id]]->getID() == NO_ITEM_ID && m_selection[player_id] + 1 < count)
        rightPressed(player_id);
    return m_ribbon_type == RIBBON_TOOLBAR ? EVENT_BLOCK : EVENT_LET;
}

EventPropagation RibbonWidget::leftPressed(const int player_id)
{
    if (m_deactivated || m_children.size() < 2 || player_id < 0 || player_id >= MAX_PLAYER_COUNT)
        return EVENT_LET;
    const int count = (int)m_children.size();
    m_selection[player_id]--;
    if (m_selection[player_id] < 0)
    {
        if (m_listener)
            m_listener->onRibbonWidgetScroll(-1);
        m_selection[player_id] = m_event_handler ? 0 : count - 1;
    }
    updateSelection();
    if (m_ribbon_type == RIBBON_COMBO && (player_id == 0 || player_id == keyboardPlayer()))
        m_mouse_focus = m_children[m_selection[player_id]];
    if (m_children[m_selection[player_id]]->getID() == NO_ITEM_ID && m_selection[player_id] > 0)
        leftPressed(player_id);
    return m_ribbon_type == RIBBON_TOOLBAR ? EVENT_BLOCK : EVENT_LET;
}

EventPropagation RibbonWidget::mouseHovered(Widget* child, const int player_id)
{
    if (m_deactivated)
        return EVENT_LET;
    if (m_ribbon_type == RIBBON_COMBO || m_ribbon_type == RIBBON_TABS)
        m_mouse_focus = child;
    if (m_ribbon_type == RIBBON_TOOLBAR && !m_children.empty() && player_id >= 0 &&
        player_id < MAX_PLAYER_COUNT)
    {
        for (unsigned int i = 0; i < m_children.size(); i++)
        {
            if (m_children[i] != child)
                continue;
            if ((int)i == m_selection[player_id])
                return EVENT_BLOCK;
            m_selection[player_id] = (int)i;
            break;
        }
    }
    updateSelection();
    return EVENT_BLOCK;
}

EventPropagation RibbonWidget::focused(const int player_id)
{
    setWithinATextBox(false);
    if (m_children.empty())
        return EVENT_LET;
    if (validSelection(player_id))
    {
        Widget* selected = m_children[m_selection[player_id]];
        if (m_ribbon_type == RIBBON_TOOLBAR)
        {
            selected->focused(player_id);
        }
        else if (m_mouse_focus == nullptr && (player_id == 0 || player_id == keyboardPlayer()))
        {
            m_mouse_focus = selected;
            selected->focused(player_id);
        }
    }
    if (m_listener)
        m_listener->onRibbonWidgetFocus(this, player_id);
    return EVENT_LET;
}

void RibbonWidget::unfocused(const int player_id, Widget* new_focus)
{
    if (new_focus == nullptr || new_focus == this || m_children.contains(new_focus))
        return;
    if (validSelection(player_id))
        m_children[m_selection[player_id]]->unfocused(player_id, new_focus);
}

EventPropagation RibbonWidget::transmitEvent(Widget* /*w*/, const std::string& originator, const int player_id)
{
    if (player_id < 0 || player_id >= MAX_PLAYER_COUNT)
        return EVENT_LET;
    if (!m_deactivated)
    {
        const int index = findItemNamed(originator.c_str());
        if (index >= 0)
        {
            m_selection[player_id] = index;
            updateSelection();
        }
    }
    setFocusForPlayer(player_id);
    if (!validSelection(player_id))
        return EVENT_LET;
    Widget* selected = m_children[m_selection[player_id]];
    if (selected->m_deactivated)
    {
        if (Screen* screen = getCurrentScreen())
            screen->onDisabledItemClicked(selected->getID());
        return EVENT_BLOCK;
    }
    return EVENT_LET;
}
} // namespace GUIEngine
