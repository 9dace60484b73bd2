// TextBoxWidget: the field in which the player types text (names, the add-ons search).
#pragma once

#include "guiengine/CGUIEditBox.hpp"
#include "guiengine/widget.hpp"

#include <vector>

namespace GUIEngine
{
/** Hears every key press a text box has seen. */
class ITextBoxWidgetListener
{
public:
    virtual ~ITextBoxWidgetListener() = default;
    virtual void onTextBoxKeyDown() = 0;
};
} // namespace GUIEngine

/** The game's edit box with listeners told after every key press (also one it ignored). */
class MyCGUIEditBox : public CGUIEditBox
{
public:
    MyCGUIEditBox(const wchar_t* text, bool border, irr::gui::IGUIEnvironment* environment,
                  irr::gui::IGUIElement* parent, irr::s32 id, const irr::core::rect<irr::s32>& rectangle,
                  bool is_rtl)
        : CGUIEditBox(text, border, environment, parent, id, rectangle, is_rtl)
    {
    }
    ~MyCGUIEditBox() override = default;

    void addListener(GUIEngine::ITextBoxWidgetListener* listener) { m_listeners.push_back(listener); }
    void clearListeners() { m_listeners.clear(); }
    bool OnEvent(const irr::SEvent& event) override;

private:
    std::vector<GUIEngine::ITextBoxWidgetListener*> m_listeners;
};

namespace GUIEngine
{
/**
 * A text field. While it holds the keyboard focus, the GUI's within-a-text-box flag is set, so
 * that letter keys reach the edit box instead of becoming player actions. Each `add` makes a new
 * edit box with the widget text; `getText` reads what was typed.
 */
class TextBoxWidget : public Widget
{
public:
    TextBoxWidget();
    ~TextBoxWidget() override;

    EventPropagation focused(const int player_id) override;
    void unfocused(const int player_id, Widget* new_focus) override;
    void add() override;
    void elementRemoved() override;
    int getWidthNeededAroundLabel() const override { return 10; }
    int getHeightNeededAroundLabel() const override { return 10; }

    /** The text in the edit box (the widget text when it was never added). */
    irr::core::stringw getText() const;
    void addListener(ITextBoxWidgetListener* listener);
    void clearListeners();
    /** The edit box made by `add`, or null. */
    MyCGUIEditBox* getEditBox() const;
};
} // namespace GUIEngine
