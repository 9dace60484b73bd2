// Referee: the figure who holds the start lights and hangs above a kart being rescued.
#pragma once

#include "utils/vec3.hpp"

#include <irrlicht.h>

class AbstractKart;

/** One scene node showing the shared referee mesh described by "referee.xml": the start referee
 *  (with the ready / set / go light) or the rescue referee above a kart. The mesh, the three light
 *  textures and the frame ranges are class-wide, loaded by `init` and released by `cleanup`. */
class Referee
{
public:
    /** Loads "referee.xml", the mesh and the light textures. Anything missing ends the program
     *  (the game cannot start races without them). After a `cleanup` that found nothing loaded
     *  (a device rebuild in a program that never loaded the referee) it loads nothing. */
    static void init();
    /** Removes the shared mesh from the engine's mesh cache and forgets it. */
    static void cleanup();
    /** Whether `init` loaded the mesh. */
    static bool isLoaded() { return m_st_referee_mesh != nullptr; }

    /** A start referee, turned by the start rotation, looping the start frames. */
    Referee();
    /** A rescue referee, above the kart's height, looping the rescue frames; the rescue moves its
     *  node under the kart's node. */
    explicit Referee(const AbstractKart& kart);
    /** Removes the node from the scene and releases it. */
    ~Referee();
    Referee(const Referee&) = delete;
    Referee& operator=(const Referee&) = delete;

    /** Puts the node back under the scene's root (once). */
    void attachToSceneNode();
    /** Takes the node out of the scene (it still exists). */
    void removeFromSceneGraph();
    /** Shows light 0 (ready), 1 (set) or 2 (go) on the light panel; the panel is part of the
     *  shared mesh, so every referee shows the same light. */
    void selectReadySetGo(int light);

    /** The node; null when the referee mesh is not loaded (no graphics). */
    irr::scene::IAnimatedMeshSceneNode* getSceneNode() const { return m_scene_node; }
    static const Vec3& getStartOffset() { return m_st_start_offset; }
    static const Vec3& getStartRotation() { return m_st_start_rotation; }
    static const Vec3& getScale() { return m_st_scale; }
    /** The mesh buffer that shows the light, -1 when the mesh has none. */
    static int getTrafficBuffer() { return m_st_traffic_buffer; }
    static irr::video::ITexture* getTrafficLight(int light) { return m_st_traffic_lights[light]; }
    static int getFirstStartFrame() { return m_st_first_start_frame; }
    static int getLastStartFrame() { return m_st_last_start_frame; }
    static int getFirstRescueFrame() { return m_st_first_rescue_frame; }
    static int getLastRescueFrame() { return m_st_last_rescue_frame; }

private:
    /** A node of the shared mesh under the scene's root; null without the mesh. */
    void makeNode();

    irr::scene::IAnimatedMeshSceneNode* m_scene_node = nullptr;

    static irr::scene::IAnimatedMesh* m_st_referee_mesh;
    static irr::video::ITexture* m_st_traffic_lights[3];
    static int m_st_traffic_buffer;
    static int m_st_first_start_frame;
    static int m_st_last_start_frame;
    static int m_st_first_rescue_frame;
    static int m_st_last_rescue_frame;
    static Vec3 m_st_start_offset;
    static Vec3 m_st_start_rotation;
    static Vec3 m_st_scale;
    /** False after a cleanup that found nothing loaded: the next init loads nothing. */
    static bool m_st_load_on_init;
};
