// RaceGUIBase: the race display drawn over each player's view (not built yet: the frame's hooks, messages and the lightning flash).
#pragma once

#include <irrlicht.h>

class AbstractKart;
class Camera;

/** The 2-D display over a race, reached through the running world. Not built yet: the hooks the
 *  graphics driver calls around each camera's pass, the messages, the display flag and the
 *  lightning flash that the rain starts; the in-race GUI adds its own drawing. */
class RaceGUIBase
{
public:
    RaceGUIBase() = default;
    virtual ~RaceGUIBase() = default;
    RaceGUIBase(const RaceGUIBase&) = delete;
    RaceGUIBase& operator=(const RaceGUIBase&) = delete;

    /** The per-frame update (it runs the start lights): a flash fades by the frame time. */
    virtual void update(float dt)
    {
        if (m_lightning > 0.0f)
            m_lightning = m_lightning > dt ? m_lightning - dt : 0.0f;
    }
    /** Before a camera's scene pass: places the start referee in front of that camera's kart. */
    virtual void preRenderCallback(const Camera* /*camera*/) {}
    /** Draws the player's 2-D display inside the camera's viewport. */
    virtual void renderPlayerView(const Camera* /*camera*/, float /*dt*/) {}
    /** Draws the parts of the display that belong to no player (after every view), once a frame. */
    virtual void renderGlobal(float /*dt*/) {}
    /** Shows a message for `time` seconds, about a kart or none. */
    virtual void addMessage(const irr::core::stringw& /*message*/, const AbstractKart* /*kart*/, float /*time*/,
                            const irr::video::SColor& /*color*/ = irr::video::SColor(255, 255, 0, 255),
                            bool /*important*/ = true, bool /*big_font*/ = false)
    {
    }
    /** Removes all timed messages. */
    virtual void clearAllMessages() {}
    /** The size in pixels of the mini-map the track draws for this display. Not built yet: no
     *  size, so no mini-map is made; the in-race GUI sizes it from the screen. */
    virtual irr::core::dimension2du getMiniMapSize() const { return irr::core::dimension2du(0, 0); }

    /** Starts a lightning flash at full strength; it fades over one second. */
    void doLightning() { m_lightning = 1.0f; }
    /** The strength of the flash, 0 when there is none. */
    float getLightning() const { return m_lightning; }

    /** Whether the race display is drawn at all (an artists' debug key hides it). */
    bool isEnabled() const { return m_enabled; }
    void setEnabled(bool enabled) { m_enabled = enabled; }

protected:
    float m_lightning = 0.0f;

private:
    bool m_enabled = true;
};
