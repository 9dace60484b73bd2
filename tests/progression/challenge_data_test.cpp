// Tests of the challenge files: the reader's checks and messages, the rewards, the race set-up a
// challenge writes into the race manager and the test after a grand prix.
#include "progress_env.hpp"

#include "progression/challenge_data.hpp"
#include "progression/grand_prix_data.hpp"
#include "race/race_manager.hpp"

#include <gtest/gtest.h>

#include <memory>
#include <stdexcept>
#include <string>

using ProgressEnv::challengeText;
using ProgressEnv::levels;
using ProgressEnv::ProgressTest;

namespace
{
// Fixture for the challenge reader. A test hands XML text to read(), which stores it as a file and
// builds a ChallengeData from its path, so the reader under test works on real files. The test
// then inspects either the returned record or the message of the exception that refused the file.
// Expected ids such as alpha, beta, kart_a and cup must be known to the environment, while gamma,
// mug and nobody must stay unknown, because rows below depend on both groups.
class ChallengeDataTest : public ProgressTest
{
protected:
    void SetUp() override
    {
        // The override replaces the base version, so the base has to be called by hand, and it
        // comes first because the lines below build on the environment it prepares.
        ProgressTest::SetUp();
        // This is the grand prix that challenges and rewards refer to by the id "cup"; its display
        // name is "Cup" with a capital. The file is written before the manager is constructed,
        // since nothing afterwards asks the manager to look for new files.
        write("grandprix/cup.grandprix",
              "<quavaro_grand_prix name=\"Cup\"><track id=\"alpha\" laps=\"1\"/></quavaro_grand_prix>");
        grand_prix_manager = new GrandPrixManager();
    }

    /** Reads a challenge file with this text; the record, or null with the thrown message. */
    std::unique_ptr<ChallengeData> read(const std::string& text, std::string* error, const std::string& name = "c1")
    {
        // The name matters beyond keeping files apart: error messages must contain it, and the id
        // of the record is derived from it, so "time_trial" gives a record with that id.
        const std::string path = write("challenges/" + name + ".challenge", text);
        try
        {
            // On success the error string is left untouched. Just std::runtime_error is turned
            // into a null result; an exception of another type leaves read() and makes the test
            // fail.
            return std::make_unique<ChallengeData>(path);
        }
        catch (std::runtime_error& e)
        {
            *error = e.what();
        }
        return nullptr;
    }
};

// The valid start of a single race challenge. It has no difficulty blocks, so a caller has to
// append levels() or its own easy, medium and hard blocks before the text is complete.
const std::string kSingle = "<mode major=\"single\" minor=\"quickrace\"/>\n<track id=\"alpha\" laps=\"2\"/>\n"
                            "<requirements trophies=\"5\"/>\n";
} // namespace

// Each row feeds the reader one refused text and looks for a fragment of the thrown message. Some
// rows lack more than the one thing they name: the "major" row has neither track nor requirements
// and still expects the complaint about major, so the order in which the reader makes its checks
// is part of what is tested.
TEST_F(ChallengeDataTest, BrokenFilesAreRefusedWithAMessageNamingTheFaultAndTheFile)
{
    const std::string diff = levels();
    // Two valid difficulty blocks. Rows append a faulty hard block or none at all, so the reader
    // has to get past easy and medium before it meets the fault.
    const std::string easy_medium = "<easy><karts number=\"4\"/><requirements position=\"1\"/></easy>"
                                    "<medium><karts number=\"4\"/><requirements position=\"1\"/></medium>";
    struct Row
    {
        const char* what;
        std::string text;
        // A fragment to search for, not the whole message, which also contains the file name.
        std::string message;
    };
    // Used twice: it builds the expected messages of the value errors, and the loop below
    // recognises those rows by it.
    const std::string incorrect = "Undefined or incorrect value for '";
    // The root row is written out in full because challengeText() is not used where the root node
    // itself has to be wrong. The last requirement rows show that the need depends on the mode:
    // follow the leader and a grand prix refuse a block with a time but no position, while a
    // single quick race asks for one of the two, and energy alone does not count as either.
    const Row rows[] = {
        {"root", "<?xml version=\"1.0\"?>\n<race version=\"2\"/>\n", "': no challenge node."},
        {"no mode", challengeText("<track id=\"alpha\" laps=\"2\"/><requirements/>" + diff), " has no <mode> node!"},
        {"major", challengeText("<mode major=\"cup\" minor=\"quickrace\"/>" + diff), incorrect + "major'"},
        {"no major", challengeText("<mode minor=\"quickrace\"/>" + diff), incorrect + "major'"},
        {"minor", challengeText("<mode major=\"single\" minor=\"battle\"/>" + diff), incorrect + "minor'"},
        {"no track element",
         challengeText("<mode major=\"single\" minor=\"quickrace\"/><requirements/>" + diff), " has no <track> node!"},
        {"no grandprix element",
         challengeText("<mode major=\"grandprix\" minor=\"quickrace\"/><requirements/>" + diff),
         " has no <grandprix> node!"},
        {"track without id",
         challengeText("<mode major=\"single\" minor=\"quickrace\"/><track laps=\"2\"/><requirements/>" + diff),
         incorrect + "track'"},
        {"unknown track",
         challengeText("<mode major=\"single\" minor=\"quickrace\"/><track id=\"gamma\" laps=\"2\"/><requirements/>" +
                       diff),
         incorrect + "track'"},
        {"laps", challengeText("<mode major=\"single\" minor=\"timetrial\"/><track id=\"alpha\"/><requirements/>" + diff),
         incorrect + "laps'"},
        {"grandprix without id",
         challengeText("<mode major=\"grandprix\" minor=\"quickrace\"/><grandprix/><requirements/>" + diff),
         incorrect + "grandprix'"},
        {"no requirements",
         challengeText("<mode major=\"single\" minor=\"quickrace\"/><track id=\"alpha\" laps=\"2\"/>" + diff),
         " has no <requirements> node!"},
        {"no hard", challengeText(kSingle + easy_medium), incorrect + "<easy> or <medium> or <hard>'"},
        {"no karts", challengeText(kSingle + easy_medium + "<hard><requirements position=\"1\"/></hard>"),
         incorrect + "<karts .../>'"},
        {"no kart number",
         challengeText(kSingle + easy_medium + "<hard><karts aiIdent=\"kart_a\"/><requirements position=\"1\"/></hard>"),
         incorrect + "karts'"},
        {"no requirements per difficulty",
         challengeText(kSingle + easy_medium + "<hard><karts number=\"4\"/></hard>"), incorrect + "<requirements .../>'"},
        {"follow the leader without position",
         challengeText("<mode major=\"single\" minor=\"followtheleader\"/><track id=\"alpha\"/><requirements/>" +
                       easy_medium + "<hard><karts number=\"4\"/><requirements time=\"60\"/></hard>"),
         incorrect + "position'"},
        {"grand prix without position",
         challengeText("<mode major=\"grandprix\" minor=\"quickrace\"/><grandprix id=\"cup\"/><requirements/>" +
                       easy_medium + "<hard><karts number=\"4\"/><requirements time=\"60\"/></hard>"),
         incorrect + "position'"},
        {"neither position nor time",
         challengeText(kSingle + easy_medium + "<hard><karts number=\"4\"/><requirements energy=\"3\"/></hard>"),
         incorrect + "position/time'"},
        {"unknown track reward", challengeText(kSingle + diff + "<unlock track=\"gamma\"/>"),
         "Challenge refers to unknown track <gamma>"},
        {"unknown grand-prix reward", challengeText(kSingle + diff + "<unlock gp=\"mug\"/>"),
         "Challenge refers to unknown Grand Prix <mug>"},
        {"unlock without a known attribute", challengeText(kSingle + diff + "<unlock trophy=\"gold\"/>"),
         "<unlock> entry without kart, track, gp, mode or difficulty"},
    };
    for (const Row& row : rows)
    {
        SCOPED_TRACE(row.what);
        std::string error;
        // Both streams are captured before reading and released before the expectations, so that
        // failure reports are not swallowed. Google Test allows one active capture per stream, so
        // each pass must end its captures before the next begins.
        testing::internal::CaptureStdout();
        testing::internal::CaptureStderr();
        std::unique_ptr<ChallengeData> c = read(row.text, &error);
        const std::string out = testing::internal::GetCapturedStdout();
        testing::internal::GetCapturedStderr();
        // Expectations that do not abort are enough here, as nothing dereferences the record, and
        // the remaining rows still run after a failure.
        EXPECT_EQ(nullptr, c);
        EXPECT_NE(std::string::npos, error.find(row.message)) << error;
        EXPECT_NE(std::string::npos, error.find("c1.challenge")) << error;
        // The value errors are also printed.
        if (row.message.rfind(incorrect, 0) == 0)
        {
            // The printed line must contain the complete text of the exception after the prefix,
            // so the two cannot drift apart.
            EXPECT_NE(std::string::npos, out.find("ChallengeData : " + error)) << out;
        }
    }
    std::string error;
    // A path to which no file was written must raise the same exception type as a broken file.
    EXPECT_THROW(ChallengeData(data() + "challenges/missing.challenge"), std::runtime_error);
}

// Checks the numeric limits from both sides: the first table holds values that must be refused,
// the second holds values at or near the edges that must come back unchanged. The kart limit is
// taken from the configuration, so the rows follow it when it changes.
TEST_F(ChallengeDataTest, NumbersOutsideWhatARaceCanUseAreRefused)
{
    // One difficulty of a valid file is changed at a time; the rest stays as it was.
    const int max = qvr_config->m_max_karts;
    ASSERT_GE(max, 2);
    // The laps and trophies arguments are whole attributes, not just numbers, and hard is the
    // whole content of the hard block. Easy and medium are fixed at 4 karts and position 1.
    auto file = [&](const std::string& laps, const std::string& trophies, const std::string& hard) {
        return challengeText("<mode major=\"single\" minor=\"quickrace\"/><track id=\"alpha\" " + laps +
                             "/><requirements " + trophies + "/>" +
                             "<easy><karts number=\"4\"/><requirements position=\"1\"/></easy>"
                             "<medium><karts number=\"4\"/><requirements position=\"1\"/></medium>"
                             "<hard>" + hard + "</hard>");
    };
    const std::string laps = "laps=\"2\"", trophies = "trophies=\"3\"";
    // The second argument holds all attributes of the requirements, so a row can add a time or
    // leave the position out. For example, "4" with a time of -1 gives a block with 4 karts and no
    // position, which is the "position/time" case below.
    auto hard = [](const std::string& karts, const std::string& requirements) {
        return "<karts number=\"" + karts + "\"/><requirements " + requirements + "/>";
    };
    struct Row
    {
        const char* what;
        std::string text;
        // The value name that the message must put in quotes.
        const char* id;
    };
    // Karts must lie between 1 and the configured maximum, and a number too large for an int has
    // to be refused rather than wrapped into range. A position may not exceed the kart count of
    // its own block: 5 fails with 4 karts. For position, time and energy -1 means "none", so -2 is
    // the first refused value of time and energy. A time of -1 therefore does not satisfy the need
    // for a position or a time.
    const Row bad[] = {
        {"a million karts", file(laps, trophies, hard("1000000", "position=\"1\"")), "karts"},
        {"the largest int of karts", file(laps, trophies, hard("2147483647", "position=\"1\"")), "karts"},
        {"one kart more than a race holds", file(laps, trophies, hard(std::to_string(max + 1), "position=\"1\"")),
         "karts"},
        {"no karts", file(laps, trophies, hard("0", "position=\"1\"")), "karts"},
        {"negative karts", file(laps, trophies, hard("-3", "position=\"1\"")), "karts"},
        {"karts beyond int", file(laps, trophies, hard("99999999999", "position=\"1\"")), "karts"},
        {"no laps", file("laps=\"0\"", trophies, hard("4", "position=\"1\"")), "laps"},
        {"too many laps", file("laps=\"2147483647\"", trophies, hard("4", "position=\"1\"")), "laps"},
        {"negative laps", file("laps=\"-2\"", trophies, hard("4", "position=\"1\"")), "laps"},
        {"negative trophies", file(laps, "trophies=\"-1\"", hard("4", "position=\"1\"")), "trophies"},
        {"too many trophies", file(laps, "trophies=\"2147483647\"", hard("4", "position=\"1\"")), "trophies"},
        {"position behind the last kart", file(laps, trophies, hard("4", "position=\"5\"")), "position"},
        {"position below -1", file(laps, trophies, hard("4", "position=\"-2147483648\"")), "position"},
        {"time below the none value -1", file(laps, trophies, hard("4", "position=\"1\" time=\"-2\"")), "time"},
        {"time -1 (none) without a position", file(laps, trophies, hard("4", "time=\"-1\"")), "position/time"},
        {"time of 68 years", file(laps, trophies, hard("4", "time=\"2147483647\"")), "time"},
        {"energy below the none value -1", file(laps, trophies, hard("4", "position=\"1\" energy=\"-2\"")),
         "energy"},
        {"huge energy", file(laps, trophies, hard("4", "position=\"1\" energy=\"2147483647\"")), "energy"},
    };
    for (const Row& row : bad)
    {
        SCOPED_TRACE(row.what);
        std::string error;
        testing::internal::CaptureStdout();
        testing::internal::CaptureStderr();
        std::unique_ptr<ChallengeData> c = read(row.text, &error, "addon_hostile");
        testing::internal::GetCapturedStdout();
        testing::internal::GetCapturedStderr();
        EXPECT_EQ(nullptr, c);
        // The closing quote and the words after it make the match exact: a complaint about
        // 'position/time' would not pass for one about 'position'.
        EXPECT_NE(std::string::npos,
                  error.find(std::string("Undefined or incorrect value for '") + row.id + "' in challenge file '"))
            << error;
        EXPECT_NE(std::string::npos, error.find("addon_hostile.challenge")) << error;
    }

    // The edges themselves are fine.
    struct Good
    {
        const char* what;
        std::string text;
        int karts, position, energy;
        float time;
    };
    // The numbers after each text are the expected karts, position, energy and time of the hard
    // block. A position equal to the kart count is accepted, zero is a real value for trophies,
    // time and energy, and a written -1 reads the same as a missing attribute. The time 86400 is
    // 24 * 60 * 60 seconds.
    const Good good[] = {
        {"a full race, last place", file("laps=\"99\"", "trophies=\"0\"",
                                         hard(std::to_string(max), "position=\"" + std::to_string(max) + "\"")),
         max, max, -1, -1.0f},
        {"one kart, no position but a time of 0", file("laps=\"1\"", trophies, hard("1", "time=\"0\" energy=\"0\"")), 1,
         -1, 0, 0.0f},
        {"explicit -1 position with a day's time",
         file(laps, trophies, hard("4", "position=\"-1\" time=\"86400\" energy=\"1000\"")), 4, -1, 1000, 86400.0f},
        {"time and energy written as -1, their none values",
         file(laps, trophies, hard("4", "position=\"2\" time=\"-1\" energy=\"-1\"")), 4, 2, -1, -1.0f},
    };
    for (const Good& row : good)
    {
        SCOPED_TRACE(row.what);
        std::string error;
        std::unique_ptr<ChallengeData> c = read(row.text, &error);
        // This has to abort the test, because the lines below dereference the record.
        ASSERT_NE(nullptr, c) << error;
        EXPECT_EQ(row.karts, c->getNumKarts(RaceManager::DIFFICULTY_HARD));
        EXPECT_EQ(row.position, c->getPosition(RaceManager::DIFFICULTY_HARD));
        EXPECT_EQ(row.energy, c->getEnergy(RaceManager::DIFFICULTY_HARD));
        // Comparing floats exactly is fine here: -1, 0 and 86400 all have an exact float
        // representation.
        EXPECT_EQ(row.time, c->getTime(RaceManager::DIFFICULTY_HARD));
    }
}

// A file of another version is not an error for the constructor: it returns a record that is
// mostly unread, and the caller has to ask isSupportedVersion() before using it.
TEST_F(ChallengeDataTest, OnlyVersionTwoIsRead)
{
    // The empty string stands for a challenge node with no version attribute at all; that text is
    // replaced below.
    for (const std::string version : {"1", "3", ""})
    {
        SCOPED_TRACE(version);
        std::string text = challengeText(kSingle + levels(), version);
        // The major mode "cup" would be refused in a version 2 file, so getting a record back
        // shows that the version is judged before the mode is looked at.
        if (version.empty())
            text = "<challenge><mode major=\"cup\"/></challenge>";
        std::string error;
        testing::internal::CaptureStderr();
        std::unique_ptr<ChallengeData> c = read(text, &error);
        const std::string err = testing::internal::GetCapturedStderr();
        ASSERT_NE(nullptr, c) << error;
        EXPECT_FALSE(UnlockManager::isSupportedVersion(*c));
        // Reading stopped before the mode: nothing else was read.
        EXPECT_EQ("", c->getTrackId());
        EXPECT_NE(std::string::npos, err.find("is older or newer than this version")) << err;
    }
}

// Reads one valid file that mixes given, missing and unknown values, then compares every stored
// reward in order. Warnings go to stderr, which is captured around the read.
TEST_F(ChallengeDataTest, ValuesPerDifficultyAndRewardsAreRead)
{
    // The nine unlock entries must yield seven rewards: the unknown kart and the empty grand prix
    // id drop out, and the entry with both a track and a kart counts once, as a kart.
    const std::string text = challengeText(
        "<mode major=\"single\" minor=\"timetrial\"/><track id=\"alpha\" laps=\"3\"/><requirements trophies=\"12\"/>"
        "<easy><karts number=\"1\"/><requirements time=\"0\"/></easy>"
        "<medium><karts number=\"3\" aiIdent=\"kart_b\" superPower=\"zorvekBoss\"/>"
        "<requirements position=\"2\" energy=\"5\"/></medium>"
        "<hard><karts number=\"5\" superPower=\"rocket\"/><requirements position=\"1\" time=\"90\"/></hard>"
        "<unlock kart=\"kart_b\"/><unlock kart=\"nobody\"/><unlock track=\"beta\" kart=\"kart_a\"/>"
        "<unlock gp=\"\"/><unlock gp=\"cup\"/><unlock mode=\"SOCCER\"/><unlock mode=\"PAINTBALL\"/>"
        "<unlock difficulty=\"difficulty_best\"/><unlock track=\"beta\"/>");
    std::string error;
    testing::internal::CaptureStderr();
    std::unique_ptr<ChallengeData> c = read(text, &error, "time_trial");
    const std::string err = testing::internal::GetCapturedStderr();
    ASSERT_NE(nullptr, c) << error;
    // The id is the file name without folder and extension.
    EXPECT_EQ("time_trial", c->getId());
    EXPECT_EQ(ChallengeData::MAJOR_SINGLE_RACE, c->getMajorMode());
    EXPECT_EQ(RaceManager::MINOR_MODE_TIME_TRIAL, c->getMinorMode());
    EXPECT_EQ(3, c->getNumLaps());
    EXPECT_EQ(12, c->getNumTrophies());
    using D = RaceManager::Difficulty;
    // A time of 0 counts as given; a missing position stays -1.
    EXPECT_EQ(0.0f, c->getTime(D::DIFFICULTY_EASY));
    EXPECT_EQ(-1, c->getPosition(D::DIFFICULTY_EASY));
    EXPECT_EQ(-1, c->getEnergy(D::DIFFICULTY_EASY));
    EXPECT_EQ(3, c->getNumKarts(D::DIFFICULTY_MEDIUM));
    EXPECT_EQ("kart_b", c->getAIKartIdent(D::DIFFICULTY_MEDIUM));
    // The known power name is stored as 1. The unknown "rocket" of the hard block falls back to 0
    // with a warning, and the file is still accepted.
    EXPECT_EQ(1, c->getAISuperPower(D::DIFFICULTY_MEDIUM));
    EXPECT_EQ(5, c->getEnergy(D::DIFFICULTY_MEDIUM));
    EXPECT_EQ(-1.0f, c->getTime(D::DIFFICULTY_MEDIUM));
    EXPECT_EQ(0, c->getAISuperPower(D::DIFFICULTY_HARD));
    EXPECT_EQ(90.0f, c->getTime(D::DIFFICULTY_HARD));
    // The best difficulty is not in the file.
    EXPECT_EQ(-1, c->getNumKarts(D::DIFFICULTY_BEST));
    EXPECT_NE(std::string::npos, err.find("Unknown A superpower 'rocket'")) << err;
    // An unknown kart is merely skipped with a warning, unlike an unknown track or grand prix
    // reward, which makes the reader refuse the whole file.
    EXPECT_NE(std::string::npos, err.find("Challenge refers to kart nobody, which is unknown. Ignoring reward."))
        << err;

    // The name is the identifier as written in the file, while the message shows the display name:
    // the reward "cup" is announced as 'Cup'. An unknown mode such as PAINTBALL is kept as a
    // reward, with an empty name in its message.
    struct Reward
    {
        std::string name;
        ChallengeData::RewardType type;
        std::wstring message;
    };
    // The unknown kart and the empty grand prix add nothing; kart is tested before track.
    const Reward expected[] = {
        {"kart_b", ChallengeData::REWARD_KART, L"New kart 'kart_b' now available"},
        {"kart_a", ChallengeData::REWARD_KART, L"New kart 'kart_a' now available"},
        {"cup", ChallengeData::REWARD_GP, L"New Grand Prix 'Cup' now available"},
        {"SOCCER", ChallengeData::REWARD_MODE, L"New game mode 'Soccer' now available"},
        {"PAINTBALL", ChallengeData::REWARD_MODE, L"New game mode '' now available"},
        {"difficulty_best", ChallengeData::REWARD_DIFFICULTY, L"New difficulty 'difficulty_best' now available"},
        {"beta", ChallengeData::REWARD_TRACK, L"New track 'Track beta' now available"},
    };
    const auto& features = c->getFeatures();
    // The sizes must agree before the loop starts, since it runs over the features and indexes the
    // expected array with the same counter; one reward too many would read past its end.
    ASSERT_EQ(std::size(expected), features.size());
    for (size_t i = 0; i < features.size(); i++)
    {
        SCOPED_TRACE(i);
        EXPECT_EQ(expected[i].name, features[i].m_name);
        EXPECT_EQ(expected[i].type, features[i].m_type);
        EXPECT_EQ(expected[i].message, std::wstring(features[i].getUnlockedMessage().c_str()));
    }
    EXPECT_EQ(L"Laps : 3\n", std::wstring(c->getChallengeDescription().c_str()));
}

// Covers which node the reader follows when the modes differ, and the split between reading and
// check(): a record can be built without complaint and still fail the later consistency test.
TEST_F(ChallengeDataTest, FollowTheLeaderNeedsNoLapsAndAGrandPrixWithATrackReadsTheTrack)
{
    std::string error;
    std::unique_ptr<ChallengeData> ftl = read(
        challengeText("<mode major=\"single\" minor=\"followtheleader\"/><track id=\"beta\"/><requirements/>" +
                      levels(5, 2)),
        &error, "leader");
    ASSERT_NE(nullptr, ftl) << error;
    // Missing laps are stored as -1 in this mode, whereas a time trial without laps is refused.
    // Missing trophies become 0.
    EXPECT_EQ(-1, ftl->getNumLaps());
    EXPECT_EQ(0, ftl->getNumTrophies());

    // With both nodes present the track wins even though the major mode is a grand prix, and the
    // grandprix node is not read, so the id stays empty.
    std::unique_ptr<ChallengeData> gp = read(
        challengeText("<mode major=\"grandprix\" minor=\"quickrace\"/><track id=\"alpha\" laps=\"4\"/>"
                      "<grandprix id=\"cup\"/><requirements/>" +
                      levels()),
        &error, "both");
    ASSERT_NE(nullptr, gp) << error;
    EXPECT_EQ("alpha", gp->getTrackId());
    EXPECT_EQ("", gp->getGPId());
    EXPECT_EQ(4, gp->getNumLaps());
    // Without its grand prix it fails the consistency test.
    EXPECT_THROW(gp->check(), std::runtime_error);

    std::unique_ptr<ChallengeData> cup = read(
        challengeText("<mode major=\"grandprix\" minor=\"quickrace\"/><grandprix id=\"cup\"/><requirements/>" + levels()),
        &error, "cup_win");
    ASSERT_NE(nullptr, cup) << error;
    EXPECT_NO_THROW(cup->check());
    // An unknown grand prix in the challenge itself passes the constructor and is found by
    // check(). An unknown track, by contrast, already stops the reading.
    std::unique_ptr<ChallengeData> mug = read(
        challengeText("<mode major=\"grandprix\" minor=\"quickrace\"/><grandprix id=\"mug\"/><requirements/>" + levels()),
        &error, "mug_win");
    ASSERT_NE(nullptr, mug) << error;
    testing::internal::CaptureStdout();
    EXPECT_THROW(mug->check(), std::runtime_error);
    EXPECT_NE(std::string::npos, testing::internal::GetCapturedStdout().find("'gp'"));
}

// Applies challenges to a race manager and reads the settings back. The same manager is used
// throughout, so every call to setRace() must also clear what the previous one left behind.
TEST_F(ChallengeDataTest, SetRaceWritesTheChallengeIntoTheRaceManager)
{
    // setRace() is not given a manager; it works on the one this pointer refers to, which must
    // therefore exist before the first call.
    race_manager = new RaceManager();
    std::string error;
    // The three blocks differ on purpose: easy and hard set a time and no energy, medium sets
    // energy, an AI kart and a power but no time.
    std::unique_ptr<ChallengeData> single = read(
        challengeText("<mode major=\"single\" minor=\"timetrial\"/><track id=\"beta\" laps=\"3\"/><requirements/>"
                      "<easy><karts number=\"1\"/><requirements time=\"0\"/></easy>"
                      "<medium><karts number=\"3\" aiIdent=\"kart_b\" superPower=\"zorvekBoss\"/>"
                      "<requirements position=\"2\" energy=\"5\"/></medium>"
                      "<hard><karts number=\"5\"/><requirements time=\"80\"/></hard>"),
        &error, "single");
    ASSERT_NE(nullptr, single) << error;

    struct Row
    {
        RaceManager::Difficulty d;
        int karts;
        bool has_time;
        float time;
        int energy;
        std::string ai;
        int power;
    };
    // A time of 0 on easy still counts as a time target. Medium runs right after it and must have
    // none, so the target has to be switched off again, not just left alone. An energy that was
    // not given arrives as -1.
    const Row rows[] = {{RaceManager::DIFFICULTY_EASY, 1, true, 0.0f, -1, "", 0},
                        {RaceManager::DIFFICULTY_MEDIUM, 3, false, 0.0f, 5, "kart_b", 1},
                        {RaceManager::DIFFICULTY_HARD, 5, true, 80.0f, -1, "", 0}};
    for (const Row& row : rows)
    {
        SCOPED_TRACE(row.d);
        // Left-overs of an earlier set-up that the challenge must replace.
        race_manager->setAIKartOverride("old");
        // Easy and hard expect power 0 and an empty kart name, so a value left from here would
        // show up in those passes.
        race_manager->setAISuperPower(1);
        race_manager->setMajorMode(RaceManager::MAJOR_MODE_GRAND_PRIX);
        single->setRace(row.d);
        EXPECT_EQ(RaceManager::MAJOR_MODE_SINGLE, race_manager->getMajorMode());
        EXPECT_EQ(RaceManager::MINOR_MODE_TIME_TRIAL, race_manager->getMinorMode());
        EXPECT_EQ("beta", race_manager->getTrackName());
        EXPECT_EQ(3, race_manager->getNumLaps());
        EXPECT_EQ(row.karts, race_manager->getNumKartsSetting());
        EXPECT_EQ(1u, race_manager->getNumLocalPlayers());
        EXPECT_EQ(row.d, race_manager->getDifficulty());
        EXPECT_EQ(row.has_time, race_manager->hasTimeTarget());
        // The time is compared just when a target is set, as the stored number has no meaning
        // otherwise.
        if (row.has_time)
        {
            EXPECT_EQ(row.time, race_manager->getTimeTarget());
        }
        EXPECT_EQ(row.energy, race_manager->getEnergyTarget());
        EXPECT_EQ(row.ai, race_manager->getAIKartOverride());
        EXPECT_EQ(row.power, race_manager->getAISuperPower());
    }

    std::unique_ptr<ChallengeData> gp = read(
        challengeText("<mode major=\"grandprix\" minor=\"followtheleader\"/><grandprix id=\"cup\"/><requirements/>" +
                      levels(6, 1)),
        &error, "gp");
    ASSERT_NE(nullptr, gp) << error;
    // A grand prix has to overwrite this with 0, not with the -1 that a single race without energy
    // leaves. The time target of 80 from the hard pass above is still set as well, and must be
    // gone after the call.
    race_manager->setEnergyTarget(7);
    gp->setRace(RaceManager::DIFFICULTY_MEDIUM);
    EXPECT_EQ(RaceManager::MAJOR_MODE_GRAND_PRIX, race_manager->getMajorMode());
    EXPECT_EQ(RaceManager::MINOR_MODE_FOLLOW_LEADER, race_manager->getMinorMode());
    EXPECT_EQ("cup", race_manager->getGrandPrix().getId());
    EXPECT_EQ(0, race_manager->getEnergyTarget());
    // The 6 is the first argument given to levels() above, carried through the file into the
    // manager.
    EXPECT_EQ(6, race_manager->getNumKartsSetting());
    EXPECT_EQ(RaceManager::DIFFICULTY_MEDIUM, race_manager->getDifficulty());
    EXPECT_FALSE(race_manager->hasTimeTarget());
    delete race_manager;
    // Cleared after the delete so that code running later does not find a dangling pointer.
    race_manager = nullptr;
}
