// CGUIEditBox: the game's single- or multi-line text entry element, with right-to-left support.
#pragma once

#include <irrlicht.h>

#include <string>

/** The current wall-clock time in whole seconds; the cursor blinks on it. */
irr::u32 getTime();
/** Replaces the clock `getTime` reads (null: the system clock again). For tests of the blink. */
void setEditBoxClock(irr::u32 (*clock)());

/**
 * A text entry element in the engine's GUI tree (it implements the engine's edit box interface).
 * It keeps a text with an optional length limit, a cursor and a marked range, breaks the text into
 * lines (at line feeds when multi-line, at the element's width with word wrap), scrolls to keep
 * the cursor in view and handles the editing keys, the clipboard (UTF-8) and mouse marking. In
 * right-to-left mode the lines are reordered for display, and the cursor keys, the cursor bar and
 * clicking inside a focused box are switched off. The cursor bar blinks in whole seconds.
 *
 * Sends to its parent: edit box enter (Return in a single-line box), edit box changed (after
 * typing or an editing key) and edit box marking changed.
 */
class CGUIEditBox : public irr::gui::IGUIEditBox
{
public:
    CGUIEditBox(const wchar_t* text, bool border, irr::gui::IGUIEnvironment* environment,
                irr::gui::IGUIElement* parent, irr::s32 id, const irr::core::rect<irr::s32>& rectangle,
                bool is_rtl);
    ~CGUIEditBox() override;

    bool OnEvent(const irr::SEvent& event) override;
    void updateAbsolutePosition() override;
    void draw() override;
    /** Replaces the text (null: empty); the cursor is kept within it and the lines broken again. */
    void setText(const wchar_t* text) override;
    void serializeAttributes(irr::io::IAttributes* out,
                             irr::io::SAttributeReadWriteOptions* options = nullptr) const override;
    void deserializeAttributes(irr::io::IAttributes* in,
                               irr::io::SAttributeReadWriteOptions* options = nullptr) override;

    void setOverrideFont(irr::gui::IGUIFont* font = nullptr) override;
    /** Always null: the active font is found internally. */
    irr::gui::IGUIFont* getOverrideFont() const override { return nullptr; }
    irr::gui::IGUIFont* getActiveFont() const override { return nullptr; }
    void setOverrideColor(irr::video::SColor color) override;
    irr::video::SColor getOverrideColor() const override { return m_override_color; }
    void enableOverrideColor(bool enable) override { m_override_color_enabled = enable; }
    bool isOverrideColorEnabled() const override { return m_override_color_enabled; }
    /** The frame is always filled. */
    void setDrawBackground(bool /*draw*/) override {}
    void setDrawBorder(bool border) override { m_border = border; }
    void setTextAlignment(irr::gui::EGUI_ALIGNMENT horizontal, irr::gui::EGUI_ALIGNMENT vertical) override;
    void setWordWrap(bool enable) override;
    bool isWordWrapEnabled() const override { return m_word_wrap; }
    void setMultiLine(bool enable) override { m_multi_line = enable; }
    bool isMultiLineEnabled() const override { return m_multi_line; }
    void setAutoScroll(bool enable) override { m_auto_scroll = enable; }
    bool isAutoScrollEnabled() const override { return m_auto_scroll; }
    void setPasswordBox(bool password_box, wchar_t password_char = L'*') override;
    bool isPasswordBox() const override { return m_password_box; }
    irr::core::dimension2du getTextDimension() override;
    /** 0: no limit. A shorter limit cuts the text. */
    void setMax(irr::u32 max) override;
    irr::u32 getMax() const override { return m_max; }

    // ---- state, read by the widget and the tests ----

    irr::s32 getCursorPosition() const { return m_cursor_pos; }
    irr::s32 getMarkBegin() const { return m_mark_begin; }
    irr::s32 getMarkEnd() const { return m_mark_end; }
    bool isRTL() const { return m_rtl; }
    const irr::core::array<irr::core::stringw>& getBrokenText() const { return m_broken_text; }
    const irr::core::array<irr::s32>& getBrokenTextPositions() const { return m_broken_text_positions; }
    irr::u32 getBlinkStartTime() const { return m_blink_start_time; }
    irr::s32 getHScrollPos() const { return m_hscroll_pos; }
    irr::s32 getVScrollPos() const { return m_vscroll_pos; }
    /** Whether `draw` shows the cursor bar now (focused, not right-to-left, even second). */
    bool isCursorBarShown() const;
    /** Replaces the clipboard access taken from the environment (null: none). */
    void setOSOperator(irr::IOSOperator* op);

protected:
    bool processKey(const irr::SEvent& event);
    bool processMouse(const irr::SEvent& event);
    /** Types one character (0 types nothing); replaces the marked range. */
    void inputChar(wchar_t c);
    /** Breaks the text into lines at line feeds (multi-line) and at the width (word wrap). */
    void breakText();
    /** The rectangle of one line in `m_current_text_rect`. */
    void setTextRect(irr::s32 line);
    /** The character index under a screen point. */
    irr::s32 getCursorPos(irr::s32 x, irr::s32 y);
    irr::s32 getLineFromPos(irr::s32 pos);
    void setTextMarkers(irr::s32 begin, irr::s32 end);
    void sendGuiEvent(irr::gui::EGUI_EVENT_TYPE type);
    /** Scrolls so that the cursor stays visible. */
    void calculateScrollPos();

private:
    irr::gui::IGUIFont* activeFont() const;
    /** Keeps the cursor and the marks within 0 .. text length. */
    void clampPositions();
    /** The marked text, as UTF-8 for the clipboard. */
    std::string markedTextUtf8() const;

protected:
    bool m_mouse_marking = false;
    bool m_border;
    bool m_override_color_enabled = false;
    irr::s32 m_mark_begin = 0;
    irr::s32 m_mark_end = 0;
    irr::video::SColor m_override_color = irr::video::SColor(101, 255, 255, 255);
    irr::gui::IGUIFont* m_override_font = nullptr;
    irr::gui::IGUIFont* m_last_break_font = nullptr;
    irr::IOSOperator* m_operator = nullptr;
    irr::u32 m_blink_start_time = 0;
    irr::s32 m_cursor_pos = 0;
    irr::s32 m_hscroll_pos = 0;
    irr::s32 m_vscroll_pos = 0;
    irr::u32 m_max = 0;
    bool m_rtl;
    bool m_word_wrap = false;
    bool m_multi_line = false;
    bool m_auto_scroll = true;
    bool m_password_box = false;
    wchar_t m_password_char = L'*';
    irr::gui::EGUI_ALIGNMENT m_halign = irr::gui::EGUIA_UPPERLEFT;
    irr::gui::EGUI_ALIGNMENT m_valign = irr::gui::EGUIA_CENTER;
    irr::core::array<irr::core::stringw> m_broken_text;
    irr::core::array<irr::s32> m_broken_text_positions;
    irr::core::rect<irr::s32> m_current_text_rect = irr::core::rect<irr::s32>(0, 0, 1, 1);
    irr::core::rect<irr::s32> m_frame_rect;
};
