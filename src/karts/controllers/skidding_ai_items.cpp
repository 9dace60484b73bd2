// SkiddingAI: the default computer driver's neighbours in the ranking, items, nitro and zippers.
#include "karts/controllers/skidding_ai.hpp"

#include "karts/abstract_kart.hpp"
#include "karts/controllers/ai_properties.hpp"
#include "race/linear_world.hpp"
#include "race/profile_world.hpp"
#include "race/race_manager.hpp"

void SkiddingAI::computeNearestKarts()
{
    const int position = m_kart->getPosition();
    const unsigned int racing = World::m_world->getCurrentNumKarts();
    m_kart_ahead = nullptr;
    m_kart_behind = nullptr;
    if (position >= 2)
        m_kart_ahead = m_world->getKartAtPosition((unsigned int)position - 1);
    if ((unsigned int)position < racing)
        m_kart_behind = m_world->getKartAtPosition((unsigned int)position + 1);
    if (m_kart_ahead && (m_kart_ahead->isEliminated() || m_kart_ahead->hasFinishedRace()))
        m_kart_ahead = nullptr;
    if (m_kart_behind && (m_kart_behind->isEliminated() || m_kart_behind->hasFinishedRace()))
        m_kart_behind = nullptr;

    const float own = m_world->getOverallDistance(m_kart->getWorldKartId());
    m_distance_ahead = m_distance_behind = 10000000.0f;
    if (m_kart_ahead)
        m_distance_ahead = m_world->getOverallDistance(m_kart_ahead->getWorldKartId()) - own;
    if (m_kart_behind)
        m_distance_behind = own - m_world->getOverallDistance(m_kart_behind->getWorldKartId());

    // The distance to the best player: the speed cap, the skid and the collect probabilities
    // depend on it. Without players (or before any moved) the kart counts as far behind.
    float best_player = 0.0f;
    if (!ProfileWorld::isProfileMode() && race_manager && race_manager->getNumPlayers() > 0)
    {
        for (unsigned int i = 0; i < race_manager->getNumPlayers(); i++)
        {
            const AbstractKart* player = World::m_world->getPlayerKart(i);
            if (!player)
                continue;
            const float d = m_world->getOverallDistance(player->getWorldKartId());
            if (d > best_player)
                best_player = d;
        }
    }
    m_distance_to_player = best_player != 0.0f ? own - best_player : own - 999999.9f;
}

// The powerups, attachments and items the rules below read are not part of the kart yet; until
// they are, the driver never fires and carries no bomb.
void SkiddingAI::handleItems(float /*dt*/)
{
    m_kart->getControls().m_fire = false;
}

void SkiddingAI::handleBossPowerups() {}

bool SkiddingAI::hasBomb() const
{
    return false;
}

void SkiddingAI::useZipperForNitro() {}

void SkiddingAI::handleNitroAndZipper()
{
    KartControl& controls = m_kart->getControls();
    controls.m_nitro = false;
    const float speed = m_kart->getSpeed();
    if (speed > 0.95f * m_kart->getCurrentMaxSpeed() || m_kart->getBlockedByPlungerTime() > 0.0f ||
        controls.m_brake || !m_kart->isOnGround() || m_kart->hasFinishedRace())
        return;
    // Zippers are held in the powerup slot, which is not part of the kart yet: only nitro here.
    const AIProperties::NitroUsage usage = m_ai_properties->getNitroUsage();
    const float energy = m_kart->getEnergy();
    if (energy <= 0.0f || usage == AIProperties::NITRO_NONE)
        return;
    // Recovering from a stop.
    if (speed < 5.0f)
    {
        controls.m_nitro = true;
        return;
    }
    // Last of the karts still racing.
    const unsigned int racing = World::m_world ? World::m_world->getCurrentNumKarts() : 1;
    if (racing > 1 && (unsigned int)m_kart->getPosition() == racing && energy > 2.0f)
    {
        controls.m_nitro = true;
        return;
    }
    // Burn the rest before the line.
    if (m_world && race_manager && usage == AIProperties::NITRO_ALL &&
        m_world->getLapForKart(m_kart->getWorldKartId()) == race_manager->getNumLaps() - 1)
    {
        const float left = m_world->getEstimatedFinishTime(m_kart->getWorldKartId()) - m_world->getTime();
        if (1.5f * energy >= left)
        {
            controls.m_nitro = true;
            return;
        }
    }
    // Overtake a kart just ahead that is not much slower.
    if (m_kart_ahead && m_distance_ahead < 10.0f && m_kart_ahead->getSpeed() + 5.0f > speed)
    {
        controls.m_nitro = true;
        return;
    }
    // Keep away from a faster kart just behind.
    if (m_kart_behind && m_distance_behind < 10.0f && m_kart_behind->getSpeed() > speed)
        controls.m_nitro = usage == AIProperties::NITRO_ALL;
}

void SkiddingAI::handleItemCollectionAndAvoidance(Vec3* /*aim_point*/, int /*last_node*/)
{
    m_avoid_item_close = false;
}
