// PhysicalObject: the rigid body of a track object, dynamic or kinematic, with its crash reactions.
#pragma once

#include "physics/user_pointer.hpp"
#include "utils/no_copy.hpp"
#include "utils/vec3.hpp"

#include <LinearMath/btTransform.h>
#include <irrlicht.h>

#include <string>

class btCollisionShape;
class btDiscreteDynamicsWorld;
class btDefaultMotionState;
class btRigidBody;
class Material;
class TrackObject;
class TriangleMesh;
class XMLNode;

/** The physics side of a track object: a rigid body whose shape is derived from the object's
 *  model. A dynamic body is moved by the simulation and moves its track object's graphics; a
 *  kinematic body is moved by its track object (a curve animation, for example). The settings
 *  say what a kart touching it suffers (rescue, explosion, squashing) and whether the object puts
 *  itself back when it falls below a height. A soccer ball is pushed away by the surfaces whose
 *  material asks for it. */
class PhysicalObject : public NoCopy
{
public:
    /** The shapes a "shape" attribute can name. */
    enum ShapeKind
    {
        SHAPE_NONE = 0,
        SHAPE_CONE_Y = 1,
        SHAPE_CONE_X = 2,
        SHAPE_CONE_Z = 3,
        SHAPE_CYLINDER_Y = 4,
        SHAPE_CYLINDER_X = 5,
        SHAPE_CYLINDER_Z = 6,
        SHAPE_BOX = 7,
        SHAPE_SPHERE = 8,
        SHAPE_EXACT = 9
    };

    /** The settings read from the object's scene element. */
    struct Settings
    {
        Settings() = default;
        /** Reads "mass", "radius", "shape", "reset", "explode", "flatten" and "reset-when-below".
         *  An unknown or missing shape is reported and stays SHAPE_NONE. */
        explicit Settings(const XMLNode& xml_node);

        float m_mass = 1.0f;
        /** Negative: computed from the model. */
        float m_radius = -1.0f;
        ShapeKind m_body_type = SHAPE_NONE;
        /** A kart touching the object is rescued. */
        bool m_crash_reset = false;
        /** A kart touching the object explodes. */
        bool m_explode_kart = false;
        /** A kart touching the object is squashed. */
        bool m_flatten_kart = false;
        /** The object goes back to its start when it falls below m_reset_height. */
        bool m_reset_when_too_low = false;
        float m_reset_height = 0.0f;
    };

    /** The shape kind of a "shape" value; SHAPE_NONE for an unknown one. */
    static ShapeKind shapeFromName(const std::string& name);

    /** Reads the settings from the element and creates the object (dynamic or kinematic). */
    static PhysicalObject* fromXML(bool is_dynamic, const XMLNode& xml_node, TrackObject* object);

    /** Builds the body from the track object's model and adds it to the running world's physics,
     *  which must exist while the object lives. */
    PhysicalObject(bool is_dynamic, const Settings& settings, TrackObject* object);
    virtual ~PhysicalObject();

    /** Puts the body back at its start with no velocity (a soccer ball after a goal). */
    virtual void reset();
    /** An explosion near the object: a dynamic body is pushed away from it. */
    virtual void handleExplosion(const Vec3& pos, bool direct_hit);

    /** Follows the track object (kinematic bodies): the motion state takes the position and the
     *  rotation in degrees (the engine's Euler convention); the body is not touched. */
    void move(const Vec3& xyz, const irr::core::vector3df& hpr);
    /** A dynamic body moves its track object's graphics (after the reset-height check). */
    void update(float dt);
    /** The object touched the track: a soccer ball touching a "push-soccer" surface is pushed
     *  along the normal; nothing otherwise. */
    virtual void hit(const Material* material, const Vec3& normal);
    /** Whether the track object is the ball of a soccer field. */
    virtual bool isSoccerBall() const;

    bool isCrashReset() const { return m_crash_reset; }
    bool isExplodeKartObject() const { return m_explode_kart; }
    bool isFlattenKartObject() const { return m_flatten_kart; }
    bool isDynamic() const { return m_is_dynamic; }
    ShapeKind getBodyType() const { return m_body_type; }
    float getMass() const { return m_mass; }
    float getRadius() const { return m_radius; }
    bool isResetWhenTooLow() const { return m_reset_when_too_low; }
    float getResetHeight() const { return m_reset_height; }
    /** Minus the centre of the model's bounding box, in model coordinates. */
    const Vec3& getGraphicalOffset() const { return m_graphical_offset; }
    const btTransform& getInitialTransform() const { return m_init_pos; }
    /** The body, or null when none could be built (an exact shape without mesh). */
    btRigidBody* getBody() const { return m_body; }
    btCollisionShape* getShape() const { return m_shape; }
    /** The triangles of an exact shape, or null. */
    const TriangleMesh* getTriangleMesh() const { return m_triangle_mesh; }
    TrackObject* getTrackObject() const { return m_object; }
    UserPointer* getUserPointer() { return &m_user_pointer; }

protected:
    /** Settings only, without track object or body: for stand-ins that bring their own body. */
    explicit PhysicalObject(const Settings& settings);

private:
    /** Builds shape, motion state and body and adds the body to the physics world. */
    void init();
    /** The triangles of the track object's mesh node as the shape; false (with a warning) when
     *  the node has no mesh. */
    bool createExactShape(irr::scene::ISceneNode* node);
    void copySettings(const Settings& settings);

    Vec3 m_init_xyz;
    Vec3 m_init_hpr;
    Vec3 m_init_scale;
    TrackObject* m_object = nullptr;
    ShapeKind m_body_type = SHAPE_NONE;
    float m_mass = 1.0f;
    float m_radius = -1.0f;
    bool m_crash_reset = false;
    bool m_explode_kart = false;
    bool m_flatten_kart = false;
    bool m_reset_when_too_low = false;
    float m_reset_height = 0.0f;
    bool m_is_dynamic = false;
    btCollisionShape* m_shape = nullptr;
    TriangleMesh* m_triangle_mesh = nullptr;
    btDefaultMotionState* m_motion_state = nullptr;
    btRigidBody* m_body = nullptr;
    /** The physics world the body was added to, or null. */
    btDiscreteDynamicsWorld* m_physics_world = nullptr;
    UserPointer m_user_pointer;
    btTransform m_init_pos;
    Vec3 m_graphical_offset;
};
