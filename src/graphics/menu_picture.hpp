// MenuPicture: a copy of the menu's last frame in an offscreen buffer, so that an idle menu whose
// news line moves or whose focus halo pulses redraws only those areas instead of the whole window.
#pragma once

#include <irrlicht.h>

#include <vector>

/**
 * The menu's picture, kept in an OpenGL framebuffer object of the window's size. A menu frame is
 * drawn into it (whole, or only in some parts over the last frame, the rest masked off by the
 * stencil buffer so that nothing drawn reaches outside them) and then copied to the window's back
 * buffer, whose contents after a swap are not defined. Without OpenGL framebuffer objects (the
 * null driver, an old OpenGL) it is not available and the menus draw every frame whole into the
 * back buffer.
 */
class MenuPicture
{
public:
    MenuPicture() = default;
    ~MenuPicture();
    MenuPicture(const MenuPicture&) = delete;
    MenuPicture& operator=(const MenuPicture&) = delete;

    /** Whether the picture can be drawn into with this driver, made or remade at its window size. */
    bool prepare(irr::video::IVideoDriver* driver);

    /** Whether the picture holds the window's last drawn frame (`drawn_frames` being the count of
     *  frames drawn so far, before the one about to be drawn). */
    bool holdsLastFrame(unsigned long drawn_frames) const;

    /** Starts a frame in the picture: with `parts` null the whole picture is cleared to `clear`;
     *  otherwise only the parts are, and everything drawn until `end` lands in them alone. */
    void begin(const std::vector<irr::core::recti>* parts, irr::video::SColor clear);

    /** Ends the frame begun: the picture goes to the window, and it holds the frame counted as
     *  `drawn_frames`. Returns whether the frame is shown already: where the window can take a part
     *  of its back buffer (GLX_MESA_copy_sub_buffer, which leaves the back buffer as it is), only the
     *  parts are copied to it and shown, and the back buffer keeps the whole picture; otherwise the
     *  whole picture goes to the back buffer and the caller shows it (ends the scene). */
    bool end(unsigned long drawn_frames);

private:
    /** Deletes the OpenGL objects (when their context is still current) and forgets them. */
    void release();

    unsigned int m_framebuffer = 0;
    unsigned int m_colour = 0;
    unsigned int m_depth_stencil = 0;
    irr::core::dimension2du m_size{0, 0};
    /** The OpenGL context the objects belong to: a new window has another. */
    void* m_context = nullptr;
    /** The count of drawn frames when the picture got its last frame; none yet. */
    unsigned long m_frame = 0;
    bool m_has_frame = false;
    /** This OpenGL offers no framebuffer objects: not asked again. */
    bool m_unavailable = false;
    /** glXCopySubBufferMESA of this window's OpenGL, or null. */
    void (*m_copy_sub_buffer)(void* display, unsigned long drawable, int x, int y, int width, int height) = nullptr;
    /** The window's back buffer holds the picture of the frame m_frame: the last frame was shown
     *  by copying from it, which keeps it. */
    bool m_window_holds = false;
    /** Frames shown in parts since the window last got the whole picture. */
    int m_parts_shown = 0;
    const std::vector<irr::core::recti>* m_parts = nullptr;
};
