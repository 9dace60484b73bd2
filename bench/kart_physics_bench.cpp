// Benchmark of the kart vehicles: 8 karts driving for 1,000 steps on a generated track of about
// 100,000 triangles through the game's physics, and the same with the library's own ray-cast
// vehicle on a bare dynamics world. Both sides carry the values of a shipped kart, step as the game
// steps and drive by the game's rules, so that they do the same work and their karts reach the
// same speed (the "mean_speed" counters agree).
#include "bench_game.hpp"
#include "bench_vehicle_kart.hpp"
#include "karts/abstract_kart.hpp"
#include "karts/kart_properties.hpp"
#include "physics/bt_kart.hpp"
#include "physics/bt_kart_raycaster.hpp"
#include "physics/bt_upright_constraint.hpp"
#include "physics/physics.hpp"
#include "physics/qvr_dynamics_world.hpp"
#include "physics/triangle_mesh.hpp"
#include "race/world.hpp"

#include <BulletCollision/BroadphaseCollision/btAxisSweep3.h>
#include <BulletCollision/CollisionDispatch/btCollisionDispatcher.h>
#include <BulletCollision/CollisionDispatch/btDefaultCollisionConfiguration.h>
#include <BulletCollision/CollisionShapes/btBoxShape.h>
#include <BulletCollision/CollisionShapes/btBvhTriangleMeshShape.h>
#include <BulletDynamics/ConstraintSolver/btSequentialImpulseConstraintSolver.h>
#include <BulletDynamics/Dynamics/btDiscreteDynamicsWorld.h>
#include <BulletDynamics/Vehicle/btRaycastVehicle.h>
#include <LinearMath/btDefaultMotionState.h>

#include <benchmark/benchmark.h>

#include <algorithm>
#include <cmath>
#include <memory>
#include <vector>

namespace
{
constexpr int kKarts = 8;
constexpr int kSteps = 1000;
/** The game's frame and physics step (Physics::update: fixed steps of 1/60 s, at most 3 a frame). */
constexpr float kStep = 1.0f / 60.0f;
constexpr int kMaxSubSteps = 3;
/** The gravity of every shipped track (none sets its own). */
constexpr float kGravity = 9.80665f;
/** The kart's engine force, shared out over its wheels as the kart does: 0.4 of it on each front
 *  wheel and 0.6 on each rear wheel (800 N in all). */
constexpr float kEngineForce = 400.0f;
constexpr float kSteer = 0.05f;

float trackHeight(float x, float z)
{
    return 1.5f * std::sin(x * 0.03f) + 1.0f * std::cos(z * 0.04f);
}

/** The upward normal of the rolling ground at (x, z), as a track's mesh gives it to its vertices. */
btVector3 trackNormal(float x, float z)
{
    const float dx = 1.5f * 0.03f * std::cos(x * 0.03f), dz = -1.0f * 0.04f * std::sin(z * 0.04f);
    return btVector3(-dx, 1.0f, -dz).normalized();
}

/** A gently rolling ground of 100,352 triangles, 448 m square. */
std::vector<btVector3> trackTriangles()
{
    std::vector<btVector3> v;
    const int cells = 224;
    const float size = 2.0f;
    for (int i = 0; i < cells; i++)
    {
        for (int j = 0; j < cells; j++)
        {
            const float x0 = i * size - 224, z0 = j * size - 224, x1 = x0 + size, z1 = z0 + size;
            const btVector3 a(x0, trackHeight(x0, z0), z0), b(x1, trackHeight(x1, z0), z0),
                c(x1, trackHeight(x1, z1), z1), d(x0, trackHeight(x0, z1), z1);
            for (const btVector3& p : {a, d, c, a, c, b})
                v.push_back(p);
        }
    }
    return v;
}

btTransform startOf(int i)
{
    return btTransform(btQuaternion(btVector3(0, 1, 0), 0.3f * i),
                       btVector3(-150.0f + 40.0f * i, 4.0f, -20.0f));
}

/** The speed along the chassis' heading, as the kart measures it (the counter of both sides). */
float forwardSpeed(const btRigidBody& body)
{
    return body.getLinearVelocity().dot(body.getWorldTransform().getBasis().getColumn(2));
}

/** The game's side: its physics world stepped by Physics::update, its track mesh with the
 *  ground's own vertex normals (as a track's model gives them) for the smoothed wheel normals,
 *  and karts with its vehicle built from the shipped kart's properties. */
void BM_KartWorld8Karts1000Steps(benchmark::State& state)
{
    const KartProperties* properties = BenchGame::benchKartProperties();
    if (!properties)
    {
        state.SkipWithError("the shipped kart 'pim' did not load");
        return;
    }
    const std::vector<btVector3> triangles = trackTriangles();
    for (auto _ : state)
    {
        state.PauseTiming();
        {
            BenchGame::PhysicsWorld world;
            TriangleMesh track(qvr_config->m_smooth_angle_limit);
            for (size_t i = 0; i < triangles.size(); i += 3)
            {
                const btVector3 &a = triangles[i], &b = triangles[i + 1], &c = triangles[i + 2];
                track.addTriangle(a, b, c, trackNormal(a.x(), a.z()), trackNormal(b.x(), b.z()),
                                  trackNormal(c.x(), c.z()), nullptr);
            }
            track.createPhysicalBody();
            std::vector<std::unique_ptr<BenchGame::VehicleKart>> karts;
            for (int i = 0; i < kKarts; i++)
                karts.emplace_back(new BenchGame::VehicleKart(i, world.getPhysics(), startOf(i), kEngineForce,
                                                              kSteer, properties));
            state.ResumeTiming();
            for (int s = 0; s < kSteps; s++)
                world.getPhysics()->update(kStep);
            state.PauseTiming();
            float speed = 0;
            for (auto& kart : karts)
                speed += forwardSpeed(*kart->getBody());
            state.counters["mean_speed"] = speed / kKarts;
            for (auto& kart : karts)
                world.getPhysics()->removeKart(kart.get());
            karts.clear();
            track.removeAll();
        }
        state.ResumeTiming();
    }
}
BENCHMARK(BM_KartWorld8Karts1000Steps)->Unit(benchmark::kMillisecond);

/** The library's ray caster with the reach of the game's wheel rays. The library's vehicle casts
 *  each wheel's ray over the suspension's rest length and the wheel radius only, so a wheel loses
 *  the ground, and with it all drive, as soon as its spring stretches past its rest length. The
 *  game's vehicle casts over the whole suspension travel beyond that, and a wheel that finds the
 *  ground there still drives (its spring then pushes nothing). This caster lengthens every ray by
 *  that travel and gives the hit as a fraction of the vehicle's own ray (above 1 past its end),
 *  which the vehicle turns into a suspension length within its travel, as the game's does. */
class ReachingRaycaster : public btVehicleRaycaster
{
public:
    ReachingRaycaster(btDynamicsWorld* world, btScalar travel) : m_caster(world), m_travel(travel) {}
    void* castRay(const btVector3& from, const btVector3& to, btVehicleRaycasterResult& result) override
    {
        const btScalar length = (to - from).length();
        if (!(length > 0))
            return m_caster.castRay(from, to, result);
        const btScalar scale = (length + m_travel) / length;
        void* object = m_caster.castRay(from, from + (to - from) * scale, result);
        if (object)
            result.m_distFraction *= scale;
        return object;
    }

private:
    btDefaultVehicleRaycaster m_caster;
    btScalar m_travel;
};

/** The library's ray-cast vehicle with the rules by which the game's vehicle drives differently:
 *  - Grip: the library limits a wheel's impulses by its grip (suspension force x friction slip)
 *    and, once one wheel is over its limit, scales every wheel's impulses down, so a wheel whose
 *    spring pushes nothing for a step (stretched past its rest length, or rebounding) drives
 *    nothing then. The game scales only while sliding is allowed (steep ground, pushes), which
 *    never happens on this track, and the shipped friction slip makes a loaded wheel's grip
 *    practically unlimited; so a wheel on the ground keeps a grip of at least 1 N x friction slip.
 *  - Drive: the library pushes each driven wheel at its contact point, below the centre of mass,
 *    which pitches the kart's nose up as it accelerates (and the downward push then gets a forward
 *    part); the game pushes through the centre of mass. The pitching turn is taken back.
 *  - Pushes: in its step the game's vehicle also pulls a wheel that finds no ground towards the
 *    track with the "track-connection-accel" and presses the chassis onto the track with the
 *    "downward-impulse-factor" times its forward speed; this one does the same after the library's
 *    step, with the same values.
 *  Not mirrored, as they do not change the drive here: the game's upright constraint (it acts only
 *  beyond the "upright tolerance" of pitch or roll, which these karts do not reach on this ground),
 *  its smoothed ground normals (the track's vertex normals, within a hair of the face normals the
 *  library uses) and its rule that a wheel that lost the ground while its axle partner touches it
 *  takes its partner's contact. */
class KartRulesVehicle : public btRaycastVehicle
{
public:
    KartRulesVehicle(const btVehicleTuning& tuning, btRigidBody* chassis, btVehicleRaycaster* raycaster,
                     const KartProperties& properties)
        : btRaycastVehicle(tuning, chassis, raycaster),
          m_connection_accel(properties.getTrackConnectionAccel()),
          m_downward_factor(properties.getDownwardImpulseFactor())
    {
    }

    void updateVehicle(btScalar step) override
    {
        btRaycastVehicle::updateVehicle(step);
        btRigidBody* body = getRigidBody();
        const btScalar mass = btScalar(1) / body->getInvMass();
        for (int i = 0; i < getNumWheels(); i++)
        {
            const btWheelInfo& wheel = getWheelInfo(i);
            if (wheel.m_raycastInfo.m_isInContact)
                continue;
            const btScalar force = std::min(wheel.m_maxSuspensionForce, -m_connection_accel * mass);
            body->applyImpulse(wheel.m_raycastInfo.m_contactNormalWS * force * step,
                               wheel.m_raycastInfo.m_contactPointWS - body->getCenterOfMassPosition());
        }
        body->applyCentralImpulse(body->getCenterOfMassTransform().getBasis() *
                                  btVector3(0, -forwardSpeed(*body) * m_downward_factor, 0));
    }

    void updateFriction(btScalar step) override
    {
        for (int i = 0; i < getNumWheels(); i++)
        {
            btWheelInfo& wheel = getWheelInfo(i);
            if (wheel.m_raycastInfo.m_isInContact && wheel.m_wheelsSuspensionForce < 1)
                wheel.m_wheelsSuspensionForce = 1;
        }
        btRaycastVehicle::updateFriction(step);

        // The engine's impulse along the ground under the turned wheel (the library's forward
        // direction), applied at the contact point: its turn about the centre of mass is undone.
        btRigidBody* body = getRigidBody();
        for (int i = 0; i < getNumWheels(); i++)
        {
            const btWheelInfo& wheel = getWheelInfo(i);
            if (!wheel.m_raycastInfo.m_groundObject || wheel.m_engineForce == 0)
                continue;
            const btVector3& normal = wheel.m_raycastInfo.m_contactNormalWS;
            const btVector3 up = -wheel.m_raycastInfo.m_wheelDirectionWS;
            btVector3 axle =
                quatRotate(btQuaternion(up, wheel.m_steering), wheel.m_raycastInfo.m_wheelAxleWS);
            axle -= normal * normal.dot(axle);
            axle.normalize();
            const btVector3 forward = normal.cross(axle).normalized();
            const btVector3 rel_pos = wheel.m_raycastInfo.m_contactPointWS - body->getCenterOfMassPosition();
            body->applyTorqueImpulse(-rel_pos.cross(forward * (wheel.m_engineForce * step)));
        }
    }

private:
    float m_connection_accel;
    float m_downward_factor;
};

/** The library alone: its dynamics world and its ray-cast vehicle (with the game's ray reach and
 *  drive rules above) with the same chassis, wheels and track, the same values of the shipped kart
 *  (mass, chassis damping, suspension rest, travel, stiffness, damping and maximum force, wheel
 *  radius, friction slip, roll influence, the vehicle's pushes), the same engine force shares and
 *  steering, and the same gravity, fixed step and sub-steps as the game. */
void BM_BareRaycastVehicle8Karts1000Steps(benchmark::State& state)
{
    const KartProperties* properties = BenchGame::benchKartProperties();
    if (!properties)
    {
        state.SkipWithError("the shipped kart 'pim' did not load");
        return;
    }
    const std::vector<btVector3> triangles = trackTriangles();
    for (auto _ : state)
    {
        state.PauseTiming();
        {
            btDefaultCollisionConfiguration configuration;
            btCollisionDispatcher dispatcher(&configuration);
            btAxisSweep3 broadphase(btVector3(-300, -50, -300), btVector3(300, 100, 300), 16384);
            btSequentialImpulseConstraintSolver solver;
            btDiscreteDynamicsWorld dynamics(&dispatcher, &broadphase, &solver, &configuration);
            dynamics.setGravity(btVector3(0, -kGravity, 0));
            btTriangleMesh mesh;
            for (size_t i = 0; i < triangles.size(); i += 3)
                mesh.addTriangle(triangles[i], triangles[i + 1], triangles[i + 2]);
            btBvhTriangleMeshShape track_shape(&mesh, false, true);
            btDefaultMotionState track_state;
            btRigidBody track(0, &track_state, &track_shape);
            dynamics.addRigidBody(&track);
            ReachingRaycaster raycaster(&dynamics, properties->getSuspensionTravelCM() * 0.01f);

            // The values KartWheelTuning gives the game's wheels.
            btRaycastVehicle::btVehicleTuning tuning;
            tuning.m_suspensionStiffness = properties->getSuspensionStiffness();
            tuning.m_suspensionCompression = properties->getWheelDampingCompression();
            tuning.m_suspensionDamping = properties->getWheelDampingRelaxation();
            tuning.m_maxSuspensionTravelCm = properties->getSuspensionTravelCM();
            tuning.m_frictionSlip = properties->getFrictionSlip();
            tuning.m_maxSuspensionForce = properties->getMaxSuspensionForce();
            const float mass = properties->getMass();
            btBoxShape chassis_shape(BenchGame::kChassisHalfExtents);
            btVector3 inertia;
            chassis_shape.calculateLocalInertia(mass, inertia);
            std::vector<std::unique_ptr<btDefaultMotionState>> states;
            std::vector<std::unique_ptr<btRigidBody>> bodies;
            std::vector<std::unique_ptr<KartRulesVehicle>> vehicles;
            for (int k = 0; k < kKarts; k++)
            {
                states.emplace_back(new btDefaultMotionState(startOf(k)));
                bodies.emplace_back(new btRigidBody(btRigidBody::btRigidBodyConstructionInfo(
                    mass, states.back().get(), &chassis_shape, inertia)));
                btRigidBody* body = bodies.back().get();
                body->setActivationState(DISABLE_DEACTIVATION);
                body->setDamping(properties->getChassisLinearDamping(),
                                 properties->getChassisAngularDamping());
                dynamics.addRigidBody(body);
                vehicles.emplace_back(new KartRulesVehicle(tuning, body, &raycaster, *properties));
                KartRulesVehicle& vehicle = *vehicles.back();
                vehicle.setCoordinateSystem(0, 1, 2);
                for (int i = 0; i < 4; i++)
                {
                    btWheelInfo& wheel = vehicle.addWheel(
                        BenchGame::kWheelPositions[i], btVector3(0, -1, 0), btVector3(-1, 0, 0),
                        properties->getSuspensionRest(), properties->getWheelRadius(), tuning, i < 2);
                    wheel.m_rollInfluence = properties->getRollInfluence();
                    const float share =
                        i < 2 ? BenchGame::kFrontWheelEngineShare : BenchGame::kRearWheelEngineShare;
                    vehicle.applyEngineForce(share * kEngineForce, i);
                }
                vehicle.setSteeringValue(kSteer, 0);
                vehicle.setSteeringValue(kSteer, 1);
                dynamics.addAction(&vehicle);
            }
            state.ResumeTiming();
            for (int s = 0; s < kSteps; s++)
                dynamics.stepSimulation(kStep, kMaxSubSteps, kStep);
            state.PauseTiming();
            float speed = 0;
            for (auto& body : bodies)
                speed += forwardSpeed(*body);
            state.counters["mean_speed"] = speed / kKarts;
            for (int k = 0; k < kKarts; k++)
            {
                dynamics.removeAction(vehicles[k].get());
                dynamics.removeRigidBody(bodies[k].get());
            }
            dynamics.removeRigidBody(&track);
        }
        state.ResumeTiming();
    }
}
BENCHMARK(BM_BareRaycastVehicle8Karts1000Steps)->Unit(benchmark::kMillisecond);
} // namespace
