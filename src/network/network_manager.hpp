// NetworkManager: the LAN game's connections, roles, states and the lock-step exchange of a race.
#pragma once

#include "network/remote_kart_info.hpp"

#include <cstdint>
#include <functional>
#include <map>
#include <string>
#include <vector>

typedef struct _ENetHost ENetHost;
typedef struct _ENetPeer ENetPeer;
typedef struct _ENetPacket ENetPacket;
class KartControl;

/** The LAN mode (one instance, `network_manager`): one machine serves a race, others join it as
 *  clients over ENet. With the role none (the default) it does nothing and the game is a
 *  single-machine game. Every wait has a deadline: a peer that stops answering is given up after
 *  `PEER_TIMEOUT_MS` with a message. A client given up during a race no longer drives its karts
 *  and the race goes on for the others; a client that loses the server ends its race. */
class NetworkManager
{
public:
    enum NetworkRole
    {
        ROLE_SERVER = 0,
        ROLE_CLIENT = 1,
        ROLE_NONE = 2,
        // The names the race code has always used.
        NW_SERVER = ROLE_SERVER,
        NW_CLIENT = ROLE_CLIENT,
        NW_NONE = ROLE_NONE
    };
    using NetworkMode = NetworkRole;

    enum NetworkState
    {
        NET_IDLE = 0,
        NET_ACCEPTING = 1,
        NET_AWAIT_KART_LIST = 2,
        NET_ALL_KARTS_CHOSEN = 3,
        NET_AWAIT_CONFIRM = 4,
        NET_KART_CONFIRMED = 5,
        NET_AWAIT_RACE_INFO = 6,
        NET_START_BARRIER = 7,
        NET_KART_SELECTION = 8,
        NET_RACE_INFO_RECEIVED = 9,
        NET_RACING = 10,
        NET_RESULT_RECEIVED = 11,
        NET_RESULT_BARRIER = 12,
        NET_RESULT_ACKNOWLEDGED = 13
    };

    /** Why a peer disconnects, carried in ENet's disconnect data (0: no reason given). */
    enum DisconnectReason
    {
        /** A client that refused the race information: it cannot take part in the race. */
        DISCONNECT_CANNOT_RACE = 1,
        /** The server refused a client (its connect message). */
        DISCONNECT_REFUSED = 2
    };

    /** How long a peer may stay silent during a race or a barrier before it is given up. */
    static constexpr int PEER_TIMEOUT_MS = 5000;
    /** How long the ready-set-go barrier waits for slow loaders. */
    static constexpr int LOAD_TIMEOUT_MS = 120000;

    /** Role none, state accepting; initialises ENet (the program ends when it cannot). */
    NetworkManager();
    ~NetworkManager();
    NetworkManager(const NetworkManager&) = delete;
    NetworkManager& operator=(const NetworkManager&) = delete;

    NetworkRole getRole() const { return m_role; }
    NetworkRole getMode() const { return m_role; }
    void setMode(NetworkRole role) { m_role = role; }
    NetworkState getState() const { return m_state; }
    void setState(NetworkState state) { m_state = state; }
    int getMyHostId() const { return m_host_id; }
    int getNumClients() const { return m_num_clients; }
    /** The port this machine's host listens on (the server's, after initServer). */
    int getPort() const;

    void becomeServer();
    void becomeClient();
    void disableNetworking();

    /** Opens the server or client connection of the role; false when that fails (the role is
     *  then none). True at once for the role none. */
    bool initialiseConnections();
    bool initServer();
    bool initClient();

    /** What a wait for peers calls about every 30 ms, so that the window keeps handling its events
     *  and drawing meanwhile (the game sets it when it has a window). It returns false when the
     *  player closed the window: the wait then ends at once and the race is left to end with the
     *  main loop. Without a pump the waits only service the network. */
    void setWaitPump(std::function<bool()> pump) { m_wait_pump = std::move(pump); }
    /** Calls the wait pump when it is due; false once the window was closed. */
    bool pumpWhileWaiting();

    /** Handles at most one ENet event (not while racing: the race reads its own packets). */
    void update(float dt);

    // ---- set-up ----
    /** Client: sends this machine's id, tracks and karts. */
    void sendConnectMessage();
    /** Starts kart selection: a client waits for the kart list; the server sends every client
     *  its host id and the available karts. */
    void initCharacterDataStructures();
    /** Local player `player_id` chose the kart of its race manager record. Client: sends the
     *  choice and waits for its confirmation. Server: takes the kart and tells every client that
     *  it is taken (host id 0). */
    void sendCharacterSelected(int player_id);
    /** Client: sends a player's kart choice with this machine's number of players. */
    void sendCharacterSelected(const RemoteKartInfo& choice, int num_local_players);
    /** Client: waits for the race information. */
    void waitForRaceInformation();
    /** Server: numbers the players, sends every client the race and starts the ready-set-go
     *  barrier. */
    void sendRaceInformationToClients();
    /** Numbers the players of the race (the local ones and those kart selection collected)
     *  and hands them to the race manager; with no manager, the local players alone. */
    static void setupPlayerKartInfo();
    /** The numbering itself, on this manager. */
    void numberPlayers();

    // ---- race ----
    void worldLoaded();
    void beginReadySetGoBarrier();
    /** Server: the race state; client: its players' controls. */
    void sendUpdates();
    /** Server: one control message from every client; client: the race state or the result. */
    void receiveUpdates();
    /** Server: sends the race result once per race and starts the result barrier. */
    void sendRaceResults();
    void beginRaceResultBarrier();
    void sendRaceResultAck(char value);
    /** After the main loop: polls until the result barrier is done (at most PEER_TIMEOUT_MS). */
    void finishResultBarrier();

    /** Client: a packet from the server, handled as a received one is in the current state (the
     *  race's packets during the race, the set-up messages before). Takes the packet. */
    void handlePacketFromServer(ENetPacket* packet);

    /** Client: sends these controls as this frame's control message. */
    void sendControls(const std::vector<KartControl>& controls);
    /** The world karts of host `host`'s players, in local order (from the race manager's
     *  numbering unless set with setWorldKartsOfHost). */
    std::vector<unsigned int> worldKartsOfHost(int host) const;
    void setWorldKartsOfHost(int host, const std::vector<unsigned int>& karts) { m_kart_map[host] = karts; }

    /** The set-up of a race started from the command line: the server waits for clients, runs
     *  the kart selection and sends the race; a client connects, chooses its kart and waits for
     *  the race. True when the race can start (the caller then starts it); false when a step ran
     *  out of time or failed, with the reason in the log. */
    bool runCommandLineSetup();

    // ---- read access for the menus and tests ----
    const std::vector<RemoteKartInfo>& getKartInfo() const { return m_kart_info; }
    const std::vector<int>& getFirstKartIndex() const { return m_first_kart_index; }
    const std::vector<int>& getLocalPlayerCounts() const { return m_local_player_counts; }
    const std::string& getClientName(int host) const { return m_client_names.at((size_t)host); }
    bool isClientDropped(int host) const;
    /** Server: whether world kart `world_kart` belongs to a client that was given up. */
    bool isKartOfDroppedClient(unsigned int world_kart) const;
    /** Client: why this machine left the LAN race (empty while it takes part). */
    const std::string& getLeaveReason() const { return m_leave_reason; }
    /** Server: whether every client still in the game has this kart. */
    bool isKartOnEveryClient(const std::string& ident) const;
    /** The number of race state (client) or control (server) messages taken in this race. */
    int getMessagesReceived() const { return m_messages_received; }

private:
    std::function<bool()> m_wait_pump;
    int64_t m_last_pump_ms = 0;
    /** The window was closed during a wait: no further wait starts. */
    bool m_window_closed = false;
    void handleNewConnection(ENetPeer* peer);
    void handleDisconnection(ENetPeer* peer, uint32_t reason);
    /** Server: refuses a client that sent its connect message: it is told and not counted. */
    void refuseClient(int host);
    /** Client: leaves the server, telling it `code`, and goes on without networking. */
    void leaveServer(const std::string& why, DisconnectReason code);
    void handleMessageAtServer(ENetPacket* packet, ENetPeer* peer);
    void handleMessageAtClient(ENetPacket* packet);
    /** Client, racing: the race state, or the race result (true: the race is over). Takes the
     *  packet; a bad one ends in a MessageError. */
    bool handleRacePacketAtClient(ENetPacket* packet);
    /** Hands a finished message's packet to ENet: to the server, or to every client. */
    void sendToServer(ENetPacket* packet);
    void broadcast(ENetPacket* packet);
    void sendToHost(int host, ENetPacket* packet);
    int hostOf(ENetPeer* peer) const;
    /** Server: switches on again the karts and tracks that clients switched off and that every
     *  client still in the game has (called when a client leaves). */
    void reEnableWhatNoClientLacks();
    /** Gives a client up: counted out of the barriers and the kart selection; a race goes on
     *  without it. */
    void dropClient(int host, const char* why);
    /** Releases every key of the running world's karts that `host` drove. */
    void releaseKartsOfHost(int host);
    /** Ends the running race (the peer is gone). */
    void endRaceForLostPeer(const std::string& message);
    /** Polls ENet until `done` or the deadline; false on time-out. */
    template <class Done> bool pollUntil(Done done, int timeout_ms);
    void checkKartSelectionDone();
    /** Handles at most one ENet event, waiting up to `timeout_ms`; false when none came. */
    bool serviceOnce(int timeout_ms);
    /** Gives up the peers a barrier still waits for once its time is over. */
    void checkBarrierDeadline();

    NetworkRole m_role = ROLE_NONE;
    NetworkState m_state = NET_ACCEPTING;
    int m_num_clients = 0;
    std::vector<RemoteKartInfo> m_kart_info;
    int m_host_id = 0;
    std::vector<std::string> m_client_names;
    std::vector<int> m_local_player_counts;
    std::vector<int> m_first_kart_index;
    int m_players_reported = 0;
    int m_barrier_count = 0;
    ENetHost* m_host = nullptr;
    ENetPeer* m_server = nullptr;
    std::vector<ENetPeer*> m_peers;
    std::string m_kart_to_confirm;
    std::string m_leave_reason;
    /** Client: the number of local players its kart choices announced (-1 before the first). */
    int m_num_local_players_sent = -1;
    /** Server: the karts and tracks each client listed in its connect message, by host id. */
    std::vector<std::vector<std::string>> m_client_karts;
    std::vector<std::vector<std::string>> m_client_tracks;
    /** Server: the karts and tracks that clients' connect messages switched off and that are
     *  still off. */
    std::vector<std::string> m_lan_disabled_karts;
    std::vector<std::string> m_lan_disabled_tracks;

    /** Host ids that sent their connect message (counted once each). */
    std::vector<bool> m_announced;
    /** Host ids given up (disconnected or silent too long). */
    std::vector<bool> m_dropped;
    /** Host ids counted in the current barrier or kart selection. */
    std::vector<bool> m_counted;
    std::map<int, std::vector<unsigned int>> m_kart_map;
    bool m_results_sent = false;
    int64_t m_barrier_start = 0;
    int m_messages_received = 0;
};

/** The network manager, or null before start-up has created it. */
extern NetworkManager* network_manager;
