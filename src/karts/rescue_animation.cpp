// RescueAnimation: lifts a stuck or fallen kart under the referee and puts it back on the track.
#include "karts/rescue_animation.hpp"

#include "graphics/camera.hpp"
#include "graphics/referee.hpp"
#include "items/attachment.hpp"
#include "karts/abstract_kart.hpp"
#include "karts/kart_properties.hpp"
#include "race/race_manager.hpp"
#include "race/world.hpp"

#include <BulletDynamics/Dynamics/btRigidBody.h>

namespace
{
float rescueTime(const AbstractKart* kart)
{
    return kart->getKartProperties() ? kart->getKartProperties()->getRescueTime() : 0.0f;
}
} // namespace

RescueAnimation::RescueAnimation(AbstractKart* kart, bool is_auto_rescue)
    : AbstractKartAnimation(kart, "RescueAnimation", rescueTime(kart)), m_is_auto_rescue(is_auto_rescue)
{
    m_referee = new Referee(*kart);
    if (m_referee->getSceneNode() && kart->getNode())
        kart->getNode()->addChild(m_referee->getSceneNode());

    const float height = kart->getKartProperties() ? kart->getKartProperties()->getRescueHeight() : 0.0f;
    // A rescue time of 0 ends at the next frame without moving the kart.
    m_velocity = m_timer > 0.0f ? height / m_timer : 0.0f;
    m_xyz = kart->getXYZ();
    if (Attachment* attachment = kart->getAttachment())
        attachment->clear();

    m_curr_rotation = currentRotation();
    if (m_timer > 0.0f)
        m_add_rotation = Vec3(-m_curr_rotation.getX() / m_timer, 0.0f, -m_curr_rotation.getZ() / m_timer);
    else
        m_add_rotation = Vec3(0.0f, 0.0f, 0.0f);

    // In the three-strikes battle a rescue the player asked for costs a life.
    if (race_manager && race_manager->isBattleMode() && !is_auto_rescue && World::m_world)
        World::m_world->kartHit(kart->getWorldKartId());
}

RescueAnimation::~RescueAnimation()
{
    const bool ended = m_timer < 0.0f;
    if (ended && World::m_world)
        World::m_world->moveKartAfterRescue(m_kart);
    delete m_referee; // removes its node from the kart's node
    m_referee = nullptr;
    if (ended)
    {
        if (btRigidBody* body = m_kart->getBody())
        {
            body->setLinearVelocity(btVector3(0.0f, 0.0f, 0.0f));
            body->setAngularVelocity(btVector3(0.0f, 0.0f, 0.0f));
        }
        for (Camera* camera : Camera::m_all_cameras)
            if (camera->getKart() == m_kart && camera->getMode() != Camera::CM_FINAL)
                camera->setMode(Camera::CM_NORMAL);
    }
    // The base destructor returns the kart to the physics world after a normal end.
}

void RescueAnimation::update(float dt)
{
    m_xyz.setY(m_xyz.getY() + m_velocity * dt);
    m_curr_rotation += m_add_rotation * dt;
    placeKart(m_xyz, m_curr_rotation.getX(), m_curr_rotation.getY(), m_curr_rotation.getZ());
    AbstractKartAnimation::update(dt);
}
