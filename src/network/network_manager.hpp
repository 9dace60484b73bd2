// NetworkManager: the LAN game's connections, roles and states (not built yet: an offline game).
#pragma once

#include <cstdint>

/** The LAN networking of the game (one instance, `network_manager`). Not built yet: the game runs
 *  offline; the mode and state can be set and read, and the per-frame calls do nothing. */
class NetworkManager
{
public:
    enum NetworkMode
    {
        NW_SERVER = 0,
        NW_CLIENT = 1,
        NW_NONE = 2
    };

    enum NetworkState
    {
        /** Server: accepting clients. */
        NS_ACCEPT_CONNECTIONS = 0,
        NS_NONE = 1,
        /** Client: waiting for the server. */
        NS_WAIT_FOR_AVAILABLE_CHARACTERS = 2,
        /** Offline or client: the race may start. */
        NS_READY_SET_GO_BARRIER_DONE = 6,
        /** Server: waiting until every client has loaded the race. */
        NS_READY_SET_GO_BARRIER = 7,
        NS_RACING = 10
    };

    /** An offline game: mode none, state NS_NONE. */
    NetworkManager() = default;

    NetworkMode getMode() const { return m_mode; }
    void setMode(NetworkMode mode) { m_mode = mode; }
    NetworkState getState() const { return m_state; }
    void setState(NetworkState state) { m_state = state; }
    /** This machine's host id. */
    int getMyHostId() const { return m_host_id; }

    /** Opens the server or client connection of the mode; false when that fails. Not built yet:
     *  only the offline mode, which needs no connection. */
    bool initialiseConnections() { return m_mode == NW_NONE; }
    /** The connection handling of one frame. Not built yet: nothing to handle offline. */
    void update(float /*dt*/) {}
    /** Sends this frame's race state to the peers. Not built yet: no peers. */
    void sendUpdates() {}
    /** Applies what the peers sent. Not built yet: no peers. */
    void receiveUpdates() {}

    /** Makes the race manager's participants the local players (their karts and names), with
     *  global ids in local order. Not built yet: remote players do not exist offline. */
    static void setupPlayerKartInfo();
    /** Not built yet: offline, the race may start at once. */
    void beginReadySetGoBarrier() { m_state = NS_RACING; }
    /** Not built yet: offline, nobody waits for this machine. */
    void worldLoaded() {}
    /** Not built yet: offline, there are no clients to tell. */
    void sendRaceResults() {}

private:
    NetworkMode m_mode = NW_NONE;
    NetworkState m_state = NS_NONE;
    int m_host_id = 0;
};

/** The network manager, or null before start-up has created it. */
extern NetworkManager* network_manager;
