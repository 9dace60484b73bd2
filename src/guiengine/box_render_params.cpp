// BoxRenderParams: cutting a skin image into its nine source rectangles.
#include "guiengine/box_render_params.hpp"

#include "utils/log.hpp"

#include <algorithm>

using irr::s32;
using irr::u32;
using irr::core::rect;

namespace GUIEngine
{
namespace
{
/** No texture is wider or higher than this. */
const s32 MAX_IMAGE_SIZE = 65536;
} // namespace

BoxRenderParams::BoxRenderParams() = default;

void BoxRenderParams::setTexture(irr::video::ITexture* image)
{
    if (image == nullptr)
    {
        Log::error("skin", "/!\\ WARNING: missing image in skin\n");
        return;
    }
    m_image = image;
    const s32 w = (s32)std::min<u32>(image->getSize().Width, MAX_IMAGE_SIZE);
    const s32 h = (s32)std::min<u32>(image->getSize().Height, MAX_IMAGE_SIZE);
    // Borders come from the skin file: never negative nor larger than any image can be, and each
    // pair within the image when it has a size (an image without one draws nothing), so that
    // every rectangle below lies inside it and no sum or difference overflows when it is drawn.
    const s32 limit_w = w > 0 ? w : MAX_IMAGE_SIZE, limit_h = h > 0 ? h : MAX_IMAGE_SIZE;
    m_left_border = std::clamp(m_left_border, 0, limit_w);
    m_right_border = std::clamp(m_right_border, 0, w > 0 ? w - m_left_border : limit_w);
    m_top_border = std::clamp(m_top_border, 0, limit_h);
    m_bottom_border = std::clamp(m_bottom_border, 0, h > 0 ? h - m_top_border : limit_h);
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
