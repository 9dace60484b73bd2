// btKart: the ray-cast vehicle that carries a kart: wheels, suspension, friction and timed pushes.
#include "physics/bt_kart.hpp"

#include "karts/abstract_kart.hpp"
#include "karts/kart_properties.hpp"
#include "utils/log.hpp"

#include <BulletDynamics/ConstraintSolver/btContactConstraint.h>
#include <BulletDynamics/Dynamics/btRigidBody.h>
#include <BulletDynamics/Vehicle/btVehicleRaycaster.h>
#include <LinearMath/btIDebugDraw.h>
#include <LinearMath/btMotionState.h>

#include <algorithm>
#include <cmath>

namespace
{
bool isFinite(const btVector3& v)
{
    return std::isfinite(v.x()) && std::isfinite(v.y()) && std::isfinite(v.z());
}
} // namespace

// One body shared by the wheels of every kart as the ground they stand on. Mass 0 gives it an
// inverse mass of 0, so it adds nothing to the friction denominators and takes no impulse in
// updateFriction.
btRigidBody& btKart::getFixedBody()
{
    static btRigidBody fixed(0, nullptr, nullptr);
    fixed.setMassProps(0, btVector3(0, 0, 0));
    return fixed;
}

// Prepares the impulse needed per unit of relative speed along the friction direction. For a
// chassis of mass 200 whose centre lies on the line of friction, k is 0.005; the fixed ground adds
// 0, so the result is 200.
btKart::btWheelContactPoint::btWheelContactPoint(btRigidBody* chassis, btRigidBody* ground,
                                                 const btVector3& contact_point,
                                                 const btVector3& friction_direction, btScalar max_impulse)
    : m_body0(chassis), m_body1(ground), m_frictionPositionWorld(contact_point),
      m_frictionDirectionWorld(friction_direction), m_maxImpulse(max_impulse)
{
    // k = inverse mass + direction . ((inverse world inertia x (r x direction)) x r) per body.
    auto k = [&](const btRigidBody* body)
    {
        const btVector3 r = contact_point - body->getCenterOfMassPosition();
        const btVector3 c = r.cross(friction_direction);
        const btVector3 vec = (body->getInvInertiaTensorWorld() * c).cross(r);
        return body->getInvMass() + friction_direction.dot(vec);
    };
    // Two immovable bodies give a sum of 0; the factor 0 then makes the friction impulse 0 instead
    // of dividing by zero.
    const btScalar denominator = k(chassis) + k(ground);
    m_jacDiagABInv = denominator > 0 ? btScalar(1) / denominator : btScalar(0);
}

// Finds the impulse that would stop the chassis relative to the ground along the friction
// direction, then limits it to the maximum either way. At 2 m/s with a factor of 200 that is -400,
// cut to -5 by a maximum of 5. A maximum of 0, an unbraked wheel, gives 0, so the wheel rolls
// freely.
btScalar btKart::calcRollingFriction(btWheelContactPoint& contact_point)
{
    const btVector3& point = contact_point.m_frictionPositionWorld;
    const btVector3 rel0 = point - contact_point.m_body0->getCenterOfMassPosition();
    const btVector3 rel1 = point - contact_point.m_body1->getCenterOfMassPosition();
    const btVector3 velocity = contact_point.m_body0->getVelocityInLocalPoint(rel0) -
                               contact_point.m_body1->getVelocityInLocalPoint(rel1);
    const btScalar relative = contact_point.m_frictionDirectionWorld.dot(velocity);
    btScalar impulse = -relative * contact_point.m_jacDiagABInv;
    impulse = std::min(impulse, contact_point.m_maxImpulse);
    impulse = std::max(impulse, -contact_point.m_maxImpulse);
    return impulse;
}

// ----------------------------------------------------------------------------------------------
btKart::btKart(btRigidBody* chassis, btVehicleRaycaster* raycaster, AbstractKart* kart)
    : m_chassisBody(chassis), m_vehicleRaycaster(raycaster), m_kart(kart)
{
}

// The order of the calls fixes each wheel's role: 0 and 1 form one axle, 2 and 3 the rear one. The
// returned reference points into the wheel array, so adding another wheel can invalidate it.
btWheelInfo& btKart::addWheel(const btVector3& connection_point, const btVector3& wheel_direction,
                              const btVector3& wheel_axle, btScalar suspension_rest_length,
                              btScalar wheel_radius, const btVehicleTuning& tuning, bool is_front_wheel)
{
    btWheelInfoConstructionInfo ci;
    ci.m_chassisConnectionCS = connection_point;
    ci.m_wheelDirectionCS = wheel_direction;
    ci.m_wheelAxleCS = wheel_axle;
    ci.m_suspensionRestLength = suspension_rest_length;
    ci.m_wheelRadius = wheel_radius;
    ci.m_suspensionStiffness = tuning.m_suspensionStiffness;
    ci.m_wheelsDampingCompression = tuning.m_suspensionCompression;
    ci.m_wheelsDampingRelaxation = tuning.m_suspensionDamping;
    ci.m_frictionSlip = tuning.m_frictionSlip;
    ci.m_bIsFrontWheel = is_front_wheel;
    ci.m_maxSuspensionTravelCm = tuning.m_maxSuspensionTravelCm;
    ci.m_maxSuspensionForce = tuning.m_maxSuspensionForce;

    // The library's record leaves its ray-cast state and transform unset: start them at rest.
    btWheelInfo info(ci);
    info.m_raycastInfo.m_contactNormalWS = -wheel_direction;
    info.m_raycastInfo.m_contactPointWS.setValue(0, 0, 0);
    info.m_raycastInfo.m_suspensionLength = suspension_rest_length;
    info.m_raycastInfo.m_hardPointWS.setValue(0, 0, 0);
    info.m_raycastInfo.m_wheelDirectionWS = wheel_direction;
    info.m_raycastInfo.m_wheelAxleWS = wheel_axle;
    info.m_raycastInfo.m_isInContact = false;
    info.m_raycastInfo.m_groundObject = nullptr;
    info.m_worldTransform.setIdentity();
    info.m_clippedInvContactDotSuspension = 1;
    info.m_suspensionRelativeVelocity = 0;
    info.m_wheelsSuspensionForce = 0;
    info.m_skidInfo = 1;
    info.m_clientInfo = nullptr;
    m_wheelInfo.push_back(info);
    btWheelInfo& wheel = m_wheelInfo[m_wheelInfo.size() - 1];
    // Grows with the wheels, but the entries do not belong to one wheel each: rayCast keeps the
    // starts of the two rear visual rays in 0 and 1 and their ends in 2 and 3.
    m_visual_contact_point.push_back(Vec3());

    updateWheelTransformsWS(wheel, false);
    updateWheelTransform(getNumWheels() - 1, false);

    // Working arrays of updateFriction, indexed like the wheels, so they must have the same size.
    const int n = getNumWheels();
    m_forwardWS.resize(n);
    m_axle.resize(n);
    m_forwardImpulse.resize(n);
    m_sideImpulse.resize(n);
    return wheel;
}

void btKart::reset()
{
    for (int i = 0; i < getNumWheels(); i++)
    {
        btWheelInfo& wheel = m_wheelInfo[i];
        // Length and rotation are cleared before the transform is rebuilt, because the transform
        // is computed from both.
        wheel.m_raycastInfo.m_suspensionLength = 0;
        wheel.m_rotation = 0;
        updateWheelTransform(i, true);
    }
    m_zipper_active = false;
    m_zipper_velocity = 0;
    m_allow_sliding = false;
    m_num_wheels_on_ground = 0;
    m_timed_impulse = Vec3();
    m_timed_impulse_time = 0;
    m_timed_rotation = Vec3();
    m_timed_rotation_time = 0;
    m_visual_rotation = 0;
    m_visual_wheels_touch_ground = false;
    // The brake stays on until the next setAllBrakes, so a kart without engine force is held where
    // it was put.
    setAllBrakes(5.0f);
}

const btTransform& btKart::getChassisWorldTransform() const
{
    return m_chassisBody->getCenterOfMassTransform();
}

// ----------------------------------------------------------------------------------------------
void btKart::updateWheelTransformsWS(btWheelInfo& wheel, bool interpolated)
{
    // Recomputing the position drops the contact. A call between rayCast and the suspension would
    // make the wheel count as airborne, which is why updateVehicle refreshes the transforms before
    // it casts the rays.
    wheel.m_raycastInfo.m_isInContact = false;
    btTransform chassis_trans = getChassisWorldTransform();
    // The motion state holds the pose used for drawing, which can differ from the physics pose.
    // Without a motion state the physics pose is kept.
    if (interpolated && m_chassisBody->getMotionState())
        m_chassisBody->getMotionState()->getWorldTransform(chassis_trans);
    wheel.m_raycastInfo.m_hardPointWS = chassis_trans(wheel.m_chassisConnectionPointCS);
    wheel.m_raycastInfo.m_wheelDirectionWS = chassis_trans.getBasis() * wheel.m_wheelDirectionCS;
    wheel.m_raycastInfo.m_wheelAxleWS = chassis_trans.getBasis() * wheel.m_wheelAxleCS;
}

void btKart::updateWheelTransform(int index, bool interpolated)
{
    btWheelInfo& wheel = m_wheelInfo[index];
    updateWheelTransformsWS(wheel, interpolated);
    const btVector3 up = -wheel.m_raycastInfo.m_wheelDirectionWS;
    const btVector3& right = wheel.m_raycastInfo.m_wheelAxleWS;
    // With up along +y and an axle along -x, forward comes out as +z.
    btVector3 fwd = up.cross(right);
    fwd = fwd.normalize();

    const btQuaternion steering_orn(up, wheel.m_steering);
    const btMatrix3x3 steering_mat(steering_orn);
    const btQuaternion rotating_orn(right, -wheel.m_rotation);
    const btMatrix3x3 rotating_mat(rotating_orn);
    const btMatrix3x3 basis(right[0], fwd[0], up[0], right[1], fwd[1], up[1], right[2], fwd[2], up[2]);

    // The wheel first rolls about its axle, then steers about the up direction. Rolling leaves the
    // axle where it is, so the axle column carries just the steering; updateFriction reads it from
    // here, and that is how a steering angle comes to turn the kart.
    wheel.m_worldTransform.setBasis(steering_mat * rotating_mat * basis);
    // During updateVehicle the suspension length is still that of the previous step, as the new
    // ray has not been cast yet.
    wheel.m_worldTransform.setOrigin(wheel.m_raycastInfo.m_hardPointWS +
                                     wheel.m_raycastInfo.m_wheelDirectionWS *
                                         wheel.m_raycastInfo.m_suspensionLength);
}

// ----------------------------------------------------------------------------------------------
btScalar btKart::rayCast(unsigned int index)
{
    // Returns the distance from the hard point to the ground, or -1 on a miss. updateVehicle
    // ignores the result and works with what is stored in the wheel.
    btWheelInfo& wheel = m_wheelInfo[index];

    // The rays must not hit the kart's own body.
    btBroadphaseProxy* proxy = m_chassisBody->getBroadphaseHandle();
    // A group of 0 matches no filter mask. It stays in force for both casts below and is restored
    // at the end, so an early return in between would leave the chassis out of collisions.
    const int old_group = proxy ? proxy->m_collisionFilterGroup : 0;
    if (proxy)
        proxy->m_collisionFilterGroup = 0;

    updateWheelTransformsWS(wheel, false);

    btScalar depth = -1;
    // The travel is given in centimetres. A rest length of 0.3, a radius of 0.25 and a travel of
    // 20 make a ray of 0.3 + 0.25 + 0.2 = 0.75.
    const btScalar travel = wheel.m_maxSuspensionTravelCm * btScalar(0.01);
    const btScalar ray_length = wheel.getSuspensionRestLength() + wheel.m_wheelsRadius + travel;
    const btVector3 ray_vector = wheel.m_raycastInfo.m_wheelDirectionWS * ray_length;
    const btVector3& source = wheel.m_raycastInfo.m_hardPointWS;
    // The end of the ray doubles as the contact point. After a miss it stays there, and
    // updateVehicle applies the pull towards the track at this point.
    wheel.m_raycastInfo.m_contactPointWS = source + ray_vector;
    const btVector3& target = wheel.m_raycastInfo.m_contactPointWS;
    wheel.m_raycastInfo.m_groundObject = nullptr;

    btVehicleRaycaster::btVehicleRaycasterResult result;
    void* object = m_vehicleRaycaster ? m_vehicleRaycaster->castRay(source, target, result) : nullptr;
    if (object)
    {
        depth = ray_length * result.m_distFraction;
        wheel.m_raycastInfo.m_contactNormalWS = result.m_hitNormalInWorld;
        wheel.m_raycastInfo.m_contactNormalWS.normalize();
        wheel.m_raycastInfo.m_isInContact = true;
        // Whatever the ray hit is replaced by the fixed body, so the wheels treat it as immovable
        // and do not push it.
        wheel.m_raycastInfo.m_groundObject = &getFixedBody();

        // With the ray of 0.75 above, a hit at fraction 0.6 gives a depth of 0.45 and a length of
        // 0.2, inside the range 0.1 to 0.5. A hit at 0.4 gives 0.05, which is raised to 0.1.
        wheel.m_raycastInfo.m_suspensionLength = depth - wheel.m_wheelsRadius;
        const btScalar min_length = wheel.getSuspensionRestLength() - travel;
        const btScalar max_length = wheel.getSuspensionRestLength() + travel;
        wheel.m_raycastInfo.m_suspensionLength =
            std::clamp(wheel.m_raycastInfo.m_suspensionLength, min_length, max_length);
        wheel.m_raycastInfo.m_contactPointWS = result.m_hitPointInWorld;

        // This is -1 when the wheel stands squarely on the ground and nears 0 as the ground turns
        // parallel to the suspension. Its negated inverse scales the spring force: 1 on flat
        // ground, 2 at a tilt of 60 degrees, and held at 10 from -0.1 on, where it would grow
        // without bound.
        const btScalar denominator =
            wheel.m_raycastInfo.m_contactNormalWS.dot(wheel.m_raycastInfo.m_wheelDirectionWS);
        const btVector3 rel_pos =
            wheel.m_raycastInfo.m_contactPointWS - m_chassisBody->getCenterOfMassPosition();
        const btVector3 chassis_velocity = m_chassisBody->getVelocityInLocalPoint(rel_pos);
        const btScalar projected = wheel.m_raycastInfo.m_contactNormalWS.dot(chassis_velocity);
        if (denominator >= btScalar(-0.1))
        {
            // The ground is almost parallel to the suspension.
            wheel.m_suspensionRelativeVelocity = 0;
            wheel.m_clippedInvContactDotSuspension = btScalar(1) / btScalar(0.1);
        }
        else
        {
            const btScalar inverse = btScalar(-1) / denominator;
            // Negative while the chassis approaches the ground: sinking at 2 m/s onto flat ground
            // gives -2, and updateSuspension then picks the compression damping.
            wheel.m_suspensionRelativeVelocity = projected * inverse;
            wheel.m_clippedInvContactDotSuspension = inverse;
        }
    }
    else
    {
        depth = -1;
        wheel.m_raycastInfo.m_suspensionLength = wheel.getSuspensionRestLength();
        wheel.m_suspensionRelativeVelocity = 0;
        // The normal points against the wheel direction, so the negative force that
        // updateSuspension sets for an airborne wheel acts along the wheel direction, away from
        // the chassis.
        wheel.m_raycastInfo.m_contactNormalWS = -wheel.m_raycastInfo.m_wheelDirectionWS;
        wheel.m_clippedInvContactDotSuspension = 1;
    }

    // The rear wheels also cast from the drawn chassis, turned by the visual yaw, for the skid marks.
    if ((index == 2 || index == 3) && m_kart && m_vehicleRaycaster)
    {
        btTransform chassis_trans;
        if (m_chassisBody->getMotionState())
            m_chassisBody->getMotionState()->getWorldTransform(chassis_trans);
        else
            chassis_trans = m_chassisBody->getCenterOfMassTransform();
        // Multiplied on the right, the yaw turns about the kart's own up axis, not the world's.
        const btQuaternion yaw(btVector3(0, 1, 0), m_visual_rotation);
        chassis_trans.setRotation(chassis_trans.getRotation() * yaw);

        Vec3 start = m_kart->getWheelGraphicsPosition(index);
        start.setZ(start.getZ() * 0.9f);
        const btVector3 visual_from = chassis_trans(start);
        const btVector3 visual_to = visual_from + ray_vector;
        btVehicleRaycaster::btVehicleRaycasterResult visual_result;
        void* visual_object = m_vehicleRaycaster->castRay(visual_from, visual_to, visual_result);
        // Wheel 2 fills entries 0 and 2, wheel 3 entries 1 and 3; debugDraw joins them in these
        // pairs.
        m_visual_contact_point[index - 2] = visual_from;
        m_visual_contact_point[index] = visual_result.m_hitPointInWorld;
        // updateVehicle sets the flag before the casts, so one rear wheel without ground is enough
        // to clear it.
        if (!visual_object)
            m_visual_wheels_touch_ground = false;
    }

    if (proxy)
        proxy->m_collisionFilterGroup = old_group;
    return depth;
}

// ----------------------------------------------------------------------------------------------
bool btKart::isUsable(float value, const char* operation)
{
    // Infinity is refused as well as NaN. The setters then keep their previous value, since a bad
    // one would spread through the impulses into the chassis velocity.
    if (std::isfinite(value))
        return true;
    Log::error("btKart", "%s: refusing a value that is not a number.", operation);
    return false;
}

// Guards what the step takes for granted: wheel pairs and rear wheels at fixed indices, a chassis
// mass to divide by, and finite motion.
bool btKart::canSimulate()
{
    const char* reason = nullptr;
    if (getNumWheels() != 4)
        reason = "a kart vehicle needs exactly four wheels";
    else if (m_chassisBody->getInvMass() == 0)
        reason = "the chassis has no mass";
    else if (!isFinite(m_chassisBody->getCenterOfMassPosition()) ||
             !isFinite(m_chassisBody->getLinearVelocity()) || !isFinite(m_chassisBody->getAngularVelocity()))
        reason = "the chassis position or velocity is not a number";
    // The pointers are compared, not the texts, so a lasting fault is logged once and not every
    // step. Reasons must therefore stay string literals. A good step stores null, after which the
    // same fault is logged again.
    if (reason && reason != m_refused)
        Log::error("btKart", "Not simulating the vehicle: %s.", reason);
    m_refused = reason;
    return reason == nullptr;
}

// Bullet calls this for a registered action in each simulation step, after the bodies have been
// moved.
void btKart::updateAction(btCollisionWorld*, btScalar step)
{
    updateVehicle(step);
}

// The stages feed each other: the rays find the ground, the suspension turns their lengths into
// loads, and friction uses these loads as its limit of grip. The timed pushes come last, because
// friction must still see their remaining time.
void btKart::updateVehicle(btScalar step)
{
    if (!canSimulate())
        return;

    // Friction takes the steered axle from this transform; rayCast refreshes just the ray's part
    // of the wheel.
    for (int i = 0; i < getNumWheels(); i++)
        updateWheelTransform(i, false);

    // Counted from the wheels' own rays, before an axle partner's contact is borrowed below.
    m_num_wheels_on_ground = 0;
    m_visual_wheels_touch_ground = true;
    for (int i = 0; i < getNumWheels(); i++)
    {
        rayCast(i);
        if (m_wheelInfo[i].m_raycastInfo.m_isInContact)
            m_num_wheels_on_ground++;
    }

    // A wheel that lost contact while its axle partner touches behaves as if it touched too.
    for (int i = 0; i < 4; i += 2)
    {
        btWheelInfo& a = m_wheelInfo[i];
        btWheelInfo& b = m_wheelInfo[i + 1];
        if (a.m_raycastInfo.m_isInContact == b.m_raycastInfo.m_isInContact)
            continue;
        // The whole ray record is copied, so both wheels push at the same contact point. The
        // suspension velocity 0 and factor 1 of the missed ray remain, which gives the borrowing
        // wheel a spring force without damping.
        if (a.m_raycastInfo.m_isInContact)
            b.m_raycastInfo = a.m_raycastInfo;
        else
            a.m_raycastInfo = b.m_raycastInfo;
    }

    updateSuspension(step);

    for (int i = 0; i < getNumWheels(); i++)
    {
        btWheelInfo& wheel = m_wheelInfo[i];
        // The limit works upwards only, so the negative force of an airborne wheel passes and
        // pulls. A force of 2400 over a step of 1/120 s is an impulse of 20.
        const btScalar suspension_force = std::min(wheel.m_maxSuspensionForce, wheel.m_wheelsSuspensionForce);
        const btVector3 impulse = wheel.m_raycastInfo.m_contactNormalWS * suspension_force * step;
        const btVector3 rel_pos =
            wheel.m_raycastInfo.m_contactPointWS - m_chassisBody->getCenterOfMassPosition();
        m_chassisBody->applyImpulse(impulse, rel_pos);
    }

    updateFriction(step);

    for (int i = 0; i < getNumWheels(); i++)
    {
        btWheelInfo& wheel = m_wheelInfo[i];
        if (wheel.m_raycastInfo.m_isInContact)
        {
            const btTransform& chassis_trans = getChassisWorldTransform();
            const btVector3 fwd_axis = chassis_trans.getBasis().getColumn(m_indexForwardAxis);
            // The part of the forward axis along the ground's normal is removed, so that movement
            // into or off the ground does not spin the wheel.
            const btVector3 fwd = fwd_axis - wheel.m_raycastInfo.m_contactNormalWS *
                                                 fwd_axis.dot(wheel.m_raycastInfo.m_contactNormalWS);
            const btVector3 rel_pos =
                wheel.m_raycastInfo.m_hardPointWS - m_chassisBody->getCenterOfMassPosition();
            const btVector3 velocity = m_chassisBody->getVelocityInLocalPoint(rel_pos);
            // Distance over radius is the angle: 10 m/s for 0.01 s on a radius of 0.25 turns the
            // wheel by 0.4 radians.
            wheel.m_deltaRotation = fwd.dot(velocity) * step / wheel.m_wheelsRadius;
        }
        // A wheel in the air keeps its last turn per step and loses one percent of it each time;
        // after 100 steps about 37 percent is left.
        wheel.m_rotation += wheel.m_deltaRotation;
        wheel.m_deltaRotation *= btScalar(0.99);
    }

    // Driving forwards presses the kart onto the track; reversing lifts it.
    const float downward_factor = m_kart && m_kart->getKartProperties()
                                      ? m_kart->getKartProperties()->getDownwardImpulseFactor()
                                      : 0.0f;
    const float speed = m_kart ? m_kart->getSpeed() : 0.0f;
    // The factor is an impulse per step and unit of speed, not multiplied by the step, so its
    // effect depends on the step length. A speed of 20 and a factor of 0.5 press with 10 along the
    // kart's own down axis.
    m_chassisBody->applyCentralImpulse(getChassisWorldTransform().getBasis() *
                                       btVector3(0, -speed * downward_factor, 0));

    if (m_timed_impulse_time > 0)
    {
        // The last part is shortened so the push lasts exactly as long as asked: 0.025 s at steps
        // of 0.01 is applied as 0.01, 0.01 and 0.005.
        const float dt = std::min(m_timed_impulse_time, (float)step);
        m_chassisBody->applyCentralImpulse(m_timed_impulse * dt);
        m_timed_impulse_time -= dt;
    }

    if (m_timed_rotation_time > 0)
    {
        const float dt = std::min(m_timed_rotation_time, (float)step);
        btQuaternion q;
        // The stored rotation is in radians per second, so dt makes it this step's share. The pose
        // is turned directly and the angular velocity stays as it is.
        q.setEuler(m_timed_rotation.getY() * dt, m_timed_rotation.getX() * dt, m_timed_rotation.getZ() * dt);
        btTransform trans = m_chassisBody->getWorldTransform();
        trans.setRotation(trans.getRotation() * q);
        m_chassisBody->setWorldTransform(trans);
        // The interpolation pose, from which Bullet derives the drawn one, gets the same turn;
        // otherwise the drawn kart would not follow at once.
        btTransform interpolation = m_chassisBody->getInterpolationWorldTransform();
        interpolation.setRotation(interpolation.getRotation() * q);
        m_chassisBody->setInterpolationWorldTransform(interpolation);
        m_timed_rotation_time -= dt;
    }
}

void btKart::updateSuspension(btScalar step)
{
    (void)step;
    // canSimulate has ruled out an inverse mass of 0. Forces are scaled by the mass, so karts of
    // different mass sink equally deep with the same settings.
    const btScalar chassis_mass = btScalar(1) / m_chassisBody->getInvMass();
    const KartProperties* properties = m_kart ? m_kart->getKartProperties() : nullptr;
    const bool exp_spring = properties && properties->getExpSpringResponse();
    const float connection_accel = properties ? properties->getTrackConnectionAccel() : 0.0f;

    for (int i = 0; i < getNumWheels(); i++)
    {
        btWheelInfo& wheel = m_wheelInfo[i];
        if (!wheel.m_raycastInfo.m_isInContact)
        {
            // Pulls a flying kart back towards the track.
            wheel.m_wheelsSuspensionForce = -connection_accel * chassis_mass;
            continue;
        }
        const btScalar rest_length = wheel.getSuspensionRestLength();
        btScalar length_diff = rest_length - wheel.m_raycastInfo.m_suspensionLength;
        // Makes the spring softer for small compression: with a rest length of 0.3, a difference
        // of 0.1 becomes 0.033 while 0.2 becomes 0.133.
        if (exp_spring)
            length_diff *= length_diff / rest_length;
        btScalar force = wheel.m_suspensionStiffness * length_diff * wheel.m_clippedInvContactDotSuspension;
        const btScalar damping = wheel.m_suspensionRelativeVelocity < 0 ? wheel.m_wheelsDampingCompression
                                                                        : wheel.m_wheelsDampingRelaxation;
        // With stiffness 100, a difference of 0.1 and factor 1 the spring gives 10. Sinking at 2
        // with a damping of 3 adds 6, so a mass of 200 is carried with 3200.
        force -= damping * wheel.m_suspensionRelativeVelocity;
        // A wheel on the ground pushes or does nothing; it does not pull the chassis down.
        wheel.m_wheelsSuspensionForce = std::max(force * chassis_mass, btScalar(0));
    }
}

// ----------------------------------------------------------------------------------------------
void btKart::updateFriction(btScalar step)
{
    // Works in passes: side impulses, their share of the slope, forward impulses with the grip
    // limit, then application. Nothing is applied before the last pass, so every wheel is judged
    // by the same chassis velocity.
    const int num_wheels = getNumWheels();
    if (num_wheels == 0)
        return;

    for (int i = 0; i < num_wheels; i++)
    {
        m_sideImpulse[i] = 0;
        btWheelInfo& wheel = m_wheelInfo[i];
        btRigidBody* ground = static_cast<btRigidBody*>(wheel.m_raycastInfo.m_groundObject);
        if (!ground)
            continue;
        const btVector3& normal = wheel.m_raycastInfo.m_contactNormalWS;
        // The axle is laid into the ground plane, and forward is taken at right angles to it and
        // the normal. A steered wheel thus resists movement along its turned axle, which turns the
        // kart.
        m_axle[i] = wheel.m_worldTransform.getBasis().getColumn(m_indexRightAxis);
        m_axle[i] -= normal * normal.dot(m_axle[i]);
        m_axle[i] = m_axle[i].normalize();
        m_forwardWS[i] = normal.cross(m_axle[i]);
        m_forwardWS[i].normalize();
        resolveSingleBilateral(*m_chassisBody, wheel.m_raycastInfo.m_contactPointWS, *ground,
                               wheel.m_raycastInfo.m_contactPointWS, btScalar(0), m_axle[i], m_sideImpulse[i],
                               step);
    }

    // The wheels act after the step has already moved the body with the velocity gravity gave
    // it. Friction that only stops the velocity it finds therefore lets a parked kart on a slope
    // creep by one step's worth of gravity every step. A braking wheel (the parking brake below
    // walking pace, or the brake control) also takes its share of the pull of gravity along the
    // ground of the coming step, so that the body does not move at all.
    int wheels_on_ground = 0;
    for (int i = 0; i < num_wheels; i++)
        wheels_on_ground += m_wheelInfo[i].m_raycastInfo.m_groundObject != nullptr;
    // Each grounded wheel carries an equal part: 50 for a mass of 200 on four wheels. On a slope
    // of 30 degrees with gravity 9.8 and a step of 0.01, it holds 0.049 x 50 = 2.45 along the
    // slope.
    const btScalar hold_mass = (wheels_on_ground > 0 && m_chassisBody->getInvMass() > 0)
                                   ? btScalar(1) / (m_chassisBody->getInvMass() * btScalar(wheels_on_ground))
                                   : btScalar(0);
    const btVector3 gravity_step = m_chassisBody->getGravity() * step;
    for (int i = 0; i < num_wheels; i++)
    {
        const btWheelInfo& wheel = m_wheelInfo[i];
        if (wheel.m_raycastInfo.m_groundObject && wheel.m_brake != 0 && wheel.m_engineForce == 0)
            m_sideImpulse[i] -= m_axle[i].dot(gravity_step) * hold_mass;
    }

    bool sliding = false;
    for (int i = 0; i < num_wheels; i++)
    {
        btWheelInfo& wheel = m_wheelInfo[i];
        wheel.m_skidInfo = 1;
        m_forwardImpulse[i] = 0;
        btRigidBody* ground = static_cast<btRigidBody*>(wheel.m_raycastInfo.m_groundObject);
        if (!ground)
            continue;

        if (m_zipper_active && m_zipper_velocity > 0)
        {
            // The two rear wheels together bring the kart to the zipper speed at once.
            if (i == 2 || i == 3)
            {
                const float speed = m_chassisBody->getLinearVelocity().length();
                // With a zipper speed of 30, a speed of 20 and a mass of 200, each wheel gives
                // 1000 and the two together add 10. The borrowed contacts in updateVehicle ensure
                // that both rear wheels have ground or neither has. A kart faster than the zipper
                // speed is slowed.
                m_forwardImpulse[i] = 0.5f * (m_zipper_velocity - speed) / m_chassisBody->getInvMass();
            }
        }
        else if (wheel.m_engineForce != 0)
        {
            // Engine force takes precedence: the brake has no effect on a wheel that is driven.
            m_forwardImpulse[i] = wheel.m_engineForce * step;
        }
        else
        {
            // The brake value is the largest impulse the wheel may give in one step.
            btWheelContactPoint contact(m_chassisBody, ground, wheel.m_raycastInfo.m_contactPointWS,
                                        m_forwardWS[i], wheel.m_brake);
            btScalar rolling = calcRollingFriction(contact);
            // Braking almost at rest slows the kart half as hard.
            if (wheel.m_brake != 0 && std::fabs(rolling) < 10)
                rolling *= 0.5f;
            // A braking wheel also holds its share of the coming step's pull down the slope
            // (see above), within what the brake can do.
            if (wheel.m_brake != 0)
                rolling = btClamped(rolling - m_forwardWS[i].dot(gravity_step) * hold_mass, -wheel.m_brake,
                                    wheel.m_brake);
            m_forwardImpulse[i] = rolling;
        }

        if (m_timed_impulse_time > 0)
        {
            // A kart being pushed loses its grip.
            sliding = true;
            wheel.m_skidInfo = 0;
        }
        else
        {
            // Grip grows with the load on the wheel, and forward impulse counts half. Forward 16
            // and side 6 give the root of 64 + 36 = 10; with a maximum of 5 the skid value becomes
            // 0.5.
            const btScalar maximum = wheel.m_wheelsSuspensionForce * step * wheel.m_frictionSlip;
            const btScalar x = m_forwardImpulse[i] * btScalar(0.5);
            const btScalar y = m_sideImpulse[i];
            const btScalar impulse_squared = x * x + y * y;
            if (impulse_squared > maximum * maximum)
            {
                sliding = true;
                wheel.m_skidInfo *= maximum / std::sqrt(impulse_squared);
            }
        }
    }

    // A zipper request lasts for one friction update, whether or not the rear wheels had ground to
    // use it.
    m_zipper_active = false;
    m_zipper_velocity = 0;

    // Without permission to slide the impulses stay whole, though the lowered skid value remains
    // readable in the wheel.
    if (sliding && (m_allow_sliding || m_timed_impulse_time > 0))
    {
        for (int i = 0; i < num_wheels; i++)
        {
            // A wheel with no side impulse keeps its full forward impulse even when its skid value
            // is below 1.
            if (m_sideImpulse[i] != 0 && m_wheelInfo[i].m_skidInfo < 1)
            {
                m_forwardImpulse[i] *= m_wheelInfo[i].m_skidInfo;
                m_sideImpulse[i] *= m_wheelInfo[i].m_skidInfo;
            }
        }
    }

    for (int i = 0; i < num_wheels; i++)
    {
        btWheelInfo& wheel = m_wheelInfo[i];
        btVector3 rel_pos = wheel.m_raycastInfo.m_contactPointWS - m_chassisBody->getCenterOfMassPosition();
        // Applied at the centre of mass, so accelerating and braking do not pitch the kart.
        if (m_forwardImpulse[i] != 0 && m_chassisBody->getInvMass() != 0)
            m_chassisBody->applyImpulse(m_forwardWS[i] * m_forwardImpulse[i], btVector3(0, 0, 0));
        if (m_sideImpulse[i] != 0)
        {
            btRigidBody* ground = static_cast<btRigidBody*>(wheel.m_raycastInfo.m_groundObject);
            const btVector3 side = m_axle[i] * m_sideImpulse[i];
            btVector3 suspension = wheel.m_raycastInfo.m_hardPointWS - wheel.m_raycastInfo.m_contactPointWS;
            if (suspension.length2() != 0)
            {
                suspension.normalize();
                // Moves the point of attack along the suspension to the height of the centre of
                // mass, so that side forces steer without tipping the kart: (0.5, -0.4, 0.8)
                // becomes (0.5, 0, 0.8) for an upright suspension. The roll influence scales what
                // height is left.
                rel_pos -= suspension * suspension.dot(rel_pos);
            }
            rel_pos[m_indexUpAxis] *= wheel.m_rollInfluence;
            if (m_chassisBody->getInvMass() != 0)
                m_chassisBody->applyImpulse(side, rel_pos);
            if (ground && ground->getInvMass() != 0)
                ground->applyImpulse(-side, wheel.m_raycastInfo.m_contactPointWS -
                                                ground->getCenterOfMassPosition());
        }
    }
}

// ----------------------------------------------------------------------------------------------
void btKart::setSteeringValue(btScalar steering, int wheel)
{
    // A wheel index out of range is ignored without a message. The angle takes effect when
    // updateWheelTransform next rebuilds the wheel.
    if (wheel >= 0 && wheel < getNumWheels() && isUsable(steering, "setSteeringValue"))
        m_wheelInfo[wheel].m_steering = steering;
}

void btKart::applyEngineForce(btScalar force, int wheel)
{
    // The force stays set until the next call, and any value but 0 overrides the brake in
    // updateFriction.
    if (wheel >= 0 && wheel < getNumWheels() && isUsable(force, "applyEngineForce"))
        m_wheelInfo[wheel].m_engineForce = force;
}

void btKart::setAllBrakes(btScalar brake)
{
    if (!isUsable(brake, "setAllBrakes"))
        return;
    for (int i = 0; i < getNumWheels(); i++)
        m_wheelInfo[i].m_brake = brake;
}

void btKart::instantSpeedIncreaseTo(float speed)
{
    if (!isUsable(speed, "instantSpeedIncreaseTo"))
        return;
    // Just a request: the next updateFriction carries it out through the rear wheels. A speed of 0
    // or less has no effect there.
    m_zipper_active = true;
    m_zipper_velocity = speed;
}

void btKart::capSpeed(float max_speed)
{
    if (!isUsable(max_speed, "capSpeed"))
        return;
    const btVector3& velocity = m_chassisBody->getLinearVelocity();
    const btScalar length = velocity.length();
    // Keeps the direction and sets the length: from 30 to 20 the factor is 2/3. A kart at rest has
    // no direction to keep and would divide by zero.
    if (length > 0)
        m_chassisBody->setLinearVelocity(velocity * (max_speed / length));
}

void btKart::startTimedImpulse(float time, const btVector3& impulse)
{
    if (!isUsable(time, "startTimedImpulse") || !isFinite(impulse))
        return;
    // A running push is not replaced or extended; a new one is accepted after it has run out.
    if (m_timed_impulse_time > 0)
        return;
    // Acts as a force: 300 for 0.1 s adds up to an impulse of 30.
    m_timed_impulse = impulse;
    m_timed_impulse_time = time;
}

void btKart::startTimedRotation(float time, const btVector3& rotation)
{
    if (!isUsable(time, "startTimedRotation") || !isFinite(rotation) || time <= 0)
        return;
    // Here the argument is the whole turn, unlike the impulse above: 3 radians in 0.5 s are stored
    // as 6 per second. A time of 0 is refused because of this division. A new rotation replaces a
    // running one.
    m_timed_rotation = rotation / time;
    m_timed_rotation_time = time;
}

// ----------------------------------------------------------------------------------------------
void btKart::debugDraw(btIDebugDraw* debug_drawer)
{
    for (int i = 0; i < getNumWheels(); i++)
    {
        const btWheelInfo& wheel = m_wheelInfo[i];
        // Blue for a wheel with ground contact, magenta for one without.
        const btVector3 colour = wheel.m_raycastInfo.m_isInContact ? btVector3(0, 0, 1) : btVector3(1, 0, 1);
        const btVector3 position = wheel.m_worldTransform.getOrigin();
        const btVector3 axle = wheel.m_worldTransform.getBasis().getColumn(m_indexRightAxis);
        debug_drawer->drawLine(position, position + axle, colour);
        debug_drawer->drawLine(position, wheel.m_raycastInfo.m_contactPointWS, colour);
    }
    // With fewer than four wheels the pairs of visual points are incomplete.
    if (m_visual_contact_point.size() >= 4)
    {
        const btVector3 yellow(1, 1, 0);
        debug_drawer->drawLine(m_visual_contact_point[0], m_visual_contact_point[2], yellow);
        debug_drawer->drawLine(m_visual_contact_point[1], m_visual_contact_point[3], yellow);
    }
}
