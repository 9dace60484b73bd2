// CutsceneGUI: the overlay of a cutscene: a black fade over the whole screen and a subtitle line.
#pragma once

#include "states_screens/race_gui_base.hpp"

#include <irrlicht.h>

/** Drawn over a cutscene: the screen darkened by the fade level (1 black, 0 clear) and the
 *  current subtitle centred near the bottom. The cutscene world sets both every frame. */
class CutsceneGUI : public RaceGUIBase
{
public:
    CutsceneGUI() = default;

    void setFadeLevel(float level) { m_fade_level = level; }
    float getFadeLevel() const { return m_fade_level; }
    void setSubtitle(const irr::core::stringw& subtitle) { m_subtitle = subtitle; }
    const irr::core::stringw& getSubtitle() const { return m_subtitle; }

    void renderGlobal(float dt) override;
    void renderPlayerView(const Camera* /*camera*/, float /*dt*/) override {}

    /** The fade's colour: black with an alpha of the level (clamped to 0..1). */
    static irr::video::SColor fadeColor(float level);
    /** The subtitle's box on a screen: the full width, two lines high, 5% above the bottom. */
    static irr::core::recti subtitleRect(int screen_w, int screen_h, int font_height);

private:
    float m_fade_level = 0.0f;
    irr::core::stringw m_subtitle;
};
