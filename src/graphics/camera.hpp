// Camera: one local player's view of a race: its engine camera, split-screen viewport and chase behaviour.
#pragma once

#include "utils/no_copy.hpp"
#include "utils/vec3.hpp"

#include <irrlicht.h>

#include <vector>

class AbstractKart;
class Rain;
class XMLNode;

/** One local player's camera. The player's controller creates one per local player when the
 *  world creates the karts and appends it to `m_all_cameras`; the world updates every camera after
 *  the karts and deletes them when the race ends; the graphics driver draws the scene once per
 *  camera in list order.
 *
 *  The camera chases its kart smoothly from behind and above, looks back on request, switches to
 *  the track's fixed end cameras when the kart has finished, and places the sound listener when
 *  only one player plays. */
class Camera : public NoCopy
{
public:
    /** What the camera does; the values are stored, so the order matters. */
    enum Mode
    {
        CM_NORMAL = 0,      // chasing the kart from behind
        CM_CLOSEUP = 1,     // closer view from behind
        CM_REVERSE = 2,     // looking back
        CM_LEADER_MODE = 3, // distant, steep view of an eliminated player's leader
        CM_FINAL = 4,       // the track's end cameras after the kart finished
        CM_SIMPLE_REPLAY = 5,
        CM_FALLING = 6 // stands still and only turns to watch the kart
    };

    /** One end camera of the track's scene. */
    struct EndCameraInformation
    {
        enum EndCameraType
        {
            EC_STATIC_FOLLOW_KART = 0, // stays where it is and turns to the kart, zooming in
            EC_AHEAD_OF_KART = 1       // looks at the kart from in front of it
        };
        EndCameraType m_type = EC_STATIC_FOLLOW_KART;
        Vec3 m_position;
        /** The kart switches to this camera once it is nearer than this (squared). */
        float m_distance2 = 0.0f;
    };

    /** Every camera of the race in creation order; empty outside a race. */
    static std::vector<Camera*> m_all_cameras;
    /** The end cameras of the current track, in the order they are visited. */
    static std::vector<EndCameraInformation> m_end_cameras;

    /** The camera of local player `camera_index`, following `kart`. Creates the engine camera
     *  node (it becomes the active camera), lays out the viewport and places the camera behind
     *  the kart. */
    Camera(int camera_index, AbstractKart* kart);
    /** Deletes the rain and removes the engine camera node. */
    ~Camera();

    /** Reads the child elements of the scene's "end-cameras" element (in reverse order on a
     *  reversed driveline); children with an unknown type or without a position are skipped with
     *  a message. */
    static void readEndCamera(const XMLNode& root);
    static void clearEndCameras() { m_end_cameras.clear(); }

    void setMode(Mode mode);
    Mode getMode() const { return m_mode; }
    /** Back to its own kart in the normal mode, placed behind the kart. */
    void reset();
    /** Places the camera behind and high above its kart, looking at that same point. */
    void setInitialTransform();
    /** Makes this camera current for drawing: active scene camera, ambient light, viewport. */
    void activate();
    /** Moves the camera for this frame; called after the karts moved. */
    void update(float dt);

    int getIndex() const { return m_index; }
    /** The kart this camera shows now, or null. */
    AbstractKart* getKart() const { return m_kart; }
    /** The camera follows another kart from now on (the kart it was made for may be out). */
    void setKart(AbstractKart* kart) { m_kart = kart; }
    irr::scene::ICameraSceneNode* getCameraSceneNode() const { return m_camera; }
    /** The rain around this camera, or null when the track has none or weather effects are off. */
    const Rain* getRain() const { return m_rain; }
    /** The split-screen rectangle in window pixels. */
    const irr::core::recti& getViewport() const { return m_viewport; }
    /** The viewport's fraction of the window width and height. */
    const irr::core::vector2df& getScaling() const { return m_scaling; }
    /** Field of view in radians. */
    float getFOV() const { return m_fov; }
    /** Width over height of the viewport. */
    float getAspect() const { return m_aspect; }

    /** The ambient light the scene gets while this camera's view is drawn. */
    void setAmbientLight(const irr::video::SColor& color) { m_ambient_light = color; }
    const irr::video::SColor& getAmbientLight() const { return m_ambient_light; }

    /** The index of the end camera in use and of the one the kart is to reach next. */
    int getCurrentEndCamera() const { return m_current_end_camera; }
    int getNextEndCamera() const { return m_next_end_camera; }

private:
    /** The chase placement of a mode: height above the kart, camera angle (radians), sideways
     *  offset, distance (negative behind the kart) and whether the camera glides there. */
    struct ChaseSettings
    {
        float above = 0.0f;
        float angle = 0.0f;
        float side = 0.0f;
        float distance = 0.0f;
        bool smoothing = false;
    };

    /** Lays out the viewport, field of view and aspect for the number of local players. */
    void setupCamera();
    /** The chase settings of the current mode; false for the modes without any. */
    bool getCameraSettings(ChaseSettings* settings) const;
    /** Puts the camera at the chase place given by the settings, gliding or at once. */
    void positionCamera(float dt, const ChaseSettings& settings);
    /** Glides position and target towards the wanted ones. */
    void smoothMoveCamera(float dt, const Vec3& wanted_position, const Vec3& wanted_target);
    /** The normal chase place, used to leave the reverse view at once. */
    void computeNormalCameraPosition(Vec3* position, Vec3* target) const;
    /** Follows the kart with the end cameras, switching to the next when the kart is near it. */
    void handleEndCamera(float dt);
    /** The reverse view (from in front of the kart), as for a track without end cameras. */
    void positionReverseView(float dt);
    /** Places the sound listener, when only one local player plays. */
    void placeListener(const Vec3& position, const Vec3& target) const;
    /** Re-applies the field of view to the node. */
    void applyFOV();
    float kartForwardUpAngle() const;
    float kartBackwardUpAngle() const;

    irr::scene::ICameraSceneNode* m_camera = nullptr;
    Mode m_mode = CM_NORMAL;
    int m_index;
    irr::video::SColor m_ambient_light;
    /** Chase distance: the kart's camera distance. */
    float m_distance = 1.0f;
    /** Fractions per second by which position and target close on the wanted ones. */
    float m_position_speed = 8.0f;
    float m_target_speed = 10.0f;
    AbstractKart* m_kart;
    AbstractKart* m_original_kart;
    irr::core::recti m_viewport;
    irr::core::vector2df m_scaling;
    float m_fov = 0.0f;
    float m_aspect = 1.0f;
    /** The rigid camera style was chosen when the camera was made. */
    bool m_camera_style_rigid = false;
    /** The rain around this camera on a rainy track, or null; owned. */
    Rain* m_rain = nullptr;
    int m_current_end_camera = 0;
    int m_next_end_camera = 0;
};
