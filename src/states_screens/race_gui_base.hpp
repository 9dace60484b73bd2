// RaceGUIBase: the race display (not built yet: its timed messages and the lightning flash).
#pragma once

#include <dimension2d.h>

/** The 2-D display over a race. Not built yet: the lightning flash that the rain starts and the
 *  clearing of the timed messages; the in-race GUI adds the rest. */
class RaceGUIBase
{
public:
    RaceGUIBase() = default;
    virtual ~RaceGUIBase() = default;
    RaceGUIBase(const RaceGUIBase&) = delete;
    RaceGUIBase& operator=(const RaceGUIBase&) = delete;

    /** The per-frame update: a flash fades by the frame time. */
    virtual void update(float dt)
    {
        if (m_lightning > 0.0f)
            m_lightning = m_lightning > dt ? m_lightning - dt : 0.0f;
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

protected:
    float m_lightning = 0.0f;
};
