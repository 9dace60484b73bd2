// KartModel: loading a kart's meshes, building its scene nodes and animating wheels, steering and parts.
#include "karts/kart_model.hpp"

#include "graphics/irr_driver.hpp"
#include "graphics/lod_node.hpp"
#include "graphics/mesh_tools.hpp"
#include "io/file_manager.hpp"
#include "io/xml_node.hpp"
#include "karts/kart_properties.hpp"
#include "utils/log.hpp"

#include <algorithm>
#include <cmath>

using namespace irr;

namespace
{
// This order defines the wheel index everywhere: 0 and 1 are the front wheels, which steer, and
// even indices are on the right. The sign tables in loadModels() and the steering test in update()
// depend on it.
const char* const WHEEL_NAMES[KartModel::WHEEL_COUNT] = {"front-right", "front-left", "rear-right",
                                                         "rear-left"};

/** The kart file's keys of the main model's frame marks, by `AnimationFrameType` (the
 *  speed-weighted marks, which belong to the parts' models, follow them). */
// clang-format off
const char* const FRAME_KEYS[KartModel::FRAME_SPEED_WEIGHTED_START] = {
    nullptr, "left", "straight", "right",
    "start-losing or start-explosion", "start-losing-loop", "end-losing or end-explosion",
    nullptr, nullptr,
    "start-jump", "start-jump-loop", "end-jump",
    "start-winning", "start-winning-loop", "end-winning"};
// clang-format on

/** The mesh of an animated mesh at a frame. A negative frame means the unanimated mesh, which
 *  only skinned meshes have; other meshes give their first frame instead of reading outside
 *  their frame list. */
scene::IMesh* meshAtFrame(scene::IAnimatedMesh* mesh, s32 frame)
{
    if (frame < 0 && mesh->getMeshType() != scene::EAMT_SKINNED)
        frame = 0;
    return mesh->getMesh(frame, 255, -1, -1);
}

/** Puts every joint of a speed-weighted part between its rest pose (strength 0) and the pose of
 *  its animation at the node's current frame (strength 1). The engine has no such blend, so the
 *  part's node takes its joints from its joint nodes (joint mode "control"), set here. */
void applyStrength(scene::IAnimatedMeshSceneNode* node, float strength)
{
    // Only skinned meshes have joints to blend.
    scene::IAnimatedMesh* mesh = node->getMesh();
    if (!mesh || mesh->getMeshType() != scene::EAMT_SKINNED)
        return;
    scene::ISkinnedMesh* skinned = static_cast<scene::ISkinnedMesh*>(mesh);
    // This must come first: it writes the animation's pose for the current frame into the joint
    // nodes. Without it the loop would blend the result of the previous call again.
    node->animateJoints(true);
    // The node's joints and the mesh's joints are walked in parallel, so the shorter list sets the
    // limit.
    const u32 count = std::min<u32>(node->getJointCount(), skinned->getAllJoints().size());
    for (u32 i = 0; i < count; i++)
    {
        scene::IBoneSceneNode* joint = node->getJointNode(i);
        if (!joint)
            continue;
        const core::matrix4& rest = skinned->getAllJoints()[i]->LocalMatrix;
        // Irrlicht's matrices and nodes give Euler angles in degrees, while its quaternions take
        // radians; the result is converted back below.
        const core::vector3df rest_rotation = rest.getRotationDegrees() * core::DEGTORAD;
        const core::vector3df anim_rotation = joint->getRotation() * core::DEGTORAD;
        core::quaternion blended;
        // Rotations are blended as quaternions, because interpolating Euler angles one by one can
        // swing a joint the long way round.
        blended.slerp(core::quaternion(rest_rotation), core::quaternion(anim_rotation), strength);
        core::vector3df euler;
        blended.toEuler(euler);
        joint->setRotation(euler * core::RADTODEG);
        // getInterpolated() weights the object it is called on by its last argument. With strength
        // 0.25 the rest pose counts 0.75 and the animated pose 0.25.
        joint->setPosition(rest.getTranslation().getInterpolated(joint->getPosition(), 1.0f - strength));
        joint->setScale(rest.getScale().getInterpolated(joint->getScale(), 1.0f - strength));
    }
}
} // namespace

KartModel::KartModel(bool is_master)
{
    // -1 means "no such frame mark", and the animation code tests for it before playing a range.
    for (int i = 0; i < FRAME_COUNT; i++)
        m_animation_frame[i] = -1;
    m_animation_speed = 25.0f;
    m_mesh = nullptr;
    m_animated_node = nullptr;
    m_hat_node = nullptr;
    m_hat_offset = core::vector3df(0, 0, 0);
    for (int i = 0; i < WHEEL_COUNT; i++)
    {
        m_wheel_model[i] = nullptr;
        m_wheel_node[i] = nullptr;
        // UNDEFINED marks a position the kart file didn't give. loadModels() fills in the graphics
        // positions and setDefaultPhysicsPosition() the physics ones; both test X only.
        m_wheel_graphics_position[i] = Vec3(UNDEFINED, UNDEFINED, UNDEFINED);
        m_wheel_physics_position[i] = Vec3(UNDEFINED, UNDEFINED, UNDEFINED);
        m_wheel_graphics_radius[i] = 0.0f;
        m_min_suspension[i] = -0.59f;
        m_max_suspension[i] = 0.59f;
    }
    m_nitro_emitter_position[0] = Vec3(0, 0.1f, 0);
    m_nitro_emitter_position[1] = Vec3(0, 0.1f, 0);
    m_has_nitro_emitter = false;
    m_current_animation = FRAME_DEFAULT;
    m_kart_width = m_kart_length = m_kart_height = 0.0f;
    m_kart_highest_point = m_kart_lowest_point = 0.0f;
    // The master owns the meshes and releases them. Copies from makeCopy() merely borrow them.
    m_is_master = is_master;
    m_kart = nullptr;
    m_lod_node = nullptr;
}

KartModel::~KartModel()
{
    if (m_animated_node)
    {
        // The scene may keep the node alive after this drop, and the node would then call
        // OnAnimationEnd() on a deleted model.
        clearEndCallback();
        m_animated_node->drop();
    }
    // Each drop balances the grab made when the node was attached. Models that were never attached
    // have null nodes here.
    for (int i = 0; i < WHEEL_COUNT; i++)
    {
        if (m_wheel_node[i])
            m_wheel_node[i]->drop();
    }
    for (SpeedWeightedObject& obj : m_speed_weighted_objects)
    {
        if (obj.m_node)
            obj.m_node->drop();
    }
    if (m_lod_node)
        m_lod_node->drop();

    // Copies hold the same mesh pointers without a reference of their own, so releasing them here
    // would take away the master's.
    if (!m_is_master)
        return;
    // Only the master holds the meshes and their textures; its copies are gone by now.
    for (int i = 0; i < WHEEL_COUNT; i++)
    {
        if (m_wheel_model[i])
            releaseMesh(m_wheel_model[i]);
    }
    for (SpeedWeightedObject& obj : m_speed_weighted_objects)
    {
        if (obj.m_model)
            releaseMesh(obj.m_model);
    }
    if (m_mesh)
        releaseMesh(m_mesh);
}

void KartModel::releaseMesh(scene::IMesh* mesh)
{
    // Each mesh was grabbed once per use together with its textures. A mesh named more than once
    // (four wheels of one file) is taken out of the cache only with its last use, so that no
    // later release touches freed memory.
    if (irr_driver)
        irr_driver->dropAllTextures(mesh);
    // Two references are one other holder, the cache, and this use. Four wheels of one file start
    // at five, so the first three releases see 5, 4 and 3, and only the fourth sees 2. The count
    // must be read before drop(), after which the mesh may be gone.
    const bool last_use = mesh->getReferenceCount() == 2;
    mesh->drop();
    if (last_use && irr_driver)
        irr_driver->removeMeshFromCache(mesh);
}

// Reads only names, marks and positions and loads no mesh. loadModels() relies on these values and
// has to run afterwards.
void KartModel::loadInfo(const XMLNode& root)
{
    root.get("model-file", &m_model_filename);

    if (const XMLNode* animations = root.getNode("animations"))
    {
        animations->get("left", &m_animation_frame[FRAME_LEFT]);
        animations->get("straight", &m_animation_frame[FRAME_STRAIGHT]);
        animations->get("right", &m_animation_frame[FRAME_RIGHT]);
        animations->get("start-winning", &m_animation_frame[FRAME_WIN_START]);
        animations->get("start-winning-loop", &m_animation_frame[FRAME_WIN_LOOP_START]);
        animations->get("end-winning", &m_animation_frame[FRAME_WIN_END]);
        animations->get("start-losing", &m_animation_frame[FRAME_LOSE_START]);
        animations->get("start-losing-loop", &m_animation_frame[FRAME_LOSE_LOOP_START]);
        animations->get("end-losing", &m_animation_frame[FRAME_LOSE_END]);
        // The explosion keys share the losing slots and win over them.
        animations->get("start-explosion", &m_animation_frame[FRAME_LOSE_START]);
        animations->get("end-explosion", &m_animation_frame[FRAME_LOSE_END]);
        animations->get("start-jump", &m_animation_frame[FRAME_JUMP_START]);
        animations->get("start-jump-loop", &m_animation_frame[FRAME_JUMP_LOOP_START]);
        animations->get("end-jump", &m_animation_frame[FRAME_JUMP_END]);
        animations->get("start-speed-weighted", &m_animation_frame[FRAME_SPEED_WEIGHTED_START]);
        animations->get("end-speed-weighted", &m_animation_frame[FRAME_SPEED_WEIGHTED_END]);
        animations->get("speed", &m_animation_speed);
    }

    if (const XMLNode* wheels = root.getNode("wheels"))
    {
        for (int i = 0; i < WHEEL_COUNT; i++)
        {
            const XMLNode* wheel = wheels->getNode(WHEEL_NAMES[i]);
            if (!wheel)
            {
                // A kart file without a model name doesn't get these messages.
                if (!m_model_filename.empty())
                {
                    Log::error("Kart_Model", "Missing wheel information '%s' for model'%s'.", WHEEL_NAMES[i],
                               m_model_filename.c_str());
                    Log::error("Kart_Model", "This can be ignored, but the wheels will not rotate.");
                }
                // The wheel keeps the constructor's values: no file name, UNDEFINED positions and
                // the default suspension limits.
                continue;
            }
            wheel->get("model", &m_wheel_filename[i]);
            wheel->get("position", &m_wheel_graphics_position[i]);
            wheel->get("physics-position", &m_wheel_physics_position[i]);
            wheel->get("min-suspension", &m_min_suspension[i]);
            wheel->get("max-suspension", &m_max_suspension[i]);
        }
    }

    m_has_nitro_emitter = false;
    m_nitro_emitter_position[0] = Vec3(0, 0.1f, 0);
    m_nitro_emitter_position[1] = Vec3(0, 0.1f, 0);
    if (const XMLNode* emitters = root.getNode("nitro-emitter"))
    {
        const char* const names[2] = {"nitro-emitter-a", "nitro-emitter-b"};
        for (int i = 0; i < 2; i++)
        {
            const XMLNode* emitter = emitters->getNode(names[i]);
            if (emitter)
            {
                emitter->get("position", &m_nitro_emitter_position[i]);
            }
            else if (!m_model_filename.empty())
            {
                Log::error("Kart_Model", "Missing nitro emitter information for model'%s'.",
                           m_model_filename.c_str());
                Log::error("Kart_Model", "This can be ignored, but the nitro particles will not work");
            }
        }
        // The group alone sets this flag. An emitter missing from it stays at the default point
        // set above.
        m_has_nitro_emitter = true;
    }

    if (const XMLNode* group = root.getNode("speed-weighted-objects"))
    {
        // Properties are layered: the group's values are read first, each object starts from a
        // copy of them, and its own node is read on top. What is still unset falls back to the
        // kart's defaults in update().
        SpeedWeightedObject::Properties defaults;
        defaults.loadFromXMLNode(group);
        for (unsigned int i = 0; i < group->getNumNodes(); i++)
        {
            const XMLNode* child = group->getNode(i);
            SpeedWeightedObject obj;
            obj.m_properties = defaults;
            obj.m_properties.loadFromXMLNode(child);
            child->get("position", &obj.m_position);
            child->get("model", &obj.m_name);
            // An object without a model name is discarded, so later code can build a path from
            // each entry's name without a check.
            if (!obj.m_name.empty())
                m_speed_weighted_objects.push_back(obj);
        }
    }

    if (const XMLNode* hat = root.getNode("hat"))
        hat->get("offset", &m_hat_offset);
}

// The names are relative to the kart's directory and may repeat: four wheels sharing one file give
// four equal entries.
std::vector<std::string> KartModel::getAllFileNames() const
{
    std::vector<std::string> names;
    if (!m_model_filename.empty())
        names.push_back(m_model_filename);
    for (const std::string& wheel : m_wheel_filename)
    {
        if (!wheel.empty())
            names.push_back(wheel);
    }
    for (const SpeedWeightedObject& obj : m_speed_weighted_objects)
        names.push_back(obj.m_name);
    return names;
}

// Loads the body, then the parts, then the wheels. A bad body makes the kart unavailable, whereas
// a missing part or wheel is left null and skipped later. After a failure the meshes already
// grabbed stay in the members, and the master's destructor releases them.
bool KartModel::loadModels(const KartProperties& kp)
{
    const std::string& dir = kp.getKartDir();
    const std::string full_path = dir + m_model_filename;
    m_mesh = m_model_filename.empty() ? nullptr : irr_driver->getAnimatedMesh(full_path);
    if (!m_mesh)
    {
        Log::error("Kart_Model", "Problems loading mesh '%s' - kart '%s' will not be available.",
                   full_path.c_str(), kp.getIdent().c_str());
        return false;
    }
    // This grab and the texture grab are paired with one releaseMesh() call in the destructor, as
    // are those for parts and wheels below.
    m_mesh->grab();
    irr_driver->grabAllTextures(m_mesh);
    m_default_speed_weighted = kp.getSpeedWeightedObjectProperties();
    // This has to run before any frame is fetched, since it pulls marks beyond the model's end
    // back into range.
    const bool has_frames = keepFramesOfModel(kp.getIdent(), full_path);

    Vec3 min, max;
    scene::IMesh* straight = has_frames ? meshAtFrame(m_mesh, m_animation_frame[FRAME_STRAIGHT]) : nullptr;
    if (straight)
        MeshTools::minMax3D(straight, &min, &max);
    // A minimum above the maximum means that no vertex was found.
    if (!straight || min.getX() > max.getX() || min.getY() > max.getY() || min.getZ() > max.getZ())
    {
        // Sizes and wheel positions would come out negative or not a number.
        Log::error("Kart_Model", "Mesh '%s' has no usable vertices - kart '%s' will not be available.",
                   full_path.c_str(), kp.getIdent().c_str());
        return false;
    }
    // Taken before the parts are added: these two heights describe the body alone, and update()
    // places the wheels from the lower one.
    m_kart_highest_point = max.getY();
    m_kart_lowest_point = min.getY();

    for (SpeedWeightedObject& obj : m_speed_weighted_objects)
    {
        obj.m_model = irr_driver->getAnimatedMesh(dir + obj.m_name);
        if (!obj.m_model)
            continue;
        obj.m_model->grab();
        irr_driver->grabAllTextures(obj.m_model);
        Vec3 obj_min, obj_max;
        // Frame -1 measures a skinned part in its unanimated shape; other mesh types give frame 0.
        MeshTools::minMax3D(meshAtFrame(obj.m_model, -1), &obj_min, &obj_max);
        // An empty part has inverted bounds, which must not enter the kart's size.
        if (obj_min.getX() > obj_max.getX())
            continue;
        // Part bounds are relative to the part, so its position is added first. A body reaching x
        // = 0.5 with a part at 0.6 that extends 0.1 further gives a new maximum of 0.7.
        min.setMin(obj_min + obj.m_position);
        max.setMax(obj_max + obj.m_position);
    }

    m_kart_width = max.getX() - min.getX();
    m_kart_height = max.getY() - min.getY();
    m_kart_length = max.getZ() - min.getZ();

    const float sx[WHEEL_COUNT] = {1, -1, 1, -1};
    const float sz[WHEEL_COUNT] = {1, 1, -1, -1};
    for (int i = 0; i < WHEEL_COUNT; i++)
    {
        // Wheels without a position go to the corners of the box, which is why this follows the
        // size computation. With width 1.2 and length 2, the rear left wheel gets (-0.6, 0, -1).
        if (m_wheel_graphics_position[i].getX() == UNDEFINED)
            m_wheel_graphics_position[i] = Vec3(sx[i] * 0.5f * m_kart_width, 0, sz[i] * 0.5f * m_kart_length);
    }

    for (int i = 0; i < WHEEL_COUNT; i++)
    {
        if (m_wheel_filename[i].empty())
            continue;
        m_wheel_model[i] = irr_driver->getMesh(dir + m_wheel_filename[i]);
        if (!m_wheel_model[i])
            continue;
        // Wheels that share a file each take their own reference, which is what the count in
        // releaseMesh() expects.
        m_wheel_model[i]->grab();
        irr_driver->grabAllTextures(m_wheel_model[i]);
    }
    return true;
}

bool KartModel::keepFramesOfModel(const std::string& ident, const std::string& path)
{
    // A skinned mesh computes any frame from its keys; other meshes hold a list of frames that
    // the engine indexes unchecked (a one-frame .obj has frame 0 only). A frame mark past the
    // list's end would read past it: such a mark shows the model's last frame instead.
    if (m_mesh->getMeshType() == scene::EAMT_SKINNED)
        return true;
    // With no frame at all there is nothing to clamp to; loadModels() then rejects the kart.
    if (m_mesh->getFrameCount() == 0)
        return false;
    const s32 last = (s32)m_mesh->getFrameCount() - 1;
    std::string moved;
    // The loop stops before the speed-weighted marks, because those number the frames of the
    // parts' models and not of this one.
    for (int i = FRAME_LEFT; i < FRAME_SPEED_WEIGHTED_START; i++)
    {
        // Absent marks are -1 and pass this test unchanged. For a model with 10 frames the last is
        // 9, so a mark of 12 becomes 9 and is listed in the warning with its old value.
        if (m_animation_frame[i] <= last)
            continue;
        moved += std::string(moved.empty() ? "" : ", ") + (FRAME_KEYS[i] ? FRAME_KEYS[i] : "?") + " " +
                 std::to_string(m_animation_frame[i]);
        m_animation_frame[i] = last;
    }
    if (!moved.empty())
        Log::warn("Kart_Model",
                  "The model '%s' of kart '%s' ends at frame %d: the frames past it (%s) show frame %d.",
                  path.c_str(), ident.c_str(), last, moved.c_str(), last);
    return true;
}

void KartModel::setDefaultPhysicsPosition(const Vec3& center_shift, float wheel_radius)
{
    const float half_width = 0.5f * m_kart_width;
    // The radius is subtracted so that a wheel's outer edge, not its centre, ends at the kart's
    // front or rear. Length 2 and radius 0.25 give 0.75. The sizes come from loadModels(), which
    // must have run before.
    const float half_length = 0.5f * m_kart_length - wheel_radius;
    const Vec3 defaults[WHEEL_COUNT] = {
        Vec3(half_width + center_shift.getX(), wheel_radius - 0.05f, half_length + center_shift.getZ()),
        Vec3(-half_width, wheel_radius - 0.05f, half_length + center_shift.getZ()),
        Vec3(half_width + center_shift.getX(), wheel_radius - 0.05f, center_shift.getZ() - half_length),
        Vec3(-half_width, wheel_radius - 0.05f, center_shift.getZ() - half_length),
    };
    for (int i = 0; i < WHEEL_COUNT; i++)
    {
        // Positions given in the kart file win over the computed ones.
        if (m_wheel_physics_position[i].getX() == UNDEFINED)
            m_wheel_physics_position[i] = defaults[i];
    }
}

KartModel* KartModel::makeCopy()
{
    // The copy shares the mesh pointers without grabbing them, so the master must outlive it. Call
    // this after loadModels(); otherwise the copy has no meshes and zero sizes.
    KartModel* km = new KartModel(false);
    km->m_kart_width = m_kart_width;
    km->m_kart_length = m_kart_length;
    km->m_kart_height = m_kart_height;
    km->m_kart_highest_point = m_kart_highest_point;
    km->m_kart_lowest_point = m_kart_lowest_point;
    km->m_mesh = m_mesh;
    km->m_model_filename = m_model_filename;
    km->m_animation_speed = m_animation_speed;
    km->m_hat_offset = m_hat_offset;
    km->m_hat_name = m_hat_name;
    km->m_nitro_emitter_position[0] = m_nitro_emitter_position[0];
    km->m_nitro_emitter_position[1] = m_nitro_emitter_position[1];
    km->m_has_nitro_emitter = m_has_nitro_emitter;
    for (int i = 0; i < WHEEL_COUNT; i++)
    {
        km->m_wheel_model[i] = m_wheel_model[i];
        km->m_wheel_filename[i] = m_wheel_filename[i];
        km->m_wheel_graphics_position[i] = m_wheel_graphics_position[i];
        km->m_wheel_physics_position[i] = m_wheel_physics_position[i];
        km->m_wheel_graphics_radius[i] = m_wheel_graphics_radius[i];
        km->m_min_suspension[i] = m_min_suspension[i];
        km->m_max_suspension[i] = m_max_suspension[i];
    }
    // The nodes are the master's (it has none): the copy builds its own in attachModel.
    km->m_speed_weighted_objects = m_speed_weighted_objects;
    km->m_default_speed_weighted = m_default_speed_weighted;
    // These marks were already limited to the model's frames when the master was loaded, so the
    // copy needs no check of its own.
    for (int i = 0; i < FRAME_COUNT; i++)
        km->m_animation_frame[i] = m_animation_frame[i];
    return km;
}

scene::ISceneNode* KartModel::attachModel(bool animated_models)
{
    // Without animation there is no LOD node and no animated node. update() then moves just the
    // wheels, and the other methods that need those nodes skip their work.
    if (!animated_models)
        return attachStaticModel();

    scene::ISceneManager* sm = irr_driver->getSceneManager();
    LODNode* lod_node = new LODNode("kart", sm->getRootSceneNode(), sm, -1);
    scene::IAnimatedMeshSceneNode* node = irr_driver->addAnimatedMesh(m_mesh);
    node->setAutomaticCulling(scene::EAC_FRUSTUM_BOX);
    lod_node->add(50, node, true);

    // This also creates the wheel and part nodes as children of the static model, so it must come
    // before the loops that move them to the LOD node.
    scene::ISceneNode* static_model = attachStaticModel();
    lod_node->add(500, static_model, true);

    // attachHat() looks for the head bone in this node and gives up while it is null.
    m_animated_node = node;
    attachHat();
    m_animated_node->setLoopMode(false);
    // Keeps the pointer valid until the destructor drops it, even if the scene removes the node
    // earlier.
    m_animated_node->grab();

    // Wheels and moving parts show at every distance.
    for (int i = 0; i < WHEEL_COUNT; i++)
    {
        // Left under the static model, the wheels would be shown or hidden together with it.
        if (m_wheel_node[i])
            m_wheel_node[i]->setParent(lod_node);
    }
    for (SpeedWeightedObject& obj : m_speed_weighted_objects)
    {
        if (obj.m_node)
            obj.m_node->setParent(lod_node);
    }

    // The scene owns the node; this model keeps it alive for reset and finishedRace.
    m_lod_node = lod_node;
    m_lod_node->grab();
    return lod_node;
}

scene::ISceneNode* KartModel::attachStaticModel()
{
    const s32 straight = m_animation_frame[FRAME_STRAIGHT];
    // A model without a straight mark is shown at its first frame.
    scene::IMesh* main_frame = meshAtFrame(m_mesh, straight >= 0 ? straight : 0);
    // The mesh's vertices don't change in this use, so the driver may keep them in a static
    // hardware buffer.
    main_frame->setHardwareMappingHint(scene::EHM_STATIC);
    scene::ISceneNode* node = irr_driver->addMesh(main_frame);

    for (int i = 0; i < WHEEL_COUNT; i++)
    {
        if (!m_wheel_model[i])
            continue;
        m_wheel_node[i] = irr_driver->addMesh(m_wheel_model[i], node);
        // Half the height of the wheel's box is its radius: a wheel 0.5 high gives 0.25. update()
        // needs it to put the wheel's centre above its contact height.
        m_wheel_graphics_radius[i] = 0.5f * m_wheel_model[i]->getBoundingBox().getExtent().Y;
        m_wheel_node[i]->grab();
        m_wheel_node[i]->setPosition(m_wheel_graphics_position[i].toIrrVector());
    }

    for (SpeedWeightedObject& obj : m_speed_weighted_objects)
    {
        obj.m_node = nullptr;
        if (!obj.m_model)
            continue;
        obj.m_node = irr_driver->addAnimatedMesh(obj.m_model, node);
        obj.m_node->grab();
        obj.m_node->setFrameLoop(m_animation_frame[FRAME_SPEED_WEIGHTED_START],
                                 m_animation_frame[FRAME_SPEED_WEIGHTED_END]);
        obj.m_node->setPosition(obj.m_position.toIrrVector());
        if (obj.m_model->getMeshType() == scene::EAMT_SKINNED)
        {
            // The strength is applied to the joints by update(); it starts at 0, the rest pose.
            obj.m_node->setJointMode(scene::EJUOR_CONTROL);
            applyStrength(obj.m_node, 0.0f);
        }
    }
    return node;
}

void KartModel::attachHat()
{
    m_hat_node = nullptr;
    // A kart goes without a hat when no hat is named, the mesh isn't skinned, no head joint exists
    // or the file can't be loaded. None of these is reported as an error.
    if (m_hat_name.empty() || !m_animated_node)
        return;
    scene::IAnimatedMesh* mesh = m_animated_node->getMesh();
    if (!mesh || mesh->getMeshType() != scene::EAMT_SKINNED)
        return;
    scene::ISkinnedMesh* skinned = static_cast<scene::ISkinnedMesh*>(mesh);
    const char* joint_name = nullptr;
    if (skinned->getJointNumber("Head") >= 0)
        joint_name = "Head";
    else if (skinned->getJointNumber("head") >= 0)
        joint_name = "head";
    if (!joint_name)
        return;
    scene::IBoneSceneNode* bone = m_animated_node->getJointNode(joint_name);
    if (!bone)
        return;

    const std::string hat_file = file_manager ? file_manager->getModelFile(m_hat_name) : std::string();
    scene::IAnimatedMesh* hat_mesh = hat_file.empty() ? nullptr : irr_driver->getAnimatedMesh(hat_file);
    if (!hat_mesh)
        return;
    m_hat_node = irr_driver->addMesh(hat_mesh);
    m_hat_node->setParent(bone);

    // Pose the kart at its straight frame to learn the bone's transformation there; the hat
    // undoes the bone's rotation and scale, so it keeps its own orientation and size.
    m_animated_node->setCurrentFrame((f32)m_animation_frame[FRAME_STRAIGHT]);
    // Animating the node updates its joints for the frame just set. The bone's absolute
    // transformation is refreshed afterwards, because the inverse below is built from it.
    m_animated_node->OnAnimate(0);
    bone->updateAbsolutePosition();
    core::matrix4 inverse;
    // A bone scaled to zero has no inverse; the hat then simply follows the bone.
    if (!bone->getAbsoluteTransformation().getInverse(inverse))
        inverse.makeIdentity();
    core::vector3df position = m_hat_offset;
    // The offset is given in the model's axes, but the hat's position is read in the bone's. With
    // a bone scale of 2 an offset of 0.4 becomes 0.2, which the bone enlarges to 0.4 again. The
    // bone's translation isn't involved, since rotateVect() ignores it.
    inverse.rotateVect(position);
    m_hat_node->setPosition(position);
    m_hat_node->setScale(inverse.getScale());
    m_hat_node->setRotation(inverse.getRotationDegrees());
}

int KartModel::frame(int k) const
{
    // Callers ask for the marks one and two places after a type, which can lie past the end of the
    // table. Such an index reads as "no mark".
    return k >= 0 && k < FRAME_COUNT ? m_animation_frame[k] : -1;
}

void KartModel::clearEndCallback()
{
    if (m_animated_node)
        m_animated_node->setAnimationEndCallback(nullptr);
}

void KartModel::setAnimation(AnimationFrameType type)
{
    if (!m_animated_node)
        return;
    // update() steers the body only while this is FRAME_DEFAULT, so any other type stops the
    // steering frames from overwriting the animation.
    m_current_animation = type;
    if (type == FRAME_DEFAULT)
    {
        m_animated_node->setLoopMode(false);
        // The range must run upwards, but a model may have its left frame after its right one.
        m_animated_node->setFrameLoop(std::min(frame(FRAME_LEFT), frame(FRAME_RIGHT)),
                                      std::max(frame(FRAME_LEFT), frame(FRAME_RIGHT)));
        clearEndCallback();
        // The speed is zero because update() picks the frame from the steering; the node must not
        // advance by itself.
        m_animated_node->setAnimationSpeed(0);
        return;
    }
    startRange(type);
}

void KartModel::startRange(AnimationFrameType type)
{
    const int start = frame(type);
    if (start < 0)
        return;
    // A type's marks lie in a row: start, loop start, end. With 40, 50 and 80 the range 40 to 80
    // plays once, and OnAnimationEnd() then repeats 50 to 80. Without an end mark the first pass
    // stops at the loop start.
    const int end = frame(type + 2) != -1 ? frame(type + 2) : frame(type + 1);
    m_animated_node->setAnimationSpeed(m_animation_speed);
    m_animated_node->setFrameLoop(start, end);
    m_animated_node->setLoopMode(false);
    // Loop mode is off, so the node reports the end of this first pass here.
    m_animated_node->setAnimationEndCallback(this);
}

void KartModel::OnAnimationEnd(scene::IAnimatedMeshSceneNode* node)
{
    const int type = m_current_animation;
    if (type == FRAME_DEFAULT || frame(type) < 0)
    {
        // A range ended that is no longer played (the steering frames are back): keep them.
        Log::debug("Kart_Model", "OnAnimationEnd for '%s': current %d frame %d", m_model_filename.c_str(),
                   type, frame(type));
        node->setAnimationEndCallback(nullptr);
        return;
    }
    // Without a loop mark the whole range is repeated from its start.
    const int start = frame(type + 1) != -1 ? type + 1 : type;
    // Without an end mark nothing is repeated, and the node stays on the frame it has reached.
    if (frame(type + 2) >= 0)
    {
        node->setAnimationSpeed(m_animation_speed);
        node->setFrameLoop(frame(start), frame(type + 2));
        node->setLoopMode(true);
    }
    // The callback is needed only for the change from the first pass to the loop; startRange()
    // installs it again for the next animation.
    node->setAnimationEndCallback(nullptr);
}

void KartModel::update(float dt, float rotation_dt, float steer, const float wheel_offset[WHEEL_COUNT],
                       float speed)
{
    for (int i = 0; i < WHEEL_COUNT; i++)
    {
        if (!m_wheel_node[i])
            continue;
        const Vec3& pos = m_wheel_graphics_position[i];
        // The height starts at the body's lowest point, goes down by the suspension offset and up
        // by the radius. With 0, 0.1 and 0.25 the wheel's centre is at 0.15.
        m_wheel_node[i]->setPosition(core::vector3df(
            pos.getX(), m_kart_lowest_point - wheel_offset[i] + m_wheel_graphics_radius[i], pos.getZ()));
        core::vector3df rotation = m_wheel_node[i]->getRotation();
        // rotation_dt is in radians and node rotations are in degrees. Wrapping at 360 keeps the
        // angle small, so a long race doesn't cost float precision.
        rotation.X = (float)std::fmod(rotation.X + rotation_dt * 57.29577951308232, 360.0);
        // The two front wheels turn up to 30 degrees at full steering; 0.5 gives 15.
        rotation.Y = i < 2 ? steer * 30.0f : 0.0f;
        rotation.Z = 0;
        m_wheel_node[i]->setRotation(rotation);
    }

    if (!m_animated_node)
        return;

    for (SpeedWeightedObject& obj : m_speed_weighted_objects)
    {
        if (!obj.m_node)
            continue;
        // The defaults are filled into a local copy, which leaves the object's own settings as
        // loaded.
        SpeedWeightedObject::Properties p = obj.m_properties;
        // Values of -99 and below count as unset. The negated comparison also catches NaN, for
        // which a plain "<=" would be false.
        if (!(p.m_strength_factor > -99.0f))
            p.m_strength_factor = m_default_speed_weighted.m_strength_factor;
        if (!(p.m_speed_factor > -99.0f))
            p.m_speed_factor = m_default_speed_weighted.m_speed_factor;
        if (!(p.m_texture_speed_x > -99.0f))
            p.m_texture_speed_x = m_default_speed_weighted.m_texture_speed_x;
        if (!(p.m_texture_speed_y > -99.0f))
            p.m_texture_speed_y = m_default_speed_weighted.m_texture_speed_y;

        // A negative factor means full animation at any speed. Otherwise the strength follows the
        // speed between 0 and 1: a factor of 0.05 at speed 10 gives 0.5, and reversing gives 0.
        const float strength =
            p.m_strength_factor < 0 ? 1.0f : std::min(1.0f, std::max(0.0f, p.m_strength_factor * speed));
        applyStrength(obj.m_node, strength);

        // A negative factor leaves the node's animation speed as it is.
        if (p.m_speed_factor >= 0.0f)
            obj.m_node->setAnimationSpeed(p.m_speed_factor * speed);

        if (std::fabs(p.m_texture_speed_x) > 0.000001f || std::fabs(p.m_texture_speed_y) > 0.000001f)
        {
            // The offset is kept per object and accumulates over frames, so the texture scrolls on
            // smoothly when the speed changes.
            float* offset = obj.m_texture_offset;
            offset[0] += p.m_texture_speed_x * speed * dt;
            offset[1] += p.m_texture_speed_y * speed * dt;
            for (int k = 0; k < 2; k++)
            {
                // A shift by a whole texture looks the same on a repeating one, so 1.25 can become
                // 0.25, which keeps the sum from growing.
                if (offset[k] > 1.0f)
                    offset[k] = std::fmod(offset[k], 1.0f);
            }
            for (u32 m = 0; m < obj.m_node->getMaterialCount(); m++)
            {
                video::SMaterial& material = obj.m_node->getMaterial(m);
                for (u32 t = 0; t < video::MATERIAL_MAX_TEXTURES; t++)
                {
                    if (material.getTexture(t))
                        material.getTextureMatrix(t).setTextureTranslate(offset[0], offset[1]);
                }
            }
        }
    }

    // Steering blends from the straight frame towards one side. With left 0, straight 10 and right
    // 20, a steer of 0.5 gives frame 15 and -0.5 gives frame 5. Without a left mark the body isn't
    // steered.
    if (m_current_animation == FRAME_DEFAULT && m_animation_frame[FRAME_LEFT] >= 0)
    {
        const float straight = (float)m_animation_frame[FRAME_STRAIGHT];
        float f = straight;
        if (steer > 0.0f)
            f = straight - (straight - (float)m_animation_frame[FRAME_RIGHT]) * steer;
        else if (steer < 0.0f)
            f = straight + (straight - (float)m_animation_frame[FRAME_LEFT]) * steer;
        m_animated_node->setCurrentFrame(f);
    }
}

void KartModel::reset()
{
    const float zeros[WHEEL_COUNT] = {0, 0, 0, 0};
    // Zero speed and offsets put the wheels at rest height and pointing straight, and return parts
    // with a non-negative strength factor to their rest pose.
    update(0.0f, 0.0f, 0.0f, zeros, 0.0f);
    if (m_animated_node)
    {
        m_current_animation = FRAME_DEFAULT;
        m_animated_node->setLoopMode(false);
        m_animated_node->setFrameLoop(std::min(frame(FRAME_LEFT), frame(FRAME_RIGHT)),
                                      std::max(frame(FRAME_LEFT), frame(FRAME_RIGHT)));
        // Prevents a race-end animation that was still running from starting its loop after the
        // reset.
        clearEndCallback();
        m_animated_node->setAnimationSpeed(0);
    }
    if (m_lod_node)
        m_lod_node->forceLevelOfDetail(-1);
}

void KartModel::finishedRace()
{
    // Level 0 is the animated model, which attachModel() adds first; the end animation thus stays
    // visible at any camera distance.
    if (m_lod_node)
        m_lod_node->forceLevelOfDetail(0);
}
