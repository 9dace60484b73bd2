// SkinWidgetContainer: the screen rectangles of the last skin box drawn for one widget or dialog.
#pragma once

#include <irrlicht.h>

namespace GUIEngine
{
/**
 * Caches the nine destination rectangles of the box last drawn for its owner, keyed by the
 * destination rectangle only, so that a widget drawn at the same place every frame computes them
 * once. A base of every widget and dialog.
 */
class SkinWidgetContainer
{
public:
    int m_skin_x = -1;
    int m_skin_y = -1;
    int m_skin_w = -1;
    int m_skin_h = -1;

    bool m_skin_dest_areas_inited = false;
    bool m_skin_dest_areas_yflip_inited = false;

    irr::core::rect<irr::s32> m_skin_dest_rect;

    irr::core::rect<irr::s32> m_skin_dest_area_left;
    irr::core::rect<irr::s32> m_skin_dest_area_center;
    irr::core::rect<irr::s32> m_skin_dest_area_right;
    irr::core::rect<irr::s32> m_skin_dest_area_top;
    irr::core::rect<irr::s32> m_skin_dest_area_bottom;
    irr::core::rect<irr::s32> m_skin_dest_area_top_left;
    irr::core::rect<irr::s32> m_skin_dest_area_top_right;
    irr::core::rect<irr::s32> m_skin_dest_area_bottom_left;
    irr::core::rect<irr::s32> m_skin_dest_area_bottom_right;

    irr::core::rect<irr::s32> m_skin_dest_area_left_yflip;
    irr::core::rect<irr::s32> m_skin_dest_area_center_yflip;
    irr::core::rect<irr::s32> m_skin_dest_area_right_yflip;
    irr::core::rect<irr::s32> m_skin_dest_area_top_yflip;
    irr::core::rect<irr::s32> m_skin_dest_area_bottom_yflip;
    irr::core::rect<irr::s32> m_skin_dest_area_top_left_yflip;
    irr::core::rect<irr::s32> m_skin_dest_area_top_right_yflip;
    irr::core::rect<irr::s32> m_skin_dest_area_bottom_left_yflip;
    irr::core::rect<irr::s32> m_skin_dest_area_bottom_right_yflip;

    /** An optional tint of the owner's boxes; -1: not set. */
    short m_skin_r = -1;
    short m_skin_g = -1;
    short m_skin_b = -1;
};
} // namespace GUIEngine
