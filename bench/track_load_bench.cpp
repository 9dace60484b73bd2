// Benchmark of loading the largest shipped track for a race (scene, main model, objects, sky,
// physics, items) and cleaning it up again, with the peak memory the load reaches.
#include "bench_game.hpp"
#include "config/qvr_config.hpp"
#include "graphics/irr_driver.hpp"
#include "graphics/material_manager.hpp"
#include "io/file_manager.hpp"
#include "io/xml_node.hpp"
#include "physics/physics.hpp"
#include "physics/triangle_mesh.hpp"
#include "race/race_manager.hpp"
#include "race/world.hpp"
#include "tests/support/test_world.hpp"
#include "tracks/track.hpp"
#include "tracks/track_manager.hpp"

#include <benchmark/benchmark.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <malloc.h>
#include <string>

namespace fs = std::filesystem;

namespace
{
/** A field of /proc/self/status in kilobytes ("VmRSS", "VmHWM"), or -1. */
long statusKb(const std::string& field)
{
    std::ifstream in("/proc/self/status");
    std::string line;
    while (std::getline(in, line))
        if (line.compare(0, field.size() + 1, field + ":") == 0)
            return std::strtol(line.c_str() + field.size() + 1, nullptr, 10);
    return -1;
}

/** Lets the peak resident size start again from the current one. */
void resetPeak()
{
    std::ofstream("/proc/self/clear_refs") << "5";
}

/** The game's managers over the repository's data, and the ident of the shipped track whose
 *  main model file is the largest. */
struct Game
{
    Game()
    {
        BenchGame::setUpManagers();
        // Every shipped track version is accepted.
        qvr_config = new QVRConfig();
        qvr_config->m_min_track_version = 1;
        qvr_config->m_max_track_version = 6;
        race_manager = new RaceManager();
        race_manager->setNumKarts(4);
        track_manager = new TrackManager();
        track_manager->loadTrackList();
        const BenchGame::LargestTrack largest = BenchGame::findLargestTrack(file_manager->getDataDir());
        if (largest.found)
            ident = largest.ident();
    }
    std::string ident;
};

Game& game()
{
    static Game g;
    return g;
}

using BenchWorld = TestDoubles::TrackPhysicsWorld;

void BM_TrackLoad_LoadAndCleanup(benchmark::State& state)
{
    Track* track = game().ident.empty() ? nullptr : track_manager->getTrack(game().ident);
    if (!track)
    {
        state.SkipWithError("no shipped track with a main model");
        return;
    }
    // The peak is measured from before the first load: the allocator keeps what a load freed.
    // The framework calls this function more than once; the base is that of the first call.
    static const long base_kb = []
    {
        const long kb = statusKb("VmRSS");
        resetPeak();
        return kb;
    }();
    // Large blocks stay in the heap once freed, and one load before the measurement puts the
    // shared textures into the cache.
    BenchGame::keepLargeBlocks();
    {
        BenchWorld world(track);
        track->loadTrackModel(false, 0);
        track->cleanup();
    }
    int triangles = 0;
    for (auto _ : state)
    {
        BenchWorld world(track);
        track->loadTrackModel(false, 0);
        triangles = track->getTriangleMesh()->getNumTriangles();
        track->cleanup();
    }
    const long peak_kb = statusKb("VmHWM");
    state.counters["triangles"] = triangles;
    state.counters["base_MB"] = base_kb / 1024.0;
    state.counters["peak_MB"] = peak_kb / 1024.0;
    state.counters["load_peak_MB"] = (peak_kb - base_kb) / 1024.0;
    state.counters["after_MB"] = statusKb("VmRSS") / 1024.0;
    state.SetLabel(game().ident);
}
BENCHMARK(BM_TrackLoad_LoadAndCleanup)->Unit(benchmark::kMillisecond)->MinTime(3.0);
} // namespace
