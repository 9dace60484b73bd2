// BoxRenderParams: cutting a skin image into its nine source rectangles.
#include "guiengine/box_render_params.hpp"

#include "utils/log.hpp"

using irr::s32;
using irr::core::rect;

namespace GUIEngine
{
BoxRenderParams::BoxRenderParams() = default;

void BoxRenderParams::setTexture(irr::video::ITexture* image)
{
    if (image == nullptr)
    {
        Log::error("skin", "/!\\ WARNING: missing image in skin\n");
        return;
    }
    m_image = image;
    const s32 w = (s32)image->getSize().Width;
    const s32 h = (s32)image->getSize().Height;
    const s32 l = m_left_border, r = m_right_border, t = m_top_border, b = m_bottom_border;

    m_source_area_left = rect<s32>(0, t, l, h - b);
    m_source_area_center = rect<s32>(l, t, w - r, h - b);
    m_source_area_right = rect<s32>(w - r, t, w, h - b);
    m_source_area_top = rect<s32>(l, 0, w - r, t);
    m_source_area_bottom = rect<s32>(l, h - b, w - r, h);
    m_source_area_top_left = rect<s32>(0, 0, l, t);
    m_source_area_top_right = rect<s32>(w - r, 0, w, t);
    m_source_area_bottom_left = rect<s32>(0, h - b, l, h);
    m_source_area_bottom_right = rect<s32>(w - r, h - b, w, h);
}

namespace
{
/** The rectangle with top and bottom exchanged: the engine then draws it mirrored vertically. */
rect<s32> flipped(const rect<s32>& r)
{
    return rect<s32>(r.UpperLeftCorner.X, r.LowerRightCorner.Y, r.LowerRightCorner.X, r.UpperLeftCorner.Y);
}
} // namespace

void BoxRenderParams::calculateYFlipIfNeeded()
{
    if (m_y_flip_set)
        return;
    m_source_area_left_yflip = flipped(m_source_area_left);
    m_source_area_center_yflip = flipped(m_source_area_center);
    m_source_area_right_yflip = flipped(m_source_area_right);
    m_source_area_top_yflip = flipped(m_source_area_top);
    m_source_area_bottom_yflip = flipped(m_source_area_bottom);
    m_source_area_top_left_yflip = flipped(m_source_area_top_left);
    m_source_area_top_right_yflip = flipped(m_source_area_top_right);
    m_source_area_bottom_left_yflip = flipped(m_source_area_bottom_left);
    m_source_area_bottom_right_yflip = flipped(m_source_area_bottom_right);
    m_y_flip_set = true;
}
} // namespace GUIEngine
