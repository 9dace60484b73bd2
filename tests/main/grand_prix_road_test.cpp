// A grand prix driven through the real game's window by another X client (xdotool): from the main
// menu over the kart selection, the race set-up and the track screen's grand-prix row to the
// grand-prix dialog, each race ended early from the pause menu, the standings after every race and
// the main menu at the end. A second road leaves a grand prix during its third race, which the
// game saves with the points; a third starts the game with such a saved grand prix and continues
// it from the dialog with the points it had.
#include "support/game_dirs.hpp"
#include "support/game_process.hpp"
#include "support/key_road.hpp"
#include "support/test_env.hpp"

#include <gtest/gtest.h>

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <functional>
#include <map>
#include <regex>
#include <string>
#include <vector>

namespace fs = std::filesystem;

namespace
{
/** The grand prix raced: the only one a new player may start (meadow, jungle, seaside). */
const char* const GP = "green_cup";

using TestEnv::FocusReport;
using TestEnv::occurrences;
using TestEnv::Steer;
using Step = TestEnv::KeyStep;

Step keysUntil(const std::string& what, const std::string& keys, const std::string& reached, double deadline)
{
    Step s;
    s.what = what;
    s.keys = keys;
    s.reached = reached;
    s.deadline = deadline;
    return s;
}

/** A step that sends one key per focus report, chosen by `steer`, until it says the focus arrived. */
Step steerTo(const std::string& what, Steer steer)
{
    Step s;
    s.what = what;
    s.deadline = 60;
    s.steer = std::move(steer);
    return s;
}

/** In a button bar: `key` until the focus is on `item` (Down first from outside the bar). */
Steer barItem(const std::string& item, const char* key)
{
    return [item, key](const FocusReport& f, int) -> const char*
    {
        if (f.known && f.item == item)
            return nullptr;
        return f.known && !f.item.empty() ? key : "Down";
    };
}

/** On the track screen: up from the track grid past the group tabs into the grand-prix row
 *  ("gps_row0"), then along it to the grand prix (locked ones are all called "locked"). */
Steer grandPrixInTrackScreen()
{
    bool in_row = false;
    int along = 0;
    return [in_row, along](const FocusReport& f, int) mutable -> const char*
    {
        if (f.known && f.item == GP && f.id.rfind("gps", 0) == 0)
            return nullptr;
        if (f.known && f.id == "back")
        {
            in_row = true; // down from the back button is the grand-prix row
            return "Down";
        }
        if (f.known && f.id.rfind("gps", 0) == 0)
            in_row = true;
        if (!in_row)
            return "Up";
        // Right to the end of the row, then back to the left.
        return ++along <= 4 ? "Right" : "Left";
    };
}

/** The steps from the main menu to the grand-prix dialog. */
std::vector<Step> toTheDialog()
{
    return {
        keysUntil("the main menu after the start-up", "", "switching to screen main.qvrgui", 180),
        keysUntil("single race: kart selection", "Return", "switching to screen karts.qvrgui", 40),
        keysUntil("a kart: the race set-up", "Return", "switching to screen racesetup.qvrgui", 40),
        keysUntil("a normal race: the track screen", "Return", "switching to screen tracks.qvrgui", 40),
        steerTo("the grand prix in the track screen's top row", grandPrixInTrackScreen()),
        keysUntil("the grand-prix dialog", "Return", std::string("[GPInfoDialog] grand prix '") + GP + "'", 40),
    };
}

/** Escape in a race until the pause menu opens. A second Escape closes the menu again, so the key
 *  goes again only after a long silence: on a loaded machine the menu may take many seconds to
 *  open after the first one. */
Step pauseMenu(const std::string& race)
{
    return keysUntil("the pause menu in " + race, "Escape", "[RacePausedDialog] opened", 90).resentAfter(30.0);
}

/** Race `n` (1-based) of the grand prix, from its start to the standings after it. The result
 *  screen's animations (the race's result, the old standings, the points counted up, the table
 *  sorted) each end at an Escape, which does nothing once the standings show: Escape goes until
 *  they do, instead of waiting seconds of slow frames for each animation. */
std::vector<Step> oneRace(int n, bool take_pictures)
{
    const std::string race = "race " + std::to_string(n);
    std::vector<Step> steps = {
        keysUntil(race + " under way", "", "World: Go!", 180),
        pauseMenu(race),
        steerTo("the pause menu's \"End race\"", barItem("endrace", "Right")),
        keysUntil("the results of " + race, "Return", "switching to screen race_result.qvrgui", 60),
        keysUntil("the standings after " + race, "Escape",
                  "[RaceResultGUI] grand prix standings after race " + std::to_string(n) + " of 3", 60)
            .resentAfter(1.0),
    };
    // The standings settle (their last animation ends as the buttons show) before the picture.
    if (take_pictures)
        steps.back() = steps.back().withShot("standings-after-race-" + std::to_string(n), 1.5);
    return steps;
}

/** "Continue" on the standings: the next race loads. */
Step continueTo(int n)
{
    return keysUntil("\"Continue\": race " + std::to_string(n) + " loading", "Return",
                     "[RaceManager] grand prix '" + std::string(GP) + "' race " + std::to_string(n) + " of 3", 90);
}

/** Runs the game over `dirs` along `road`; returns the run and, in `failure`, the step that failed. */
TestEnv::GameRun drive(const TestEnv::GameDirs& dirs, const std::vector<Step>& road, const std::string& shots,
                       std::string& failure)
{
    std::string output;
    TestEnv::KeyRoad driver(road, &output);
    driver.setPictureFolder(shots);
    TestEnv::GameRunOptions options;
    options.cwd = dirs.home().string();
    options.args = {"--debug=gui", "--debug=misc", "--screensize", "640x480", "--log=0", TestEnv::FIXED_STEP};
    options.detect_leaks = false; // see GameRunOptions: runs whose window is closed
    options.live_output = &output;
    // Under ctest's limit of 1,200 s a test (test.sh), with time for the harness to show where the
    // game stood when it gave up.
    options.timeout_seconds = 1050;
    options.while_open = driver.callback();
    TestEnv::GameRun run = TestEnv::runGame(options);
    // When each step was reached: where a slow run spent its time.
    std::printf("road:\n%s", driver.journal().c_str());
    failure = driver.failure();
    if (failure.empty() && !driver.done())
        failure = "the road ended at " + driver.position();
    return run;
}

/** A remembered player who answered the internet question: the game opens on the main menu. The
 *  player solved two challenges of the story mode: their trophies open the cup (a new player's
 *  grand prix are all locked) and the seaside track in it. `more` goes into the settings. */
void writeSettings(const TestEnv::GameDirs& dirs, const std::string& more = "")
{
    dirs.writeRememberedPlayerSettings(TestEnv::LOWEST_GRAPHICS + more);
    std::ofstream progress(dirs.configDir() / "challenges.xml");
    progress << "<?xml version=\"1.0\"?>\n<challenges>\n"
                "  <gameslot playerID=\"1\" kart=\"\" firstTime=\"false\">\n";
    for (const char* solved : {"meadow_time", "jungle_race"})
        progress << "    <" << solved << "><easy solved=\"true\"/><medium solved=\"false\"/>"
                 << "<hard solved=\"false\"/></" << solved << ">\n";
    progress << "  </gameslot>\n</challenges>\n";
}

/** The points of each kart in the game's report of race `n` of the grand prix (the last one). */
std::map<std::string, int> pointsAtRace(const std::string& output, int n)
{
    std::map<std::string, int> points;
    const std::string mark = "[RaceManager] grand prix '" + std::string(GP) + "' race " + std::to_string(n) + " of 3";
    const size_t at = output.rfind(mark);
    if (at == std::string::npos)
        return points;
    const std::string line = output.substr(at, output.find('\n', at) - at);
    static const std::regex entry(" ([A-Za-z0-9_\\-]+)=(-?[0-9]+)");
    for (std::sregex_iterator i(line.begin() + (long)line.find("points:"), line.end(), entry), end; i != end; ++i)
        points[(*i)[1]] = std::stoi((*i)[2]);
    return points;
}

std::string readSettings(const TestEnv::GameDirs& dirs)
{
    std::string settings = TestEnv::readFile(dirs.configDir() / "config.xml");
    settings.erase(std::remove(settings.begin(), settings.end(), '\0'), settings.end()); // wide text
    return settings;
}

int sum(const std::map<std::string, int>& points)
{
    int total = 0;
    for (const auto& p : points)
        total += p.second;
    return total;
}

/** A kart of a saved grand prix. */
struct SavedKart
{
    std::string ident;
    int score = 0;
    /** -1 for a computer kart. */
    int local_player_id = -1;
};

/** A grand prix saved in "config.xml" (its "SavedGP" group), as the game writes it when the player
 *  leaves it: whose it is, at which difficulty, with how many players' karts, the index of the race
 *  to come ("last_track") and every kart's points. */
struct SavedGP
{
    std::string player_id;
    std::string gp_id;
    int difficulty = -1;
    int player_karts = -1;
    int next_race = -1;
    std::vector<SavedKart> karts;

    std::map<std::string, int> points() const
    {
        std::map<std::string, int> p;
        for (const SavedKart& k : karts)
            p[k.ident] = k.score;
        return p;
    }
    std::string describe() const
    {
        std::string d = "player " + player_id + ", grand prix " + gp_id + ", difficulty " + std::to_string(difficulty) +
                        ", player karts " + std::to_string(player_karts) + ", next race " + std::to_string(next_race);
        for (const SavedKart& k : karts)
            d += "; " + k.ident + "=" + std::to_string(k.score) + " (player " + std::to_string(k.local_player_id) + ")";
        return d;
    }
};

/** The value of the attribute `name` in `element`, or "" without it. */
std::string attribute(const std::string& element, const std::string& name)
{
    const std::regex value("(^|\\s)" + name + "=\"([^\"]*)\"");
    std::smatch m;
    return std::regex_search(element, m, value) ? m[2].str() : "";
}

int number(const std::string& text)
{
    return text.empty() ? -1000 : std::stoi(text);
}

/** The saved grand prix `gp_id` in the settings `settings`; `found` false when there is none. */
SavedGP savedGrandPrix(const std::string& settings, const std::string& gp_id, bool& found)
{
    SavedGP gp;
    found = false;
    const size_t named = settings.find("gp_id=\"" + gp_id + "\"");
    if (named == std::string::npos)
        return gp;
    const size_t start = settings.rfind("<SavedGP", named);
    const size_t end = settings.find("</SavedGP>", named);
    if (start == std::string::npos || end == std::string::npos)
        return gp;
    const std::string group = settings.substr(start, end - start);
    const std::string head = group.substr(0, group.find('>'));
    gp.player_id = attribute(head, "player_id");
    gp.gp_id = attribute(head, "gp_id");
    gp.difficulty = number(attribute(head, "difficulty"));
    gp.player_karts = number(attribute(head, "player_karts"));
    gp.next_race = number(attribute(head, "last_track"));
    static const std::regex kart("<Kart([^>]*)/>");
    for (std::sregex_iterator i(group.begin(), group.end(), kart), stop; i != stop; ++i)
    {
        const std::string element = (*i)[1];
        gp.karts.push_back({attribute(element, "ident"), number(attribute(element, "score")),
                            number(attribute(element, "local_player_id"))});
    }
    found = true;
    return gp;
}

/** The group of settings that holds `gp`, in the form the game writes. */
std::string savedGrandPrixSettings(const SavedGP& gp)
{
    std::string text = "    <SavedGP\n        player_id=\"" + gp.player_id + "\"\n        gp_id=\"" + gp.gp_id +
                       "\"\n        difficulty=\"" + std::to_string(gp.difficulty) + "\"\n        player_karts=\"" +
                       std::to_string(gp.player_karts) + "\"\n        last_track=\"" + std::to_string(gp.next_race) +
                       "\"\n    >\n";
    for (const SavedKart& k : gp.karts)
        text += "        <Kart\n            ident=\"" + k.ident + "\"\n            score=\"" + std::to_string(k.score) +
                "\"\n            local_player_id=\"" + std::to_string(k.local_player_id) +
                "\"\n            global_player_id=\"" + std::to_string(k.local_player_id) +
                "\"\n            overall_time=\"60\"\n        />\n";
    return text + "    </SavedGP>\n";
}

/** The grand prix as the first road leaves it in its third race: the tester's (unique id 1), at the
 *  race set-up's default difficulty, the player's kart (the kart selection's default) and three
 *  computer karts with the points of two races. The road that leaves it checks that the game saves
 *  it so (with the points it reached); the road that continues it starts from it. */
SavedGP leftInTheThirdRace()
{
    SavedGP gp;
    gp.player_id = "1";
    gp.gp_id = GP;
    gp.difficulty = 0;
    gp.player_karts = 1;
    gp.next_race = 2;
    gp.karts = {{"kessa", 12, -1}, {"bruno", 7, -1}, {"oskar", 3, -1}, {"pim", 9, 0}};
    return gp;
}
} // namespace

TEST(GrandPrixRoad, ThreeRacesFromTheMenusToTheFinalStandings)
{
    if (!std::getenv("DISPLAY"))
        GTEST_SKIP() << "needs an X display (test.sh starts Xvfb)";
    ASSERT_EQ(0, std::system("command -v xdotool >/dev/null 2>&1")) << "xdotool is missing (tools/install-deps.sh)";
    const TestEnv::GameDirs dirs(fs::path(TestEnv::repositoryDataDir()).parent_path().string());
    writeSettings(dirs);
    // QUAVARO_TEST_SCREENSHOTS names a folder that keeps the pictures for a look.
    const std::string shots = TestEnv::keptPictureFolder();

    std::vector<Step> road = toTheDialog();
    road.push_back(keysUntil("\"Start Grand Prix\"", "Return", std::string("[GPInfoDialog] starting grand prix '") + GP, 40));
    for (int n = 1; n <= 3; n++)
    {
        const std::vector<Step> race = oneRace(n, true);
        road.insert(road.end(), race.begin(), race.end());
        if (n < 3)
            road.push_back(continueTo(n + 1));
    }
    // The grand prix ends: its final ranks, and the main menu (it is shown before the ranks are told).
    road.push_back(keysUntil("\"Continue\" after the last race: the end of the grand prix", "Return",
                             "has GP final rank", 90));

    std::string failure;
    const TestEnv::GameRun run = drive(dirs, road, shots, failure);
    ASSERT_TRUE(failure.empty()) << failure << "\noutput:\n" << run.output;
    EXPECT_EQ(0, run.exit_code) << run.output;
    // The dialog offered a new start (nothing saved yet) and the three races ran in order.
    EXPECT_NE(std::string::npos, run.output.find(std::string("[GPInfoDialog] grand prix '") + GP + "' offers to start"));
    EXPECT_EQ(1u, occurrences(run.output, "race 1 of 3 on 'meadow'")) << run.output;
    EXPECT_EQ(1u, occurrences(run.output, "race 2 of 3 on 'jungle'")) << run.output;
    EXPECT_EQ(1u, occurrences(run.output, "race 3 of 3 on 'seaside'")) << run.output;
    // The player and the three computer karts of the set-up's default, with points from the first
    // two races (each race books points for its places).
    const std::map<std::string, int> before_last = pointsAtRace(run.output, 3);
    EXPECT_EQ(4u, before_last.size()) << run.output;
    EXPECT_GT(sum(before_last), sum(pointsAtRace(run.output, 2))) << run.output;
    EXPECT_GT(sum(pointsAtRace(run.output, 2)), 0) << run.output;
    EXPECT_NE(std::string::npos, run.output.find("switching to screen main.qvrgui", run.output.rfind("race 3 of 3")))
        << "no main menu after the grand prix";
    // Every kart has a final rank, ranks 0 to 3 each once.
    for (int rank = 0; rank < 4; rank++)
        EXPECT_EQ(1u, occurrences(run.output, "has GP final rank " + std::to_string(rank) + "\n")) << rank;
    // A finished grand prix leaves nothing to continue.
    EXPECT_EQ(std::string::npos, readSettings(dirs).find("gp_id=\"" + std::string(GP) + "\"")) << readSettings(dirs);
}

TEST(GrandPrixRoad, AGrandPrixLeftInItsThirdRaceIsSavedWithItsPoints)
{
    if (!std::getenv("DISPLAY"))
        GTEST_SKIP() << "needs an X display (test.sh starts Xvfb)";
    ASSERT_EQ(0, std::system("command -v xdotool >/dev/null 2>&1")) << "xdotool is missing (tools/install-deps.sh)";
    const TestEnv::GameDirs dirs(fs::path(TestEnv::repositoryDataDir()).parent_path().string());
    writeSettings(dirs);
    const std::string shots = TestEnv::keptPictureFolder();

    // Two races, then the third one is left from the pause menu's "Exit race".
    std::vector<Step> first = toTheDialog();
    first.push_back(keysUntil("\"Start Grand Prix\"", "Return", std::string("[GPInfoDialog] starting grand prix '") + GP, 40));
    for (int n = 1; n <= 2; n++)
    {
        const std::vector<Step> race = oneRace(n, false);
        first.insert(first.end(), race.begin(), race.end());
        first.push_back(continueTo(n + 1));
    }
    first.push_back(keysUntil("race 3 under way", "", "World: Go!", 180));
    first.push_back(pauseMenu("race 3"));
    first.push_back(steerTo("the pause menu's \"Exit race\"", barItem("exit", "Left")));
    first.push_back(keysUntil("exit: the main menu", "Return", "switching to screen main.qvrgui", 60));

    std::string failure;
    const TestEnv::GameRun left = drive(dirs, first, shots, failure);
    ASSERT_TRUE(failure.empty()) << failure << "\noutput:\n" << left.output;
    EXPECT_EQ(0, left.exit_code) << left.output;
    const std::map<std::string, int> at_third = pointsAtRace(left.output, 3);
    ASSERT_EQ(4u, at_third.size()) << left.output;
    ASSERT_GT(sum(at_third), 0) << left.output;

    // config.xml holds the grand prix: the next race is the third (index 2) and every kart's points,
    // in the form the test that continues a saved grand prix writes.
    const std::string settings = readSettings(dirs);
    bool found = false;
    const SavedGP saved = savedGrandPrix(settings, GP, found);
    ASSERT_TRUE(found) << settings;
    EXPECT_EQ(2, saved.next_race) << saved.describe();
    EXPECT_EQ(at_third, saved.points()) << saved.describe();
    const SavedGP form = leftInTheThirdRace();
    EXPECT_EQ(form.player_id, saved.player_id) << saved.describe();
    EXPECT_EQ(form.difficulty, saved.difficulty) << saved.describe();
    EXPECT_EQ(form.player_karts, saved.player_karts) << saved.describe();
    ASSERT_EQ(form.karts.size(), saved.karts.size()) << saved.describe();
    // The computer karts first, then the player's kart.
    for (size_t i = 0; i < saved.karts.size(); i++)
        EXPECT_EQ(form.karts[i].local_player_id, saved.karts[i].local_player_id) << saved.describe();
    EXPECT_EQ(form.karts.back().ident, saved.karts.back().ident) << saved.describe();
    // The form written by the test that continues is read back as it was meant.
    bool read_back = false;
    const SavedGP written = savedGrandPrix(savedGrandPrixSettings(form), GP, read_back);
    ASSERT_TRUE(read_back);
    EXPECT_EQ(form.describe(), written.describe());
}

TEST(GrandPrixRoad, ASavedGrandPrixContinuesInItsThirdRaceWithItsPoints)
{
    if (!std::getenv("DISPLAY"))
        GTEST_SKIP() << "needs an X display (test.sh starts Xvfb)";
    ASSERT_EQ(0, std::system("command -v xdotool >/dev/null 2>&1")) << "xdotool is missing (tools/install-deps.sh)";
    const TestEnv::GameDirs dirs(fs::path(TestEnv::repositoryDataDir()).parent_path().string());
    // The settings as a player left the grand prix in its third race (see the test before).
    const SavedGP saved = leftInTheThirdRace();
    writeSettings(dirs, savedGrandPrixSettings(saved));
    const std::string shots = TestEnv::keptPictureFolder();

    // The dialog offers to continue, and "Continue" starts the third race with the points the karts
    // had.
    std::vector<Step> road = toTheDialog();
    // The dialog's buttons are reached in their tab order with Down (Left and Right do not move
    // between plain buttons); Up once Down stops moving.
    std::string last_id;
    bool upwards = false;
    road.push_back(steerTo("the dialog's \"Continue\"", [last_id, upwards](const FocusReport& f, int answered) mutable
                           -> const char*
                           {
                               if (f.known && f.id == "continue")
                                   return nullptr;
                               if (answered > 1 && f.id == last_id)
                                   upwards = true;
                               last_id = f.id;
                               return upwards ? "Up" : "Down";
                           }));
    road.push_back(keysUntil("\"Continue\"", "Return", std::string("[GPInfoDialog] continuing grand prix '") + GP, 40));
    const std::vector<Step> race = oneRace(3, false);
    road.insert(road.end(), race.begin(), race.end());
    road.back() = road.back().withShot("standings-after-continued-race-3", 1.5);
    road.push_back(keysUntil("\"Continue\" after the last race: the end of the grand prix", "Return",
                             "has GP final rank", 90));
    std::string failure;
    const TestEnv::GameRun resumed = drive(dirs, road, shots, failure);
    ASSERT_TRUE(failure.empty()) << failure << "\noutput:\n" << resumed.output;
    EXPECT_EQ(0, resumed.exit_code) << resumed.output;
    EXPECT_NE(std::string::npos,
              resumed.output.find(std::string("[GPInfoDialog] grand prix '") + GP + "' offers to continue"));
    EXPECT_EQ(std::string::npos, resumed.output.find("race 1 of 3")) << resumed.output;
    EXPECT_EQ(std::string::npos, resumed.output.find("race 2 of 3")) << resumed.output;
    EXPECT_EQ(1u, occurrences(resumed.output, "race 3 of 3 on 'seaside'")) << resumed.output;
    EXPECT_EQ(saved.points(), pointsAtRace(resumed.output, 3)) << resumed.output;
    for (int rank = 0; rank < 4; rank++)
        EXPECT_EQ(1u, occurrences(resumed.output, "has GP final rank " + std::to_string(rank) + "\n")) << rank;
    // Finished: the saved grand prix is gone.
    EXPECT_EQ(std::string::npos, readSettings(dirs).find("gp_id=\"" + std::string(GP) + "\"")) << readSettings(dirs);
}

/**
 * Two grand prix won one after the other in one session, each ending on the podium. The player
 * races alone (no computer karts), wins every race and stands on the podium. The podium's model
 * stays in the engine's mesh cache after the first showing; the jungle (the second race) has crates
 * painted with the podium's wood, and lets go of that texture when its race is deleted. The second
 * podium draws the cached model again: the game must neither crash nor read freed memory there.
 */
TEST(GrandPrixRoad, TwoGrandPrixWonInOneSessionEachEndOnThePodium)
{
    if (!std::getenv("DISPLAY"))
        GTEST_SKIP() << "needs an X display (test.sh starts Xvfb)";
    ASSERT_EQ(0, std::system("command -v xdotool >/dev/null 2>&1")) << "xdotool is missing (tools/install-deps.sh)";
    const TestEnv::GameDirs dirs(fs::path(TestEnv::repositoryDataDir()).parent_path().string());
    writeSettings(dirs, "    <RaceSetup numkarts=\"1\" />\n");
    const std::string podium = "switching to screen grand_prix_win.qvrgui";

    std::vector<Step> road;
    for (int round = 1; round <= 2; round++)
    {
        std::vector<Step> to_dialog = toTheDialog();
        // The second time the main menu is already there, back from the podium.
        if (round == 2)
            to_dialog.erase(to_dialog.begin());
        road.insert(road.end(), to_dialog.begin(), to_dialog.end());
        road.push_back(
            keysUntil("\"Start Grand Prix\"", "Return", std::string("[GPInfoDialog] starting grand prix '") + GP, 40));
        for (int n = 1; n <= 3; n++)
        {
            const std::vector<Step> race = oneRace(n, false);
            road.insert(road.end(), race.begin(), race.end());
            if (n < 3)
                road.push_back(continueTo(n + 1));
        }
        road.push_back(keysUntil("\"Continue\" after the last race: the podium", "Return", podium, 90)
                           .withShot("podium_" + std::to_string(round), 5.0));
        // The first Return may only end the podium's animation: it goes again until the main menu
        // is back (a Return too many there opens the kart selection, which the next round's first
        // step goes to anyway).
        road.push_back(keysUntil("the podium's \"Continue\": the main menu", "Return", "switching to screen main.qvrgui",
                                 90)
                           .resentAfter(8.0));
    }
    // Freed memory is filled (the game inherits the setting; this process read its own at start),
    // so that a read of it in the engine's own code goes wrong as it would in the release build.
    const char* old_asan = std::getenv("ASAN_OPTIONS");
    const std::string kept_asan = old_asan ? old_asan : "";
    setenv("ASAN_OPTIONS",
           (kept_asan + (kept_asan.empty() ? "" : ":") + "max_free_fill_size=65536:free_fill_byte=191").c_str(), 1);
    std::string failure;
    const TestEnv::GameRun run = drive(dirs, road, TestEnv::keptPictureFolder(), failure);
    if (old_asan)
        setenv("ASAN_OPTIONS", kept_asan.c_str(), 1);
    else
        unsetenv("ASAN_OPTIONS");
    ASSERT_TRUE(failure.empty()) << failure << "\noutput:\n" << run.output;
    EXPECT_EQ(0, run.exit_code) << run.output;
    EXPECT_EQ(2u, occurrences(run.output, "[AbstractStateManager::pushScreen] " + podium)) << run.output;
    EXPECT_EQ(2u, occurrences(run.output, "race 2 of 3 on 'jungle'")) << run.output;
    EXPECT_EQ(std::string::npos, run.output.find("ERROR: AddressSanitizer")) << run.output;
}
