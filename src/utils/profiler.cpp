// Profiler: recording the frame's sections, swapping the buffers, the overlay and its freezing.
#include "utils/profiler.hpp"

#include "graphics/irr_driver.hpp"
#include "guiengine/engine.hpp"
#include "guiengine/event_handler.hpp"

#include <sys/time.h>

#include <sstream>

// Times named, nested sections of a frame and draws them as bars along a time scale. Pushes and
// pops fill the buffer picked by m_write_id, while drawing reads the other one, which holds the
// last finished frame. synchronizeFrame marks the frame boundary: it closes what is still open,
// swaps the two buffers and moves the time origin. A click on the bar only requests a freeze or a
// thaw, and the next synchronizeFrame carries it out, so frames are kept or dropped whole.
Profiler profiler;

namespace
{
/** Milliseconds that span 96 % of the window's width. */
const float TIME_SPAN_MS = 30.0f;

/** The driver the overlay draws with: the GUI's, else the graphics driver's. */
irr::video::IVideoDriver* overlayDriver()
{
    if (irr::video::IVideoDriver* driver = GUIEngine::getDriver())
        return driver;
    return irr_driver ? irr_driver->getVideoDriver() : nullptr;
}
} // namespace

// One thread entry exists from the start because pushing and popping index entry 0 unchecked.
// Taking the time here gives sections pushed before the first synchronizeFrame an origin.
Profiler::Profiler() : m_thread_infos(1), m_time_last_sync(getTimeMilliseconds()) {}

double Profiler::getTimeMilliseconds()
{
    struct timeval tv;
    gettimeofday(&tv, nullptr);
    // Seconds and microseconds both become milliseconds: 2 s and 500000 µs give 2500.0. This is
    // wall-clock time, and the code here uses only differences between two readings.
    return tv.tv_sec * 1000.0 + tv.tv_usec / 1000.0;
}

irr::core::recti Profiler::barArea(int w, int h)
{
    // Drawing and click testing share this rectangle, so the two must not drift apart. A window
    // 1000 pixels wide gives a bar from x = 20 to x = 980.
    return irr::core::recti((int)(0.02f * w), (int)(0.02f * h), (int)(0.98f * w), (int)(0.065f * h));
}

void Profiler::pushCpuMarker(const char* name, const irr::video::SColor& color)
{
    // FREEZE_PENDING still records, since the frame about to be frozen has to be completed first.
    if (m_freeze_state == FROZEN || m_freeze_state == THAW_PENDING)
        return;
    auto& stack = m_thread_infos[0].markers_stack[m_write_id];
    Marker marker;
    // Times are stored relative to the last frame boundary, which lets draw map them straight to
    // pixels.
    marker.start = getTimeMilliseconds() - m_time_last_sync;
    marker.end = -1.0;
    // The depth before the push: 0 for an outermost section, 1 for one opened inside it.
    marker.layer = (int)stack.size();
    marker.name = name ? name : "";
    marker.color = color;
    stack.push(std::move(marker));
}

void Profiler::popCpuMarker()
{
    if (m_freeze_state == FROZEN || m_freeze_state == THAW_PENDING)
        return;
    ThreadInfo& ti = m_thread_infos[0];
    auto& stack = ti.markers_stack[m_write_id];
    // Every caller pairs this with a push; an unpaired pop (a section opened while frozen and
    // closed after the thaw) has nothing to close.
    if (stack.empty())
        return;
    Marker& top = stack.top();
    top.end = getTimeMilliseconds() - m_time_last_sync;
    // An inner section closes before the one around it, so adding at the front puts the outer one
    // earlier in the list. draw relies on this to paint inner bars over outer ones. The copy must
    // be made before the pop, which destroys the marker that `top` refers to.
    ti.markers_done[m_write_id].push_front(top);
    stack.pop();
}

void Profiler::synchronizeFrame()
{
    // Returning before the swap keeps the frozen frame in the buffer that draw reads.
    if (m_freeze_state == FROZEN)
        return;
    const double now = getTimeMilliseconds();
    const int old_write_id = m_write_id;
    m_write_id = 1 - m_write_id;

    for (ThreadInfo& ti : m_thread_infos)
    {
        // The buffer about to be written still holds the frame shown until now, so its finished
        // and open sections are dropped first.
        ti.markers_done[m_write_id].clear();
        auto& new_stack = ti.markers_stack[m_write_id];
        while (!new_stack.empty())
            new_stack.pop();
        // Sections still open end with the frame and go on in the next one.
        auto& old_stack = ti.markers_stack[old_write_id];
        while (!old_stack.empty())
        {
            Marker& top = old_stack.top();
            // A section opened at 12 ms in a 16 ms frame is stored as 12 to 16 and starts again at
            // 0 in the next frame.
            top.end = now - m_time_last_sync;
            ti.markers_done[old_write_id].push_front(top);
            Marker continued;
            continued.start = 0.0;
            continued.end = -1.0;
            continued.layer = 0;
            continued.name = top.name;
            continued.color = top.color;
            new_stack.push(std::move(continued));
            old_stack.pop();
        }
    }

    m_time_between_sync = now - m_time_last_sync;
    m_time_last_sync = now;

    // The state changes only after the swap: a pending freeze thus holds the frame just completed,
    // and recording resumes at a frame boundary after a thaw.
    if (m_freeze_state == FREEZE_PENDING)
        m_freeze_state = FROZEN;
    else if (m_freeze_state == THAW_PENDING)
        m_freeze_state = LIVE;
}

void Profiler::onClick(const irr::core::vector2d<int>& pos)
{
    irr::video::IVideoDriver* driver = overlayDriver();
    if (!driver)
        return;
    const irr::core::dimension2du size = driver->getScreenSize();
    const irr::core::recti bar = barArea((int)size.Width, (int)size.Height);
    // Both edges belong to the bar.
    if (pos.X < bar.UpperLeftCorner.X || pos.X > bar.LowerRightCorner.X || pos.Y < bar.UpperLeftCorner.Y ||
        pos.Y > bar.LowerRightCorner.Y)
        return;
    // A click while a request is still pending changes nothing.
    if (m_freeze_state == LIVE)
        m_freeze_state = FREEZE_PENDING;
    else if (m_freeze_state == FROZEN)
        m_freeze_state = THAW_PENDING;
}

void Profiler::drawBackground()
{
    irr::video::IVideoDriver* driver = overlayDriver();
    if (!driver)
        return;
    const irr::core::dimension2du size = driver->getScreenSize();
    driver->draw2DRectangle(irr::video::SColor(255, 255, 255, 255),
                            barArea((int)size.Width, (int)size.Height), nullptr);
}

void Profiler::draw()
{
    irr::video::IVideoDriver* driver = overlayDriver();
    if (!driver)
        return;
    const irr::core::dimension2du size = driver->getScreenSize();
    const float w = (float)size.Width;
    const float h = (float)size.Height;

    drawBackground();
    if (irr_driver)
        irr_driver->showPointer();

    const float x0 = 0.02f * w;
    // Pixels per millisecond. At a width of 1000 this is 960 / 30 = 32, so a section from 5 to 10
    // ms covers x = 180 to 340.
    const float factor = 0.96f * w / TIME_SPAN_MS;
    const float band = 0.015f * h;
    const int read_id = 1 - m_write_id;
    const irr::core::vector2d<int> mouse = GUIEngine::EventHandler::get()->getMousePosition();

    // Holds pointers into the finished list, which stays unchanged while drawing. Being a stack,
    // it lists the bar drawn last, the innermost, first in the text.
    std::stack<const Marker*> hovered;
    for (size_t i = 0; i < m_thread_infos.size(); i++)
    {
        const int band_top = (int)(0.035f * h + i * band);
        const int band_bottom = (int)(0.035f * h + (i + 1) * band);
        for (const Marker& m : m_thread_infos[i].markers_done[read_id])
        {
            // Each nesting level trims one pixel from the top and the bottom, leaving the
            // enclosing bar visible around the inner one.
            const irr::core::recti pos((int)(m.start * factor + x0), band_top + m.layer,
                                       (int)(m.end * factor + x0), band_bottom - m.layer);
            driver->draw2DRectangle(m.color, pos, nullptr);
            if (mouse.X >= pos.UpperLeftCorner.X && mouse.X <= pos.LowerRightCorner.X &&
                mouse.Y >= pos.UpperLeftCorner.Y && mouse.Y <= pos.LowerRightCorner.Y)
                hovered.push(&m);
        }
    }

    // The end of the last frame on the time scale.
    const int line_x = (int)(m_time_between_sync * factor + x0);
    // With one thread this is 0.02 + 3 * 0.015 = 0.065 of the height, the bottom edge of the
    // background bar.
    const float line_bottom = (0.02f + (m_thread_infos.size() + 2) * 0.015f) * h;
    driver->draw2DLine(irr::core::vector2d<int>(line_x, (int)(0.02f * h)),
                       irr::core::vector2d<int>(line_x, (int)line_bottom), irr::video::SColor(255, 0, 0, 0));

    irr::gui::IGUIFont* font = GUIEngine::getFont();
    if (!font)
        return;
    irr::core::stringw text;
    while (!hovered.empty())
    {
        const Marker* m = hovered.top();
        std::ostringstream line;
        line << m->name << " [" << (m->end - m->start) << " ms]\n";
        // Widens byte by byte; without the unsigned step, bytes above 127 could turn into negative
        // values where char is signed.
        for (char c : line.str())
            text += (wchar_t)(unsigned char)c;
        hovered.pop();
    }
    font->draw(text, irr::core::recti(50, 50, 150, 150), irr::video::SColor(255, 255, 0, 0), false, false,
               nullptr);
}

std::vector<std::string> Profiler::getOpenMarkers() const
{
    // The stack's container lists the open sections from the outermost.
    struct Access : std::stack<Marker, std::deque<Marker>>
    {
        static const std::deque<Marker>& of(const std::stack<Marker, std::deque<Marker>>& s)
        {
            // The container `c` is a protected member of std::stack. A derived struct may name it,
            // and the resulting member pointer works on a plain stack, so the sections are read
            // without popping or copying the stack.
            return s.*&Access::c;
        }
    };
    std::vector<std::string> names;
    for (const Marker& m : Access::of(m_thread_infos[0].markers_stack[m_write_id]))
        names.push_back(m.name);
    return names;
}
