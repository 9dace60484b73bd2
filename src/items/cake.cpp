// Cake: the homing explosive of the cake powerup.
#include "items/cake.hpp"

#include "io/xml_node.hpp"
#include "karts/abstract_kart.hpp"
#include "utils/translation.hpp"

#include <BulletCollision/CollisionShapes/btCylinderShape.h>
#include <BulletDynamics/Dynamics/btRigidBody.h>

#include <algorithm>
#include <cstdlib>

float Cake::m_st_max_distance_squared = 80.0f * 80.0f;
float Cake::m_gravity = 9.8f;

void Cake::init(const XMLNode& node, irr::scene::IMesh* cake_model)
{
    Flyable::init(node, cake_model, PowerupManager::POWERUP_CAKE);
    float max_distance = 80.0f;
    node.get("max-distance", &max_distance);
    m_st_max_distance_squared = max_distance * max_distance;
    m_gravity = 9.8f;
}

// ----------------------------------------------------------------------------------------------
Cake::Cake(AbstractKart* kart) : Flyable(kart, PowerupManager::POWERUP_CAKE, 1.0f)
{
    const float forward_offset = 0.5f * kart->getKartLength() + 0.5f * m_extend.getZ();
    float up_velocity = m_speed / 7.0f;

    // A faster kart throws faster; driving backwards adds less.
    float speed = m_speed * kart->getSpeed() / 23.0f;
    if (kart->getSpeed() < 0.0f)
        speed /= 3.6f;
    m_speed = std::max(speed + 16.0f, 1.0f);

    const float pitch = kart->getTerrainPitch(kart->getHeading());
    const bool backwards = kart->getControls().m_look_back;

    const AbstractKart* closest = nullptr;
    float score = 0.0f;
    Vec3 delta;
    getClosestKart(&closest, &score, &delta, kart, backwards);

    const Vec3 half = 0.5f * m_extend;
    float fire_angle = 0.0f;
    float aimed_up = 0.0f;
    if (closest && score < m_st_max_distance_squared && m_speed > closest->getSpeed() &&
        getLinearKartItemIntersection(kart->getXYZ(), closest, m_speed, m_gravity, forward_offset,
                                      &fire_angle, &aimed_up))
    {
        m_aimed = true;
        btTransform start;
        start.setIdentity();
        start.setOrigin(kart->getXYZ());
        start.setRotation(btQuaternion(btVector3(0, 1, 0), fire_angle));
        m_initial_velocity = Vec3(0.0f, aimed_up, m_speed);
        createPhysics(forward_offset, m_initial_velocity, new btCylinderShape(half), 0.5f, -m_gravity,
                      /*rotates*/ true, /*turn_around*/ false, &start);
    }
    else
    {
        const btTransform start = kart->getAlignedTransform(pitch);
        m_initial_velocity = Vec3(0.0f, up_velocity, m_speed);
        createPhysics(forward_offset, m_initial_velocity, new btCylinderShape(half), 0.5f, -m_gravity,
                      /*rotates*/ true, /*turn_around*/ backwards, &start);
    }

    m_keep_height = false;
    m_body->setActivationState(DISABLE_DEACTIVATION);
    m_body->applyTorque(btVector3(5, -3, 7) * m_body->getAngularFactor());
}

// ----------------------------------------------------------------------------------------------
bool Cake::hit(AbstractKart* kart, PhysicalObject* object)
{
    if (!Flyable::hit(kart, object))
        return false;
    if (kart && kart->isShielded())
    {
        kart->decreaseShieldTime();
        return false;
    }
    explode(kart, object, /*secondary_hits*/ true);
    return true;
}

irr::core::stringw Cake::getHitString(const AbstractKart* /*kart*/) const
{
    switch (rand() % 4)
    {
    case 0:
        // I18N: a cake hit a kart; %0 is the name of the kart that was hit, %1 the kart whose item hit it
        return _LTR("%0 eats too much of %1's cake");
    case 1:
        // I18N: a cake hit a kart; %0 is the name of the kart that was hit, %1 the kart whose item hit it
        return _LTR("%0 is dubious of %1's cooking skills");
    case 2:
        // I18N: a cake hit a kart; %0 is the name of the kart that was hit, %1 the kart whose item hit it
        return _LTR("%0 should not play with %1's lunch");
    default:
        // I18N: a cake hit a kart; %0 is the name of the kart that was hit, %1 the kart whose item hit it
        return _LTR("%1 ruins %0's cakeless diet");
    }
}
