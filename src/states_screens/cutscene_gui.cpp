// CutsceneGUI: fade and subtitle over a cutscene.
#include "states_screens/cutscene_gui.hpp"

#include "config/user_config.hpp"
#include "guiengine/engine.hpp"
#include "states_screens/race_gui_draw.hpp"

#include <algorithm>

using namespace irr;

video::SColor CutsceneGUI::fadeColor(float level)
{
    const float clamped = std::min(1.0f, std::max(0.0f, level));
    return video::SColor((u32)(clamped * 255.0f + 0.5f), 0, 0, 0);
}

core::recti CutsceneGUI::subtitleRect(int screen_w, int screen_h, int font_height)
{
    const int bottom = screen_h - screen_h / 20;
    return core::recti(0, bottom - 2 * font_height, screen_w, bottom);
}

void CutsceneGUI::renderGlobal(float dt)
{
    RaceGUIBase::renderGlobal(dt);
    video::IVideoDriver* driver = GUIEngine::getDriver();
    const int w = UserConfigParams::m_width, h = UserConfigParams::m_height;
    if (driver && m_fade_level > 0.0f)
        driver->draw2DRectangle(fadeColor(m_fade_level), core::recti(0, 0, w, h));
    if (!m_subtitle.empty())
    {
        const core::recti rect = subtitleRect(w, h, GUIEngine::getFontHeight());
        if (driver)
            driver->draw2DRectangle(video::SColor(140, 0, 0, 0), rect);
        // A line wider than the screen takes the small font (it may still not fit: it is not
        // wrapped).
        gui::IGUIFont* font = GUIEngine::getFont();
        if (font && (int)font->getDimension(m_subtitle.c_str()).Width > w && GUIEngine::getSmallFont())
            font = GUIEngine::getSmallFont();
        RaceGUIDraw::text(font, m_subtitle, rect, video::SColor(255, 255, 255, 255), true, true, true);
    }
}
