// A kart of the benchmarks: the game's vehicle (btKart with its ray caster and upright constraint)
// on a box body, driven with a fixed engine force and steering, and the world that holds it.
#pragma once

#include "karts/abstract_kart.hpp"
#include "physics/bt_kart.hpp"
#include "physics/bt_kart_raycaster.hpp"
#include "physics/bt_upright_constraint.hpp"
#include "physics/physics.hpp"
#include "physics/qvr_dynamics_world.hpp"
#include "race/world.hpp"

#include <BulletCollision/CollisionShapes/btBoxShape.h>
#include <LinearMath/btDefaultMotionState.h>

#include <memory>

namespace BenchGame
{
/** A kart with the game's vehicle, as the kart builds it, pushed by `engine_force` on each rear
 *  wheel with both front wheels steered by `steer`. */
class VehicleKart : public AbstractKart
{
public:
    static constexpr float kMass = 225.0f;

    VehicleKart(int id, Physics* physics, const btTransform& start, float engine_force, float steer)
        : AbstractKart(id, nullptr), m_shape(btVector3(0.4f, 0.15f, 0.7f)), m_motion_state(start)
    {
        const btVector3 wheel_positions[4] = {btVector3(0.5f, 0, 0.7f), btVector3(-0.5f, 0, 0.7f),
                                              btVector3(0.5f, 0, -0.7f), btVector3(-0.5f, 0, -0.7f)};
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
            m_wheel_graphics_position[i] = wheel_positions[i];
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
            m_vehicle->addWheel(wheel_positions[i], btVector3(0, -1, 0), btVector3(-1, 0, 0), 0.07f, 0.25f,
                                tuning, i < 2);
        m_upright.reset(new btUprightConstraint(this, btTransform::getIdentity()));
        m_upright->setAngleLimits(-0.2f, 0.2f);
        m_upright->setMaximumForce(30);
        m_upright->setDamping(0);
        physics->addKart(this);
        m_vehicle->applyEngineForce(engine_force, 2);
        m_vehicle->applyEngineForce(engine_force, 3);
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

/** A world with only the game's physics, 600 m square, for the vehicle karts. */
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
