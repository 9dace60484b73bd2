// Test doubles behind the physics tags: karts, projectiles and physical objects that record what
// the collision dispatch tells them, a world that owns a physics object, and a kart-file helper.
#pragma once

#include "items/flyable.hpp"
#include "karts/abstract_kart.hpp"
#include "graphics/material_manager.hpp"
#include "karts/constants_env.hpp"
#include "karts/kart_fixture.hpp"
#include "karts/kart_properties.hpp"
#include "physics/bt_kart.hpp"
#include "physics/physical_object.hpp"
#include "physics/physics.hpp"
#include "physics/qvr_dynamics_world.hpp"
#include "physics/triangle_mesh.hpp"
#include "race/soccer_world.hpp"

#include <BulletCollision/CollisionShapes/btBoxShape.h>
#include <BulletCollision/CollisionShapes/btSphereShape.h>
#include <BulletDynamics/Dynamics/btRigidBody.h>
#include <LinearMath/btDefaultMotionState.h>

#include <functional>
#include <memory>
#include <string>
#include <vector>

namespace PhysicsTest
{
/** Everything the doubles were told, in order, as short texts ("kart0 crashed kart1 1"). */
using EventLog = std::vector<std::string>;

/** A rigid body of its own with a shape, owned together. */
class OwnBody
{
public:
    OwnBody(btCollisionShape* shape, float mass, const btVector3& position)
        : m_shape(shape), m_motion_state(new btDefaultMotionState(btTransform(btQuaternion::getIdentity(), position)))
    {
        btVector3 inertia(0, 0, 0);
        if (mass > 0)
            shape->calculateLocalInertia(mass, inertia);
        m_body.reset(new btRigidBody(btRigidBody::btRigidBodyConstructionInfo(mass, m_motion_state.get(), shape, inertia)));
        m_body->setActivationState(DISABLE_DEACTIVATION);
    }
    /** Leaves the running world's physics if the body is still in it. */
    ~OwnBody()
    {
        if (m_body->getBroadphaseHandle() && World::m_world && World::m_world->getPhysics())
            World::m_world->getPhysics()->getDynamicsWorld()->removeRigidBody(m_body.get());
    }
    btRigidBody* body() const { return m_body.get(); }

private:
    std::unique_ptr<btCollisionShape> m_shape;
    std::unique_ptr<btDefaultMotionState> m_motion_state;
    std::unique_ptr<btRigidBody> m_body;
};

/** A kart: a 1 x 1 x 2 box body tagged as kart, a vehicle for the timed pushes, and a log of
 *  every reaction. */
class TestKart : public AbstractKart
{
public:
    TestKart(unsigned int id, const KartProperties* properties, const btVector3& position, EventLog* log)
        : AbstractKart(id, properties), m_own(new btBoxShape(btVector3(0.5f, 0.5f, 1.0f)),
                                               properties ? properties->getMass() : 100.0f, position),
          m_log(log)
    {
        m_body = m_own.body();
        m_user_pointer.setOwner(static_cast<AbstractKart*>(this));
        m_body->setUserPointer(&m_user_pointer);
        m_vehicle.reset(new btKart(m_body, nullptr, this));
    }
    ~TestKart() override
    {
        if (World::m_world && World::m_world->getPhysics())
            World::m_world->getPhysics()->removeKart(this);
        m_body = nullptr;
    }

    void crashed(AbstractKart* other, bool handle_attachments) override
    {
        log("crashed kart" + std::to_string(other->getWorldKartId()) + " " + std::to_string(handle_attachments));
    }
    void crashed(const Material* material, const Vec3& normal) override
    {
        m_track_crashes++;
        m_last_material = material;
        m_last_normal = normal;
        log("crashed track");
    }
    void setSquash(float time, float slowdown) override
    {
        log("squash " + std::to_string(time) + " " + std::to_string(slowdown));
    }
    bool isInvulnerable() const override { return m_invulnerable; }
    bool isEliminated() const override { return m_eliminated; }
    float getSpeed() const override { return m_speed; }
    btKart* getVehicle() const override { return m_vehicle.get(); }
    btUprightConstraint* getUprightConstraint() const override { return nullptr; }

    void log(const std::string& text)
    {
        if (m_log)
            m_log->push_back("kart" + std::to_string(getWorldKartId()) + " " + text);
    }

    bool m_invulnerable = false;
    bool m_eliminated = false;
    float m_speed = 0.0f;
    int m_track_crashes = 0;
    const Material* m_last_material = nullptr;
    Vec3 m_last_normal;

private:
    OwnBody m_own;
    std::unique_ptr<btKart> m_vehicle;
    EventLog* m_log;
};

/** A projectile: a sphere of radius 0.5 tagged as flyable. */
class TestFlyable : public Flyable
{
public:
    TestFlyable(const std::string& name, AbstractKart* owner, PowerupManager::PowerupType type,
                const btVector3& position, EventLog* log)
        : Flyable(owner, type), m_name(name), m_own(new btSphereShape(0.5f), 1.0f, position), m_log(log)
    {
        m_body = m_own.body();
        m_body->setUserPointer(&m_user_pointer);
    }
    ~TestFlyable() override { m_body = nullptr; }

    bool hit(AbstractKart* kart, PhysicalObject* object) override
    {
        if (m_on_hit)
            m_on_hit();
        m_log->push_back(m_name + " hit " + (kart ? "kart" + std::to_string(kart->getWorldKartId()) : "none") +
                         (object ? " object" : " none"));
        return false;
    }
    void hitTrack() override { m_log->push_back(m_name + " hitTrack"); }
    irr::core::stringw getHitString(const AbstractKart*) const override { return L""; }

    std::function<void()> m_on_hit;

private:
    std::string m_name;
    OwnBody m_own;
    EventLog* m_log;
};

/** A physical object: a 1 x 1 x 1 box (static when mass is 0) tagged as physical object. */
class TestObject : public PhysicalObject
{
public:
    TestObject(const std::string& name, const Settings& settings, bool soccer_ball, float mass,
               const btVector3& position, EventLog* log)
        : PhysicalObject(settings), m_name(name), m_soccer_ball(soccer_ball),
          m_own(new btBoxShape(btVector3(0.5f, 0.5f, 0.5f)), mass, position), m_log(log)
    {
        m_own.body()->setUserPointer(getUserPointer());
    }
    bool isSoccerBall() const override { return m_soccer_ball; }
    void hit(const Material* material, const Vec3& normal) override
    {
        m_hits++;
        m_last_material = material;
        m_last_normal = normal;
        m_log->push_back(m_name + " hit track");
    }
    btRigidBody* body() const { return m_own.body(); }

    int m_hits = 0;
    const Material* m_last_material = nullptr;
    Vec3 m_last_normal;

private:
    std::string m_name;
    bool m_soccer_ball;
    OwnBody m_own;
    EventLog* m_log;
};

/** A soccer world that owns a physics over the box (-100, -100, -100) to (100, 100, 100). The
 *  karts added are owned by the test. */
class TestWorld : public SoccerWorld
{
public:
    explicit TestWorld(Physics* physics = nullptr)
    {
        m_physics = physics ? physics : new Physics();
        m_physics->init(Vec3(-100.0f), Vec3(100.0f));
    }
    ~TestWorld() override
    {
        m_karts.clear();
        delete m_physics;
    }
    void addKart(AbstractKart* kart)
    {
        m_karts.push_back(kart);
        m_physics->addKart(kart);
    }
};

/** Stand-ins for materials: the physics only passes material pointers on, never reads them. */
inline const Material* fakeMaterial(int i)
{
    static char storage[16];
    return reinterpret_cast<const Material*>(&storage[i]);
}

/** A kart file over the shipped defaults with the given inner elements. */
inline std::string kartFile(const std::string& inner)
{
    return "<?xml version=\"1.0\"?>\n<kart version=\"1\" model-file=\"kart.b3d\">\n" + inner + "\n</kart>\n";
}

/** The shipped constants and a way to make kart properties from kart file text. */
class PhysicsFixture : public ConstantsEnv::ManagersTest
{
protected:
    void SetUp() override
    {
        ConstantsEnv::ManagersTest::SetUp();
        loadShipped();
        material_manager = new MaterialManager();
    }
    void TearDown() override
    {
        m_properties.clear();
        delete material_manager;
        material_manager = nullptr;
        ConstantsEnv::ManagersTest::TearDown();
    }
    /** Kart properties from a kart file with the given inner elements. */
    const KartProperties* properties(const std::string& inner)
    {
        // A loadable kart folder (model, materials, icon) with this kart file.
        const std::string dir = m_tmp.str() + "karts/k" + std::to_string(m_properties.size());
        KartFixture::writeKart(dir, "", "version=\"1\"");
        const std::string path = m_tmp.write("karts/k" + std::to_string(m_properties.size()) + "/kart.xml", kartFile(inner));
        m_properties.emplace_back(new KartProperties(path));
        return m_properties.back().get();
    }

private:
    std::vector<std::unique_ptr<KartProperties>> m_properties;
};

/** A flat square of two triangles at height y, from -size to size in x and z. */
inline void addQuad(TriangleMesh* mesh, float y, float size, const Material* material)
{
    const btVector3 up(0, 1, 0);
    const btVector3 a(-size, y, -size), b(size, y, -size), c(size, y, size), d(-size, y, size);
    mesh->addTriangle(a, d, c, up, up, up, material);
    mesh->addTriangle(a, c, b, up, up, up, material);
}
} // namespace PhysicsTest
