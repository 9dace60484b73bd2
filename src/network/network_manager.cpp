// NetworkManager: connections, the set-up states, the barriers and the per-frame exchange of a LAN race.
#include "network/network_manager.hpp"

#include "config/qvr_config.hpp"
#include "config/user_config.hpp"
#include "karts/abstract_kart.hpp"
#include "karts/controllers/controller.hpp"
#include "karts/controllers/kart_control.hpp"
#include "karts/kart_properties_manager.hpp"
#include "network/kart_control_message.hpp"
#include "network/network_kart.hpp"
#include "network/race_info_message.hpp"
#include "network/race_state.hpp"
#include "network/remote_kart_order.hpp"
#include "network/setup_messages.hpp"
#include "race/race_manager.hpp"
#include "race/world.hpp"
#include "states_screens/race_gui_base.hpp"
#include "tracks/track.hpp"
#include "tracks/track_manager.hpp"
#include "utils/log.hpp"
#include "utils/translation.hpp"

#include <enet/enet.h>

#include <algorithm>
#include <chrono>
#include <cstdint>
#include <cstdio>
#include <cstdlib>

// Runs a LAN race from connection to result over one ENet host, with a server that counts what its
// clients have reported and clients that follow its messages. The single state m_state decides how
// an incoming packet is read: outside the race update() services events and passes packets to the
// server or client handler, while during the race receiveUpdates() blocks until the frame's
// packets are in. The server keeps parallel lists indexed by host id, entry 0 being itself, and
// checkKartSelectionDone() moves it on once no remaining client is waited for. The usual order is
// a becomeServer() or becomeClient() call, initialiseConnections(), the set-up, the start barrier,
// the race exchange and the result barrier. Each packet has one owner at a time: a handler frees
// it or gives it to a message object, and the sending helpers consume what they are given.
NetworkManager* network_manager = nullptr;

namespace
{
/** Whether the two lists have an entry in common. */
bool sharesAny(const std::vector<std::string>& ours, const std::vector<std::string>& theirs)
{
    // A linear search per entry, which is enough for lists of karts or tracks. An empty list on
    // either side shares nothing, so a client that announces no karts is refused by a server that
    // has a kart manager.
    for (const std::string& t : theirs)
        if (std::find(ours.begin(), ours.end(), t) != ours.end())
            return true;
    return false;
}

/** The idents of the tracks this machine offers for a race. */
std::vector<std::string> availableTracks()
{
    std::vector<std::string> tracks;
    // The manager is tested in the loop condition, so without one the result is simply an empty
    // list.
    for (unsigned int i = 0; track_manager && i < track_manager->getNumberOfTracks(); i++)
        if (track_manager->isAvailable(i))
            tracks.push_back(track_manager->getTrack(i)->getIdent());
    return tracks;
}

// The steady clock does not jump when the system time is changed, so deadlines built on it hold.
// The value has no meaning as a date: use it only for differences.
int64_t nowMs()
{
    return std::chrono::duration_cast<std::chrono::milliseconds>(
               std::chrono::steady_clock::now().time_since_epoch())
        .count();
}

/** The type byte of a packet, or -1 for an empty one. */
int typeOf(const ENetPacket* packet)
{
    // The -1 equals no MessageType, so an empty packet fails each comparison with an expected type
    // and takes the path that frees it.
    return packet && packet->dataLength > 0 ? (int)packet->data[0] : -1;
}

/** A packet whose reading failed is reported, never fatal: peers are outside input. */
void refuse(const char* what, const MessageError& e)
{
    // By the time this is called the message object has already taken and freed the packet, so the
    // caller must not destroy it again.
    Log::warn("NetworkManager", "Refused %s: %s.", what, e.what());
}

/** How long one poll of the race exchange waits for the next packet. */
constexpr int POLL_MS = 5;
} // namespace

// ENet must be initialised before the first host is created, and the destructor makes the matching
// enet_deinitialize() call. A failure here ends the whole program, not just networking.
NetworkManager::NetworkManager()
{
    if (enet_initialize() != 0)
    {
        std::fprintf(stderr, "An error occurred while initializing ENet.\n");
        std::exit(-1);
    }
}

NetworkManager::~NetworkManager()
{
    // The peers hear at once that this machine leaves, instead of waiting for it to time out.
    if (m_host)
    {
        // A client has its one peer in m_server, a server has its clients in m_peers, where
        // entries of departed clients are null. These calls must come before enet_host_destroy(),
        // which frees the memory the peer pointers refer to.
        if (m_server)
            enet_peer_disconnect_now(m_server, 0);
        for (ENetPeer* peer : m_peers)
            if (peer)
                enet_peer_disconnect_now(peer, 0);
        enet_host_destroy(m_host);
    }
    m_host = nullptr;
    enet_deinitialize();
}

int NetworkManager::getPort() const
{
    // The port of the host's own address, or 0 as long as there is no host.
    return m_host ? (int)m_host->address.port : 0;
}

void NetworkManager::becomeServer()
{
    // Sets only the role and the first state. No socket is opened until initialiseConnections()
    // runs, which picks the set-up by this role.
    m_role = ROLE_SERVER;
    m_state = NET_ACCEPTING;
}

void NetworkManager::becomeClient()
{
    m_role = ROLE_CLIENT;
    m_state = NET_AWAIT_KART_LIST;
}

void NetworkManager::disableNetworking()
{
    // Nothing is sent to the peers here: a caller that wants them to know disconnects first, as
    // leaveServer() does. The peers live inside the ENet host, so every pointer to them is cleared
    // along with it. m_state is left as it is, and callers in the middle of a race or barrier set
    // NET_IDLE themselves.
    m_role = ROLE_NONE;
    if (m_host)
        enet_host_destroy(m_host);
    m_host = nullptr;
    m_server = nullptr;
    m_peers.clear();
}

bool NetworkManager::initialiseConnections()
{
    switch (m_role)
    {
    case ROLE_SERVER:
        return initServer();
    case ROLE_CLIENT:
        return initClient();
    default:
        // Without a network role there is nothing to connect, which counts as success.
        return true;
    }
}

bool NetworkManager::initServer()
{
    ENetAddress address;
    address.host = ENET_HOST_ANY;
    // The mask keeps the configured number inside the 16 bits of a port; a larger one wraps
    // around, so 70000 becomes 70000 - 65536 = 4464.
    address.port = (enet_uint16)(int(UserConfigParams::m_server_port) & 0xffff);
    // The configured kart limit also bounds the number of connections, with 20 when there is no
    // configuration or no positive limit.
    const int max_peers = qvr_config && qvr_config->m_max_karts > 0 ? qvr_config->m_max_karts : 20;
    // The three zeros leave the channel count at ENet's maximum and the bandwidth in both
    // directions unlimited.
    m_host = enet_host_create(&address, (size_t)max_peers, 0, 0, 0);
    if (!m_host)
    {
        std::fprintf(stderr, "An error occurred while trying to create an ENet server host.\n"
                             "Progressing in non-network mode\n");
        // With the role gone, update() and the other network calls return early and the game can
        // go on locally. The caller still learns of the failure from the return value.
        m_role = ROLE_NONE;
        return false;
    }
    m_server = nullptr;
    // Entry 0 of every per-host list stands for the server itself and has no peer, so loops over
    // clients start at 1. The lists must keep the same length, because one host id indexes all of
    // them; handleNewConnection() extends them together.
    m_peers.assign(1, nullptr);
    m_client_names.assign(1, "server");
    m_announced.assign(1, true);
    m_dropped.assign(1, false);
    m_counted.assign(1, false);
    m_local_player_counts.assign(1, -1);
    m_client_karts.assign(1, {});
    m_client_tracks.assign(1, {});
    m_host_id = 0;
    return true;
}

bool NetworkManager::initClient()
{
    // A null address makes a host that accepts no incoming connections, and the single peer slot
    // is for the server.
    m_host = enet_host_create(nullptr, 1, 0, 0, 0);
    if (!m_host)
    {
        std::fprintf(stderr, "An error occurred while trying to create an ENet client host.\n");
        disableNetworking();
        return false;
    }
    const std::string server = UserConfigParams::m_server_address;
    const int port = int(UserConfigParams::m_server_port) & 0xffff;
    ENetAddress address;
    if (enet_address_set_host(&address, server.c_str()) != 0)
    {
        std::fprintf(stderr, "Connection to '%s:%d' failed.\n", server.c_str(), port);
        disableNetworking();
        return false;
    }
    address.port = (enet_uint16)port;
    // This only starts the connection. It is established when the loop below sees the connect
    // event, and m_server stays unset until then.
    ENetPeer* peer = enet_host_connect(m_host, &address, 2, 0);
    if (!peer)
    {
        std::fprintf(stderr, "No available peers for initiating an ENet connection.\n");
        disableNetworking();
        return false;
    }
    ENetEvent event;
    const int64_t deadline = nowMs() + PEER_TIMEOUT_MS;
    // Packets cannot arrive before the connection: the first event is the connection or nothing.
    while (nowMs() < deadline)
    {
        const int r = enet_host_service(m_host, &event, 50);
        if (r > 0 && event.type == ENET_EVENT_TYPE_CONNECT)
        {
            m_server = peer;
            return true;
        }
        // An error or a disconnect event ends the wait before the deadline, while a plain timeout
        // of one 50 ms poll (r equal to 0) goes round again.
        if (r < 0 || (r > 0 && event.type == ENET_EVENT_TYPE_DISCONNECT))
            break;
    }
    // Drops the half-open connection without telling the other side, then disableNetworking()
    // destroys the host and clears the role, so a failed client carries on as a local game.
    enet_peer_reset(peer);
    std::fprintf(stderr, "Connection to '%s:%d' failed.\n", server.c_str(), port);
    disableNetworking();
    return false;
}

// ---- events ----

void NetworkManager::update(float /*dt*/)
{
    // During the race the events belong to receiveUpdates(). Servicing them here as well would
    // pass control and race state packets to the set-up handlers, which have no case for them and
    // would throw them away.
    if (m_role == ROLE_NONE || !m_host || m_state == NET_RACING)
        return;
    checkBarrierDeadline();
    // In a barrier the main loop does nothing else: a short wait keeps it from spinning.
    const bool barrier = m_state == NET_START_BARRIER || m_state == NET_RESULT_BARRIER;
    // The deadline check may just have disabled networking, so the role and the host are tested a
    // second time before ENet is called.
    if (m_role != ROLE_NONE && m_host)
        serviceOnce(barrier ? 1 : 0);
}

void NetworkManager::checkBarrierDeadline()
{
    // Ends a barrier that has lasted too long, so that one silent machine cannot hold up the
    // others. The kind of barrier is remembered first, because dropping the last missing client
    // below changes m_state.
    const bool start = m_state == NET_START_BARRIER;
    if (!start && m_state != NET_RESULT_BARRIER)
        return;
    // Loading a race has a limit of its own, separate from the one for acknowledging a result.
    // Both count from m_barrier_start, which is set again whenever a barrier begins.
    if (nowMs() < m_barrier_start + (start ? LOAD_TIMEOUT_MS : PEER_TIMEOUT_MS))
        return;
    if (m_role == ROLE_SERVER)
    {
        // Each client that has not reported is dropped. dropClient() checks the barrier again
        // after each one, so the last drop completes it: the race starts, or the result phase
        // ends.
        for (size_t h = 1; h < m_peers.size(); h++)
            if (m_announced[h] && !m_dropped[h] && !m_counted[h])
                dropClient((int)h,
                           start ? "did not load the race in time" : "did not acknowledge the race result");
        return;
    }
    if (start)
    {
        Log::error("NetworkManager", "The server did not start the race in time: playing on without it.");
        // The client keeps its loaded race but cuts the connection, so from here on it neither
        // waits for nor sends to the server.
        disableNetworking();
        m_state = NET_IDLE;
    }
    else
        m_state = NET_IDLE;
}

// Handles at most one event and returns whether there was one. An ENet error is reported and
// returns false, like an empty poll, so callers test their own condition and not this result to
// learn whether something is finished.
bool NetworkManager::serviceOnce(int timeout_ms)
{
    ENetEvent event;
    const int r = enet_host_service(m_host, &event, (enet_uint32)timeout_ms);
    if (r < 0)
    {
        std::fprintf(stderr, "Error while receiving messages -> ignored.\n");
        return false;
    }
    if (r == 0)
        return false;
    switch (event.type)
    {
    case ENET_EVENT_TYPE_CONNECT:
        handleNewConnection(event.peer);
        break;
    case ENET_EVENT_TYPE_DISCONNECT:
        handleDisconnection(event.peer, event.data);
        break;
    case ENET_EVENT_TYPE_RECEIVE:
        // From here the handler owns the packet and must free it or hand it to a message object,
        // whatever state it is in.
        if (m_role == ROLE_SERVER)
            handleMessageAtServer(event.packet, event.peer);
        else
            handleMessageAtClient(event.packet);
        break;
    default:
        break;
    }
    return true;
}

int NetworkManager::hostOf(ENetPeer* peer) const
{
    if (!peer)
        return -1;
    // handleNewConnection() stored the host id in the peer's data pointer. An id of 0 is the
    // server and not a client, so an unregistered peer with a null pointer is rejected. The
    // comparison with m_peers catches an ENet peer slot that still carries the id of a client
    // whose entry was cleared or belongs to another peer.
    const int host = (int)(intptr_t)peer->data;
    if (host <= 0 || host >= (int)m_peers.size() || m_peers[(size_t)host] != peer)
        return -1;
    return host;
}

void NetworkManager::handleNewConnection(ENetPeer* peer)
{
    if (m_role != ROLE_SERVER || m_state != NET_ACCEPTING)
    {
        // Nobody joins a race that is already being set up or driven.
        std::fprintf(stderr, "Connection outside the accepting state refused.\n");
        // This kind of disconnect raises no event on this side, and the peer has not been entered
        // in any list, so nothing is left to undo.
        enet_peer_disconnect_now(peer, 0);
        return;
    }
    // The new id is the next index, and ids of departed clients are not given out again: with
    // clients 1 and 2, when 1 leaves, the next to join becomes 3. Other lists can therefore rely
    // on an id during the whole session.
    const int host = (int)m_peers.size();
    peer->data = (void*)(intptr_t)host;
    m_peers.push_back(peer);
    m_client_names.push_back("NOT SET YET");
    // A connected peer is not yet a client of the race. It counts in m_num_clients, and is waited
    // for, only after its connect message has been accepted.
    m_announced.push_back(false);
    m_dropped.push_back(false);
    m_counted.push_back(false);
    // The -1 marks a number of players that is not known yet; numberPlayers() treats it as 0.
    m_local_player_counts.push_back(-1);
    m_client_karts.emplace_back();
    m_client_tracks.emplace_back();
}

void NetworkManager::handleDisconnection(ENetPeer* peer, uint32_t reason)
{
    if (m_role == ROLE_CLIENT)
    {
        if (peer == m_server)
        {
            if (m_state != NET_ACCEPTING)
                std::fprintf(stderr, "Disconnect while in race - close your eyes and hope for the best.\n");
            // Cleared before the race is ended, so that anything sent from then on is destroyed by
            // sendToServer() and not queued on a dead peer.
            m_server = nullptr;
            // The reason is the number the other side gave with its disconnect, here the one from
            // refuseClient(). A non-empty m_leave_reason also ends the waits of
            // runCommandLineSetup() at once.
            m_leave_reason = reason == DISCONNECT_REFUSED
                                 ? "The server refused this machine (it has no kart or track in common with it)."
                                 : "The server closed the connection.";
            endRaceForLostPeer(m_leave_reason);
        }
        return;
    }
    const int host = hostOf(peer);
    if (host < 0)
        return;
    if (m_state == NET_ACCEPTING)
    {
        std::fprintf(stderr, "%x:%d disconnected (host id %d).\n", (unsigned int)peer->address.host,
                     (int)peer->address.port, host);
        // A client refused earlier was already taken off the count and is no longer marked as
        // announced, so its disconnect event does not lower m_num_clients twice.
        if (m_announced[(size_t)host])
            m_num_clients--;
        m_announced[(size_t)host] = false;
        m_dropped[(size_t)host] = true;
        m_peers[(size_t)host] = nullptr;
        // Must follow the flag changes above, because it asks which announced and undropped
        // clients still lack a kart or track.
        reEnableWhatNoClientLacks();
        return;
    }
    // Cleared first, so that dropClient() does not disconnect a peer that is already gone.
    m_peers[(size_t)host] = nullptr;
    std::fprintf(stderr, "Disconnect while in race - close your eyes and hope for the best.\n");
    if (reason == DISCONNECT_CANNOT_RACE)
    {
        // It refused the race information: nobody waits for it to load the race.
        dropClient(host, "cannot take part in this race (it refused the race information)");
        return;
    }
    dropClient(host, "left");
}

// Turns away a client during the set-up. Its entry in m_peers stays until ENet reports the
// disconnect, and meanwhile the dropped flag makes the server ignore its messages and leave it out
// of broadcasts.
void NetworkManager::refuseClient(int host)
{
    ENetPeer* peer = m_peers[(size_t)host];
    if (peer)
    {
        // A graceful disconnect: ENet resends it until the client has it.
        enet_peer_disconnect_later(peer, DISCONNECT_REFUSED);
        enet_host_flush(m_host);
    }
    // A client that had been accepted and then sends a second, unsuitable connect message is in
    // the count and must leave it; one refused at its first message was never added.
    if (m_announced[(size_t)host])
        m_num_clients--;
    m_announced[(size_t)host] = false;
    m_dropped[(size_t)host] = true;
}

void NetworkManager::reEnableWhatNoClientLacks()
{
    // What another client still in the game lacks stays off; the rest comes back. A race already
    // running keeps its karts and track: this only widens the choice of the next set-up.
    auto lackedByOthers = [&](const std::vector<std::vector<std::string>>& lists, const std::string& ident)
    {
        // The ident stays off if at least one announced, undropped client does not list it. Entry
        // 0, the server, is skipped.
        for (size_t h = 1; h < lists.size() && h < m_announced.size(); h++)
            if (m_announced[h] && !m_dropped[h] &&
                std::find(lists[h].begin(), lists[h].end(), ident) == lists[h].end())
                return true;
        return false;
    };
    std::vector<std::string> karts, tracks;
    auto split = [&](std::vector<std::string>& disabled, const std::vector<std::vector<std::string>>& lists,
                     std::vector<std::string>& back_on)
    {
        // Divides the recorded idents into those still lacking somewhere and those that come back.
        // If clients 1 and 2 both lack kart A and only client 1 lacks kart B, then after client 1
        // leaves A stays off and B returns. Only idents recorded in these lists are touched, so
        // what is off for another reason is not switched on here.
        std::vector<std::string> still_off;
        for (const std::string& ident : disabled)
            (lackedByOthers(lists, ident) ? still_off : back_on).push_back(ident);
        disabled.swap(still_off);
    };
    split(m_lan_disabled_karts, m_client_karts, karts);
    split(m_lan_disabled_tracks, m_client_tracks, tracks);
    if (kart_properties_manager && !karts.empty())
        kart_properties_manager->reEnableKarts(karts);
    if (track_manager && !tracks.empty())
        track_manager->reEnableTracks(tracks);
}

bool NetworkManager::isKartOnEveryClient(const std::string& ident) const
{
    // The server must have the kart itself before the clients' lists matter. Clients that have not
    // announced themselves or were dropped have no say, so with no clients left this check alone
    // decides.
    if (kart_properties_manager && !kart_properties_manager->getKart(ident))
        return false;
    for (size_t h = 1; h < m_client_karts.size() && h < m_announced.size(); h++)
    {
        if (!m_announced[h] || m_dropped[h])
            continue;
        const std::vector<std::string>& karts = m_client_karts[h];
        if (std::find(karts.begin(), karts.end(), ident) == karts.end())
            return false;
    }
    return true;
}

// Blocks for up to two seconds, then leaves the manager without host and role. It can run from
// inside a packet handler, so code that services events has to test m_host again before its next
// ENet call, as pollUntil() does.
void NetworkManager::leaveServer(const std::string& why, DisconnectReason code)
{
    Log::error("NetworkManager", "%s", why.c_str());
    m_leave_reason = why;
    if (m_host && m_server)
    {
        // A graceful disconnect is resent until the server acknowledges it; only when that does
        // not happen in time is the connection dropped without acknowledgement.
        enet_peer_disconnect(m_server, (enet_uint32)code);
        const int64_t deadline = nowMs() + 2000;
        bool acknowledged = false;
        ENetEvent event;
        while (!acknowledged && nowMs() < deadline)
        {
            // The server may still have packets on the way. Nobody will read them, but each
            // received one belongs to the receiver and has to be freed.
            const int r = enet_host_service(m_host, &event, 10);
            if (r > 0 && event.type == ENET_EVENT_TYPE_RECEIVE)
                enet_packet_destroy(event.packet);
            else if (r > 0 && event.type == ENET_EVENT_TYPE_DISCONNECT)
                acknowledged = true;
            else if (r < 0)
                break;
        }
        // After a disconnect event ENet has finished with the peer, so the forced disconnect is
        // only for the case where that event did not come.
        if (!acknowledged)
            enet_peer_disconnect_now(m_server, (enet_uint32)code);
    }
    m_server = nullptr;
    disableNetworking();
    m_state = NET_IDLE;
}

bool NetworkManager::isClientDropped(int host) const
{
    // Id 0 and ids beyond the list give false, so this can be called with the host id of any kart
    // record, including the server's own.
    return host > 0 && host < (int)m_dropped.size() && m_dropped[(size_t)host];
}

// Removes a client for good, in any state, and lets whatever was waiting for it continue. A second
// call for the same host does nothing.
void NetworkManager::dropClient(int host, const char* why)
{
    if (host <= 0 || host >= (int)m_dropped.size() || m_dropped[(size_t)host])
        return;
    // Set before everything else, because the steps below (re-enabling karts, checking the
    // barrier) must already see the client as gone.
    m_dropped[(size_t)host] = true;
    // ENet raises no disconnect event for this call, so handleDisconnection() does not run for the
    // same client afterwards.
    if (m_peers[(size_t)host])
        enet_peer_disconnect_now(m_peers[(size_t)host], 0);
    m_peers[(size_t)host] = nullptr;
    reEnableWhatNoClientLacks();
    const std::string message =
        "Client " + std::to_string(host) + " (" + m_client_names[(size_t)host] + ") " + why;
    switch (m_state)
    {
    case NET_START_BARRIER:
    case NET_RACING:
        // The race goes on for the others: nobody waits for its controls any more, and its karts
        // are no longer driven.
        Log::error("NetworkManager", "%s: the race goes on without its players.", message.c_str());
        // The controls are released before the barrier is checked, since that check can start the
        // race at once.
        releaseKartsOfHost(host);
        if (m_state == NET_START_BARRIER)
            checkKartSelectionDone();
        break;
    case NET_RESULT_BARRIER:
        Log::error("NetworkManager", "%s.", message.c_str());
        checkKartSelectionDone();
        break;
    default:
        Log::error("NetworkManager", "%s.", message.c_str());
        checkKartSelectionDone();
        break;
    }
}

void NetworkManager::releaseKartsOfHost(int host)
{
    World* world = World::m_world;
    if (!world)
        return;
    // As if the client's last control message had every key released: a kart must not drive on,
    // fire or finish by the keys its player held when the machine went away.
    for (unsigned int id : worldKartsOfHost(host))
    {
        // The ids come from the race manager's list or the preset map, not from the world itself,
        // so each is checked against the karts the world really has.
        if (id >= world->getNumKarts())
            continue;
        AbstractKart* kart = world->getKart(id);
        // A kart that is not under a network controller at this moment keeps its controls: it is
        // not being driven by the received keys.
        if (!kart->getController() || !kart->getController()->isNetworkController())
            continue;
        if (NetworkKart* network_kart = dynamic_cast<NetworkKart*>(kart))
            network_kart->setControl(KartControl());
        else
            kart->setControls(KartControl());
    }
}

bool NetworkManager::isKartOfDroppedClient(unsigned int world_kart) const
{
    // Only the server keeps track of dropped clients; on any other machine the answer is false.
    if (m_role != ROLE_SERVER)
        return false;
    for (int h = 1; h < (int)m_dropped.size(); h++)
    {
        if (!m_dropped[(size_t)h])
            continue;
        const std::vector<unsigned int> karts = worldKartsOfHost(h);
        if (std::find(karts.begin(), karts.end(), world_kart) != karts.end())
            return true;
    }
    return false;
}

// Called when the connection needed for the race is lost. In the race the world goes to its race
// over state; outside it a client just becomes idle, so that no barrier keeps waiting for the
// missing server.
void NetworkManager::endRaceForLostPeer(const std::string& message)
{
    Log::error("NetworkManager", "%s", message.c_str());
    World* world = World::m_world;
    if (world && m_state == NET_RACING)
    {
        // The players see why their race stops: the results follow after the usual delay.
        if (RaceGUIBase* gui = world->getRaceGUI())
            gui->addMessage(_("The connection to another machine was lost: the race ends."), nullptr, 5.0f,
                            irr::video::SColor(255, 255, 64, 64), true, false);
        if (m_role == ROLE_SERVER)
        {
            // The remaining clients still get the result of the race.
            world->enterRaceOverState();
            // The m_results_sent flag keeps this to one result per race, even if entering the race
            // over state has already sent it.
            sendRaceResults();
        }
        else
        {
            world->enterRaceOverState();
            // A client without its server has nobody to acknowledge a result, so it skips the
            // result barrier.
            m_state = NET_IDLE;
        }
    }
    else if (m_role == ROLE_CLIENT)
        m_state = NET_IDLE;
}

/** Counts the clients that are neither dropped nor yet counted, and moves on when none is left:
 *  the barriers and the kart selection complete when every remaining client has reported. */
void NetworkManager::checkKartSelectionDone()
{
    if (m_role != ROLE_SERVER)
        return;
    // A client counts as waiting while it is announced, not dropped and not yet marked in
    // m_counted. The same flags serve the selection and both barriers, which is why each phase
    // clears them when it begins.
    int waiting = 0;
    for (int h = 1; h < (int)m_peers.size(); h++)
        if (m_announced[(size_t)h] && !m_dropped[(size_t)h] && !m_counted[(size_t)h])
            waiting++;
    switch (m_state)
    {
    case NET_KART_SELECTION:
    case NET_KART_CONFIRMED:
    {
        // One message from a client is not enough when it has several players. If client 1
        // announces 2 players and client 2 announces 1, expected is 3; after one message from each
        // nobody is waiting but records is 2, so the selection stays open until client 1's second
        // choice arrives. With no clients both sums are 0 and the selection is complete at once.
        int records = 0;
        for (const RemoteKartInfo& k : m_kart_info)
            if (k.getHostId() != m_host_id && !isClientDropped(k.getHostId()))
                records++;
        int expected = 0;
        for (int h = 1; h < (int)m_peers.size(); h++)
            if (m_counted[(size_t)h] && !m_dropped[(size_t)h])
                expected += m_local_player_counts[(size_t)h];
        if (waiting == 0 && records == expected)
            m_state = NET_ALL_KARTS_CHOSEN;
        break;
    }
    case NET_START_BARRIER:
        if (waiting == 0)
        {
            // The state changes first, so the server is already racing when the start message goes
            // out. The message has no fields: its type byte says it all.
            m_state = NET_RACING;
            Log::info("NetworkManager", "Every player has loaded the race: it starts.");
            Message start(Message::MSG_RACE_START);
            start.allocate(0);
            broadcast(start.releasePacket());
        }
        break;
    case NET_RESULT_BARRIER:
        if (waiting == 0)
        {
            // The server is done at this point, and its acknowledgement releases the clients from
            // their own result barrier.
            m_state = NET_IDLE;
            sendRaceResultAck(0);
        }
        break;
    default:
        break;
    }
}

// Reads a client's packet according to the server's state, not the packet's type: a message of
// another type is refused by the message class or simply freed. The local pointer is set to null
// as soon as a message object has taken the packet, so the last lines free only what nobody took.
void NetworkManager::handleMessageAtServer(ENetPacket* packet, ENetPeer* peer)
{
    const int host = hostOf(peer);
    const int type = typeOf(packet);
    // Packets can still arrive from a peer that was refused or dropped; they are freed unread.
    if (host < 0 || isClientDropped(host))
    {
        enet_packet_destroy(packet);
        return;
    }
    try
    {
        switch (m_state)
        {
        case NET_ACCEPTING:
        {
            ConnectMessage m(packet);
            packet = nullptr;
            // Taking a client's lists switches off here every kart and track it lacks: a list
            // that shares nothing with this machine would leave no race to drive.
            const char* lacking = nullptr;
            if (kart_properties_manager && !sharesAny(kart_properties_manager->getAllAvailableKarts(), m.getKarts()))
                lacking = "kart";
            else if (track_manager && !sharesAny(availableTracks(), m.getTracks()))
                lacking = "track";
            if (lacking)
            {
                Log::error("NetworkManager",
                           "Client %d (%s) refused: it lists %zu karts and %zu tracks, and no %s of this machine.",
                           host, m.getId().c_str(), m.getKarts().size(), m.getTracks().size(), lacking);
                refuseClient(host);
                break;
            }
            // A repeated connect message replaces the name and the lists but does not count the
            // client twice.
            if (!m_announced[(size_t)host])
                m_num_clients++;
            m_announced[(size_t)host] = true;
            m_client_names[(size_t)host] = m.getId();
            m_client_karts[(size_t)host] = m.getKarts();
            m_client_tracks[(size_t)host] = m.getTracks();
            // The idents switched off because of this client are remembered, so that
            // reEnableWhatNoClientLacks() can bring them back if it leaves.
            if (track_manager)
                for (const std::string& t : track_manager->setUnavailableTracks(m.getTracks()))
                    m_lan_disabled_tracks.push_back(t);
            if (kart_properties_manager)
                for (const std::string& k : kart_properties_manager->setUnavailableKarts(m.getKarts()))
                    m_lan_disabled_karts.push_back(k);
            break;
        }
        case NET_KART_SELECTION:
        case NET_KART_CONFIRMED:
        {
            CharacterSelectedMessage m(packet);
            packet = nullptr;
            RemoteKartInfo info = m.getKartInfo();
            // The host id comes from the connection and overwrites whatever the packet held, so a
            // client can only choose for its own players.
            info.setHostId(host);
            if (!isKartOnEveryClient(info.getKartName()))
            {
                // Confirmed to the chooser alone, as taken by the server: it chooses again, and
                // no other machine hears of a kart it may not have.
                Log::warn("NetworkManager", "Client %d chose kart '%s', which not every player has: refused.",
                          host, info.getKartName().c_str());
                // Host id 0 differs from the chooser's own id, and that difference is what the
                // client reads as a refusal. It is flushed at once because sendToHost() only
                // queues.
                CharacterConfirmMessage refusal(info.getKartName(), 0);
                sendToHost(host, refusal.releasePacket());
                if (m_host)
                    enet_host_flush(m_host);
                break;
            }
            // The first choice fixes how many players this client brings. It is counted even if
            // the kart is refused just below; the selection still cannot complete then, because
            // the missing record keeps records under expected.
            if (!m_counted[(size_t)host])
            {
                m_counted[(size_t)host] = true;
                m_local_player_counts[(size_t)host] = m.getNumLocalPlayers();
                m_players_reported += m.getNumLocalPlayers();
            }
            else if (m.getNumLocalPlayers() != m_local_player_counts[(size_t)host])
            {
                Log::warn("NetworkManager", "Client %d changed its number of players: choice refused.", host);
                break;
            }
            // The kart becomes taken here. One that another player (of this machine or a client)
            // has already is refused: the chooser alone hears whose it is, as every other machine
            // heard of it when it was taken, and chooses again; the server keeps no record of it,
            // so the selection never completes with two players on one kart.
            if (kart_properties_manager &&
                !kart_properties_manager->testAndSetKart(kart_properties_manager->getKartId(info.getKartName())))
            {
                // Finds who has the kart. If it is this same player, the choice is a repetition
                // and is confirmed again instead of being refused.
                const auto holder = std::find_if(m_kart_info.begin(), m_kart_info.end(),
                                                 [&](const RemoteKartInfo& k)
                                                 { return k.getKartName() == info.getKartName(); });
                const bool own = holder != m_kart_info.end() && holder->getHostId() == host &&
                                 holder->getLocalPlayerId() == info.getLocalPlayerId();
                if (!own)
                {
                    // The server's own players are not in m_kart_info during the selection, since
                    // sendCharacterSelected() only marks their karts as taken. A taken kart
                    // without a record is therefore reported as host 0's.
                    const int holder_host = holder != m_kart_info.end() ? holder->getHostId() : 0;
                    Log::warn("NetworkManager", "Client %d chose kart '%s', which host %d has: refused.", host,
                              info.getKartName().c_str(), holder_host);
                    CharacterConfirmMessage refusal(info.getKartName(), holder_host);
                    sendToHost(host, refusal.releasePacket());
                    if (m_host)
                        enet_host_flush(m_host);
                    break;
                }
            }
            // A player choosing again (after a conflict) replaces its earlier choice.
            auto same = std::find_if(m_kart_info.begin(), m_kart_info.end(),
                                     [&](const RemoteKartInfo& k) {
                                         return k.getHostId() == host &&
                                                k.getLocalPlayerId() == info.getLocalPlayerId();
                                     });
            // There is one record per host and local player. A second record for the same player
            // would push records past expected, and the selection could not complete.
            if (same != m_kart_info.end())
                *same = info;
            else
                m_kart_info.push_back(info);
            // One broadcast does two jobs: the chooser reads it as its confirmation, the other
            // clients as news that the kart is taken.
            CharacterConfirmMessage confirm(info.getKartName(), host);
            broadcast(confirm.releasePacket());
            checkKartSelectionDone();
            break;
        }
        case NET_START_BARRIER:
            // The type byte is the whole message, so no message object is built and the packet is
            // freed at the end. A second report from the same client is ignored.
            if (type == Message::MSG_WORLD_LOADED && !m_counted[(size_t)host])
            {
                m_counted[(size_t)host] = true;
                checkKartSelectionDone();
            }
            break;
        case NET_RESULT_BARRIER:
            if (type == Message::MSG_RESULT_ACK && !m_counted[(size_t)host])
            {
                ResultAckMessage ack(packet);
                packet = nullptr;
                m_counted[(size_t)host] = true;
                checkKartSelectionDone();
            }
            break;
        default:
            break;
        }
    }
    catch (const MessageError& e)
    {
        packet = nullptr; // the message took it and freed it
        refuse("a client's message", e);
    }
    if (packet)
        enet_packet_destroy(packet);
}

// The client's counterpart, again read by state. Each case moves the client one step along the
// set-up or out of a barrier, and the code waiting for that step polls m_state.
void NetworkManager::handleMessageAtClient(ENetPacket* packet)
{
    const int type = typeOf(packet);
    try
    {
        switch (m_state)
        {
        case NET_AWAIT_KART_LIST:
        {
            KartListMessage m(packet);
            packet = nullptr;
            // The server assigns this machine its number here. Later comparisons rely on it:
            // whether a confirmation is meant for this machine, and which players of the race are
            // its own.
            m_host_id = m.getHostId();
            if (kart_properties_manager)
                kart_properties_manager->setUnavailableKarts(m.getKarts());
            m_state = NET_KART_SELECTION;
            break;
        }
        case NET_KART_SELECTION:
        case NET_AWAIT_CONFIRM:
        case NET_KART_CONFIRMED:
        {
            CharacterConfirmMessage m(packet);
            packet = nullptr;
            if (kart_properties_manager && !kart_properties_manager->getKart(m.getKartName()))
            {
                // Another machine's kart that this one lacks: nothing here to mark as taken.
                Log::warn("NetworkManager", "Ignored the server's confirmation of kart '%s': it is not installed here.",
                          m.getKartName().c_str());
                break;
            }
            // Marks the kart as taken whoever got it, so that a player choosing again picks from
            // what is left.
            if (kart_properties_manager)
                kart_properties_manager->selectKartName(m.getKartName());
            // Confirmations of other karts leave the state alone. For the awaited kart the host id
            // decides: if this machine is host 2, a confirmation naming 2 accepts the choice,
            // while one naming 0 or 1 means it went elsewhere and sends the player back to the
            // selection.
            if (m_state == NET_AWAIT_CONFIRM && m.getKartName() == m_kart_to_confirm)
                m_state = m.getHostId() == m_host_id ? NET_KART_CONFIRMED : NET_KART_SELECTION;
            break;
        }
        case NET_AWAIT_RACE_INFO:
            if (type == Message::MSG_KART_CONFIRM)
                break; // a late confirmation of another machine's kart
            try
            {
                // The message takes the packet even when it refuses it, and the inner handler
                // below does not reset the pointer, so it must be null before the constructor
                // runs. Otherwise the packet would be freed a second time at the end.
                ENetPacket* taken = packet;
                packet = nullptr;
                RaceInfoMessage m(taken);
                // The players this machine announced with its kart choices must be the ones the
                // race seats for it.
                const int local = m_num_local_players_sent >= 0
                                      ? m_num_local_players_sent
                                      : race_manager ? (int)race_manager->getNumLocalPlayers() : 0;
                // Applying the information can be refused as well, so the state advances only
                // after it has succeeded.
                m.apply(m_host_id, local);
                m_state = NET_RACE_INFO_RECEIVED;
            }
            catch (const MessageError& e)
            {
                // This machine cannot build that race: the server hears it now instead of waiting
                // for a world that will never load.
                leaveServer(std::string("The race cannot start: the server's race information was refused (") +
                                e.what() + ").",
                            DISCONNECT_CANNOT_RACE);
            }
            break;
        case NET_START_BARRIER:
            if (type == Message::MSG_RACE_START)
                m_state = NET_RACING;
            break;
        case NET_RESULT_BARRIER:
            if (type == Message::MSG_RESULT_ACK)
            {
                ResultAckMessage ack(packet);
                packet = nullptr;
                // This is the state change that finishResultBarrier() waits for on a client.
                m_state = NET_RESULT_ACKNOWLEDGED;
            }
            break;
        default:
            std::printf("received unknown message: type %d\n", type);
            break;
        }
    }
    catch (const MessageError& e)
    {
        packet = nullptr;
        refuse("the server's message", e);
    }
    if (packet)
        enet_packet_destroy(packet);
}

// ---- sending ----

void NetworkManager::sendToServer(ENetPacket* packet)
{
    // Consumes the packet in every case: ENet owns it once it is queued, and it is destroyed here
    // when there is no connection or the send fails. The flush sends it now, without waiting for
    // the next service call.
    if (!m_server || !m_host)
    {
        enet_packet_destroy(packet);
        return;
    }
    if (enet_peer_send(m_server, 0, packet) != 0)
        enet_packet_destroy(packet);
    enet_host_flush(m_host);
}

void NetworkManager::broadcast(ENetPacket* packet)
{
    if (!m_host)
    {
        enet_packet_destroy(packet);
        return;
    }
    // Only to the clients of this race: a peer that is connecting or was given up gets nothing.
    bool sent = false;
    // All peers share the same packet, which ENet reference counts and frees after the last one.
    // It may be destroyed here only if not a single send succeeded.
    for (size_t h = 1; h < m_peers.size(); h++)
        if (m_peers[h] && !m_dropped[h] && enet_peer_send(m_peers[h], 0, packet) == 0)
            sent = true;
    if (!sent)
        enet_packet_destroy(packet);
    enet_host_flush(m_host);
}

// Consumes the packet like the other senders but does not flush, so several can be queued for
// different hosts and sent together; the caller flushes.
void NetworkManager::sendToHost(int host, ENetPacket* packet)
{
    if (!m_host || host <= 0 || host >= (int)m_peers.size() || !m_peers[(size_t)host] ||
        enet_peer_send(m_peers[(size_t)host], 0, packet) != 0)
        enet_packet_destroy(packet);
}

// ---- set-up ----

void NetworkManager::sendConnectMessage()
{
    if (m_role != ROLE_CLIENT)
        return;
    ConnectMessage m;
    sendToServer(m.releasePacket());
}

// Opens the kart selection. The server tells each client its host id and the karts to choose from,
// then clears what an earlier selection left behind; a client only starts waiting for that list.
void NetworkManager::initCharacterDataStructures()
{
    if (m_role == ROLE_CLIENT)
    {
        m_state = NET_AWAIT_KART_LIST;
        return;
    }
    if (m_role == ROLE_SERVER)
    {
        const std::vector<std::string> karts = kart_properties_manager
                                                   ? kart_properties_manager->getAllAvailableKarts()
                                                   : std::vector<std::string>();
        for (int h = 1; h < (int)m_peers.size(); h++)
            if (m_announced[(size_t)h] && !m_dropped[(size_t)h])
            {
                KartListMessage m(h, karts);
                sendToHost(h, m.releasePacket());
            }
        if (m_host)
            enet_host_flush(m_host);
    }
    // Host-indexed lists are sized by the next host id, not by the number of clients: a client
    // that left before keeps its number.
    const size_t hosts = std::max<size_t>(m_peers.size(), 1);
    m_local_player_counts.assign(hosts, -1);
    m_local_player_counts[0] = race_manager ? (int)race_manager->getNumLocalPlayers() : 0;
    m_counted.assign(hosts, false);
    m_kart_info.clear();
    m_players_reported = 0;
    m_barrier_count = 0;
    m_state = NET_KART_SELECTION;
    // Without clients there is nothing to wait for, and this call completes the server's selection
    // immediately.
    checkKartSelectionDone();
}

void NetworkManager::sendCharacterSelected(int player_id)
{
    if (m_role == ROLE_NONE || !race_manager || player_id < 0 ||
        player_id >= (int)race_manager->getNumLocalPlayers())
        return;
    // The local player number is written into the copy that is sent, because the server tells a
    // client's players apart by it when a choice is repeated or replaced.
    RemoteKartInfo info = race_manager->getLocalKartInfo((unsigned int)player_id);
    info.setLocalPlayerId(player_id);
    if (m_role == ROLE_SERVER)
    {
        // The server's own player: its kart is taken here and on every client, so that no
        // client's player gets it as well.
        const std::string& kart = info.getKartName();
        if (kart_properties_manager && kart_properties_manager->getKart(kart))
            kart_properties_manager->selectKartName(kart);
        CharacterConfirmMessage confirm(kart, 0);
        broadcast(confirm.releasePacket());
        return;
    }
    sendCharacterSelected(info, (int)race_manager->getNumLocalPlayers());
}

void NetworkManager::sendCharacterSelected(const RemoteKartInfo& choice, int num_local_players)
{
    if (m_role != ROLE_CLIENT)
        return;
    CharacterSelectedMessage m(choice, num_local_players);
    // The kart's name must be remembered before the answer can arrive, since the answer is matched
    // by name. There is room for one name, so choose for one player at a time and wait for the
    // result before the next.
    m_kart_to_confirm = choice.getKartName();
    m_num_local_players_sent = num_local_players;
    m_state = NET_AWAIT_CONFIRM;
    sendToServer(m.releasePacket());
}

void NetworkManager::waitForRaceInformation()
{
    // Call this before the next event is serviced. In the earlier states the client reads each
    // packet as a kart confirmation, so race information arriving then would be refused.
    m_state = NET_AWAIT_RACE_INFO;
}

void NetworkManager::setupPlayerKartInfo()
{
    // With a network manager the players of all machines are numbered together; without one, the
    // local players are numbered from 0 in their own order.
    if (network_manager)
    {
        network_manager->numberPlayers();
        return;
    }
    if (!race_manager)
        return;
    const unsigned int n = race_manager->getNumLocalPlayers();
    race_manager->setNumPlayers((int)n);
    for (unsigned int i = 0; i < n; i++)
    {
        RemoteKartInfo info = race_manager->getLocalKartInfo(i);
        info.setGlobalPlayerId((int)i);
        race_manager->setPlayerKart(i, info);
    }
}

void NetworkManager::numberPlayers()
{
    // Entries of this machine are removed and added afresh from the race manager below, so calling
    // this twice does not seat them twice. Players of dropped clients lose their seats here.
    m_kart_info.erase(std::remove_if(m_kart_info.begin(), m_kart_info.end(),
                                     [&](const RemoteKartInfo& k) {
                                         return k.getHostId() == m_host_id || isClientDropped(k.getHostId());
                                     }),
                      m_kart_info.end());
    const unsigned int local = race_manager ? race_manager->getNumLocalPlayers() : 0;
    for (unsigned int i = 0; i < local; i++)
    {
        RemoteKartInfo info = race_manager->getLocalKartInfo(i);
        info.setHostId(m_host_id);
        info.setLocalPlayerId((int)i);
        m_kart_info.push_back(info);
    }
    // The sorted position becomes the global player id, so this order decides which player gets
    // which kart slot.
    std::stable_sort(m_kart_info.begin(), m_kart_info.end());
    if (race_manager)
        race_manager->setNumPlayers((int)m_kart_info.size());
    for (size_t i = 0; i < m_kart_info.size(); i++)
    {
        m_kart_info[i].setGlobalPlayerId((int)i);
        if (race_manager)
            race_manager->setPlayerKart((unsigned int)i, m_kart_info[i]);
    }
    if (m_local_player_counts.empty())
        m_local_player_counts.assign(1, (int)local);
    // The server's own count is refreshed from the race manager, while a client keeps the value it
    // has.
    m_local_player_counts[0] = m_role == ROLE_CLIENT ? m_local_player_counts[0] : (int)local;
    m_first_kart_index.assign(m_local_player_counts.size(), 0);
    // A running sum of the players on the hosts before each one. Counts of 2, 1, -1 and 1 give the
    // first indices 0, 2, 3 and 3: the unknown count adds nothing.
    for (size_t h = 1; h < m_first_kart_index.size(); h++)
        m_first_kart_index[h] = m_first_kart_index[h - 1] + std::max(0, m_local_player_counts[h - 1]);
    // Preset kart ids belong to the previous numbering. With the map empty, worldKartsOfHost()
    // looks the karts up by global id.
    m_kart_map.clear();
}

void NetworkManager::sendRaceInformationToClients()
{
    // The order matters: the players are numbered first, then the random kart list is computed,
    // and only then is the race information built, so that it describes the finished line-up.
    numberPlayers();
    if (race_manager)
        race_manager->computeRandomKartList();
    if (m_role == ROLE_SERVER && race_manager)
    {
        RaceInfoMessage m(m_kart_info);
        broadcast(m.releasePacket());
    }
    beginReadySetGoBarrier();
}

// ---- race ----

void NetworkManager::worldLoaded()
{
    // Tells the server that this client is ready and then waits for its start message. The server
    // has its own way into the barrier, through sendRaceInformationToClients().
    if (m_role != ROLE_CLIENT)
        return;
    Message m(Message::MSG_WORLD_LOADED);
    m.allocate(0);
    sendToServer(m.releasePacket());
    m_state = NET_START_BARRIER;
    m_barrier_start = nowMs();
    m_messages_received = 0;
}

void NetworkManager::beginReadySetGoBarrier()
{
    m_state = NET_START_BARRIER;
    m_barrier_start = nowMs();
    m_barrier_count = 0;
    m_results_sent = false;
    m_messages_received = 0;
    // The flags still hold the kart selection's reports and are reused for this barrier, so they
    // have to be cleared before anything is checked.
    std::fill(m_counted.begin(), m_counted.end(), false);
    // With nobody to wait for, the race starts straight away and no start message is needed.
    if (m_role != ROLE_SERVER || m_num_clients <= 0)
    {
        m_state = NET_RACING;
        return;
    }
    // Clients may have been dropped since they were counted. If none is left to wait for, the
    // barrier completes here and not at its deadline.
    checkKartSelectionDone();
}

void NetworkManager::sendUpdates()
{
    if (m_role == ROLE_SERVER)
    {
        if (!race_state || m_num_clients <= 0)
            return;
        // The shared race state writes the current frame into a new packet, and releasePacket()
        // gives that packet to broadcast(), leaving the object free for the next frame.
        race_state->serialise();
        broadcast(race_state->releasePacket());
    }
    else if (m_role == ROLE_CLIENT)
    {
        if (m_state != NET_RACING)
            return;
        KartControlMessage m;
        sendToServer(m.releasePacket());
    }
}

void NetworkManager::sendControls(const std::vector<KartControl>& controls)
{
    // Sends the given control records, whereas sendUpdates() lets the message gather them itself.
    KartControlMessage m(controls);
    sendToServer(m.releasePacket());
}

std::vector<unsigned int> NetworkManager::worldKartsOfHost(int host) const
{
    // A preset list for the host wins over the search below, and numberPlayers() empties that map.
    auto set = m_kart_map.find(host);
    if (set != m_kart_map.end())
        return set->second;
    std::vector<unsigned int> ids;
    if (!race_manager)
        return ids;
    // The host's players in local order, each found in the world by its global id.
    std::vector<RemoteKartInfo> players;
    for (const RemoteKartInfo& k : race_manager->getPlayers())
        if (k.getHostId() == host)
            players.push_back(k);
    // Sorted so that the ids come out in the same order as the host's players. The list is passed
    // to the control message together with the packet, so its order ties the karts to the records.
    std::stable_sort(players.begin(), players.end());
    for (const RemoteKartInfo& p : players)
        for (unsigned int i = 0; i < race_manager->getKartStatus().size(); i++)
            if (race_manager->getKartType(i) != RaceManager::KT_AI &&
                race_manager->getKartGlobalPlayerId(i) == p.getGlobalPlayerId())
            {
                ids.push_back(i);
                break;
            }
    return ids;
}

bool NetworkManager::pumpWhileWaiting()
{
    // Once the window has been closed the answer stays false, so every later wait gives up at once
    // too.
    if (m_window_closed)
        return false;
    if (!m_wait_pump)
        return true;
    const int64_t now = nowMs();
    // The callback runs at most about once in 30 ms. The race exchange polls every 5 ms, so
    // roughly one turn in six reaches it and the wait stays responsive to packets.
    if (now - m_last_pump_ms < 30)
        return true;
    m_last_pump_ms = now;
    if (!m_wait_pump())
    {
        Log::info("NetworkManager", "The window was closed while waiting for the other players.");
        m_window_closed = true;
        return false;
    }
    return true;
}

// Holds the frame until the other side's data is there, which keeps the machines in step. It
// returns as soon as nothing is missing and leaves further packets queued in ENet for the next
// call. It also returns on a timeout, an ENet error, a closed window or the end of the race.
void NetworkManager::receiveUpdates()
{
    if (m_role == ROLE_NONE || !m_host || m_state != NET_RACING)
        return;
    // Server: one control message from every remaining client; client: one race state.
    std::vector<bool> got(m_role == ROLE_SERVER ? m_peers.size() : 1, false);
    auto missing = [&]()
    {
        // Worked out again on every turn, so a client dropped during the wait is no longer waited
        // for.
        if (m_role == ROLE_CLIENT)
            return got[0] ? 0 : 1;
        int n = 0;
        for (size_t h = 1; h < m_peers.size(); h++)
            if (m_announced[h] && !m_dropped[h] && !got[h])
                n++;
        return n;
    };
    const int64_t start = nowMs();
    const int64_t deadline = start + PEER_TIMEOUT_MS;
    bool announced = false;
    while (m_state == NET_RACING && missing() > 0)
    {
        if (!pumpWhileWaiting())
            return;
        if (!announced && nowMs() - start >= 500)
        {
            // A wait this long is unusual on a LAN: say what the window is waiting for.
            announced = true;
            if (m_role == ROLE_SERVER)
                Log::info("NetworkManager", "Waiting for the kart controls of %d client(s).", missing());
            else
                Log::info("NetworkManager", "Waiting for the server's race state.");
        }
        if (nowMs() >= deadline)
        {
            if (m_role == ROLE_SERVER)
            {
                // All silent clients are dropped together and the server's frame goes on without
                // them. A client has only the server to wait for, so for it the same silence ends
                // the race.
                for (size_t h = 1; h < m_peers.size(); h++)
                    if (m_announced[h] && !m_dropped[h] && !got[h])
                        dropClient((int)h, "sent no kart controls for 5 s");
            }
            else
                endRaceForLostPeer("The server sent no race state for 5 s: the race ends.");
            return;
        }
        ENetEvent event;
        const int r = enet_host_service(m_host, &event, POLL_MS);
        if (r < 0)
        {
            std::fprintf(stderr, m_role == ROLE_SERVER
                                     ? "Error while waiting for client control - chaos will reign.\n"
                                     : "Error while waiting for server update - chaos will reign.\n");
            // The frame continues with the controls or race state it already has, and the next
            // call tries again.
            return;
        }
        if (r == 0)
            continue;
        if (event.type == ENET_EVENT_TYPE_CONNECT)
        {
            std::fprintf(stderr, "unexpected message, ignored.\n");
            // In this state the connection is refused and m_peers does not grow, so the list of
            // received hosts, sized at the start, still covers every index.
            handleNewConnection(event.peer);
            continue;
        }
        if (event.type == ENET_EVENT_TYPE_DISCONNECT)
        {
            // This can end the race on a client or drop a client on the server. Both are noticed
            // by the loop condition on the next turn.
            handleDisconnection(event.peer, event.data);
            continue;
        }
        if (event.type != ENET_EVENT_TYPE_RECEIVE)
            continue;
        ENetPacket* packet = event.packet;
        try
        {
            if (m_role == ROLE_SERVER)
            {
                const int host = hostOf(event.peer);
                // A packet of another type, such as a late report from the start barrier, is freed
                // without counting as the client's controls for this frame.
                if (host < 0 || m_dropped[(size_t)host] || typeOf(packet) != Message::MSG_KART_CONTROL)
                {
                    enet_packet_destroy(packet);
                    continue;
                }
                // Marked before the message is read, so a packet that is then refused still ends
                // the wait for this client and does not run into the timeout.
                got[(size_t)host] = true;
                KartControlMessage m(packet, worldKartsOfHost(host));
                m_messages_received++;
            }
            else
            {
                got[0] = true;
                // True means the race result has arrived: the race is over, and no further state
                // is expected.
                if (handleRacePacketAtClient(packet))
                    return;
            }
        }
        catch (const MessageError& e)
        {
            refuse(m_role == ROLE_SERVER ? "a client's kart controls" : "the server's race state", e);
        }
    }
}

bool NetworkManager::handleRacePacketAtClient(ENetPacket* packet)
{
    if (typeOf(packet) == Message::MSG_RACE_RESULT)
    {
        // The number of karts in the world goes to the message along with the packet; without a
        // world it is 0.
        const unsigned int karts = World::m_world ? World::m_world->getNumKarts() : 0;
        RaceResultMessage m(packet, karts);
        m.apply();
        // The state leaves NET_RACING before the world is told that the race is over. The barrier
        // is then entered before the acknowledgement goes out, so the client is ready for the
        // server's answer.
        m_state = NET_RESULT_RECEIVED;
        if (World::m_world)
            World::m_world->enterRaceOverState();
        beginRaceResultBarrier();
        sendRaceResultAck(0);
        return true;
    }
    // The race state takes ownership of the packet, also when it refuses it; without a race state
    // the packet has to be freed here.
    if (race_state)
        race_state->receive(packet);
    else
        enet_packet_destroy(packet);
    m_messages_received++;
    return false;
}

void NetworkManager::handlePacketFromServer(ENetPacket* packet)
{
    if (m_role != ROLE_CLIENT)
    {
        enet_packet_destroy(packet);
        return;
    }
    // Sorts a packet by state, as the event loops do: set-up and barrier packets go to the set-up
    // handler, race packets to the race handler.
    if (m_state != NET_RACING)
    {
        handleMessageAtClient(packet);
        return;
    }
    try
    {
        handleRacePacketAtClient(packet);
    }
    catch (const MessageError& e)
    {
        refuse("the server's race state", e);
    }
}

void NetworkManager::sendRaceResults()
{
    // Several paths can reach the end of a race. The flag lets the first one through and is
    // cleared again by beginReadySetGoBarrier() for the next race.
    if (m_role != ROLE_SERVER || m_results_sent)
        return;
    m_results_sent = true;
    if (m_num_clients > 0)
    {
        RaceResultMessage m;
        broadcast(m.releasePacket());
    }
    beginRaceResultBarrier();
}

void NetworkManager::beginRaceResultBarrier()
{
    m_state = NET_RESULT_BARRIER;
    m_barrier_start = nowMs();
    // A client just waits for the server's acknowledgement. The server collects one from each
    // client, goes idle at once if it has none, and checks immediately in case all of them have
    // been dropped.
    if (m_role == ROLE_SERVER)
    {
        m_barrier_count = 0;
        std::fill(m_counted.begin(), m_counted.end(), false);
        if (m_num_clients <= 0)
            m_state = NET_IDLE;
        else
            checkKartSelectionDone();
    }
}

// The same message goes both ways: a client uses it to say that it has the result, and the server
// broadcasts it once all have said so, which ends the clients' barrier.
void NetworkManager::sendRaceResultAck(char value)
{
    ResultAckMessage m(value);
    if (m_role == ROLE_CLIENT)
        sendToServer(m.releasePacket());
    else
        broadcast(m.releasePacket());
}

void NetworkManager::finishResultBarrier()
{
    if (m_role == ROLE_NONE || !m_host)
        return;
    // Leaving NET_RESULT_BARRIER is the sign for both roles: the server goes idle and the client
    // to acknowledged. The time limit runs from this call, not from the start of the barrier.
    const bool done = pollUntil([&] { return m_state != NET_RESULT_BARRIER; }, PEER_TIMEOUT_MS);
    if (!done && m_role == ROLE_SERVER)
    {
        for (size_t h = 1; h < m_peers.size(); h++)
            if (m_announced[h] && !m_dropped[h] && !m_counted[h])
                dropClient((int)h, "did not acknowledge the race result");
    }
    else if (!done)
        Log::warn("NetworkManager", "The server did not acknowledge the race result.");
    // Let ENet deliver what is still queued (the server's acknowledgement) before the host goes.
    if (m_host)
        enet_host_flush(m_host);
}

// Services events until the condition holds, testing it after each one. It gives up when the time
// is over, networking has been disabled or the window is closed, and then returns the condition's
// last value, so a success at the very end is not lost.
template <class Done> bool NetworkManager::pollUntil(Done done, int timeout_ms)
{
    const int64_t deadline = nowMs() + timeout_ms;
    while (!done())
    {
        if (m_role == ROLE_NONE || !m_host || nowMs() >= deadline || !pumpWhileWaiting())
            return done();
        serviceOnce(10);
    }
    return true;
}

// Goes through the whole set-up without menus by blocking on one state after another. Returns
// false with the reason logged when a step fails, and true at once when there is no network role.
bool NetworkManager::runCommandLineSetup()
{
    if (m_role == ROLE_NONE || !m_host)
        return true;
    const int wait_ms = 60000;
    if (m_role == ROLE_SERVER)
    {
        // A race that the race information cannot carry, or no client could race, is refused
        // before anyone joins.
        try
        {
            if (race_manager)
                RaceInfoMessage::checkSendable(RaceInfoMessage::fromRaceManager({}));
        }
        catch (const MessageError& e)
        {
            Log::error("NetworkManager", "This race cannot be raced on a LAN: %s.", e.what());
            return false;
        }
        // Clients join until one has announced itself and no one else connected for a second.
        Log::info("NetworkManager", "Waiting for clients on port %d.", getPort());
        if (!pollUntil([&] { return m_num_clients > 0; }, wait_ms))
        {
            Log::error("NetworkManager", "No client joined within %d s.", wait_ms / 1000);
            return false;
        }
        size_t known = m_peers.size();
        // Each change in the number of peers restarts the quiet second: if someone connects after
        // 0.6 s, the wait lasts until at least 1.6 s. Clients started at about the same time
        // therefore get into the same race.
        int64_t quiet_since = nowMs();
        while (nowMs() - quiet_since < 1000)
        {
            serviceOnce(10);
            if (m_peers.size() != known)
            {
                known = m_peers.size();
                quiet_since = nowMs();
            }
        }
        // Every connected client must have announced itself before the kart lists go out.
        const bool announced = pollUntil(
            [&]
            {
                // Looks at connected peers only; a client that left or was refused does not hold
                // up the set-up.
                for (size_t h = 1; h < m_peers.size(); h++)
                    if (m_peers[h] && !m_announced[h] && !m_dropped[h])
                        return false;
                return true;
            },
            PEER_TIMEOUT_MS);
        if (!announced)
            for (size_t h = 1; h < m_peers.size(); h++)
                if (m_peers[h] && !m_announced[h])
                    dropClient((int)h, "never announced itself");
        initCharacterDataStructures();
        // This machine's players keep the karts of the command line: every client hears of them
        // right after its kart list, before it can choose.
        for (int p = 0; race_manager && p < (int)race_manager->getNumLocalPlayers(); p++)
            sendCharacterSelected(p);
        if (!pollUntil([&] { return m_state == NET_ALL_KARTS_CHOSEN; }, wait_ms))
        {
            Log::error("NetworkManager", "The clients did not choose their karts within %d s.",
                       wait_ms / 1000);
            return false;
        }
        sendRaceInformationToClients();
        Log::info("NetworkManager", "%d client(s) in the race.", m_num_clients);
        return true;
    }

    // The server accepts the connect message only while it is still accepting, so it is sent
    // first, before the client starts to wait for its kart list.
    sendConnectMessage();
    initCharacterDataStructures();
    // A server that refuses this machine or goes away ends each wait at once (the reason is in
    // the log already).
    const auto gone = [&] { return m_role == ROLE_NONE || !m_leave_reason.empty(); };
    // The second test of gone() is needed because being refused also ends the poll, with a true
    // result that does not mean success.
    if (!pollUntil([&] { return m_state == NET_KART_SELECTION || gone(); }, wait_ms) || gone())
    {
        if (!gone())
            Log::error("NetworkManager", "The server sent no kart list within %d s.", wait_ms / 1000);
        return false;
    }
    for (int p = 0; race_manager && p < (int)race_manager->getNumLocalPlayers(); p++)
    {
        // A kart that went to another machine, or that not every machine has, is marked as
        // taken here: the player then takes the first kart still free.
        for (int attempt = 0;; attempt++)
        {
            sendCharacterSelected(p);
            if (!pollUntil([&] { return m_state != NET_AWAIT_CONFIRM || gone(); }, wait_ms) || gone())
            {
                if (!gone())
                    Log::error("NetworkManager", "The server did not confirm the kart choice within %d s.",
                               wait_ms / 1000);
                return false;
            }
            if (m_state == NET_KART_CONFIRMED)
                break;
            std::string next;
            // The refused kart was marked as taken when the answer came in, so this search passes
            // over it and finds the first one still free.
            if (kart_properties_manager)
                for (const std::string& ident : kart_properties_manager->getAllAvailableKarts())
                    if (kart_properties_manager->kartAvailable(kart_properties_manager->getKartId(ident)))
                    {
                        next = ident;
                        break;
                    }
            // Attempts count from 0, so a player makes at most 21 choices before the set-up is
            // abandoned.
            if (next.empty() || attempt >= 20)
            {
                Log::error("NetworkManager", "No kart left for player %d: kart '%s' was refused.", p,
                           m_kart_to_confirm.c_str());
                return false;
            }
            Log::warn("NetworkManager", "Kart '%s' was refused; player %d takes '%s'.", m_kart_to_confirm.c_str(),
                      p, next.c_str());
            // Stored as the player's choice, because sendCharacterSelected() reads it from the
            // race manager at the start of the next attempt.
            race_manager->setLocalKartInfo((unsigned int)p, next);
        }
    }
    waitForRaceInformation();
    // The state is tested as well, since a refusal of the race information ends the wait through
    // gone() after the client has left the server.
    if (!pollUntil([&] { return m_state == NET_RACE_INFO_RECEIVED || gone(); }, wait_ms) ||
        m_state != NET_RACE_INFO_RECEIVED)
    {
        if (!gone())
            Log::error("NetworkManager", "No race information from the server within %d s.", wait_ms / 1000);
        return false;
    }
    // The players as the server numbered them; this machine's host id marks its own.
    m_kart_info = race_manager->getPlayers();
    return true;
}
