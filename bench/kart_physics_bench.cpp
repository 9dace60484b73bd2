// Benchmark of the kart vehicles: 8 karts driving for 1,000 steps on a generated track of about
// 100,000 triangles through the game's physics, and the same with the library's own ray-cast
// vehicle on a bare dynamics world.
#include "bench_vehicle_kart.hpp"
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

void BM_KartWorld8Karts1000Steps(benchmark::State& state)
{
    const std::vector<btVector3> triangles = trackTriangles();
    for (auto _ : state)
    {
        state.PauseTiming();
        {
            BenchGame::PhysicsWorld world;
            TriangleMesh track(0.65f);
            const btVector3 up(0, 1, 0);
            for (size_t i = 0; i < triangles.size(); i += 3)
                track.addTriangle(triangles[i], triangles[i + 1], triangles[i + 2], up, up, up, nullptr);
            track.createPhysicalBody();
            std::vector<std::unique_ptr<BenchGame::VehicleKart>> karts;
            for (int i = 0; i < kKarts; i++)
                karts.emplace_back(new BenchGame::VehicleKart(i, world.getPhysics(), startOf(i), 400.0f, 0.05f));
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
