// Kart: the full kart of a race: construction, reset, the per-frame update and driving.
#include "karts/kart.hpp"

#include "audio/sfx_base.hpp"
#include "audio/sfx_manager.hpp"
#include "config/qvr_config.hpp"
#include "config/user_config.hpp"
#include "graphics/irr_driver.hpp"
#include "graphics/explosion.hpp"
#include "graphics/material.hpp"
#include "graphics/particle_emitter.hpp"
#include "graphics/particle_kind.hpp"
#include "network/network_manager.hpp"
#include "network/race_state.hpp"
#include "graphics/shadow.hpp"
#include "graphics/skid_marks.hpp"
#include "graphics/slip_stream.hpp"
#include "graphics/stars.hpp"
#include "items/attachment.hpp"
#include "items/item_manager.hpp"
#include "items/powerup.hpp"
#include "items/projectile_manager.hpp"
#include "karts/abstract_kart_animation.hpp"
#include "karts/controllers/controller.hpp"
#include "karts/kart_gfx.hpp"
#include "karts/kart_model.hpp"
#include "karts/kart_properties.hpp"
#include "karts/max_speed.hpp"
#include "karts/rescue_animation.hpp"
#include "karts/skidding.hpp"
#include "karts/skidding_properties.hpp"
#include "physics/bt_kart.hpp"
#include "physics/bt_kart_raycaster.hpp"
#include "physics/bt_upright_constraint.hpp"
#include "physics/kart_wheel_tuning.hpp"
#include "physics/physics.hpp"
#include "physics/qvr_dynamics_world.hpp"
#include "race/history.hpp"
#include "race/world.hpp"
#include "tracks/terrain_info.hpp"
#include "tracks/track.hpp"
#include "utils/log.hpp"

#include <BulletCollision/BroadphaseCollision/btBroadphaseProxy.h>
#include <BulletCollision/CollisionShapes/btBoxShape.h>
#include <BulletCollision/CollisionShapes/btConvexHullShape.h>
#include <BulletDynamics/Dynamics/btRigidBody.h>

#include <algorithm>
#include <cmath>
#include <cstdlib>

namespace
{
const float kPi = 3.14159265358979f;
const float kTwoPi = 6.2831855f;

float trackGravity()
{
    // Without a world or a track this falls back to standard gravity. update uses the value only
    // to estimate how long a jump will last.
    const Track* track = World::m_world ? World::m_world->getTrack() : nullptr;
    return track ? track->getGravity() : 9.80665f;
}

/** The race clock of the running world (seconds since "Go!" for a race timed upwards); 0 without
 *  a world. A throttle first pressed at the end of an early-start penalty reads the clock then, so
 *  it gets the boost of that moment, not the largest one. */
float raceTime()
{
    return World::m_world ? World::m_world->getTime() : 0.0f;
}

Physics* physics()
{
    // The result is null while no world runs, so callers test it first; a kart can then exist with
    // a body but outside any physics world.
    return World::m_world ? World::m_world->getPhysics() : nullptr;
}

/** Linear interpolation in a table of (x, y) points; clamped at both ends; 0 when empty. */
float interpolate(const InterpolationArray& a, float x)
{
    return a.size() == 0 ? 0.0f : a.get(x);
}

void deleteSound(SFXBase*& sfx)
{
    // Without a sound manager nothing is deleted here. The caller's pointer is cleared in either
    // case, so a second call on the same member does nothing.
    if (sfx && sfx_manager)
        sfx_manager->deleteSFX(sfx);
    sfx = nullptr;
}
} // namespace

Kart::Kart(const std::string& ident, unsigned int world_kart_id, int position,
           const btTransform& init_transform)
    : AbstractKart(ident, world_kart_id, position, init_transform), m_reset_transform(init_transform),
      m_initial_position(position), m_race_position(position), m_kart_chassis(/*enableDynamicAabbTree*/ true)
{
    // Both constructors share construct(), which makes only the parts that need neither a scene
    // node nor a body. init() has to follow before the first update, because updatePhysics uses
    // m_skidding without a null test.
    construct();
}

Kart::Kart(const KartProperties* properties, unsigned int world_kart_id, int position,
           const btTransform& init_transform)
    : AbstractKart(world_kart_id, properties), m_reset_transform(init_transform),
      m_initial_position(position), m_race_position(position), m_kart_chassis(/*enableDynamicAabbTree*/ true)
{
    construct();
}

void Kart::construct()
{
    // These helpers exist from construction on, and getters such as getCurrentMaxSpeed and
    // getMaterial rely on that by using them without a null test.
    m_max_speed = new MaxSpeed(this);
    m_terrain_info = new TerrainInfo();
    m_powerup = new Powerup(this);
    if (m_kart_model)
        m_kart_model->setKart(this);

    // Without a sound manager or kart properties these pointers stay null, so code that plays or
    // moves a sound has to test it first.
    if (sfx_manager && m_kart_properties)
    {
        m_engine_sound = sfx_manager->createSoundSource(m_kart_properties->getEngineSfxType());
        m_horn_sound = sfx_manager->createSoundSource("horn");
        m_crash_sound = sfx_manager->createSoundSource("crash");
        m_boing_sound = sfx_manager->createSoundSource("boing");
        m_goo_sound = sfx_manager->createSoundSource("goo");
        m_skid_sound = sfx_manager->createSoundSource("skid");
    }
}

// ----------------------------------------------------------------------------------------------
Kart::~Kart()
{
    // A running animation ends early while the kart is still whole (it stays out of physics).
    if (m_kart_animation)
    {
        // The member is cleared before the delete, so while the animation's destructor runs the
        // kart already counts as having no animation. reset and eliminate use the same order.
        AbstractKartAnimation* animation = m_kart_animation;
        m_kart_animation = nullptr;
        delete animation;
    }
    // The list holds addresses of the members, so deleteSound can set the members themselves to
    // null and not just copies.
    for (SFXBase** s : {&m_engine_sound, &m_horn_sound, &m_crash_sound, &m_boing_sound, &m_goo_sound,
                        &m_skid_sound, &m_terrain_sound, &m_previous_terrain_sound})
        deleteSound(*s);
    delete m_kart_gfx;
    m_kart_gfx = nullptr;
    delete m_slipstream;
    m_slipstream = nullptr;
    delete m_sky_particles_emitter;
    m_sky_particles_emitter = nullptr;
    delete m_stars;
    m_stars = nullptr;
    delete m_shadow;
    m_shadow = nullptr;
    delete m_skidmarks;
    m_skidmarks = nullptr;
    // Its node hangs below the kart's node, which goes with the Moveable.
    delete m_attachment;
    m_attachment = nullptr;

    // The kart leaves the physics world before its vehicle and constraint are deleted, as the
    // world would otherwise keep pointers to freed objects. The vehicle goes before the raycaster
    // it was built with.
    if (m_body)
    {
        // The animation may have taken the kart out already; removing twice does nothing.
        if (Physics* p = physics())
            p->removeKart(this);
        delete m_vehicle;
        delete m_vehicle_raycaster;
        delete m_uprightConstraint;
        m_vehicle = nullptr;
        m_uprightConstraint = nullptr;
    }
    // A Bullet compound shape does not own its children, so they are deleted by hand. Going from
    // the last index down keeps the remaining indices valid while children are removed.
    for (int i = m_kart_chassis.getNumChildShapes() - 1; i >= 0; i--)
    {
        btCollisionShape* child = m_kart_chassis.getChildShape(i);
        m_kart_chassis.removeChildShapeByIndex(i);
        delete child;
    }
    delete m_skidding;
    delete m_max_speed;
    delete m_terrain_info;
    delete m_powerup;
    m_powerup = nullptr;
    // The saved controller may be the same object as the current one only if set twice.
    if (m_saved_controller != m_controller)
        delete m_saved_controller;
    delete m_controller;
    m_controller = nullptr;
    m_saved_controller = nullptr;
}

// ----------------------------------------------------------------------------------------------
size_t Kart::difficulty(size_t list_size)
{
    // Without a race manager the hardest level is assumed. The index is clamped to the list, so
    // level 3 with a list of three values reads entry 2. An empty list also gives 0, so callers
    // must test for empty before they index.
    size_t d = race_manager ? (size_t)race_manager->getDifficulty() : (size_t)RaceManager::DIFFICULTY_HARD;
    return list_size == 0 ? 0 : std::min(d, list_size - 1);
}

// ----------------------------------------------------------------------------------------------
void Kart::init(RaceManager::KartType type)
{
    // A ghost replays a recording: it is never a local player's kart.
    const bool is_local_player = type == RaceManager::KT_PLAYER;
    if (race_manager && race_manager->getNumLocalPlayers() > 1)
    {
        // With several local players the effects of the other karts are turned down by the size of
        // the field: with 8 karts each of them plays at 0.125, while local players keep full
        // volume. With one local player the volumes stay untouched.
        const float volume = is_local_player ? 1.0f : 1.0f / std::max(1u, race_manager->getNumberOfKarts());
        for (SFXBase* s : {m_goo_sound, m_skid_sound, m_crash_sound, m_boing_sound, m_horn_sound})
            if (s)
                s->volume(volume);
    }
    if (!m_engine_sound)
        Log::error("Kart", "Could not allocate a sfx object for the kart. Further errors may ensue!\n");

    // Setting 2 animates the steering of all karts, 1 only that of local players, and other values
    // none.
    const int steering = UserConfigParams::m_show_steering_animations;
    const bool animated = steering == 2 || (steering == 1 && is_local_player);
    // This has to come before the stars are made, because it creates m_node, to which they are
    // attached.
    loadData(type, animated);

    m_kart_gfx = new KartGFX(this);
    m_skidding = new Skidding(this, m_kart_properties->getSkiddingProperties());
    // The stars circle over the top of the model.
    float top = m_kart_height;
    if (m_kart_model && m_kart_model->getMesh())
        top = m_kart_model->getMesh()->getBoundingBox().MaxEdge.Y;
    m_stars = new Stars(m_node, irr::core::vector3df(0.0f, top, 0.0f));
    // createPhysics builds the body at the identity transform; it is this reset that moves the
    // kart to its start position.
    reset();
}

// ----------------------------------------------------------------------------------------------
void Kart::loadData(RaceManager::KartType type, bool animated)
{
    if (m_kart_model)
    {
        m_node = m_kart_model->attachModel(animated);
        m_owns_node = m_node != nullptr;
    }
    if (!m_attachment)
        m_attachment = new Attachment(this);
    createPhysics();
    Track* track = World::m_world ? World::m_world->getTrack() : nullptr;
    // Snow and other weather particles fall only around the local players' karts: a wide box
    // high up and ahead of the kart, so the player drives into them; the track's height map
    // keeps them from falling through the ground.
    if (type == RaceManager::KT_PLAYER && UserConfigParams::m_weather_effects && irr_driver && track &&
        track->getSkyParticles())
    {
        // The particle kind belongs to the track, so the box size is changed on the shared object.
        // Each local player's kart writes the same values.
        ParticleKind* sky = track->getSkyParticles();
        sky->setBoxSizeX(150.0f);
        sky->setBoxSizeZ(150.0f);
        m_sky_particles_emitter = new ParticleEmitter(sky, Vec3(0.0f, 40.0f, 100.0f), m_node);
        m_sky_particles_emitter->addHeightMapAffector(track);
    }
    m_slipstream = new SlipStream(this);
    // Karts whose skidding properties ask for no marks keep m_skidmarks null, and updateSkidMarks
    // then returns at once.
    const SkiddingProperties* sp = m_kart_properties->getSkiddingProperties();
    if (sp && sp->hasSkidmarks())
    {
        m_skidmarks = new SkidMarks(*this, 0.32f);
        m_skidmarks->adjustFog(track && track->isFogEnabled());
    }
    if (irr_driver && m_node)
        m_shadow =
            new Shadow(m_kart_properties->getShadowTexture(), m_node, m_kart_properties->getShadowScale(),
                       m_kart_properties->getShadowXOffset(), m_kart_properties->getShadowYOffset());
    // The world's kartAdded hook comes with the race flow.
}

// ----------------------------------------------------------------------------------------------
void Kart::createPhysics()
{
    const KartProperties& kp = *m_kart_properties;
    const Vec3& bevel = kp.getBevelFactor();
    btCollisionShape* shape;
    // No bevel at all gives a plain box. btBoxShape takes half extents, and the height is capped
    // at 0.6 of the length: a kart 1.0 long and 0.9 high gets a box 0.6 high, so a half extent of
    // 0.3.
    if (bevel.getX() == 0.0f && bevel.getY() == 0.0f && bevel.getZ() == 0.0f)
    {
        shape = new btBoxShape(btVector3(
            0.5f * m_kart_width, 0.5f * std::min(0.6f * m_kart_length, m_kart_height), 0.5f * m_kart_length));
    }
    else
    {
        // The hull is a box with tapered ends, built from two points for each of the eight
        // corners. The first keeps the full width and height but is pulled in along the length,
        // the second keeps the full length but is narrowed. With width 1, length 2 and bevels of
        // 0.2 in x and 0.3 in z, the full cross-section ends at z = 0.7 and the end face at z = 1
        // reaches only to x = 0.4.
        btConvexHullShape* hull = new btConvexHullShape();
        const float w = m_kart_width, h = m_kart_height, l = m_kart_length;
        for (int sx = -1; sx <= 1; sx += 2)
            for (int sy = -1; sy <= 1; sy += 2)
                for (int sz = -1; sz <= 1; sz += 2)
                {
                    hull->addPoint(
                        btVector3(sx * w * 0.5f, sy * h * 0.5f, sz * l * 0.5f * (1.0f - bevel.getZ())));
                    hull->addPoint(btVector3(sx * w * 0.5f * (1.0f - bevel.getX()),
                                             sy * h * 0.5f * (1.0f - bevel.getY()), sz * l * 0.5f));
                }
        // The faces and edges are worked out from the points, so this must follow the last
        // addPoint.
        hull->initializePolyhedralFeatures();
        shape = hull;
    }
    // Bullet takes the origin of the body as its centre of mass. Moving the shape against that
    // origin therefore moves the centre of mass within the kart: a shift of +0.3 in y puts the
    // mass 0.3 below the centre of the shape.
    btTransform shift;
    shift.setIdentity();
    shift.setOrigin(kp.getGravityCenterShift());
    m_kart_chassis.addChildShape(shift, shape);

    btTransform trans = btTransform::getIdentity();
    createBody(kp.getMass(), trans, &m_kart_chassis, kp.getRestitution());
    // Bullet hands back only an untyped pointer for a body; this member is the way from the body
    // to its kart, so it has to live as long as the body is in use.
    m_user_pointer.setOwner(static_cast<AbstractKart*>(this));
    m_body->setUserPointer(&m_user_pointer);
    m_body->setDamping(kp.getChassisLinearDamping(), kp.getChassisAngularDamping());
    m_body->setLinearVelocity(btVector3(0.0f, 0.0f, 0.0f));
    m_body->setAngularVelocity(btVector3(0.0f, 0.0f, 0.0f));

    Physics* p = physics();
    const Track* track = World::m_world ? World::m_world->getTrack() : nullptr;
    // Smoothed normals need the agreement of both the global configuration and the track.
    const bool smooth = qvr_config && qvr_config->m_smooth_normals && track && track->smoothNormals();
    m_vehicle_raycaster = new btKartRaycaster(p ? p->getDynamicsWorld() : nullptr, smooth);
    m_vehicle = new btKart(m_body, m_vehicle_raycaster, this);
    // Bullet puts bodies that hardly move to sleep, and a sleeping body ignores forces. A kart
    // waiting at the start would then not react to its engine.
    m_body->setActivationState(DISABLE_DEACTIVATION);

    Vec3 wheels[4];
    // Without a model the wheel positions stored in the kart itself are used.
    for (int i = 0; i < 4; i++)
        wheels[i] = m_kart_model ? m_kart_model->getWheelPhysicsPosition(i) : m_wheel_graphics_position[i];
    // The engine force and the brakes do nothing until four wheels exist, and wheels 0 and 1 are
    // the ones that updatePhysics steers.
    KartWheelTuning::addWheels(m_vehicle, kp, wheels);

    m_uprightConstraint = new btUprightConstraint(this, btTransform::getIdentity());
    KartWheelTuning::setupUprightConstraint(m_uprightConstraint, kp);

    // The kart is registered last, when its body, vehicle and upright constraint are complete.
    if (p)
        p->addKart(this);
}

// ----------------------------------------------------------------------------------------------
void Kart::reset()
{
    if (m_flying)
    {
        m_flying = false;
        stopFlying();
    }
    // A restart during a kart animation (a cannon flight, a rescue) ends the animation before the
    // kart is put back, so that its end cannot move the kart away from the start.
    if (m_kart_animation)
    {
        AbstractKartAnimation* animation = m_kart_animation;
        m_kart_animation = nullptr;
        delete animation;
    }
    // An elimination or an animation may have taken the kart out of the physics world, so it is
    // put back. During init the kart was added by createPhysics just before, so addKart has to
    // accept a kart that is already in.
    if (m_body)
        if (Physics* p = physics())
            p->addKart(this);

    m_min_nitro_time = 0.0f;
    if (m_stars)
        m_stars->reset();
    if (m_max_speed)
        m_max_speed->reset();
    if (m_powerup)
        m_powerup->reset();
    if (m_kart_model)
        m_kart_model->reset();
    // This undoes setController: the replacement is deleted and the controller the kart had before
    // takes over again. When both pointers are the same object it must not be deleted.
    if (m_saved_controller)
    {
        if (m_controller != m_saved_controller)
            delete m_controller;
        m_controller = m_saved_controller;
        m_saved_controller = nullptr;
    }
    if (m_kart_model)
        m_kart_model->setAnimation(KartModel::FRAME_DEFAULT);
    if (m_attachment)
        m_attachment->clear();
    if (m_kart_gfx)
        m_kart_gfx->reset();
    if (m_skidding)
        m_skidding->reset();

    m_finished_race = false;
    m_eliminated = false;
    m_finish_time = 0.0f;
    m_bubblegum_time = 0.0f;
    m_bubblegum_torque = 0.0f;
    m_invulnerable_time = 0.0f;
    m_squash_time = 0.0f;
    m_has_started = false;
    m_collected_energy = 0.0f;
    m_wheel_rotation = 0.0f;
    m_wheel_rotation_dt = 0.0f;
    m_bounce_back_time = 0.0f;
    m_time_last_crash = 0.0f;
    m_end_animation = -1;
    m_last_sound_material = nullptr;
    m_speed = 0.0f;
    m_current_lean = 0.0f;
    m_view_blocked_by_plunger = 0.0f;
    m_has_caught_villain_bubblegum = false;
    m_is_jumping = false;
    m_time_in_air = 0.0f;
    m_fire_clicked = false;
    m_race_position = m_initial_position;
    // Undoes the flattening by setSquash, whose timer was cleared above.
    if (m_node)
        m_node->setScale(irr::core::vector3df(1.0f, 1.0f, 1.0f));

    // A kart that was in the air at the restart has no linear damping, because update switches it
    // off there, so the values of the properties are restored.
    if (m_body && m_kart_properties)
        m_body->setDamping(m_kart_properties->getChassisLinearDamping(),
                           m_kart_properties->getChassisAngularDamping());
    // The terrain sounds are deleted, while the engine sound is only stopped, since startEngineSFX
    // plays the same object again.
    deleteSound(m_terrain_sound);
    deleteSound(m_previous_terrain_sound);
    if (m_engine_sound)
        m_engine_sound->stop();
    m_controls.reset();
    if (m_slipstream)
        m_slipstream->reset();
    if (m_vehicle)
        m_vehicle->reset();

    // The kart is moved after its animation has ended and the vehicle was reset, but before the
    // terrain below is looked up again.
    setTrans(m_reset_transform);
    applyEngineForce(0.0f);
    AbstractKart::reset();

    if (m_skidmarks)
    {
        const Track* track = World::m_world ? World::m_world->getTrack() : nullptr;
        m_skidmarks->reset();
        m_skidmarks->adjustFog(track && track->isFogEnabled());
    }
    // The lookup needs the start position set above; earlier it would describe the ground where
    // the kart stood before the restart.
    if (m_terrain_info)
        m_terrain_info->update(getXYZ());
    if (m_controller)
        m_controller->reset();
    if (m_kart_model)
        for (int i = 0; i < 4; i++)
            if (m_kart_model->getWheelNode(i))
                m_kart_model->getWheelNode(i)->setVisible(true);
}

// ----------------------------------------------------------------------------------------------
void Kart::setController(Controller* controller)
{
    // The replaced controller is kept for reset; an older saved one is no longer needed.
    if (m_saved_controller && m_saved_controller != controller)
        delete m_saved_controller;
    // The old controller is not deleted here but owned through m_saved_controller. Passing in the
    // saved controller itself swaps the two, which is why it is exempt from the delete above.
    m_saved_controller = m_controller;
    m_controller = controller;
}

void Kart::eliminate()
{
    // A running animation ends early, so that it can never bring the eliminated kart back into
    // the physics world; the kart leaves the physics world here once.
    if (m_kart_animation)
    {
        AbstractKartAnimation* animation = m_kart_animation;
        m_kart_animation = nullptr;
        delete animation;
    }
    // A kart whose animation already removed it is taken out a second time here, which removeKart
    // has to accept.
    if (Physics* p = physics())
        p->removeKart(this);
    if (m_stars)
    {
        // One long step makes them disappear at once.
        m_stars->reset();
        m_stars->update(1.0f);
    }
    // With a rate of 0 no new terrain particles are made for the eliminated kart.
    if (m_kart_gfx)
        m_kart_gfx->setCreationRateAbsolute(KartGFX::GFX_TERRAIN, 0.0f);
    m_eliminated = true;
    if (m_node)
        m_node->setVisible(false);
}

// ----------------------------------------------------------------------------------------------
float Kart::getMaxSteerAngle() const
{
    // The table is read at the current speed and its value is used as an angle: the limit that
    // updatePhysics scales by the steering fraction of the skidding.
    return interpolate(m_kart_properties->getTurnRadius(), getSpeed());
}

float Kart::getTimeFullSteer(float steer) const
{
    return interpolate(m_kart_properties->getTimeFullSteer(), steer);
}

float Kart::getCurrentMaxSpeed() const
{
    return m_max_speed->getCurrentMaxSpeed();
}

float Kart::getSpeedIncreaseTimeLeft(unsigned int category) const
{
    return m_max_speed->getSpeedIncreaseTimeLeft(category);
}

void Kart::increaseMaxSpeed(unsigned int category, float add_speed, float engine_force, float duration,
                            float fade_out_time)
{
    m_max_speed->increaseMaxSpeed(category, add_speed, engine_force, duration, fade_out_time);
}

void Kart::setSlowdown(unsigned int category, float max_speed_fraction, float fade_in_time)
{
    // The last argument is where setSquash passes how long its slowdown lasts; -1 sets no such
    // time. A slowdown set this way is lifted by another call with a fraction of 1, as update does
    // for the terrain.
    m_max_speed->setSlowdown(category, max_speed_fraction, fade_in_time, -1.0f);
}

int Kart::getNumPowerup() const
{
    return m_powerup ? m_powerup->getNum() : 0;
}

void Kart::setPowerup(PowerupManager::PowerupType type, int count)
{
    if (m_powerup)
        m_powerup->set(type, count);
}

void Kart::setPosition(int position)
{
    // The controller is told first, while m_race_position still holds the old place, so it can
    // compare the two.
    if (m_controller)
        m_controller->setPosition(position);
    m_race_position = position;
}

bool Kart::isOnGround() const
{
    // Every wheel has to touch: with three of four down the kart counts as airborne, which affects
    // damping, nitro, zippers and the shadow. A kart without wheels or in an animation is never on
    // the ground.
    return m_vehicle && m_vehicle->getNumWheels() > 0 &&
           m_vehicle->getWheelsOnGroundCount() == m_vehicle->getNumWheels() && !m_kart_animation;
}

bool Kart::isNearGround() const
{
    const float hot = getHoT();
    // NOHIT is a marker and not a height, so it must be sorted out before the subtraction. With
    // the limit at 2, a kart at height 5 over ground at 3.5 is near it, as 1.5 is less than 2.
    if (hot == Track::NOHIT)
        return false;
    const float near = qvr_config ? qvr_config->m_near_ground : 2.0f;
    return getXYZ().getY() - hot < near;
}

bool Kart::isInRest() const
{
    // Only the vertical speed counts, so a kart driving fast over flat ground is also in rest.
    return m_body && std::fabs(m_body->getLinearVelocity().getY()) < 0.2f;
}

const Material* Kart::getMaterial() const
{
    return m_terrain_info->getMaterial();
}

const Material* Kart::getLastMaterial() const
{
    return m_terrain_info->getLastMaterial();
}

float Kart::getHoT() const
{
    // Without a material nothing was hit below the kart.
    return m_terrain_info->getMaterial() ? m_terrain_info->getHoT() : Track::NOHIT;
}

float Kart::getTerrainPitch(float heading) const
{
    return m_terrain_info->getTerrainPitch(heading);
}

btQuaternion Kart::getVisualRotation() const
{
    const float skid = m_skidding ? m_skidding->getVisualSkidRotation() : 0.0f;
    // The skid yaw is multiplied on the right, so it turns about the kart's own up axis and not
    // the world's, which matters on slopes.
    return getTrans().getRotation() * btQuaternion(btVector3(0.0f, 1.0f, 0.0f), skid);
}

btTransform Kart::getAlignedTransform(float custom_pitch)
{
    const float skid = m_skidding ? m_skidding->getVisualSkidRotation() : 0.0f;
    // A custom pitch of exactly -1 is the marker for "use the terrain", so that angle itself
    // cannot be requested.
    const float pitch = custom_pitch == -1.0f ? getTerrainPitch(getHeading()) : custom_pitch;
    btMatrix3x3 m;
    // The result keeps the position but replaces the rotation: pitch is applied first, then
    // heading plus skid. The kart's roll is dropped.
    m.setEulerZYX(0.0f, getHeading() + skid, 0.0f);
    btMatrix3x3 p;
    p.setEulerZYX(pitch, 0.0f, 0.0f);
    btTransform trans = getTrans();
    trans.setBasis(m * p);
    return trans;
}

void Kart::adjustSpeed(float f)
{
    if (!m_body)
        return;
    // Only the body changes here; m_speed follows in the next updatePhysics, which derives it from
    // the body's velocity.
    m_body->setLinearVelocity(m_body->getLinearVelocity() * f);
    m_body->setAngularVelocity(m_body->getAngularVelocity() * f);
}

void Kart::updateWeight()
{
    if (!m_body)
        return;
    // An attached anvil adds its weight.
    float mass = m_kart_properties->getMass();
    // The mass always starts from the kart's own value, so repeated calls do not add the anvil
    // twice, and a call after the anvil is gone restores the normal weight.
    if (m_attachment && m_attachment->getType() == Attachment::ATTACH_ANVIL && qvr_config)
        mass += qvr_config->m_anvil_weight;
    btVector3 inertia;
    // The inertia depends on the mass and has to be set together with it, or the kart would turn
    // as if it still had its old weight.
    m_kart_chassis.calculateLocalInertia(mass, inertia);
    m_body->setMassProps(mass, inertia);
}

// ----------------------------------------------------------------------------------------------
void Kart::applyEngineForce(float force)
{
    if (!m_vehicle || m_vehicle->getNumWheels() < 4)
        return;
    // The force is given per wheel: 0.4 for wheels 0 and 1, 0.6 for wheels 2 and 3. A force of 100
    // thus puts 40, 40, 60 and 60 on the wheels, 200 in all.
    for (int i = 0; i < 4; i++)
        m_vehicle->applyEngineForce(i < 2 ? 0.4f * force : 0.6f * force, i);
}

// ----------------------------------------------------------------------------------------------
void Kart::flyUp()
{
    m_flying = true;
    Moveable::flyUp();
}

void Kart::flyDown()
{
    // Flying ends only close to the ground. Higher up the kart just sinks, and a later call makes
    // the landing.
    if (isNearGround())
    {
        stopFlying();
        m_flying = false;
    }
    else
        Moveable::flyDown();
}

// ----------------------------------------------------------------------------------------------
bool Kart::isShielded() const
{
    return m_attachment && m_attachment->isShield();
}

void Kart::setShieldTime(float t)
{
    if (isShielded())
        m_attachment->setTimeLeft(t);
}

float Kart::getShieldTime() const
{
    return isShielded() ? m_attachment->getTimeLeft() : 0.0f;
}

void Kart::decreaseShieldTime()
{
    // Takes all the remaining time, not a part of it, so one hit uses up the shield.
    if (isShielded())
        m_attachment->setTimeLeft(0.0f);
}

void Kart::blockViewWithPlunger()
{
    // A view that is already blocked is not blocked for longer. A shield takes the hit instead and
    // is spent by it.
    if (m_view_blocked_by_plunger <= 0.0f && !isShielded())
    {
        const std::vector<float>& t = m_kart_properties->getPlungerInFaceTime();
        m_view_blocked_by_plunger = t.empty() ? 0.0f : t[difficulty(t.size())];
    }
    if (isShielded())
        decreaseShieldTime();
}

void Kart::setSquash(float time, float slowdown)
{
    // A time of 0 un-squashes (a kart animation starts): no shield or invulnerability rule.
    if (time <= 0.0f)
    {
        if (m_node)
            m_node->setScale(irr::core::vector3df(1.0f, 1.0f, 1.0f));
        // A fraction of 1 lifts the speed limit of a squash that is still running; without one
        // there is nothing to lift.
        if (m_squash_time > 0.0f)
            m_max_speed->setSlowdown(MaxSpeed::SLOW_DOWN_SQUASH, 1.0f, 0.0f, 0.0f);
        m_squash_time = 0.0f;
        return;
    }
    // Tested before the shield, so an invulnerable kart does not lose its shield to the hit.
    if (isInvulnerable())
        return;
    if (isShielded())
    {
        decreaseShieldTime();
        return;
    }
    if (m_node)
        m_node->setScale(irr::core::vector3df(1.0f, 0.5f, 1.0f));
    // MaxSpeed gets the same time as m_squash_time, so the slowdown and the flattened look end at
    // about the same moment.
    m_max_speed->setSlowdown(MaxSpeed::SLOW_DOWN_SQUASH, slowdown, 0.1f, time);
    m_squash_time = time;
}

void Kart::showZipperFire()
{
    if (m_kart_gfx)
        m_kart_gfx->setCreationRateAbsolute(KartGFX::GFX_ZIPPER, 800.0f);
}

void Kart::setSlipstreamEffect(float rate)
{
    // The slipstream uses the same particles as the zipper fire, so the rate set last is the one
    // that counts.
    if (m_kart_gfx)
        m_kart_gfx->setCreationRateAbsolute(KartGFX::GFX_ZIPPER, rate);
}

void Kart::showStarEffect(float t)
{
    if (m_stars)
        m_stars->showFor(t);
}

void Kart::beep()
{
    // The horn is only the fallback for a kart without a custom sound of this kind.
    if (!playCustomSFX(0) && m_horn_sound)
        m_horn_sound->play();
}

void Kart::handleZipper(const Material* material, bool play_sound)
{
    // The kart's own values are the defaults, and each one is replaced separately. A material with
    // a duration of -1 and a speed gain of 5 keeps the kart's duration but uses the gain of 5.
    float max_speed_increase = m_kart_properties->getZipperMaxSpeedIncrease();
    float duration = m_kart_properties->getZipperTime();
    float speed_gain = m_kart_properties->getZipperSpeedGain();
    float fade_out_time = m_kart_properties->getZipperFadeOutTime();
    float engine_force = m_kart_properties->getZipperForce();
    if (material)
    {
        // A material value below 0 means: the kart's own.
        if (material->getZipperMaxSpeedIncrease() >= 0.0f)
            max_speed_increase = material->getZipperMaxSpeedIncrease();
        if (material->getZipperDuration() >= 0.0f)
            duration = material->getZipperDuration();
        if (material->getZipperSpeedGain() >= 0.0f)
            speed_gain = material->getZipperSpeedGain();
        if (material->getZipperFadeOutTime() >= 0.0f)
            fade_out_time = material->getZipperFadeOutTime();
        if (material->getZipperEngineForce() >= 0.0f)
            engine_force = material->getZipperEngineForce();
    }
    // A kart that brakes or rolls backwards gets neither boost nor sound, and its controller is
    // not told.
    if (m_controls.m_brake || m_speed < 0.0f)
        return;
    m_max_speed->instantSpeedIncrease(MaxSpeed::SPEED_UP_ZIPPER, max_speed_increase, speed_gain, engine_force,
                                      duration, fade_out_time);
    playCustomSFX(6);
    if (m_controller)
        m_controller->handleZipper(play_sound);
}

// ----------------------------------------------------------------------------------------------
void Kart::startEngineSFX()
{
    if (!m_engine_sound)
        return;
    if (race_manager && race_manager->getNumLocalPlayers() > 1)
    {
        const float players = (float)race_manager->getNumLocalPlayers();
        const float others = std::max(1.0f, (float)race_manager->getNumberOfKarts() - players);
        const bool is_player = m_controller && m_controller->isPlayerController();
        // The local players share two thirds of the engine volume and all other karts one third.
        // With 2 players among 6 karts, each player gets 1/3 and each of the others 1/12.
        m_engine_sound->volume(is_player ? (2.0f / 3.0f) / players : (1.0f / 3.0f) / others);
    }
    m_engine_sound->speed(0.6f);
    m_engine_sound->setLoop(true);
    m_engine_sound->play();
}

void Kart::updateEngineSFX()
{
    if (!m_engine_sound || !SFXManager::sfxAllowed())
        return;
    if (isOnGround())
    {
        // The pitch rises with the share of the maximum speed and drops back at each third. At a
        // share of 0.33 it is about 1.06, at 0.34 only 0.73, and at full speed 1.3. The divisor is
        // slightly above one third, so a share of 1 stays at the top of the third gear instead of
        // wrapping to its bottom.
        const float max_speed = m_max_speed->getCurrentMaxSpeed();
        float f = max_speed > 0.0f ? m_speed / max_speed : 0.0f;
        f = std::min(f, 1.0f);
        // A saw-tooth over three gears.
        m_engine_sound->speed(0.6f + 0.35f * (f + 3.0f * std::fmod(f, 0.333334f)));
    }
    else
        m_engine_sound->speed(0.9f);
    m_engine_sound->position(getXYZ());
}

// ----------------------------------------------------------------------------------------------
void Kart::update(float dt)
{
    // 1-3: stars (with the effects), squash and bubble gum timers.
    if (m_stars && UserConfigParams::m_graphical_effects)
        m_stars->update(dt);
    // The test includes 0, so after a reset or an un-squash the block runs once more, sets the
    // full scale and leaves the timer below 0. From then on it is skipped until the next squash.
    if (m_squash_time >= 0.0f)
    {
        m_squash_time -= dt;
        if (m_squash_time <= 0.0f && m_node)
            m_node->setScale(irr::core::vector3df(1.0f, 1.0f, 1.0f));
    }
    // While this timer runs, updateEnginePowerAndBrakes turns the kart with the torque and cuts
    // the engine, so the torque is cleared together with it.
    if (m_bubblegum_time > 0.0f)
    {
        m_bubblegum_time -= dt;
        if (m_bubblegum_time <= 0.0f)
            m_bubblegum_torque = 0.0f;
    }

    // 4-5: transform, angles and node; the controller writes the controls.
    Moveable::update(dt);
    // A history replaying its controls has already set this frame's controls.
    if (m_controller && !(history && history->replayHistory() > 1))
        m_controller->update(dt);
    // A LAN server sends every kart's controls to its clients.
    if (race_state && network_manager && network_manager->getMode() == NetworkManager::NW_SERVER)
        race_state->recordControls(getWorldKartId(), getControls());

    // 6
    if (m_view_blocked_by_plunger > 0.0f)
        m_view_blocked_by_plunger -= dt;
    // A shield picked up while the view is blocked clears the view at once.
    if (isShielded())
        m_view_blocked_by_plunger = 0.0f;
    if (m_invulnerable_time > 0.0f)
        m_invulnerable_time -= dt;

    // 7
    if (m_slipstream)
        m_slipstream->update(dt);

    // 9: the upright constraint only acts near the ground or during a zipper.
    if (!m_flying && m_uprightConstraint)
    {
        // The terrain is looked up again only further down, so this height comes from the previous
        // frame or from reset.
        const float hot = getHoT();
        const float near = qvr_config ? qvr_config->m_near_ground : 2.0f;
        const bool near_ground = hot != Track::NOHIT && getXYZ().getY() - hot < near;
        // The zipper case keeps a boosted kart upright over a jump, even high above the ground.
        if (near_ground || m_max_speed->getSpeedIncreaseTimeLeft(MaxSpeed::SPEED_UP_ZIPPER) > 0.0f)
        {
            // Inside this tolerance the kart may tilt freely. The limits of plus and minus pi in
            // the other case cover a full turn, so the constraint never acts.
            const float t = m_kart_properties->getUprightTolerance();
            m_uprightConstraint->setAngleLimits(-t, t);
        }
        else
            m_uprightConstraint->setAngleLimits(-kPi, kPi);
    }

    // 10: damping.
    if (m_body)
    {
        if (isOnGround())
            m_body->setDamping(m_kart_properties->getChassisLinearDamping(),
                               m_kart_properties->getChassisAngularDamping());
        else
        {
            // In the air, spin about the vertical axis keeps a quarter of its value each frame,
            // the other axes 95 percent. A turn rate of 1 is down to about 0.016 after three
            // frames, while a tumble goes on much longer.
            m_body->setAngularVelocity(m_body->getAngularVelocity() * btVector3(0.95f, 0.25f, 0.95f));
            // Linear damping would brake the kart in flight and shorten its jumps, so it is off
            // until all wheels are down again.
            m_body->setDamping(0.0f, m_kart_properties->getChassisAngularDamping());
        }
    }

    // 11: wheel rotation.
    const float radius = m_kart_properties->getWheelRadius();
    // The angle is the distance driven divided by the radius: 0.02 s at speed 10 with radius 0.25
    // gives 0.8 radians. m_speed is still that of the last frame, as updatePhysics runs later.
    // updateGraphics hands the step on to the model.
    m_wheel_rotation_dt = radius > 0.0f ? dt * m_speed / radius : 0.0f;
    m_wheel_rotation = std::fmod(m_wheel_rotation + m_wheel_rotation_dt, kTwoPi);
    // fmod keeps the sign of its argument, so reversing can give a negative angle; -0.5 becomes
    // about 5.78, which keeps the value from 0 up to a full turn.
    if (m_wheel_rotation < 0.0f)
        m_wheel_rotation += kTwoPi;

    // 12: animation, attachment, effects.
    if (m_kart_animation)
        m_kart_animation->update(dt);
    if (m_attachment)
        m_attachment->update(dt);
    if (m_kart_gfx)
        m_kart_gfx->update(dt);

    // 13
    updatePhysics(dt);

    // 14: one press fires once (the powerup comes with the items).
    if (!m_controls.m_fire)
        m_fire_clicked = false;
    else if (!m_fire_clicked && !m_kart_animation)
    {
        if (m_powerup)
            m_powerup->use();
        if (World::m_world)
            World::m_world->onFirePressed(m_controller);
        // The press is marked as used only here. A button held during a kart animation is
        // therefore not lost but fires when the animation has ended.
        m_fire_clicked = true;
    }

    // 15: sounds follow the kart.
    const Vec3 xyz = getXYZ();
    // The engine sound is missing here because updateEngineSFX sets its position.
    for (SFXBase* s : {m_horn_sound, m_crash_sound, m_skid_sound, m_boing_sound})
        if (s)
            s->position(xyz);

    // 16: an upside-down kart that has nearly stopped is rescued.
    const Track* track = World::m_world ? World::m_world->getTrack() : nullptr;
    // The limit is 60 degrees of roll in either direction. A kart that is still sliding on its
    // side at speed 3 or more gets the chance to right itself first.
    if (track && track->isAutoRescueEnabled() && !m_kart_animation &&
        std::fabs(getRoll()) > 1.0471975511965976f && std::fabs(m_speed) < 3.0f)
        startRescue(true);

    // 17: the terrain below; the kart's own body must not be hit.
    btBroadphaseProxy* proxy = m_body ? m_body->getBroadphaseProxy() : nullptr;
    // Bullet compares the group of a body with the mask of a ray, and a group of 0 matches no
    // mask, so the ray passes through this kart. The old group must be restored right after, or
    // the kart would collide with nothing. A body outside the physics world has no proxy and needs
    // none of this.
    short group = 0;
    if (proxy)
    {
        group = proxy->m_collisionFilterGroup;
        proxy->m_collisionFilterGroup = 0;
    }
    // The ray starts 0.3 above the kart's origin, so ground is still found when the origin has
    // sunk slightly below the surface.
    m_terrain_info->update(getXYZ() + Vec3(0.0f, 0.3f, 0.0f));
    if (proxy)
        proxy->m_collisionFilterGroup = group;

    // 18: dust or spray of the surface under the rear wheels, the falling camera.
    handleMaterialGFX();

    // 19: material effects.
    const Material* material = m_terrain_info->getMaterial();
    // No material means that nothing lies below the kart. It is then rescued once it is more than
    // 17 units under the lowest point of the track, unless it flies or an animation already runs.
    if (material)
    {
        handleMaterialSFX(material);
        // Reset and zipper surfaces act only with all wheels down. A kart jumping over them takes
        // the last branch and gets just their terrain slowdown.
        if (material->isDriveReset() && isOnGround())
            startRescue(false);
        else if (material->isZipper() && isOnGround())
        {
            handleZipper(material, false);
            showZipperFire();
        }
        else
            m_max_speed->setSlowdown(MaxSpeed::SLOW_DOWN_TERRAIN, material->getMaxSpeedFraction(),
                                     material->getSlowDownTime(), -1.0f);
    }
    else if (track && !m_flying && !m_kart_animation && track->getAABBMin().getY() - getXYZ().getY() > 17.0f)
    {
        // Fallen far below the track.
        startRescue(false);
    }
    else if (!m_flying)
    {
        // Off the track: no terrain slowdown.
        m_max_speed->setSlowdown(MaxSpeed::SLOW_DOWN_TERRAIN, 1.0f, 0.0f, -1.0f);
    }

    // 20: items the kart drives through.
    if (ItemManager::get())
        ItemManager::get()->checkItemHit(this);

    // 21
    updateSkidMarks(dt);

    // 22
    if (m_kart_animation)
    {
        // An animation moves the kart itself, so a plunger and flying both end when one is
        // running.
        m_view_blocked_by_plunger = 0.0f;
        if (m_flying)
        {
            m_flying = false;
            stopFlying();
        }
    }

    // 23: jumps.
    if (!isOnGround())
    {
        const Material* last = m_terrain_info->getLastMaterial();
        // A jump starts only when the surface below differs from the last one, so a short bounce
        // on the same material does not count.
        if (!m_is_jumping && last && last != material)
        {
            m_is_jumping = true;
            // A body leaving the ground at speed v is back at the same height after 2v/g seconds:
            // with v = 6 and g = 10 that is 1.2 s. Only a flight longer than the jump animation,
            // or a start from a jump texture, shows the jump pose.
            const float g = trackGravity();
            const float v = m_body ? m_body->getLinearVelocity().getY() : 0.0f;
            if ((g > 0.0f && 2.0f * v / g > m_kart_properties->getJumpAnimationTime()) ||
                last->isJumpTexture())
                if (m_kart_model)
                    m_kart_model->setAnimation(KartModel::FRAME_JUMP_START);
        }
        m_time_in_air += dt;
    }
    else if (m_is_jumping)
    {
        // Landing means that all wheels touch again, and only a flight counted as a jump above
        // gets the dust and the change back to the default pose.
        m_is_jumping = false;
        // The landing puffs up dust with its own sound.
        if (projectile_manager)
            projectile_manager->addHitEffect(new Explosion(getXYZ(), "jump", "jump_explosion.xml"));
        if (m_kart_model)
            m_kart_model->setAnimation(KartModel::FRAME_DEFAULT);
        m_time_in_air = 0.0f;
    }

    // 24: the shadow only shows on the ground.
    const bool shadow = isOnGround() && !m_kart_animation;
    // The shadow is switched only when its state changes, not on every frame.
    if (m_shadow && shadow != m_shadow_enabled)
    {
        m_shadow_enabled = shadow;
        if (shadow)
            m_shadow->enableShadow();
        else
            m_shadow->disableShadow();
    }
}

// ----------------------------------------------------------------------------------------------
void Kart::updateSkidMarks(float dt)
{
    if (!m_skidmarks)
        return;
    // Bubble gum leaves coloured marks: pink, or green for the villain's gum.
    static const irr::video::SColor pink(255, 255, 133, 253);
    static const irr::video::SColor green(255, 61, 87, 23);
    const bool in_gum = m_bubblegum_time > 0.0f;
    // Outside the gum the colour is null, so the marks get no special colour.
    const irr::video::SColor* colour = in_gum ? (m_has_caught_villain_bubblegum ? &green : &pink) : nullptr;
    m_skidmarks->update(dt, in_gum, colour);
}

void Kart::startRescue(bool is_auto_rescue)
{
    // The animation takes the kart out of physics and owns itself through the kart.
    new RescueAnimation(this, is_auto_rescue);
}

// ----------------------------------------------------------------------------------------------
void Kart::updatePhysics(float dt)
{
    // 1: the start boost is decided by the first accelerate press.
    if (!m_has_started && m_controls.m_accel != 0.0f)
    {
        // The press is used up even when it earns no boost; only reset gives another chance.
        m_has_started = true;
        const float race_time = raceTime();
        // A boost of 8 adds 8 to the speed at once and raises the maximum speed by 7.2. It runs in
        // the zipper category, so it also counts as a zipper for the upright constraint in update.
        const float b = m_kart_properties->getStartupBoost(race_time);
        if (b > 0.0f)
            m_max_speed->instantSpeedIncrease(MaxSpeed::SPEED_UP_ZIPPER, 0.9f * b, b, 200.0f, 5.0f, 5.0f);
    }

    m_bounce_back_time -= dt;
    updateEnginePowerAndBrakes(dt);
    if (m_flying)
        updateFlying();

    // The skidding turns the raw steer input into the steering fraction that the wheel angle below
    // is computed from, so it has to be updated first.
    m_skidding->update(dt, isOnGround(), m_controls.m_steer, m_controls.m_skid);
    if (m_vehicle)
        m_vehicle->setVisualYaw(m_skidding->getVisualSkidRotation());

    if (m_skid_sound)
    {
        // The sound runs only while a skid is charging and the small hop at its start is over.
        // Asking for its state first avoids restarting it each frame.
        const bool playing = m_skid_sound->getStatus() == SFXBase::SFX_PLAYING;
        if (m_skidding->isCharging() && m_skidding->getGraphicalJumpOffset() == 0.0f)
        {
            if (!playing && !isWheeless())
                m_skid_sound->play();
        }
        else if (playing)
            m_skid_sound->stop();
    }

    const float steering = getMaxSteerAngle() * m_skidding->getSteeringFraction();
    if (m_vehicle && m_vehicle->getNumWheels() >= 2)
    {
        m_vehicle->setSteeringValue(steering, 0);
        m_vehicle->setSteeringValue(steering, 1);
    }

    updateSliding();

    // A LAN client does not step the physics: its speed is the one the server's race state set
    // this frame, which its body's velocity does not know.
    const bool lan_client = network_manager && network_manager->getMode() == NetworkManager::NW_CLIENT;
    if (m_body && !lan_client)
    {
        // The length of the velocity has no sign, so the direction comes from the dot product with
        // the kart's forward axis, column 2 of its basis. Sideways and vertical motion count in
        // the length too.
        const btVector3& v = m_body->getLinearVelocity();
        m_speed = v.length();
        if (v.dot(m_body->getWorldTransform().getBasis().getColumn(2)) < 0.0f)
            m_speed = -m_speed;
    }

    // The start boost and nitro of this frame have been requested by now. A zipper found later in
    // update reaches this call in the next frame.
    m_max_speed->update(dt);

    if (m_body)
    {
        // The limit grows with the suspension travel: 20 cm allows a fall at 12 units per second,
        // which is 0.2 in 1/60 s, just the travel itself. A fall at 15 is cut to 11.88, slightly
        // inside the limit.
        const float max_fall = -0.6f * m_kart_properties->getSuspensionTravelCM();
        btVector3 v = m_body->getLinearVelocity();
        if (v.getY() < max_fall)
        {
            v.setY(0.99f * max_fall);
            m_body->setLinearVelocity(v);
        }
    }

    // Tiny speeds left over from the physics count as standing still, so the sign of m_speed does
    // not flicker for a resting kart.
    if (std::fabs(m_speed) < 0.2f)
        m_speed = 0.0f;
    // These two animations are recognised by the exact text of their names, so renaming one has to
    // be matched here. During other animations the kart keeps its speed.
    if (m_kart_animation && (m_kart_animation->getName() == "RescueAnimation" ||
                             m_kart_animation->getName() == "ExplosionAnimation"))
        m_speed = 0.0f;

    // Comes last, because the pitch is computed from the final m_speed of this frame.
    updateEngineSFX();
}

// ----------------------------------------------------------------------------------------------
void Kart::updateNitro(float dt)
{
    const KartProperties& kp = *m_kart_properties;
    if (m_controls.m_nitro)
    {
        // A new press starts a new minimum burn time, unless the rest of an earlier one is still
        // running.
        if (m_min_nitro_time <= 0.0f)
            m_min_nitro_time = kp.getNitroMinConsumptionTime();
        // While held the minimum time never runs out, so that releasing still burns the rest.
        m_min_nitro_time = std::max(m_min_nitro_time - dt, std::min(0.1f, m_min_nitro_time));
        if (isOnGround())
        {
            // Once the energy is used up, each further frame takes it below 0 and back to 0, and
            // no boost is requested, so holding the button on an empty tank has no effect.
            m_collected_energy -= dt * kp.getNitroConsumption();
            if (m_collected_energy < 0.0f)
                m_collected_energy = 0.0f;
            else
                m_max_speed->increaseMaxSpeed(MaxSpeed::SPEED_UP_NITRO, kp.getNitroMaxSpeedIncrease(),
                                              kp.getNitroEngineForce(), kp.getNitroDuration(),
                                              kp.getNitroFadeOutTime());
        }
        else if (m_min_nitro_time > 0.0f)
            m_collected_energy = std::max(0.0f, m_collected_energy - dt * kp.getNitroConsumption());
    }
    else
    {
        // After the release the rest of the minimum time still costs energy but requests no new
        // boost. With a minimum of 0.5 s, a tap of one 0.02 s frame leaves 0.48 s to burn, so
        // tapping is not cheaper than holding.
        m_min_nitro_time -= dt;
        if (m_min_nitro_time > 0.0f)
            m_collected_energy = std::max(0.0f, m_collected_energy - dt * kp.getNitroConsumption());
    }
}

float Kart::getActualWheelForce()
{
    const KartProperties& kp = *m_kart_properties;
    const std::vector<float>& power = kp.getMaxPower();
    const std::vector<float>& max_speed = kp.getMaxSpeed();
    const float P = power.empty() ? 0.0f : power[difficulty(power.size())];
    const float v = max_speed.empty() ? 0.0f : max_speed[difficulty(max_speed.size())];
    const std::vector<float>& ratio = kp.getGearSwitchRatio();
    const std::vector<float>& increase = kp.getGearPowerIncrease();
    const float add = m_max_speed->getCurrentAdditionalEngineForce();
    // The two lists belong together by index; if one is longer, its surplus entries are ignored.
    const size_t gears = std::min(ratio.size(), increase.size());
    for (size_t i = 0; i < gears; i++)
        if (ratio[i] * v >= m_speed)
            return P * increase[i] + add;
    // Reached only above the last gear's limit; the loop takes the first gear whose limit is not
    // yet passed. With ratios 0.3 and 0.7 and a maximum of 20 the limits are 6 and 14, so a speed
    // of 10 uses the second gear and a speed of 15 gets the plain power.
    return P + add;
}

void Kart::updateEnginePowerAndBrakes(float dt)
{
    updateNitro(dt);
    float engine_power = getActualWheelForce();

    // An open parachute leaves a fifth of the power, extra force from boosts included.
    if (m_attachment && m_attachment->getType() == Attachment::ATTACH_PARACHUTE)
        engine_power *= 0.2f;
    if (m_bubblegum_time > 0.0f)
    {
        // The gum spins the kart about the vertical axis while its engine is dead. Steering and
        // brakes still work.
        if (m_body)
            m_body->applyTorque(btVector3(0.0f, m_bubblegum_torque, 0.0f));
        engine_power = 0.0f;
    }

    if (!m_vehicle || m_vehicle->getNumWheels() < 4)
        return;

    // Accelerating has priority: with both keys held the brake branch is not reached.
    if (m_controls.m_accel != 0.0f)
    {
        // While this timer is above 0 the accelerator has no effect. A kart rolling backwards gets
        // five times the power, so that it soon drives forwards again.
        if (m_bounce_back_time > 0.0f)
            engine_power = 0.0f;
        else if (m_speed < 0.0f)
            engine_power *= 5.0f;
        if (m_controls.m_skid != KartControl::SC_NONE && m_kart_properties->getSkiddingProperties() &&
            m_kart_properties->getSkiddingProperties()->getSkidVisualTime() == 0.0f)
            engine_power *= 0.5f;
        applyEngineForce(engine_power * m_controls.m_accel);
        // Before the start the brakes stay on even with the accelerator pressed, so the kart
        // cannot creep over the line. Without a world the kart counts as racing. Wheel 0 stands
        // for all four, as the brakes are set together.
        const bool racing = !World::m_world || World::m_world->getPhase() > WorldStatus::PHASE_SET;
        if (m_vehicle->getWheelInfo(0).m_brake != 0.0f && racing)
            m_vehicle->setAllBrakes(0.0f);
    }
    else if (m_controls.m_brake)
    {
        // The same key brakes a kart that rolls forwards and reverses one that stands or already
        // rolls back.
        if (m_speed > 0.0f)
        {
            applyEngineForce(0.0f);
            m_vehicle->setAllBrakes(m_kart_properties->getBrakeFactor());
        }
        else
        {
            m_vehicle->setAllBrakes(0.0f);
            // With a current maximum of 20 and a ratio of 0.3 the cap is 6: at -5 the engine still
            // pushes back, at -6 it stops. The maximum is the current one, so slow terrain lowers
            // the cap as well.
            const float reverse_cap =
                m_max_speed->getCurrentMaxSpeed() * m_kart_properties->getMaxSpeedReverseRatio();
            if (-m_speed < reverse_cap)
                applyEngineForce(-2.5f * engine_power);
            else
                applyEngineForce(0.0f);
        }
    }
    else
    {
        applyEngineForce(0.0f);
        // The cast cuts off the fraction, so 4.9 still counts as slow and 5.0 does not. The light
        // brake keeps an idle kart from rolling away on a slope until the accelerator releases it.
        if (std::abs((int)m_speed) < 5)
            m_vehicle->setAllBrakes(20.0f);
    }
}

// ----------------------------------------------------------------------------------------------
void Kart::updateSliding()
{
    if (!m_vehicle)
        return;
    const Material* material = getMaterial();
    float factor = 1.0f;
    bool sliding = false;
    // In the air, or on a material with high adhesion, the full grip is kept whatever the tilt.
    if (isOnGround() && !(material && material->highTireAdhesion()))
    {
        // This is the vertical part of the kart's up axis, the cosine of its tilt. Below 0.85, a
        // tilt of more than about 32 degrees, the tyres lose all grip and the kart slides down;
        // above 0.9, less than about 26 degrees, they grip fully.
        const float up = getTrans().getBasis()[1][1];
        if (up < 0.85f)
        {
            factor = 0.0f;
            sliding = true;
        }
        else if (up > 0.9f)
            factor = 1.0f;
        else
        {
            factor = 2.0f * (up - 0.85f);
            sliding = true;
        }
    }
    // The friction is written for every wheel on every frame, so a value set elsewhere lasts only
    // until the next call.
    for (int i = 0; i < m_vehicle->getNumWheels(); i++)
        m_vehicle->getWheelInfo(i).m_frictionSlip = factor * m_kart_properties->getFrictionSlip();
    m_vehicle->setSliding(sliding);
}

void Kart::updateFlying()
{
    if (!m_body)
        return;
    if (m_controls.m_accel != 0.0f)
    {
        // The push follows the heading but stays horizontal, so accelerating never changes the
        // height; that is left to flyUp and flyDown.
        const float h = getHeading();
        m_body->applyCentralImpulse(btVector3(60.0f * std::sin(h), 0.0f, 60.0f * std::cos(h)));
    }
    if (m_controls.m_steer != 0.0f)
        m_body->applyTorque(btVector3(0.0f, 3500.0f * m_controls.m_steer, 0.0f));
    if (m_controls.m_brake)
    {
        // Each axis loses 0.2 per frame, the vertical one too. Values within 0.2 of zero are set
        // to 0, as a further step would overshoot and make the kart jitter: 0.5 goes to 0.3, 0.1
        // and then 0.
        btVector3 v = m_body->getLinearVelocity();
        for (int i = 0; i < 3; i++)
        {
            if (v[i] < -0.2f)
                v[i] += 0.2f;
            else if (v[i] > 0.2f)
                v[i] -= 0.2f;
            else
                v[i] = 0.0f;
        }
        m_body->setLinearVelocity(v);
    }
    // Rotation about the world's x axis is removed each frame, while turning about the vertical
    // axis by steering remains.
    btVector3 w = m_body->getAngularVelocity();
    w.setX(0.0f);
    m_body->setAngularVelocity(w);
}

// ----------------------------------------------------------------------------------------------
void Kart::updateGraphics(float dt, const Vec3& /*offset_xyz*/, const btQuaternion& /*rotation*/)
{
    const std::vector<float>& speeds = m_kart_properties->getMaxSpeed();
    // This is the plain maximum for the difficulty, without boosts or slowdowns, so the ratios
    // below can exceed 1 and are capped where they are used.
    const float max_speed = speeds.empty() ? 0.0f : speeds[difficulty(speeds.size())];
    const float steer_fraction = m_skidding ? m_skidding->getSteeringFraction() : 0.0f;

    // Nitro flames and smoke while burning nitro on the ground; their boxes follow the speed.
    if (m_kart_gfx)
    {
        // The flames go on after the button is released, for as long as updateNitro still burns
        // the minimum time.
        const bool nitro =
            (m_controls.m_nitro || m_min_nitro_time > 0.0f) && isOnGround() && m_collected_energy > 0.0f;
        const float rate = nitro && max_speed > 0.0f ? std::min(1.0f, std::fabs(m_speed) / max_speed) : 0.0f;
        for (KartGFX::KartGFXType t : {KartGFX::GFX_NITRO_1, KartGFX::GFX_NITRO_2, KartGFX::GFX_NITRO_SMOKE_1,
                                       KartGFX::GFX_NITRO_SMOKE_2})
        {
            if (nitro)
                m_kart_gfx->setCreationRateRelative(t, rate);
            else
                m_kart_gfx->setCreationRateAbsolute(t, 0.0f);
            m_kart_gfx->resizeBox(t, m_speed, dt);
        }
        m_kart_gfx->resizeBox(KartGFX::GFX_ZIPPER, m_speed, dt);
    }

    // Lean into fast turns.
    const float m = max_speed > 0.0f ? m_speed / max_speed : 0.0f;
    // The largest change of the lean allowed in this frame, so the kart tilts and rises again
    // gradually.
    const float lean_speed = m_kart_properties->getLeanSpeed() * dt;
    if (m > 0.8f && std::fabs(steer_fraction) > 0.5f)
    {
        // The seventh power keeps the sign of the steering but makes all but hard turns almost
        // flat: a fraction of 0.6 gives 0.03 of the maximum lean, 0.9 gives 0.48 and 1 all of it.
        const float target =
            -m_kart_properties->getMaxLean() * std::pow(steer_fraction, 7.0f) * std::min(m, 1.0f);
        if (target != 0.0f)
        {
            if (m_current_lean < target)
                m_current_lean = std::min(target, m_current_lean + lean_speed);
            else
                m_current_lean = std::max(target, m_current_lean - lean_speed);
        }
    }
    else if (m_current_lean > 0.0f)
        m_current_lean = std::max(0.0f, m_current_lean - lean_speed);
    else if (m_current_lean < 0.0f)
        m_current_lean = std::min(0.0f, m_current_lean + lean_speed);

    // Suspension: the wheels' offsets, the body lowered by the smallest one.
    float offset[4] = {0.0f, 0.0f, 0.0f, 0.0f};
    float lowest = m_kart_model ? m_kart_model->getLowestPoint() : 0.0f;
    m_graphical_y_offset = 0.0f;
    if (m_vehicle && m_vehicle->getNumWheels() >= 4)
    {
        float min_offset = 1e9f;
        for (int i = 0; i < 4; i++)
        {
            const btWheelInfo& wi = m_vehicle->getWheelInfo(i);
            // The distance from the wheel's mounting point to the ground, less the height of that
            // point over the kart's origin, tells how far the ground lies below the origin. A
            // mount at 0.3 and a distance of 0.5 give 0.2.
            offset[i] = (wi.m_raycastInfo.m_hardPointWS - wi.m_raycastInfo.m_contactPointWS).length() -
                        wi.m_chassisConnectionPointCS.getY();
            min_offset = std::min(min_offset, offset[i]);
        }
        if (min_offset > lowest)
        {
            // Lowering the body carries the wheels with it, so the same amount is taken off their
            // offsets to keep them on the ground. With a lowest point of 0.1 and offsets of 0.15
            // and 0.2, the body goes down by 0.05 and the wheels keep 0.1 and 0.15.
            m_graphical_y_offset = min_offset - lowest;
            for (float& o : offset)
                o -= m_graphical_y_offset;
        }
    }
    if (m_kart_model)
        m_kart_model->update(dt, m_wheel_rotation_dt, m_controls.m_steer, offset, m_speed);

    const Vec3& shift = m_kart_properties->getGravityCenterShift();
    const float hop = m_skidding ? m_skidding->getGraphicalJumpOffset() : 0.0f;
    // Tilting about the middle would push the lower side into the ground by tan(lean) times half
    // the width, so the model is raised by that much: 0.05 for a width of 1 and a lean of 0.1. In
    // x and z the model follows the shift that createPhysics gave the collision shape.
    const Vec3 node_offset(shift.getX(),
                           std::tan(std::fabs(m_current_lean)) * m_kart_width * 0.5f + hop - lowest -
                               m_graphical_y_offset,
                           shift.getZ());
    const float skid = m_skidding ? m_skidding->getVisualSkidRotation() : 0.0f;
    // The lean is applied first, about the model's own long axis, and the skid yaw after it, so a
    // skidding kart leans sideways relative to where its nose points.
    const btQuaternion rotation = btQuaternion(btVector3(0.0f, 1.0f, 0.0f), skid) *
                                  btQuaternion(btVector3(0.0f, 0.0f, 1.0f), m_current_lean);
    Moveable::updateGraphics(dt, node_offset, rotation);
}
