// A kart of the benchmarks: the game's vehicle (btKart with its ray caster and upright constraint)
// on a box body, tuned from a shipped kart's properties as the kart tunes it, driven with a fixed
// engine force and steering, and the world that holds it.
#pragma once

#include "bench_game.hpp"
#include "config/qvr_config.hpp"
#include "karts/abstract_kart.hpp"
#include "karts/kart_properties.hpp"
#include "karts/kart_properties_manager.hpp"
#include "physics/bt_kart.hpp"
#include "physics/bt_kart_raycaster.hpp"
#include "physics/bt_upright_constraint.hpp"
#include "physics/kart_wheel_tuning.hpp"
#include "physics/physics.hpp"
#include "physics/qvr_dynamics_world.hpp"
#include "race/world.hpp"

#include <BulletCollision/CollisionShapes/btBoxShape.h>
#include <LinearMath/btDefaultMotionState.h>

#include <memory>
#include <stdexcept>

namespace BenchGame
{
/** The chassis of the benchmark karts: a box 0.8 m wide, 0.3 m high and 1.4 m long. */
inline const btVector3 kChassisHalfExtents(0.4f, 0.15f, 0.7f);
/** Its wheels, 0.5 m to the sides and 0.7 m to the front and back at the height of the chassis
 *  centre, in the kart's order: front right, front left, rear right, rear left. */
inline const btVector3 kWheelPositions[4] = {btVector3(0.5f, 0, 0.7f), btVector3(-0.5f, 0, 0.7f),
                                             btVector3(0.5f, 0, -0.7f), btVector3(-0.5f, 0, -0.7f)};
/** The kart's engine force is shared out as Kart::applyEngineForce does: each front wheel gets
 *  0.4 of it, each rear wheel 0.6. */
constexpr float kFrontWheelEngineShare = 0.4f;
constexpr float kRearWheelEngineShare = 0.6f;

/** The properties of the shipped kart "pim" (a medium kart) that the benchmark karts carry: the
 *  shipped defaults of "qvr_config.xml" with the kart's own "kart.xml" over them. Loaded once per
 *  run; null when the kart did not load. */
inline const KartProperties* benchKartProperties()
{
    return loadShippedKarts() ? kart_properties_manager->getKart("pim") : nullptr;
}

/** A kart with the game's vehicle, built as the kart builds it from `properties` (mass, chassis
 *  damping, the wheels' suspension, tyre and roll values, the upright constraint; the vehicle's
 *  downward impulse and track pull read them too), on the benchmark chassis and wheel positions.
 *  It drives with `engine_force` shared out over the four wheels as the kart does and both
 *  front wheels steered by `steer`. */
class VehicleKart : public AbstractKart
{
public:
    VehicleKart(int id, Physics* physics, const btTransform& start, float engine_force, float steer,
                const KartProperties* properties = benchKartProperties())
        : AbstractKart(id, properties), m_shape(kChassisHalfExtents), m_motion_state(start)
    {
        if (!properties)
            throw std::runtime_error("the shipped kart 'pim' did not load");
        const float mass = properties->getMass();
        btVector3 inertia;
        m_shape.calculateLocalInertia(mass, inertia);
        m_own_body.reset(new btRigidBody(
            btRigidBody::btRigidBodyConstructionInfo(mass, &m_motion_state, &m_shape, inertia)));
        m_body = m_own_body.get();
        m_body->setActivationState(DISABLE_DEACTIVATION);
        m_body->setDamping(properties->getChassisLinearDamping(), properties->getChassisAngularDamping());
        m_user_pointer.setOwner(static_cast<AbstractKart*>(this));
        m_body->setUserPointer(&m_user_pointer);
        Vec3 wheels[4];
        for (int i = 0; i < 4; i++)
        {
            wheels[i] = kWheelPositions[i];
            m_wheel_graphics_position[i] = wheels[i];
        }
        // The game smooths the ground normals when its configuration asks for it (it does).
        const bool smooth = !qvr_config || qvr_config->m_smooth_normals;
        m_raycaster.reset(new btKartRaycaster(physics->getDynamicsWorld(), smooth));
        m_vehicle.reset(new btKart(m_body, m_raycaster.get(), this));
        KartWheelTuning::addWheels(m_vehicle.get(), *properties, wheels);
        m_upright.reset(new btUprightConstraint(this, btTransform::getIdentity()));
        KartWheelTuning::setupUprightConstraint(m_upright.get(), *properties);
        physics->addKart(this);
        for (int i = 0; i < 4; i++)
            m_vehicle->applyEngineForce(
                (i < 2 ? kFrontWheelEngineShare : kRearWheelEngineShare) * engine_force, i);
        m_vehicle->setSteeringValue(steer, 0);
        m_vehicle->setSteeringValue(steer, 1);
    }
    ~VehicleKart() override { m_body = nullptr; }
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

/** A world with only the game's physics, 600 m square, for the vehicle karts. Without a track
 *  its gravity is the standard one, as on every shipped track. */
class PhysicsWorld : public World
{
public:
    PhysicsWorld()
    {
        m_physics = new Physics();
        m_physics->init(Vec3(-300, -50, -300), Vec3(300, 100, 300));
    }
    ~PhysicsWorld() override
    {
        m_karts.clear();
        delete m_physics;
    }
};
} // namespace BenchGame
