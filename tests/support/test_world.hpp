// Stand-ins shared by tests, benchmarks and fuzz targets: a kart that only stands where it is put,
// and a running world on a track that owns a physics object.
#pragma once

#include "karts/abstract_kart.hpp"
#include "karts/skidding.hpp"
#include "physics/physics.hpp"
#include "race/linear_world.hpp"
#include "race/world.hpp"

namespace TestDoubles
{
/** A kart without vehicle or controller logic: never hit, never out, standing still, with a
 *  skidding of its own whose visual rotation tests may set. Tests derive from it to give it a
 *  body, a transform or a length. */
class StillKart : public AbstractKart
{
public:
    explicit StillKart(unsigned int id = 0, const KartProperties* properties = nullptr)
        : AbstractKart(id, properties)
    {
    }
    void crashed(AbstractKart*, bool) override {}
    void crashed(const Material*, const Vec3&) override {}
    void setSquash(float, float) override {}
    bool isInvulnerable() const override { return false; }
    bool isEliminated() const override { return false; }
    float getSpeed() const override { return 0.0f; }
    btKart* getVehicle() const override { return nullptr; }
    btUprightConstraint* getUprightConstraint() const override { return nullptr; }
    Skidding* getSkidding() override { return &m_still_skidding; }
    const Skidding* getSkidding() const override { return &m_still_skidding; }

private:
    Skidding m_still_skidding;
};

/** A running world on the given track that owns a fresh (not yet initialised) physics object. */
class TrackPhysicsWorld : public World
{
public:
    explicit TrackPhysicsWorld(Track* track)
    {
        m_track = track;
        m_physics = new Physics();
    }
    ~TrackPhysicsWorld() override { delete m_physics; }
};

/** A lap race without track or driveline: the karts the test adds (not owned), each with the lap
 *  and estimated finish time the test sets. */
class LapRaceWorld : public LinearWorld
{
public:
    LapRaceWorld() { setPhase(PHASE_RACE); }
    ~LapRaceWorld() override { m_karts.clear(); }
    void add(AbstractKart* kart)
    {
        m_karts.push_back(kart);
        m_kart_info.emplace_back();
    }
    KartInfo& kartInfo(unsigned int id) { return m_kart_info[id]; }
};
} // namespace TestDoubles
