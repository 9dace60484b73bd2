// btKart: the ray-cast vehicle that carries a kart (the timed impulses and rotations so far).
#pragma once

#include "utils/vec3.hpp"

#include <BulletDynamics/Dynamics/btActionInterface.h>

class AbstractKart;
class btRigidBody;
class btVehicleRaycaster;

/** The vehicle of a kart, an action of the physics world run once per fixed sub-step. So far it
 *  carries the timed central impulses (crashes, kart-kart pushes) and the timed rotations
 *  (skidding) that other parts of the game start; the wheels come with the vehicle model. */
class btKart : public btActionInterface
{
public:
    btKart(btRigidBody* chassis, btVehicleRaycaster* raycaster, AbstractKart* kart);
    ~btKart() override = default;

    /** The world's call once per fixed sub-step. */
    void updateAction(btCollisionWorld* world, btScalar step) override;
    void debugDraw(btIDebugDraw* debug_drawer) override;
    /** One vehicle step. */
    virtual void updateVehicle(btScalar step);

    /** Stops the timed impulse and rotation. */
    void reset();

    /** Starts a central impulse of `impulse` per second for `time` seconds; ignored while one
     *  still runs. */
    void startTimedImpulse(float time, const btVector3& impulse);
    /** Seconds left of the running timed impulse, 0 when none runs. */
    float getTimedImpulseTimeLeft() const { return m_timed_impulse_time; }
    /** The impulse per second of the running timed impulse. */
    const Vec3& getTimedImpulse() const { return m_timed_impulse; }
    /** Rotates the chassis by `rotation` (x pitch, y yaw, z roll, radians) over `time` seconds;
     *  replaces a running rotation. */
    void startTimedRotation(float time, const btVector3& rotation);
    float getTimedRotationTimeLeft() const { return m_timed_rotation_time; }

    btRigidBody* getChassisBody() const { return m_chassis_body; }

private:
    btRigidBody* m_chassis_body;
    btVehicleRaycaster* m_vehicle_raycaster;
    AbstractKart* m_kart;
    Vec3 m_timed_impulse;
    float m_timed_impulse_time = 0.0f;
    Vec3 m_timed_rotation;
    float m_timed_rotation_time = 0.0f;
};
