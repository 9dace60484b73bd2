// RubberBand: the band between a kart and its plunger.
#include "items/rubber_band.hpp"

#include "graphics/irr_driver.hpp"
#include "items/plunger.hpp"
#include "karts/abstract_kart.hpp"
#include "karts/kart_properties.hpp"
#include "karts/max_speed.hpp"
#include "physics/physics.hpp"
#include "physics/qvr_dynamics_world.hpp"
#include "physics/user_pointer.hpp"
#include "race/world.hpp"
#include "states_screens/race_gui_base.hpp"
#include "utils/string_utils.hpp"
#include "utils/translation.hpp"

#include <BulletCollision/BroadphaseCollision/btBroadphaseProxy.h>
#include <BulletDynamics/Dynamics/btRigidBody.h>

#include <cstdlib>

// Connects a kart to the plunger it fired and pulls once the band has caught something. The band
// starts on the plunger and changes state at most once, to a kart or to the track, either through
// hit() or through the ray that updatePosition() casts along the band. Each update refreshes the
// end point first, then checks the length, and finally applies the forces for the state it finds.
// The band ends its plunger by setting the keep-alive time to zero, and it reads plunger and owner
// without null checks, so both must outlive it. This helper supplies one of three random messages
// for a caught kart.
irr::core::stringw getPlungerString()
{
    switch (rand() % 3)
    {
    case 0:
        // I18N: a plunger's band caught a kart; %0 is the name of the kart that was hit, %1 the kart whose item hit it
        return _LTR("%0 bites %1's bait");
    case 1:
        // I18N: a plunger's band caught a kart; %0 is the name of the kart that was hit, %1 the kart whose item hit it
        return _LTR("%1 latches onto %0 for a free ride");
    default:
        // I18N: a plunger's band caught a kart; %0 is the name of the kart that was hit, %1 the kart whose item hit it
        return _LTR("%1 tests a tractor beam on %0");
    }
}

// ----------------------------------------------------------------------------------------------
RubberBand::RubberBand(Plunger* plunger, AbstractKart* kart) : m_plunger(plunger), m_owner(kart)
{
    irr::video::SMaterial m;
    const irr::video::SColor color(77, 179, 0, 0);
    m.AmbientColor = color;
    m.DiffuseColor = color;
    m.EmissiveColor = color;
    // The band is a single flat quad, so without this it would vanish when seen from behind.
    m.BackfaceCulling = false;
    // Without a graphics driver there is no mesh or node, but the catching and pulling still work.
    if (irr_driver)
    {
        m_mesh = irr_driver->createQuadMesh(&m, true);
        m_buffer = m_mesh && m_mesh->getMeshBufferCount() > 0 ? m_mesh->getMeshBuffer(0) : nullptr;
    }
    // Has to be set before updatePosition(), which branches on it and may already find a hit
    // during construction.
    m_state = BAND_ON_PLUNGER;
    updatePosition();
    if (irr_driver && m_mesh)
        m_node = irr_driver->addMesh(m_mesh);
}

RubberBand::~RubberBand()
{
    // The node goes first, then the band's own reference to the mesh is dropped.
    if (m_node && irr_driver)
        irr_driver->removeNode(m_node);
    if (m_mesh)
        m_mesh->drop();
}

// ----------------------------------------------------------------------------------------------
void RubberBand::updatePosition()
{
    // Sets the end point for the current state and stretches the quad from there to the kart. On
    // the plunger it also tests the band for obstacles; if that changes the state, the new end
    // point takes effect at the next call.
    const Vec3 k = m_owner->getXYZ();
    switch (m_state)
    {
    case BAND_ON_PLUNGER:
        m_end_position = m_plunger->getXYZ();
        checkForHit(k, m_end_position);
        break;
    case BAND_ON_KART:
        m_end_position = m_hit_kart->getXYZ();
        break;
    case BAND_ON_TRACK:
        m_end_position = m_hit_position;
        break;
    }
    // The vertices are written as S3DVertex below, so any other vertex layout or a smaller buffer
    // must be left alone.
    if (!m_buffer || m_buffer->getVertexCount() < 4 || m_buffer->getVertexType() != irr::video::EVT_STANDARD)
        return;
    irr::video::S3DVertex* v = static_cast<irr::video::S3DVertex*>(m_buffer->getVertices());
    // Half the band's width, laid diagonally in the ground plane: the two corners at each end are
    // about 0.28 apart.
    const Vec3 w(0.1f, 0.0f, 0.1f);
    v[0].Pos = Vec3(m_end_position - w).toIrrVector();
    v[1].Pos = Vec3(m_end_position + w).toIrrVector();
    v[2].Pos = Vec3(k + w).toIrrVector();
    v[3].Pos = Vec3(k - w).toIrrVector();
    // The vertices moved, so both boxes have to follow, first the buffer's and then the mesh's
    // copy; stale ones could get the band culled while it is in view.
    m_buffer->recalculateBoundingBox();
    if (irr::scene::SMesh* mesh = dynamic_cast<irr::scene::SMesh*>(m_mesh))
        mesh->setBoundingBox(m_buffer->getBoundingBox());
}

// ----------------------------------------------------------------------------------------------
void RubberBand::checkForHit(const Vec3& from, const Vec3& to)
{
    // Casts a ray along the band from the kart to the plunger and attaches the band to the first
    // thing in between. Without a physics world nothing is tested.
    World* world = World::m_world;
    if (!world || !world->getPhysics() || !world->getPhysics()->getDynamicsWorld())
        return;
    btCollisionWorld::ClosestRayResultCallback ray(from, to);
    ray.m_collisionFilterGroup = 1;
    ray.m_collisionFilterMask = btBroadphaseProxy::AllFilter;

    // The ray must not see the plunger itself nor the kart it starts in.
    btBroadphaseProxy* plunger_proxy =
        m_plunger->getBody() ? m_plunger->getBody()->getBroadphaseHandle() : nullptr;
    btBroadphaseProxy* owner_proxy = m_owner->getBody() ? m_owner->getBody()->getBroadphaseHandle() : nullptr;
    // A body without a broadphase handle is not in the world, so there is nothing to hide or
    // restore for it.
    const int plunger_group = plunger_proxy ? plunger_proxy->m_collisionFilterGroup : 0;
    const int owner_group = owner_proxy ? owner_proxy->m_collisionFilterGroup : 0;
    // Bullet's ray filter compares an object's group with the ray's mask, so group 0 matches
    // nothing, not even AllFilter. The change is temporary and must be undone before the next
    // simulation step.
    if (plunger_proxy)
        plunger_proxy->m_collisionFilterGroup = 0;
    if (owner_proxy)
        owner_proxy->m_collisionFilterGroup = 0;
    world->getPhysics()->getDynamicsWorld()->rayTest(from, to, ray);
    if (plunger_proxy)
        plunger_proxy->m_collisionFilterGroup = plunger_group;
    if (owner_proxy)
        owner_proxy->m_collisionFilterGroup = owner_group;

    if (!ray.hasHit())
        return;
    const Vec3 point(ray.m_hitPointWorld);
    const UserPointer* up = ray.m_collisionObject
                                ? static_cast<const UserPointer*>(ray.m_collisionObject->getUserPointer())
                                : nullptr;
    if (m_state != BAND_ON_PLUNGER)
        return;
    // Whatever is not a kart counts as track, including objects without a user pointer. For a
    // shielded kart hit() leaves the state as it is, so hold() below is not called and the zero
    // keep-alive time stands.
    if (up && up->isKind(UserPointer::KIND_KART))
        hit(up->asKart(), &point);
    else
    {
        m_hit_position = point;
        m_state = BAND_ON_TRACK;
    }
    // Caught by the band itself: the plunger stops where it is and the band pulls for its
    // duration, as when the plunger catches something (it would otherwise fly on, and the band
    // pull, until the plunger left the track).
    if (m_state != BAND_ON_PLUNGER)
        m_plunger->hold();
}

// ----------------------------------------------------------------------------------------------
void RubberBand::hit(AbstractKart* kart_hit, const Vec3* track_xyz)
{
    // Only the first catch counts; later contacts leave the band where it is.
    if (m_state != BAND_ON_PLUNGER)
        return;
    if (kart_hit)
    {
        // A shield repels the band: it loses some time, and the plunger's time runs out without a
        // catch.
        if (kart_hit->isShielded())
        {
            kart_hit->decreaseShieldTime();
            m_plunger->setKeepAlive(0.0f);
            return;
        }
        m_hit_kart = kart_hit;
        m_state = BAND_ON_KART;
        const irr::core::stringw message =
            StringUtils::insertValues(getPlungerString(), {kart_hit->getName(), m_owner->getName()});
        if (!message.empty() && World::m_world && World::m_world->getRaceGUI())
            World::m_world->getRaceGUI()->addMessage(TranslationCalls::reorder(message), nullptr, 3.0f,
                                                     irr::video::SColor(255, 255, 255, 255), false, false);
        return;
    }
    // Without a contact point the plunger's present position becomes the fixed end.
    m_hit_position = track_xyz ? *track_xyz : m_plunger->getXYZ();
    m_state = BAND_ON_TRACK;
}

// ----------------------------------------------------------------------------------------------
void RubberBand::update(float /*dt*/)
{
    // An eliminated owner must not be pulled any more, so the plunger is ended before anything
    // else is computed.
    if (m_owner->isEliminated())
    {
        m_plunger->hit(nullptr, nullptr);
        m_plunger->setKeepAlive(0.0f);
        return;
    }
    // Comes first because it can change the state that the tests below rely on: a band caught in
    // this update already pulls in this update.
    updatePosition();
    const KartProperties* kp = m_owner->getKartProperties();
    const float max_length = kp ? kp->getRubberBandMaxLength() : 50.0f;
    // Squared lengths avoid a square root: with the fallback of 50 the limit is 2500.
    const float l2 = (m_end_position - m_owner->getXYZ()).length2();
    if (l2 > max_length * max_length)
    {
        m_plunger->hit(nullptr, nullptr);
        m_plunger->setKeepAlive(0.0f);
    }
    if (m_state == BAND_ON_PLUNGER)
        return;
    // Fixed to the track, the band lets go once the kart is within 10 units (10 * 10 = 100). A
    // band on a kart has no such limit.
    if (m_state == BAND_ON_TRACK && (m_end_position - m_owner->getXYZ()).length2() < 100.0f)
    {
        m_plunger->hit(nullptr, nullptr);
        m_plunger->setKeepAlive(0.0f);
        return;
    }
    Vec3 diff = m_end_position - m_owner->getXYZ();
    // With both ends at the same point there is no direction to pull in, and normalize() would
    // divide by zero.
    if (diff.length2() <= 0.0f)
        return;
    diff.normalize();
    const float force = kp ? kp->getRubberBandForce() : 0.0f;
    if (m_owner->getBody())
    {
        // Bullet does not move a sleeping body, so it has to be woken for the force to have an
        // effect.
        m_owner->getBody()->activate();
        m_owner->getBody()->applyCentralForce(diff * force);
    }
    // Requested anew at every pulling update, since the force alone could not take the kart beyond
    // its normal top speed.
    if (kp)
        m_owner->increaseMaxSpeed(MaxSpeed::SPEED_UP_RUBBER_BAND, kp->getRubberBandSpeedIncrease(), 0.0f,
                                  0.1f, kp->getRubberBandFadeOutTime());
    // The caught kart gets the same force in the opposite direction, so the two are drawn
    // together: the owner is sped up and a kart ahead of it is held back.
    if (m_state == BAND_ON_KART && m_hit_kart->getBody())
    {
        m_hit_kart->getBody()->activate();
        m_hit_kart->getBody()->applyCentralForce(diff * (-force));
    }
}
