// KartControlMessage and KartUpdateMessage: kart controls from a client, kart transforms.
#pragma once

#include "karts/controllers/kart_control.hpp"
#include "network/message.hpp"

#include <vector>

/** Client to server every frame: one control record per local player, in local order, no count. */
class KartControlMessage : public Message
{
public:
    /** The controls of this machine's local players' karts in the running world. */
    KartControlMessage();
    /** The given control records. */
    explicit KartControlMessage(const std::vector<KartControl>& controls);
    /** Reads a client's controls for the world karts `world_ids` (the client's players in local
     *  order): the packet must hold exactly one record per kart. Each record goes to its kart
     *  when another machine drives it (a network controller); the others are dropped. */
    KartControlMessage(ENetPacket* packet, const std::vector<unsigned int>& world_ids);

    const std::vector<KartControl>& getControls() const { return m_controls; }
    /** The world ids of this machine's local players' karts, in local order. */
    static std::vector<unsigned int> localPlayerKarts();

private:
    void write();
    std::vector<KartControl> m_controls;
};

/** Every kart's control record, position and rotation (defined for the protocol; the network
 *  manager does not exchange it). */
class KartUpdateMessage : public Message
{
public:
    KartUpdateMessage();
    /** Reads and applies the transforms to the running world; refused whole when the packet
     *  names more karts than the world has or is not exactly their size. */
    explicit KartUpdateMessage(ENetPacket* packet);
};
