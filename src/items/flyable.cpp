// Flyable: base of the projectiles a kart fires.
#include "items/flyable.hpp"

#include "graphics/explosion.hpp"
#include "graphics/irr_driver.hpp"
#include "graphics/mesh_tools.hpp"
#include "io/xml_node.hpp"
#include "karts/abstract_kart.hpp"
#include "karts/explosion_animation.hpp"
#include "karts/kart_motion_state.hpp"
#include "network/flyable_info.hpp"
#include "physics/physics.hpp"
#include "physics/qvr_dynamics_world.hpp"
#include "race/world.hpp"
#include "states_screens/race_gui_base.hpp"
#include "tracks/track.hpp"
#include "utils/string_utils.hpp"
#include "utils/translation.hpp"

#include <BulletCollision/CollisionShapes/btCollisionShape.h>
#include <BulletDynamics/Dynamics/btRigidBody.h>

#include <cmath>

// Carries a projectile from launch to its end on behalf of the types derived from it. init fills
// per-type tables with speed, heights and size; the constructor copies them, and the derived
// constructor then calls createPhysics to build the body and set it moving. updateAndDelete runs
// the flight and ends it on age or track limits through the virtual hit, which sets m_has_hit.
// That flag is what makes an update report the projectile as finished. The two aiming helpers, for
// the closest kart and for the throw angle, serve the derived types.
float Flyable::m_st_speed[PowerupManager::POWERUP_MAX];
float Flyable::m_st_min_height[PowerupManager::POWERUP_MAX];
float Flyable::m_st_max_height[PowerupManager::POWERUP_MAX];
float Flyable::m_st_force_updown[PowerupManager::POWERUP_MAX];
Vec3 Flyable::m_st_extend[PowerupManager::POWERUP_MAX];
// No reference is taken on these meshes. Whoever releases one has to call forgetModel, or the next
// projectile of that type would be built from a dead mesh.
irr::scene::IMesh* Flyable::m_st_model[PowerupManager::POWERUP_MAX];

namespace
{
// Null when there is no world or it has no physics. createPhysics then still makes the body but
// adds it nowhere.
btDynamicsWorld* physicsWorld()
{
    if (!World::m_world || !World::m_world->getPhysics())
        return nullptr;
    return World::m_world->getPhysics()->getDynamicsWorld();
}
} // namespace

// ----------------------------------------------------------------------------------------------
Flyable::Flyable(AbstractKart* owner, PowerupManager::PowerupType type, float mass)
    : m_owner(owner), m_type(type), m_mass(mass)
{
    // Copied per projectile, so init has to run for a type before its first projectile is made,
    // and a later init changes only new ones.
    m_max_height = m_st_max_height[type];
    m_min_height = m_st_min_height[type];
    m_average_height = 0.5f * (m_min_height + m_max_height);
    m_force_updown = m_st_force_updown[type];
    m_speed = m_st_speed[type];
    m_extend = m_st_extend[type];
    m_user_pointer.setOwner(this);
    if (irr_driver && m_st_model[type])
    {
        m_node = irr_driver->addMesh(m_st_model[type]);
        m_owns_node = m_node != nullptr;
    }
}

Flyable::~Flyable()
{
    // Comes first because the world must let go of the body before the shape it collides with is
    // deleted.
    removeBodyFromPhysics();
    // The body (made by createBody) goes with Moveable; it must not outlive its shape's use.
    if (m_shape)
    {
        if (m_body)
            m_body->setCollisionShape(nullptr);
        delete m_shape;
        m_shape = nullptr;
    }
}

void Flyable::removeBodyFromPhysics()
{
    // The flag makes a second call do nothing, and a body that was never added is not removed.
    if (!m_in_physics || !m_body)
        return;
    if (btDynamicsWorld* world = physicsWorld())
        world->removeRigidBody(m_body);
    m_in_physics = false;
}

// ----------------------------------------------------------------------------------------------
void Flyable::init(const XMLNode& node, irr::scene::IMesh* model, PowerupManager::PowerupType type)
{
    // Written before the XML is read, so that nothing from an earlier init survives when an
    // attribute is left out.
    m_st_speed[type] = 25.0f;
    m_st_min_height[type] = 3.0f;
    m_st_max_height[type] = 1.0f;
    m_st_force_updown[type] = 15.0f;
    node.get("speed", &m_st_speed[type]);
    node.get("min-height", &m_st_min_height[type]);
    node.get("max-height", &m_st_max_height[type]);
    node.get("force-updown", &m_st_force_updown[type]);

    m_st_model[type] = model;
    m_st_extend[type] = Vec3(0, 0, 0);
    if (!model)
        return;
    Vec3 scale;
    // The manipulator changes the vertices of the mesh itself, so this must precede the measuring
    // below: a model 0.5 long with a scale of 2 gets an extent of 1.0, and derived types size
    // their collision shapes from that.
    if (node.get("scale", &scale) && irr_driver && irr_driver->getSceneManager())
        irr_driver->getSceneManager()->getMeshManipulator()->scale(model, scale.toIrrVector());
    Vec3 min, max;
    MeshTools::minMax3D(model, &min, &max);
    m_st_extend[type] = max - min;
}

// ----------------------------------------------------------------------------------------------
void Flyable::forgetModel(const irr::scene::IMesh* model)
{
    if (!model)
        return;
    // Does not stop at the first match, since one mesh may be registered for several types. The
    // measured size stays; new projectiles merely get no node.
    for (irr::scene::IMesh*& kind_model : m_st_model)
        if (kind_model == model)
            kind_model = nullptr;
}

// ----------------------------------------------------------------------------------------------
void Flyable::createPhysics(float forward_offset, const Vec3& velocity, btCollisionShape* shape,
                            float restitution, float gravity, bool rotates, bool turn_around,
                            const btTransform* custom_direction)
{
    btTransform trans = custom_direction
                            ? *custom_direction
                            : (m_owner ? m_owner->getAlignedTransform(-1) : btTransform::getIdentity());
    if (turn_around)
    {
        btTransform turn(btQuaternion(btVector3(0, 1, 0), (btScalar)M_PI));
        trans *= turn;
    }
    const btVector3 offset(0.0f, m_average_height, forward_offset);
    // The offset is rotated by the basis, so after a half turn a forward offset of 2 places the
    // projectile 2 behind the start point.
    trans.setOrigin(trans.getOrigin() + trans.getBasis() * offset);

    // The projectile owns the shape from here on and deletes it in its destructor.
    m_shape = shape;
    createBody(m_mass, trans, shape, restitution);
    m_user_pointer.setOwner(this);
    if (btDynamicsWorld* world = physicsWorld())
    {
        world->addRigidBody(m_body);
        m_in_physics = true;
    }
    // Must follow addRigidBody, because Bullet gives a body the world's gravity when it is added.
    // The value is signed: Bowling passes -70 to be pulled down.
    m_body->setGravity(btVector3(0.0f, gravity, 0.0f));
    // Bullet treats a mass of 0 as a static body, which takes no velocity.
    if (m_mass != 0.0f)
    {
        m_body->setLinearVelocity(trans.getBasis() * velocity);
        if (!rotates)
            m_body->setAngularFactor(0.0f);
    }
    // Contacts are still detected but push nothing. A derived type that should bounce clears the
    // flag after this call, as Bowling does.
    m_body->setCollisionFlags(m_body->getCollisionFlags() | btCollisionObject::CF_NO_CONTACT_RESPONSE);
    if (m_node)
    {
        m_node->setPosition(Vec3(trans.getOrigin()).toIrrVector());
    }
}

// ----------------------------------------------------------------------------------------------
void Flyable::reset()
{
    Moveable::reset();
}

// ----------------------------------------------------------------------------------------------
void Flyable::getClosestKart(const AbstractKart** kart, float* score, Vec3* delta,
                             const AbstractKart* reference, bool backwards) const
{
    const Vec3 from = reference ? reference->getXYZ() : getXYZ();
    // When no kart qualifies, the kart stays null and the delta is left untouched, so callers have
    // to test the kart first.
    float best = 999999.9f;
    *kart = nullptr;
    *score = best;
    World* world = World::m_world;
    if (!world)
        return;
    for (unsigned int i = 0; i < world->getNumKarts(); i++)
    {
        const AbstractKart* k = world->getKart(i);
        if (k->isEliminated() || k == m_owner || k->isInvulnerable() || k->getKartAnimation())
            continue;
        const Vec3 d = k->getXYZ() - from;
        // Squared distance plus a small penalty for whole units of height: an offset of (3, 2.5,
        // 4) scores 31.25 + 2 * 2 = 35.25. Callers compare this with a squared range.
        const float s = d.length2() + 2.0f * std::fabs(std::trunc(d.getY()));
        if (reference)
        {
            if ((k->getXYZ() - reference->getXYZ()).length() > 50.0f)
                continue;
            btVector3 axis = reference->getTrans().getBasis().getColumn(2);
            if (backwards)
                axis = -axis;
            const double len = (double)axis.length() * (double)d.length();
            // A kart at the very same spot has no direction, and the division below would fail.
            if (len <= 0.0)
                continue;
            const double c = (double)axis.dot(d) / len;
            // 0.54 is the cosine of about 57 degrees, so only karts within that angle of the
            // forward axis, or of the backward one, are kept.
            if (c < 0.54)
                continue;
        }
        if (s < best)
        {
            best = s;
            *kart = k;
            *score = s;
            *delta = d;
            delta->setW(0.0f);
        }
    }
}

// ----------------------------------------------------------------------------------------------
bool Flyable::getLinearKartItemIntersection(const Vec3& origin, const AbstractKart* target, float item_speed,
                                            float gravity, float forward_offset, float* fire_angle,
                                            float* up_velocity)
{
    if (!target || !(item_speed > 0.0f))
        return false;
    const btVector3 f = target->getTrans().getBasis().getColumn(2);
    // Only the horizontal share of the speed matters for the lead; the target's climb is added to
    // the upward velocity near the end.
    const double target_speed =
        (double)target->getSpeed() * std::sqrt((double)f.x() * f.x() + (double)f.z() * f.z());
    const Vec3 rel = target->getXYZ() - origin;
    const double dx = rel.getX(), dy = rel.getY(), dz = rel.getZ();
    const double h = target->getHeading();
    const double v_i = item_speed;

    // The throw must match the target's motion across the line of sight. This is that sideways
    // speed as a fraction of the item's speed, times the distance; if it exceeds the distance, the
    // target crosses faster than the item flies and no angle exists.
    const double a = -(target_speed / v_i) * (std::cos(h) * dx - std::sin(h) * dz);
    const double d2 = dx * dx + dz * dz;
    // Degenerate throws: the target on top of the origin, or too fast to be met.
    if (!(d2 > 1e-12) || d2 - a * a < 0.0)
        return false;
    const double b = std::sqrt(d2 - a * a);
    // Cosine of the direction opposite to the throw, which is turned by pi at the end. For a
    // target at rest 10 ahead (dx 0, dz 10), a is 0 and b is 10, so q is -1, the angle pi and the
    // result 2 pi: straight ahead.
    const double q = (a * dx - b * dz) / d2;
    // Rounding can push q just past 1, where acos has no result; the negated form also rejects
    // NaN.
    if (!(q >= -1.0 && q <= 1.0))
        return false;
    double angle = std::acos(q);
    // The side of the throw: (a - q * dx) / dz > 0, written without the division so that a
    // target exactly abeam (dz = 0) is thrown at, not away from.
    if (a * dz + b * dx > 0.0)
        angle = -angle;

    // The angle points against the throw, so these sums are the target's velocity as seen from the
    // item.
    const double vx = std::sin(angle) * v_i + std::sin(h) * target_speed;
    const double vz = std::cos(angle) * v_i + std::cos(h) * target_speed;
    double t;
    // Dividing by the larger component keeps a nearly zero one from spoiling the time.
    if (std::fabs(vx) > std::fabs(vz))
        t = std::fabs(dx / vx);
    else if (vz != 0.0)
        t = std::fabs(dz / vz);
    else
        t = 0.0;
    const double speed = std::sqrt(vx * vx + vz * vz);
    // The item starts ahead of the origin, which shortens the flight: 20 away, closing at 10 with
    // an offset of 2, gives 1.8 s instead of 2.
    const double t2 = speed > 0.0 ? t - forward_offset / speed : t;
    // The projectile would have to arrive before it starts: no sensible throw.
    if (!(t2 > 1e-6))
        return false;
    // Solves the fall equation for the launch speed. With dy 1, t2 2 and gravity 9.8 that is 0.5 +
    // 9.8 = 10.3, plus the target's own climb.
    const double up = dy / t2 + 0.5 * t2 * gravity + (double)target->getSpeed() * f.y();
    const double fire = angle > M_PI ? angle - M_PI : angle + M_PI;
    if (!std::isfinite(up) || !std::isfinite(fire))
        return false;
    *fire_angle = (float)fire;
    *up_velocity = (float)up;
    return true;
}

// ----------------------------------------------------------------------------------------------
bool Flyable::isOwnerImmunity(const AbstractKart* kart) const
{
    // Keeps a projectile from striking its own kart right after launch. A null kart is never
    // immune, so age and track limits still end the flight.
    return m_owner_immune && kart && kart == m_owner && m_flight_time < OWNER_IMMUNITY_TIME;
}

// ----------------------------------------------------------------------------------------------
bool Flyable::updateAndDelete(float dt)
{
    m_flight_time += dt;
    // A lifespan of -1 or less means no age limit.
    if (m_lifespan > -1.0f && m_flight_time > m_lifespan)
        hit(nullptr, nullptr);
    // Also catches a hit registered since the last update.
    if (m_has_hit)
        return true;

    const Vec3 xyz = getXYZ();
    if (World::m_world && World::m_world->getTrack())
    {
        const Track* track = World::m_world->getTrack();
        const Vec3& min = track->getAABBMin();
        const Vec3& max = track->getAABBMax();
        if (xyz.getX() < min.getX() + 0.1f || xyz.getZ() < min.getZ() + 0.1f ||
            xyz.getY() < min.getY() + 0.1f || xyz.getX() > max.getX() - 0.1f ||
            xyz.getZ() > max.getZ() - 0.1f || xyz.getY() > max.getY() - 0.1f)
        {
            hit(nullptr, nullptr);
            return true;
        }
    }

    if (m_track_terrain)
        TerrainInfo::update(xyz + m_terrain_offset);

    if (m_keep_height)
    {
        const float h = xyz.getY() - getHoT();
        // With heights 1 to 3 the average is 2: at height 1.5 delta is 0.5 and a force of 15 gives
        // a climb of 7.5. At height 5 the clamp to 3 limits delta to -1, so the descent is never
        // faster than 15.
        const float delta = m_average_height - std::max(m_min_height, std::min(h, m_max_height));
        Vec3 v = getVelocity();
        const float heading = std::atan2(v.getX(), v.getZ());
        const float pitch = getTerrainPitch(heading);
        float vy = delta * m_force_updown;
        // Below the maximum height the slope's own rise is added so that the projectile follows
        // the ground; above it only the correction acts.
        if (h < m_max_height)
            vy += std::tan(pitch) * std::sqrt(v.getX() * v.getX() + v.getZ() * v.getZ());
        v.setY(vy);
        setVelocity(v);
    }

    Moveable::update(dt);
    return false;
}

// ----------------------------------------------------------------------------------------------
void Flyable::showHitMessage(const AbstractKart* kart, const irr::core::stringw& format) const
{
    // A derived type can return an empty string to hit without a message.
    if (format.empty() || !kart)
        return;
    const irr::core::stringw owner = m_owner ? m_owner->getName() : irr::core::stringw();
    // The struck kart fills %0 and the owner %1, the order that strings such as "%1 strikes %0"
    // rely on.
    const irr::core::stringw message = StringUtils::insertValues(format, {kart->getName(), owner});
    if (message.empty() || !World::m_world || !World::m_world->getRaceGUI())
        return;
    World::m_world->getRaceGUI()->addMessage(TranslationCalls::reorder(message), nullptr, 3.0f,
                                             irr::video::SColor(255, 255, 255, 255), false, false);
}

// Overrides call this first and stop when it returns false. Otherwise the projectile is already
// marked as finished, even if the override then spares a shielded kart, as Cake does.
bool Flyable::hit(AbstractKart* kart, PhysicalObject* /*object*/)
{
    if (isOwnerImmunity(kart))
        return false;
    if (kart)
        showHitMessage(kart, getHitString(kart));
    m_has_hit = true;
    return true;
}

// ----------------------------------------------------------------------------------------------
void Flyable::explode(AbstractKart* kart_hit, PhysicalObject* object, bool secondary_hits)
{
    World* world = World::m_world;
    if (!world)
        return;
    const Vec3 xyz = getXYZ();
    for (unsigned int i = 0; i < world->getNumKarts(); i++)
    {
        AbstractKart* kart = world->getKart(i);
        // With a null kart_hit no kart is direct, so without secondary hits the loop affects
        // nobody.
        const bool direct = kart == kart_hit;
        // The owner is spared from the blast of its own projectile but not from a direct hit.
        if (!direct && (!secondary_hits || kart == m_owner))
            continue;
        if (kart->getKartAnimation())
            continue;
        ExplosionAnimation::create(kart, xyz, direct);
        if (direct && world->getTrack() && world->getTrack()->isArena())
            world->kartHit(kart->getWorldKartId());
    }
    // Runs even when no kart was affected, so the track also learns of explosions against objects
    // or the ground.
    if (world->getTrack())
        world->getTrack()->handleExplosion(xyz, object, secondary_hits);
}

// ----------------------------------------------------------------------------------------------
HitEffect* Flyable::getHitEffect() const
{
    // Default for types without an effect of their own; it takes the current position, so it has
    // to be asked for while the projectile still exists.
    return new Explosion(getXYZ(), "explosion", "explosion_cake.xml");
}

// ----------------------------------------------------------------------------------------------
void Flyable::updateFromServer(const FlyableInfo& info, float dt)
{
    // The server's position and rotation replace the local ones. Flight time, lifespan and track
    // limits are not touched here; those belong to updateAndDelete.
    btTransform t = getTrans();
    t.setOrigin(info.m_xyz);
    t.setRotation(info.m_rotation);
    setTrans(t);
    Moveable::update(dt);
}

int Flyable::getOwnerId() const
{
    // -1 stands for a projectile without an owner.
    return m_owner ? (int)m_owner->getWorldKartId() : -1;
}
