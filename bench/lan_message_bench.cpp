// Reading a LAN kart choice whose player name is a megabyte (any connected client can send one),
// against the bare work of taking the name's bytes out of the packet and widening them.
#include "network/setup_messages.hpp"

#include <benchmark/benchmark.h>
#include <enet/enet.h>

#include <chrono>
#include <cstring>
#include <string>
#include <vector>

namespace
{
/** A kart choice of local player 0 of 1, kart "k", with a name of `length` bytes 0xE4. */
std::vector<unsigned char> kartChoice(size_t length)
{
    std::vector<unsigned char> bytes = {2, 0, 'k', 0};
    bytes.insert(bytes.end(), length, 0xE4);
    bytes.push_back(0);
    bytes.push_back(1);
    return bytes;
}

/** The game's reader: the packet into a kart choice. Returns the name's length. */
size_t gameRead(const std::vector<unsigned char>& bytes)
{
    ENetPacket* packet = enet_packet_create(bytes.data(), bytes.size(), ENET_PACKET_FLAG_RELIABLE);
    CharacterSelectedMessage m(packet);
    return m.getKartInfo().getPlayerName().size();
}

/** The same bytes copied into a packet, the name found and widened one byte per character. */
size_t bareRead(const std::vector<unsigned char>& bytes)
{
    ENetPacket* packet = enet_packet_create(bytes.data(), bytes.size(), ENET_PACKET_FLAG_RELIABLE);
    const unsigned char* name = packet->data + 4;
    const size_t length = std::strlen(reinterpret_cast<const char*>(name));
    std::wstring wide(length, L'\0');
    for (size_t i = 0; i < length; i++)
        wide[i] = name[i];
    benchmark::DoNotOptimize(wide.data());
    enet_packet_destroy(packet);
    return wide.size();
}
} // namespace

/** The game's reader and the bare work in turn, one packet each (the side that starts changes
 *  every time). Reports each side's time per packet, their ratio and the name lengths read. */
static void BM_LanKartChoiceMegabyteNameAlternatingWithBare(benchmark::State& state)
{
    using Clock = std::chrono::steady_clock;
    const std::vector<unsigned char> bytes = kartChoice(size_t(1) << 20);
    double game_s = 0.0, bare_s = 0.0;
    size_t game_length = 0, bare_length = 0;
    bool game_first = true;
    const auto game = [&]
    {
        const Clock::time_point start = Clock::now();
        game_length = gameRead(bytes);
        game_s += std::chrono::duration<double>(Clock::now() - start).count();
    };
    const auto bare = [&]
    {
        const Clock::time_point start = Clock::now();
        bare_length = bareRead(bytes);
        bare_s += std::chrono::duration<double>(Clock::now() - start).count();
    };
    for (auto _ : state)
    {
        if (game_first)
            game(), bare();
        else
            bare(), game();
        game_first = !game_first;
    }
    const double packets = double(state.iterations());
    state.counters["game_ms"] = 1e3 * game_s / packets;
    state.counters["bare_ms"] = 1e3 * bare_s / packets;
    state.counters["game_over_bare"] = bare_s > 0.0 ? game_s / bare_s : 0.0;
    state.counters["game_name_length"] = (double)game_length;
    state.counters["bare_name_length"] = (double)bare_length;
}
BENCHMARK(BM_LanKartChoiceMegabyteNameAlternatingWithBare)->Unit(benchmark::kMillisecond);
