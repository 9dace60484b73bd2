// RibbonWidget: a strip of child buttons of which each player has one selected.
#pragma once

#include "guiengine/widget.hpp"
#include "guiengine/widgets/icon_button_widget.hpp"

#include <string>
#include <vector>

namespace GUIEngine
{
/** The kinds of ribbon: a choice among options, a toolbar of actions, a tab bar. */
enum RibbonType
{
    RIBBON_COMBO = 0,
    RIBBON_TOOLBAR = 1,
    RIBBON_TABS = 2
};

/**
 * A horizontal strip of child buttons (icon buttons, or text buttons in a tab bar) of which each
 * player has exactly one selected. The ribbon sizes and places its children, moves the selection
 * with left and right, follows the mouse and passes activations on. The skin draws each child from
 * its `m_selected` flags, the ribbon's type and `m_mouse_focus`.
 * The rows of a dynamic ribbon are ribbons too: they report scrolling past their ends, focus and
 * selection changes to their listener and do not wrap around.
 */
class RibbonWidget : public Widget
{
public:
    /** Told of what happens in a ribbon (the dynamic ribbon listens to its rows). */
    class IRibbonListener
    {
    public:
        virtual ~IRibbonListener() {}
        /** The selection was pushed past the right end (+1) or the left end (-1). */
        virtual void onRibbonWidgetScroll(const int delta) = 0;
        /** The ribbon received the player's focus. */
        virtual void onRibbonWidgetFocus(RibbonWidget* emitter, const int player_id) = 0;
        /** Called at the end of every `updateSelection`. */
        virtual void onSelectionChange() = 0;
    };

    /** The id of an empty slot; left and right pass over such children. */
    static const std::string NO_ITEM_ID;

    explicit RibbonWidget(RibbonType type = RIBBON_COMBO);
    ~RibbonWidget() override;

    EventPropagation rightPressed(const int player_id = 0) override;
    EventPropagation leftPressed(const int player_id = 0) override;
    EventPropagation mouseHovered(Widget* child, const int player_id) override;
    EventPropagation focused(const int player_id) override;
    void unfocused(const int player_id, Widget* new_focus) override;
    EventPropagation transmitEvent(Widget* w, const std::string& originator, const int player_id) override;
    /** Creates the ribbon's engine element and places the children; call after the layout and
     *  after every child exists. */
    void add() override;
    /** Forgets the tab labels, which the engine deleted. */
    void elementRemoved() override;

    /** Appends a text button (tab bars are filled with these before `add`). */
    void addTextChild(const wchar_t* text, const std::string& id);
    /** Appends an icon button of the given layout size showing the image. */
    void addIconChild(const wchar_t* text, const std::string& id, const int w, const int h,
                      const std::string& icon,
                      const IconButtonWidget::IconPathType path_type = IconButtonWidget::ICON_PATH_RELATIVE);

    /** Makes the first child with this id the player's selection (nothing when none has it). */
    void select(const std::string& item, const int player_id);
    /** Makes the child at this index the player's selection. */
    void setSelection(const int index, const int player_id);
    /** The player's selected child index, -1 for none. */
    int getSelection(const int player_id) const;
    /** The id of the player's selected child: empty without selection or children, the first
     *  child's id when the index is past the end. */
    const std::string& getSelectionIDString(const int player_id) const;
    /** The index of the first child with this id, -1 when none. */
    int findItemNamed(const char* id) const;
    /** Deletes the first child with this id; the selections are left as they are. */
    void removeChildNamed(const char* id);
    /** Deletes every child. */
    void clearAllChildren();
    /** Changes the text of an icon tab's label (only tab bars of icon buttons have labels). */
    void setLabel(const unsigned int index, const irr::core::stringw& text);
    /** Marks each child selected or not for each player, from the selections. */
    void updateSelection();

    RibbonType getRibbonType() const { return m_ribbon_type; }
    /** The child drawn as focused by the mouse, or null. */
    Widget* getMouseFocus() const { return m_mouse_focus; }
    /** The listener (not owned); set before `add`. */
    void setListener(IRibbonListener* listener) { m_listener = listener; }
    /** The labels of icon tabs, in creation order (owned by the engine). */
    const std::vector<irr::gui::IGUIStaticText*>& getLabels() const { return m_labels; }

protected:
    friend class Skin;
    friend class DynamicRibbonWidget;

    int m_selection[MAX_PLAYER_COUNT];
    RibbonType m_ribbon_type;
    std::vector<irr::gui::IGUIStaticText*> m_labels;
    IRibbonListener* m_listener = nullptr;
    Widget* m_mouse_focus = nullptr;

private:
    bool validSelection(const int player_id) const;
    void addComboChildren(int button_space, float zoom);
    void addTabs(int button_space, int with_label, int without_label);
};
} // namespace GUIEngine
