// FrameRateCounter: the frame-rate display's measurement and text.
#include "graphics/frame_rate_counter.hpp"

#include "graphics/irr_driver.hpp"
#include "guiengine/engine.hpp"
#include "guiengine/redraw.hpp"

#include <cmath>
#include <cstdio>

std::string FrameRateCounter::formatText(int min, int fps, int max, float low, float ktris, float high,
                                         bool artist_mode)
{
    // The counter's buffer holds 64 characters; a huge triangle count is cut, never overrun.
    char buffer[64];
    if (artist_mode)
        std::snprintf(buffer, sizeof(buffer), "FPS: %i/%i/%i - %.2f/%.2f/%.2f KTris", min, fps, max, low, ktris,
                      high);
    else
        std::snprintf(buffer, sizeof(buffer), "FPS: %i/%i/%i - %.0f KTris", min, fps, max,
                      std::floor(double(ktris) + 0.5)); // printed as a float: no int can hold any count
    return buffer;
}

void FrameRateCounter::restartPeriod(unsigned int now_ms)
{
    m_period_started = true;
    m_period_start = now_ms;
    m_period_frames = 0;
    m_measured = false;
}

void FrameRateCounter::countFrame(bool racing, unsigned int now_ms, unsigned int primitives, bool artist_mode)
{
    if (!m_period_started)
    {
        restartPeriod(now_ms);
    }
    else
    {
        m_period_frames++;
        // Unsigned: a clock that wraps still gives the time since the period began.
        const unsigned int elapsed = now_ms - m_period_start;
        if (elapsed >= PERIOD_MS)
        {
            m_rate = int((static_cast<unsigned long long>(m_period_frames) * 1000u + elapsed / 2) / elapsed);
            m_ktris = float(primitives) / 1000.0f;
            m_measured = true;
            m_period_start = now_ms;
            m_period_frames = 0;
        }
    }

    static const std::string waiting = "FPS: ...";
    if (racing != m_racing)
    {
        // A race and the menus run at different rates: each starts its own lowest and highest,
        // and the loading time between them is no measured period.
        m_racing = racing;
        m_min = 999;
        m_max = 0;
        m_low = 1000000.0f;
        m_high = 0.0f;
        m_no_trust = WAIT_FRAMES - 1;
        restartPeriod(now_ms);
        m_text = waiting;
        return;
    }
    if (m_no_trust != 0)
    {
        m_no_trust--;
        m_text = waiting;
        return;
    }
    if (!m_measured)
    {
        m_text = waiting;
        return;
    }
    if (m_rate < m_min && m_rate > 1)
        m_min = m_rate;
    if (m_rate > m_max)
        m_max = m_rate;
    if (m_ktris < m_low)
        m_low = m_ktris;
    if (m_ktris > m_high)
        m_high = m_ktris;
    m_text = formatText(m_min, m_rate, m_max, m_low, m_ktris, m_high, artist_mode);
}

FrameRateCounter& frameRateCounter()
{
    static FrameRateCounter counter;
    return counter;
}

irr::core::recti frameRateCounterArea()
{
    using namespace irr;
    gui::IGUIFont* font = GUIEngine::Private::g_font;
    if (!font && irr_driver && irr_driver->getDevice() && irr_driver->getDevice()->getGUIEnvironment())
        font = irr_driver->getDevice()->getGUIEnvironment()->getBuiltInFont();
    if (!font)
        return core::recti();
    const core::stringw text(frameRateCounter().getText().c_str());
    const core::dimension2du size = font->getDimension(text.c_str());
    // A few pixels kept free after the text, for the glyphs' overhang.
    const core::position2di place = GUIEngine::frameRateCounterPlace(core::dimension2du(size.Width + 6, size.Height));
    return core::recti(place, core::dimension2di((s32)size.Width, (s32)size.Height));
}
