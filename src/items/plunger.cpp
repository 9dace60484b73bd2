// Plunger: the projectile of the plunger powerup.
#include "items/plunger.hpp"

#include "audio/sfx_manager.hpp"
#include "io/xml_node.hpp"
#include "items/rubber_band.hpp"
#include "karts/abstract_kart.hpp"
#include "karts/controllers/controller.hpp"
#include "karts/kart_properties.hpp"
#include "physics/physical_object.hpp"
#include "race/race_manager.hpp"
#include "utils/translation.hpp"

#include <BulletCollision/CollisionShapes/btCylinderShape.h>
#include <BulletDynamics/Dynamics/btRigidBody.h>

#include <cstdlib>

// Fires a plunger from a kart and retires it once it has caught something. The constructor chooses
// the aim and decides whether a rubber band is attached, and that decides which way hit() goes:
// with a band it calls hold() and anchors the band, without one it blocks the view of the kart it
// struck. The remaining time is the shared state: negative means in flight, zero or more means
// caught. A catch also marks the physics body for removal, which updateAndDelete() carries out
// before it counts down and reports the end.
void Plunger::init(const XMLNode& node, irr::scene::IMesh* plunger_model)
{
    Flyable::init(node, plunger_model, PowerupManager::POWERUP_PLUNGER);
}

// ----------------------------------------------------------------------------------------------
Plunger::Plunger(AbstractKart* kart) : Flyable(kart, PowerupManager::POWERUP_PLUNGER, 1.0f)
{
    // The same speed goes into the aim calculation and the launch; if they differed, the computed
    // angle would miss.
    const float plunger_speed = 2.0f * m_speed;
    // Half of each length puts the plunger just in front of the kart: a 2.0 long kart and a 0.6
    // long plunger give 1.3.
    const float forward_offset = 0.5f * kart->getKartLength() + 0.5f * m_extend.getZ();
    m_fired_backwards = kart->getControls().m_look_back;

    const AbstractKart* closest = nullptr;
    float score = 0.0f;
    Vec3 delta;
    getClosestKart(&closest, &score, &delta, kart, m_fired_backwards);

    const Vec3 half = 0.5f * m_extend;
    float fire_angle = 0.0f, up_velocity = 0.0f;
    // The intersection is computed only for a target with a low enough score, and its angle and
    // lift are used only if it succeeds.
    if (closest && score < 900.0f &&
        getLinearKartItemIntersection(kart->getXYZ(), closest, plunger_speed, 0.0f, forward_offset,
                                      &fire_angle, &up_velocity))
    {
        btTransform start;
        start.setIdentity();
        start.setOrigin(kart->getXYZ());
        start.setRotation(btQuaternion(btVector3(0, 1, 0), fire_angle));
        // No turning around even when fired backwards, because the angle already points at the
        // target.
        createPhysics(forward_offset, Vec3(0.0f, up_velocity, plunger_speed), new btCylinderShape(half), 0.5f,
                      0.0f,
                      /*rotates*/ false, /*turn_around*/ false, &start);
    }
    else
    {
        // Straight ahead along the terrain-aligned start frame, which already carries the pitch:
        // no sideways component.
        const btTransform start = kart->getAlignedTransform(-1);
        createPhysics(forward_offset, Vec3(0.0f, 0.0f, plunger_speed), new btCylinderShape(half), 0.5f, 0.0f,
                      /*rotates*/ false, /*turn_around*/ m_fired_backwards, &start);
    }
    m_keep_height = false;

    const bool racing_mode = !race_manager || (int)race_manager->getMinorMode() < 2000;
    // A missing band is what later sends hit() down the path that blocks the view.
    if (!m_fired_backwards && racing_mode)
        m_rubber_band = new RubberBand(this, kart);
    m_time_to_live = -1.0f;
}

Plunger::~Plunger()
{
    // The plunger owns its band; deleting null is fine for one without.
    delete m_rubber_band;
}

// ----------------------------------------------------------------------------------------------
bool Plunger::updateAndDelete(float dt)
{
    // The removal waits until here because hit() can run during a physics step, when the body is
    // still in use.
    if (m_remove_body_later)
    {
        removeBodyFromPhysics();
        m_remove_body_later = false;
    }
    if (m_time_to_live >= 0.0f)
    {
        // With 1.0 s left and steps of 0.4 the third update ends it. A time of 0, as set by a face
        // hit, ends at the first.
        m_time_to_live -= dt;
        if (m_time_to_live <= 0.0f)
        {
            m_has_hit = true;
            return true;
        }
        if (m_rubber_band)
            m_rubber_band->update(dt);
        return false;
    }
    const bool done = Flyable::updateAndDelete(dt);
    // A finished plunger is about to be deleted together with its band, so the band is not updated
    // any more.
    if (m_rubber_band && !done)
        m_rubber_band->update(dt);
    return done;
}

// ----------------------------------------------------------------------------------------------
bool Plunger::hit(AbstractKart* kart, PhysicalObject* object)
{
    if (isOwnerImmunity(kart))
        return false;
    // Already caught: later contacts of the same physics step change nothing; the band's own
    // calls still anchor a band that is free.
    if (m_time_to_live >= 0.0f || m_remove_body_later)
    {
        if (m_rubber_band && !kart)
        {
            const Vec3 xyz = getXYZ();
            m_rubber_band->hit(nullptr, &xyz);
        }
        return false;
    }

    if (!m_rubber_band)
    {
        if (kart)
        {
            kart->blockViewWithPlunger();
            if (kart->getController() && kart->getController()->isPlayerController() && sfx_manager)
                sfx_manager->quickSound("plunger");
            showHitMessage(kart, getHitString(kart));
        }
        // Zero, not the band duration: nothing is being pulled, so the plunger goes at its next
        // update.
        m_time_to_live = 0.0f;
        if (m_node)
            m_node->setVisible(false);
        m_remove_body_later = true;
        return false;
    }

    // Starts the count before the band is told, so a hold() call coming back from the band does
    // nothing.
    hold();
    if (kart)
        m_rubber_band->hit(kart);
    else if (object && object->getBody())
    {
        // The band is tied to the origin of the object's body, not to the point of contact.
        const Vec3 xyz(object->getBody()->getWorldTransform().getOrigin());
        m_rubber_band->hit(nullptr, &xyz);
    }
    else
    {
        // For the track there is no body to ask, so the plunger's own position is the anchor.
        const Vec3 xyz = getXYZ();
        m_rubber_band->hit(nullptr, &xyz);
    }
    return false;
}

void Plunger::hold()
{
    if (m_time_to_live >= 0.0f)
        return;
    const KartProperties* kp = m_owner ? m_owner->getKartProperties() : nullptr;
    // Without an owner the time is 0, and the plunger goes at its next update.
    m_time_to_live = kp ? kp->getRubberBandDuration() : 0.0f;
    if (m_node)
        m_node->setVisible(false);
    m_remove_body_later = true;
}

irr::core::stringw Plunger::getHitString(const AbstractKart* /*kart*/) const
{
    if (rand() % 2 == 0)
        // I18N: a plunger hit a kart; %0 is the name of the kart that was hit, %1 the kart whose item hit it
        return _LTR("%0 gets a fancy mask from %1");
    // I18N: a plunger hit a kart; %0 is the name of the kart that was hit, %1 the kart whose item hit it
    return _LTR("%1 merges %0's face with a plunger");
}
