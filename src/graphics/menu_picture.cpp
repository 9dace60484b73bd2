// MenuPicture: the menu's last frame in an OpenGL framebuffer object, drawn whole or in parts and
// copied to the window.
#include "graphics/menu_picture.hpp"

#define GL_GLEXT_PROTOTYPES
#include <GL/gl.h>
#include <GL/glext.h>
#include <GL/glx.h>

#include <cstdlib>
#include <cstring>

using namespace irr;

namespace
{
/** Whether the current OpenGL context has framebuffer objects with blits: OpenGL 3.0 or the
 *  extension that brought them. */
bool hasFramebufferObjects()
{
    const char* version = reinterpret_cast<const char*>(glGetString(GL_VERSION));
    if (version && std::atoi(version) >= 3)
        return true;
    const char* extensions = reinterpret_cast<const char*>(glGetString(GL_EXTENSIONS));
    return extensions && std::strstr(extensions, "GL_ARB_framebuffer_object") != nullptr;
}

/** The rectangle in OpenGL's window coordinates (rows from the bottom), within the window; false
 *  when nothing of it lies inside. */
bool toWindow(const core::recti& r, const core::dimension2du& size, GLint* x, GLint* y, GLsizei* w, GLsizei* h)
{
    core::recti clipped = r;
    clipped.clipAgainst(core::recti(0, 0, (s32)size.Width, (s32)size.Height));
    if (!clipped.isValid() || clipped.getArea() == 0)
        return false;
    *x = clipped.UpperLeftCorner.X;
    *y = (GLint)size.Height - clipped.LowerRightCorner.Y;
    *w = clipped.getWidth();
    *h = clipped.getHeight();
    return true;
}

/** Clears the parts' colour and stencil (the scissor test is left off). */
void clearParts(const std::vector<core::recti>& parts, const core::dimension2du& size, GLbitfield mask)
{
    glEnable(GL_SCISSOR_TEST);
    for (const core::recti& part : parts)
    {
        GLint x, y;
        GLsizei w, h;
        if (!toWindow(part, size, &x, &y, &w, &h))
            continue;
        glScissor(x, y, w, h);
        glClear(mask);
    }
    glDisable(GL_SCISSOR_TEST);
}
} // namespace

MenuPicture::~MenuPicture()
{
    release();
}

void MenuPicture::release()
{
    // Objects of a context that is gone went with it; those of the current one are deleted.
    if (m_framebuffer != 0 && m_context == (void*)glXGetCurrentContext())
    {
        glBindFramebuffer(GL_FRAMEBUFFER, 0);
        glDeleteFramebuffers(1, &m_framebuffer);
        glDeleteRenderbuffers(1, &m_colour);
        glDeleteRenderbuffers(1, &m_depth_stencil);
    }
    m_framebuffer = m_colour = m_depth_stencil = 0;
    m_size = core::dimension2du(0, 0);
    m_context = nullptr;
    m_has_frame = false;
    m_window_holds = false;
}

bool MenuPicture::prepare(video::IVideoDriver* driver)
{
    if (!driver || driver->getDriverType() != video::EDT_OPENGL)
        return false;
    void* context = (void*)glXGetCurrentContext();
    if (!context)
        return false;
    const core::dimension2du size = driver->getScreenSize();
    if (m_framebuffer != 0 && context == m_context && size == m_size)
        return true;
    if (context != m_context)
    {
        // Another window: its OpenGL may offer other things.
        m_framebuffer = m_colour = m_depth_stencil = 0;
        m_context = nullptr;
        m_has_frame = false;
        m_unavailable = false;
    }
    release();
    if (m_unavailable || size.Width == 0 || size.Height == 0)
        return false;
    if (!hasFramebufferObjects())
    {
        m_unavailable = true;
        return false;
    }
    while (glGetError() != GL_NO_ERROR)
    {
    }
    glGenFramebuffers(1, &m_framebuffer);
    glGenRenderbuffers(1, &m_colour);
    glGenRenderbuffers(1, &m_depth_stencil);
    glBindRenderbuffer(GL_RENDERBUFFER, m_colour);
    glRenderbufferStorage(GL_RENDERBUFFER, GL_RGBA8, (GLsizei)size.Width, (GLsizei)size.Height);
    glBindRenderbuffer(GL_RENDERBUFFER, m_depth_stencil);
    glRenderbufferStorage(GL_RENDERBUFFER, GL_DEPTH24_STENCIL8, (GLsizei)size.Width, (GLsizei)size.Height);
    glBindRenderbuffer(GL_RENDERBUFFER, 0);
    glBindFramebuffer(GL_FRAMEBUFFER, m_framebuffer);
    glFramebufferRenderbuffer(GL_FRAMEBUFFER, GL_COLOR_ATTACHMENT0, GL_RENDERBUFFER, m_colour);
    glFramebufferRenderbuffer(GL_FRAMEBUFFER, GL_DEPTH_STENCIL_ATTACHMENT, GL_RENDERBUFFER, m_depth_stencil);
    const bool complete = glCheckFramebufferStatus(GL_FRAMEBUFFER) == GL_FRAMEBUFFER_COMPLETE;
    glBindFramebuffer(GL_FRAMEBUFFER, 0);
    m_context = context;
    m_size = size;
    if (!complete || glGetError() != GL_NO_ERROR)
    {
        release();
        m_unavailable = true;
        return false;
    }
    m_copy_sub_buffer = nullptr;
    Display* display = glXGetCurrentDisplay();
    const char* glx = display ? glXQueryExtensionsString(display, DefaultScreen(display)) : nullptr;
    if (glx && std::strstr(glx, "GLX_MESA_copy_sub_buffer"))
        m_copy_sub_buffer = reinterpret_cast<decltype(m_copy_sub_buffer)>(
            glXGetProcAddressARB(reinterpret_cast<const GLubyte*>("glXCopySubBufferMESA")));
    return true;
}

bool MenuPicture::holdsLastFrame(unsigned long drawn_frames) const
{
    return m_framebuffer != 0 && m_has_frame && m_frame == drawn_frames;
}

void MenuPicture::begin(const std::vector<core::recti>* parts, video::SColor clear)
{
    m_parts = parts;
    glBindFramebuffer(GL_FRAMEBUFFER, m_framebuffer);
    glClearColor(clear.getRed() / 255.0f, clear.getGreen() / 255.0f, clear.getBlue() / 255.0f,
                 clear.getAlpha() / 255.0f);
    glStencilMask(0xFF);
    glDisable(GL_STENCIL_TEST);
    if (!parts)
    {
        // Outside frames in parts the stencil is 0 everywhere.
        glDisable(GL_SCISSOR_TEST);
        glClearStencil(0);
        glClear(GL_COLOR_BUFFER_BIT | GL_STENCIL_BUFFER_BIT);
        return;
    }
    // The parts get the clear colour and a stencil of 1; only there does anything get drawn.
    glClearStencil(1);
    clearParts(*parts, m_size, GL_COLOR_BUFFER_BIT | GL_STENCIL_BUFFER_BIT);
    glEnable(GL_STENCIL_TEST);
    glStencilFunc(GL_EQUAL, 1, 0xFF);
    glStencilOp(GL_KEEP, GL_KEEP, GL_KEEP);
}

bool MenuPicture::end(unsigned long drawn_frames)
{
    const std::vector<core::recti>* parts = m_parts;
    if (parts)
    {
        glDisable(GL_STENCIL_TEST);
        glClearStencil(0);
        clearParts(*parts, m_size, GL_STENCIL_BUFFER_BIT);
        m_parts = nullptr;
    }
    // Only the parts go to the window when its back buffer holds the last frame; now and then the
    // whole picture does, which also mends a window uncovered meanwhile.
    const bool window_held = m_window_holds && m_has_frame && m_frame + 1 == drawn_frames;
    const bool in_parts = parts && m_copy_sub_buffer && window_held && m_parts_shown < 16;
    std::vector<core::recti> whole;
    if (!in_parts)
        whole.push_back(core::recti(0, 0, (s32)m_size.Width, (s32)m_size.Height));
    const std::vector<core::recti>& copied = in_parts ? *parts : whole;

    // A scissor left on would cut the copy.
    glDisable(GL_SCISSOR_TEST);
    glBindFramebuffer(GL_READ_FRAMEBUFFER, m_framebuffer);
    glBindFramebuffer(GL_DRAW_FRAMEBUFFER, 0);
    for (const core::recti& r : copied)
    {
        GLint x, y;
        GLsizei w, h;
        if (toWindow(r, m_size, &x, &y, &w, &h))
            glBlitFramebuffer(x, y, x + w, y + h, x, y, x + w, y + h, GL_COLOR_BUFFER_BIT, GL_NEAREST);
    }
    glBindFramebuffer(GL_FRAMEBUFFER, 0);
    m_frame = drawn_frames;
    m_has_frame = true;
    m_parts_shown = in_parts ? m_parts_shown + 1 : 0;
    m_window_holds = false;
    if (!m_copy_sub_buffer)
        return false;
    // Shown by copying from the back buffer, which keeps the picture for the next frame.
    Display* display = glXGetCurrentDisplay();
    const GLXDrawable drawable = glXGetCurrentDrawable();
    if (!display || !drawable)
        return false;
    for (const core::recti& r : copied)
    {
        GLint x, y;
        GLsizei w, h;
        if (toWindow(r, m_size, &x, &y, &w, &h))
            m_copy_sub_buffer(display, drawable, x, y, w, h);
    }
    m_window_holds = true;
    return true;
}
