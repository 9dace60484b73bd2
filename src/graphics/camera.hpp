// Camera: one local player's view of a race (not built yet: only the kart it follows and its ambient light).
#pragma once

#include <irrlicht.h>

#include <vector>

class AbstractKart;

/** One local player's camera. Not built yet: the graphics subsystem completes it (the engine
 *  camera node, viewport and chase behaviour). Every camera of a race is in `m_all_cameras`. */
class Camera
{
public:
    /** Every camera of the race in creation order; empty outside a race. */
    static std::vector<Camera*> m_all_cameras;

    /** The camera of local player `camera_index`, following `kart`. */
    Camera(int camera_index, AbstractKart* kart);
    ~Camera();
    Camera(const Camera&) = delete;
    Camera& operator=(const Camera&) = delete;

    int getIndex() const { return m_index; }
    /** The kart this camera shows, or null. */
    AbstractKart* getKart() const { return m_kart; }
    void setKart(AbstractKart* kart) { m_kart = kart; }

    /** The ambient light the scene gets while this camera's view is drawn. */
    void setAmbientLight(const irr::video::SColor& color) { m_ambient_light = color; }
    const irr::video::SColor& getAmbientLight() const { return m_ambient_light; }

    /** The engine camera node of this camera (the rain around it is drawn only in its view), or
     *  null while there is none. */
    irr::scene::ICameraSceneNode* getCameraSceneNode() const { return m_camera; }
    void setCameraSceneNode(irr::scene::ICameraSceneNode* camera) { m_camera = camera; }

private:
    int m_index;
    AbstractKart* m_kart;
    irr::video::SColor m_ambient_light;
    irr::scene::ICameraSceneNode* m_camera = nullptr;
};
