// KartControlMessage and KartUpdateMessage: encoding and how the receiver applies them.
#include "network/kart_control_message.hpp"

#include "karts/abstract_kart.hpp"
#include "karts/controllers/controller.hpp"
#include "network/network_kart.hpp"
#include "network/network_manager.hpp"
#include "race/race_manager.hpp"
#include "race/world.hpp"

#include <cmath>

// Packs kart data into packets and, on the receiving side, applies it to the running world. For
// controls, the sender lists its own players' karts, copies their controls and writes the records
// back to back; the receiver is given the matching world ids and hands each record to the kart at
// the same place in that list. No ids or count travel with the controls, so both ends must use the
// same order. A kart update instead starts with a count and covers the karts from id 0 up.
std::vector<unsigned int> KartControlMessage::localPlayerKarts()
{
    std::vector<unsigned int> ids;
    World* world = World::m_world;
    if (!world || !race_manager)
        return ids;
    // In a LAN race: the karts of this machine's players as the server numbered them (also when
    // the computer drives them, as in a profiling run), which is what the server expects.
    if (network_manager && network_manager->getMode() != NetworkManager::NW_NONE)
    {
        for (unsigned int id : network_manager->worldKartsOfHost(network_manager->getMyHostId()))
            if (id < world->getNumKarts())
                ids.push_back(id);
        return ids;
    }
    const unsigned int n = race_manager->getNumLocalPlayers();
    // Going by player first gives player order, not kart order: with player 0 in kart 3 and player
    // 1 in kart 1 the result is 3, 1.
    for (unsigned int local = 0; local < n; local++)
        for (unsigned int i = 0; i < world->getNumKarts() && i < race_manager->getKartStatus().size(); i++)
            if (race_manager->getKartType(i) == RaceManager::KT_PLAYER &&
                race_manager->getKartLocalPlayerId(i) == (int)local)
            {
                ids.push_back(i);
                break;
            }
    return ids;
}

KartControlMessage::KartControlMessage() : Message(MSG_KART_CONTROL)
{
    World* world = World::m_world;
    // Without a world the id list is empty, so the null pointer is not used.
    for (unsigned int id : localPlayerKarts())
        m_controls.push_back(world->getKart(id)->getControls());
    write();
}

KartControlMessage::KartControlMessage(const std::vector<KartControl>& controls)
    : Message(MSG_KART_CONTROL), m_controls(controls)
{
    write();
}

void KartControlMessage::write()
{
    allocate(CONTROL_SIZE * (int)m_controls.size());
    for (const KartControl& c : m_controls)
        addKartControl(c);
}

KartControlMessage::KartControlMessage(ENetPacket* packet, const std::vector<unsigned int>& world_ids)
    : Message(packet, MSG_KART_CONTROL)
{
    // With no count in the packet, its size is what reveals a wrong number of players. On a throw
    // the base class is already built, so its destructor frees the packet.
    if (getRemaining() != CONTROL_SIZE * (int)world_ids.size())
        throw MessageError("kart controls of " + std::to_string(getRemaining()) + " bytes for " +
                           std::to_string(world_ids.size()) + " players");
    for (size_t i = 0; i < world_ids.size(); i++)
        m_controls.push_back(getKartControl());
    World* world = World::m_world;
    if (!world)
        return;
    for (size_t i = 0; i < world_ids.size(); i++)
    {
        if (world_ids[i] >= world->getNumKarts())
            continue;
        AbstractKart* kart = world->getKart(world_ids[i]);
        if (kart->getController() && kart->getController()->isNetworkController())
        {
            if (NetworkKart* network_kart = dynamic_cast<NetworkKart*>(kart))
                network_kart->setControl(m_controls[i]);
            else
                kart->setControls(m_controls[i]);
        }
    }
}

KartUpdateMessage::KartUpdateMessage() : Message(MSG_KART_UPDATE)
{
    World* world = World::m_world;
    // The count travels as one signed byte: 128 would be read back as -128 and refused.
    const int k = world ? std::min((int)world->getNumKarts(), 127) : 0;
    // One count byte, then per kart 9 for the controls, 12 for the position and 16 for the
    // rotation: 75 for two karts.
    allocate(1 + 37 * k);
    addChar((char)k);
    for (int i = 0; i < k; i++)
    {
        const AbstractKart* kart = world->getKart((unsigned int)i);
        addKartControl(kart->getControls());
        const btTransform t = kart->getTrans();
        addVec3(Vec3(t.getOrigin()));
        addQuaternion(t.getRotation());
    }
}

KartUpdateMessage::KartUpdateMessage(ENetPacket* packet) : Message(packet, MSG_KART_UPDATE)
{
    World* world = World::m_world;
    const int k = getChar();
    const int num_karts = world ? (int)world->getNumKarts() : 0;
    // Without a world num_karts is 0, so only an empty update passes and the loops below do not
    // run.
    if (k < 0 || k > num_karts || getRemaining() != 37 * k)
        throw MessageError("a kart update of " + std::to_string(k) + " karts for a world of " +
                           std::to_string(num_karts));
    // Collected first, so that a bad position or rotation in a later kart throws before any kart
    // has moved.
    std::vector<btTransform> transforms;
    for (int i = 0; i < k; i++)
    {
        // The controls are not applied, but reading them moves the position on to this kart's
        // coordinates.
        getKartControl();
        const Vec3 xyz = getPhysicsPosition("a kart");
        const btQuaternion q = getPhysicsRotation("a kart");
        transforms.emplace_back(q, xyz);
    }
    for (int i = 0; i < k; i++)
        world->getKart((unsigned int)i)->setTrans(transforms[i]);
}
