// RaceInfoMessage: the race set-up the server sends every client before a LAN race.
#pragma once

#include "network/message.hpp"
#include "network/remote_kart_info.hpp"

#include <string>
#include <vector>

/** The race a LAN server set up: modes, difficulty, karts, the track or grand prix, the players
 *  and the AI karts. */
struct RaceInfo
{
    int m_major_mode = 1;
    int m_minor_mode = 1100;
    int m_difficulty = 2;
    int m_num_karts = 0;
    /** A grand prix (major mode 0): its id; a single race: the track and its laps. */
    std::string m_grand_prix;
    std::string m_track;
    int m_num_laps = 0;
    std::vector<RemoteKartInfo> m_players;
    std::vector<std::string> m_ai_karts;
};

class RaceInfoMessage : public Message
{
public:
    /** The race of the race manager with these players (in this order). */
    explicit RaceInfoMessage(const std::vector<RemoteKartInfo>& players);
    explicit RaceInfoMessage(const RaceInfo& info);
    /** Reads a received race information; a mode, difficulty, kart, player or lap count that
     *  is impossible, or a mode of the story alone, is refused (MessageError). */
    explicit RaceInfoMessage(ENetPacket* packet);

    const RaceInfo& getInfo() const { return m_info; }
    /** Sets the race manager up for the received race. A grand prix, track or kart (a player's
     *  or an AI's) that this machine does not have, or a track that does not suit the mode (a
     *  battle outside an arena, ...), is refused (MessageError) and nothing is changed. With `my_host_id` 0 or more, the players of that host must also be exactly this
     *  machine's `num_local_players` players, local ids 0 to num_local_players - 1, each once. */
    void apply(int my_host_id = -1, int num_local_players = 0) const;
    /** The checks of apply alone. */
    void check(int my_host_id = -1, int num_local_players = 0) const;

    /** The race of the race manager, with these players. */
    static RaceInfo fromRaceManager(const std::vector<RemoteKartInfo>& players);
    /** What a server checks before it sets up a LAN race: a mode that is raced on a LAN, a lap
     *  count the message carries (1 to 127, in the modes that count laps) and tracks that suit
     *  the mode. Throws MessageError naming what is wrong. */
    static void checkSendable(const RaceInfo& info);

private:
    /** The grand prix or track is installed here and every track of it suits the mode. */
    static void checkTracks(const RaceInfo& info);
    void write();
    RaceInfo m_info;
};

/** Server to all clients: every kart's finish time and position, in world order, no count. */
class RaceResultMessage : public Message
{
public:
    /** The karts of the running world. */
    RaceResultMessage();
    /** Reads a received result for a world of `num_karts` karts: the packet must be exactly as
     *  long as that many entries. */
    RaceResultMessage(ENetPacket* packet, unsigned int num_karts);

    struct Entry
    {
        float m_time;
        int m_position;
    };
    const std::vector<Entry>& getEntries() const { return m_entries; }
    /** Finishes every kart of the running world with the server's time and position. */
    void apply() const;

private:
    std::vector<Entry> m_entries;
};
