// The story mode in the real game's window, driven by another X client (xdotool) as a new player
// would: main menu, story mode (the intro skipped), a kart, the overworld; a click on the map's
// icon of the "meadow_time" challenge moves the kart there, fire opens the challenge dialog, the
// easy difficulty starts the time trial (shortened by a challenge file of the player's to one lap
// of the window tests' short track),
// which the lane keeper drives to the end; the reward scene leads back to the overworld, next to the
// same challenge, whose icon is now the easy cup.
#include "support/game_dirs.hpp"
#include "support/game_process.hpp"
#include "support/key_road.hpp"
#include "support/lane_keeper.hpp"
#include "support/test_env.hpp"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <functional>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <regex>
#include <string>
#include <vector>

namespace fs = std::filesystem;

namespace
{
using TestEnv::KeyStep;

const char* const CHALLENGE = "meadow_time";
/** The easy requirement of the challenge: its race time, in seconds, stays under this. */
const double EASY_TIME_LIMIT = 190.0;
/** The challenge as the window test races it: the shipped time trial (two laps of the meadow,
 *  three minutes of race) shortened to one lap of the test track, with the shipped requirements
 *  and reward. The shipped challenge's own race is checked without a window by ChallengeRace. */
const std::string SHORT_CHALLENGE = std::string("<?xml version=\"1.0\"?>\n<challenge version=\"2\">\n"
                                                "  <mode major=\"single\" minor=\"timetrial\"/>\n"
                                                "  <track id=\"") +
                                    TestEnv::TEST_TRACK + "\" laps=\"1\"/>\n"
                                    "  <requirements trophies=\"0\"/>\n"
                                    "  <easy><karts number=\"1\"/><requirements time=\"190\"/></easy>\n"
                                    "  <medium><karts number=\"1\"/><requirements time=\"160\"/></medium>\n"
                                    "  <hard><karts number=\"1\"/><requirements time=\"140\"/></hard>\n"
                                    "  <unlock track=\"seaside\"/>\n</challenge>\n";

/** Writes challenge files into the player's add-on folder: challenge files in the folders of
 *  installed tracks are read after the shipped ones, and a later challenge of the same name takes
 *  the place of the shipped one. The host folder is a copy of a small shipped track. */
void installChallenges(const TestEnv::GameDirs& dirs, const std::vector<std::pair<std::string, std::string>>& files)
{
    const fs::path host = dirs.home() / "Quavaro" / "Addons" / "tracks" / "challenge_host";
    fs::create_directories(host.parent_path());
    fs::copy(fs::path(TestEnv::repositoryDataDir()) / "tracks" / "endcutscene", host, fs::copy_options::recursive);
    for (const auto& file : files)
    {
        std::ofstream out(host / (file.first + ".challenge"));
        out << file.second;
        ASSERT_TRUE(out.good()) << host / (file.first + ".challenge");
    }
}

/** A challenge icon as the overworld display last reported it ("--debug=gui"). */
struct Icon
{
    bool found = false;
    int x = 0, y = 0, size = 0;
    std::string state;
    bool hovered = false;
};

/** The lines of `output` that contain `mark`, from the mark to the line's end. */
std::vector<std::string> linesWith(const std::string& output, const std::string& mark)
{
    std::vector<std::string> lines;
    for (size_t at = output.find(mark); at != std::string::npos; at = output.find(mark, at + 1))
        lines.push_back(output.substr(at, output.find('\n', at) - at));
    return lines;
}

/** The last report of the icon of `id` in `output`, from `from` on. Looked up from the end: the
 *  output grows long with the kart's reports, and this runs while the game is driven. */
Icon lastIcon(const std::string& output, const std::string& id, size_t from = 0)
{
    Icon icon;
    const std::string mark = "[RaceGUIOverworld] icon '" + id + "' at ";
    const size_t at = output.rfind(mark);
    if (at == std::string::npos || at < from)
        return icon;
    const std::string line = output.substr(at, output.find('\n', at) - at);
    static const std::regex report("at (-?[0-9]+) (-?[0-9]+) size ([0-9]+) ([a-z ]+?)( \\(hovered\\))?$");
    std::smatch m;
    if (!std::regex_search(line, m, report))
        return icon;
    icon.found = true;
    icon.x = std::stoi(m[1]);
    icon.y = std::stoi(m[2]);
    icon.size = std::stoi(m[3]);
    icon.state = m[4];
    icon.hovered = m[5].matched;
    return icon;
}

struct Place
{
    float x = 0, y = 0, z = 0;
};

float horizontalDistanceSq(const Place& a, const Place& b)
{
    return (a.x - b.x) * (a.x - b.x) + (a.z - b.z) * (a.z - b.z);
}

/** The overworld's entry reports: where the kart started and, coming back, the spot it left. */
struct Entry
{
    Place at, left;
    bool returning = false;
};

std::vector<Entry> overworldEntries(const std::string& output)
{
    std::vector<Entry> entries;
    const std::string num = "(-?[0-9.e+-]+)";
    const std::regex report("kart 0 at " + num + " " + num + " " + num + " \\((?:left at " + num + " " + num + " " + num +
                            "|first visit)\\)");
    for (const std::string& line : linesWith(output, "[OverWorld] entered: "))
    {
        std::smatch m;
        if (!std::regex_search(line, m, report))
            continue;
        Entry e;
        e.at = {std::stof(m[1]), std::stof(m[2]), std::stof(m[3])};
        e.returning = m[4].matched;
        if (e.returning)
            e.left = {std::stof(m[4]), std::stof(m[5]), std::stof(m[6])};
        entries.push_back(e);
    }
    return entries;
}

/** The player's race time from the result screen's log, in seconds (-1 when not there). */
double playerRaceTime(const std::string& output)
{
    static const std::regex row("'[^']*' ([0-9]{2}):([0-9]{2}):([0-9]{2}) \\(player\\)");
    for (const std::string& line : linesWith(output, "[RaceResultGUI] row "))
    {
        std::smatch m;
        if (std::regex_search(line, m, row))
            return std::stoi(m[1]) * 60.0 + std::stoi(m[2]) + std::stoi(m[3]) / 100.0;
    }
    return -1.0;
}

/**
 * A step's driver that points the mouse at the challenge's icon on the overworld's map (where the
 * display last reported it) and, once the display reports it hovered, clicks on it. Pointer moves
 * and clicks that the game missed are sent again.
 */
class IconClicker
{
public:
    IconClicker(const std::string* output, std::string id) : m_output(output), m_id(std::move(id)) {}

    bool operator()(const std::string& display, unsigned long window, double seconds, bool arrived)
    {
        // The first move gives the overworld a moment to draw its map (the road holds the driver
        // back while a picture of the step before is due).
        if (m_first < 0.0)
            m_first = seconds;
        if (arrived || seconds - m_first < WAIT_FIRST || seconds - m_last < AGAIN)
            return true;
        const Icon icon = lastIcon(*m_output, m_id);
        if (!icon.found)
            return true;
        m_last = seconds;
        const std::string w = std::to_string(window);
        if (!TestEnv::xdotool(display, "mousemove --window " + w + " " + std::to_string(icon.x) + " " +
                                           std::to_string(icon.y)))
            return false;
        m_moves++;
        // The display remembers the icon under the pointer when it draws the map: the click
        // moves the kart only after a frame showed the icon hovered.
        if (icon.hovered)
        {
            m_clicks++;
            return TestEnv::xdotool(display, "click --window " + w + " 1");
        }
        return true;
    }

    int moves() const { return m_moves; }
    int clicks() const { return m_clicks; }

private:
    static constexpr double WAIT_FIRST = 1.0;
    /** A move or click the game has not answered goes again after this long; a frame that shows
     *  the icon under the pointer comes well within it on a loaded machine. */
    static constexpr double AGAIN = 2.0;
    const std::string* m_output;
    std::string m_id;
    double m_first = -1.0, m_last = -10.0;
    int m_moves = 0, m_clicks = 0;
};

/**
 * A step's driver that presses the kart's fire key (space) as a player does: held for a moment,
 * since the kart reads its controls once a frame and a press released before the next frame is
 * never seen; pressed again when the game showed no reaction. Once the overworld reported a fire
 * at the challenge, no more presses go: the dialog is on its way, and a press there would choose
 * its focused difficulty.
 */
class FirePresser
{
public:
    FirePresser(const std::string* output, const std::string& id)
        : m_output(output), m_seen("[OverWorld] fire at "), m_fired_at(": '" + id + "'")
    {
    }

    bool operator()(const std::string& display, unsigned long window, double seconds, bool arrived)
    {
        const std::string w = std::to_string(window);
        if (m_down && (arrived || seconds - m_down_at >= HOLD))
        {
            m_down = false;
            return TestEnv::xdotool(display, "keyup --window " + w + " space");
        }
        if (arrived || m_down || firedAtTheChallenge() || (m_presses > 0 && seconds - m_down_at < AGAIN))
            return true;
        m_down = true;
        m_down_at = seconds;
        m_presses++;
        return TestEnv::xdotool(display, "keydown --window " + w + " space");
    }

    int presses() const { return m_presses; }

private:
    /** Whether the overworld reported a fire at the challenge since the step began. */
    bool firedAtTheChallenge()
    {
        if (m_start == std::string::npos)
            m_start = m_output->size(); // what the game said before the presser's first call does not count
        const size_t at = m_output->rfind(m_seen);
        if (at == std::string::npos || at < m_start)
            return false;
        const std::string line = m_output->substr(at, m_output->find('\n', at) - at);
        return line.find(m_fired_at) != std::string::npos;
    }

    /** Long enough to span a frame of a slow game, short of the keyboard's repeat. */
    static constexpr double HOLD = 0.4;
    /** A press the game did not report goes again after this long. */
    static constexpr double AGAIN = 3.0;
    const std::string* m_output;
    std::string m_seen, m_fired_at;
    size_t m_start = std::string::npos;
    bool m_down = false;
    double m_down_at = 0.0;
    int m_presses = 0;
};

/** A run of the game in a 640x480 window on the window tests' short track, driven by the road.
 *  Every frame steps the race by 50 ms however long it took, so the lane keeper steers in the
 *  same steps on every machine and the race time does not depend on how fast this one is. Leaks
 *  are not checked: see GameRunOptions (runs whose window is closed). */
TestEnv::GameRunOptions storyRunOptions(const TestEnv::GameDirs& dirs, TestEnv::KeyRoad& road, std::string& output,
                                        int timeout_seconds)
{
    TestEnv::GameRunOptions options;
    options.cwd = dirs.home().string();
    options.args = {"--debug=gui",  "--log=0", "--gamepad-debug",  "--windowed",
                    "--screensize", "640x480", TestEnv::FIXED_STEP};
    for (const std::string& arg : TestEnv::testTrackArgs())
        options.args.push_back(arg);
    options.detect_leaks = false;
    options.live_output = &output;
    options.while_open = road.callback();
    options.timeout_seconds = timeout_seconds;
    return options;
}

/** A progress file of a player past the intro who has won nothing yet. */
void writeProgressPastTheIntro(const TestEnv::GameDirs& dirs)
{
    std::ofstream progress(dirs.configDir() / "challenges.xml");
    progress << "<?xml version=\"1.0\"?>\n<challenges>\n"
                "    <gameslot playerID=\"1\" kart=\"pim\" firstTime=\"false\">\n"
                "    </gameslot>\n</challenges>\n";
    ASSERT_TRUE(progress.good());
}

/** Runs the game with its freed memory filled with a pattern, so that a read of a freed object
 *  shows (the game inherits the setting; this process read its own at start). */
TestEnv::GameRun runWithFreedMemoryFilled(const TestEnv::GameRunOptions& options)
{
    const char* old_asan = std::getenv("ASAN_OPTIONS");
    const std::string kept_asan = old_asan ? old_asan : "";
    setenv("ASAN_OPTIONS", (kept_asan + (kept_asan.empty() ? "" : ":") + "max_free_fill_size=65536:free_fill_byte=191").c_str(), 1);
    TestEnv::GameRun run = TestEnv::runGame(options);
    if (old_asan)
        setenv("ASAN_OPTIONS", kept_asan.c_str(), 1);
    else
        unsetenv("ASAN_OPTIONS");
    return run;
}
} // namespace

TEST(StoryWindow, ANewPlayerStartsAChallengeFromTheOverworldAndComesBackWithItsCup)
{
    ASSERT_EQ(0, std::system("command -v xdotool >/dev/null 2>&1")) << "xdotool is missing (tools/install-deps.sh)";
    const TestEnv::GameDirs dirs(fs::path(TestEnv::repositoryDataDir()).parent_path().string());
    TestEnv::LaneKeeper keeper(dirs.configDir() / "stdout.log");
    std::string output;
    IconClicker clicker(&output, CHALLENGE);
    FirePresser fire(&output, CHALLENGE);
    const std::string icon_report = std::string("[RaceGUIOverworld] icon '") + CHALLENGE + "' at ";

    KeyStep cupShown{"the challenge's icon with the easy cup", "", "", 120};
    cupShown.check = [](const std::string& out) { return lastIcon(out, CHALLENGE).state == "easy cup"; };
    TestEnv::KeyRoad road(
        {
            // A new player: the internet question, then the player lobby.
            {"the internet question", "", "[MessageDialog] opened", 180},
            // Escape once more after the dialog closed would leave the lobby and end the game: a
            // loaded machine may take many seconds to act on the first one.
            KeyStep{"the question closed (Escape)", "Escape", "[MessageDialog] closed", 60}.resentAfter(20.0),
            {"the lobby's player chosen: the main menu", "Return", "switching to screen main.qvrgui", 40},
            KeyStep{"the main menu's story mode", "Right", "", 60, "item 'story'"},
            // A new player's story starts with the intro. A second Return on the main menu would
            // start the story again: it goes only after a long silence.
            KeyStep{"story mode: the intro", "Return", "[CutsceneWorld] playing 'introcutscene'", 400}.resentAfter(
                30.0),
            // A key once the intro's first frame ran skips it (the cutscene takes it without the
            // menus' wait), and the kart selection follows.
            {"the intro's first frame", "", "[CutsceneWorld] first frame: a key now skips it", 400},
            KeyStep{"the intro skipped: the kart selection", "Return", "switching to screen karts.qvrgui", 400}
                .resentAfter(10.0)
                .outsideTheMenus(),
            KeyStep{"a kart: the overworld", "Return", "[OverWorld] entered: ", 400}.atLeast(1).resentAfter(15.0),
            KeyStep{"the overworld's map with its icons", "", icon_report, 120}.atLeast(1).withShot("overworld", 4.0),
            KeyStep{"a click on the challenge's icon: the kart moved there", "",
                    std::string("kart 0 moved to '") + CHALLENGE + "'", 120}
                .drivenBy(std::ref(clicker)),
            KeyStep{"the challenge in reach", "", std::string("[RaceGUIOverworld] in reach: '") + CHALLENGE + "'", 60}
                .atLeast(1),
            KeyStep{"fire: the challenge dialog", "", std::string("[SelectChallengeDialog] opened for '") + CHALLENGE + "'",
                    120}
                .drivenBy(std::ref(fire))
                .withShot("challenge_dialog", 4.0),
            // Return presses the focused difficulty (a new player's is the easy one).
            {"the easy difficulty: the race", "Return", std::string("[SelectChallengeDialog] starting '") + CHALLENGE + "'",
             60},
            {"the time trial under way", "", "World: Go!", 400},
            KeyStep{"the lap driven to the result screen", "", "switching to screen race_result.qvrgui", 1100}
                .drivenBy(
                    [&](const std::string& display, unsigned long window, double seconds, bool arrived)
                    { return arrived ? keeper.release(display) : keeper.drive(display, window, seconds); })
                .withShot("challenge_result", 8.0),
            // Escape ends the table's animation (and does nothing after it), then Return presses
            // the focused "You completed a challenge!". A second Return would end the reward
            // scene's animation: it goes only after a long silence.
            KeyStep{"the results' buttons (Escape)", "Escape", "[RaceResultGUI] animations over", 60}.resentAfter(1.0),
            KeyStep{"the completed challenge: the reward scene", "Return",
                    "switching to screen feature_unlocked.qvrgui", 180}
                .resentAfter(15.0)
                .withShot("reward", 5.0),
            // The first Return ends the scene's animation, the next continues to the overworld; the
            // pair goes again only after a long silence, since a Return too many on the overworld
            // would open the challenge's dialog.
            KeyStep{"continue: the overworld again", "Return Return", "(left at ", 400}.atLeast(1).resentAfter(10.0),
            cupShown.withShot("overworld_cup", 4.0),
        },
        &output);
    road.setPictureFolder(TestEnv::keptPictureFolder());
    // A first start (no player yet) at the lowest graphics level, with the challenge in short.
    ASSERT_TRUE(dirs.writeFirstStartSettings(TestEnv::LOWEST_GRAPHICS));
    ASSERT_NO_FATAL_FAILURE(installChallenges(dirs, {{CHALLENGE, SHORT_CHALLENGE}}));

    // Under ctest's limit of 1,200 s a test (test.sh), with time for the harness to show where the
    // game stood when it gave up.
    const TestEnv::GameRunOptions options = storyRunOptions(dirs, road, output, 1050);
    const TestEnv::GameRun run = TestEnv::runGame(options);
    // When each step was reached: where a slow run spent its time.
    std::printf("road:\n%s", road.journal().c_str());
    const std::string where = "\nroad:\n" + road.journal() + "pointer moves: " + std::to_string(clicker.moves()) +
                              ", clicks: " + std::to_string(clicker.clicks()) +
                              ", fire presses: " + std::to_string(fire.presses()) +
                              "\nkart reports: " + std::to_string(keeper.reports()) +
                              ", rescues: " + std::to_string(keeper.rescues()) + "\noutput:\n" + run.output;
    std::string problem = TestEnv::drivenRunProblem(road, run);
    if (!problem.empty())
        problem += " (the player's race time: " + std::to_string(playerRaceTime(run.output)) + " s)";
    ASSERT_EQ("", problem) << where;

    // The first visit: the challenge is open for a new player; the click moved the kart next to
    // it and fire opened its dialog with the easy difficulty focused.
    const size_t first_icons = run.output.find(icon_report);
    ASSERT_NE(std::string::npos, first_icons);
    const Icon before = lastIcon(run.output.substr(0, run.output.find('\n', first_icons) + 1), CHALLENGE);
    EXPECT_EQ("open", before.state) << where;
    const std::vector<std::string> fires = linesWith(run.output, "[OverWorld] fire at ");
    ASSERT_FALSE(fires.empty()) << where;
    EXPECT_NE(std::string::npos, fires.back().find(std::string(": '") + CHALLENGE + "'")) << fires.back();
    EXPECT_NE(std::string::npos, run.output.find(std::string("[SelectChallengeDialog] opened for '") + CHALLENGE +
                                                 "' (Time Trial), focus on 'novice'"))
        << where;
    EXPECT_NE(std::string::npos,
              run.output.find(std::string("[SelectChallengeDialog] starting '") + CHALLENGE + "' at difficulty 0"))
        << where;

    // The race met the easy requirement.
    const double time = playerRaceTime(run.output);
    ASSERT_GT(time, 0.0) << where;
    EXPECT_LT(time, EASY_TIME_LIMIT) << where;

    // Back on the overworld: at the start point nearest to the spot the kart left from, which is
    // close enough to start the same challenge again, and its icon is the easy cup.
    const std::vector<Entry> entries = overworldEntries(run.output);
    ASSERT_EQ(2u, entries.size()) << where;
    EXPECT_FALSE(entries[0].returning) << where;
    ASSERT_TRUE(entries[1].returning) << where;
    EXPECT_LT(horizontalDistanceSq(entries[1].at, entries[1].left), 20.0f)
        << entries[1].at.x << " " << entries[1].at.z << " left at " << entries[1].left.x << " " << entries[1].left.z;
    const size_t back = run.output.rfind("[OverWorld] entered: ");
    const size_t reach = run.output.find("[RaceGUIOverworld] in reach:", back);
    ASSERT_NE(std::string::npos, reach) << where;
    EXPECT_EQ(std::string("[RaceGUIOverworld] in reach: '") + CHALLENGE + "'",
              run.output.substr(reach, run.output.find(" (kart", reach) - reach))
        << where;
    const Icon after = lastIcon(run.output, CHALLENGE, back);
    ASSERT_TRUE(after.found) << where;
    EXPECT_EQ("easy cup", after.state) << where;
    // The icon is drawn where it was before: same map, same place.
    EXPECT_EQ(before.x, after.x);
    EXPECT_EQ(before.y, after.y);

    // The progress file keeps the challenge solved at easy.
    std::string progress = TestEnv::readFile(dirs.configDir() / "challenges.xml");
    progress.erase(std::remove(progress.begin(), progress.end(), '\0'), progress.end()); // wide text
    EXPECT_TRUE(std::regex_search(progress, std::regex(std::string("<") + CHALLENGE + ">\\s*<easy\\s+solved=\"true\"")))
        << progress;
}

/**
 * The end of the story in the real window: a player whose progress opens the final challenge
 * ("emberhold") clicks its icon, starts it at easy and, driven by the lane keeper, wins it; the
 * result screen's "You completed a challenge!" plays the end cutscene, whose end shows the credits
 * over the main menu. The shipped challenge's three laps against the boss would take minutes and
 * depend on the lane keeper beating it, so an add-on folder of the player's replaces the challenge
 * (a later challenge of the same name takes the place of the shipped one) by one lap alone on the
 * window tests' short track; the shipped challenge's own race is checked without a window by StoryEnd.
 */
TEST(StoryWindow, TheFinalChallengeWonPlaysTheEndCutsceneAndTheCredits)
{
    ASSERT_EQ(0, std::system("command -v xdotool >/dev/null 2>&1")) << "xdotool is missing (tools/install-deps.sh)";
    const char* const FINAL = "emberhold";
    const TestEnv::GameDirs dirs(fs::path(TestEnv::repositoryDataDir()).parent_path().string());
    TestEnv::LaneKeeper keeper(dirs.configDir() / "stdout.log");
    std::string output;
    IconClicker clicker(&output, FINAL);
    FirePresser fire(&output, FINAL);
    const std::string icon_report = std::string("[RaceGUIOverworld] icon '") + FINAL + "' at ";

    TestEnv::KeyRoad road(
        {
            {"the main menu", "", "switching to screen main.qvrgui", 180},
            KeyStep{"the main menu's story mode", "Right", "", 60, "item 'story'"},
            KeyStep{"story mode: the overworld", "Return", "[OverWorld] entered: ", 400}.atLeast(1).resentAfter(15.0),
            KeyStep{"the overworld's map with its icons", "", icon_report, 120}.atLeast(1).withShot("end_overworld", 4.0),
            KeyStep{"a click on the final challenge's icon", "", std::string("kart 0 moved to '") + FINAL + "'", 120}
                .drivenBy(std::ref(clicker)),
            KeyStep{"fire: the challenge dialog", "", std::string("[SelectChallengeDialog] opened for '") + FINAL + "'",
                    120}
                .drivenBy(std::ref(fire)),
            {"the easy difficulty: the race", "Return", std::string("[SelectChallengeDialog] starting '") + FINAL + "'",
             60},
            {"the race under way", "", "World: Go!", 400},
            KeyStep{"one lap driven to the result screen", "", "switching to screen race_result.qvrgui", 1100}
                .drivenBy(
                    [&](const std::string& display, unsigned long window, double seconds, bool arrived)
                    { return arrived ? keeper.release(display) : keeper.drive(display, window, seconds); })
                .withShot("end_result", 8.0),
            // Escape ends the table's animation (and does nothing after it), then Return presses
            // the focused "You completed a challenge!".
            KeyStep{"the results' buttons (Escape)", "Escape", "[RaceResultGUI] animations over", 60}.resentAfter(1.0),
            KeyStep{"the completed challenge: the end cutscene", "Return", "[CutsceneWorld] playing 'endcutscene'", 180}
                .resentAfter(15.0)
                .withShot("end_cutscene", 6.0),
            KeyStep{"the end cutscene over: the credits", "", "switching to screen credits.qvrgui", 400}.withShot(
                "end_credits", 6.0),
        },
        &output);
    road.setPictureFolder(TestEnv::keptPictureFolder());

    // Three challenges solved at easy: 24 trophies open the final challenge's force field, and
    // "seaside_nitro" opens its track.
    ASSERT_TRUE(dirs.writeRememberedPlayerSettings(TestEnv::LOWEST_GRAPHICS));
    {
        // The final challenge in short.
        std::string challenge = "<?xml version=\"1.0\"?>\n<challenge version=\"2\">\n"
                                "  <mode major=\"single\" minor=\"quickrace\"/>\n"
                                "  <track id=\"" +
                                std::string(TestEnv::TEST_TRACK) +
                                "\" laps=\"1\"/>\n"
                                "  <requirements trophies=\"16\"/>\n";
        for (const std::string level : {"easy", "medium", "hard"})
            challenge += "  <" + level + "><karts number=\"1\"/><requirements position=\"1\"/></" + level + ">\n";
        challenge += "  <unlock kart=\"zorvek\"/>\n  <unlock difficulty=\"difficulty_best\"/>\n</challenge>\n";
        ASSERT_NO_FATAL_FAILURE(installChallenges(dirs, {{FINAL, challenge}}));
    }
    {
        std::ofstream progress(dirs.configDir() / "challenges.xml");
        progress << "<?xml version=\"1.0\"?>\n<challenges>\n"
                    "    <gameslot playerID=\"1\" kart=\"pim\" firstTime=\"false\">\n";
        for (const char* solved : {"jungle_race", "meadow_time", "seaside_nitro"})
            progress << "        <" << solved << "><easy solved=\"true\"/><medium solved=\"false\"/>"
                     << "<hard solved=\"false\"/></" << solved << ">\n";
        progress << "    </gameslot>\n</challenges>\n";
        ASSERT_TRUE(progress.good());
    }

    const TestEnv::GameRunOptions options = storyRunOptions(dirs, road, output, 1150);
    const TestEnv::GameRun run = TestEnv::runGame(options);
    // When each step was reached: where a slow run spent its time.
    std::printf("road:\n%s", road.journal().c_str());
    const std::string where = "\nroad:\n" + road.journal() + "kart reports: " + std::to_string(keeper.reports()) +
                              "\noutput:\n" + run.output;
    ASSERT_EQ("", TestEnv::drivenRunProblem(road, run)) << where;
    EXPECT_NE(std::string::npos, run.output.find("switching to screen credits.qvrgui")) << where;
}

/**
 * A first win of a challenge as a newcomer played it: the arrow key the kart steered with stays
 * held through the result table's animation, then Up, Escape and a click on "You completed a
 * challenge!" open the reward chest, whose continue leads back to the overworld. The display
 * repeats the held arrow as a player's desktop does, and the arrow stays held through the click,
 * the chest and its continue until the overworld has loaded: its presses reach the game while the
 * finished race is deleted under the result screen, while the chest shows, while the overworld
 * loads and once its new kart drives. The game must neither crash nor read freed memory on the
 * way (the sanitizer build fills freed memory with a pattern here, so that a read of it in the
 * engine's own code, which the sanitizer does not watch, goes wrong as it did in the release
 * build).
 */
TEST(StoryWindow, AHeldArrowUpEscapeAndAClickOnTheRewardButtonOpenTheChest)
{
    ASSERT_EQ(0, std::system("command -v xdotool >/dev/null 2>&1")) << "xdotool is missing (tools/install-deps.sh)";
    const TestEnv::GameDirs dirs(fs::path(TestEnv::repositoryDataDir()).parent_path().string());
    TestEnv::LaneKeeper keeper(dirs.configDir() / "stdout.log");
    std::string output;
    IconClicker clicker(&output, CHALLENGE);
    FirePresser fire(&output, CHALLENGE);
    const std::string icon_report = std::string("[RaceGUIOverworld] icon '") + CHALLENGE + "' at ";

    // The reward button, "top", in the 640x480 window: the left one of the row at 84 % to 98 %
    // of the height (proportions 4 : 2 : 3 across 96 % of the width, from 2 %).
    const int button_x = 12 + (614 - 12) * 4 / 9 / 2;
    const int button_y = 480 * 91 / 100;
    // The chest's "continue": centred, at the bottom edge, a line of text high (about 29 pixels,
    // 4 above the edge).
    const int continue_x = 320;
    const int continue_y = 480 - 18;
    const std::string held = "Left";
    double tail_start = -1.0, last_click = -100.0;
    int stage = 0;
    const auto tail = [&](const std::string& display, unsigned long window, double seconds, bool arrived)
    {
        if (arrived)
            return true;
        const std::string w = std::to_string(window);
        if (tail_start < 0.0)
            tail_start = seconds;
        const double t = seconds - tail_start;
        // Up and Escape as separate presses with the arrow still held, then the click (again
        // when the game did not take it).
        if (stage == 0 && t > 0.6)
        {
            stage = 1;
            return TestEnv::xdotool(display, "key --window " + w + " Up");
        }
        if (stage == 1 && t > 1.2)
        {
            stage = 2;
            // A display repeats only the key pressed last: the arrow, still held, is pressed
            // anew so that its repeated presses go on through the click, the chest and the load.
            return TestEnv::xdotool(display, "key --window " + w + " Escape") &&
                   TestEnv::xdotool(display, "keyup --window " + w + " " + held) &&
                   TestEnv::xdotool(display, "keydown --window " + w + " " + held);
        }
        if (stage == 2 && t > 2.0 && seconds - last_click > 8.0)
        {
            last_click = seconds;
            return TestEnv::xdotool(display, "mousemove --window " + w + " " + std::to_string(button_x) + " " +
                                                 std::to_string(button_y)) &&
                   TestEnv::xdotool(display, "click --window " + w + " 1");
        }
        return true;
    };
    // The chest's continue with the arrow held: clicks on its button (a key would end the
    // arrow's repeat, and the menus drop keys that follow the repeated arrow within a quarter of a
    // second). The first click ends the chest's animation, the second leaves; one goes every few
    // seconds until the overworld has loaded, and then the arrow is let go.
    double last_continue = -100.0;
    const auto held_continue = [&](const std::string& display, unsigned long window, double seconds, bool arrived)
    {
        const std::string w = std::to_string(window);
        if (arrived)
            return TestEnv::xdotool(display, "keyup --window " + w + " " + held);
        if (seconds - last_continue < 4.0)
            return true;
        last_continue = seconds;
        return TestEnv::xdotool(display, "mousemove --window " + w + " " + std::to_string(continue_x) + " " +
                                             std::to_string(continue_y)) &&
               TestEnv::xdotool(display, "click --window " + w + " 1");
    };

    TestEnv::KeyRoad road(
        {
            {"the main menu", "", "switching to screen main.qvrgui", 180},
            KeyStep{"the main menu's story mode", "Right", "", 60, "item 'story'"},
            KeyStep{"story mode: the overworld", "Return", "[OverWorld] entered: ", 400}.atLeast(1).resentAfter(15.0),
            KeyStep{"the overworld's map with its icons", "", icon_report, 120}.atLeast(1),
            KeyStep{"a click on the challenge's icon", "", std::string("kart 0 moved to '") + CHALLENGE + "'", 120}
                .drivenBy(std::ref(clicker)),
            KeyStep{"fire: the challenge dialog", "", std::string("[SelectChallengeDialog] opened for '") + CHALLENGE + "'",
                    120}
                .drivenBy(std::ref(fire)),
            {"the easy difficulty: the race", "Return", std::string("[SelectChallengeDialog] starting '") + CHALLENGE + "'",
             60},
            {"the time trial under way", "", "World: Go!", 400},
            // Over the line the lane keeper lets go of its keys and the player holds Left, which the
            // display repeats from then on.
            KeyStep{"the lap driven to the result screen", "", "switching to screen race_result.qvrgui", 1100}.drivenBy(
                [&](const std::string& display, unsigned long window, double seconds, bool arrived)
                {
                    if (!arrived)
                        return keeper.drive(display, window, seconds);
                    return keeper.release(display) && TestEnv::setKeyRepeat(display, true) &&
                           TestEnv::xdotool(display, "keydown --window " + std::to_string(window) + " " + held);
                }),
            {"the table's animation over, Left still held", "", "[RaceResultGUI] animations over", 60},
            KeyStep{"Up, Escape and a click on the reward button: the chest", "", "switching to screen feature_unlocked.qvrgui",
                    120}
                .drivenBy(tail)
                .withShot("reward_after_click", 3.0),
            KeyStep{"continue, Left still held: the overworld again", "", "(left at ", 400}.atLeast(1).drivenBy(
                held_continue),
        },
        &output);
    road.setPictureFolder(TestEnv::keptPictureFolder());
    ASSERT_TRUE(dirs.writeRememberedPlayerSettings(TestEnv::LOWEST_GRAPHICS));
    ASSERT_NO_FATAL_FAILURE(installChallenges(dirs, {{CHALLENGE, SHORT_CHALLENGE}}));
    ASSERT_NO_FATAL_FAILURE(writeProgressPastTheIntro(dirs));

    const TestEnv::GameRunOptions options = storyRunOptions(dirs, road, output, 1050);
    const TestEnv::GameRun run = runWithFreedMemoryFilled(options);
    std::printf("road:\n%s", road.journal().c_str());
    const std::string where = "\nroad:\n" + road.journal() + "kart reports: " + std::to_string(keeper.reports()) +
                              "\noutput:\n" + run.output;
    ASSERT_EQ("", TestEnv::drivenRunProblem(road, run)) << where;
}

/**
 * Two challenges won in one session, each ending at the reward chest: the first on the window
 * tests' short track, the second on the jungle, whose crates are painted with the same wood as the
 * chest. The chest's model stays in the engine's mesh cache after the first reward; the jungle's
 * crates share its texture and let go of it when the race is deleted under the result screen. The
 * second reward fetches the chest from the cache again and draws it: the game must neither crash
 * nor read freed memory there (the sanitizer build fills freed memory with a pattern, so that a
 * read of it in the engine's own code goes wrong as it did in the release build). Both challenges
 * are shortened to one lap alone by challenge files of the player's; the jungle's is raced on the
 * shipped track, crates and all.
 */
TEST(StoryWindow, TwoChallengesWonInOneSessionEachShowTheChest)
{
    ASSERT_EQ(0, std::system("command -v xdotool >/dev/null 2>&1")) << "xdotool is missing (tools/install-deps.sh)";
    const char* const SECOND = "jungle_race";
    const TestEnv::GameDirs dirs(fs::path(TestEnv::repositoryDataDir()).parent_path().string());
    TestEnv::LaneKeeper first_keeper(dirs.configDir() / "stdout.log");
    TestEnv::LaneKeeper second_keeper(dirs.configDir() / "stdout.log");
    std::string output;
    IconClicker first_click(&output, CHALLENGE);
    FirePresser first_fire(&output, CHALLENGE);
    IconClicker second_click(&output, SECOND);
    FirePresser second_fire(&output, SECOND);
    const std::string first_icon = std::string("[RaceGUIOverworld] icon '") + CHALLENGE + "' at ";
    const std::string second_icon = std::string("[RaceGUIOverworld] icon '") + SECOND + "' at ";
    const std::string reward = "switching to screen feature_unlocked.qvrgui";

    // One challenge from the overworld to the reward chest and back to the overworld; `back` is how
    // often the overworld has been entered coming back by then.
    const auto challenge = [&](const char* id, const std::string& icon, IconClicker& clicker, FirePresser& fire,
                               TestEnv::LaneKeeper& keeper, size_t back)
    {
        const std::string name = id;
        return std::vector<KeyStep>{
            KeyStep{"the overworld's map with the icon of '" + name + "'", "", icon, 120}.atLeast(1),
            KeyStep{"a click on the icon of '" + name + "'", "", "kart 0 moved to '" + name + "'", 120}.drivenBy(
                std::ref(clicker)),
            KeyStep{"fire: the dialog of '" + name + "'", "", "[SelectChallengeDialog] opened for '" + name + "'", 120}
                .drivenBy(std::ref(fire)),
            {"the easy difficulty: the race of '" + name + "'", "Return",
             "[SelectChallengeDialog] starting '" + name + "'", 60},
            {"the race of '" + name + "' under way", "", "World: Go!", 400},
            KeyStep{"the lap of '" + name + "' driven to the result screen", "",
                    "switching to screen race_result.qvrgui", 1100}
                .drivenBy(
                    [&keeper](const std::string& display, unsigned long window, double seconds, bool arrived)
                    { return arrived ? keeper.release(display) : keeper.drive(display, window, seconds); }),
            // Escape ends the table's animation (and does nothing after it), then Return presses
            // the focused "You completed a challenge!"; the race is deleted and the chest shown.
            KeyStep{"the results' buttons (Escape)", "Escape", "[RaceResultGUI] animations over", 60}.resentAfter(1.0),
            KeyStep{"'" + name + "' completed: the reward chest", "Return", reward, 180}.resentAfter(15.0).withShot(
                "chest_" + name, 5.0),
            // The first Return ends the chest's animation, the next continues to the overworld; the
            // pair goes again only after a long silence (a Return too many on the overworld would
            // open a challenge's dialog).
            KeyStep{"continue from the chest of '" + name + "': the overworld again", "Return Return", "(left at ", 400}
                .atLeast(back)
                .resentAfter(10.0),
        };
    };
    std::vector<KeyStep> steps = {
        {"the main menu", "", "switching to screen main.qvrgui", 180},
        KeyStep{"the main menu's story mode", "Right", "", 60, "item 'story'"},
        KeyStep{"story mode: the overworld", "Return", "[OverWorld] entered: ", 400}.atLeast(1).resentAfter(15.0),
    };
    for (const KeyStep& step : challenge(CHALLENGE, first_icon, first_click, first_fire, first_keeper, 1))
        steps.push_back(step);
    for (const KeyStep& step : challenge(SECOND, second_icon, second_click, second_fire, second_keeper, 2))
        steps.push_back(step);
    TestEnv::KeyRoad road(steps, &output);
    road.setPictureFolder(TestEnv::keptPictureFolder());

    ASSERT_TRUE(dirs.writeRememberedPlayerSettings(TestEnv::LOWEST_GRAPHICS));
    // The jungle's challenge in short: one lap alone on the shipped track, with its shipped reward.
    const std::string short_jungle = "<?xml version=\"1.0\"?>\n<challenge version=\"2\">\n"
                                     "  <mode major=\"single\" minor=\"quickrace\"/>\n"
                                     "  <track id=\"jungle\" laps=\"1\"/>\n"
                                     "  <requirements trophies=\"0\"/>\n"
                                     "  <easy><karts number=\"1\"/><requirements position=\"1\"/></easy>\n"
                                     "  <medium><karts number=\"1\"/><requirements position=\"1\"/></medium>\n"
                                     "  <hard><karts number=\"1\"/><requirements position=\"1\"/></hard>\n"
                                     "  <unlock kart=\"tilly\"/>\n</challenge>\n";
    ASSERT_NO_FATAL_FAILURE(installChallenges(dirs, {{CHALLENGE, SHORT_CHALLENGE}, {SECOND, short_jungle}}));
    ASSERT_NO_FATAL_FAILURE(writeProgressPastTheIntro(dirs));

    const TestEnv::GameRunOptions options = storyRunOptions(dirs, road, output, 1150);
    const TestEnv::GameRun run = runWithFreedMemoryFilled(options);
    std::printf("road:\n%s", road.journal().c_str());
    const std::string where = "\nroad:\n" + road.journal() + "kart reports: " +
                              std::to_string(first_keeper.reports()) + " and " + std::to_string(second_keeper.reports()) +
                              ", rescues: " + std::to_string(first_keeper.rescues()) + " and " +
                              std::to_string(second_keeper.rescues()) + "\noutput:\n" + run.output;
    ASSERT_EQ("", TestEnv::drivenRunProblem(road, run)) << where;
    // Each showing is pushed once (and logged by both the screen's and the menu's push).
    EXPECT_EQ(2u, TestEnv::occurrences(run.output, "[AbstractStateManager::pushScreen] " + reward)) << where;
    EXPECT_EQ(std::string::npos, run.output.find("ERROR: AddressSanitizer")) << where;

    // Both wins are kept.
    std::string progress = TestEnv::readFile(dirs.configDir() / "challenges.xml");
    progress.erase(std::remove(progress.begin(), progress.end(), '\0'), progress.end()); // wide text
    for (const char* id : {CHALLENGE, SECOND})
        EXPECT_TRUE(std::regex_search(progress, std::regex(std::string("<") + id + ">\\s*<easy\\s+solved=\"true\"")))
            << id << "\n" << progress;
}
