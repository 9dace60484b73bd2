// ProjectileManager: the flying projectiles and the hit effects of the current race.
#include "items/projectile_manager.hpp"

#include "graphics/hit_effect.hpp"
#include "items/bowling.hpp"
#include "items/cake.hpp"
#include "items/flyable.hpp"
#include "items/plunger.hpp"
#include "items/rubber_ball.hpp"
#include "karts/abstract_kart.hpp"
#include "network/flyable_info.hpp"
#include "network/network_manager.hpp"
#include "network/race_state.hpp"

#include <cstdio>

ProjectileManager* projectile_manager = nullptr;

ProjectileManager::~ProjectileManager()
{
    cleanup();
}

void ProjectileManager::loadData() {}

void ProjectileManager::removeTextures()
{
    cleanup();
}

void ProjectileManager::cleanup()
{
    // Deleting a projectile may not add effects or projectiles, but take the lists first anyway.
    std::vector<Flyable*> projectiles;
    projectiles.swap(m_active_projectiles);
    for (Flyable* f : projectiles)
        delete f;
    std::vector<HitEffect*> effects;
    effects.swap(m_active_hit_effects);
    for (HitEffect* e : effects)
        delete e;
}

// ----------------------------------------------------------------------------------------------
void ProjectileManager::update(float dt)
{
    if (network_manager && network_manager->getMode() == NetworkManager::NW_CLIENT)
        updateClient(dt);
    else
        updateServer(dt);

    for (size_t i = 0; i < m_active_hit_effects.size();)
    {
        HitEffect* effect = m_active_hit_effects[i];
        if (!effect)
        {
            m_active_hit_effects.erase(m_active_hit_effects.begin() + (long)i);
            continue;
        }
        if (effect->updateAndDelete(dt))
        {
            delete effect;
            m_active_hit_effects.erase(m_active_hit_effects.begin() + (long)i);
            continue;
        }
        i++;
    }
}

void ProjectileManager::updateServer(float dt)
{
    const bool server =
        network_manager && network_manager->getMode() == NetworkManager::NW_SERVER && race_state;
    std::vector<FlyableInfo>* records = server ? &race_state->getFlyables() : nullptr;
    // One record per projectile of the start of this frame, so that the client can pair them by
    // position; a finished projectile's record carries the exploded flag.
    if (records)
        records->clear();
    for (size_t i = 0; i < m_active_projectiles.size();)
    {
        Flyable* f = m_active_projectiles[i];
        const bool done = f->updateAndDelete(dt);
        if (records)
            records->emplace_back(f->getXYZ(), f->getTrans().getRotation(), done);
        if (!done)
        {
            i++;
            continue;
        }
        if (HitEffect* effect = f->getHitEffect())
            m_active_hit_effects.push_back(effect);
        m_active_projectiles.erase(m_active_projectiles.begin() + (long)i);
        delete f;
    }
}

void ProjectileManager::updateClient(float dt)
{
    if (!race_state)
        return;
    const std::vector<FlyableInfo>& records = race_state->getFlyables();
    if (records.size() != m_active_projectiles.size())
        fprintf(stderr, "Warning: num_projectiles %d active %d\n", (int)records.size(),
                (int)m_active_projectiles.size());
    // Records pair with the projectiles by position; a projectile whose record says it exploded
    // ends here as it did on the server, so that the pairing holds next frame.
    size_t record = 0;
    for (size_t i = 0; i < m_active_projectiles.size() && record < records.size(); record++)
    {
        Flyable* f = m_active_projectiles[i];
        f->updateFromServer(records[record], dt);
        if (!records[record].m_exploded)
        {
            i++;
            continue;
        }
        f->hit(nullptr, nullptr);
        if (HitEffect* effect = f->getHitEffect())
            m_active_hit_effects.push_back(effect);
        m_active_projectiles.erase(m_active_projectiles.begin() + (long)i);
        delete f;
    }
    // The server alone decides which projectiles exist: one it has no record of (fired from a
    // powerup this machine drew differently) goes at once instead of flying unpaired for ever.
    while (m_active_projectiles.size() > records.size())
    {
        delete m_active_projectiles.back();
        m_active_projectiles.pop_back();
    }
}

// ----------------------------------------------------------------------------------------------
Flyable* ProjectileManager::newProjectile(AbstractKart* kart, PowerupManager::PowerupType type)
{
    Flyable* f = nullptr;
    switch (type)
    {
    case PowerupManager::POWERUP_CAKE:
        f = new Cake(kart);
        break;
    case PowerupManager::POWERUP_BOWLING:
        f = new Bowling(kart);
        break;
    case PowerupManager::POWERUP_PLUNGER:
        f = new Plunger(kart);
        break;
    case PowerupManager::POWERUP_RUBBERBALL:
        f = new RubberBall(kart);
        break;
    default:
        return nullptr;
    }
    m_active_projectiles.push_back(f);
    return f;
}

void ProjectileManager::addProjectile(Flyable* flyable)
{
    if (flyable)
        m_active_projectiles.push_back(flyable);
}

void ProjectileManager::addHitEffect(HitEffect* effect)
{
    if (effect)
        m_active_hit_effects.push_back(effect);
}

bool ProjectileManager::projectileIsClose(const AbstractKart* kart, float radius) const
{
    const float r2 = radius * radius;
    for (const Flyable* f : m_active_projectiles)
    {
        if ((f->getXYZ() - kart->getXYZ()).length2() < r2)
            return true;
    }
    return false;
}
