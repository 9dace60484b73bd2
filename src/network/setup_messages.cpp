// The messages around a LAN race: encoding and decoding.
#include "network/setup_messages.hpp"

#include "config/player_profile.hpp"
#include "karts/kart_properties_manager.hpp"
#include "states_screens/state_manager.hpp"
#include "tracks/track_manager.hpp"

#include <unistd.h>

// ---- connect ----

ConnectMessage::ConnectMessage(const std::string& id, const std::vector<std::string>& tracks,
                               const std::vector<std::string>& karts)
    : Message(MSG_CONNECT), m_id(id), m_tracks(tracks), m_karts(karts)
{
    // The packet is sized from the same three fields that are written next. A new field needs its
    // length here, its write below and its read, at the same place in the order, in the packet
    // constructor.
    allocate(getStringLength(m_id) + getStringVectorLength(m_tracks) + getStringVectorLength(m_karts));
    addString(m_id);
    addStringVector(m_tracks);
    addStringVector(m_karts);
}

// A manager that does not exist gives an empty list instead of a null access.
ConnectMessage::ConnectMessage()
    : ConnectMessage(makeId(),
                     track_manager ? track_manager->getAllTrackIdentifiers() : std::vector<std::string>(),
                     kart_properties_manager ? kart_properties_manager->getAllAvailableKarts()
                                             : std::vector<std::string>())
{
}

ConnectMessage::ConnectMessage(ENetPacket* packet) : Message(packet, MSG_CONNECT)
{
    m_id = getString();
    m_tracks = getStringVector();
    m_karts = getStringVector();
}

// The name ends early at a character whose low byte is zero: U+0100 would put a null byte into the
// id. U+00E9 becomes the single byte 0xE9. Without a profile the id is just '@' and the host name.
std::string ConnectMessage::makeId()
{
    std::string id;
    const PlayerProfile* profile =
        StateManager::get() ? StateManager::get()->getActivePlayerProfile(0) : nullptr;
    if (profile)
    {
        const irr::core::stringw name = profile->getName();
        for (irr::u32 i = 0; i < name.size() && (name[i] & 0xff) != 0; i++)
            id += (char)(name[i] & 0xff);
    }
    // gethostname need not terminate a name it truncates, so it is offered 255 of the 256 bytes
    // and the last one is kept zero.
    char host[256] = {};
    gethostname(host, 255);
    host[255] = 0;
    return id + "@" + host;
}

// ---- available karts ----

KartListMessage::KartListMessage(int host_id, const std::vector<std::string>& karts)
    : Message(MSG_KART_SELECTION), m_host_id(host_id), m_karts(karts)
{
    allocate(1 + getStringVectorLength(m_karts));
    addChar((char)host_id);
    addStringVector(m_karts);
}

KartListMessage::KartListMessage(ENetPacket* packet) : Message(packet, MSG_KART_SELECTION)
{
    m_host_id = getChar();
    // Zero and negative ids are refused before the kart list is read.
    if (m_host_id < 1)
        throw MessageError("a client host id of " + std::to_string(m_host_id));
    m_karts = getStringVector();
}

// ---- kart choice ----

CharacterSelectedMessage::CharacterSelectedMessage(const RemoteKartInfo& kart, int num_local_players)
    : Message(MSG_KART_SELECTION), m_kart(kart), m_num_local_players(num_local_players)
{
    allocate(getStringLength(kart.getKartName()) + getWideStringLength(kart.getPlayerName()) + 2);
    addChar((char)kart.getLocalPlayerId());
    addString(kart.getKartName());
    addWideString(kart.getPlayerName());
    addChar((char)num_local_players);
}

// Shares its type with KartListMessage, so the type check cannot tell the two apart; the direction
// does, as lists go to a client and choices to the server.
CharacterSelectedMessage::CharacterSelectedMessage(ENetPacket* packet) : Message(packet, MSG_KART_SELECTION)
{
    const int local_id = getChar();
    m_kart.setKartName(getString());
    m_kart.setPlayerName(getWideString());
    m_num_local_players = getChar();
    // The count comes last in the packet, so the local id can be checked only now. With two local
    // players ids 0 and 1 pass and 2 is refused.
    if (m_num_local_players < 1 || local_id < 0 || local_id >= m_num_local_players)
        throw MessageError("a kart choice of local player " + std::to_string(local_id) + " of " +
                           std::to_string(m_num_local_players));
    m_kart.setLocalPlayerId(local_id);
}

// ---- confirmation ----

CharacterConfirmMessage::CharacterConfirmMessage(const std::string& kart_ident, int host_id)
    : Message(MSG_KART_CONFIRM), m_host_id(host_id), m_kart_ident(kart_ident)
{
    allocate(getStringLength(kart_ident) + 1);
    addString(kart_ident);
    addChar((char)host_id);
}

CharacterConfirmMessage::CharacterConfirmMessage(ENetPacket* packet) : Message(packet, MSG_KART_CONFIRM)
{
    // Name before host id, the reverse of KartListMessage.
    m_kart_ident = getString();
    m_host_id = getChar();
}

// ---- result acknowledgement ----

ResultAckMessage::ResultAckMessage(char value) : Message(MSG_RESULT_ACK), m_value((signed char)value)
{
    allocate(1);
    addChar(value);
}

ResultAckMessage::ResultAckMessage(ENetPacket* packet) : Message(packet, MSG_RESULT_ACK)
{
    m_value = getChar();
}
