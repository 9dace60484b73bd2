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
 * Not built yet: the drawing of each widget kind through the engine's panes (buttons, spinners,
 * ribbons, lists, scroll bars, text fields, tooltips) and the badges; those panes draw nothing so
 * far.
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
    irr::video::ITexture* getImage(const char* name);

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
    /** The tooltips of this frame. Not built yet: draws nothing and forgets them. */
    void drawTooltips();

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
    /** The background image and where it is drawn; computed on first use, once per skin. */
    irr::video::ITexture* m_bg_image = nullptr;
    irr::core::rect<irr::s32> m_bg_source;
    irr::core::rect<irr::s32> m_bg_dest;
    std::vector<Widget*> m_tooltips;
    std::vector<bool> m_tooltip_at_mouse;
};
} // namespace GUIEngine
