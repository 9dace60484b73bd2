// btKart: the ray-cast vehicle that carries a kart: wheels, suspension, friction and timed pushes.
#pragma once

#include "utils/vec3.hpp"

#include <BulletDynamics/Dynamics/btActionInterface.h>
#include <BulletDynamics/Vehicle/btWheelInfo.h>
#include <LinearMath/btAlignedObjectArray.h>

class AbstractKart;
class btRigidBody;
struct btVehicleRaycaster;

/** The vehicle of a kart, an action of the physics world run once per fixed sub-step.
 *
 *  The chassis is one rigid body; each wheel is a ray cast down from a hard point on the
 *  chassis. A hit gives the contact point and normal and the suspension length; a spring and
 *  damper turn the suspension length into an upward impulse, and the friction step turns engine
 *  force, brakes, steering and side slip into forward and side impulses, limited by the tyre grip.
 *  On top of that: a ray that covers the whole suspension travel, a pull towards the track for
 *  wheels without contact, an optional progressive spring, a speed-dependent downward impulse,
 *  timed central impulses and timed rotations started by crashes, pushes and skidding, an instant
 *  speed change for zippers, and two visual rays from the drawn chassis that tell the skid marks
 *  where the rear wheels touch the ground.
 *
 *  The kart adds four wheels: front right, front left, rear right, rear left (axle pairs (0, 1)
 *  and (2, 3), the rear wheels 2 and 3). A vehicle without four wheels, on a chassis without
 *  mass, or whose chassis state is not finite, is refused with a message and not simulated. */
class btKart : public btActionInterface
{
public:
    /** The suspension and tyre values of one wheel. */
    struct btVehicleTuning
    {
        btScalar m_suspensionStiffness = 5.88f;
        btScalar m_suspensionCompression = 0.83f;
        btScalar m_suspensionDamping = 0.88f;
        btScalar m_maxSuspensionTravelCm = 500.0f;
        btScalar m_frictionSlip = 10.5f;
        btScalar m_maxSuspensionForce = 6000.0f;
    };

    /** The grip record of one wheel against the ground for rolling friction. */
    struct btWheelContactPoint
    {
        btWheelContactPoint(btRigidBody* chassis, btRigidBody* ground, const btVector3& contact_point,
                            const btVector3& friction_direction, btScalar max_impulse);
        btRigidBody* m_body0;
        btRigidBody* m_body1;
        btVector3 m_frictionPositionWorld;
        btVector3 m_frictionDirectionWorld;
        btScalar m_jacDiagABInv;
        btScalar m_maxImpulse;
    };

    btKart(btRigidBody* chassis, btVehicleRaycaster* raycaster, AbstractKart* kart);
    ~btKart() override = default;

    /** Adds a wheel (geometry in chassis space) and returns it. */
    btWheelInfo& addWheel(const btVector3& connection_point, const btVector3& wheel_direction,
                          const btVector3& wheel_axle, btScalar suspension_rest_length, btScalar wheel_radius,
                          const btVehicleTuning& tuning, bool is_front_wheel);
    /** Back to rest: suspensions, rotations, zipper, pushes and visual rays cleared; brakes 5. */
    void reset();

    /** The world's call once per fixed sub-step. */
    void updateAction(btCollisionWorld* world, btScalar step) override;
    /** Wheel axles, wheel-to-contact lines and the rear visual rays. */
    void debugDraw(btIDebugDraw* debug_drawer) override;
    /** One vehicle step. */
    virtual void updateVehicle(btScalar step);
    /** Turns the wheel contacts into forward and side impulses. */
    virtual void updateFriction(btScalar step);

    /** The hit distance along wheel `index`'s suspension ray, -1 without a hit. */
    btScalar rayCast(unsigned int index);
    void updateSuspension(btScalar step);
    void updateWheelTransformsWS(btWheelInfo& wheel, bool interpolated = true);
    void updateWheelTransform(int index, bool interpolated = true);
    /** The impulse along the contact's direction that stops the relative motion there,
     *  limited to the contact's maximum impulse. */
    static btScalar calcRollingFriction(btWheelContactPoint& contact_point);

    const btTransform& getWheelTransformWS(int index) const { return m_wheelInfo[index].m_worldTransform; }
    btWheelInfo& getWheelInfo(int index) { return m_wheelInfo[index]; }
    const btWheelInfo& getWheelInfo(int index) const { return m_wheelInfo[index]; }
    int getNumWheels() const { return m_wheelInfo.size(); }
    const btTransform& getChassisWorldTransform() const;
    btRigidBody* getRigidBody() const { return m_chassisBody; }

    void setSteeringValue(btScalar steering, int wheel);
    btScalar getSteeringValue(int wheel) const { return m_wheelInfo[wheel].m_steering; }
    void applyEngineForce(btScalar force, int wheel);
    void setAllBrakes(btScalar brake);
    void setSliding(bool active) { m_allow_sliding = active; }
    /** The next friction step brings the kart to `speed` at once (zipper). */
    void instantSpeedIncreaseTo(float speed);
    /** Scales the chassis velocity down to length `max_speed`, keeping its direction. */
    void capSpeed(float max_speed);

    /** Starts a central impulse of `impulse` per second for `time` seconds; ignored while one
     *  still runs. */
    void startTimedImpulse(float time, const btVector3& impulse);
    /** Seconds left of the running timed impulse, 0 when none runs. */
    float getTimedImpulseTimeLeft() const { return m_timed_impulse_time; }
    const Vec3& getTimedImpulse() const { return m_timed_impulse; }
    /** Rotates the chassis by `rotation` (x pitch, y yaw, z roll, radians) over `time` seconds;
     *  replaces a running rotation. */
    void startTimedRotation(float time, const btVector3& rotation);
    float getTimedRotationTimeLeft() const { return m_timed_rotation_time; }

    /** Extra yaw of the drawn chassis for the visual rays (radians). */
    void setVisualYaw(float angle) { m_visual_rotation = angle; }
    int getWheelsOnGroundCount() const { return m_num_wheels_on_ground; }
    /** Both rear visual rays hit during the last step. */
    bool visualRaysOnGround() const { return m_visual_wheels_touch_ground; }
    /** 0 and 1: the start points of the visual rays of wheels 2 and 3; 2 and 3: their hits. */
    const Vec3& getVisualRayPoint(int index) const { return m_visual_contact_point[index]; }

    /** The one static body of mass 0 that stands for the ground in wheel contacts. */
    static btRigidBody& getFixedBody();

private:
    /** Whether the vehicle can be simulated; logs the reason once when it cannot. */
    bool canSimulate();
    /** Refuses a value that is not finite, with a message naming the operation. */
    static bool isUsable(float value, const char* operation);

    btRigidBody* m_chassisBody;
    btVehicleRaycaster* m_vehicleRaycaster;
    AbstractKart* m_kart;
    btAlignedObjectArray<btWheelInfo> m_wheelInfo;
    btAlignedObjectArray<btVector3> m_forwardWS;
    btAlignedObjectArray<btVector3> m_axle;
    btAlignedObjectArray<btScalar> m_forwardImpulse;
    btAlignedObjectArray<btScalar> m_sideImpulse;
    int m_indexRightAxis = 0;
    int m_indexUpAxis = 1;
    int m_indexForwardAxis = 2;

    bool m_zipper_active = false;
    float m_zipper_velocity = 0.0f;
    bool m_allow_sliding = false;
    Vec3 m_timed_impulse;
    float m_timed_impulse_time = 0.0f;
    Vec3 m_timed_rotation;
    float m_timed_rotation_time = 0.0f;
    int m_num_wheels_on_ground = 0;
    float m_visual_rotation = 0.0f;
    bool m_visual_wheels_touch_ground = false;
    btAlignedObjectArray<Vec3> m_visual_contact_point;
    /** The reason the vehicle was last refused, so that it is logged once. */
    const char* m_refused = nullptr;
};
