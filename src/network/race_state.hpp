// RaceState: the per-frame race state of a LAN race (controls, transforms, items, projectiles, collisions).
#pragma once

#include "karts/controllers/kart_control.hpp"
#include "network/flyable_info.hpp"
#include "network/message.hpp"

#include <vector>

/** One item event of a frame: a kart collected item `m_item_id` (-1: the kart was rescued), with
 *  the outcome the server chose (`m_extra`, -1 for none). */
struct ItemInfo
{
    unsigned char m_kart_id;
    short m_item_id;
    signed char m_extra;
    ItemInfo(unsigned char kart_id, short item_id, signed char extra)
        : m_kart_id(kart_id), m_item_id(item_id), m_extra(extra)
    {
    }
};

/** What the server sends every client each frame. The server's karts, item code, projectile
 *  manager and physics record into it during the frame; `serialise` writes it into one exactly
 *  sized packet. A client's `receive` checks a whole packet against its own world before it
 *  applies any of it. Created by the world for each race and deleted with it. */
class RaceState : public Message
{
public:
    /** One-byte counts carry at most this many karts, item events and collision bytes. */
    static constexpr int MAX_BYTE_COUNT = 127;
    static constexpr int MAX_FLYABLES = 0xffff;

    /** A race state for `num_karts` karts, each with the default control record. */
    explicit RaceState(unsigned int num_karts = 0);

    /** Copies a kart's control record into its entry (by world id). */
    void recordControls(unsigned int world_kart_id, const KartControl& controls);
    const std::vector<KartControl>& getKartControls() const { return m_kart_controls; }
    /** Appends an item event; extra -1 when there is none. */
    void recordItemEvent(int kart_id, int item_id, int extra = -1);
    const std::vector<ItemInfo>& getItemEvents() const { return m_item_events; }
    /** Appends a collision: two karts' world ids, or a kart's id and -1 for the track. */
    void recordCollision(int kart_id, int other_kart_id = -1);
    /** Two signed bytes per collision, in the order recorded. */
    const std::vector<signed char>& getCollisions() const { return m_collisions; }
    void clearCollisions() { m_collisions.clear(); }
    /** Empties the item events and the collisions of the frame. */
    void clear();

    /** The projectiles' records of this frame, in the projectile manager's order. */
    std::vector<FlyableInfo>& getFlyables() { return m_flyables; }
    void setFlyableCount(unsigned int n) { m_flyables.resize(n); }
    void setFlyable(unsigned int i, const FlyableInfo& info) { m_flyables.at(i) = info; }
    unsigned int getFlyableCount() const { return (unsigned int)m_flyables.size(); }
    const FlyableInfo& getFlyable(unsigned int i) const { return m_flyables.at(i); }

    /** Writes the frame into a new packet (see getPacket): the karts not eliminated, the item
     *  events, projectiles and collisions; a list longer than its count can carry is cut to the
     *  first entries that fit. Empties the collision list. */
    void serialise();
    /** Reads a received race state and applies it to the running world: transforms and speeds,
     *  powerup uses, item events and rescues, projectiles and collisions. A packet that is short,
     *  too long, or names a kart or item the world does not have is refused whole (MessageError)
     *  and changes nothing. */
    void receive(ENetPacket* packet);

    /** Replays a collision list received from the server on the running world: a kart-track
     *  collision makes the kart crash into the track (no material, normal up), a kart-kart
     *  collision runs the physics' kart-kart reaction with contact points at the karts' origins.
     *  Entries naming no kart of the world are skipped with a warning. Returns the number of
     *  collisions replayed. */
    int replayCollisions(const std::vector<signed char>& bytes);

private:
    std::vector<ItemInfo> m_item_events;
    std::vector<FlyableInfo> m_flyables;
    std::vector<KartControl> m_kart_controls;
    std::vector<signed char> m_collisions;
};

/** The race state of the running race, or null. */
extern RaceState* race_state;
