// CutsceneGUI: fade and subtitle over a cutscene.
#include "states_screens/cutscene_gui.hpp"

#include "config/user_config.hpp"
#include "graphics/referee.hpp"
#include "guiengine/engine.hpp"
#include "states_screens/race_gui_draw.hpp"

#include <algorithm>

using namespace irr;

video::SColor CutsceneGUI::fadeColor(float level)
{
    const float clamped = std::min(1.0f, std::max(0.0f, level));
    return video::SColor((u32)(int)(clamped * 255.0f), 0, 0, 0);
}

core::recti CutsceneGUI::subtitleRect(int screen_w, int screen_h, int font_height)
{
    return core::recti(0, screen_h - 2 * font_height, screen_w, screen_h);
}

void CutsceneGUI::renderGlobal(float /*dt*/)
{
    // Only the fade and the subtitle: the base display's items (its flash, messages, start texts)
    // have no place over a cutscene.
    video::IVideoDriver* driver = GUIEngine::getDriver();
    const int w = UserConfigParams::m_width, h = UserConfigParams::m_height;
    if (driver && m_fade_level > 0.0f)
        driver->draw2DRectangle(fadeColor(m_fade_level), core::recti(0, 0, w, h), nullptr);
    if (m_subtitle.empty())
        return;
    // The subtitle stands on the scene (or the fade) as it is: no band behind it, and no clipping,
    // so a long line runs past the box's ends rather than losing letters.
    const core::recti rect = subtitleRect(w, h, GUIEngine::getFontHeight());
    // A line wider than the screen takes the small font (it may still not fit: it is not wrapped).
    gui::IGUIFont* font = GUIEngine::getFont();
    if (font && (int)font->getDimension(m_subtitle.c_str()).Width > w && GUIEngine::getSmallFont())
        font = GUIEngine::getSmallFont();
    RaceGUIDraw::text(font, m_subtitle, rect, video::SColor(255, 255, 255, 255), true, true, true, nullptr);
}

void CutsceneGUI::update(float /*dt*/)
{
    // The base display would hang the referee with its start lights over the scene's origin,
    // which the cutscene's camera may well see.
    if (m_referee)
        m_referee->removeFromSceneGraph();
}
