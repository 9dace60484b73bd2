// Speed of one log line: formatted once and written to the (unbuffered) log file.
#include "config/user_config.hpp"
#include "utils/log.hpp"

#include <benchmark/benchmark.h>

namespace
{
/** Routes info lines to the log file only (a null device), as with "log_errors" off. */
struct FileOnlyLog
{
    FileOnlyLog()
    {
        UserConfigParams::m_log_errors_to_console = false;
        Log::openOutputFiles("/dev/null");
    }
    ~FileOnlyLog()
    {
        Log::closeOutputFiles();
        UserConfigParams::m_log_errors_to_console = true;
    }
};
} // namespace

static void BM_LogLineToFile(benchmark::State& state)
{
    FileOnlyLog file_only;
    int lap = 0;
    for (auto _ : state)
        Log::info("RaceManager", "Kart '%s' finished lap %d in %.2f s.", "pim", ++lap, 42.5);
}
BENCHMARK(BM_LogLineToFile);

static void BM_LogLineBelowMinimumLevel(benchmark::State& state)
{
    int lap = 0;
    for (auto _ : state)
        Log::debug("RaceManager", "Kart '%s' finished lap %d.", "pim", ++lap);
}
BENCHMARK(BM_LogLineBelowMinimumLevel);
