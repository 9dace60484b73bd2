// SkiddingAI: the default computer driver's neighbours in the ranking, items, nitro and zippers.
#include "karts/controllers/skidding_ai.hpp"

#include "config/qvr_config.hpp"
#include "items/attachment.hpp"
#include "items/item.hpp"
#include "items/item_manager.hpp"
#include "items/powerup.hpp"
#include "items/projectile_manager.hpp"
#include "karts/abstract_kart.hpp"
#include "karts/controllers/ai_properties.hpp"
#include "karts/kart_properties.hpp"
#include "karts/max_speed.hpp"
#include "karts/skidding.hpp"
#include "race/linear_world.hpp"
#include "race/profile_world.hpp"
#include "race/race_manager.hpp"
#include "tracks/graph_node.hpp"
#include "tracks/quad_graph.hpp"
#include "utils/log.hpp"

#include <algorithm>
#include <cmath>
#include <cstdlib>

// Finds the neighbours in the ranking and the lead over the best player. Distances are positive in
// both directions: with overall distances of 480 here and 500 for the kart ahead, m_distance_ahead
// is 20.
void SkiddingAI::computeNearestKarts()
{
    m_kart_ahead = nullptr;
    m_kart_behind = nullptr;
    // The huge value makes tests such as "closer than 20" fail when there is no neighbour, and it
    // makes an existing neighbour win when the two distances are compared.
    m_distance_ahead = m_distance_behind = 10000000.0f;
    if (!m_world || !World::m_world)
    {
        // Not a lap race (an arena): no distances along a driveline, so nobody counts as just
        // ahead or behind, and the kart counts as far behind the players.
        m_distance_to_player = -999999.9f;
        return;
    }
    // Positions count from 1, so the first kart has nobody ahead and the one at position
    // getCurrentNumKarts() has nobody behind.
    const int position = m_kart->getPosition();
    const unsigned int racing = World::m_world->getCurrentNumKarts();
    if (position >= 2)
        m_kart_ahead = m_world->getKartAtPosition((unsigned int)position - 1);
    if ((unsigned int)position < racing)
        m_kart_behind = m_world->getKartAtPosition((unsigned int)position + 1);
    // A neighbour that is out or has finished is dropped without searching for the next one; its
    // distance then keeps the huge default.
    if (m_kart_ahead && (m_kart_ahead->isEliminated() || m_kart_ahead->hasFinishedRace()))
        m_kart_ahead = nullptr;
    if (m_kart_behind && (m_kart_behind->isEliminated() || m_kart_behind->hasFinishedRace()))
        m_kart_behind = nullptr;

    const float own = m_world->getOverallDistance(m_kart->getWorldKartId());
    if (m_kart_ahead)
        m_distance_ahead = m_world->getOverallDistance(m_kart_ahead->getWorldKartId()) - own;
    if (m_kart_behind)
        m_distance_behind = own - m_world->getOverallDistance(m_kart_behind->getWorldKartId());

    // The distance to the best player: the speed cap, the skid and the collect probabilities
    // depend on it. Without players (or before any moved) the kart counts as far behind.
    float best_player = 0.0f;
    // In profile mode the players are not looked at, so the kart takes the no-player value below.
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
    // Positive means ahead of the best player: 500 against 420 gives 80, 400 against 420 gives
    // -20. A best distance of exactly 0 stands for "no player has moved" and yields a large
    // negative number.
    m_distance_to_player = best_player != 0.0f ? own - best_player : own - 999999.9f;
}

// ----------------------------------------------------------------------------------------------
void SkiddingAI::handleBossPowerups()
{
    Powerup* powerup = m_kart->getPowerup();
    // Refills only an empty slot, so the boss has to use up one powerup before the next is handed
    // out.
    if (!powerup || powerup->getType() != PowerupManager::POWERUP_NOTHING)
        return;
    const Attachment* attachment = m_kart->getAttachment();
    const Attachment::AttachmentType attached =
        attachment ? attachment->getType() : Attachment::ATTACH_NOTHING;
    PowerupManager::PowerupType type;
    if (m_kart->getPosition() > 1)
    {
        // Behind another kart the draw favours catching up: zipper 2 in 5, bubblegum 2 in 5,
        // swatter 1 in 5.
        const int r = std::rand() % 5;
        type = r < 2 ? PowerupManager::POWERUP_ZIPPER
                     : (r < 4 ? PowerupManager::POWERUP_BUBBLEGUM : PowerupManager::POWERUP_SWATTER);
    }
    else if (attached == Attachment::ATTACH_SWATTER)
        type = std::rand() % 4 == 3 ? PowerupManager::POWERUP_BOWLING : PowerupManager::POWERUP_BUBBLEGUM;
    else
    {
        const int r = std::rand() % 5;
        type = r < 2 ? PowerupManager::POWERUP_BUBBLEGUM
                     : (r < 4 ? PowerupManager::POWERUP_SWATTER : PowerupManager::POWERUP_BOWLING);
    }
    m_kart->setPowerup(type, 1);
    // The energy comes with each refill, 7 when chasing and 4 when leading, so it is tied to how
    // quickly the boss uses its powerups.
    m_kart->setEnergy(m_kart->getEnergy() + (m_kart->getPosition() > 1 ? 7.0f : 4.0f));
}

bool SkiddingAI::hasBomb() const
{
    const Attachment* attachment = m_kart->getAttachment();
    return attachment && attachment->getType() == Attachment::ATTACH_BOMB;
}

// ----------------------------------------------------------------------------------------------
void SkiddingAI::handleItems(float dt)
{
    KartControl& controls = m_kart->getControls();
    // Cleared in each frame, so firing lasts one update unless it is decided again. The zipper
    // rules that run after this method set it once more when needed.
    controls.m_fire = false;
    const Powerup* powerup = m_kart->getPowerup();
    if (m_kart->getKartAnimation() || !powerup || powerup->getType() == PowerupManager::POWERUP_NOTHING)
        return;
    // The timer advances only while a powerup is held, because the exit above comes first. Time
    // spent without one does not count towards the waits below.
    m_time_since_last_shot += dt;
    const PowerupManager::PowerupType type = powerup->getType();

    if (m_superpower == 1)
    {
        // The boss: bowling balls go backwards, everything else comes every 2 to 5 s, the
        // swatter at once again.
        controls.m_look_back = type == PowerupManager::POWERUP_BOWLING;
        if (m_time_since_last_shot > 3.0f)
        {
            controls.m_fire = true;
            // The next shot comes once the timer exceeds 3. A swatter restarts at 3.0 and passes
            // with the next frame; other powerups restart between -2.0 and 0.997, which means
            // waiting 5 s down to about 2 s.
            m_time_since_last_shot = type == PowerupManager::POWERUP_SWATTER
                                         ? 3.0f
                                         : (float)(std::rand() % 1000) / 1000.0f * 3.0f - 2.0f;
        }
        return;
    }

    // A driver without item tactics just fires forwards after holding a powerup for more than 10
    // s, whatever is around.
    if (!m_ai_properties->nonRandomItemUsage())
    {
        if (m_time_since_last_shot > 10.0f)
        {
            controls.m_fire = true;
            m_time_since_last_shot = 0.0f;
        }
        return;
    }

    const float t = m_time_since_last_shot;
    const float shield = m_kart->getShieldTime();
    const Attachment* attachment = m_kart->getAttachment();
    const Attachment::AttachmentType attached =
        attachment ? attachment->getType() : Attachment::ATTACH_NOTHING;
    // The cases only record their wish in these two flags; the shared block after the switch
    // applies it, so the timer is restarted for exactly the shots that are fired.
    bool fire = false, backwards = false;
    switch (type)
    {
    case PowerupManager::POWERUP_BUBBLEGUM:
    {
        // While a swatter is attached the gum is kept for later, since neither the shield nor the
        // drop is tried.
        if (attached == Attachment::ATTACH_SWATTER || attached == Attachment::ATTACH_ZORVEK_SWATTER)
            break;
        // A shield against a projectile coming close.
        if (!m_kart->isShielded() && projectile_manager &&
            projectile_manager->projectileIsClose(m_kart, m_ai_properties->getShieldIncomingRadius()))
        {
            // Fired forwards, the gum becomes a shield. This test stands before the 3 s wait
            // because an incoming projectile cannot be put off.
            fire = true;
            break;
        }
        if (t < 3.0f)
            break;
        // The window from 3 to 15 leaves out karts that are too close behind as well as those too
        // far away for the gum to matter soon.
        if (m_kart_behind && m_distance_behind > 3.0f && m_distance_behind < 15.0f)
        {
            fire = backwards = true;
            break;
        }
        // Whatever is left in the last lap goes onto the road behind.
        if (m_world && race_manager && t > 3.0f &&
            m_world->getLapForKart(m_kart->getWorldKartId()) == race_manager->getNumLaps() - 1)
            fire = backwards = true;
        break;
    }
    case PowerupManager::POWERUP_CAKE:
        if (shield > 2.0f || t < 3.0f)
            break;
        // The closer neighbour decides the direction, and a tie goes ahead. With no neighbours
        // both distances are the same default, the second branch runs, and the null test there
        // prevents the shot.
        if (m_distance_behind < m_distance_ahead)
            fire = backwards = m_kart_behind && m_distance_behind < 25.0f;
        else
            fire = m_kart_ahead && m_distance_ahead < 20.0f;
        break;
    case PowerupManager::POWERUP_BOWLING:
        if (shield > 2.0f || t < 5.0f)
            break;
        // The same choice as for the cake, but with a longer range behind, 30, and a shorter one
        // ahead, 10, after a wait of 5 s.
        if (m_distance_behind < m_distance_ahead)
            fire = backwards = m_kart_behind && m_distance_behind < 30.0f;
        else
            fire = m_kart_ahead && m_distance_ahead < 10.0f;
        break;
    case PowerupManager::POWERUP_ZIPPER:
        // Zippers are used by the nitro rules, on straights.
        break;
    case PowerupManager::POWERUP_PLUNGER:
    {
        if (shield > 2.0f || t < 5.0f)
            break;
        // The closer of the two karts (ahead on a tie; behind when there is neither).
        const bool at_ahead = m_kart_ahead && m_distance_ahead <= m_distance_behind;
        const float distance = at_ahead ? m_distance_ahead : m_distance_behind;
        // After more than 10 s the plunger is fired at any distance, so that it does not block the
        // slot for ever. Until then the chosen kart must be within 30.
        if (distance < 30.0f || t > 10.0f)
        {
            fire = true;
            backwards = !at_ahead;
        }
        break;
    }
    case PowerupManager::POWERUP_SWITCH:
        // Switching only helps those who are behind.
        fire = m_kart->getPosition() != 1 && t > (qvr_config ? qvr_config->m_item_switch_time : 0.0f) + 2.0f;
        break;
    case PowerupManager::POWERUP_SWATTER:
    {
        // No waiting time applies to the swatter; it depends on reach alone. Only a strong shield,
        // more than 2 s left, holds it back.
        if (shield > 2.0f)
            break;
        // The reach is already squared, so it is compared with squared distances. A kart ahead
        // must also be slower than this one, or it would get out of reach; for a kart behind the
        // speed does not matter.
        const float reach2 = m_kart->getKartProperties()->getSwatterDistance2();
        if (m_kart_ahead && !m_kart_ahead->isSquashed() &&
            (m_kart_ahead->getXYZ() - m_kart->getXYZ()).length2() < reach2 &&
            m_kart_ahead->getSpeed() < m_kart->getSpeed())
            fire = true;
        else if (m_kart_behind && !m_kart_behind->isSquashed() &&
                 (m_kart_behind->getXYZ() - m_kart->getXYZ()).length2() < reach2)
            fire = true;
        break;
    }
    case PowerupManager::POWERUP_RUBBERBALL:
        // Needs a target ahead but no waiting time, unlike the other projectiles.
        fire = shield <= 2.0f && m_kart_ahead != nullptr;
        break;
    case PowerupManager::POWERUP_PARACHUTE:
        // The wait exceeds the configured parachute time by 1 s, so one use is not followed by
        // another within that time.
        fire = t > (qvr_config ? qvr_config->m_parachute_time_other : 0.0f) + 1.0f;
        break;
    case PowerupManager::POWERUP_ANCHOR:
    {
        // Waits for the configured anvil time plus 1 s. After that, follow mode also requires a
        // world time below 1 s and a position worse than second, while other races only ask that
        // the kart is not leading.
        if (t < (qvr_config ? qvr_config->m_anvil_time : 0.0f) + 1.0f)
            break;
        if (race_manager && race_manager->isFollowMode())
            fire = World::m_world && World::m_world->getTime() < 1.0f && m_kart->getPosition() > 2;
        else
            fire = t > 3.0f && m_kart->getPosition() != 1;
        break;
    }
    default:
        Log::error("SkiddingAI", "Invalid or unhandled powerup '%d' in default AI.\n", (int)type);
        break;
    }
    if (fire)
    {
        controls.m_fire = true;
        // Only ever set, not cleared: update() has already reset the flag at the start of the
        // frame.
        if (backwards)
            controls.m_look_back = true;
        m_time_since_last_shot = 0.0f;
    }
}

// ----------------------------------------------------------------------------------------------
void SkiddingAI::handleNitroAndZipper()
{
    // The rules are tried from top to bottom and the first match returns. m_nitro is only a
    // request here, because update() passes it on to useZipperForNitro(), which may use a zipper
    // in its place.
    KartControl& controls = m_kart->getControls();
    controls.m_nitro = false;
    const float speed = m_kart->getSpeed();
    // Above 95 percent of the current maximum speed a boost gains little, and with a plunger, the
    // brake on, no ground contact or a finished race it would be wasted.
    if (speed > 0.95f * m_kart->getCurrentMaxSpeed() || m_kart->getBlockedByPlungerTime() > 0.0f ||
        controls.m_brake || !m_kart->isOnGround() || m_kart->hasFinishedRace())
        return;
    const AIProperties::NitroUsage usage = m_ai_properties->getNitroUsage();
    const float energy = m_kart->getEnergy();
    const bool has_nitro = energy > 0.0f && usage != AIProperties::NITRO_NONE;
    const bool has_zipper = holdsZipper();
    // A zipper alone is enough to continue only for drivers with item tactics; for the rest
    // handleItems() fires it after its fixed wait.
    if (!has_nitro && !(has_zipper && m_ai_properties->nonRandomItemUsage()))
        return;
    // Near bad items only nitro is burnt: a zipper would take the kart straight through them.
    if (m_avoid_item_close && !has_nitro)
        return;
    const Attachment* attachment = m_kart->getAttachment();
    // Both attachments slow the kart down, so a boost would be spent against them.
    if (attachment && (attachment->getType() == Attachment::ATTACH_PARACHUTE ||
                       attachment->getType() == Attachment::ATTACH_ANVIL))
        return;
    // Recovering from a stop.
    if (speed < 5.0f)
    {
        controls.m_nitro = true;
        return;
    }
    // Last of the karts still racing.
    const unsigned int racing = World::m_world ? World::m_world->getCurrentNumKarts() : 1;
    // The position equals the number of karts still racing, so nobody is left behind this one.
    // More than 2 units of energy are required, which keeps a small rest for the later rules.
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
        // Assumes that one unit of energy lasts 1.5 s. With 6 units burning starts once no more
        // than 9 s are left to the finish.
        if (1.5f * energy >= left)
        {
            controls.m_nitro = true;
            return;
        }
    }
    // Overtake a kart just ahead that is not much slower.
    if (m_kart_ahead && m_distance_ahead < 10.0f && m_kart_ahead->getSpeed() + 5.0f > speed)
    {
        // The margin of 5 lets the kart attack one that is somewhat slower, too; a much slower
        // kart is passed without nitro.
        controls.m_nitro = true;
        return;
    }
    // Keep away from a faster kart just behind.
    if (m_kart_behind && m_distance_behind < 10.0f && m_kart_behind->getSpeed() > speed)
    {
        // Returns whether or not nitro is burnt, so with a fast kart close behind the zipper rule
        // below is not reached.
        controls.m_nitro = usage == AIProperties::NITRO_ALL;
        return;
    }
    // A zipper on a straight long enough for it.
    if (!has_zipper || speed <= 1.0f || m_kart->getSpeedIncreaseTimeLeft(MaxSpeed::SPEED_UP_ZIPPER) > 0.0f)
        return;
    const QuadGraph* graph = QuadGraph::m_quad_graph;
    if (!graph || !hasNodeOnPath())
        return;
    const GraphNode& node = graph->getNode((unsigned int)m_track_node);
    GraphNode::DirectionType direction;
    unsigned int last = 0;
    // The direction is asked for the node the kart is on, unlike in determineTrackDirection(),
    // which starts from the successor. A zipper needs the straight to begin right here.
    node.getDirectionData(getNextSector((unsigned int)m_track_node), &direction, &last);
    if (direction != GraphNode::TURN_STRAIGHT || last >= graph->getNumNodes())
        return;
    float length = graph->getNode(last).getDistanceFromStart() - node.getDistanceFromStart();
    // The straight may run across the start line. From a node at 980 to one at 30 on a lap of 1000
    // the difference is -950, and adding the lap length gives the real 50.
    if (length < 0.0f)
        length += graph->getLapLength();
    // The shot takes effect because handleItems() has already run in this frame and leaves m_fire
    // false for a zipper when the driver uses item tactics.
    if (length > m_ai_properties->getStraightLengthForZipper())
        controls.m_fire = true;
}

bool SkiddingAI::holdsZipper() const
{
    const Powerup* powerup = m_kart->getPowerup();
    return powerup && powerup->getType() == PowerupManager::POWERUP_ZIPPER;
}

// Swaps a nitro request for the zipper if one is held and none is acting yet. Near bad items the
// request stays nitro, since a zipper is harder to steer with.
void SkiddingAI::useZipperForNitro()
{
    KartControl& controls = m_kart->getControls();
    if (!holdsZipper() || m_kart->getSpeed() <= 1.0f ||
        m_kart->getSpeedIncreaseTimeLeft(MaxSpeed::SPEED_UP_ZIPPER) > 0.0f || m_avoid_item_close)
        return;
    // A time trial starts with zippers: only a few karts use one right at the start.
    if (race_manager && race_manager->getMinorMode() == RaceManager::MINOR_MODE_TIME_TRIAL)
    {
        // The draw happens once per frame, so at 1 in 50 the karts spread their zippers over the
        // first 3 s instead of starting all at once. Later this way is closed in a time trial, and
        // a zipper is left to the straight rule.
        if (!World::m_world || World::m_world->getTime() >= 3.0f || std::rand() % 50 != 1)
            return;
    }
    controls.m_nitro = false;
    // Fire and nitro are exchanged together, so that the energy is saved while the zipper acts.
    controls.m_fire = true;
}

// ----------------------------------------------------------------------------------------------
namespace
{
/** The horizontal squared distance between two points. */
float distance2(const Vec3& a, const Vec3& b)
{
    const float dx = a.getX() - b.getX(), dz = a.getZ() - b.getZ();
    return dx * dx + dz * dz;
}

/** Inserts `item` into `list` (nearest to `from` first), after every item at the same distance. */
void insertByDistance(std::vector<const Item*>* list, const Item* item, const Vec3& from)
{
    const float d = distance2(item->getXYZ(), from);
    list->push_back(item);
    // Moves the new item forwards until the one before it is not farther away. This relies on the
    // list being sorted already, so the lists must be filled through this function alone.
    for (size_t i = list->size() - 1; i > 0 && distance2((*list)[i - 1]->getXYZ(), from) > d; i--)
        std::swap((*list)[i - 1], (*list)[i]);
}
} // namespace

// Receives the driveline aim point and moves it if an item is worth it. The order gives the
// priorities: keep an item already selected, steer round bad items, then consider a new good one.
// If nothing applies, the aim point stays as it was.
void SkiddingAI::handleItemCollectionAndAvoidance(Vec3* aim_point, int last_node)
{
    const Vec3 xyz = m_kart->getXYZ();
    // Angles here are measured from +z towards +x, the same way in the item methods, so they can
    // be subtracted from one another.
    const float kart_aim_angle = std::atan2(aim_point->getX() - xyz.getX(), aim_point->getZ() - xyz.getZ());
    if (last_node == QuadGraph::UNKNOWN_SECTOR && hasNodeOnPath())
        last_node = m_next_node_index[(size_t)m_track_node];

    std::vector<const Item*> items_to_avoid, items_to_collect;
    ItemManager* items = ItemManager::get();
    const QuadGraph* graph = QuadGraph::m_quad_graph;
    if (items && items->hasQuadLists() && graph && hasNodeOnPath())
    {
        // The search starts on the kart's own node and follows the chosen path. With nodes 12
        // apart the sum is 12, 24 and 36, so the items of three nodes are examined. The step limit
        // ends the loop on a path that never meets last_node.
        int node = m_track_node;
        float distance = 0.0f;
        // Along the chosen path up to the aim point's node, at most 30 ahead.
        for (unsigned int steps = 0; node >= 0 && steps < graph->getNumNodes(); steps++)
        {
            for (const Item* item : items->getItemsInQuads((unsigned int)node))
                evaluateItems(item, kart_aim_angle, &items_to_avoid, &items_to_collect);
            const int next = m_next_node_index[(size_t)node];
            if (next < 0)
                break;
            const GraphNode& n = graph->getNode((unsigned int)node);
            const unsigned int k = getNextSector((unsigned int)node);
            distance += k < n.getNumberOfSuccessors() ? n.getDistanceToSuccessor(k) : 0.0f;
            node = next;
            if (node == last_node || distance >= 30.0f)
                break;
        }
    }
    // Besides serving this method, the flag tells the nitro and zipper rules later in the same
    // update that bad items are near.
    m_avoid_item_close = !items_to_avoid.empty();

    if (m_item_to_collect)
    {
        bool keep = true;
        // The selection lasts over several frames, so bad items that have come into view since
        // then must be checked against it. One too close to the selected item makes the driver
        // give it up.
        for (const Item* bad : items_to_avoid)
            if (distance2(bad->getXYZ(), m_item_to_collect->getXYZ()) <
                m_ai_properties->getBadItemClosenessSquared())
            {
                keep = false;
                break;
            }
        if (keep)
        {
            // On success the aim point is on the selected item, and the avoidance below is skipped
            // for this frame.
            if (handleSelectedItem(kart_aim_angle, aim_point))
                return;
            if (m_ai_debug)
                Log::debug("SkiddingAI", "%s unselects item.\n", m_kart->getIdent().c_str());
        }
        m_item_to_collect = nullptr;
    }

    if (!items_to_avoid.empty())
    {
        // The line runs from the aim point to the kart, not the other way round. steerToAvoid()
        // derives the sides and the preferred avoidance point from that direction, so swapping the
        // ends would swap the sides.
        const irr::core::line2df line(aim_point->getX(), aim_point->getZ(), xyz.getX(), xyz.getZ());
        if (steerToAvoid(items_to_avoid, line, aim_point))
            return;
    }

    if (items_to_collect.empty())
    {
        // Forgetting the item means that it gets a new draw when it, or another one, comes into
        // view later.
        m_last_item_random = nullptr;
        return;
    }
    const Item* item = items_to_collect.front();
    // One draw per item: while the same item stays nearest, the decision stands. A draw in each
    // frame would make almost any item collected sooner or later. With a probability of 0.4, the
    // values 0 to 39 mean that the driver goes for it.
    if (item != m_last_item_random)
    {
        const int probability =
            (int)(m_ai_properties->getCollectItemProbability().get(m_distance_to_player) * 100.0f);
        m_really_collect_item = std::rand() % 100 < probability;
        m_last_item_random = item;
    }
    if (!m_really_collect_item || hitBadItemWhenAimAt(item, items_to_avoid))
        return;
    const irr::core::line2df line(aim_point->getX(), aim_point->getZ(), xyz.getX(), xyz.getZ());
    // The item already lies on the line being driven, so it is selected and the aim point is left
    // alone; from the next call on handleSelectedItem() steers at it directly.
    if (item->hitLine(line, m_kart))
    {
        m_item_to_collect = item;
        if (m_ai_debug)
            Log::debug("SkiddingAI", "%s selects item type '%d'.\n", m_kart->getIdent().c_str(),
                       (int)item->getType());
        return;
    }
    const float item_angle =
        std::atan2(item->getXYZ().getX() - xyz.getX(), item->getXYZ().getZ() - xyz.getZ());
    const float diff = normalizeAngle(kart_aim_angle - item_angle);
    // An item slightly off the line, less than 0.3 rad or about 17 degrees, is aimed at without
    // being selected. The driver gets closer to it this way, and a later frame can select it once
    // the line hits it.
    if (std::fabs(diff) < 0.3f)
    {
        *aim_point = item->getXYZ();
        if (m_ai_debug)
            Log::debug("SkiddingAI", "%s adjusts to hit type %d angle %f.\n", m_kart->getIdent().c_str(),
                       (int)item->getType(), diff);
    }
    else if (m_ai_debug)
        Log::debug("SkiddingAI", "%s won't hit '%d', angle %f.\n", m_kart->getIdent().c_str(),
                   (int)item->getType(), diff);
}

void SkiddingAI::evaluateItems(const Item* item, float kart_aim_angle,
                               std::vector<const Item*>* items_to_avoid,
                               std::vector<const Item*>* items_to_collect)
{
    // A return time above zero means the item has been taken and is not back yet, so it is neither
    // a danger nor a gain.
    if (item->getReturnTime() > 0.0f)
        return;
    const Vec3 xyz = m_kart->getXYZ();
    switch (item->getType())
    {
    case Item::ITEM_BANANA:
    case Item::ITEM_BUBBLEGUM:
        // Bad items are noted at any angle, without the cone test for good ones, because an item
        // beside the line still limits where the kart can steer.
        insertByDistance(items_to_avoid, item, xyz);
        return;
    case Item::ITEM_NITRO_BIG:
    {
        // A big can that would overflow the tank is not worth a detour.
        const KartProperties* kp = m_kart->getKartProperties();
        // With a tank of 20 and a can of 8, a kart holding 13 leaves it, as 21 would be too much;
        // at 12 it still fits exactly and the can is considered.
        if (m_kart->getEnergy() + kp->getNitroBigContainer() > kp->getNitroMax())
            return;
        break;
    }
    case Item::ITEM_BONUS_BOX:
    case Item::ITEM_NITRO_SMALL:
        break;
    default:
        // The villain's gum, eggs and triggers.
        return;
    }
    const float angle = normalizeAngle(
        kart_aim_angle - std::atan2(item->getXYZ().getX() - xyz.getX(), item->getXYZ().getZ() - xyz.getZ()));
    // A boosted kart or one with its skid bonus ready can turn less: a narrower angle.
    const std::vector<float>& max_speeds = m_kart->getKartProperties()->getMaxSpeed();
    // The difficulty serves as an index into the speed list. It is kept within 0 to 3 and then
    // within the list, so a shorter list yields its last entry.
    const int difficulty = race_manager ? std::clamp((int)race_manager->getDifficulty(), 0, 3) : 0;
    const bool boosted =
        !max_speeds.empty() &&
        m_kart->getCurrentMaxSpeed() > max_speeds[std::min((size_t)difficulty, max_speeds.size() - 1)];
    const Skidding* skidding = m_kart->getSkidding();
    const bool bonus_ready = skidding && skidding->getSkidBonusReady();
    const float max_angle = boosted || bonus_ready ? m_ai_properties->getMaxItemAngleHighSpeed()
                                                   : m_ai_properties->getMaxItemAngle();
    if (std::fabs(angle) > max_angle)
        return;
    insertByDistance(items_to_collect, item, xyz);
}

// Must only be called with an item selected. Returning false makes the caller drop the selection.
// The limit of 1.5 rad, about 86 degrees, is reached when the kart has passed the item or the road
// turns away from it.
bool SkiddingAI::handleSelectedItem(float kart_aim_angle, Vec3* aim_point)
{
    // Collected meanwhile, or a switch made a banana of it.
    if (m_item_to_collect->getReturnTime() > 0.0f || m_item_to_collect->getType() == Item::ITEM_BANANA)
        return false;
    const Vec3 xyz = m_kart->getXYZ();
    const Vec3& at = m_item_to_collect->getXYZ();
    const float angle = std::atan2(at.getX() - xyz.getX(), at.getZ() - xyz.getZ());
    if (std::fabs(normalizeAngle(kart_aim_angle - angle)) > 1.5f)
        return false;
    *aim_point = at;
    return true;
}

// Tests the line from the kart to the wanted item, not the one to the aim point, since that is the
// way the kart would take to collect it.
bool SkiddingAI::hitBadItemWhenAimAt(const Item* item, const std::vector<const Item*>& items_to_avoid)
{
    const Vec3 xyz = m_kart->getXYZ();
    const irr::core::line2df line(xyz.getX(), xyz.getZ(), item->getXYZ().getX(), item->getXYZ().getZ());
    for (const Item* bad : items_to_avoid)
        if (bad->hitLine(line, m_kart))
            return true;
    return false;
}

// Moves the aim point to an avoidance point if the line to the target runs into a bad item, and
// returns whether it did. The list must not be empty, as the search begins with its first entry.
bool SkiddingAI::steerToAvoid(const std::vector<const Item*>& items_to_avoid,
                              const irr::core::line2df& line_to_target, Vec3* aim_point)
{
    const irr::core::vector2df& start = line_to_target.start;
    const irr::core::vector2df& end = line_to_target.end;
    auto side = [&](const Item* item)
    {
        const Vec3& p = item->getXYZ();
        // The sign of the cross product tells the side. With the target at (0, 10) and the kart at
        // (0, 0), an item at (2, 5) gives 0 * -5 - 2 * -10 = 20, so it is on the positive side; at
        // (-2, 5) the result is -20.
        return (end.X - start.X) * (p.getZ() - start.Y) - (p.getX() - start.X) * (end.Y - start.Y);
    };
    // An item without avoidance points (off the driveline) gives nothing to steer at.
    auto avoid_point = [](const Item* item, int preferred) -> const Vec3*
    {
        const Vec3* p = item->getAvoidPoint(preferred);
        // An item may have just one of its two points, so the other one is tried before giving up.
        return p ? p : item->getAvoidPoint(1 - preferred);
    };

    const Item* smallest = items_to_avoid.front();
    const Item* largest = items_to_avoid.front();
    for (const Item* item : items_to_avoid)
    {
        if (item->getLateralOffset() < smallest->getLateralOffset())
            smallest = item;
        if (item->getLateralOffset() > largest->getLateralOffset())
            largest = item;
    }

    const Item* one_side = nullptr;
    int preferred = 0;
    // If even the item with the smallest lateral offset is on the positive side, the others are
    // taken to be there too, and this one is nearest to the line. The largest offset plays the
    // same part for the negative side.
    if (side(smallest) >= 0.0f)
        one_side = smallest;
    else if (side(largest) <= 0.0f)
    {
        one_side = largest;
        preferred = 1;
    }
    if (one_side)
    {
        // hitLine is false for an item this kart dropped and is still immune to.
        if (!one_side->hitLine(line_to_target, m_kart))
            return false;
        const Vec3* p = avoid_point(one_side, preferred);
        if (!p)
            return false;
        *aim_point = *p;
        return true;
    }

    // Bad items on both sides: the nearest to the line on each side.
    const Item* nearest[2] = {nullptr, nullptr};
    float nearest_d2[2] = {99999.9f, 99999.9f};
    for (const Item* item : items_to_avoid)
    {
        // Items exactly on the line belong to the positive group, which matches the >= in the test
        // for a single side.
        const int group = side(item) < 0.0f ? 0 : 1;
        const irr::core::vector2df p(item->getXYZ().getX(), item->getXYZ().getZ());
        const irr::core::vector2df closest = line_to_target.getClosestPoint(p);
        const float d2 = (closest - p).getLengthSQ();
        if (d2 < nearest_d2[group])
        {
            nearest_d2[group] = d2;
            nearest[group] = item;
        }
    }
    // Either entry may be null, because the lateral offsets that led here and the straight line
    // can divide the items differently.
    const bool hit_negative = nearest[0] && nearest[0]->hitLine(line_to_target, m_kart);
    const bool hit_positive = nearest[1] && nearest[1]->hitLine(line_to_target, m_kart);
    if (!hit_negative && !hit_positive)
        return false;
    // If both sides are hit, the item on the negative side decides. Each group uses the same
    // preferred point as in the one-sided case, 1 for negative and 0 for positive.
    const Vec3* p = hit_negative ? avoid_point(nearest[0], 1) : avoid_point(nearest[1], 0);
    if (!p)
        return false;
    *aim_point = *p;
    return true;
}
