// BoxRenderParams: one skin image and how it is cut into a stretchable nine-part box.
#pragma once

#include <irrlicht.h>

namespace GUIEngine
{
/**
 * The image of one skin element and its nine source rectangles: four corners that keep their
 * size, four borders that stretch along one direction and the body that stretches in both. Built
 * once per element when the skin file is read and kept in `SkinConfig::m_render_params`.
 */
class BoxRenderParams
{
public:
    /** The image; owned by the engine's texture cache. Null until `setTexture`. */
    irr::video::ITexture* m_image = nullptr;
    /** The upside-down source rectangles have been computed. */
    bool m_y_flip_set = false;

    int m_left_border = 0;
    int m_right_border = 0;
    int m_top_border = 0;
    int m_bottom_border = 0;

    /** Left and right borders scale with the drawn height (they grow as well as shrink). */
    bool m_preserve_h_aspect_ratios = false;

    /** Share of the drawn left and right borders lying outside the destination rectangle. */
    float m_hborder_out_portion = 0.5f;
    /** The same for the top and bottom borders. */
    float m_vborder_out_portion = 1.0f;

    /** Draw the box upside down (tabs). */
    bool m_vertical_flip = false;

    enum
    {
        BODY = 1,
        LEFT = 2,
        RIGHT = 4,
        TOP = 8,
        BOTTOM = 16
    };
    /** The parts to draw (bits above); a corner is drawn when both its sides are. */
    int m_areas = BODY | LEFT | RIGHT | TOP | BOTTOM;

    irr::core::rect<irr::s32> m_source_area_left;
    irr::core::rect<irr::s32> m_source_area_center;
    irr::core::rect<irr::s32> m_source_area_right;
    irr::core::rect<irr::s32> m_source_area_top;
    irr::core::rect<irr::s32> m_source_area_bottom;
    irr::core::rect<irr::s32> m_source_area_top_left;
    irr::core::rect<irr::s32> m_source_area_top_right;
    irr::core::rect<irr::s32> m_source_area_bottom_left;
    irr::core::rect<irr::s32> m_source_area_bottom_right;

    irr::core::rect<irr::s32> m_source_area_left_yflip;
    irr::core::rect<irr::s32> m_source_area_center_yflip;
    irr::core::rect<irr::s32> m_source_area_right_yflip;
    irr::core::rect<irr::s32> m_source_area_top_yflip;
    irr::core::rect<irr::s32> m_source_area_bottom_yflip;
    irr::core::rect<irr::s32> m_source_area_top_left_yflip;
    irr::core::rect<irr::s32> m_source_area_top_right_yflip;
    irr::core::rect<irr::s32> m_source_area_bottom_left_yflip;
    irr::core::rect<irr::s32> m_source_area_bottom_right_yflip;

    BoxRenderParams();

    /** Stores the image and cuts it into the nine source rectangles by the border widths. A null
     *  image is reported and changes nothing. */
    void setTexture(irr::video::ITexture* image);
    /** Computes the upside-down source rectangles once. */
    void calculateYFlipIfNeeded();
};
} // namespace GUIEngine
