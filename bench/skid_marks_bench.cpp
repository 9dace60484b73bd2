// Benchmark of the skid marks: 8 karts driving on flat ground through the game's physics, skidding
// in bursts (1 s on, 1/3 s off) for 1,000 frames; only the skid marks' per-frame update is timed.
// Reports the mesh the marks hold at the end.
#include "bench_game.hpp"
#include "config/qvr_config.hpp"
#include "graphics/skid_marks.hpp"
#include "karts/abstract_kart.hpp"
#include "physics/bt_kart.hpp"
#include "physics/bt_kart_raycaster.hpp"
#include "physics/bt_upright_constraint.hpp"
#include "physics/physics.hpp"
#include "physics/qvr_dynamics_world.hpp"
#include "physics/triangle_mesh.hpp"
#include "race/world.hpp"

#include <BulletCollision/CollisionShapes/btBoxShape.h>
#include <LinearMath/btDefaultMotionState.h>

#include <benchmark/benchmark.h>

#include <chrono>
#include <memory>
#include <vector>

namespace
{
constexpr int kKarts = 8;
constexpr int kFrames = 1000;
constexpr float kStep = 1.0f / 60.0f;
constexpr float kMass = 225.0f;

const btVector3 kWheelPositions[4] = {btVector3(0.5f, 0, 0.7f), btVector3(-0.5f, 0, 0.7f),
                                      btVector3(0.5f, 0, -0.7f), btVector3(-0.5f, 0, -0.7f)};

/** A kart with the game's vehicle, driving a wide circle. */
class SkidKart : public AbstractKart
{
public:
    SkidKart(int id, Physics* physics)
        : AbstractKart(id, nullptr), m_shape(btVector3(0.4f, 0.15f, 0.7f)),
          m_motion_state(btTransform(btQuaternion(btVector3(0, 1, 0), 0.7f * id),
                                     btVector3(-140.0f + 40.0f * id, 1.0f, 0)))
    {
        btVector3 inertia;
        m_shape.calculateLocalInertia(kMass, inertia);
        m_own_body.reset(new btRigidBody(
            btRigidBody::btRigidBodyConstructionInfo(kMass, &m_motion_state, &m_shape, inertia)));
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
            m_vehicle->addWheel(kWheelPositions[i], btVector3(0, -1, 0), btVector3(-1, 0, 0), 0.07f, 0.25f,
                                tuning, i < 2);
        m_upright.reset(new btUprightConstraint(this, btTransform::getIdentity()));
        m_upright->setAngleLimits(-0.2f, 0.2f);
        m_upright->setMaximumForce(30);
        m_upright->setDamping(0);
        physics->addKart(this);
        m_vehicle->applyEngineForce(300, 2);
        m_vehicle->applyEngineForce(300, 3);
        m_vehicle->setSteeringValue(0.15f, 0);
        m_vehicle->setSteeringValue(0.15f, 1);
    }
    ~SkidKart() override { m_body = nullptr; }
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

class SkidWorld : public World
{
public:
    SkidWorld()
    {
        m_physics = new Physics();
        m_physics->init(Vec3(-300, -50, -300), Vec3(300, 100, 300));
    }
    ~SkidWorld() override
    {
        m_karts.clear();
        delete m_physics;
    }
};

void BM_SkidMarks8Karts1000Frames(benchmark::State& state)
{
    BenchGame::setUpGameConstants();
    for (auto _ : state)
    {
        SkidWorld world;
        TriangleMesh ground(0.65f);
        const btVector3 up(0, 1, 0), a(-300, 0, -300), b(300, 0, -300), c(300, 0, 300), d(-300, 0, 300);
        ground.addTriangle(a, d, c, up, up, up, nullptr);
        ground.addTriangle(a, c, b, up, up, up, nullptr);
        ground.createPhysicalBody();
        std::vector<std::unique_ptr<SkidKart>> karts;
        std::vector<std::unique_ptr<SkidMarks>> marks;
        for (int i = 0; i < kKarts; i++)
        {
            karts.emplace_back(new SkidKart(i, world.getPhysics()));
            marks.emplace_back(new SkidMarks(*karts.back(), 0.32f));
        }
        double seconds = 0.0;
        for (int f = 0; f < kFrames; f++)
        {
            world.getPhysics()->update(kStep);
            const bool skidding = f % 80 < 60;
            const auto start = std::chrono::steady_clock::now();
            for (auto& m : marks)
                m->update(kStep, skidding);
            seconds += std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
        }
        state.SetIterationTime(seconds);
        size_t pairs = 0, vertices = 0, indices = 0;
        for (auto& m : marks)
        {
            pairs += m->getNumberOfPairs();
            for (size_t p = 0; p < m->getNumberOfPairs(); p++)
            {
                vertices += m->getLeft(p)->getVertexCount() + m->getRight(p)->getVertexCount();
                indices += m->getLeft(p)->getIndexCount() + m->getRight(p)->getIndexCount();
            }
        }
        state.counters["per_frame_us"] = seconds / kFrames * 1e6;
        state.counters["pairs"] = (double)pairs;
        state.counters["vertices"] = (double)vertices;
        state.counters["indices"] = (double)indices;
        state.counters["mesh_kB"] = (double)(vertices * sizeof(irr::video::S3DVertex) + indices * 2) / 1024.0;
        marks.clear();
        for (auto& kart : karts)
            world.getPhysics()->removeKart(kart.get());
        karts.clear();
        ground.removeAll();
    }
}
} // namespace

BENCHMARK(BM_SkidMarks8Karts1000Frames)->UseManualTime()->Unit(benchmark::kMillisecond);
