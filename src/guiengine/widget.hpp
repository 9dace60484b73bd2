// Widget: the base of every element of a menu screen or dialog, with its ids, properties and focus.
#pragma once

#include "guiengine/skin_widget_container.hpp"
#include "utils/ptr_vector.hpp"

#include <irrlicht.h>

#include <map>
#include <string>

namespace GUIEngine
{
/** Whether an event goes further: EVENT_BLOCK stops it, EVENT_LET lets it go on. */
enum EventPropagation
{
    EVENT_BLOCK = 0,
    EVENT_LET = 1
};

/** The kind of a widget: decides how the skin draws it and how the layout treats it. */
enum WidgetType
{
    WT_RIBBON = 0,
    WT_SPINNER = 1,
    WT_BUTTON = 2,
    WT_ICON_BUTTON = 3,
    WT_CHECKBOX = 4,
    WT_LABEL = 5,
    WT_BUBBLE = 6,
    WT_NONE = 7,
    WT_DIV = 8,
    WT_DYNAMIC_RIBBON = 9,
    WT_MODEL_VIEW = 10,
    WT_LIST = 11,
    WT_TEXTBOX = 12,
    WT_PROGRESS = 13,
    WT_RATINGBAR = 14
};

/** The keys of a widget's properties, one per screen-file attribute. */
enum Property
{
    PROP_ID = 100,
    PROP_PROPORTION,
    PROP_WIDTH,
    PROP_HEIGHT,
    PROP_CHILD_WIDTH,
    PROP_CHILD_HEIGHT,
    PROP_WORD_WRAP,
    PROP_X,
    PROP_Y,
    PROP_LAYOUT,
    PROP_ALIGN,
    PROP_ICON,
    PROP_FOCUS_ICON,
    PROP_TEXT_ALIGN,
    PROP_MIN_VALUE,
    PROP_MAX_VALUE,
    PROP_MAX_WIDTH,
    PROP_MAX_HEIGHT,
    PROP_SQUARE_ITEMS,
    PROP_EXTEND_LABEL,
    PROP_LABEL_LOCATION,
    PROP_MAX_ROWS,
    PROP_WRAP_AROUND,
    PROP_PADDING
};

/** Badges the skin draws over a widget (bits of `m_badges`). */
enum BadgeType
{
    BADGE_LOCK = 1,
    BADGE_CHECK = 2,
    BADGE_RED_MARK = 4,
    BADGE_CUP = 8,
    BADGE_GAMEPAD = 16,
    BADGE_KEYBOARD = 32,
    BADGE_HOURGLASS = 64
};

/** Players 0 to 3 each focus at most one widget. */
const int MAX_PLAYER_COUNT = 4;

/** The next focusable engine element id (100 after every screen switch). */
extern int id_counter;
/** The next id that navigation skips (1000 after every screen switch). */
extern int id_counter_2;

/**
 * The common base of widgets: a description (type, properties read from the screen file, text,
 * children) and, once added, the engine element it created. Keeps the engine element id that
 * decides whether keyboard and gamepad navigation may focus it, one focus flag per player, the
 * pixel rectangle from the layout and the flags that the skin and the event routing read.
 * Owned by the widget list of its screen or dialog or by its parent's `m_children`; its engine
 * element belongs to the engine's GUI environment.
 */
class Widget : public SkinWidgetContainer
{
public:
    unsigned int m_magic_number = 0xCAFEC001;

    int m_absolute_x = -1;
    int m_absolute_y = -1;
    int m_absolute_w = -1;
    int m_absolute_h = -1;
    int m_absolute_reverse_x = -1;
    int m_absolute_reverse_y = -1;
    float m_relative_x = -1.0f;
    float m_relative_y = -1.0f;
    float m_relative_w = -1.0f;
    float m_relative_h = -1.0f;

    /** The text, already translated and reordered for display. */
    irr::core::stringw m_text;
    bool m_text_rtl = false;
    /** The text is measured and drawn with the title font. */
    bool m_title_font = false;
    /** Selection marks a ribbon sets on its children, per player. */
    bool m_selected[MAX_PLAYER_COUNT] = {false, false, false, false};
    /** Look-ups by id descend into the children (divisions). */
    bool m_search_children;

    /** The engine element under which `add` creates this widget's element (null: the root). */
    irr::gui::IGUIElement* m_parent = nullptr;
    /** The engine element made by `add`; not owned. */
    irr::gui::IGUIElement* m_element = nullptr;
    /** The engine element id given by `add`. */
    int m_id = -1;
    bool m_player_focus[MAX_PLAYER_COUNT] = {false, false, false, false};
    bool m_reserve_id;
    WidgetType m_type;
    PtrVector<Widget> m_children;
    int m_badges = 0;
    bool m_deactivated = false;
    bool m_focusable = true;
    bool m_bottom_bar = false;
    bool m_top_bar = false;
    int m_badge_x_shift = 0;
    bool m_has_tooltip = false;
    irr::core::stringw m_tooltip_text;
    /** Sees this widget's activations first (as a rule its parent). */
    Widget* m_event_handler = nullptr;
    /** Players other than player 0 may focus this widget. */
    bool m_supports_multiplayer = false;
    int m_tab_down_root = -1;
    int m_tab_up_root = -1;
    int m_x = -1;
    int m_y = -1;
    int m_w = -1;
    int m_h = -1;
    /** This division draws a section box ("box", "roundedbox"), with round corners or not. */
    bool m_show_bounding_box = false;
    bool m_is_bounding_box_round = false;
    int m_reserved_id = -1;
    /** The raw attribute texts of the screen file. */
    std::map<Property, std::string> m_properties;

    explicit Widget(WidgetType type, bool reserve_id = false);
    Widget(const Widget&) = delete;
    Widget& operator=(const Widget&) = delete;

    virtual EventPropagation rightPressed(const int /*player_id*/ = 0) { return EVENT_BLOCK; }
    virtual EventPropagation leftPressed(const int /*player_id*/ = 0) { return EVENT_BLOCK; }
    virtual EventPropagation mouseHovered(Widget* /*child*/, const int /*player_id*/) { return EVENT_BLOCK; }
    virtual EventPropagation focused(const int player_id);
    virtual void unfocused(const int /*player_id*/, Widget* /*new_focus*/) {}
    virtual ~Widget();
    virtual void move(const int x, const int y, const int w, const int h);
    virtual void setActivated();
    virtual void setDeactivated();
    virtual void setText(const wchar_t* s);
    virtual void setText(const irr::core::stringw& s);
    virtual void update(float /*delta*/) {}
    virtual EventPropagation transmitEvent(Widget* /*w*/, const std::string& /*originator*/,
                                           const int /*player_id*/)
    {
        return EVENT_LET;
    }
    virtual void add();
    virtual void elementRemoved();
    virtual int getWidthNeededAroundLabel() const { return 0; }
    virtual int getHeightNeededAroundLabel() const { return 0; }

    void setParent(irr::gui::IGUIElement* parent) { m_parent = parent; }
    irr::gui::IGUIElement* getIrrlichtElement() { return m_element; }
    WidgetType getType() const { return m_type; }
    const irr::core::stringw& getText() const { return m_text; }
    /** The narrow string id (`PROP_ID`), empty when none. */
    const std::string& getID() const;

    void moveIrrlichtElement();
    void setVisible(bool visible);
    bool isVisible() const;
    bool isActivated() const { return !m_deactivated; }

    /** Gives the player the focus on this widget; returns what `focused` answers. */
    EventPropagation setFocusForPlayer(const int player_id);
    void unsetFocusForPlayer(const int player_id);
    bool isFocusedForPlayer(const int player_id) const;

    /** Deletes the first direct child with this id; false when none has it. */
    bool deleteChild(const char* id);

    static int getNewID();
    static int getNewNoFocusID();
    static bool isFocusableId(const int id);
    static void resetIDCounters();
};
} // namespace GUIEngine
