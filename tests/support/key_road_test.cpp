// Tests of the key road: its helpers that read the game's growing output, and when it sends keys.
#include "support/key_road.hpp"

#include <gtest/gtest.h>

#include <string>
#include <utility>
#include <vector>

namespace
{
/** The text grows piece by piece; after each piece the tally must agree with a count over the whole. */
struct Growth
{
    const char* name;
    std::string what;
    std::vector<std::string> pieces;
};

TEST(Tally, CountsAsAWholeScanWouldWhileTheOutputGrows)
{
    const Growth cases[] = {
        {"whole lines", "World: Go!", {"a\nWorld: Go!\n", "b\n", "World: Go!\nWorld: Go!\n"}},
        // An appearance cut in two by the moment of a read is counted once, when it is whole.
        {"cut between reads", "switching to screen", {"x switching to", " screen a\nswitch", "ing to screen b"}},
        {"cut after one character", "abc", {"a", "b", "c", "abca", "bc"}},
        // Overlapping appearances count as a whole scan counts them.
        {"overlapping", "aa", {"a", "aa", "a"}},
        {"nothing added", "[MessageDialog] opened", {"", "[MessageDialog] opened", "", ""}},
    };
    for (const Growth& c : cases)
    {
        TestEnv::Tally tally;
        tally.reset(c.what);
        std::string text;
        for (const std::string& piece : c.pieces)
        {
            text += piece;
            EXPECT_EQ(TestEnv::occurrences(text, c.what), tally.count(text)) << c.name << " after \"" << text << "\"";
        }
    }
}

TEST(Tally, StartsAgainOnAShorterOutputAndCountsNothingForAnEmptyText)
{
    TestEnv::Tally tally;
    tally.reset("Go!");
    EXPECT_EQ(2u, tally.count("Go! Go!"));
    // Another run's output, shorter than what was looked at: counted from its start.
    EXPECT_EQ(1u, tally.count("Go!"));
    tally.reset("");
    EXPECT_EQ(0u, tally.count("anything"));
    // A reset forgets what was counted before.
    tally.reset("Go!");
    EXPECT_EQ(1u, tally.count("Go!"));
}

/** A road driven by hand: the test writes the game's output and says the time; the keys sent are
 *  recorded with their time instead of going to a window. */
struct HandDrive
{
    explicit HandDrive(std::vector<TestEnv::KeyStep> steps) : road(std::move(steps), &output)
    {
        road.setSender([this](const std::string& keys) { sent.emplace_back(now, keys); });
    }
    /** One poll of the road at `seconds`. */
    void at(double seconds)
    {
        now = seconds;
        road.callback()(":0", 1, seconds);
    }
    /** Polls every 50 ms from `from` to `to`. */
    void during(double from, double to)
    {
        for (double t = from; t <= to + 1e-9; t += 0.05)
            at(t);
    }
    std::string output;
    TestEnv::KeyRoad road;
    double now = 0.0;
    std::vector<std::pair<double, std::string>> sent;
};

const std::string WAIT_STARTED = std::string(TestEnv::MENU_WAIT_STARTED) + "\n";
const std::string WAIT_ENDED = std::string(TestEnv::MENU_WAIT_ENDED) + "\n";

std::vector<TestEnv::KeyStep> mainMenuToRaceSetup(const std::string& kart_keys)
{
    return {
        {"the main menu", "", "switching to screen main", 40},
        {"the kart selection", "Return", "switching to screen karts", 40},
        {"the race set-up", kart_keys, "switching to screen racesetup", 40},
    };
}

TEST(KeyRoad, AKeyGoesAsSoonAsTheMenusWaitAfterTheKeyBeforeHasEnded)
{
    HandDrive drive(mainMenuToRaceSetup("Return"));
    drive.output = WAIT_STARTED + WAIT_ENDED + "switching to screen main\n";
    drive.during(0.0, 0.5);
    ASSERT_EQ(1u, drive.sent.size());
    EXPECT_EQ("Return", drive.sent[0].second);
    // The menus took the key and wait: the screen it opened shows, but no key goes while they wait,
    // however long a loaded machine takes for the wait's frames.
    drive.output += WAIT_STARTED + "switching to screen karts\n";
    drive.during(0.55, 5.5);
    EXPECT_EQ(1u, drive.sent.size());
    drive.output += WAIT_ENDED;
    drive.at(5.55);
    ASSERT_EQ(2u, drive.sent.size());
    EXPECT_DOUBLE_EQ(5.55, drive.sent[1].first);
    EXPECT_EQ("", drive.road.failure());
}

TEST(KeyRoad, EscapeAndKeysForARaceOrACutsceneDoNotWaitForTheMenus)
{
    // The game takes Escape before the menus, and a race or a cutscene takes its keys without the
    // menus' wait: those go while the menus still wait after the key before.
    const TestEnv::KeyStep steps[] = {
        {"the pause menu", "Escape", "[RacePausedDialog] opened", 40},
        TestEnv::KeyStep{"the intro skipped", "Return", "switching to screen karts", 40}.outsideTheMenus(),
    };
    for (const TestEnv::KeyStep& step : steps)
    {
        SCOPED_TRACE(step.what);
        HandDrive drive({{"the race", "Return", "World: Go!", 40}, step});
        drive.output = WAIT_STARTED + WAIT_ENDED;
        drive.during(0.0, 0.5);
        ASSERT_EQ(1u, drive.sent.size());
        drive.output += WAIT_STARTED + "World: Go!\n";
        drive.during(0.55, 1.0);
        ASSERT_EQ(2u, drive.sent.size());
        EXPECT_EQ(step.keys, drive.sent[1].second);
        EXPECT_LT(drive.sent[1].first, 0.65);
    }
    // The same Return for the menus waits.
    HandDrive drive({{"the race", "Return", "World: Go!", 40}, {"the kart selection", "Return", "karts", 40}});
    drive.output = WAIT_STARTED + WAIT_ENDED;
    drive.during(0.0, 0.5);
    drive.output += WAIT_STARTED + "World: Go!\n";
    drive.during(0.55, 3.0);
    EXPECT_EQ(1u, drive.sent.size());
}

TEST(KeyRoad, KeysOfAGameThatDoesNotReportItsWaitsGoAFixedTimeAfterEachAnswer)
{
    HandDrive drive(mainMenuToRaceSetup("Return"));
    drive.output = "switching to screen main\n";
    drive.at(0.0);
    drive.during(0.05, 1.45);
    EXPECT_TRUE(drive.sent.empty());
    drive.during(1.5, 1.6);
    ASSERT_EQ(1u, drive.sent.size());
    drive.output += "switching to screen karts\n";
    drive.at(2.0);
    drive.during(2.05, 3.45);
    EXPECT_EQ(1u, drive.sent.size());
    drive.during(3.5, 3.6);
    EXPECT_EQ(2u, drive.sent.size());
}

TEST(KeyRoad, TheNextOfSeveralKeysGoesOnceTheMenusTookTheOneBeforeElseSecondsLater)
{
    // The menus take the first key and end their wait: the second follows at once.
    {
        HandDrive drive(mainMenuToRaceSetup("Return Right"));
        drive.output = WAIT_STARTED + WAIT_ENDED + "switching to screen main\n";
        drive.during(0.0, 0.5);
        drive.output += WAIT_STARTED + "switching to screen karts\n" + WAIT_ENDED;
        drive.during(0.55, 1.0);
        ASSERT_EQ(2u, drive.sent.size());
        drive.output += WAIT_STARTED;
        drive.during(1.05, 1.5);
        drive.output += WAIT_ENDED;
        drive.at(1.55);
        ASSERT_EQ(3u, drive.sent.size());
        EXPECT_EQ("Right", drive.sent[2].second);
        EXPECT_DOUBLE_EQ(1.55, drive.sent[2].first);
    }
    // The first key was dropped (no wait started): the second goes a few seconds later, and the
    // pair again only after the step's silence.
    {
        HandDrive drive(mainMenuToRaceSetup("Return Right"));
        drive.output = WAIT_STARTED + WAIT_ENDED + "switching to screen main\n";
        drive.during(0.0, 0.5);
        drive.output += WAIT_STARTED + "switching to screen karts\n" + WAIT_ENDED;
        drive.during(0.55, 9.5);
        ASSERT_EQ(3u, drive.sent.size());
        EXPECT_EQ("Right", drive.sent[2].second);
        EXPECT_NEAR(drive.sent[1].first + 3.0, drive.sent[2].first, 0.051);
        drive.during(9.55, 10.0);
        ASSERT_EQ(4u, drive.sent.size());
        EXPECT_EQ("Return", drive.sent[3].second);
        EXPECT_NEAR(drive.sent[2].first + 6.0, drive.sent[3].first, 0.051);
    }
}
} // namespace
