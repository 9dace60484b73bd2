// Moveable: a game object with a rigid body and a scene node (not built yet: body, node and tag).
#pragma once

#include "physics/user_pointer.hpp"
#include "utils/no_copy.hpp"
#include "utils/vec3.hpp"

#include <LinearMath/btTransform.h>
#include <irrlicht.h>

class btRigidBody;

/** The base of everything that moves under physics and is shown in the scene (karts and
 *  projectiles). Not built yet: holds the rigid body, the scene node and the physics tag, and
 *  derives the velocity from the body. The body is not owned here yet: its creator keeps it. */
class Moveable : public NoCopy
{
public:
    Moveable() = default;
    virtual ~Moveable() = default;

    btRigidBody* getBody() const { return m_body; }
    irr::scene::ISceneNode* getNode() const { return m_node; }
    void setNode(irr::scene::ISceneNode* node) { m_node = node; }
    /** The body's world transform; without a body the one last set (identity at first). */
    btTransform getTrans() const;
    /** Sets the transform, of the body when there is one. */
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
    /** The body's linear velocity in world coordinates (zero without a body). */
    Vec3 getVelocity() const;
    /** The linear velocity in the object's own frame: x right, y up, z forward. */
    Vec3 getVelocityLC() const;
    /** Heading, pitch and roll of the body's rotation in radians. */
    float getHeading() const;
    float getPitch() const;
    float getRoll() const;
    UserPointer* getUserPointer() { return &m_user_pointer; }

protected:
    btRigidBody* m_body = nullptr;
    irr::scene::ISceneNode* m_node = nullptr;
    UserPointer m_user_pointer;
    /** The transform of an object without a body. */
    btTransform m_transform = btTransform::getIdentity();
};
