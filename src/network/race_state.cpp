// RaceState: the per-frame race state of a LAN race, written by the server and replayed by clients.
#include "network/race_state.hpp"

#include "items/item_manager.hpp"
#include "items/powerup.hpp"
#include "karts/abstract_kart.hpp"
#include "karts/rescue_animation.hpp"
#include "physics/physics.hpp"
#include "race/world.hpp"
#include "utils/log.hpp"

#include <algorithm>
#include <cmath>

// Carries one frame of a LAN race from the server to its clients. On the server, controls, item
// events and collisions are recorded during the frame, and serialise() packs them with each kart's
// transform and speed and the projectiles. On a client, receive() reads and checks the whole
// packet before it touches the world, then moves the karts, replays the item events and takes over
// the projectiles, and replays the collisions last. Kart numbers are world indices throughout, so
// both machines must have built the same karts in the same order.
RaceState* race_state = nullptr;

RaceState::RaceState(unsigned int num_karts) : Message(MSG_RACE_STATE), m_kart_controls(num_karts) {}

// A kart id beyond the list makes it grow, and karts skipped over get default controls. The entry
// is overwritten each time and clear() leaves it alone, so a kart without new controls repeats its
// last ones.
void RaceState::recordControls(unsigned int world_kart_id, const KartControl& controls)
{
    if (world_kart_id >= m_kart_controls.size())
        m_kart_controls.resize(world_kart_id + 1);
    m_kart_controls[world_kart_id] = controls;
}

// The id is narrowed to the width it has in the packet. An item id of -1 stands for a rescue
// rather than an item, as receive() shows.
void RaceState::recordItemEvent(int kart_id, int item_id, int extra)
{
    m_item_events.emplace_back((unsigned char)kart_id, (short)item_id, (signed char)extra);
}

// Two bytes are appended per collision, and the list is read back in pairs. A partner of -1 means
// the kart hit something other than a kart.
void RaceState::recordCollision(int kart_id, int other_kart_id)
{
    m_collisions.push_back((signed char)kart_id);
    m_collisions.push_back((signed char)other_kart_id);
}

void RaceState::clear()
{
    m_item_events.clear();
    m_collisions.clear();
}

void RaceState::serialise()
{
    World* world = World::m_world;
    // Every kart of the world, eliminated ones too, so that entry i is always world kart i (sending
    // only the first "not eliminated" count would drop the last karts and move an eliminated one).
    const int world_karts = world ? (int)world->getNumKarts() : 0;
    const int n = std::min(world_karts, MAX_BYTE_COUNT);
    const int m = std::min((int)m_item_events.size(), MAX_BYTE_COUNT);
    const int f = std::min((int)m_flyables.size(), MAX_FLYABLES);
    // Whole collisions only: an odd byte would pair the next kart with the wrong partner.
    const int c = std::min((int)m_collisions.size(), MAX_BYTE_COUNT - 1) & ~1;
    if (n < world_karts || m < (int)m_item_events.size() || c < (int)m_collisions.size())
        Log::warn("RaceState",
                  "Frame too large to send whole: %d karts, %zu item events, %zu collision bytes.",
                  world_karts, m_item_events.size(), m_collisions.size());

    // The 5 bytes are the four counts, of which the projectile count takes two. A kart takes 41: 9
    // for its controls, 12 for the position, 16 for the rotation and 4 for the speed. An item
    // event takes 4 and a projectile 29 (12 + 16 + 1). A field added to a record must be added
    // here and in receive().
    allocate(5 + 41 * n + 4 * m + 29 * f + c);
    addChar((char)n);
    for (int i = 0; i < n; i++)
    {
        const AbstractKart* kart = world->getKart((unsigned int)i);
        // The list can be shorter than the world; such karts are sent with default controls so
        // that their records keep the full size.
        addKartControl(i < (int)m_kart_controls.size() ? m_kart_controls[i] : KartControl());
        const btTransform t = kart->getTrans();
        addVec3(Vec3(t.getOrigin()));
        addQuaternion(t.getRotation());
        addFloat(kart->getSpeed());
    }
    addChar((char)m);
    for (int i = 0; i < m; i++)
    {
        addChar((char)m_item_events[i].m_kart_id);
        addShort(m_item_events[i].m_item_id);
        addChar((char)m_item_events[i].m_extra);
    }
    // The count uses all 16 bits: 40000 would travel as the short -25536, and the cast in
    // receive() turns it back into 40000.
    addShort((short)(uint16_t)f);
    for (int i = 0; i < f; i++)
    {
        addVec3(m_flyables[i].m_xyz);
        addQuaternion(m_flyables[i].m_rotation);
        addChar(m_flyables[i].m_exploded ? 1 : 0);
    }
    addChar((char)c);
    for (int i = 0; i < c; i++)
        addChar((char)m_collisions[i]);
    // Only the collisions are emptied here; item events stay recorded until clear() or receive()
    // empties them.
    m_collisions.clear();
}

namespace
{
struct KartRecord
{
    KartControl m_control;
    btTransform m_trans;
    float m_speed;
};
} // namespace

void RaceState::receive(ENetPacket* packet)
{
    Message::receive(packet, MSG_RACE_STATE);
    World* world = World::m_world;
    // Without a world this is 0, so a packet with any kart, item event or collision is refused and
    // the code below does not use the null world.
    const int num_karts = world ? (int)world->getNumKarts() : 0;

    // Everything is read and checked first: a refused packet leaves the world as it was.
    const int n = getChar();
    // Fewer karts than the world holds are accepted; the karts after the last record keep their
    // current state.
    if (n < 0 || n > num_karts)
        throw MessageError("a race state of " + std::to_string(n) + " karts for a world of " +
                           std::to_string(num_karts));
    std::vector<KartRecord> karts((size_t)n);
    for (KartRecord& k : karts)
    {
        k.m_control = getKartControl();
        const Vec3 xyz = getPhysicsPosition("a kart");
        const btQuaternion rotation = getPhysicsRotation("a kart");
        k.m_speed = getPhysicsSpeed("a kart");
        k.m_trans = btTransform(rotation, xyz);
    }
    const int m = getChar();
    if (m < 0)
        throw MessageError("a negative item event count");
    std::vector<ItemInfo> events;
    ItemManager* items = ItemManager::get();
    for (int i = 0; i < m; i++)
    {
        const unsigned char kart_id = getUChar();
        const short item_id = getShort();
        const signed char extra = getChar();
        if (kart_id >= num_karts)
            throw MessageError("an item event of kart " + std::to_string(kart_id));
        // An item this machine no longer has (a dropped item the two machines did not share,
        // one already gone) cannot be replayed: that event is skipped, the frame still applies.
        if (item_id != -1 && (item_id < 0 || !items || !items->getItem((unsigned int)item_id)))
        {
            Log::warn("RaceState", "Skipping an item event of kart %d: no item %d here.", (int)kart_id,
                      (int)item_id);
            continue;
        }
        events.emplace_back(kart_id, item_id, extra);
    }
    const int f = (uint16_t)getShort();
    // Checked before memory is reserved, as the count can be as high as 65535. Three projectiles
    // need 87 bytes, so a count of 3 with 60 bytes left is refused.
    if (f * 29 > getRemaining())
        throw MessageError("a projectile count of " + std::to_string(f) + " with " +
                           std::to_string(getRemaining()) + " bytes left");
    std::vector<FlyableInfo> flyables;
    flyables.reserve((size_t)f);
    for (int i = 0; i < f; i++)
    {
        const Vec3 xyz = getPhysicsPosition("a projectile");
        const btQuaternion rotation = getPhysicsRotation("a projectile");
        const bool exploded = getChar() == 1;
        flyables.emplace_back(xyz, rotation, exploded);
    }
    const int c = getChar();
    if (c < 0 || c % 2 != 0)
        throw MessageError("a collision list of " + std::to_string(c) + " bytes");
    std::vector<signed char> collisions;
    for (int i = 0; i < c; i += 2)
    {
        const int first = getChar();
        const int second = getChar();
        // The first kart must exist, while the second may also be -1; a kart cannot collide with
        // itself.
        if (first < 0 || first >= num_karts || second < -1 || second >= num_karts || second == first)
            throw MessageError("a collision of karts " + std::to_string(first) + " and " +
                               std::to_string(second));
        collisions.push_back((signed char)first);
        collisions.push_back((signed char)second);
    }
    checkFullyRead("race state");

    // Apply.
    for (int i = 0; i < n; i++)
    {
        AbstractKart* kart = world->getKart((unsigned int)i);
        // The powerup is used before the kart is moved, so it acts while the kart still has its
        // previous transform on this machine.
        if (karts[i].m_control.m_fire && kart->getPowerup())
            kart->getPowerup()->use();
        kart->setTrans(karts[i].m_trans);
        kart->setSpeed(karts[i].m_speed);
        if ((size_t)i < m_kart_controls.size())
            m_kart_controls[i] = karts[i].m_control;
    }
    for (const ItemInfo& e : events)
    {
        AbstractKart* kart = world->getKart(e.m_kart_id);
        // By now the karts stand where the server had them, so rescues and pick-ups start from the
        // new positions.
        if (e.m_item_id == -1)
            new RescueAnimation(kart, false);
        else
            items->collectedItem(items->getItem((unsigned int)e.m_item_id), kart, e.m_extra);
    }
    m_flyables = std::move(flyables);
    replayCollisions(collisions);
    m_item_events.clear();
}

// Returns how many collisions were replayed. It repeats the checks of receive() but skips a bad
// pair instead of throwing, so one bad pair does not cost the others. The bytes 2, -1, 0, 3 replay
// a crash of kart 2 on its own and then a collision of karts 0 and 3.
int RaceState::replayCollisions(const std::vector<signed char>& bytes)
{
    World* world = World::m_world;
    if (!world)
        return 0;
    if (bytes.size() % 2 != 0)
        Log::warn("RaceState", "Collision list with an odd number of bytes (%zu): last byte ignored.",
                  bytes.size());
    const int num_karts = (int)world->getNumKarts();
    int replayed = 0;
    for (size_t i = 0; i + 1 < bytes.size(); i += 2)
    {
        const int first = bytes[i];
        const int second = bytes[i + 1];
        const bool first_ok = first >= 0 && first < num_karts;
        // In a world of 4 karts, partner 3 is accepted for kart 0, but 4, -2 and 0 itself are not.
        const bool second_ok = second == -1 || (second >= 0 && second < num_karts && second != first);
        if (!first_ok || !second_ok)
        {
            Log::warn("RaceState", "Ignoring collision %d-%d: no such kart (%d karts).", first, second,
                      num_karts);
            continue;
        }
        AbstractKart* kart = world->getKart((unsigned int)first);
        if (second == -1)
        {
            // The message carries no contact normal, so a fixed one along the y axis is passed.
            kart->crashed(nullptr, Vec3(0.0f, 1.0f, 0.0f));
        }
        else
        {
            if (!world->getPhysics())
                continue;
            // Contact points are not sent either; zero vectors take their place for both karts.
            world->getPhysics()->KartKartCollision(kart, Vec3(0.0f), world->getKart((unsigned int)second),
                                                   Vec3(0.0f));
        }
        replayed++;
    }
    return replayed;
}
