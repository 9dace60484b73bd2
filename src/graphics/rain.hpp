// Rain: falling rain around one player's camera, with lightning and thunder for the first player.
#pragma once

#include <irrlicht.h>

class Camera;
class PerCameraNode;
class SFXBase;

/** Five open cylinders (rings) of rising radius around a camera, textured with the rain image and
 *  drawn only in that camera's view; the drops fall by scrolling each ring's texture. The rain of
 *  the first camera also makes lightning (a flash of the race display) and thunder. */
class Rain
{
public:
    static const int RAIN_RING_COUNT = 5;

    /** Builds the rings for the camera under `parent` (the scene root when null). */
    Rain(Camera* camera, irr::scene::ISceneNode* parent);
    ~Rain();
    Rain(const Rain&) = delete;
    Rain& operator=(const Rain&) = delete;

    /** Scrolls the textures and runs the lightning timer; dt in seconds. */
    void update(float dt);
    /** Moves the centre of all rings. */
    void setPosition(const irr::core::vector3df& position);
    /** Makes every ring belong to another camera node. */
    void setCamera(irr::scene::ICameraSceneNode* camera);

    /** The radius of each ring. */
    static float ringRadius(int ring);
    /** How often the texture repeats along the height of each ring. */
    static float ringRepeats(int ring);
    /** How far the texture stretches around each ring. */
    static float ringWidthFactor(int ring);

    PerCameraNode* getRingNode(int ring) const { return m_node[ring]; }
    float getXOffset(int ring) const { return m_x[ring]; }
    float getYOffset(int ring) const { return m_y[ring]; }
    /** Seconds until the next lightning. */
    float getNextLightning() const { return m_next_lightning; }
    bool hasLightning() const { return m_lightning; }
    SFXBase* getThunderSound() const { return m_thunder_sound; }

private:
    PerCameraNode* m_node[RAIN_RING_COUNT] = {};
    float m_x[RAIN_RING_COUNT] = {};
    float m_y[RAIN_RING_COUNT] = {};
    float m_next_lightning = 0.0f;
    bool m_lightning = false;
    SFXBase* m_thunder_sound = nullptr;
};
