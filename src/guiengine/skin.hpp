// Skin: the menus' look, installed in the engine's GUI environment; draws stretchable skin boxes.
#pragma once

#include "utils/ptr_vector.hpp"

#include <irrlicht.h>

#include <string>
#include <vector>

namespace GUIEngine
{
class BoxRenderParams;
class SkinWidgetContainer;
class Widget;

/**
 * The one skin of the GUI: reads the skin file named by the user settings (falling back to the
 * default skin "Dodid.qvrskin"), answers the engine's questions for colours, fonts and texts,
 * and draws the menu background, the dimming behind a dialog, the dialog window and the section
 * boxes and bars of a screen. What it does not care about goes to the engine's built-in skin, kept
 * as fallback.
 *
 * Every widget's engine element asks the skin to draw its pane; the skin finds the widget behind
 * the element (`process3DPane`) and draws it by its kind and state, with the focus marks of up to
 * four players and its badges.
 */
class Skin : public irr::gui::IGUISkin
{
public:
    /** Loads the configured skin file, or the default one when that cannot be read (the setting
     *  is then reset). Throws std::runtime_error when the default cannot be read either. */
    explicit Skin(irr::gui::IGUISkin* fallback_skin);
    ~Skin() override;
    Skin(const Skin&) = delete;
    Skin& operator=(const Skin&) = delete;

    /** The engine's built-in skin, kept for what this skin leaves to it. */
    irr::gui::IGUISkin* m_fallback_skin;

    /** A modal dialog is open, and how far its zoom-in has got (0 to 1). */
    bool m_dialog = false;
    float m_dialog_size = 0.0f;

    // ---- skin tables ----

    /** The colour stored under "type::state"; an absent key is inserted with colour 0. */
    static irr::video::SColor getColor(const std::string& name);
    /** The image of the element stored under the key, or the help image when the key is absent. */
    static irr::video::ITexture* getImage(const char* name);

    /** Draws `params` as a nine-part box into `dest` with the owner's cached areas. A record
     *  without image, or with an image of zero width or height, draws nothing. Uses no state of
     *  the skin (only the GUI's video driver), so it can be called before a skin exists. */
    static void drawBoxFromStretchableTexture(SkinWidgetContainer* w, const irr::core::rect<irr::s32>& dest,
                                              BoxRenderParams& params, bool deactivated = false,
                                              const irr::core::rect<irr::s32>* clip_rect = nullptr);

    // ---- parts of a menu frame ----

    /** The full-screen menu background ("background::neutral"), filling the height, centred. */
    void drawBgImage();
    /** Dims the whole screen behind a dialog, fading in with the dialog's zoom. */
    void drawBGFadeColor();
    /** Draws the decorations of the divisions of `widgets` (null: the current screen's): section
     *  boxes, the top bar and the bottom bar. */
    void renderSections(PtrVector<Widget>* widgets = nullptr);
    /** Draws the tooltips registered this frame, in order, and forgets them. */
    void drawTooltips();
    /** One tooltip: at the mouse, or below the widget. An empty text draws nothing. */
    void drawTooltip(Widget* widget, bool at_mouse);
    /** A tooltip's text as drawn in a window `screen_width` wide: each line wider than the window
     *  (less a margin on both sides) broken at spaces. */
    static irr::core::stringw wrapTooltip(irr::gui::IGUIFont* font, const irr::core::stringw& text, int screen_width);
    /** Where a tooltip of `size` goes: at `wanted`, moved left so that it ends inside the window
     *  and, when it would run off the bottom, moved up to end at `above_y` (the top of the widget
     *  or the mouse); never above or left of the window. */
    static irr::core::recti tooltipArea(const irr::core::dimension2di& size, irr::core::position2di wanted,
                                        int above_y, const irr::core::dimension2du& screen);
    /** Asks for the widget's tooltip to be drawn at the end of this frame. */
    void registerTooltip(Widget* widget, bool at_mouse);

    // ---- drawing the widgets ----

    /** Finds the widget behind an engine element and draws it by its kind, then its badges. */
    void process3DPane(irr::gui::IGUIElement* element, const irr::core::rect<irr::s32>& rect, const bool pressed);
    void drawButton(Widget* w, const irr::core::rect<irr::s32>& rect, const bool pressed, const bool focused);
    void drawCheckBox(const irr::core::rect<irr::s32>& rect, Widget* w, bool focused);
    /** Icon buttons and model views: the focus glow, then the image (or its focus image). */
    void drawIconButton(const irr::core::rect<irr::s32>& rect, Widget* w, const bool pressed, bool focused);
    /** A child of a ribbon: a tab, or an item with its selection and the players' focus marks. */
    void drawRibbonChild(const irr::core::rect<irr::s32>& rect, Widget* w, const bool pressed, bool focused);
    /** A spinner or gauge body with the frame of the first other player focusing it. */
    void drawSpinnerBody(const irr::core::rect<irr::s32>& rect, Widget* w, const bool pressed, bool focused);
    /** The pressed look of a spinner's left or right arrow. */
    void drawSpinnerChild(const irr::core::rect<irr::s32>& rect, Widget* w, const bool pressed, bool focused);
    void drawProgress(Widget* w, const irr::core::rect<irr::s32>& rect, const bool pressed, bool focused);
    void drawRatingBar(Widget* w, const irr::core::rect<irr::s32>& rect, const bool pressed, bool focused);
    /** A column header of a list, with the sort arrow on the sorted column. */
    void drawListHeader(const irr::core::rect<irr::s32>& rect, Widget* w);
    /** The bar of a list's selected row. */
    void drawListSelection(const irr::core::rect<irr::s32>& rect, Widget* w, bool focused,
                           const irr::core::rect<irr::s32>* clip);
    /** Ribbons and lists have no pane of their own: their children and rows are drawn. */
    void drawRibbon(const irr::core::rect<irr::s32>&, Widget*, const bool, bool) {}
    void drawList(const irr::core::rect<irr::s32>&, Widget*, bool) {}

    /** The gauge's filled part over a body drawn in `rect`, for a value in [min, max] and the
     *  widget's laid-out size. An empty range, or a body image without height, draws nothing. */
    void drawGaugeFill(const irr::core::rect<irr::s32>& rect, int w, int h, int value, int min, int max,
                       BoxRenderParams& body);
    /** A progress frame and its fill for `value` percent (only the frame while a dialog zooms). */
    void drawProgressBar(SkinWidgetContainer* owner, const irr::core::rect<irr::s32>& rect, int value,
                         bool deactivated, bool zooming);
    /** A row of stars centred in `rect`, one per entry of `steps`: 0 empty, 1 half, 2 full. */
    void drawStars(const irr::core::rect<irr::s32>& rect, const std::vector<int>& steps);
    /** A column header: pressed with the sort arrow on the sorted column, else neutral. */
    void drawColumnHeader(SkinWidgetContainer* owner, const irr::core::rect<irr::s32>& rect, bool sorted,
                          bool descending);

    // ---- badges ----

    /** Draws the widget's badges into the rectangle, in their fixed order. */
    void drawBadgeOn(const Widget* widget, const irr::core::rect<irr::s32>& rect);

    // ---- scroll bars ----

    void drawScrollbarBackground(const irr::core::rect<irr::s32>& rect);
    void drawScrollbarThumb(const irr::core::rect<irr::s32>& rect);
    /** An arrow of a scroll bar; the lower one is the upper one drawn upside down. */
    void drawScrollbarButton(const irr::core::rect<irr::s32>& rect, const bool pressed, const bool bottom_arrow);

    /** The rectangle pulled toward the screen centre while a dialog zooms in, for a widget inside
     *  the dialog's window; otherwise unchanged. */
    irr::core::rect<irr::s32> dialogZoom(const Widget* w, const irr::core::rect<irr::s32>& rect) const;
    /** Whether the widget lies in a dialog window that is zooming in. */
    bool dialogZooming(const Widget* w) const;

    // ---- the engine's skin interface ----

    irr::video::SColor getColor(irr::gui::EGUI_DEFAULT_COLOR color) const override;
    void setColor(irr::gui::EGUI_DEFAULT_COLOR which, irr::video::SColor new_color) override;
    irr::s32 getSize(irr::gui::EGUI_DEFAULT_SIZE size) const override;
    const wchar_t* getDefaultText(irr::gui::EGUI_DEFAULT_TEXT text) const override;
    void setDefaultText(irr::gui::EGUI_DEFAULT_TEXT which, const wchar_t* new_text) override;
    void setSize(irr::gui::EGUI_DEFAULT_SIZE which, irr::s32 size) override;
    irr::gui::IGUIFont* getFont(irr::gui::EGUI_DEFAULT_FONT which = irr::gui::EGDF_DEFAULT) const override;
    void setFont(irr::gui::IGUIFont* font,
                 irr::gui::EGUI_DEFAULT_FONT which = irr::gui::EGDF_DEFAULT) override;
    irr::gui::IGUISpriteBank* getSpriteBank() const override;
    void setSpriteBank(irr::gui::IGUISpriteBank* bank) override;
    irr::u32 getIcon(irr::gui::EGUI_DEFAULT_ICON icon) const override;
    void setIcon(irr::gui::EGUI_DEFAULT_ICON icon, irr::u32 index) override;
    void draw3DButtonPaneStandard(irr::gui::IGUIElement* element, const irr::core::rect<irr::s32>& rect,
                                  const irr::core::rect<irr::s32>* clip = nullptr) override;
    void draw3DButtonPanePressed(irr::gui::IGUIElement* element, const irr::core::rect<irr::s32>& rect,
                                 const irr::core::rect<irr::s32>* clip = nullptr) override;
    void draw3DSunkenPane(irr::gui::IGUIElement* element, irr::video::SColor bg_color, bool flat,
                          bool fill_back, const irr::core::rect<irr::s32>& rect,
                          const irr::core::rect<irr::s32>* clip = nullptr) override;
    irr::core::rect<irr::s32>
    draw3DWindowBackground(irr::gui::IGUIElement* element, bool draw_title_bar,
                           irr::video::SColor title_bar_color, const irr::core::rect<irr::s32>& rect,
                           const irr::core::rect<irr::s32>* clip = nullptr,
                           irr::core::rect<irr::s32>* check_client_area = nullptr) override;
    void draw3DMenuPane(irr::gui::IGUIElement* element, const irr::core::rect<irr::s32>& rect,
                        const irr::core::rect<irr::s32>* clip = nullptr) override;
    void draw3DToolBar(irr::gui::IGUIElement* element, const irr::core::rect<irr::s32>& rect,
                       const irr::core::rect<irr::s32>* clip = nullptr) override;
    void draw3DTabButton(irr::gui::IGUIElement* element, bool active, const irr::core::rect<irr::s32>& rect,
                         const irr::core::rect<irr::s32>* clip = nullptr,
                         irr::gui::EGUI_ALIGNMENT alignment = irr::gui::EGUIA_UPPERLEFT) override;
    void draw3DTabBody(irr::gui::IGUIElement* element, bool border, bool background,
                       const irr::core::rect<irr::s32>& rect, const irr::core::rect<irr::s32>* clip = nullptr,
                       irr::s32 tab_height = -1,
                       irr::gui::EGUI_ALIGNMENT alignment = irr::gui::EGUIA_UPPERLEFT) override;
    void drawIcon(irr::gui::IGUIElement* element, irr::gui::EGUI_DEFAULT_ICON icon,
                  const irr::core::position2di position, irr::u32 starttime = 0, irr::u32 currenttime = 0,
                  bool loop = false, const irr::core::rect<irr::s32>* clip = nullptr) override;
    void draw2DRectangle(irr::gui::IGUIElement* element, const irr::video::SColor& color,
                         const irr::core::rect<irr::s32>& pos,
                         const irr::core::rect<irr::s32>* clip = nullptr) override;

private:
    /** The gauge fill of a gauge spinner over its drawn body. */
    void drawSpinnerExtras(const irr::core::rect<irr::s32>& rect, Widget* w, BoxRenderParams& body);
    /** A text bubble, growing while player 0 focuses it. */
    void drawBubble(Widget* w, const irr::core::rect<irr::s32>& rect);

    /** The background image and where it is drawn; computed on first use, once per skin. */
    irr::video::ITexture* m_bg_image = nullptr;
    irr::core::rect<irr::s32> m_bg_source;
    irr::core::rect<irr::s32> m_bg_dest;
    std::vector<Widget*> m_tooltips;
    std::vector<bool> m_tooltip_at_mouse;
};
} // namespace GUIEngine
