// Flyable: base of the projectiles a kart fires (cake, bowling ball, plunger, rubber ball).
#pragma once

#include "items/powerup_manager.hpp"
#include "karts/moveable.hpp"
#include "tracks/terrain_info.hpp"

#include <irrlicht.h>

class AbstractKart;
class btCollisionShape;
class HitEffect;
class PhysicalObject;
class XMLNode;
struct FlyableInfo;

/** A projectile fired by a kart. It owns its rigid body and scene node (through Moveable),
 *  remembers the kart that fired it and keeps the per-kind tuning read from "powerup.xml".
 *  Projectiles are created and deleted only by the projectile manager; the physics dispatch
 *  reports contacts through `hit` and `hitTrack`. The body is tagged as `KIND_FLYABLE`. */
class Flyable : public Moveable, public TerrainInfo
{
public:
    /** Copies the kind's tuning and shows the kind's model (when loaded). The body is made by
     *  the derived constructor through createPhysics. */
    Flyable(AbstractKart* owner, PowerupManager::PowerupType type, float mass = 1.0f);
    /** Removes the body from the physics world and deletes the collision shape. */
    ~Flyable() override;

    /** Reads the common projectile attributes of a kind's "powerup.xml" element into that kind's
     *  tuning; "scale" scales `model` in place before its extent is measured. `model` may be null
     *  (no extent then). */
    static void init(const XMLNode& node, irr::scene::IMesh* model, PowerupManager::PowerupType type);
    /** Forgets `model` as the model of every kind showing it. The kinds only point to their
     *  models (the powerup manager owns them): whoever lets a model go calls this, so that a
     *  later projectile never shows a mesh that is gone. */
    static void forgetModel(const irr::scene::IMesh* model);

    void reset() override;
    /** The per-frame update: flight time, lifespan, track bounds, ground, height keeping.
     *  True when the projectile is to be deleted. */
    virtual bool updateAndDelete(float dt);
    /** The message format shown when a kart is hit ("%0" the kart hit, "%1" the owner). */
    virtual irr::core::stringw getHitString(const AbstractKart* kart) const = 0;
    /** A new hit effect for the end of this projectile, or null. */
    virtual HitEffect* getHitEffect() const;
    /** The reaction to a hit of a kart or a physical object (either may be none); true when the
     *  hit counts. */
    virtual bool hit(AbstractKart* kart, PhysicalObject* object);
    /** The reaction to touching the track. */
    virtual void hitTrack() {}

    /** The owner cannot be hit during the first 2 seconds of flight. */
    bool isOwnerImmunity(const AbstractKart* kart) const;
    /** Explodes the kart hit and, with secondary hits, every other kart except the owner within
     *  its explosion radius; then lets the track's objects react. */
    void explode(AbstractKart* kart_hit, PhysicalObject* object, bool secondary_hits = true);
    /** The closest kart that may be targeted: score |delta|^2 + 2 * |trunc(delta.y)|. With a
     *  reference kart only karts within 50 units inside a cone around its forward (or backward)
     *  axis count. `*kart` is null when none qualifies. */
    void getClosestKart(const AbstractKart** kart, float* score, Vec3* delta,
                        const AbstractKart* reference = nullptr, bool backwards = false) const;
    /** The fire angle and up velocity that make a projectile flying at horizontal speed
     *  `item_speed` from `origin` meet `target`, assumed to drive on straight. Returns false
     *  (outputs untouched) when there is no such throw (degenerate geometry, target too fast):
     *  the caller then throws straight. */
    static bool getLinearKartItemIntersection(const Vec3& origin, const AbstractKart* target,
                                              float item_speed, float gravity, float forward_offset,
                                              float* fire_angle, float* up_velocity);
    /** LAN client: moves the projectile to the server's record. */
    void updateFromServer(const FlyableInfo& info, float dt);

    PowerupManager::PowerupType getType() const { return m_type; }
    /** The world id of the kart that fired the projectile, -1 without one. */
    int getOwnerId() const;
    AbstractKart* getOwner() const { return m_owner; }
    bool hasHit() const { return m_has_hit; }
    float getFlightTime() const { return m_flight_time; }
    float getSpeed() const { return m_speed; }
    const Vec3& getExtend() const { return m_extend; }

    /** The kind's tuning (tests and the powerup manager read it). */
    static float getKindSpeed(PowerupManager::PowerupType type) { return m_st_speed[type]; }
    static const Vec3& getKindExtend(PowerupManager::PowerupType type) { return m_st_extend[type]; }
    static irr::scene::IMesh* getKindModel(PowerupManager::PowerupType type) { return m_st_model[type]; }
    /** Seconds of owner immunity after firing. */
    static constexpr float OWNER_IMMUNITY_TIME = 2.0f;

protected:
    /** Builds the body `forward_offset` ahead of the owner (behind it when turned around) and
     *  `m_average_height` above it, adds it to the physics world with the given gravity and, for a
     *  body with mass, the launch velocity given in the start frame. The shape is owned from now
     *  on. `custom_direction` replaces the owner's terrain-aligned transform. */
    void createPhysics(float forward_offset, const Vec3& velocity, btCollisionShape* shape, float restitution,
                       float gravity, bool rotates = false, bool turn_around = false,
                       const btTransform* custom_direction = nullptr);
    /** Shows the hit message for `kart` (none when the format is empty). */
    void showHitMessage(const AbstractKart* kart, const irr::core::stringw& format) const;
    /** Removes the body from the physics world (it stays owned). Never during the physics step:
     *  contacts are reported from inside it, so hits ask for it with `m_remove_body_later`. */
    void removeBodyFromPhysics();

    bool m_has_hit = false;
    bool m_keep_height = true;
    Vec3 m_terrain_offset;
    bool m_track_terrain = true;
    AbstractKart* m_owner;
    PowerupManager::PowerupType m_type;
    btCollisionShape* m_shape = nullptr;
    float m_max_height;
    float m_min_height;
    float m_average_height;
    float m_force_updown;
    float m_speed;
    float m_mass;
    Vec3 m_extend;
    float m_flight_time = 0.0f;
    float m_lifespan = -1.0f;
    bool m_owner_immune = true;
    /** The body is in the physics world. */
    bool m_in_physics = false;
    /** A hit asked for the body to leave the physics world at the next update. */
    bool m_remove_body_later = false;

    static float m_st_speed[PowerupManager::POWERUP_MAX];
    static float m_st_min_height[PowerupManager::POWERUP_MAX];
    static float m_st_max_height[PowerupManager::POWERUP_MAX];
    static float m_st_force_updown[PowerupManager::POWERUP_MAX];
    static Vec3 m_st_extend[PowerupManager::POWERUP_MAX];
    static irr::scene::IMesh* m_st_model[PowerupManager::POWERUP_MAX];
};
