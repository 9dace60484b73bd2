// Physics: the rigid-body world of one race, its fixed-step update and the collision dispatch.
#include "physics/physics.hpp"

#include "items/flyable.hpp"
#include "karts/abstract_kart.hpp"
#include "karts/explosion_animation.hpp"
#include "karts/kart_properties.hpp"
#include "karts/rescue_animation.hpp"
#include "network/race_state.hpp"
#include "physics/bt_kart.hpp"
#include "physics/bt_upright_constraint.hpp"
#include "physics/irr_debug_drawer.hpp"
#include "physics/physical_object.hpp"
#include "physics/qvr_dynamics_world.hpp"
#include "physics/triangle_mesh.hpp"
#include "physics/user_pointer.hpp"
#include "race/soccer_world.hpp"
#include "race/world.hpp"
#include "tracks/track.hpp"

#include <BulletCollision/BroadphaseCollision/btAxisSweep3.h>
#include <BulletCollision/CollisionDispatch/btCollisionDispatcher.h>
#include <BulletCollision/CollisionDispatch/btDefaultCollisionConfiguration.h>
#include <BulletCollision/NarrowPhaseCollision/btPersistentManifold.h>

#include <algorithm>
#include <cmath>

namespace
{
/** The fixed physics step and the most sub-steps of one frame. */
constexpr float kFixedStep = 1.0f / 60.0f;
// Bullet drops the time beyond this limit. A frame of 0.05 s needs 3 steps and is simulated in
// full; one of 0.1 s would need 6, runs 3, and the race falls behind real time instead of taking
// ever longer to compute.
constexpr int kMaxSubSteps = 3;
/** The gravity when there is no running world with a track (tests that build physics alone). */
constexpr float kStandardGravity = 9.80665f;

/** The soccer world when the running world is one, else none. */
SoccerWorld* soccerWorld()
{
    // The cast of a null world gives null too, so callers need a single check.
    return dynamic_cast<SoccerWorld*>(World::m_world);
}
} // namespace

// ----------------------------------------------------------------------------------------------
void Physics::CollisionList::push_back(const UserPointer* a, const Vec3& contact_a, const UserPointer* b,
                                       const Vec3& contact_b)
{
    // Two karts are kept in address order, so that (a, b) and (b, a) are the same pair.
    if (a->isKind(UserPointer::KIND_KART) && b->isKind(UserPointer::KIND_KART) && std::less<>()(b, a))
    {
        // The contact points are swapped along with the pointers, as each belongs to its own kart.
        // The recursion ends after one call, because the swapped pair is in order.
        push_back(b, contact_b, a, contact_a);
        return;
    }
    // A pair is listed once per frame even if it touches in all three sub-steps, so its effects
    // happen once. The contact points of the first sub-step are kept. Pairs other than two karts
    // are compared as given; collectCollisions() puts them in a fixed order by kind.
    for (const CollisionPair& pair : m_pairs)
    {
        if (pair.m_first == a && pair.m_second == b)
            return;
    }
    m_pairs.push_back(CollisionPair{a, b, contact_a, contact_b});
}

// ----------------------------------------------------------------------------------------------
Physics::Physics()
{
    // The configuration allocates its pools in its constructor, so these values must be set
    // beforehand. The dynamics world itself is created only in init(), when the extent of the
    // track is known.
    btDefaultCollisionConstructionInfo info;
    info.m_defaultMaxPersistentManifoldPoolSize = 4096;
    info.m_defaultMaxCollisionAlgorithmPoolSize = 4096;
    info.m_useEpaPenetrationAlgorithm = 1;
    m_collision_conf = new btDefaultCollisionConfiguration(info);
    m_dispatcher = new btCollisionDispatcher(m_collision_conf);
}

Physics::~Physics()
{
    // The world goes before the broadphase, dispatcher and configuration, because its destructor
    // still uses the first two to release the proxies of remaining objects. Without a call of
    // init() the first three pointers are null, which delete accepts.
    delete m_debug_drawer;
    delete m_dynamics_world;
    delete m_axis_sweep;
    delete m_dispatcher;
    delete m_collision_conf;
}

void Physics::init(const Vec3& world_min, const Vec3& world_max)
{
    // A second call changes nothing: the bounds and the gravity of the first one stay.
    if (m_dynamics_world)
        return;
    m_physics_loop_active = false;
    // The two corners bound the space in which the broadphase sorts objects, and the number is the
    // most objects it can hold at once.
    m_axis_sweep = new btAxisSweep3(world_min, world_max, 16384, nullptr);
    // This object is passed as the constraint solver. That is how Bullet comes to call
    // solveGroup(), from which contacts are collected.
    m_dynamics_world = new QVRDynamicsWorld(m_dispatcher, m_axis_sweep, this, m_collision_conf);
    // Each track sets its own gravity in its track file.
    const Track* track = World::m_world ? World::m_world->getTrack() : nullptr;
    // The track gives gravity as a positive strength; the sign is turned below so that it pulls
    // along -y.
    const float gravity = track ? track->getGravity() : kStandardGravity;
    m_dynamics_world->setGravity(btVector3(0.0f, -gravity, 0.0f));
    m_debug_drawer = new IrrDebugDrawer();
    m_dynamics_world->setDebugDrawer(m_debug_drawer);
}

// ----------------------------------------------------------------------------------------------
void Physics::addKart(const AbstractKart* kart)
{
    // A kart added before init() is ignored, so init() must come first. Bullet also gives a body
    // the world's gravity when it is added, which is another reason to have it set by then.
    btRigidBody* body = kart->getBody();
    if (!m_dynamics_world || !body)
        return;
    // findLinearSearch() returns the array's size when nothing is found. A kart whose body is
    // already in the world is left alone, so that its vehicle and constraint are not registered
    // twice.
    const btCollisionObjectArray& objects = m_dynamics_world->getCollisionObjectArray();
    if (objects.findLinearSearch(body) != objects.size())
        return;
    m_dynamics_world->addRigidBody(body);
    if (kart->getVehicle())
        m_dynamics_world->addAction(kart->getVehicle());
    if (kart->getUprightConstraint())
        m_dynamics_world->addConstraint(kart->getUprightConstraint(), /*disableCollisionsBetweenLinkedBodies*/ false);
}

void Physics::removeKart(const AbstractKart* kart)
{
    // While update() runs, Bullet may be in the middle of a step and the collected pairs still
    // point at the kart. The removal is therefore postponed to the end of update(), and the kart
    // must stay alive until then.
    if (m_physics_loop_active)
    {
        // Several events of one frame may ask for the same kart; listing it twice would remove its
        // body twice.
        if (std::find(m_karts_to_delete.begin(), m_karts_to_delete.end(), kart) == m_karts_to_delete.end())
            m_karts_to_delete.push_back(kart);
        return;
    }
    removeKartNow(kart);
}

void Physics::removeKartNow(const AbstractKart* kart)
{
    // Counterpart of addKart(): the same three parts are taken out, each only if the kart has it.
    // The kart keeps them, since the world does not own them.
    if (!m_dynamics_world)
        return;
    if (kart->getBody())
        m_dynamics_world->removeRigidBody(kart->getBody());
    if (kart->getVehicle())
        m_dynamics_world->removeAction(kart->getVehicle());
    if (kart->getUprightConstraint())
        m_dynamics_world->removeConstraint(kart->getUprightConstraint());
}

// ----------------------------------------------------------------------------------------------
void Physics::update(float dt)
{
    if (!m_dynamics_world)
        return;
    // The flag is raised before the step because contacts with the track are reported to the karts
    // during it, and a reaction may already ask for a kart's removal.
    m_physics_loop_active = true;
    // The pairs hold bare pointers into karts, flyables and objects, so those of the last frame
    // must not be looked at again.
    m_all_collisions.clear();
    // One call may run from zero to three sub-steps. If dt is too short for a full step, Bullet
    // saves the time for later and no contacts are collected in this frame.
    m_dynamics_world->stepSimulation(dt, kMaxSubSteps, kFixedStep);

    for (int i = 0; i < m_all_collisions.size(); i++)
    {
        const CollisionPair& pair = m_all_collisions[i];
        const UserPointer* first = pair.m_first;
        const UserPointer* second = pair.m_second;

        // collectCollisions() sorts each pair so that the first entry is a kart only against
        // another kart, an object only against a kart, and a flyable against anything. The
        // branches below depend on that order, and the track can appear only as the second entry.
        if (first->isKind(UserPointer::KIND_KART))
        {
            AbstractKart* kart_a = first->asKart();
            AbstractKart* kart_b = second->asKart();
            if (!kart_b)
                continue;
            if (race_state)
                race_state->recordCollision((int)kart_a->getWorldKartId(), (int)kart_b->getWorldKartId());
            KartKartCollision(kart_a, pair.m_first_contact, kart_b, pair.m_second_contact);
        }
        else if (first->isKind(UserPointer::KIND_PHYSICAL_OBJECT))
        {
            PhysicalObject* object = first->asPhysicalObject();
            AbstractKart* kart = second->asKart();
            if (!kart)
                continue;
            const KartProperties* properties = kart->getKartProperties();
            // The first flag that is set wins: an object that both rescues and squashes only
            // rescues. The soccer ball comes last, so a ball with one of these flags does not
            // record its last kart.
            if (object->isCrashReset())
                new RescueAnimation(kart, /*is_auto_rescue*/ false); // owned by the kart
            else if (object->isExplodeKartObject())
                ExplosionAnimation::create(kart); // owned by the kart
            else if (object->isFlattenKartObject())
            {
                if (properties)
                    kart->setSquash(properties->getSquashDuration(), properties->getSquashSlowdown());
            }
            else if (object->isSoccerBall())
            {
                if (SoccerWorld* soccer = soccerWorld())
                    soccer->setLastKartTohitBall(kart->getWorldKartId());
            }
        }
        else if (first->isKind(UserPointer::KIND_FLYABLE))
        {
            Flyable* flyable = first->asFlyable();
            switch (second->getKind())
            {
            case UserPointer::KIND_TRACK:
                flyable->hitTrack();
                break;
            case UserPointer::KIND_PHYSICAL_OBJECT:
            {
                PhysicalObject* object = second->asPhysicalObject();
                flyable->hit(nullptr, object);
                // A goal can also come from a shot, so the flyable's owner is noted as the last to
                // touch the ball. A negative owner id is not passed on.
                if (object->isSoccerBall() && flyable->getOwnerId() >= 0)
                {
                    if (SoccerWorld* soccer = soccerWorld())
                        soccer->setLastKartTohitBall((unsigned int)flyable->getOwnerId());
                }
                break;
            }
            case UserPointer::KIND_KART:
            {
                AbstractKart* kart = second->asKart();
                // A bowling ball rolls through an invulnerable kart.
                if (flyable->getType() == PowerupManager::POWERUP_BOWLING && kart->isInvulnerable())
                    break;
                flyable->hit(kart, nullptr);
                break;
            }
            case UserPointer::KIND_FLYABLE:
                // Both flyables are told, each with neither a kart nor an object as its target.
                // The pair is stored once, so the second one has to be notified here.
                flyable->hit(nullptr, nullptr);
                second->asFlyable()->hit(nullptr, nullptr);
                break;
            default:
                break;
            }
        }
    }

    // The removals run after the last pair was handled, as those pairs may refer to the same
    // karts. They call removeKartNow() directly and so do not add to the list being walked.
    m_physics_loop_active = false;
    for (const AbstractKart* kart : m_karts_to_delete)
        removeKartNow(kart);
    m_karts_to_delete.clear();
}

// ----------------------------------------------------------------------------------------------
btScalar Physics::solveGroup(btCollisionObject** bodies, int num_bodies, btPersistentManifold** manifold,
                             int num_manifolds, btTypedConstraint** constraints, int num_constraints,
                             const btContactSolverInfo& info, btIDebugDraw* debug_drawer, btDispatcher* dispatcher)
{
    // The contacts are solved first and read afterwards, so the reactions in collectCollisions()
    // act on velocities that already include the solver's result for this group.
    const btScalar result = btSequentialImpulseConstraintSolver::solveGroup(
        bodies, num_bodies, manifold, num_manifolds, constraints, num_constraints, info, debug_drawer, dispatcher);
    // Bullet may call this once per group of touching bodies, while collectCollisions() goes
    // through all contacts of the world. The sub-step number limits it to one run: with four
    // groups in a sub-step, the first call collects and the other three only solve.
    if (m_dynamics_world && m_dynamics_world->getSubStepCount() != m_last_collected_sub_step)
    {
        m_last_collected_sub_step = m_dynamics_world->getSubStepCount();
        collectCollisions();
    }
    return result;
}

void Physics::collectCollisions()
{
    const int num_manifolds = m_dispatcher->getNumManifolds();
    for (int i = 0; i < num_manifolds; i++)
    {
        const btPersistentManifold* manifold = m_dispatcher->getManifoldByIndexInternal(i);
        // Bullet keeps a manifold while the bounding boxes of two bodies overlap, so it may exist
        // without a real contact.
        if (manifold->getNumContacts() == 0)
            continue;
        // Bodies without a user pointer take no part in the reactions. The cast is unchecked:
        // whatever is set as a body's user pointer must be a UserPointer.
        const auto* up_a = static_cast<const UserPointer*>(manifold->getBody0()->getUserPointer());
        const auto* up_b = static_cast<const UserPointer*>(manifold->getBody1()->getUserPointer());
        if (!up_a || !up_b)
            continue;

        // A manifold can hold several points; the first one stands for the whole contact. The
        // points stored for a pair are in each body's own coordinates, which KartKartCollision()
        // needs to tell left from right.
        const btManifoldPoint& point = manifold->getContactPoint(0);
        const Vec3 contact_a = point.m_localPointA;
        const Vec3 contact_b = point.m_localPointB;
        // The library's normal points from B towards A.
        const Vec3 normal = point.m_normalWorldOnB;
        const UserPointer::Kind kind_a = up_a->getKind();
        const UserPointer::Kind kind_b = up_b->getKind();

        if (kind_a == UserPointer::KIND_TRACK)
        {
            // m_index0 is the triangle hit on body A and m_index1 the one on body B, so the index
            // must match the side on which the track is. The triangle leads to the material of the
            // surface.
            const Material* material = up_a->asTriangleMesh()->getMaterial(point.m_index0);
            if (kind_b == UserPointer::KIND_FLYABLE)
                m_all_collisions.push_back(up_b, contact_b, up_a, contact_a);
            else if (kind_b == UserPointer::KIND_KART)
            {
                AbstractKart* kart = up_b->asKart();
                // The partner -1 stands for the track, which has no kart id. Unlike pairs, track
                // contacts of karts and objects are handled at once, so a lasting contact is
                // reported again in each sub-step.
                if (race_state)
                    race_state->recordCollision((int)kart->getWorldKartId(), -1);
                kart->crashed(material, -normal);
            }
            else if (kind_b == UserPointer::KIND_PHYSICAL_OBJECT)
                up_b->asPhysicalObject()->hit(material, -normal);
        }
        else if (kind_a == UserPointer::KIND_KART)
        {
            if (kind_b == UserPointer::KIND_TRACK)
            {
                AbstractKart* kart = up_a->asKart();
                const Material* material = up_b->asTriangleMesh()->getMaterial(point.m_index1);
                if (race_state)
                    race_state->recordCollision((int)kart->getWorldKartId(), -1);
                // The kart is body A here, so the normal already points from the track to the
                // kart. In the mirrored case above it has to be negated to mean the same.
                kart->crashed(material, normal);
            }
            else if (kind_b == UserPointer::KIND_FLYABLE || kind_b == UserPointer::KIND_PHYSICAL_OBJECT)
                m_all_collisions.push_back(up_b, contact_b, up_a, contact_a);
            else if (kind_b == UserPointer::KIND_KART)
                m_all_collisions.push_back(up_a, contact_a, up_b, contact_b);
        }
        else if (kind_a == UserPointer::KIND_FLYABLE)
        {
            if (kind_b != UserPointer::KIND_NONE)
                m_all_collisions.push_back(up_a, contact_a, up_b, contact_b);
        }
        else if (kind_a == UserPointer::KIND_PHYSICAL_OBJECT)
        {
            // Two objects touching each other match no case here: Bullet separates them and
            // nothing further happens.
            if (kind_b == UserPointer::KIND_FLYABLE)
                m_all_collisions.push_back(up_b, contact_b, up_a, contact_a);
            else if (kind_b == UserPointer::KIND_KART)
                m_all_collisions.push_back(up_a, contact_a, up_b, contact_b);
            else if (kind_b == UserPointer::KIND_TRACK)
            {
                const Material* material = up_b->asTriangleMesh()->getMaterial(point.m_index1);
                up_a->asPhysicalObject()->hit(material, normal);
            }
        }
    }
}

// ----------------------------------------------------------------------------------------------
Physics::PushFactors Physics::computePushFactors(float mass_p, float mass_q, float speed_p, float speed_q,
                                                 float side_velocity_p, float side_velocity_q)
{
    // Both ratios grow when the other kart is heavier or faster. A kart that stands or drives
    // backwards has no usable ratio, so 1.5 is taken, which also avoids a division by zero.
    const float mass_factor = mass_p > 0.0f ? mass_q / mass_p : 1.5f;
    const float speed_factor = speed_p > 0.0f ? speed_q / speed_p : 1.5f;
    float f_p = mass_factor * speed_factor;
    float f_q;
    // The two factors stay reciprocal and between 0.8 and 1.25. With masses of 200 for P and 100
    // for Q at equal speed, f_p is 0.5, is raised to 0.8, and f_q becomes 1.25: the lighter kart
    // is pushed harder.
    if (f_p > 1.25f)
    {
        f_p = 1.25f;
        f_q = 0.8f;
    }
    else if (f_p < 0.8f)
    {
        f_p = 0.8f;
        f_q = 1.25f;
    }
    else
        f_q = 1.0f / f_p;

    PushFactors factors;
    const float sum = side_velocity_p + side_velocity_q;
    // The sign of the summed sideways speeds decides which kart gets the stronger push. For 1 and
    // -3 the sum is -2, so f_q grows by 1 + 2/3; starting from 1, its square is about 2.78. Speeds
    // of 2 or less give no increase, which keeps the divisor away from zero.
    if (sum < 0.0f)
    {
        if (std::fabs(side_velocity_q) > 2.0f)
            f_q *= 1.0f - sum / std::fabs(side_velocity_q);
        factors.m_q = f_q > 2.0f ? 4.0f : f_q * f_q;
        factors.m_p = f_p * f_p;
    }
    else
    {
        if (std::fabs(side_velocity_p) > 2.0f)
            f_p *= 1.0f + sum / std::fabs(side_velocity_p);
        // The factor is squared, and the result is capped at 4, the square of 2. With side speeds
        // of 4 and -1 the sum is 3, a factor of 1 grows to 1.75, and the result is about 3.06.
        factors.m_p = f_p > 2.0f ? 4.0f : f_p * f_p;
        factors.m_q = f_q * f_q;
    }
    return factors;
}

void Physics::pushKart(AbstractKart* kart, float sign, const AbstractKart* other, float factor)
{
    // Without a vehicle there is nothing to carry the timed impulse, and without the other kart's
    // properties its strength is unknown; the kart is then not pushed.
    btKart* vehicle = kart->getVehicle();
    const KartProperties* other_properties = other->getKartProperties();
    if (!vehicle || !other_properties || !kart->getBody())
        return;
    // A push that is still running is not stacked with a new one.
    if (vehicle->getTimedImpulseTimeLeft() > 0.0f)
        return;
    // Column 0 of the basis is the kart's own x axis in world space, so the push goes sideways
    // however the kart is turned. The sign picks the side.
    const btVector3 side = kart->getBody()->getWorldTransform().getBasis().getColumn(0) * sign;
    // Duration and strength come from the other kart's properties: a kart decides how hard it
    // pushes, not how hard it is pushed.
    vehicle->startTimedImpulse(other_properties->getCollisionImpulseTime(),
                               side * (other_properties->getCollisionImpulse() * factor));
    // The spin is cleared so that the kart is shoved aside without being turned as well.
    kart->getBody()->setAngularVelocity(btVector3(0.0f, 0.0f, 0.0f));
}

void Physics::KartKartCollision(AbstractKart* kart_a, const Vec3& contact_point_a, AbstractKart* kart_b,
                                const Vec3& contact_point_b)
{
    // Only the first kart handles the attachments (a bomb passed on, for example).
    kart_a->crashed(kart_b, /*handle_attachments*/ true);
    kart_b->crashed(kart_a, /*handle_attachments*/ false);

    // P is hit on its left side and pushed along its own +x axis, Q the other way.
    AbstractKart* kart_p;
    AbstractKart* kart_q;
    // Each x is measured in its own kart's coordinates. If A is touched at -0.6 and B at 0.6, A
    // was hit on its left and becomes P, pushed towards +x, while B becomes Q and goes towards -x.
    // With equal values B becomes P.
    if (contact_point_a.getX() < contact_point_b.getX())
    {
        kart_p = kart_a;
        kart_q = kart_b;
    }
    else
    {
        kart_p = kart_b;
        kart_q = kart_a;
    }

    // Both karts have already been told of the crash, so missing properties only cancel the push.
    const KartProperties* properties_p = kart_p->getKartProperties();
    const KartProperties* properties_q = kart_q->getKartProperties();
    if (!properties_p || !properties_q)
        return;
    const PushFactors factors =
        computePushFactors(properties_p->getMass(), properties_q->getMass(), kart_p->getSpeed(), kart_q->getSpeed(),
                           kart_p->getVelocityLC().getX(), kart_q->getVelocityLC().getX());
    // Each call checks its own kart's running impulse, so one kart can be pushed while the other
    // still finishes an earlier push.
    pushKart(kart_p, 1.0f, kart_q, factors.m_p);
    pushKart(kart_q, -1.0f, kart_p, factors.m_q);
}

// ----------------------------------------------------------------------------------------------
void Physics::draw()
{
    if (!m_dynamics_world || !m_debug_drawer || m_debug_drawer->getMode() == 0)
        return;
    const World* world = World::m_world;
    if (!world)
        return;
    // The range test relies on the order in which the phases are declared: from the go signal up
    // to the display of the results.
    const WorldStatus::Phase phase = world->getPhase();
    if (phase < WorldStatus::PHASE_GO || phase > WorldStatus::PHASE_RESULT_DISPLAY)
        return;
    irr::video::IVideoDriver* driver = m_debug_drawer->getVideoDriver();
    if (!driver)
        return;

    // The debug lines take their look from the material set last, so it is set before the drawing.
    // Lighting is off because lines have no useful normals.
    irr::video::SMaterial material;
    material.Lighting = false;
    material.BackfaceCulling = false;
    // Irrlicht takes alpha first, so this is a dark red with an alpha of 77.
    const irr::video::SColor colour(77, 179, 0, 0);
    material.AmbientColor = colour;
    material.DiffuseColor = colour;
    material.EmissiveColor = colour;
    material.Thickness = 2.0f;
    driver->setMaterial(material);
    // Bullet reports its lines in world coordinates; a transform left over from a drawn node would
    // shift them.
    driver->setTransform(irr::video::ETS_WORLD, irr::core::IdentityMatrix);
    m_dynamics_world->debugDrawWorld();
}
