// Moveable: a game object with a rigid body and a scene node (karts and projectiles).
#pragma once

#include "physics/user_pointer.hpp"
#include "utils/no_copy.hpp"
#include "utils/vec3.hpp"

#include <LinearMath/btQuaternion.h>
#include <LinearMath/btTransform.h>
#include <irrlicht.h>

class btCollisionShape;
class btRigidBody;
class KartMotionState;

/** The base of everything that moves under physics and is shown in the scene (karts and
 *  projectiles): one scene node, one rigid body with its motion state, and the physics tag.
 *  Once per frame `update` reads the body's transform back from the motion state and moves the
 *  node there.
 *
 *  A body made by `createBody` is owned and deleted with the object; a derived class that sets
 *  `m_body` to a body of its own keeps ownership of it. */
class Moveable : public NoCopy
{
public:
    Moveable() = default;
    /** Deletes an owned body and the motion state, removes the node from the scene and the mesh
     *  from the engine's mesh cache (each only when set). */
    virtual ~Moveable();

    /** The body's linear velocity in world coordinates (zero without a body). */
    virtual Vec3 getVelocity() const;
    virtual void setVelocity(const btVector3& v);
    /** Debug fly mode: gravity turned up and a push upwards. */
    virtual void flyUp();
    /** Debug fly mode: a push downwards. */
    virtual void flyDown();
    /** Gravity back to that of the current track. */
    virtual void stopFlying();
    /** Places the node at the transform's origin plus `offset_xyz`, turned by the transform's
     *  rotation times `rotation`. */
    virtual void updateGraphics(float dt, const Vec3& offset_xyz, const btQuaternion& rotation);
    /** Body and node back to the stored transform, velocities zero, node visible. */
    virtual void reset();
    /** Reads the body's transform from the motion state (dynamic bodies only) and moves the node. */
    virtual void update(float dt);

    btRigidBody* getBody() const { return m_body; }
    KartMotionState* getMotionState() const { return m_motion_state; }
    irr::scene::ISceneNode* getNode() const { return m_node; }
    void setNode(irr::scene::ISceneNode* node) { m_node = node; }
    /** The body's world transform; without a body the one last set (identity at first). */
    btTransform getTrans() const;
    /** Stores the transform and hands it to the body and its motion state. */
    void setTrans(const btTransform& t);
    /** The position: the origin of the transform. */
    Vec3 getXYZ() const { return Vec3(getTrans().getOrigin()); }
    /** Moves the object to a position, keeping its rotation. */
    void setXYZ(const Vec3& xyz)
    {
        btTransform t = getTrans();
        t.setOrigin(xyz);
        setTrans(t);
    }
    /** The linear velocity in the object's own frame: x right, y up, z forward. */
    Vec3 getVelocityLC() const;
    /** Heading, pitch and roll of the body's rotation in radians. */
    float getHeading() const;
    float getPitch() const;
    float getRoll() const;
    UserPointer* getUserPointer() { return &m_user_pointer; }

    /** Heading, pitch and roll of a basis (rows b[0], b[1], b[2]): heading -atan2(b[2][0], b[0][0]),
     *  pitch atan2(b[2][1], |b[1][1]|), roll atan2(b[0][1], b[1][1]). */
    static float headingOf(const btMatrix3x3& b);
    static float pitchOf(const btMatrix3x3& b);
    static float rollOf(const btMatrix3x3& b);

protected:
    /** Creates the owned body and its motion state at `trans` with the shape; mass 0 makes it
     *  kinematic. Every other setting is the physics library's default except the restitution.
     *  The body is not added to the physics world here. */
    void createBody(float mass, btTransform& trans, btCollisionShape* shape, float restitution);

    btRigidBody* m_body = nullptr;
    KartMotionState* m_motion_state = nullptr;
    irr::scene::ISceneNode* m_node = nullptr;
    irr::scene::IMesh* m_mesh = nullptr;
    UserPointer m_user_pointer;
    /** The node was made for this object and is removed from the scene with it. */
    bool m_owns_node = false;
    /** The last known transform; also that of an object without a body. */
    btTransform m_transform = btTransform::getIdentity();

private:
    /** The body was made by createBody and is deleted here. */
    bool m_owns_body = false;
};
