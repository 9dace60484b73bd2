// Benchmark of one frame of the default computer driver (SkiddingAI::update) at top speed on a
// 1,000-node ring driveline that is wide and gently curved, so that the collision look-ahead and
// the aim-point search run their longest (the aim search reaches its 100-node limit).
#include "bench_game.hpp"
#include "config/qvr_config.hpp"
#include "io/file_manager.hpp"
#include "karts/abstract_kart.hpp"
#include "karts/controllers/skidding_ai.hpp"
#include "karts/kart_properties_manager.hpp"
#include "karts/skidding.hpp"
#include "race/linear_world.hpp"
#include "tests/support/driveline_text.hpp"
#include "tracks/quad_graph.hpp"

#include <BulletCollision/CollisionShapes/btBoxShape.h>
#include <BulletDynamics/Dynamics/btRigidBody.h>
#include <benchmark/benchmark.h>

#include <cmath>
#include <memory>

namespace
{
/** A kart without physics world that moves at a fixed speed along its heading. */
class RingKart : public AbstractKart
{
public:
    RingKart(const KartProperties* properties, const btTransform& start, float speed)
        : AbstractKart(0, properties), m_shape(btVector3(0.4f, 0.25f, 0.7f)), m_speed(speed)
    {
        btTransform t = start;
        createBody(200.0f, t, &m_shape, 0.0f);
        m_body->setLinearVelocity(t.getBasis() * btVector3(0, 0, speed));
        m_kart_length = 1.4f;
        m_kart_width = 0.8f;
    }
    void crashed(AbstractKart*, bool) override {}
    void crashed(const Material*, const Vec3&) override {}
    void setSquash(float, float) override {}
    bool isInvulnerable() const override { return false; }
    bool isEliminated() const override { return false; }
    float getSpeed() const override { return m_speed; }
    float getMaxSteerAngle() const override { return 0.5f; }
    btKart* getVehicle() const override { return nullptr; }
    btUprightConstraint* getUprightConstraint() const override { return nullptr; }
    Skidding* getSkidding() override { return &m_skidding; }
    const Skidding* getSkidding() const override { return &m_skidding; }

private:
    btBoxShape m_shape;
    float m_speed;
    Skidding m_skidding;
};

/** A lap-race world of one kart in the race phase, without track or physics. */
class RingWorld : public LinearWorld
{
public:
    explicit RingWorld(AbstractKart* kart)
    {
        m_karts.push_back(kart);
        m_kart_info.resize(1);
        setPhase(PHASE_RACE);
    }
    ~RingWorld() override { m_karts.clear(); }
};

void BM_SkiddingAIUpdateAtTopSpeed(benchmark::State& state)
{
    if (!BenchGame::loadShippedKarts())
    {
        state.SkipWithError("the shipped kart 'pim' did not load");
        return;
    }
    const KartProperties* pim = kart_properties_manager->getKart("pim");
    // 1,000 quads 40 wide on a circle of radius 3,000 (about 19 m per node).
    const float radius = 3000.0f;
    auto quads = TestEnv::parseXmlText(TestEnv::ringQuads(1000, radius, 40.0f), "quads.xml");
    QuadGraph graph(quads.get(), nullptr, "quads.xml", "graph.xml", false);
    const double angle = 0.0005;
    const btTransform start(btQuaternion(btVector3(0, 1, 0), (float)(angle + M_PI / 2)),
                            TestEnv::ringPoint(angle, radius, 0.3f));
    RingKart kart(pim, start, 30.0f);
    RingWorld world(&kart);
    world.getTrackSector(0).update(kart.getXYZ());
    SkiddingAI ai(&kart);
    ai.update(1.0f / 60.0f); // the start delay is drawn in the set phase; here the race runs
    for (auto _ : state)
        ai.update(1.0f / 60.0f);
    state.counters["node"] = (double)ai.getTrackNode();
}
} // namespace

BENCHMARK(BM_SkiddingAIUpdateAtTopSpeed)->Unit(benchmark::kMicrosecond);
