// The messages around a LAN race: connect, kart list, kart choice and confirmation, race start,
// world loaded and the result acknowledgement.
#pragma once

#include "network/message.hpp"
#include "network/remote_kart_info.hpp"

#include <string>
#include <vector>

/** Client to server: who the client is and which tracks and karts it has. */
class ConnectMessage : public Message
{
public:
    /** The client's id (player name, '@', host name) with its tracks and karts. */
    ConnectMessage(const std::string& id, const std::vector<std::string>& tracks,
                   const std::vector<std::string>& karts);
    /** This machine's id, loaded tracks and available karts. */
    ConnectMessage();
    /** Reads a received connect message. */
    explicit ConnectMessage(ENetPacket* packet);

    /** Active player 0's name (each character's low byte), '@', the host name. */
    static std::string makeId();
    const std::string& getId() const { return m_id; }
    const std::vector<std::string>& getTracks() const { return m_tracks; }
    const std::vector<std::string>& getKarts() const { return m_karts; }

private:
    std::string m_id;
    std::vector<std::string> m_tracks;
    std::vector<std::string> m_karts;
};

/** Server to one client: the client's host id and the karts it may choose from. */
class KartListMessage : public Message
{
public:
    KartListMessage(int host_id, const std::vector<std::string>& karts);
    explicit KartListMessage(ENetPacket* packet);
    int getHostId() const { return m_host_id; }
    const std::vector<std::string>& getKarts() const { return m_karts; }

private:
    int m_host_id = -1;
    std::vector<std::string> m_karts;
};

/** Client to server: one local player's kart choice and the client's number of local players. */
class CharacterSelectedMessage : public Message
{
public:
    CharacterSelectedMessage(const RemoteKartInfo& kart, int num_local_players);
    explicit CharacterSelectedMessage(ENetPacket* packet);
    /** The choice; the receiver sets the host id from the peer it came from. */
    RemoteKartInfo& getKartInfo() { return m_kart; }
    int getNumLocalPlayers() const { return m_num_local_players; }

private:
    RemoteKartInfo m_kart;
    int m_num_local_players = 0;
};

/** Server to all clients: a kart is taken by the players of a host. */
class CharacterConfirmMessage : public Message
{
public:
    CharacterConfirmMessage(const std::string& kart_ident, int host_id);
    explicit CharacterConfirmMessage(ENetPacket* packet);
    int getHostId() const { return m_host_id; }
    const std::string& getKartName() const { return m_kart_ident; }

private:
    int m_host_id = -1;
    std::string m_kart_ident;
};

/** Server to all clients (one char from the sender, not used by the receiver) or client to
 *  server: the race result was taken. */
class ResultAckMessage : public Message
{
public:
    explicit ResultAckMessage(char value);
    explicit ResultAckMessage(ENetPacket* packet);
    signed char getValue() const { return m_value; }

private:
    signed char m_value = 0;
};
