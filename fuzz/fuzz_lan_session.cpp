// Fuzz target: a whole LAN session seen by one client. The input is a sequence of server packets
// (each a 2-byte big-endian length and that many bytes), fed in order to a client that takes
// the steps the game takes between them: it chooses its kart when the kart list came, waits for
// the race once its kart is confirmed and reports its world loaded once the race came. Connect
// answers, confirmations, race information, race states and results may come in any order and
// with any content; each must end in a message, never a crash.
#include "fuzz/fuzz_game_folder.hpp"
#include "fuzz/fuzz_target.hpp"

#include "config/qvr_config.hpp"
#include "graphics/material_manager.hpp"
#include "karts/kart_properties_manager.hpp"
#include "network/network_manager.hpp"
#include "network/race_state.hpp"
#include "race/race_manager.hpp"
#include "tracks/track_manager.hpp"

#include "network/net_test_world.hpp"
#include "tests/karts/kart_fixture.hpp"

#include <enet/enet.h>

#include <algorithm>
#include <filesystem>
#include <string>

namespace
{
/** The karts "kart_a" and "kart_b" and the tracks "alpha" and "beta" that the client has, made
 *  once per process in a temporary folder (loading karts for every input would cost more than
 *  the session; what an input marks as taken or unavailable stays, and no check of a session
 *  depends on it). They are the game's managers only while an input runs: the test binary that
 *  replays the corpus has its own. */
struct ClientData
{
    KartPropertiesManager* karts = nullptr;
    TrackManager* tracks = nullptr;
};

const ClientData& clientData()
{
    static const ClientData data = []
    {
        ClientData d;
        const std::string dir = FuzzGameFolder::folder("fuzz_lan_session", "lan_session");
        if (qvr_config == nullptr)
        {
            qvr_config = new QVRConfig();
            qvr_config->load(file_manager->getDataFile("qvr_config.xml"));
        }
        const bool own_materials = material_manager == nullptr;
        if (own_materials)
            material_manager = new MaterialManager();
        KartPropertiesManager* saved_karts = kart_properties_manager;
        TrackManager* saved_tracks = track_manager;
        d.karts = new KartPropertiesManager();
        kart_properties_manager = d.karts;
        for (const char* id : {"kart_a", "kart_b"})
        {
            KartFixture::writeKart(dir + "karts/" + id, "", KartFixture::rootAttributes(id));
            d.karts->loadKart(dir + "karts/" + id);
        }
        d.tracks = new TrackManager();
        track_manager = d.tracks;
        for (const char* id : {"alpha", "beta"})
        {
            std::filesystem::create_directories(dir + "tracks/" + id);
            KartFixture::writeFile(dir + "tracks/" + id + "/track.xml",
                                   std::string("<track name=\"Track ") + id + "\" version=\"6\"/>");
            d.tracks->loadTrack(dir + "tracks/" + id + "/");
        }
        kart_properties_manager = saved_karts;
        track_manager = saved_tracks;
        if (own_materials)
        {
            delete material_manager;
            material_manager = nullptr;
        }
        return d;
    }();
    return data;
}

/** Puts a global back when the input is done. */
template <class T> class Swap
{
public:
    Swap(T*& global, T* value) : m_global(global), m_saved(global) { m_global = value; }
    ~Swap() { m_global = m_saved; }
    Swap(const Swap&) = delete;
    Swap& operator=(const Swap&) = delete;

private:
    T*& m_global;
    T* m_saved;
};
} // namespace

QUAVARO_FUZZ_TARGET(lan_session)
{
    const ClientData& client_data = clientData();
    FuzzTargets::QuietLog quiet(Log::LL_FATAL);
    Swap<KartPropertiesManager> karts(kart_properties_manager, client_data.karts);
    Swap<TrackManager> tracks(track_manager, client_data.tracks);
    RaceManager races;
    Swap<RaceManager> race(race_manager, &races);
    races.setNumLocalPlayers(1);
    races.setLocalKartInfo(0, "kart_a");
    NetTest::KartsWorld world(4);
    world.kart(2)->makeRemote();
    RaceState state(4);
    Swap<RaceState> state_of_race(race_state, &state);

    NetworkManager client;
    client.becomeClient();
    Swap<NetworkManager> manager(network_manager, &client);
    bool chosen = false;
    size_t pos = 0;
    while (pos + 2 <= size && client.getRole() == NetworkManager::ROLE_CLIENT)
    {
        const size_t declared = ((size_t)data[pos] << 8) | data[pos + 1];
        pos += 2;
        const size_t length = std::min(declared, size - pos);
        client.handlePacketFromServer(enet_packet_create(data + pos, length, ENET_PACKET_FLAG_RELIABLE));
        pos += length;
        switch (client.getState())
        {
        case NetworkManager::NET_KART_SELECTION:
            if (!chosen)
                client.sendCharacterSelected(0);
            chosen = true;
            break;
        case NetworkManager::NET_KART_CONFIRMED:
            client.waitForRaceInformation();
            break;
        case NetworkManager::NET_RACE_INFO_RECEIVED:
            client.worldLoaded();
            break;
        default:
            break;
        }
    }
    return 0;
}
