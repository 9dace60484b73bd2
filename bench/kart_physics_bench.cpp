// Benchmark of the kart vehicles: 8 karts driving for 1,000 steps on a generated track of about
// 100,000 triangles through the game's physics, and the same with the library's own ray-cast
// vehicle on a bare dynamics world.
#include "karts/abstract_kart.hpp"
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

#include <cmath>
#include <memory>
#include <vector>

namespace
{
constexpr int kKarts = 8;
constexpr int kSteps = 1000;
constexpr float kStep = 1.0f / 60.0f;
constexpr float kMass = 225.0f;

/** A gently rolling ground of 100,352 triangles, 448 m square. */
std::vector<btVector3> trackTriangles()
{
    std::vector<btVector3> v;
    auto height = [](float x, float z) { return 1.5f * std::sin(x * 0.03f) + 1.0f * std::cos(z * 0.04f); };
    const int cells = 224;
    const float size = 2.0f;
    for (int i = 0; i < cells; i++)
    {
        for (int j = 0; j < cells; j++)
        {
            const float x0 = i * size - 224, z0 = j * size - 224, x1 = x0 + size, z1 = z0 + size;
            const btVector3 a(x0, height(x0, z0), z0), b(x1, height(x1, z0), z0), c(x1, height(x1, z1), z1),
                d(x0, height(x0, z1), z1);
            for (const btVector3& p : {a, d, c, a, c, b})
                v.push_back(p);
        }
    }
    return v;
}

const btVector3 kWheelPositions[4] = {btVector3(0.5f, 0, 0.7f), btVector3(-0.5f, 0, 0.7f),
                                      btVector3(0.5f, 0, -0.7f), btVector3(-0.5f, 0, -0.7f)};

btTransform startOf(int i)
{
    return btTransform(btQuaternion(btVector3(0, 1, 0), 0.3f * i), btVector3(-150.0f + 40.0f * i, 4.0f, -20.0f));
}

/** A kart with the game's vehicle, as the kart builds it. */
class BenchKart : public AbstractKart
{
public:
    BenchKart(int id, Physics* physics)
        : AbstractKart(id, nullptr), m_shape(btVector3(0.4f, 0.15f, 0.7f)), m_motion_state(startOf(id))
    {
        btVector3 inertia;
        m_shape.calculateLocalInertia(kMass, inertia);
        m_own_body.reset(new btRigidBody(btRigidBody::btRigidBodyConstructionInfo(kMass, &m_motion_state, &m_shape, inertia)));
        m_body = m_own_body.get();
        m_body->setActivationState(DISABLE_DEACTIVATION);
        m_body->setDamping(0.2f, 0.0f);
        m_user_pointer.setOwner(static_cast<AbstractKart*>(this));
        m_body->setUserPointer(&m_user_pointer);
        for (int i = 0; i < 4; i++)
            m_wheel_graphics_position[i] = kWheelPositions[i];
        m_raycaster.reset(new btKartRaycaster(physics->getDynamicsWorld(), true));
        m_vehicle.reset(new btKart(m_body, m_raycaster.get(), this));
        btKart::btVehicleTuning tuning;
        tuning.m_suspensionStiffness = 248;
        tuning.m_suspensionCompression = 4.4f;
        tuning.m_suspensionDamping = 20;
        tuning.m_maxSuspensionTravelCm = 19;
        tuning.m_frictionSlip = 10000000;
        tuning.m_maxSuspensionForce = 12000;
        for (int i = 0; i < 4; i++)
            m_vehicle->addWheel(kWheelPositions[i], btVector3(0, -1, 0), btVector3(-1, 0, 0), 0.07f, 0.25f, tuning, i < 2);
        m_upright.reset(new btUprightConstraint(this, btTransform::getIdentity()));
        m_upright->setAngleLimits(-0.2f, 0.2f);
        m_upright->setMaximumForce(30);
        m_upright->setDamping(0);
        physics->addKart(this);
        m_vehicle->applyEngineForce(400, 2);
        m_vehicle->applyEngineForce(400, 3);
        m_vehicle->setSteeringValue(0.05f, 0);
        m_vehicle->setSteeringValue(0.05f, 1);
    }
    ~BenchKart() override { m_body = nullptr; }
    void crashed(AbstractKart*, bool) override {}
    void crashed(const Material*, const Vec3&) override {}
    void setSquash(float, float) override {}
    bool isInvulnerable() const override { return false; }
    bool isEliminated() const override { return false; }
    float getSpeed() const override
    {
        return m_body->getLinearVelocity().dot(m_body->getWorldTransform().getBasis().getColumn(2));
    }
    btKart* getVehicle() const override { return m_vehicle.get(); }
    btUprightConstraint* getUprightConstraint() const override { return m_upright.get(); }

private:
    btBoxShape m_shape;
    btDefaultMotionState m_motion_state;
    std::unique_ptr<btRigidBody> m_own_body;
    std::unique_ptr<btKartRaycaster> m_raycaster;
    std::unique_ptr<btKart> m_vehicle;
    std::unique_ptr<btUprightConstraint> m_upright;
};

class BenchWorld : public World
{
public:
    BenchWorld()
    {
        m_physics = new Physics();
        m_physics->init(Vec3(-300, -50, -300), Vec3(300, 100, 300));
    }
    ~BenchWorld() override
    {
        m_karts.clear();
        delete m_physics;
    }
};

void BM_KartWorld8Karts1000Steps(benchmark::State& state)
{
    const std::vector<btVector3> triangles = trackTriangles();
    for (auto _ : state)
    {
        state.PauseTiming();
        {
            BenchWorld world;
            TriangleMesh track(0.65f);
            const btVector3 up(0, 1, 0);
            for (size_t i = 0; i < triangles.size(); i += 3)
                track.addTriangle(triangles[i], triangles[i + 1], triangles[i + 2], up, up, up, nullptr);
            track.createPhysicalBody();
            std::vector<std::unique_ptr<BenchKart>> karts;
            for (int i = 0; i < kKarts; i++)
                karts.emplace_back(new BenchKart(i, world.getPhysics()));
            state.ResumeTiming();
            for (int s = 0; s < kSteps; s++)
                world.getPhysics()->update(kStep);
            state.PauseTiming();
            float speed = 0;
            for (auto& kart : karts)
                speed += kart->getSpeed();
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

/** The library alone: its dynamics world and its ray-cast vehicle with the same chassis, wheels
 *  and track. */
void BM_BareRaycastVehicle8Karts1000Steps(benchmark::State& state)
{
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
            dynamics.setGravity(btVector3(0, -9.80665f, 0));
            btTriangleMesh mesh;
            for (size_t i = 0; i < triangles.size(); i += 3)
                mesh.addTriangle(triangles[i], triangles[i + 1], triangles[i + 2]);
            btBvhTriangleMeshShape track_shape(&mesh, false, true);
            btDefaultMotionState track_state;
            btRigidBody track(0, &track_state, &track_shape);
            dynamics.addRigidBody(&track);
            btDefaultVehicleRaycaster raycaster(&dynamics);

            btBoxShape chassis_shape(btVector3(0.4f, 0.15f, 0.7f));
            btVector3 inertia;
            chassis_shape.calculateLocalInertia(kMass, inertia);
            std::vector<std::unique_ptr<btDefaultMotionState>> states;
            std::vector<std::unique_ptr<btRigidBody>> bodies;
            std::vector<std::unique_ptr<btRaycastVehicle>> vehicles;
            btRaycastVehicle::btVehicleTuning tuning;
            tuning.m_suspensionStiffness = 248;
            tuning.m_suspensionCompression = 4.4f;
            tuning.m_suspensionDamping = 20;
            tuning.m_maxSuspensionTravelCm = 19;
            tuning.m_frictionSlip = 10000000;
            tuning.m_maxSuspensionForce = 12000;
            for (int k = 0; k < kKarts; k++)
            {
                states.emplace_back(new btDefaultMotionState(startOf(k)));
                bodies.emplace_back(new btRigidBody(
                    btRigidBody::btRigidBodyConstructionInfo(kMass, states.back().get(), &chassis_shape, inertia)));
                bodies.back()->setActivationState(DISABLE_DEACTIVATION);
                bodies.back()->setDamping(0.2f, 0.0f);
                dynamics.addRigidBody(bodies.back().get());
                vehicles.emplace_back(new btRaycastVehicle(tuning, bodies.back().get(), &raycaster));
                vehicles.back()->setCoordinateSystem(0, 1, 2);
                for (int i = 0; i < 4; i++)
                    vehicles.back()->addWheel(kWheelPositions[i], btVector3(0, -1, 0), btVector3(-1, 0, 0), 0.07f,
                                              0.25f, tuning, i < 2);
                vehicles.back()->applyEngineForce(400, 2);
                vehicles.back()->applyEngineForce(400, 3);
                vehicles.back()->setSteeringValue(0.05f, 0);
                vehicles.back()->setSteeringValue(0.05f, 1);
                dynamics.addAction(vehicles.back().get());
            }
            state.ResumeTiming();
            for (int s = 0; s < kSteps; s++)
                dynamics.stepSimulation(kStep, 3, kStep);
            state.PauseTiming();
            float speed = 0;
            for (auto& v : vehicles)
                speed += v->getCurrentSpeedKmHour() / 3.6f;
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
