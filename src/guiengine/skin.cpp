// Skin: loading the skin file, the engine's skin interface, and drawing skin boxes, the menu
// background, the dialog window and the screen's sections.
#include "guiengine/skin.hpp"

#include "config/user_config.hpp"
#include "graphics/irr_driver.hpp"
#include "guiengine/abstract_state_manager.hpp"
#include "guiengine/box_render_params.hpp"
#include "guiengine/engine.hpp"
#include "guiengine/redraw.hpp"
#include "guiengine/modaldialog.hpp"
#include "guiengine/screen.hpp"
#include "guiengine/skin_config.hpp"
#include "guiengine/skin_widget_container.hpp"
#include "guiengine/widget.hpp"
#include "guiengine/widgets/bubble_widget.hpp"
#include "guiengine/widgets/button_widget.hpp"
#include "guiengine/widgets/check_box_widget.hpp"
#include "guiengine/widgets/icon_button_widget.hpp"
#include "guiengine/widgets/list_widget.hpp"
#include "guiengine/widgets/progress_bar_widget.hpp"
#include "guiengine/widgets/rating_bar_widget.hpp"
#include "guiengine/widgets/ribbon_widget.hpp"
#include "guiengine/widgets/spinner_widget.hpp"
#include "io/file_manager.hpp"
#include "utils/log.hpp"

#include <algorithm>
#include <cmath>
#include <stdexcept>

using namespace irr;
using core::rect;

namespace GUIEngine
{
// Loads the skin file's colours and images and draws the GUI's widgets with them. The engine calls
// the `draw3D...` and `draw2DRectangle` methods; `process3DPane` finds the widget by the element's
// ID and chooses a drawing method from its type and event handler. Most boxes end in
// `drawBoxFromStretchableTexture`, which caches its target rectangles in the widget. The maps in
// `SkinConfig` are shared state whose entries some methods change before drawing. Along the way,
// tooltips are queued for `drawTooltips`, and two glow phases advance whose halo counts
// `beginGlowCount` resets for a new frame.
Skin::Skin(gui::IGUISkin* fallback_skin) : m_fallback_skin(fallback_skin)
{
    const std::string dir = file_manager ? file_manager->getGUIDir() + "skins/" : std::string("skins/");
    try
    {
        SkinConfig::loadFromFile(dir + (std::string)UserConfigParams::m_skin_file);
    }
    catch (std::runtime_error&)
    {
        // The configured skin is broken or gone: the default one, whose failure goes to the creator.
        UserConfigParams::m_skin_file.revertToDefaults();
        // Outside the try block, so an exception from this second load leaves the constructor.
        SkinConfig::loadFromFile(dir + (std::string)UserConfigParams::m_skin_file);
    }
    // The reference is taken only after loading. If loading throws, the destructor does not run,
    // and there is then no reference that it would have had to drop.
    if (m_fallback_skin)
        m_fallback_skin->grab();
}

Skin::~Skin()
{
    if (m_fallback_skin)
        m_fallback_skin->drop();
}

// An absent key is stored with colour 0, fully transparent black, so asking for a colour can add
// an entry to the shared map. Existing entries are left alone by `emplace`.
video::SColor Skin::getColor(const std::string& name)
{
    // The engine's colour type leaves itself uninitialised: an absent key gets an explicit 0.
    return SkinConfig::m_colors.emplace(name, video::SColor(0)).first->second;
}

video::ITexture* Skin::getImage(const char* name)
{
    auto it = SkinConfig::m_render_params.find(name);
    // The help image stands in only for an absent key. A key that is present without an image
    // gives null, so callers still have to check.
    if (it != SkinConfig::m_render_params.end())
        return it->second.m_image;
    return irr_driver && file_manager
               ? irr_driver->getTexture(file_manager->getDataDir() + "gui/main_help.png")
               : nullptr;
}

// Cuts the image into four borders, four corners and a body and stretches each onto its part of
// `dest`. The target rectangles are cached in `w` and depend on the borders in `params`, but a
// change of `params` does not renew them: boxes that take turns on one container at the same
// rectangle, such as `button::neutral` and `button::focused`, need matching borders.
void Skin::drawBoxFromStretchableTexture(SkinWidgetContainer* w, const rect<s32>& dest,
                                         BoxRenderParams& params, bool deactivated,
                                         const rect<s32>* clip_rect)
{
    video::IVideoDriver* driver = GUIEngine::getDriver();
    // The sizes below divide by the image height: a missing or empty image draws nothing.
    if (!params.m_image || !driver || params.m_image->getSize().Height == 0 ||
        params.m_image->getSize().Width == 0)
        return;

    const s32 x0 = dest.UpperLeftCorner.X, y0 = dest.UpperLeftCorner.Y;
    const s32 x1 = dest.LowerRightCorner.X, y1 = dest.LowerRightCorner.Y;
    const s32 dh = y1 - y0;
    // A move counts as well as a new size, because the cached areas are absolute positions.
    if (x0 != w->m_skin_x || y0 != w->m_skin_y || x1 - x0 != w->m_skin_w || dh != w->m_skin_h)
    {
        w->m_skin_x = x0;
        w->m_skin_y = y0;
        w->m_skin_w = x1 - x0;
        w->m_skin_h = dh;
        w->m_skin_dest_areas_inited = false;
        // The flipped areas are mirrored from the plain ones, so both sets become stale together.
        w->m_skin_dest_areas_yflip_inited = false;
    }

    const s32 image_h = (s32)params.m_image->getSize().Height;
    const float ys = (float)dh / (float)image_h;
    // Borders shrink with a box lower than the image but do not grow with a higher one. With an
    // image 64 high, a box of 32 gives 0.5 and a border of 16 becomes 8; a box of 128 gives 1 and
    // the border stays 16.
    const float f = ys < 1.0f ? ys : 1.0f;

    if (!w->m_skin_dest_areas_inited)
    {
        // Kept for the flip below, which needs the top and bottom of the whole box as its mirror
        // axis.
        w->m_skin_dest_rect = dest;
        const s32 t = (s32)(params.m_top_border * f);
        const s32 b = (s32)(params.m_bottom_border * f);
        s32 l, r;
        if (params.m_preserve_h_aspect_ratios)
        {
            // Here the side borders follow the box height without the limit of 1, which keeps the
            // proportions of round ends. A left border of 20 in an image 64 high becomes 40 in a
            // box 128 high, where the other branch leaves it at 20.
            l = params.m_left_border * dh / image_h;
            r = params.m_right_border * dh / image_h;
        }
        else
        {
            l = (s32)(params.m_left_border * f);
            r = (s32)(params.m_right_border * f);
        }
        // These are the shares of a border that lie outside `dest`. With a share of 0.25, a left
        // border of 20 and `x0` at 100, the border runs from 95 to 115; on the right, with `x1` at
        // 300, it runs from 285 to 305.
        const float hp = params.m_hborder_out_portion, vp = params.m_vborder_out_portion;
        const s32 xl0 = (s32)(x0 - hp * l), xl1 = (s32)(x0 + (1 - hp) * l);
        const s32 xr0 = (s32)(x1 - (1 - hp) * r), xr1 = (s32)(x1 + hp * r);
        const s32 yt0 = (s32)(y0 - vp * t), yt1 = (s32)(y0 + (1 - vp) * t);
        const s32 yb0 = (s32)(y1 - (1 - vp) * b), yb1 = (s32)(y1 + vp * b);

        // Neighbouring areas use the same four inner edges (`xl1`, `xr0`, `yt1`, `yb0`), so they
        // meet without gap or overlap whatever the rounding did.
        w->m_skin_dest_area_left = rect<s32>(xl0, yt1, xl1, yb0);
        w->m_skin_dest_area_center = rect<s32>(xl1, yt1, xr0, yb0);
        w->m_skin_dest_area_right = rect<s32>(xr0, yt1, xr1, yb0);
        w->m_skin_dest_area_top = rect<s32>(xl1, yt0, xr0, yt1);
        w->m_skin_dest_area_bottom = rect<s32>(xl1, yb0, xr0, yb1);
        w->m_skin_dest_area_top_left = rect<s32>(xl0, yt0, xl1, yt1);
        w->m_skin_dest_area_top_right = rect<s32>(xr0, yt0, xr1, yt1);
        w->m_skin_dest_area_bottom_left = rect<s32>(xl0, yb0, xl1, yb1);
        w->m_skin_dest_area_bottom_right = rect<s32>(xr0, yb0, xr1, yb1);
        w->m_skin_dest_areas_inited = true;
    }

    // The order of this array has to match `dst`, the flipped arrays, `Part` and `on`: one index
    // stands for the same part in each of them.
    const rect<s32>* src[9] = {&params.m_source_area_left,        &params.m_source_area_center,
                               &params.m_source_area_right,       &params.m_source_area_top,
                               &params.m_source_area_bottom,      &params.m_source_area_top_left,
                               &params.m_source_area_top_right,   &params.m_source_area_bottom_left,
                               &params.m_source_area_bottom_right};
    const rect<s32>* dst[9] = {
        &w->m_skin_dest_area_left,      &w->m_skin_dest_area_center,      &w->m_skin_dest_area_right,
        &w->m_skin_dest_area_top,       &w->m_skin_dest_area_bottom,      &w->m_skin_dest_area_top_left,
        &w->m_skin_dest_area_top_right, &w->m_skin_dest_area_bottom_left, &w->m_skin_dest_area_bottom_right};

    if (params.m_vertical_flip)
    {
        if (!w->m_skin_dest_areas_yflip_inited)
        {
            // A height y is mirrored to `sum` - y. For a box from 100 to 160 the sum is 260, so a
            // top border from 100 to 110 lands at 150 to 160. Top and bottom swap roles in the
            // subtraction, which keeps the upper edge above the lower one.
            const s32 sum = w->m_skin_dest_rect.UpperLeftCorner.Y + w->m_skin_dest_rect.LowerRightCorner.Y;
            rect<s32>* flipped[9] = {
                &w->m_skin_dest_area_left_yflip,        &w->m_skin_dest_area_center_yflip,
                &w->m_skin_dest_area_right_yflip,       &w->m_skin_dest_area_top_yflip,
                &w->m_skin_dest_area_bottom_yflip,      &w->m_skin_dest_area_top_left_yflip,
                &w->m_skin_dest_area_top_right_yflip,   &w->m_skin_dest_area_bottom_left_yflip,
                &w->m_skin_dest_area_bottom_right_yflip};
            for (int i = 0; i < 9; i++)
                *flipped[i] = rect<s32>(dst[i]->UpperLeftCorner.X, sum - dst[i]->LowerRightCorner.Y,
                                        dst[i]->LowerRightCorner.X, sum - dst[i]->UpperLeftCorner.Y);
            w->m_skin_dest_areas_yflip_inited = true;
        }
        // Has to come before the drawing loop, which reads the flipped source areas of `params`.
        params.calculateYFlipIfNeeded();
        const rect<s32>* src_flip[9] = {
            &params.m_source_area_left_yflip,        &params.m_source_area_center_yflip,
            &params.m_source_area_right_yflip,       &params.m_source_area_top_yflip,
            &params.m_source_area_bottom_yflip,      &params.m_source_area_top_left_yflip,
            &params.m_source_area_top_right_yflip,   &params.m_source_area_bottom_left_yflip,
            &params.m_source_area_bottom_right_yflip};
        const rect<s32>* dst_flip[9] = {
            &w->m_skin_dest_area_left_yflip,        &w->m_skin_dest_area_center_yflip,
            &w->m_skin_dest_area_right_yflip,       &w->m_skin_dest_area_top_yflip,
            &w->m_skin_dest_area_bottom_yflip,      &w->m_skin_dest_area_top_left_yflip,
            &w->m_skin_dest_area_top_right_yflip,   &w->m_skin_dest_area_bottom_left_yflip,
            &w->m_skin_dest_area_bottom_right_yflip};
        // Source and target are replaced together. The top border then shows its flipped image at
        // the lower edge, still under the same part number.
        for (int i = 0; i < 9; i++)
        {
            src[i] = src_flip[i];
            dst[i] = dst_flip[i];
        }
    }

    video::SColor colors[4];
    const video::SColor* use_colors = nullptr;
    // -1 marks a colour channel as unset, and a tint needs all three channels.
    const bool tinted = w->m_skin_r != -1 && w->m_skin_g != -1 && w->m_skin_b != -1;
    if (tinted || deactivated)
    {
        const u32 alpha = deactivated ? 100 : 255;
        // A deactivated box without a tint comes out white at alpha 100, which leaves the image's
        // colours alone and makes it see-through. An unset channel counts as 255.
        const video::SColor c(alpha, w->m_skin_r == -1 ? 255 : w->m_skin_r,
                              w->m_skin_g == -1 ? 255 : w->m_skin_g, w->m_skin_b == -1 ? 255 : w->m_skin_b);
        for (video::SColor& corner : colors)
            corner = c;
        // Stays null for a plain box, so the image is drawn without corner colours.
        use_colors = colors;
    }

    // Parts in drawing order: borders and body, then corners over them.
    enum Part
    {
        P_LEFT,
        P_CENTER,
        P_RIGHT,
        P_TOP,
        P_BOTTOM,
        P_TOP_LEFT,
        P_TOP_RIGHT,
        P_BOTTOM_LEFT,
        P_BOTTOM_RIGHT
    };
    const int a = params.m_areas;
    // A corner is drawn only when both sides that meet in it are wanted. With `LEFT` alone, the
    // left border appears without its two corners.
    const bool on[9] = {
        (a & BoxRenderParams::LEFT) != 0,
        (a & BoxRenderParams::BODY) != 0,
        (a & BoxRenderParams::RIGHT) != 0,
        (a & BoxRenderParams::TOP) != 0,
        (a & BoxRenderParams::BOTTOM) != 0,
        (a & BoxRenderParams::LEFT) && (a & BoxRenderParams::TOP),
        (a & BoxRenderParams::RIGHT) && (a & BoxRenderParams::TOP),
        (a & BoxRenderParams::LEFT) && (a & BoxRenderParams::BOTTOM),
        (a & BoxRenderParams::RIGHT) && (a & BoxRenderParams::BOTTOM),
    };
    for (int part = P_LEFT; part <= P_BOTTOM_RIGHT; part++)
    {
        // Parts that lie outside the regions being redrawn are skipped to save the draw call.
        if (on[part] && !GUIEngine::outsideFrameParts(*dst[part]))
            driver->draw2DImage(params.m_image, *dst[part], *src[part], clip_rect, use_colors, true);
    }
}

void Skin::drawBgImage()
{
    video::IVideoDriver* driver = GUIEngine::getDriver();
    if (!driver)
        return;
    // Image and rectangles are worked out once and reused while `m_bg_image` is set. A new window
    // size or a new skin therefore takes effect only after that pointer has been cleared.
    if (m_bg_image == nullptr)
    {
        auto it = SkinConfig::m_render_params.find("background::neutral");
        m_bg_image = it == SkinConfig::m_render_params.end() ? nullptr : it->second.m_image;
        if (m_bg_image == nullptr)
            return;
        const s32 tw = (s32)m_bg_image->getSize().Width, th = (s32)m_bg_image->getSize().Height;
        const s32 sw = (s32)driver->getCurrentRenderTargetSize().Width;
        const s32 sh = (s32)driver->getCurrentRenderTargetSize().Height;
        if (tw <= 0 || th <= 0)
        {
            // An empty image would never fill the width; it is not drawn.
            m_bg_image = nullptr;
            return;
        }
        m_bg_source = rect<s32>(0, 0, tw, th);
        // Fills the height and at least the width, keeping the image's proportions.
        const float ratio = std::max((float)sh / (float)th, (float)sw / (float)tw);
        // The excess width is split between both sides, while excess height runs off the bottom.
        // An image of 2048 by 1024 in a window of 800 by 600 gets the ratio 0.586 and a width of
        // 1200, so `off` is 200 and the image spans -200 to 1000.
        const s32 off = ((s32)(ratio * tw) - sw) / 2;
        m_bg_dest = rect<s32>(-off, 0, sw + off, (s32)(ratio * th));
    }
    // The driver's 2D material applies to the images drawn until it is disabled again below, so
    // that later drawing does not inherit it.
    driver->enableMaterial2D(true);
    // A frame drawn in parts fills only those: the same pixels, without the rest of the window.
    if (const std::vector<rect<s32>>* parts = GUIEngine::getFrameParts())
    {
        // The part serves as clip rectangle while the target stays the same, so the image keeps
        // its place and scale in each part.
        for (const rect<s32>& part : *parts)
            driver->draw2DImage(m_bg_image, m_bg_dest, m_bg_source, &part, nullptr, false);
    }
    else
        driver->draw2DImage(m_bg_image, m_bg_dest, m_bg_source, nullptr, nullptr, false);
    driver->enableMaterial2D(false);
}

void Skin::drawBGFadeColor()
{
    video::IVideoDriver* driver = GUIEngine::getDriver();
    if (!driver)
        return;
    video::SColor c = getColor("dialog_background::neutral");
    // While a dialog opens, the shade grows with it: an alpha of 200 becomes 50 at a dialog size
    // of 0.25.
    if (m_dialog_size < 1.0f)
        c.setAlpha((u32)(c.getAlpha() * m_dialog_size));
    const core::dimension2du size = driver->getCurrentRenderTargetSize();
    driver->draw2DRectangle(c, rect<s32>(0, 0, (s32)size.Width, (s32)size.Height));
}

void Skin::renderSections(PtrVector<Widget>* within)
{
    // Null stands for the top level of the current screen. The recursive calls pass a child list
    // instead and so do not come through here.
    if (within == nullptr)
    {
        Screen* screen = GUIEngine::getCurrentScreen();
        if (!screen)
            return;
        within = &screen->getWidgets();
    }
    video::IVideoDriver* driver = GUIEngine::getDriver();
    for (unsigned int i = 0; i < within->size(); i++)
    {
        Widget* w = within->get(i);
        if (w->m_type != WT_DIV)
            continue;
        if (w->m_show_bounding_box)
        {
            // A box hidden with its contents (setVisible(false) marks the division) draws nothing.
            if (w->m_deactivated)
                continue;
            auto it = SkinConfig::m_render_params.find(w->m_is_bounding_box_round ? "rounded_section::neutral"
                                                                                  : "section::neutral");
            if (it != SkinConfig::m_render_params.end())
                drawBoxFromStretchableTexture(w, rect<s32>(w->m_x, w->m_y, w->m_x + w->m_w, w->m_y + w->m_h),
                                              it->second);
            // The children come after the box, so that a nested section is drawn over the one
            // around it.
            renderSections(&w->m_children);
        }
        else if (w->m_bottom_bar)
        {
            if (!driver || !irr_driver || !file_manager)
                continue;
            video::ITexture* bar = irr_driver->getTexture(file_manager->getGUIDir() + "bar.png");
            if (!bar)
                bar = irr_driver->getTexture(file_manager->getGUIDir() + "main_help.png");
            if (!bar)
                Log::fatal("Skin", "Can't find fallback texture 'main_help.png, aborting.");
            const core::dimension2du screen = driver->getCurrentRenderTargetSize();
            const s32 sw = (s32)screen.Width, sh = (s32)screen.Height;
            const rect<s32> source(0, 0, (s32)bar->getSize().Width, (s32)bar->getSize().Height);
            // The bar begins above the division by 40/128 of the distance from the division to the
            // window's bottom. In a window 768 high with the division at 640, that distance is
            // 128, so the image runs from 600 to 768 over the full width.
            const rect<s32> dest(0, (s32)(w->m_y - 40.0f * (sh - w->m_y) / 128.0f), sw, sh);
            driver->draw2DImage(bar, dest, source, nullptr, nullptr, true);
        }
        else if (w->m_top_bar)
        {
            if (!driver || !irr_driver || !file_manager)
                continue;
            video::ITexture* bar = irr_driver->getTexture(file_manager->getGUIDir() + "top_bar.png");
            // A missing top bar is reported by the texture loader and not drawn.
            if (!bar)
                continue;
            const rect<s32> source(0, 0, (s32)bar->getSize().Width, (s32)bar->getSize().Height);
            // Only the division's size is used: the bar sits in the window's upper left corner
            // whatever the layout position, and it is drawn without its alpha channel.
            driver->draw2DImage(bar, rect<s32>(0, 0, w->m_w, w->m_h), source, nullptr, nullptr, false);
        }
        else
        {
            renderSections(&w->m_children);
        }
    }
}


// ---- the engine's skin interface ----

video::SColor Skin::getColor(gui::EGUI_DEFAULT_COLOR color) const
{
    // The engine's many colour roles come down to two entries of the skin: the three highlight
    // roles are the focused text colour, the others the neutral one.
    switch (color)
    {
    case gui::EGDC_HIGH_LIGHT:
    case gui::EGDC_HIGH_LIGHT_TEXT:
    case gui::EGDC_ICON_HIGH_LIGHT:
        return getColor(std::string("text::focused"));
    default:
        return getColor(std::string("text::neutral"));
    }
}

void Skin::setColor(gui::EGUI_DEFAULT_COLOR which, video::SColor new_color)
{
    // Reaches the fallback skin only. `getColor` reads the skin file's colours, so its answers do
    // not change through this call.
    if (m_fallback_skin)
        m_fallback_skin->setColor(which, new_color);
}

s32 Skin::getSize(gui::EGUI_DEFAULT_SIZE size) const
{
    // Sizes come from the fallback skin, so a value given to `setSize` does show up here; without
    // that skin the answer is 0.
    return m_fallback_skin ? m_fallback_skin->getSize(size) : 0;
}

const wchar_t* Skin::getDefaultText(gui::EGUI_DEFAULT_TEXT /*text*/) const
{
    return L"Quavaro";
}

void Skin::setDefaultText(gui::EGUI_DEFAULT_TEXT which, const wchar_t* new_text)
{
    if (m_fallback_skin)
        m_fallback_skin->setDefaultText(which, new_text);
}

void Skin::setSize(gui::EGUI_DEFAULT_SIZE which, s32 size)
{
    if (m_fallback_skin)
        m_fallback_skin->setSize(which, size);
}

gui::IGUIFont* Skin::getFont(gui::EGUI_DEFAULT_FONT /*which*/) const
{
    // One font serves all roles, so what `setFont` passes to the fallback skin has no effect on
    // this answer.
    return GUIEngine::Private::g_font;
}

void Skin::setFont(gui::IGUIFont* font, gui::EGUI_DEFAULT_FONT which)
{
    if (m_fallback_skin)
        m_fallback_skin->setFont(font, which);
}

gui::IGUISpriteBank* Skin::getSpriteBank() const
{
    return m_fallback_skin ? m_fallback_skin->getSpriteBank() : nullptr;
}

void Skin::setSpriteBank(gui::IGUISpriteBank* bank)
{
    if (m_fallback_skin)
        m_fallback_skin->setSpriteBank(bank);
}

u32 Skin::getIcon(gui::EGUI_DEFAULT_ICON /*icon*/) const
{
    // The same index for each icon: `setIcon` stores its value in the fallback skin, which is not
    // asked here, and `drawIcon` draws nothing.
    return 0;
}

void Skin::setIcon(gui::EGUI_DEFAULT_ICON icon, u32 index)
{
    if (m_fallback_skin)
        m_fallback_skin->setIcon(icon, index);
}


rect<s32> Skin::draw3DWindowBackground(gui::IGUIElement*, bool, video::SColor, const rect<s32>& r,
                                       const rect<s32>*, rect<s32>*)
{
    // Comes first so that the shade lies under the dialog's box. It is drawn even when the return
    // below leaves the box out.
    drawBGFadeColor();
    ModalDialog* dialog = ModalDialog::getCurrent();
    auto it = SkinConfig::m_render_params.find("window::neutral");
    // Windows only appear inside modal dialogs, whose container caches the box.
    if (!dialog || it == SkinConfig::m_render_params.end())
        return r;
    if (m_dialog_size < 1.0f)
    {
        // A quarter sine wave makes the window open fast and settle slowly. At a dialog size of
        // 0.5 the factor is already 0.707, so a window 400 wide is drawn 141 to each side of its
        // centre.
        const float k = (float)std::sin(m_dialog_size * M_PI * 0.5);
        const s32 cx = (r.UpperLeftCorner.X + r.LowerRightCorner.X) / 2;
        const s32 cy = (r.UpperLeftCorner.Y + r.LowerRightCorner.Y) / 2;
        const float hw = (r.LowerRightCorner.X - r.UpperLeftCorner.X) * 0.5f * k;
        const float hh = (r.LowerRightCorner.Y - r.UpperLeftCorner.Y) * 0.5f * k;
        const rect<s32> zoomed((s32)(cx - hw), (s32)(cy - hh), (s32)(hw + cx), (s32)(hh + cy));
        drawBoxFromStretchableTexture(dialog, zoomed, it->second);
        // Advanced after drawing, at five times the frame time, so growing from 0 to 1 takes 0.2
        // seconds. A last step beyond 1 does no harm, because the next call takes the other
        // branch.
        m_dialog_size += GUIEngine::getLatestDt() * 5;
    }
    else
    {
        drawBoxFromStretchableTexture(dialog, r, it->second);
    }
    // The full rectangle is returned even while a smaller box is drawn.
    return r;
}

// The engine's interface demands this method and those after it down to `drawIcon`; with empty
// bodies such elements leave nothing on the screen.
void Skin::draw3DMenuPane(gui::IGUIElement*, const rect<s32>&, const rect<s32>*) {}

void Skin::draw3DToolBar(gui::IGUIElement*, const rect<s32>&, const rect<s32>*) {}

void Skin::draw3DTabButton(gui::IGUIElement*, bool, const rect<s32>&, const rect<s32>*, gui::EGUI_ALIGNMENT)
{
}

void Skin::draw3DTabBody(gui::IGUIElement*, bool, bool, const rect<s32>&, const rect<s32>*, s32,
                         gui::EGUI_ALIGNMENT)
{
}

void Skin::drawIcon(gui::IGUIElement*, gui::EGUI_DEFAULT_ICON, const core::position2di, u32, u32, bool,
                    const rect<s32>*)
{
}

// ---- drawing the widgets ----

namespace
{
/** The stored element of a key; an absent key is inserted without image, which draws nothing. */
BoxRenderParams& element(const char* key)
{
    // The reference leads into the shared map, so a change such as `m_areas` or `m_vertical_flip`
    // lasts beyond the call, and code that relies on one has to set it before each draw.
    // `drawSpinnerBody` holds such a reference while other keys are looked up, so adding an entry
    // must not move the existing ones.
    return SkinConfig::m_render_params[key];
}

const std::string& property(const Widget* w, Property p)
{
    // A lasting empty string, because a reference is returned. Using `find` also keeps a mere
    // question from adding a property to the widget.
    static const std::string none;
    auto it = w->m_properties.find(p);
    return it == w->m_properties.end() ? none : it->second;
}

// White leaves the image's colours as they are, and alpha 100 of 255 makes it see-through. The
// driver wants one colour for each corner.
const video::SColor DEACTIVATED_COLORS[4] = {video::SColor(100, 255, 255, 255), video::SColor(100, 255, 255, 255),
                                             video::SColor(100, 255, 255, 255), video::SColor(100, 255, 255, 255)};

/** Draws a whole texture into dest with its alpha, half transparent for a deactivated widget. */
void drawImage(video::ITexture* texture, const rect<s32>& dest, const rect<s32>& source, bool deactivated = false)
{
    video::IVideoDriver* driver = GUIEngine::getDriver();
    // A frame drawn in parts skips what lies outside them (a draw call costs even when it changes
    // no pixel).
    if (!texture || !driver || GUIEngine::outsideFrameParts(dest))
        return;
    driver->draw2DImage(texture, dest, source, nullptr, deactivated ? DEACTIVATED_COLORS : nullptr, true);
}

void drawWholeImage(video::ITexture* texture, const rect<s32>& dest, bool deactivated = false)
{
    // `drawImage` checks this as well, but the size is read here before it is called.
    if (!texture)
        return;
    const core::dimension2du size = texture->getSize();
    drawImage(texture, dest, rect<s32>(0, 0, (s32)size.Width, (s32)size.Height), deactivated);
}

core::dimension2du renderTargetSize()
{
    video::IVideoDriver* driver = GUIEngine::getDriver();
    return driver ? driver->getCurrentRenderTargetSize() : core::dimension2du(0, 0);
}

core::position2di mousePosition()
{
    if (irr_driver && irr_driver->getDevice())
        return irr_driver->getMouseLocation();
    IrrlichtDevice* device = GUIEngine::getDevice();
    if (device && device->getCursorControl())
        return device->getCursorControl()->getPosition();
    // With no pointer to ask, this position lies outside any rectangle within the window, so
    // nothing counts as hovered.
    return core::position2di(-1, -1);
}

bool mouseInside(const rect<s32>& r)
{
    const core::position2di m = mousePosition();
    // All four edges belong to the rectangle, so on an edge shared by two widgets the pointer is
    // inside both.
    return m.X >= r.UpperLeftCorner.X && m.X <= r.LowerRightCorner.X && m.Y >= r.UpperLeftCorner.Y &&
           m.Y <= r.LowerRightCorner.Y;
}

/** Whether the handler's engine element is the one of the widget player 0 focuses. */
bool parentFocused(const Widget* handler)
{
    const Widget* focus = GUIEngine::getFocusForPlayer(0);
    // Elements are compared rather than widgets, and a handler without an element is turned down
    // first: otherwise two widgets that are not shown would match through their null pointers.
    return handler && handler->m_element && focus && focus->m_element == handler->m_element;
}

/** Advances a glow phase by the frame time, wrapping after a full turn. */
void advanceGlow(float& glow, float dt)
{
    // A full pulse takes about 2.1 seconds. The single subtraction brings the phase back under a
    // full turn for any frame shorter than that.
    glow += 3.0f * dt;
    if (glow > 6.2832f)
        glow -= 6.2832f;
}

/** The halo's size: its base reach plus a pulse of up to GLOW_PULSE pixels either way. */
constexpr int GLOW_BASE = 45;
constexpr int GLOW_PULSE = 10;

/** How far the halo reaches out at a glow phase, in pixels. */
int glowSize(float glow)
{
    // Swings between 35 and 55, with 45 at phase 0. Cutting to whole pixels matters to
    // `changesAfter`: phases that give the same number look the same.
    return (int)(std::sin(glow) * GLOW_PULSE + GLOW_BASE);
}

/** The largest halo's size: every pulse stays inside the area drawn at this size. */
constexpr int MAX_GLOW_SIZE = GLOW_BASE + GLOW_PULSE;

/** The rectangle of a halo of size `g` under `r`: centred on its bottom edge. */
rect<s32> glowRect(const rect<s32>& r, int g, int above, int below)
{
    // For an item from 100 to 200 across with its bottom at 300, a size of 45 and 25 both above
    // and below, the centre is 150 and the halo covers 60 to 240 across and 253 to 347 down.
    const int cx = r.UpperLeftCorner.X + r.getWidth() / 2;
    const int y1 = r.LowerRightCorner.Y;
    return rect<s32>(cx - GLOW_BASE - g, y1 - g / 2 - above, cx + g + GLOW_BASE, y1 + g / 2 + below);
}

/** Where the halo under `r` can show at any point of its pulse (one pixel more all round for
 *  the filtered edge). */
rect<s32> glowArea(const rect<s32>& r, int above, int below)
{
    rect<s32> area = glowRect(r, MAX_GLOW_SIZE, above, below);
    area.UpperLeftCorner -= core::vector2di(1, 1);
    area.LowerRightCorner += core::vector2di(1, 1);
    return area;
}

/** The focus halo under a widget: centred on its bottom edge, pulsing with the glow phase. */
void drawGlow(const rect<s32>& r, float glow, int above, int below)
{
    video::ITexture* halo = element("focusHalo::neutral").m_image;
    drawWholeImage(halo, glowRect(r, glowSize(glow), above, below));
}

/** A glow phase, how many halos of its kind the frame being drawn showed so far and where. */
struct Glow
{
    float phase = 0.0f;
    int drawn = 0;
    /** The places of the halos drawn so far at any size of their pulse. */
    rect<s32> area;
    /** The size of the halo the window shows: a frame drawn in parts elsewhere draws it at the
     *  phase of its time but does not show it. */
    int shown = -1;

    /** Advances the phase for one more halo drawn in this frame, under `r`. */
    void advance(const rect<s32>& r, int above, int below)
    {
        // The phase advances once for each halo and not once for each frame, so two halos of a
        // kind pulse twice as fast.
        advanceGlow(phase, GUIEngine::getLatestDt());
        const rect<s32> here = glowArea(r, above, below);
        if (drawn == 0)
            area = here;
        else
        {
            // Adding both corners grows the area to the smallest rectangle that holds the old and
            // the new place.
            area.addInternalPoint(here.UpperLeftCorner);
            area.addInternalPoint(here.LowerRightCorner);
        }
        drawn++;
    }
    /** Whether the frame would show these halos otherwise after `seconds` more of frame time. */
    bool changesAfter(float seconds) const
    {
        // A kind with no halo in the frame cannot make it change, whatever its phase is.
        if (drawn == 0)
            return false;
        // Several halos of a kind each advance the phase: drawn again, they would all change.
        if (drawn > 1)
            return true;
        // Works on a copy, so that asking does not move the real phase.
        float next = phase;
        advanceGlow(next, seconds);
        // Compares with the size on the window and not with the one last computed. Before the
        // first `glowShown`, `shown` is -1, which no size equals, so the answer is true.
        return glowSize(next) != shown;
    }
};

// Icon buttons and ribbon items keep separate phases. Both live outside the skin object and so
// last when another one is created.
Glow g_icon_glow;
Glow g_ribbon_glow;

// Indexed by player number, so the order of the names decides which frame a player gets.
const char* const PLAYER_FRAMES[MAX_PLAYER_COUNT] = {"squareFocusHalo::neutral", "squareFocusHalo2::neutral",
                                                     "squareFocusHalo3::neutral", "squareFocusHalo4::neutral"};
} // namespace

bool Skin::dialogZooming(const Widget* w) const
{
    // Looks at the direct parent only: a widget counts as part of the dialog when its engine
    // parent is the window element itself.
    return m_dialog && m_dialog_size < 1.0f && w->m_parent && w->m_parent->getType() == gui::EGUIET_WINDOW;
}

rect<s32> Skin::dialogZoom(const Widget* w, const rect<s32>& r) const
{
    if (!dialogZooming(w))
        return r;
    // Scales around the centre of the render target, using the same sine as
    // `draw3DWindowBackground`, so that the widgets of a centred dialog move with its box. In a
    // target 800 wide at a dialog size of 0.5, an edge at 500 lies 100 from the centre, which
    // becomes 70, so it is drawn at 470.
    const core::dimension2du size = renderTargetSize();
    const s32 cx = (s32)(size.Width / 2), cy = (s32)(size.Height / 2);
    const float k = (float)std::sin(m_dialog_size * M_PI * 0.5);
    return rect<s32>(cx + (s32)((r.UpperLeftCorner.X - cx) * k), cy + (s32)((r.UpperLeftCorner.Y - cy) * k),
                     cx + (s32)((r.LowerRightCorner.X - cx) * k), cy + (s32)((r.LowerRightCorner.Y - cy) * k));
}

void Skin::drawButton(Widget* w, const rect<s32>& r, const bool /*pressed*/, const bool focused)
{
    // Only focus changes the picture; a pressed button looks like an unpressed one.
    BoxRenderParams& params = element(focused ? "button::focused" : "button::neutral");
    drawBoxFromStretchableTexture(w, dialogZoom(w, r), params, w->m_deactivated);
}

void Skin::drawCheckBox(const rect<s32>& r, Widget* w, bool focused)
{
    // The cast relies on `process3DPane`, which sends only `WT_CHECKBOX` widgets here.
    const bool ticked = static_cast<CheckBoxWidget*>(w)->getState();
    const char* key = ticked ? (focused ? "checkbox::focused+checked" : "checkbox::neutral+checked")
                             : (focused ? "checkbox::focused+unchecked" : "checkbox::neutral+unchecked");
    drawWholeImage(element(key).m_image, r, w->m_deactivated);
}

void Skin::drawIconButton(const rect<s32>& r, Widget* w, const bool /*pressed*/, bool focused)
{
    // Model views arrive here too, so their class has to share the icon button's fields for this
    // cast to hold.
    IconButtonWidget* icon = static_cast<IconButtonWidget*>(w);
    bool mark = focused;
    Widget* handler = w->m_event_handler;
    // In a ribbon the focus may lie on the ribbon itself. The item that player 0 has selected
    // there is then highlighted as if it had the focus, but without the halo.
    if (!mark && handler && handler->m_type == WT_RIBBON && parentFocused(handler))
        mark = property(w, PROP_ID) == static_cast<RibbonWidget*>(handler)->getSelectionIDString(0);
    if (focused)
    {
        // The phase moves before the halo is drawn, and both calls get the same reaches of 25, so
        // the recorded area covers what appears. Drawing it now puts it under the icon.
        g_icon_glow.advance(r, 25, 25);
        drawGlow(r, g_icon_glow.phase, 25, 25);
        mark = true;
    }
    // The halo above uses the unscaled rectangle; only the icon follows the zoom of an opening
    // dialog.
    const rect<s32> dest = dialogZoom(w, r);
    video::IVideoDriver* driver = GUIEngine::getDriver();
    const bool model = w->m_type == WT_MODEL_VIEW;
    // A model view is drawn with the 2D material off. It is switched on again at the end of the
    // method, which drawing after this one has to expect.
    if (model && driver)
        driver->enableMaterial2D(false);
    const rect<s32> source(0, 0, icon->m_texture_w, icon->m_texture_h);
    // Deactivation comes before highlighting, so a deactivated icon does not react to the pointer
    // or to focus.
    if (w->m_deactivated)
        drawImage(icon->m_texture, dest, source, true);
    else if (icon->m_highlight_texture && (mark || mouseInside(r)))
        drawImage(icon->m_highlight_texture, dest, source);
    else
        drawImage(icon->m_texture, dest, source);
    if (model && driver)
        driver->enableMaterial2D(true);
}

void Skin::drawRibbonChild(const rect<s32>& r, Widget* w, const bool pressed, bool focused)
{
    // `process3DPane` calls this only when the event handler is a `WT_RIBBON`, which is what makes
    // the cast valid.
    RibbonWidget* ribbon = static_cast<RibbonWidget*>(w->m_event_handler);
    const bool selected = w->m_selected[0];
    const bool parent_focused = parentFocused(ribbon);
    // Both conditions are needed: the ribbon can still remember an item after the pointer has left
    // its rectangle.
    const bool hovered = w == ribbon->m_mouse_focus && mouseInside(r);

    if (ribbon->m_ribbon_type == RIBBON_TABS)
    {
        video::IVideoDriver* driver = GUIEngine::getDriver();
        // Mipmaps are off just for the tab images and switched on again after the box is drawn.
        if (driver)
            driver->getMaterial2D().UseMipMaps = false;
        // The focused look goes to the selected tab of a focused ribbon and to a tab under the
        // pointer, selected or not. A selected tab in a ribbon without focus shows as down.
        const char* key = (selected && (focused || parent_focused)) || hovered ? "tab::focused"
                          : selected                                           ? "tab::down"
                                                                               : "tab::neutral";
        // Tabs in the same state share this entry, so the flip is set again for each one;
        // otherwise a tab row at the bottom would take over the setting of one at the top.
        BoxRenderParams& params = element(key);
        // Tabs in the upper half of the screen hang down from the top: drawn upside down.
        params.m_vertical_flip = r.UpperLeftCorner.Y < (s32)(renderTargetSize().Height / 2);
        // The selected tab reaches further away from its page than the others. It does so inside
        // the tab row: the others are drawn shorter on that side, instead of the selected one
        // growing out of the row over the widget before it (the screen's title above a tab row
        // that hangs from the top).
        rect<s32> dest = r;
        if (!selected)
        {
            // A quarter of the height, but at most 10 pixels: a tab 30 high loses 7, one 60 high
            // loses 10.
            const s32 lift = std::min<s32>(10, r.getHeight() / 4);
            if (params.m_vertical_flip)
                dest.UpperLeftCorner.Y += lift;
            else
                dest.LowerRightCorner.Y -= lift;
        }
        drawBoxFromStretchableTexture(w, dest, params, ribbon->m_deactivated || w->m_deactivated);
        if (driver)
            driver->getMaterial2D().UseMipMaps = true;
    }
    else
    {
        Widget* outer = ribbon->m_event_handler;
        // Square items get frames instead of the halo. The property may stand on the ribbon or on
        // the widget that handles the ribbon's events, so both are asked.
        const bool halo =
            property(ribbon, PROP_SQUARE_ITEMS) != "true" && !(outer && property(outer, PROP_SQUARE_ITEMS) == "true");
        const bool combo = ribbon->m_ribbon_type == RIBBON_COMBO;
        if (combo && selected)
        {
            video::ITexture* mark = element("selectionHalo::neutral").m_image;
            const int tw = mark ? (int)mark->getSize().Width : 0, th = mark ? (int)mark->getSize().Height : 0;
            // Covers a missing image as well as an empty one, since `th` is 0 for both, and
            // protects the division below.
            if (th > 0)
            {
                const int h = r.getHeight();
                // The mark is 1.35 times as high as the item and centred on it, in the image's
                // proportions. For an item 100 high and an image of 256 by 128, it becomes 135
                // high and 270 wide and starts 17 above the item. The icon drawn later covers its
                // middle.
                const int big_h = (int)(h * 1.35f);
                const int big_w = (int)(big_h * (float)tw / (float)th);
                const int top = r.UpperLeftCorner.Y - (int)((big_h - h) * 0.5f);
                const int left = r.UpperLeftCorner.X + (r.getWidth() - big_w) / 2;
                drawWholeImage(mark, rect<s32>(left, top, left + big_w, top + big_h), w->m_deactivated);
            }
        }
        // Three cases show player 0's focus: the item has it, the ribbon has it and this is the
        // item under the ribbon's mouse focus, or the ribbon has it, is no combo and this item is
        // selected. In a combo, selection alone is shown by the mark above.
        const bool focus_mark =
            focused || (parent_focused && w == ribbon->m_mouse_focus) || (!combo && selected && parent_focused);
        int frames = 0;
        if (focus_mark)
        {
            // An empty slot shows no focus, no image and no tooltip.
            if (property(w, PROP_ID) == RibbonWidget::NO_ITEM_ID)
                return;
            if (halo)
            {
                g_ribbon_glow.advance(r, 30, 20);
                drawGlow(r, g_ribbon_glow.phase, 30, 20);
            }
            else
            {
                drawBoxFromStretchableTexture(ribbon, r, element(PLAYER_FRAMES[0]));
                frames++;
            }
        }
        // Player 0 was dealt with above. The others have no engine focus, so their item is found
        // by comparing the ribbon's selection with this item's ID.
        for (int p = 1; p < MAX_PLAYER_COUNT; p++)
        {
            if (!ribbon->isFocusedForPlayer(p) || ribbon->getSelectionIDString(p) != property(w, PROP_ID))
                continue;
            // Each frame already drawn pushes the next one 6 pixels further out, so players on the
            // same item stay visible: the third frame is 12 pixels larger on each side.
            const int grow = 6 * frames;
            const rect<s32> frame(r.UpperLeftCorner.X - grow, r.UpperLeftCorner.Y - grow,
                                  r.LowerRightCorner.X + grow, r.LowerRightCorner.Y + grow);
            drawBoxFromStretchableTexture(ribbon, frame, element(PLAYER_FRAMES[p]));
            frames++;
        }
        // Drawn after the marks and frames so that the icon lies over them.
        if (w->m_type == WT_ICON_BUTTON || w->m_type == WT_MODEL_VIEW)
            drawIconButton(r, w, pressed, focused);
    }
    // Only queued here, because widgets drawn later would cover a tooltip drawn at once.
    if (hovered)
        registerTooltip(w, true);
}

void Skin::drawSpinnerBody(const rect<s32>& r, Widget* w, const bool pressed, bool focused)
{
    if (!w->isVisible())
        return;
    // The size test guards the three children read below.
    if (!focused && w->m_children.size() >= 3)
    {
        // Focus on one of the spinner's arrows or its label counts as focus on the spinner.
        gui::IGUIEnvironment* env = GUIEngine::getGUIEnv();
        const gui::IGUIElement* focus = env ? env->getFocus() : nullptr;
        for (unsigned int i = 0; i < 3 && focus; i++)
        {
            const gui::IGUIElement* child = w->m_children[i]->m_element;
            if (child && child->getID() == focus->getID())
                focused = true;
        }
    }
    // Only the first of the other players who has this spinner in focus gets a frame, because the
    // loop stops there. It is drawn before the body, which then covers its inside.
    for (int p = 1; p < MAX_PLAYER_COUNT; p++)
    {
        if (!w->isFocusedForPlayer(p))
            continue;
        const rect<s32> frame(r.UpperLeftCorner.X + 2, r.UpperLeftCorner.Y - 3, r.LowerRightCorner.X - 2,
                              r.LowerRightCorner.Y + 5);
        drawBoxFromStretchableTexture(w, frame, element(PLAYER_FRAMES[p]));
        break;
    }
    // Pressing gives the focused look even without focus.
    BoxRenderParams& body = element(focused || pressed ? "spinner::focused" : "spinner::neutral");
    const rect<s32> dest = dialogZoom(w, r);
    drawBoxFromStretchableTexture(w, dest, body, w->m_deactivated);
    // Must follow the body, since the gauge's fill lies on top of it. It gets the zoomed rectangle
    // and the same body entry, whose border tells where the fill may start.
    drawSpinnerExtras(dest, w, body);
    if (focused && w->m_has_tooltip)
        registerTooltip(w, false);
}

void Skin::drawGaugeFill(const rect<s32>& r, int w, int h, int value, int min, int max, BoxRenderParams& body)
{
    // An empty range or a body image without height has no fill to show.
    const int image_h = body.m_image ? (int)body.m_image->getSize().Height : 0;
    if (max == min || image_h <= 0)
        return;
    // The left border as it appears at this height: 32 in an image 64 high becomes 20 in a gauge
    // 40 high.
    const int border = (int)((float)(h * body.m_left_border) / (float)image_h);
    const int x0 = r.UpperLeftCorner.X, y0 = r.UpperLeftCorner.Y;
    // The fill covers the value's share of the room between the borders. With a width of 200 and
    // borders of 20 the room is 160, so 5 in a range from 0 to 10 fills 80 pixels. The division is
    // done in floating point, as whole numbers would give 0 for any value below the maximum.
    const int fill = (int)((w - 2 * border) * ((float)(value - min) / (float)(max - min)));
    drawWholeImage(element("gaugefill::neutral").m_image, rect<s32>(x0 + border, y0, x0 + border + fill, y0 + h));
}

void Skin::drawSpinnerChild(const rect<s32>& r, Widget* w, const bool pressed, bool /*focused*/)
{
    // An arrow gets a picture of its own only while pressed; otherwise the spinner's body shows in
    // its place.
    if (!pressed || !w->isVisible())
        return;
    const std::string& id = property(w, PROP_ID);
    if (id != "left" && id != "right")
        return;
    BoxRenderParams& params = element("spinner::down");
    // Limits the shared entry to one side, so only that border strip is drawn, without corners or
    // body. Both arrows use the entry, hence the new setting on each call.
    params.m_areas = id == "left" ? BoxRenderParams::LEFT : BoxRenderParams::RIGHT;
    drawBoxFromStretchableTexture(w, r, params, w->m_deactivated);
}

void Skin::drawProgressBar(SkinWidgetContainer* owner, const rect<s32>& r, int value, bool deactivated,
                           bool zooming)
{
    drawBoxFromStretchableTexture(owner, r, element("progress::neutral"), deactivated);
    // While the dialog opens only the empty bar is shown, and the fill appears once it has its
    // full size.
    if (zooming)
        return;
    const int x0 = r.UpperLeftCorner.X;
    // `value` is a percentage, and 10 pixels are added, so the fill shows even at 0. At 50 in a
    // bar 200 wide it is 110 wide. Multiplying before dividing keeps the whole number division
    // from dropping the value.
    const rect<s32> fill(x0, r.UpperLeftCorner.Y, x0 + value * r.getWidth() / 100 + 10, r.LowerRightCorner.Y);
    drawBoxFromStretchableTexture(owner, fill, element("progress::fill"), deactivated);
}

void Skin::drawStars(const rect<s32>& r, const std::vector<int>& steps)
{
    video::ITexture* texture = element("rating::neutral").m_image;
    const int n = (int)steps.size();
    const int h = r.getHeight(), w = r.getWidth();
    if (!texture || n == 0 || h <= 0)
        return;
    // The texture holds four columns side by side, one for each step of a star.
    const int column = (int)(texture->getSize().Width / 4);
    const int th = (int)texture->getSize().Height;
    int star_w = h, star_h = h, offset = 0;
    // Stars are squares as high as the bar until the row gets too wide. Five stars in a bar 40
    // high and 100 wide need 200, so `k` is 0.5, each star is 20 by 20, and `offset` moves the row
    // 10 down to keep it centred.
    if (n * star_w > w)
    {
        const float k = (float)w / (float)(n * star_w);
        star_w = (int)(h * k);
        star_h = (int)(k * h);
        offset = (h - star_h) / 2;
    }
    // Half of the unused width goes to the left, which centres the row.
    int x = r.UpperLeftCorner.X + (w - n * star_w) / 2;
    const int y = r.UpperLeftCorner.Y + offset;
    for (int i = 0; i < n; i++, x += star_w)
    {
        // The step is used directly as column number, so it has to lie between 0 and 3.
        const int c = steps[i];
        drawImage(texture, rect<s32>(x, y, x + star_w, y + star_h), rect<s32>(c * column, 0, (c + 1) * column, th));
    }
}

void Skin::drawColumnHeader(SkinWidgetContainer* owner, const rect<s32>& r, bool sorted, bool descending)
{
    if (!sorted)
    {
        drawBoxFromStretchableTexture(owner, r, element("list_header::neutral"));
        return;
    }
    drawBoxFromStretchableTexture(owner, r, element("list_header::down"));
    // A descending order takes the image named `list_sort_up`, an ascending one `list_sort_down`.
    video::ITexture* arrow = element(descending ? "list_sort_up::neutral" : "list_sort_down::neutral").m_image;
    const int x0 = r.UpperLeftCorner.X, y0 = r.UpperLeftCorner.Y;
    // The arrow is a square as wide as the header is high, at the header's left end.
    drawWholeImage(arrow, rect<s32>(x0, y0, x0 + r.getHeight(), r.LowerRightCorner.Y));
}

// ---- badges ----

namespace
{
/** One badge over the bottom edge of the rectangle, at its left or right end. */
void doDrawBadge(video::ITexture* texture, const rect<s32>& r, float size_factor, bool left)
{
    if (!texture)
        return;
    const int tw = (int)texture->getSize().Width, th = (int)texture->getSize().Height;
    // An image without height (not loaded) has no proportions to keep.
    if (th <= 0)
        return;
    // Rectangles up to 50 high get a badge of their full height. Higher ones get a share of it,
    // limited to the image's height so that it is not enlarged: at 120 high with a factor of 0.5
    // the badge would be 60, but an image 48 high keeps it at 48.
    int h = r.getHeight();
    if (h > 50)
        h = std::min((int)(h * size_factor), th);
    // The width follows from the height in the image's proportions, with the division in floating
    // point so that an upright image does not get the width 0.
    const int w = (int)((float)tw / (float)th * h);
    const int x0 = left ? r.UpperLeftCorner.X : r.LowerRightCorner.X - w;
    const int y1 = r.LowerRightCorner.Y;
    drawWholeImage(texture, rect<s32>(x0, y1 - h, x0 + w, y1));
}

// One row describes one badge: the flag in `m_badges` that turns it on, where its image lies, its
// share of the widget's height and the end of the widget it sits at.
struct Badge
{
    int bit;
    const char* image;
    bool in_gui_dir;
    float size_factor;
    bool left;
    /** The message announced while loading; "%s" is filled with the path. */
    const char* error;
};

// In drawing order: the keyboard before the gamepad, so a gamepad shows over a keyboard.
const Badge BADGES[] = {
    {BADGE_LOCK, "gui_lock.png", false, 0.5f, true, "Can't find '%s'."},
    {BADGE_CHECK, "green_check.png", false, 0.35f, true, "Can't find '%s'."},
    {BADGE_RED_MARK, "red_mark.png", false, 0.35f, false, "Can't find red_mark.png"},
    {BADGE_CUP, "cup_bronze.png", false, 0.43f, false, "Can't find cup_bronze.png."},
    {BADGE_KEYBOARD, "keyboard.png", true, 0.43f, true, "Can't find '%s'."},
    {BADGE_GAMEPAD, "gamepad.png", true, 0.43f, true, "Can't find '%s'."},
    {BADGE_HOURGLASS, "hourglass.png", true, 0.43f, true, "Can't find '%s'."},
};
} // namespace

void Skin::drawBadgeOn(const Widget* widget, const rect<s32>& r)
{
    video::IVideoDriver* driver = GUIEngine::getDriver();
    if (!irr_driver || !file_manager || !driver)
        return;
    // All badges whose flag is set are drawn, so at the same end a later row of the table covers
    // an earlier one.
    for (const Badge& badge : BADGES)
    {
        if ((widget->m_badges & badge.bit) == 0)
            continue;
        const std::string path = badge.in_gui_dir ? file_manager->getGUIDir() + badge.image
                                                  : file_manager->getTextureFile(badge.image);
        // A missing image is logged with this message by the engine's log hook; that badge is skipped.
        irr_driver->setTextureErrorMessage(badge.error, path);
        // The driver keeps loaded textures by name, so only the first request reads the file. The
        // message is set just before and removed right after, so that it is not used for another
        // texture's failure.
        video::ITexture* texture = driver->getTexture(path.c_str());
        irr_driver->unsetTextureErrorMessage();
        doDrawBadge(texture, r, badge.size_factor, badge.left);
    }
}

// ---- scroll bars ----

void Skin::drawScrollbarBackground(const rect<s32>& r)
{
    BoxRenderParams& params = element("scrollbar_background::neutral");
    const s32 w = r.getWidth();
    // Leaves a square as high as the bar is wide free at each end for the arrow buttons: a bar 20
    // wide and 200 high gets its background from 20 to 180.
    drawImage(params.m_image,
              rect<s32>(r.UpperLeftCorner.X, r.UpperLeftCorner.Y + w, r.LowerRightCorner.X, r.LowerRightCorner.Y - w),
              params.m_source_area_center);
}

void Skin::drawScrollbarThumb(const rect<s32>& r)
{
    BoxRenderParams& params = element("scrollbar_thumb::neutral");
    // The thumb is the centre area stretched as one piece, without separate borders, so it needs
    // no cached rectangles.
    drawImage(params.m_image, r, params.m_source_area_center);
}

void Skin::drawScrollbarButton(const rect<s32>& r, const bool pressed, const bool bottom_arrow)
{
    BoxRenderParams& params = element(pressed ? "scrollbar_button::down" : "scrollbar_button::neutral");
    rect<s32> source = params.m_source_area_center;
    // Swapping the top and bottom of the source turns the picture upside down, so one image serves
    // both arrows.
    if (bottom_arrow)
        std::swap(source.UpperLeftCorner.Y, source.LowerRightCorner.Y);
    drawImage(params.m_image, r, source);
}

// ---- tooltips ----

void Skin::registerTooltip(Widget* widget, bool at_mouse)
{
    // The two lists are read by the same index, so they have to grow and be cleared together. The
    // widget is not owned and must still exist when `drawTooltips` runs.
    m_tooltips.push_back(widget);
    m_tooltip_at_mouse.push_back(at_mouse);
}

void Skin::drawTooltips()
{
    for (size_t i = 0; i < m_tooltips.size(); i++)
        drawTooltip(m_tooltips[i], m_tooltip_at_mouse[i]);
    // Emptied after each drawing, so a tooltip stays visible only while its widget registers it
    // again.
    m_tooltips.clear();
    m_tooltip_at_mouse.clear();
}

namespace
{
/** Room a tooltip keeps from the window's edges. */
const int TOOLTIP_MARGIN = 4;
} // namespace

core::stringw Skin::wrapTooltip(gui::IGUIFont* font, const core::stringw& text, int screen_width)
{
    const int room = screen_width - 2 * TOOLTIP_MARGIN;
    // Text that fits as it stands is returned unchanged, which spares the measuring word by word
    // below. Without a font nothing can be measured.
    if (!font || (int)font->getDimension(text.c_str()).Width <= room)
        return text;
    auto width = [font](const core::stringw& t) { return (int)font->getDimension(t.c_str()).Width; };
    core::stringw shown, line, word;
    // Runs one step past the end, where a line break is made up, so the last word and line are
    // written out by the same code as the others.
    for (u32 i = 0; i <= text.size(); i++)
    {
        const wchar_t c = i < text.size() ? text[i] : L'\n';
        if (c != L' ' && c != L'\n')
        {
            word += c;
            continue;
        }
        // If the line and the next word are too wide together, the line is closed and the word
        // starts a new one. With room for ten equal letters, "aaaa bbbb cccc" breaks before
        // "cccc". A single word wider than the room is kept whole, since an empty line is not
        // closed.
        if (!line.empty() && width(line + L" " + word) > room)
        {
            shown += line;
            shown += L"\n";
            line = word;
        }
        else
            line = line.empty() ? word : line + L" " + word;
        word = L"";
        if (c == L'\n')
        {
            // A line break in the text is kept, but the one made up for the end adds none.
            shown += line;
            if (i < text.size())
                shown += L"\n";
            line = L"";
        }
    }
    return shown;
}

core::recti Skin::tooltipArea(const core::dimension2di& size, core::position2di wanted, int above_y,
                              const core::dimension2du& screen)
{
    const int right = (int)screen.Width - TOOLTIP_MARGIN, bottom = (int)screen.Height - TOOLTIP_MARGIN;
    // Moves the tooltip left just far enough: in a window 800 wide the limit is 796, so a tooltip
    // 200 wide wanted at 700 starts at 596.
    if (wanted.X + size.Width > right)
        wanted.X = right - size.Width;
    // When there is no room below, the tooltip's lower edge goes to `above_y` so that it does not
    // cover its widget. In a window 600 high the limit is 596: one 40 high wanted at 580 with
    // `above_y` at 560 starts at 520. The minimum keeps it inside when `above_y` itself lies below
    // the limit.
    if (wanted.Y + size.Height > bottom)
        wanted.Y = std::min(above_y, bottom) - size.Height;
    // Comes last, so a tooltip larger than the window starts at its left or upper edge and loses
    // its far end instead of its beginning.
    wanted.X = std::max(wanted.X, 0);
    wanted.Y = std::max(wanted.Y, 0);
    return core::recti(wanted.X, wanted.Y, wanted.X + size.Width, wanted.Y + size.Height);
}

void Skin::drawTooltip(Widget* widget, bool at_mouse)
{
    gui::IGUIFont* font = GUIEngine::getSmallFont();
    if (widget->m_tooltip_text.empty() || !font)
        return;
    // The tooltip stays inside the window: a long one (the graphics levels' list of settings in a
    // small window) is moved left or above its widget, and a line wider than the window wraps.
    const core::dimension2du screen = GUIEngine::getDriver()->getScreenSize();
    const core::stringw text = wrapTooltip(font, widget->m_tooltip_text, (int)screen.Width);
    // Measured after wrapping, because the breaks change both width and height.
    const core::dimension2du size = font->getDimension(text.c_str());
    core::position2di pos;
    int above_y;
    if (at_mouse)
    {
        // The offset keeps the text clear of the pointer. If the tooltip has to go above, it ends
        // at the pointer's own height.
        pos = mousePosition() + core::position2di(15, 15);
        above_y = mousePosition().Y;
    }
    else
    {
        pos = core::position2di(widget->m_x + 15, widget->m_y + widget->m_h);
        above_y = widget->m_y;
    }
    const rect<s32> area =
        tooltipArea(core::dimension2di((s32)size.Width, (s32)size.Height), pos, above_y, screen);
    drawBoxFromStretchableTexture(widget, area, element("tooltip::neutral"));
    font->draw(text, area, video::SColor(255, 0, 0, 0), false, false, nullptr);
}

// ---- the widget behind an engine element ----

void Skin::process3DPane(gui::IGUIElement* el, const rect<s32>& r, const bool pressed)
{
    const s32 id = el->getID();
    // -1 is the engine's ID for an element that was given none, so there is no widget to look for.
    Widget* widget = id == -1 ? nullptr : GUIEngine::getWidget(id);
    if (widget == nullptr)
    {
        gui::IGUIElement* parent = el->getParent();
        // The arrow buttons of an engine scroll bar belong to no widget and are recognised by
        // their parent. Other elements without a widget are not drawn here.
        if (el->getType() == gui::EGUIET_BUTTON && parent && parent->getType() == gui::EGUIET_SCROLL_BAR)
        {
            // Told apart by position: in a bar 200 high the upper button starts at 0 and the lower
            // one at 180, beyond the middle at 100.
            const bool lower = el->getRelativePosition().UpperLeftCorner.Y >
                               parent->getAbsolutePosition().getHeight() / 2;
            drawScrollbarButton(r, pressed, lower);
        }
        return;
    }

    const bool focused = GUIEngine::isFocusedForPlayer(widget, 0);
    const Widget* handler = widget->m_event_handler;
    const WidgetType type = widget->m_type;
    // The handler is looked at before the type, because an icon button in a ribbon or spinner
    // needs that container's look. A widget that is its own handler is drawn by its type, and a
    // button handled by a list is a column header, which has to be tested before the plain button.
    if (handler && handler != widget && handler->m_type == WT_RIBBON)
        drawRibbonChild(r, widget, pressed, focused);
    else if (handler && handler != widget && handler->m_type == WT_SPINNER)
    {
        // The arrows of a deactivated spinner show no pressed state.
        if (!handler->m_deactivated)
            drawSpinnerChild(r, widget, pressed, focused);
    }
    else if (type == WT_SPINNER)
        drawSpinnerBody(r, widget, pressed, focused);
    else if (type == WT_BUTTON && handler && handler->m_type == WT_LIST)
        drawListHeader(r, widget);
    else if (type == WT_BUTTON)
        drawButton(widget, r, pressed, focused);
    else if (type == WT_ICON_BUTTON || type == WT_MODEL_VIEW)
        drawIconButton(r, widget, pressed, focused);
    else if (type == WT_CHECKBOX)
        drawCheckBox(r, widget, focused);
    else if (type == WT_PROGRESS)
        drawProgress(widget, r, pressed, focused);
    else if (type == WT_RATINGBAR)
        drawRatingBar(widget, r, pressed, focused);

    // Comes after the widget so that the badges lie on top of it; the shift moves them sideways
    // only.
    if (widget->m_badges != 0)
        drawBadgeOn(widget, r + core::position2di(widget->m_badge_x_shift, 0));
}

void Skin::draw3DButtonPaneStandard(gui::IGUIElement* el, const rect<s32>& r, const rect<s32>*)
{
    // The engine draws a scroll bar's thumb by passing the bar itself, while its arrow buttons
    // arrive as elements of their own and go through `process3DPane`.
    if (el && el->getType() == gui::EGUIET_SCROLL_BAR)
        drawScrollbarThumb(r);
    else if (el)
        process3DPane(el, r, false);
}

void Skin::draw3DButtonPanePressed(gui::IGUIElement* el, const rect<s32>& r, const rect<s32>*)
{
    if (el)
        process3DPane(el, r, true);
}

void Skin::draw3DSunkenPane(gui::IGUIElement* el, video::SColor, bool, bool, const rect<s32>& r, const rect<s32>*)
{
    Widget* widget = el ? GUIEngine::getWidget(el->getID()) : nullptr;
    video::IVideoDriver* driver = GUIEngine::getDriver();
    // Only panes that belong to a widget are drawn, and of these only edit boxes and bubbles.
    if (!widget || !driver)
        return;
    if (el->getType() == gui::EGUIET_EDIT_BOX)
    {
        const Widget* focus = GUIEngine::getFocusForPlayer(0);
        const bool focused = focus && focus->m_element == el;
        const video::SColor border = getColor(focused ? "text_field::focused" : "text_field::neutral");
        const video::SColor inside =
            getColor(focused ? "text_field::background_focused" : "text_field::background");
        const rect<s32> dest = dialogZoom(widget, r);
        // The whole rectangle is filled with the border colour and then covered except for 3
        // pixels on each side, which leaves the border.
        driver->draw2DRectangle(border, dest);
        driver->draw2DRectangle(inside, rect<s32>(dest.UpperLeftCorner.X + 3, dest.UpperLeftCorner.Y + 3,
                                                  dest.LowerRightCorner.X - 3, dest.LowerRightCorner.Y - 3));
    }
    else if (widget->m_type == WT_BUBBLE)
    {
        drawBubble(widget, r);
    }
}

void Skin::draw2DRectangle(gui::IGUIElement* el, const video::SColor&, const rect<s32>& r, const rect<s32>* clip)
{
    AbstractStateManager* manager = GUIEngine::getStateManager();
    // During the game state no such rectangles are drawn, neither scroll bar backgrounds nor list
    // selections.
    if ((manager && manager->getGameState() == GAME) || !el)
        return;
    if (el->getType() == gui::EGUIET_SCROLL_BAR)
    {
        drawScrollbarBackground(r);
        return;
    }
    Widget* widget = GUIEngine::getWidget(el->getID());
    // For a list, the engine's plain rectangle is the selected row; the skin's box takes its place
    // and the colour passed in is ignored.
    if (widget && widget->m_type == WT_LIST)
        drawListSelection(r, widget, GUIEngine::isFocusedForPlayer(widget, 0), clip);
}

// ---- widgets whose values the skin reads ----

void Skin::drawSpinnerExtras(const rect<s32>& r, Widget* w, BoxRenderParams& body)
{
    const SpinnerWidget* spinner = static_cast<const SpinnerWidget*>(w);
    // A plain spinner has no fill, and a deactivated gauge shows only its body.
    if (!spinner->isGauge() || w->m_deactivated)
        return;
    drawGaugeFill(r, w->m_w, w->m_h, spinner->getValue(), spinner->getMin(), spinner->getMax(), body);
}

void Skin::drawProgress(Widget* w, const rect<s32>& r, const bool, bool)
{
    const ProgressBarWidget* bar = static_cast<const ProgressBarWidget*>(w);
    drawProgressBar(w, dialogZoom(w, r), bar->getValue(), w->m_deactivated, dialogZooming(w));
}

void Skin::drawRatingBar(Widget* w, const rect<s32>& r, const bool, bool)
{
    const RatingBarWidget* bar = static_cast<const RatingBarWidget*>(w);
    std::vector<int> steps;
    // `drawStars` uses each of these values as a column of a texture cut into four, so they have
    // to stay between 0 and 3.
    for (int i = 0; i < bar->getStarNumber(); i++)
        steps.push_back(bar->getStepOfStar(i, 3));
    drawStars(r, steps);
}

void Skin::drawListHeader(const rect<s32>& r, Widget* w)
{
    const ListWidget* list = static_cast<const ListWidget*>(w->m_event_handler);
    // The arrow belongs to the selected column alone, and a list in its default order shows none.
    const bool sorted = static_cast<const Widget*>(list->getSelectedColumn()) == w && !list->isSortDefault();
    drawColumnHeader(w, r, sorted, list->isSortDesc());
}

void Skin::drawListSelection(const rect<s32>& r, Widget* w, bool, const rect<s32>* clip)
{
    ListWidget* list = static_cast<ListWidget*>(w);
    // Uses a container of its own in the list, so the cached areas of the selected row are kept
    // apart from the list's. The clip rectangle cuts a row that is scrolled partly out of view.
    drawBoxFromStretchableTexture(&list->m_selection_skin_info, r, element("listitem::focused"), w->m_deactivated,
                                  clip);
}

void Skin::drawBubble(Widget* w, const rect<s32>& r)
{
    BubbleWidget* bubble = static_cast<BubbleWidget*>(w);
    const bool focused = GUIEngine::isFocusedForPlayer(w, 0);
    // A bubble opens or closes completely in a tenth of a second. The limits below stop it at
    // exactly 0 and 1, so that the comparison after them finds no further change.
    const float step = 10.0f * GUIEngine::getLatestDt();
    const float expansion = focused ? std::min(1.0f, bubble->m_expansion + step)
                                    : std::max(0.0f, bubble->m_expansion - step);
    if (expansion != bubble->m_expansion)
    {
        // Requested only while the size still changes, so a bubble at rest does not keep the
        // window redrawing. The new expansion is stored before `updateSize` so that the widget
        // already holds it there.
        GUIEngine::requestRedraw();
        bubble->m_expansion = expansion;
        bubble->updateSize();
    }
    // The box reaches 15 pixels further right and 7 further down than the element.
    const rect<s32> dest(r.UpperLeftCorner.X, r.UpperLeftCorner.Y, r.LowerRightCorner.X + 15,
                         r.LowerRightCorner.Y + 7);
    drawBoxFromStretchableTexture(w, dest, element(focused ? "textbubble::focused" : "textbubble::neutral"));
}

void beginGlowCount()
{
    // Call before drawing a frame. Only the counts start again: the phases go on, so the pulse
    // does not jump, and the areas are replaced by the first halo of each kind.
    g_icon_glow.drawn = 0;
    g_ribbon_glow.drawn = 0;
}

bool glowChangesAfter(float seconds)
{
    return g_icon_glow.changesAfter(seconds) || g_ribbon_glow.changesAfter(seconds);
}

void glowShown()
{
    // Call only when the frame drawn has reached the window, since `changesAfter` compares with
    // the sizes noted here.
    for (Glow* glow : {&g_icon_glow, &g_ribbon_glow})
        glow->shown = glowSize(glow->phase);
}

void addGlowAreas(std::vector<core::recti>& areas)
{
    for (const Glow* glow : {&g_icon_glow, &g_ribbon_glow})
    {
        // The area of a kind without a halo in this frame is left over from an earlier one and
        // must not be passed on.
        if (glow->drawn > 0)
            areas.push_back(glow->area);
    }
}

} // namespace GUIEngine
