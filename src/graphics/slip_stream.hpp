// SlipStream: drafting behind another kart, its funnel on screen and the speed bonus it gives.
#pragma once

#include "graphics/moving_texture.hpp"

#include <irrlicht.h>

class AbstractKart;
class Quad;

/** Every kart has one. Each frame it finds out whether the kart drives in another kart's
 *  slipstream and collects time while it does; leaving the slipstream after collecting long
 *  enough gives a zipper followed by a speed increase. While collecting, a translucent funnel is
 *  drawn from the kart to the kart in front, brighter and faster scrolling as time grows. */
class SlipStream : public MovingTexture
{
public:
    enum SlipstreamMode
    {
        SS_NONE = 0,
        SS_COLLECT = 1,
        SS_USE = 2
    };

    explicit SlipStream(AbstractKart* kart);
    ~SlipStream() override;

    void update(float dt) override;
    /** No slipstream, no time, and the kart's slipstream speed increase cancelled. */
    void reset() override;
    /** More time collected than the kart's collect time. */
    bool isSlipstreamReady() const;
    /** In the use phase: renews the kart's slipstream speed increase. */
    void updateSlipstreamPower();
    /** Shows the funnel from the kart to `target` at intensity `f`; no target hides it. */
    void setIntensity(float f, const AbstractKart* target);
    void setDebugColor(const irr::video::SColor& color);

    /** The kart last considered as the one in front (it was found only while collecting). */
    const AbstractKart* getSlipstreamTarget() const { return m_target_kart; }
    SlipstreamMode getMode() const { return m_slipstream_mode; }
    float getSlipstreamTime() const { return m_slipstream_time; }
    /** The area behind the kart in world coordinates, as of the last update. */
    const Quad& getSlipstreamQuad() const { return *m_slipstream_quad; }
    irr::scene::ISceneNode* getNode() const { return m_node; }
    irr::scene::IMesh* getMesh() const { return m_mesh; }

private:
    irr::scene::IMesh* createMesh(const irr::video::SMaterial& material);

    AbstractKart* m_kart;
    irr::scene::ISceneNode* m_node = nullptr;
    irr::scene::IMesh* m_mesh = nullptr;
    irr::scene::ISceneNode* m_debug_node = nullptr;
    irr::scene::IMesh* m_debug_mesh = nullptr;
    float m_length = 0.0f;
    float m_slipstream_time = 0.0f;
    SlipstreamMode m_slipstream_mode = SS_NONE;
    /** Owned; the area in world coordinates, recomputed every frame. */
    Quad* m_slipstream_quad = nullptr;
    /** Owned; the same area in the kart's own coordinates. */
    Quad* m_slipstream_original_quad = nullptr;
    const AbstractKart* m_target_kart = nullptr;
};
