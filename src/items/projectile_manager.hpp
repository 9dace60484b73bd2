// ProjectileManager: the flying projectiles and the hit effects of the current race.
#pragma once

#include "items/powerup_manager.hpp"
#include "utils/no_copy.hpp"

#include <vector>

class AbstractKart;
class Flyable;
class HitEffect;

/** Keeps every projectile in flight and every short-lived hit effect of the current race (both
 *  owned), creates projectiles when a kart fires, updates them once per frame, turns a finished
 *  projectile into its hit effect and deletes what has ended. One instance for the whole run,
 *  reached through `projectile_manager`. */
class ProjectileManager : public NoCopy
{
public:
    ProjectileManager() = default;
    /** Deletes whatever is still in the lists. */
    ~ProjectileManager();

    /** Nothing to load: the projectile meshes belong to the powerup manager. */
    void loadData();
    /** Deletes every projectile and every hit effect (before the graphics device is replaced). */
    void removeTextures();
    /** Deletes every projectile and every hit effect (world reset and end). */
    void cleanup();
    /** One frame: the projectiles (simulated, or moved from the server's records on a LAN
     *  client), then the hit effects. */
    void update(float dt);
    /** Simulates every projectile; finished ones leave their hit effect and are deleted. On a LAN
     *  server every projectile's record is written to the race state, paired by position with the
     *  projectiles as they were at the start of the frame. */
    void updateServer(float dt);
    /** LAN client: moves every projectile to the record of the same position; an exploded record
     *  ends its projectile as the server did, so the lists stay paired. */
    void updateClient(float dt);
    /** Creates the projectile of `type` fired by `kart` (cake, bowling ball, plunger, rubber ball)
     *  and appends it; null for any other kind. */
    Flyable* newProjectile(AbstractKart* kart, PowerupManager::PowerupType type);
    /** Takes ownership of a hit effect and updates it until it ends. Null is ignored. */
    void addHitEffect(HitEffect* effect);
    /** Some projectile lies closer than `radius` to the kart. */
    bool projectileIsClose(const AbstractKart* kart, float radius) const;

    const std::vector<Flyable*>& getProjectiles() const { return m_active_projectiles; }
    const std::vector<HitEffect*>& getHitEffects() const { return m_active_hit_effects; }
    /** Appends an already made projectile (tests and benchmarks); owned from now on. */
    void addProjectile(Flyable* flyable);

private:
    std::vector<Flyable*> m_active_projectiles;
    std::vector<HitEffect*> m_active_hit_effects;
};

extern ProjectileManager* projectile_manager;
