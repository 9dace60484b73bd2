// The headless profiling race of the real game: 8 computer-driven karts, 3 laps on the largest
// shipped track. Reports simulated seconds per wall second, the world step's cost per frame and the
// peak memory of the game process. Compare the step with BM_BareRaycastVehicle8Karts1000Steps of
// the same run (1000 steps of 8 bare vehicles). A second one races 2 laps on meadow and reports
// the simulated seconds per wall second of the whole process, start-up and loading included.
#include "bench_game.hpp"

#include <benchmark/benchmark.h>

#include <fcntl.h>
#include <spawn.h>
#include <sys/resource.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>
#include <vector>

extern char** environ;

namespace
{
struct RaceRun
{
    bool ok = false;
    int frames = 0;
    double race_seconds = 0.0;
    long peak_kb = 0;
    /** Wall seconds from the start of the process to its end. */
    double process_seconds = 0.0;
    std::string output;
};

/** Runs the game binary with `args` in a fresh save folder and reads its profiling report. */
RaceRun runRace(const std::vector<std::string>& args)
{
    namespace fs = std::filesystem;
    RaceRun run;
    char folder_template[] = "/tmp/quavaro_bench_XXXXXX";
    const char* folder = mkdtemp(folder_template);
    if (!folder)
        return run;
    const std::string out = std::string(folder) + "/out.txt";
    const std::string save = std::string(folder) + "/config";
    setenv("QUAVARO_SAVEDIR", save.c_str(), 1);
    setenv("QUAVARO_DATADIR", fs::path(QUAVARO_SOURCE_DATADIR).parent_path().c_str(), 1);

    std::vector<std::string> all = {QUAVARO_BINARY};
    all.insert(all.end(), args.begin(), args.end());
    std::vector<char*> argv;
    for (std::string& a : all)
        argv.push_back(a.data());
    argv.push_back(nullptr);

    posix_spawn_file_actions_t actions;
    posix_spawn_file_actions_init(&actions);
    posix_spawn_file_actions_addopen(&actions, 1, out.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0644);
    posix_spawn_file_actions_adddup2(&actions, 1, 2);
    posix_spawn_file_actions_addchdir_np(&actions, folder);
    pid_t pid = 0;
    const auto started = std::chrono::steady_clock::now();
    const int spawned = posix_spawn(&pid, argv[0], &actions, nullptr, argv.data(), environ);
    posix_spawn_file_actions_destroy(&actions);
    if (spawned == 0)
    {
        int status = 0;
        struct rusage usage = {};
        wait4(pid, &status, 0, &usage);
        run.process_seconds = std::chrono::duration<double>(std::chrono::steady_clock::now() - started).count();
        run.peak_kb = usage.ru_maxrss;
        std::ifstream in(out);
        std::stringstream text;
        text << in.rdbuf();
        run.output = text.str();
        const size_t at = run.output.find("Number of frames: ");
        run.ok = WIFEXITED(status) && WEXITSTATUS(status) == 0 && at != std::string::npos &&
                 std::sscanf(run.output.c_str() + at, "Number of frames: %d time %lf", &run.frames,
                             &run.race_seconds) == 2;
    }
    std::error_code ec;
    fs::remove_all(folder, ec);
    return run;
}

/** Races once per iteration; false, with the benchmark skipped and the game's output, when a race
 *  did not finish. */
bool raceEachIteration(benchmark::State& state, const std::vector<std::string>& args, RaceRun* last)
{
    for (auto _ : state)
    {
        *last = runRace(args);
        if (!last->ok)
        {
            state.SkipWithError(("the race did not finish:\n" + last->output).c_str());
            return false;
        }
    }
    return true;
}

/** The counters of a race that both headless benchmarks report. */
void countRace(benchmark::State& state, const RaceRun& run)
{
    state.counters["frames"] = run.frames;
    state.counters["simulated_s"] = run.frames / 60.0;
    state.counters["race_wall_s"] = run.race_seconds;
    state.counters["peak_MB"] = run.peak_kb / 1024.0;
}

void BM_HeadlessRace8Karts3Laps(benchmark::State& state)
{
    // Reading the tracks' scene files needs the file manager (when run alone).
    BenchGame::setUpManagers();
    const BenchGame::LargestTrack track = BenchGame::findLargestTrack(QUAVARO_SOURCE_DATADIR "/");
    if (!track.found)
    {
        state.SkipWithError("no shipped track");
        return;
    }
    RaceRun last;
    if (!raceEachIteration(state, {"--no-graphics", "--profile-laps=3", "--track", track.ident(), "--numkarts", "8"},
                           &last))
        return;
    const double simulated = last.frames / 60.0;
    countRace(state, last);
    state.counters["sim_s_per_wall_s"] = last.race_seconds > 0.0 ? simulated / last.race_seconds : 0.0;
    state.counters["world_step_us"] = last.frames > 0 ? last.race_seconds * 1e6 / last.frames : 0.0;
    state.SetLabel(track.ident());
}
BENCHMARK(BM_HeadlessRace8Karts3Laps)->Unit(benchmark::kSecond)->Iterations(1);

/** The whole game process of a headless 8-kart race of 2 laps on meadow: start-up, loading the
 *  track, the race and shut-down, against the simulated time of the race. */
void BM_HeadlessRaceMeadow8Karts2LapsWholeProcess(benchmark::State& state)
{
    RaceRun last;
    if (!raceEachIteration(state, {"--no-graphics", "--profile-laps=2", "--track", "meadow", "--numkarts", "8"}, &last))
        return;
    countRace(state, last);
    state.counters["process_wall_s"] = last.process_seconds;
    state.counters["sim_s_per_process_wall_s"] =
        last.process_seconds > 0.0 ? (last.frames / 60.0) / last.process_seconds : 0.0;
}
BENCHMARK(BM_HeadlessRaceMeadow8Karts2LapsWholeProcess)->Unit(benchmark::kSecond)->Iterations(1);
} // namespace
