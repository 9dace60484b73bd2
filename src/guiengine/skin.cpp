// Skin: loading the skin file, the engine's skin interface, and drawing skin boxes, the menu
// background, the dialog window and the screen's sections.
#include "guiengine/skin.hpp"

#include "config/user_config.hpp"
#include "graphics/irr_driver.hpp"
#include "guiengine/box_render_params.hpp"
#include "guiengine/engine.hpp"
#include "guiengine/modaldialog.hpp"
#include "guiengine/screen.hpp"
#include "guiengine/skin_config.hpp"
#include "guiengine/skin_widget_container.hpp"
#include "guiengine/widget.hpp"
#include "io/file_manager.hpp"
#include "utils/log.hpp"

#include <cmath>
#include <stdexcept>

using namespace irr;
using core::rect;

namespace GUIEngine
{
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
        SkinConfig::loadFromFile(dir + (std::string)UserConfigParams::m_skin_file);
    }
    if (m_fallback_skin)
        m_fallback_skin->grab();
}

Skin::~Skin()
{
    if (m_fallback_skin)
        m_fallback_skin->drop();
}

video::SColor Skin::getColor(const std::string& name)
{
    // The engine's colour type leaves itself uninitialised: an absent key gets an explicit 0.
    return SkinConfig::m_colors.emplace(name, video::SColor(0)).first->second;
}

video::ITexture* Skin::getImage(const char* name)
{
    auto it = SkinConfig::m_render_params.find(name);
    if (it != SkinConfig::m_render_params.end())
        return it->second.m_image;
    return irr_driver && file_manager
               ? irr_driver->getTexture(file_manager->getDataDir() + "gui/main_help.png")
               : nullptr;
}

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
    if (x0 != w->m_skin_x || y0 != w->m_skin_y || x1 - x0 != w->m_skin_w || dh != w->m_skin_h)
    {
        w->m_skin_x = x0;
        w->m_skin_y = y0;
        w->m_skin_w = x1 - x0;
        w->m_skin_h = dh;
        w->m_skin_dest_areas_inited = false;
        w->m_skin_dest_areas_yflip_inited = false;
    }

    const s32 image_h = (s32)params.m_image->getSize().Height;
    const float ys = (float)dh / (float)image_h;
    const float f = ys < 1.0f ? ys : 1.0f;

    if (!w->m_skin_dest_areas_inited)
    {
        w->m_skin_dest_rect = dest;
        const s32 t = (s32)(params.m_top_border * f);
        const s32 b = (s32)(params.m_bottom_border * f);
        s32 l, r;
        if (params.m_preserve_h_aspect_ratios)
        {
            l = params.m_left_border * dh / image_h;
            r = params.m_right_border * dh / image_h;
        }
        else
        {
            l = (s32)(params.m_left_border * f);
            r = (s32)(params.m_right_border * f);
        }
        const float hp = params.m_hborder_out_portion, vp = params.m_vborder_out_portion;
        const s32 xl0 = (s32)(x0 - hp * l), xl1 = (s32)(x0 + (1 - hp) * l);
        const s32 xr0 = (s32)(x1 - (1 - hp) * r), xr1 = (s32)(x1 + hp * r);
        const s32 yt0 = (s32)(y0 - vp * t), yt1 = (s32)(y0 + (1 - vp) * t);
        const s32 yb0 = (s32)(y1 - (1 - vp) * b), yb1 = (s32)(y1 + vp * b);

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
        for (int i = 0; i < 9; i++)
        {
            src[i] = src_flip[i];
            dst[i] = dst_flip[i];
        }
    }

    video::SColor colors[4];
    const video::SColor* use_colors = nullptr;
    const bool tinted = w->m_skin_r != -1 && w->m_skin_g != -1 && w->m_skin_b != -1;
    if (tinted || deactivated)
    {
        const u32 alpha = deactivated ? 100 : 255;
        const video::SColor c(alpha, w->m_skin_r == -1 ? 255 : w->m_skin_r,
                              w->m_skin_g == -1 ? 255 : w->m_skin_g, w->m_skin_b == -1 ? 255 : w->m_skin_b);
        for (video::SColor& corner : colors)
            corner = c;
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
        if (on[part])
            driver->draw2DImage(params.m_image, *dst[part], *src[part], clip_rect, use_colors, true);
    }
}

void Skin::drawBgImage()
{
    video::IVideoDriver* driver = GUIEngine::getDriver();
    if (!driver)
        return;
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
        float ratio = (float)sh / (float)th;
        while (ratio * tw < sw)
            ratio += 0.1f;
        const s32 off = ((s32)(ratio * tw) - sw) / 2;
        m_bg_dest = rect<s32>(-off, 0, sw + off, (s32)(ratio * th));
    }
    driver->enableMaterial2D(true);
    driver->draw2DImage(m_bg_image, m_bg_dest, m_bg_source, nullptr, nullptr, false);
    driver->enableMaterial2D(false);
}

void Skin::drawBGFadeColor()
{
    video::IVideoDriver* driver = GUIEngine::getDriver();
    if (!driver)
        return;
    video::SColor c = getColor("dialog_background::neutral");
    if (m_dialog_size < 1.0f)
        c.setAlpha((u32)(c.getAlpha() * m_dialog_size));
    const core::dimension2du size = driver->getCurrentRenderTargetSize();
    driver->draw2DRectangle(c, rect<s32>(0, 0, (s32)size.Width, (s32)size.Height));
}

void Skin::renderSections(PtrVector<Widget>* within)
{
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
            auto it = SkinConfig::m_render_params.find(w->m_is_bounding_box_round ? "rounded_section::neutral"
                                                                                  : "section::neutral");
            if (it != SkinConfig::m_render_params.end())
                drawBoxFromStretchableTexture(w, rect<s32>(w->m_x, w->m_y, w->m_x + w->m_w, w->m_y + w->m_h),
                                              it->second);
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
            driver->draw2DImage(bar, rect<s32>(0, 0, w->m_w, w->m_h), source, nullptr, nullptr, false);
        }
        else
        {
            renderSections(&w->m_children);
        }
    }
}

void Skin::drawTooltips()
{
    m_tooltips.clear();
    m_tooltip_at_mouse.clear();
}

// ---- the engine's skin interface ----

video::SColor Skin::getColor(gui::EGUI_DEFAULT_COLOR color) const
{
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
    if (m_fallback_skin)
        m_fallback_skin->setColor(which, new_color);
}

s32 Skin::getSize(gui::EGUI_DEFAULT_SIZE size) const
{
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
    return 0;
}

void Skin::setIcon(gui::EGUI_DEFAULT_ICON icon, u32 index)
{
    if (m_fallback_skin)
        m_fallback_skin->setIcon(icon, index);
}

void Skin::draw3DButtonPaneStandard(gui::IGUIElement*, const rect<s32>&, const rect<s32>*) {}

void Skin::draw3DButtonPanePressed(gui::IGUIElement*, const rect<s32>&, const rect<s32>*) {}

void Skin::draw3DSunkenPane(gui::IGUIElement*, video::SColor, bool, bool, const rect<s32>&, const rect<s32>*)
{
}

rect<s32> Skin::draw3DWindowBackground(gui::IGUIElement*, bool, video::SColor, const rect<s32>& r,
                                       const rect<s32>*, rect<s32>*)
{
    drawBGFadeColor();
    ModalDialog* dialog = ModalDialog::getCurrent();
    auto it = SkinConfig::m_render_params.find("window::neutral");
    // Windows only appear inside modal dialogs, whose container caches the box.
    if (!dialog || it == SkinConfig::m_render_params.end())
        return r;
    if (m_dialog_size < 1.0f)
    {
        const float k = (float)std::sin(m_dialog_size * M_PI * 0.5);
        const s32 cx = (r.UpperLeftCorner.X + r.LowerRightCorner.X) / 2;
        const s32 cy = (r.UpperLeftCorner.Y + r.LowerRightCorner.Y) / 2;
        const float hw = (r.LowerRightCorner.X - r.UpperLeftCorner.X) * 0.5f * k;
        const float hh = (r.LowerRightCorner.Y - r.UpperLeftCorner.Y) * 0.5f * k;
        const rect<s32> zoomed((s32)(cx - hw), (s32)(cy - hh), (s32)(hw + cx), (s32)(hh + cy));
        drawBoxFromStretchableTexture(dialog, zoomed, it->second);
        m_dialog_size += GUIEngine::getLatestDt() * 5;
    }
    else
    {
        drawBoxFromStretchableTexture(dialog, r, it->second);
    }
    return r;
}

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

void Skin::draw2DRectangle(gui::IGUIElement*, const video::SColor&, const rect<s32>&, const rect<s32>*) {}
} // namespace GUIEngine
