// NetworkManager: LAN play (not built yet: the offline mode, in which the local players race).
#pragma once

/** The LAN connection of the game. Not built yet: always offline (mode 2); the race flow reads
 *  and sets its state, and it builds the race manager's participants from the local players. */
class NetworkManager
{
public:
    enum NetworkMode
    {
        NW_SERVER = 0,
        NW_CLIENT = 1,
        NW_NONE = 2
    };

    NetworkManager() = default;

    NetworkMode getMode() const { return m_mode; }
    int getState() const { return m_state; }
    void setState(int state) { m_state = state; }
    /** This machine's host id (0 offline). */
    int getMyHostId() const { return m_host_id; }

    /** Makes the race manager's participants the local players (their karts and names), with
     *  global ids in local order. Not built yet: remote players do not exist offline. */
    static void setupPlayerKartInfo();
    /** Not built yet: offline, the race may start at once (state 10). */
    void beginReadySetGoBarrier() { m_state = 10; }
    /** Not built yet: offline, nobody waits for this machine. */
    void worldLoaded() {}
    /** Not built yet: offline, there are no clients to tell. */
    void sendRaceResults() {}

private:
    NetworkMode m_mode = NW_NONE;
    int m_state = 1;
    int m_host_id = 0;
};

/** The network manager, or null (then the game is offline). */
extern NetworkManager* network_manager;
