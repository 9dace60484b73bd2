// The result screen in the real game's window, driven by another X client (xdotool): a one-lap race
// of four karts started from the command line, the player's kart driven round the lap with the
// arrow keys, ends on the result screen with four rows and the highscore panel the highscore file
// holds; "Back to the menu" leads to the main menu. A race ended from the pause menu shows the
// result screen too, and closing the window there ends the game cleanly.
#include "support/game_dirs.hpp"
#include "support/game_process.hpp"
#include "support/key_road.hpp"
#include "support/lane_keeper.hpp"
#include "support/test_env.hpp"

#include <gtest/gtest.h>

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <regex>
#include <string>
#include <vector>

namespace fs = std::filesystem;

namespace
{
using TestEnv::KeyStep;

/** A row of the result table as the screen logged it. */
struct ResultRow
{
    std::string name, time;
    bool player = false;
};

std::vector<ResultRow> resultRows(const std::string& output)
{
    std::vector<ResultRow> rows;
    static const std::regex row("\\[RaceResultGUI\\] row [0-9]+: '([^']*)' ([^ \\n]+)( \\(player\\))?");
    for (std::sregex_iterator it(output.begin(), output.end(), row), end; it != end; ++it)
        rows.push_back({(*it)[1], (*it)[2], (*it)[3].matched});
    return rows;
}

/** An entry of a highscore table: from the screen's log or from the file. */
struct Score
{
    std::string name, kart, time;
    bool marked_new = false;
};

std::vector<Score> shownHighscores(const std::string& output)
{
    std::vector<Score> scores;
    static const std::regex line("\\[RaceResultGUI\\] highscore [0-9]+: '([^']*)' kart '([^']*)' ([0-9:]+)( \\(new\\))?");
    for (std::sregex_iterator it(output.begin(), output.end(), line), end; it != end; ++it)
        scores.push_back({(*it)[1], (*it)[2], (*it)[3], (*it)[4].matched});
    return scores;
}

/** The game's time format: minutes, seconds and hundredths. */
std::string clockText(double seconds)
{
    const int hundredths = (int)(seconds * 100.0 + 0.5);
    char text[16];
    std::snprintf(text, sizeof(text), "%02d:%02d:%02d", hundredths / 6000, (hundredths % 6000) / 100, hundredths % 100);
    return text;
}

/** The entries of the highscore file (a fresh player has one table: the race just run). */
std::vector<Score> fileHighscores(const fs::path& file)
{
    std::string text = TestEnv::readFile(file);
    text.erase(std::remove(text.begin(), text.end(), '\0'), text.end()); // wide text
    std::vector<Score> scores;
    static const std::regex entry("<entry time *=\"([0-9.]+)\"\\s+name *=\"([^\"]*)\"\\s+kartname=\"([^\"]*)\"");
    for (std::sregex_iterator it(text.begin(), text.end(), entry), end; it != end; ++it)
        scores.push_back({(*it)[2], (*it)[3], clockText(std::stod((*it)[1]))});
    return scores;
}

TestEnv::GameRunOptions raceOptions(const TestEnv::GameDirs& dirs, std::string* output)
{
    TestEnv::GameRunOptions options;
    options.cwd = dirs.home().string();
    // The test track's short lap; four karts for the four rows.
    options.args = {"-N",         "--track",  TestEnv::TEST_TRACK, "--numkarts",   "4",      "--kart",
                    "kessa",      "--laps",   "1",                 "--debug=gui",  "--log=0", "--gamepad-debug",
                    "--windowed", "--screensize", "640x480", TestEnv::FIXED_STEP};
    for (const std::string& arg : TestEnv::testTrackArgs())
        options.args.push_back(arg);
    options.detect_leaks = false; // see GameRunOptions: runs whose window is closed
    options.live_output = output;
    return options;
}
} // namespace

TEST(RaceResultWindow, AOneLapRaceDrivenToTheEndShowsFourRowsAndTheHighscoresOfTheFile)
{
    ASSERT_EQ(0, std::system("command -v xdotool >/dev/null 2>&1")) << "xdotool is missing (tools/install-deps.sh)";
    const TestEnv::GameDirs dirs(fs::path(TestEnv::repositoryDataDir()).parent_path().string());
    TestEnv::LaneKeeper keeper(dirs.configDir() / "stdout.log");

    std::string output;
    TestEnv::KeyRoad road(
        {
            {"the race under way", "", "World: Go!", 300},
            KeyStep{"the lap driven to the result screen", "", "switching to screen race_result.qvrgui", 900}
                .drivenBy(
                    [&](const std::string& display, unsigned long window, double seconds, bool arrived)
                    { return arrived ? keeper.release(display) : keeper.drive(display, window, seconds); })
                .withShot("race_result", 8.0),
            // Escape ends the table's animation (and does nothing after it), then Return presses
            // the focused "Back to the menu".
            KeyStep{"the results' buttons (Escape)", "Escape", "[RaceResultGUI] animations over", 60}.resentAfter(1.0),
            {"back to the main menu", "Return", "switching to screen main.qvrgui", 120},
        },
        &output);
    road.setPictureFolder(TestEnv::keptPictureFolder());
    ASSERT_TRUE(dirs.writeFirstStartSettings(TestEnv::LOWEST_GRAPHICS));
    TestEnv::GameRunOptions options = raceOptions(dirs, &output);
    options.while_open = road.callback();
    // Under ctest's limit of 1,200 s a test (test.sh), with time for the harness to show where the
    // game stood when it gave up.
    options.timeout_seconds = 1050;
    const TestEnv::GameRun run = TestEnv::runGame(options);
    // When each step was reached: where a slow run spent its time.
    std::printf("road:\n%s", road.journal().c_str());
    const std::string where = "\nroad:\n" + road.journal() + "kart reports: " + std::to_string(keeper.reports()) +
                              ", rescues: " + std::to_string(keeper.rescues()) + "\noutput:\n" + run.output;
    ASSERT_EQ("", TestEnv::drivenRunProblem(road, run)) << where;

    // Four rows with times, the player's kart among them with a time of its own.
    const std::vector<ResultRow> rows = resultRows(run.output);
    ASSERT_EQ(4u, rows.size()) << run.output;
    int players = 0;
    for (const ResultRow& row : rows)
    {
        EXPECT_TRUE(std::regex_match(row.time, std::regex("[0-9]{2}:[0-9]{2}:[0-9]{2}"))) << row.name << " " << row.time;
        EXPECT_NE("00:00:00", row.time) << row.name;
        players += row.player ? 1 : 0;
    }
    ASSERT_EQ(1, players) << run.output;
    const ResultRow& player = *std::find_if(rows.begin(), rows.end(), [](const ResultRow& r) { return r.player; });
    // How the lane keeper fared on the lap: race time, frames and rescues.
    std::printf("player's lap: %s, kart reports: %d, rescues: %d\n", player.time.c_str(), keeper.reports(),
                keeper.rescues());

    // The panel shows what the file holds after the race: the same entries in the same order, the
    // player's new one marked, with the time of the player's row.
    const std::vector<Score> shown = shownHighscores(run.output);
    const std::vector<Score> stored = fileHighscores(dirs.configDir() / "highscore.xml");
    ASSERT_FALSE(shown.empty()) << run.output;
    ASSERT_EQ(stored.size(), shown.size()) << TestEnv::readFile(dirs.configDir() / "highscore.xml");
    for (size_t i = 0; i < shown.size(); i++)
    {
        EXPECT_EQ(stored[i].name, shown[i].name) << i;
        EXPECT_EQ(stored[i].kart, shown[i].kart) << i;
        EXPECT_EQ(stored[i].time, shown[i].time) << i;
    }
    const auto fresh = std::find_if(shown.begin(), shown.end(), [](const Score& s) { return s.marked_new; });
    ASSERT_NE(shown.end(), fresh) << run.output;
    EXPECT_EQ("kessa", fresh->kart);
    EXPECT_EQ(player.time, fresh->time);
    EXPECT_EQ(1, std::count_if(shown.begin(), shown.end(), [](const Score& s) { return s.marked_new; }));
}

TEST(RaceResultWindow, ARaceEndedFromThePauseMenuShowsTheResultsAndClosingTheWindowThereEndsTheGame)
{
    ASSERT_EQ(0, std::system("command -v xdotool >/dev/null 2>&1")) << "xdotool is missing (tools/install-deps.sh)";
    const TestEnv::GameDirs dirs(fs::path(TestEnv::repositoryDataDir()).parent_path().string());
    std::string output;
    TestEnv::KeyRoad road(
        {
            {"the race under way", "", "World: Go!", 300},
            // A second Escape would close the menu again: a loaded machine may take many seconds
            // to open it, so the key goes again only after a long silence.
            KeyStep{"the pause menu", "Escape", "[RacePausedDialog] opened", 90}.resentAfter(30.0),
            KeyStep{"the pause menu's \"End race\"", "Right", "", 60, "item 'endrace'"}.outsideRibbons("Down"),
            // The window is closed once the screen is there (its table still being drawn).
            KeyStep{"end race: the results", "Return", "switching to screen race_result.qvrgui", 60}.withShot(
                "race_result_ended_early", 3.0),
        },
        &output);
    road.setPictureFolder(TestEnv::keptPictureFolder());
    ASSERT_TRUE(dirs.writeFirstStartSettings(TestEnv::LOWEST_GRAPHICS));
    TestEnv::GameRunOptions options = raceOptions(dirs, &output);
    options.args.push_back("--debug=misc");
    options.while_open = road.callback();
    options.timeout_seconds = 900;
    const TestEnv::GameRun run = TestEnv::runGame(options);
    // When each step was reached: where a slow run spent its time.
    std::printf("road:\n%s", road.journal().c_str());
    const std::string where = "\nroad:\n" + road.journal() + "output:\n" + run.output;
    ASSERT_EQ("", TestEnv::drivenRunProblem(road, run)) << where;
    // Four rows: the computer karts with their estimated times, the player who left last.
    const std::vector<ResultRow> rows = resultRows(run.output);
    ASSERT_EQ(4u, rows.size()) << run.output;
    EXPECT_TRUE(rows.back().player) << run.output;
    EXPECT_EQ("Eliminated", rows.back().time) << run.output;
    for (size_t i = 0; i + 1 < rows.size(); i++)
        EXPECT_TRUE(std::regex_match(rows[i].time, std::regex("[0-9]{2}:[0-9]{2}:[0-9]{2}"))) << rows[i].time;
    // Closing the window saved the settings.
    EXPECT_TRUE(fs::exists(dirs.configDir() / "config.xml"));
}
