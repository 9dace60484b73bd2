// CutsceneGUI: the overlay of a cutscene: a black fade over the whole screen and a subtitle line.
#pragma once

#include "states_screens/race_gui_base.hpp"

#include <irrlicht.h>

class AbstractKart;

/** Drawn over a cutscene: the screen darkened by the fade level (1 black, 0 clear) and the
 *  current subtitle centred at the bottom. The cutscene world sets both every frame; the overlay
 *  has no timing of its own and draws nothing of a race display (no messages, no start texts). */
class CutsceneGUI : public RaceGUIBase
{
public:
    CutsceneGUI() = default;

    void setFadeLevel(float level) { m_fade_level = level; }
    float getFadeLevel() const { return m_fade_level; }
    void setSubtitle(const irr::core::stringw& subtitle) { m_subtitle = subtitle; }
    const irr::core::stringw& getSubtitle() const { return m_subtitle; }

    /** The fade and the subtitle, and nothing else. */
    void renderGlobal(float dt) override;
    /** A cutscene has no start: the start referee, which the base display puts into the scene
     *  when the world is reset, is taken out again before the scene is drawn. */
    void update(float dt) override;
    /** A cutscene has no mini-map: the track's render target is the smallest there is. */
    irr::core::dimension2du getMiniMapSize() const override { return irr::core::dimension2du(1, 1); }
    /** Nothing is drawn per kart in a cutscene. */
    virtual void renderPlayerView(const AbstractKart* /*kart*/) {}
    using RaceGUIBase::renderPlayerView;

    /** The fade's colour: black with an alpha of the level × 255, truncated (level clamped to 0..1). */
    static irr::video::SColor fadeColor(float level);
    /** The subtitle's box on a screen: the full width, two lines of the normal font high, at the
     *  bottom edge. */
    static irr::core::recti subtitleRect(int screen_w, int screen_h, int font_height);

private:
    float m_fade_level = 0.0f;
    irr::core::stringw m_subtitle;
};
