// KartModel: a kart's 3-D model; one master per kart type loads the meshes, every shown kart gets a copy.
#pragma once

#include "karts/speed_weighted_object.hpp"
#include "utils/no_copy.hpp"
#include "utils/vec3.hpp"

#include <irrlicht.h>

#include <string>
#include <vector>

class AbstractKart;
class KartProperties;
class LODNode;
class XMLNode;

/** The 3-D presentation of one kart: the animated main mesh with its steering, winning and losing
 *  frame ranges, four wheels that spin, steer and follow the suspension, optional speed-weighted
 *  parts, and an optional hat on the driver's head bone.
 *
 *  Each kart type owns one master (built with `true`), which loads the meshes and textures and
 *  releases them when it is deleted. Every kart shown in a race or a scene gets its own copy
 *  (`makeCopy`), which shares the master's meshes, builds its own scene nodes and releases no mesh.
 *  The master must outlive its copies. */
class KartModel : public irr::scene::IAnimationEndCallBack, public virtual NoCopy
{
public:
    /** Marks a position or factor that no file has given. */
    static constexpr float UNDEFINED = -99.9f;

    /** The animation marks. One-shot animations use three consecutive values: start, loop start
     *  and end; the numbering is fixed for that reason. */
    enum AnimationFrameType : irr::s32
    {
        FRAME_DEFAULT = 0,
        FRAME_LEFT,
        FRAME_STRAIGHT,
        FRAME_RIGHT,
        FRAME_LOSE_START,
        FRAME_LOSE_LOOP_START,
        FRAME_LOSE_END,
        FRAME_EXPLOSION_START,
        FRAME_EXPLOSION_END,
        FRAME_JUMP_START,
        FRAME_JUMP_LOOP_START,
        FRAME_JUMP_END,
        FRAME_WIN_START,
        FRAME_WIN_LOOP_START,
        FRAME_WIN_END,
        FRAME_SPEED_WEIGHTED_START,
        FRAME_SPEED_WEIGHTED_END,
        FRAME_COUNT
    };

    /** Wheel indices: 0 front right, 1 front left, 2 rear right, 3 rear left. */
    static constexpr int WHEEL_COUNT = 4;

    explicit KartModel(bool is_master);
    ~KartModel() override;

    /** Reads the model part of a kart file: "model-file", "animations", the children of
     *  "wheels", "nitro-emitter", the children of "speed-weighted-objects" and "hat". */
    void loadInfo(const XMLNode& root);

    /** Loads the main mesh, the speed-weighted meshes and the wheel meshes from the kart's
     *  directory, computes the kart's size and the wheel positions the file does not give.
     *  False (with an error in the log) when the main mesh cannot be loaded. */
    bool loadModels(const KartProperties& kp);

    /** Fills the wheel physics positions the kart file does not give, from the kart's size, the
     *  centre-of-gravity shift and the wheel radius. */
    void setDefaultPhysicsPosition(const Vec3& center_shift, float wheel_radius);

    /** A copy for one shown kart: shares the meshes, owns nothing but its own scene nodes. The
     *  caller owns it. */
    KartModel* makeCopy();

    /** Builds the scene nodes and returns the root: with `animated_models` a level-of-detail node
     *  (animated mesh up to 50 units, static mesh up to 500), otherwise a plain mesh node. */
    irr::scene::ISceneNode* attachModel(bool animated_models);

    /** Starts a frame range (FRAME_DEFAULT: the steering frames set by `update`). */
    void setAnimation(AnimationFrameType type);

    /** Called by the engine at the end of a one-shot range: switches to its looping part. */
    void OnAnimationEnd(irr::scene::IAnimatedMeshSceneNode* node) override;

    /** Per frame: wheel spin (`rotation_dt` in radians), steering (-1 .. 1), suspension offsets,
     *  speed-weighted parts and the steering frame. */
    void update(float dt, float rotation_dt, float steer, const float wheel_offset[WHEEL_COUNT], float speed);

    /** Back to rest: wheels straight, steering frames, the level of detail chosen by distance. */
    void reset();

    /** Keeps the animated model visible at any distance, for the finishing animation. */
    void finishedRace();

    // ---- accessors ----
    bool isMaster() const { return m_is_master; }
    const std::string& getModelFile() const { return m_model_filename; }
    float getWidth() const { return m_kart_width; }
    float getLength() const { return m_kart_length; }
    float getHeight() const { return m_kart_height; }
    float getHighestPoint() const { return m_kart_highest_point; }
    float getLowestPoint() const { return m_kart_lowest_point; }

    /** The four wheel centres in model space, in wheel order. */
    const Vec3* getWheelsGraphicsPosition() const { return m_wheel_graphics_position; }
    const Vec3& getWheelGraphicsPosition(int i) const { return m_wheel_graphics_position[i]; }
    /** The four wheel connection points of the physics vehicle, in wheel order. */
    const Vec3* getWheelsPhysicsPosition() const { return m_wheel_physics_position; }
    const Vec3& getWheelPhysicsPosition(int i) const { return m_wheel_physics_position[i]; }
    float getWheelGraphicsRadius(int i) const { return m_wheel_graphics_radius[i]; }
    const std::string& getWheelFilename(int i) const { return m_wheel_filename[i]; }
    float getMinSuspension(int i) const { return m_min_suspension[i]; }
    float getMaxSuspension(int i) const { return m_max_suspension[i]; }

    /** Position of nitro emitter 0 or 1. */
    const Vec3& getNitroEmittersPosition(int i) const { return m_nitro_emitter_position[i]; }
    bool hasNitroEmitters() const { return m_has_nitro_emitter; }

    /** The frame of an animation mark, -1 when the kart file does not give it. */
    int getAnimationFrame(AnimationFrameType type) const { return m_animation_frame[type]; }
    float getAnimationSpeed() const { return m_animation_speed; }
    AnimationFrameType getCurrentAnimation() const { return m_current_animation; }

    const std::vector<SpeedWeightedObject>& getSpeedWeightedObjects() const
    {
        return m_speed_weighted_objects;
    }

    /** Every file name the kart file gives for this model (main mesh, wheels, speed-weighted
     *  parts), to be checked before anything is loaded. */
    std::vector<std::string> getAllFileNames() const;

    irr::scene::IAnimatedMesh* getMesh() const { return m_mesh; }
    irr::scene::IMesh* getWheelModel(int i) const { return m_wheel_model[i]; }
    irr::scene::ISceneNode* getWheelNode(int i) const { return m_wheel_node[i]; }
    /** The animated main node; null unless attached with animations. */
    irr::scene::IAnimatedMeshSceneNode* getAnimatedNode() const { return m_animated_node; }
    /** The hat's node; null when the kart shows no hat. */
    irr::scene::ISceneNode* getHatNode() const { return m_hat_node; }

    /** The hat model's file name (found through the model search path); empty for none. */
    void setHatMeshName(const std::string& name) { m_hat_name = name; }
    const std::string& getHatMeshName() const { return m_hat_name; }

    /** The kart that shows this copy (null for masters and scene copies); not owned. */
    void setKart(AbstractKart* kart) { m_kart = kart; }
    AbstractKart* getKart() const { return m_kart; }

private:
    /** Builds the static (or single-level) node with its wheels and speed-weighted parts. */
    irr::scene::ISceneNode* attachStaticModel();
    /** Puts the hat on the "Head" (or "head") joint of the animated node. */
    void attachHat();
    /** Moves each frame mark of the main model past the model's last frame (of a mesh that is
     *  a list of frames) to that last frame, with a warning naming the mark and the model.
     *  False when the main mesh is a list of no frames at all. */
    bool keepFramesOfModel(const std::string& ident, const std::string& path);
    /** The one-shot range of `type` (nothing when its start is not given). */
    void startRange(AnimationFrameType type);
    /** The frame of mark `k`, -1 outside the table. */
    int frame(int k) const;
    /** Removes this model as the animated node's end callback, when it is one. */
    void clearEndCallback();
    /** Releases the textures a mesh's buffers hold for this model and takes it out of the cache. */
    void releaseMesh(irr::scene::IMesh* mesh);

    irr::s32 m_animation_frame[FRAME_COUNT];
    float m_animation_speed;
    irr::scene::IAnimatedMesh* m_mesh;
    irr::scene::IAnimatedMeshSceneNode* m_animated_node;
    irr::scene::ISceneNode* m_hat_node;
    irr::core::vector3df m_hat_offset;
    std::string m_hat_name;
    std::string m_model_filename;
    irr::scene::IMesh* m_wheel_model[WHEEL_COUNT];
    irr::scene::ISceneNode* m_wheel_node[WHEEL_COUNT];
    std::string m_wheel_filename[WHEEL_COUNT];
    Vec3 m_wheel_graphics_position[WHEEL_COUNT];
    Vec3 m_wheel_physics_position[WHEEL_COUNT];
    float m_wheel_graphics_radius[WHEEL_COUNT];
    Vec3 m_nitro_emitter_position[2];
    bool m_has_nitro_emitter;
    std::vector<SpeedWeightedObject> m_speed_weighted_objects;
    float m_min_suspension[WHEEL_COUNT];
    float m_max_suspension[WHEEL_COUNT];
    AnimationFrameType m_current_animation;
    float m_kart_width;
    float m_kart_length;
    float m_kart_height;
    float m_kart_highest_point;
    float m_kart_lowest_point;
    bool m_is_master;
    AbstractKart* m_kart;
    /** The level-of-detail root made by attachModel(true); this model holds one reference. */
    LODNode* m_lod_node;
    /** The speed-weighted factors of the kart type, for the factors a part leaves unset. */
    SpeedWeightedObject::Properties m_default_speed_weighted;
};
