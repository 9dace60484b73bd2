// Whole races of the real game without graphics: the profiling mode on every shipped race track,
// and the profiling run by time.
#include "support/game_dirs.hpp"
#include "support/game_process.hpp"
#include "support/test_env.hpp"

#include <gtest/gtest.h>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <filesystem>
#include <sstream>
#include <string>
#include <vector>

namespace fs = std::filesystem;

namespace
{
std::string repositoryRoot()
{
    return fs::path(TestEnv::repositoryDataDir()).parent_path().string();
}

const char* const CSV_HEADER =
    "name,start_position,end_position,time,average_speed,top_speed,skid_time,rescue_time,rescue_count,"
    "brake_count,explosion_time,explosion_count,bonus_count,banana_count,small_nitro_count,"
    "large_nitro_count,bubblegum_count,off_road_count,skid_bonus_count";

/** One kart line of the report, split at its commas. */
struct KartLine
{
    std::string name;
    int start = 0;
    int end = 0;
    float time = 0.0f;
    float skid_time = 0.0f;
    int rescues = 0;
    int skid_bonuses = 0;
};

/** The kart lines that follow the CSV header in the game's output. */
std::vector<KartLine> kartLines(const std::string& output)
{
    std::vector<KartLine> lines;
    const size_t header = output.find(CSV_HEADER);
    if (header == std::string::npos)
        return lines;
    std::istringstream in(output.substr(header));
    std::string line;
    std::getline(in, line); // the header
    while (std::getline(in, line) && line.rfind("min ", 0) != 0)
    {
        std::istringstream fields(line);
        KartLine kart;
        std::vector<std::string> values;
        for (std::string value; std::getline(fields, value, ',');)
            values.push_back(value);
        // name, start and end position, time, ..., rescue_count is the ninth field and
        // skid_bonus_count the last; every row has a value for each column of the header.
        const std::string header_text = CSV_HEADER;
        EXPECT_EQ(size_t(std::count(header_text.begin(), header_text.end(), ',') + 1), values.size()) << line;
        if (values.size() < 19)
            break;
        kart.name = values[0];
        kart.start = std::stoi(values[1]);
        kart.end = std::stoi(values[2]);
        kart.time = std::stof(values[3]);
        kart.skid_time = std::stof(values[6]);
        kart.rescues = std::stoi(values[8]);
        kart.skid_bonuses = std::stoi(values[18]);
        lines.push_back(kart);
    }
    return lines;
}

TestEnv::GameRun runProfile(const TestEnv::GameDirs& dirs, const std::vector<std::string>& args)
{
    TestEnv::GameRunOptions options;
    options.args = args;
    options.cwd = dirs.home().string();
    options.without_display = true;
    // Under ctest's limit of 1,200 s a test (test.sh), with time for the harness to show where the
    // game stood when it gave up.
    options.timeout_seconds = 1050;
    return TestEnv::runGame(options);
}

std::string savedSettings(const TestEnv::GameDirs& dirs)
{
    return TestEnv::decodeUtf32(TestEnv::readFile(dirs.configDir() / "config.xml"));
}

class ProfileRace : public testing::TestWithParam<std::string>
{
protected:
    static constexpr int kLaps = 2;
};
} // namespace

// Eight computer-driven karts drive two laps: every kart finishes, at a place of its own, without
// being rescued again and again, skids through some of the bends and earns skid bonuses there,
// and the run leaves the player's sound switched on.
TEST_P(ProfileRace, EightKartsFinishTwoLaps)
{
    const TestEnv::GameDirs dirs(repositoryRoot());
    const auto started = std::chrono::steady_clock::now();
    const TestEnv::GameRun run =
        runProfile(dirs, {"--no-graphics", "--profile-laps=" + std::to_string(kLaps), "--track", GetParam(),
                          "--numkarts", "8"});
    const double seconds = std::chrono::duration<double>(std::chrono::steady_clock::now() - started).count();
    std::printf("profile race on %s: %.1f s\n", GetParam().c_str(), seconds);
    ASSERT_EQ(0, run.exit_code) << run.output;
    EXPECT_NE(std::string::npos, run.output.find("Number of frames: ")) << run.output;
    const std::vector<KartLine> karts = kartLines(run.output);
    ASSERT_EQ(8u, karts.size()) << run.output;
    std::vector<bool> places(9, false);
    int skid_bonuses = 0;
    for (size_t i = 0; i < karts.size(); i++)
    {
        EXPECT_EQ(int(i) + 1, karts[i].start) << karts[i].name;
        ASSERT_GE(karts[i].end, 1) << karts[i].name;
        ASSERT_LE(karts[i].end, 8) << karts[i].name;
        EXPECT_FALSE(places[karts[i].end]) << "two karts at place " << karts[i].end;
        places[karts[i].end] = true;
        EXPECT_GT(karts[i].time, 10.0f) << karts[i].name;
        std::printf("  %s: place %d, %.1f s, %.1f s skidding, %d skid bonuses, %d rescues\n", karts[i].name.c_str(),
                    karts[i].end, karts[i].time, karts[i].skid_time, karts[i].skid_bonuses, karts[i].rescues);
        skid_bonuses += karts[i].skid_bonuses;
        // Every track has bends long enough for a skid bonus, and a computer driver at this
        // difficulty skids through most of those it takes.
        EXPECT_GT(karts[i].skid_time, 0.0f) << karts[i].name;
        // A kart stuck in a loop of rescues would pile them up; a computer driver needs at most a
        // couple on a lap.
        EXPECT_LE(karts[i].rescues, 2 * kLaps) << karts[i].name;
        // The table's rows name the kart (the CSV name is the kart and its controller).
        const std::string ident = karts[i].name.substr(0, karts[i].name.find(' '));
        EXPECT_NE(std::string::npos, run.output.find("\n" + ident + " ", run.output.find("Strt End")))
            << ident << "\n" << run.output;
    }
    // The drivers hold their skids through the long bends and let go for a bonus; the table shows
    // the bonuses in its last column.
    EXPECT_GT(skid_bonuses, 0);
    EXPECT_NE(std::string::npos, run.output.find("Bub  Off SkB\n")) << run.output;
    const std::string settings = savedSettings(dirs);
    EXPECT_NE(std::string::npos, settings.find("sfx_on=\"true\"")) << settings;
    EXPECT_NE(std::string::npos, settings.find("music_on=\"true\"")) << settings;
}

INSTANTIATE_TEST_SUITE_P(ShippedRaceTracks, ProfileRace,
                         testing::Values("emberhold", "jungle", "meadow", "seaside"));

// A profile by time stops at that race time; the karts still driving get estimated times.
TEST(ProfileTime, EndsAfterTheRaceTimeWithEstimatedTimes)
{
    const TestEnv::GameDirs dirs(repositoryRoot());
    const TestEnv::GameRun run =
        runProfile(dirs, {"--no-graphics", "--profile-time=20", "--track", "meadow", "--numkarts", "3"});
    ASSERT_EQ(0, run.exit_code) << run.output;
    const std::vector<KartLine> karts = kartLines(run.output);
    ASSERT_EQ(3u, karts.size()) << run.output;
    for (const KartLine& kart : karts)
    {
        // 20 s do not make a lap of the meadow: every time is an estimate past the 20 s driven.
        EXPECT_GT(kart.time, 20.0f) << kart.name;
    }
    // 20 simulated seconds at 1/60 s a frame.
    const size_t frames = run.output.find("Number of frames: ");
    ASSERT_NE(std::string::npos, frames);
    const int count = std::stoi(run.output.substr(frames + 18));
    EXPECT_GE(count, 1200);
    EXPECT_LE(count, 1203);
}

// A profile counts laps along the driveline: on an arena or a soccer field, which have none, the
// game says so and ends instead of driving a race that could never end.
TEST(ProfileRaceWithoutDriveline, EndsWithAClearMessage)
{
    for (const char* track : {"stone_ring", "soccer_field"})
    {
        const TestEnv::GameDirs dirs(repositoryRoot());
        const TestEnv::GameRun run =
            runProfile(dirs, {"--no-graphics", "--profile-laps=1", "--track", track, "--numkarts", "4"});
        EXPECT_EQ(1, run.exit_code) << run.output;
        EXPECT_NE(std::string::npos, run.output.find(std::string("Profiling needs a race track with a driveline; '") +
                                                     track + "' has none"))
            << run.output;
        EXPECT_EQ(std::string::npos, run.output.find("Number of frames: ")) << run.output;
    }
}
