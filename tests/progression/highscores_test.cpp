// Tests of the highscore tables and the highscore file.
#include "progression/highscore_manager.hpp"
#include "progression/highscores.hpp"

#include "config/user_config.hpp"
#include "io/file_manager.hpp"
#include "io/xml_node.hpp"
#include "support/game_dirs.hpp"
#include "support/test_env.hpp"

#include <gtest/gtest.h>

#include <filesystem>
#include <memory>
#include <string>
#include <vector>

namespace
{
// Collects the times by place, fastest first, so one vector comparison checks order and length
// together. Kart and name are read only because getEntry() fills them as well.
std::vector<float> times(const Highscores& table)
{
    std::vector<float> result;
    for (int i = 0; i < table.getNumberEntries(); i++)
    {
        std::string kart;
        irr::core::stringw name;
        float time = 0;
        table.getEntry(i, kart, name, &time);
        result.push_back(time);
    }
    return result;
}

// The key in order: type, kart count, difficulty, track, laps, reverse. MatchesComparesTheWholeKey
// repeats these values, so a change here must be made there too.
Highscores newTable()
{
    return Highscores("HST_STANDARD", 4, 2, "jungle", 3, false);
}
} // namespace

// Feeds one table a chain of times, each step building on the table the previous one left, so the
// steps cannot be reordered.
TEST(HighscoresTest, AddDataKeepsTheThreeBestInOrder)
{
    // Each step: time entered, place expected, table afterwards.
    struct Step
    {
        float time;
        // Counted from 1, unlike the index of getEntry(); 0 means the time did not get into the
        // table.
        int place;
        std::vector<float> after;
    };
    // With three entries the table is full, and 55 then pushes out 70. A second 60 only equals the
    // last entry and is refused with 0. A second 55 goes behind the first one to place 3 and drops
    // 60, and 10 takes place 1 and drops the later 55.
    const Step steps[] = {{60.0f, 1, {60.0f}},
                          {50.0f, 1, {50.0f, 60.0f}},
                          {70.0f, 3, {50.0f, 60.0f, 70.0f}},
                          {55.0f, 2, {50.0f, 55.0f, 60.0f}},
                          {60.0f, 0, {50.0f, 55.0f, 60.0f}},
                          {55.0f, 3, {50.0f, 55.0f, 55.0f}},
                          {10.0f, 1, {10.0f, 50.0f, 55.0f}}};
    Highscores table = newTable();
    EXPECT_EQ(0, table.getNumberEntries());
    for (const Step& step : steps)
    {
        SCOPED_TRACE(step.time);
        EXPECT_EQ(step.place, table.addData("pim", L"Ann", step.time));
        EXPECT_EQ(step.after, times(table));
    }
}

// Two equal times look the same in a list of times, so the names have to show which entry came
// first.
TEST(HighscoresTest, EqualTimeRanksBehindTheEarlierOne)
{
    Highscores table = newTable();
    table.addData("pim", L"First", 55.0f);
    table.addData("pim", L"Second", 55.0f);
    std::string kart;
    irr::core::stringw name;
    float time = 0;
    table.getEntry(0, kart, name, &time);
    EXPECT_EQ(irr::core::stringw(L"First"), name);
    table.getEntry(1, kart, name, &time);
    EXPECT_EQ(irr::core::stringw(L"Second"), name);
}

// Probes both ends of the valid index range: 0 on an empty table, then 3 and 2 on a full one. A
// refused index leaves the caller's variables alone and reports the index and the count on the
// error stream.
TEST(HighscoresTest, GetEntryOutsideTheFilledEntriesChangesNothing)
{
    Highscores table = newTable();
    std::string kart = "unchanged";
    irr::core::stringw name = L"unchanged";
    float time = 1.5f;
    testing::internal::CaptureStderr();
    table.getEntry(0, kart, name, &time);
    const std::string err = testing::internal::GetCapturedStderr();
    EXPECT_NE(std::string::npos, err.find("number 0, but 0 entries are defined"));
    EXPECT_EQ("unchanged", kart);
    EXPECT_EQ(1.5f, time);

    // Three entries make 3 the first index outside the table and 2 the last one inside.
    for (float t : {50.0f, 55.0f, 60.0f})
        table.addData("pim", L"Ann", t);
    testing::internal::CaptureStderr();
    table.getEntry(3, kart, name, &time);
    EXPECT_NE(std::string::npos,
              testing::internal::GetCapturedStderr().find("number 3, but 3 entries are defined"));
    // A valid index after the refused ones shows that the variables are written again.
    table.getEntry(2, kart, name, &time);
    EXPECT_EQ(60.0f, time);
}

// Each negative case changes exactly one part of the key, so a comparison that forgot a part fails
// on its own line.
TEST(HighscoresTest, MatchesComparesTheWholeKey)
{
    const Highscores table = newTable();
    EXPECT_TRUE(table.matches("HST_STANDARD", 4, 2, "jungle", 3, false));
    EXPECT_FALSE(table.matches("HST_STANDARD", 4, 2, "jungle", 3, true));
    EXPECT_FALSE(table.matches("HST_STANDARD", 4, 2, "jungle", 2, false));
    EXPECT_FALSE(table.matches("HST_STD_TIMETRIAL", 4, 2, "jungle", 3, false));
    EXPECT_FALSE(table.matches("HST_STANDARD", 5, 2, "jungle", 3, false));
    EXPECT_FALSE(table.matches("HST_STANDARD", 4, 1, "jungle", 3, false));
    // jungle2 begins with the stored name, so comparing only a prefix would wrongly match.
    EXPECT_FALSE(table.matches("HST_STANDARD", 4, 2, "jungle2", 3, false));
}

/** A highscore manager over a temporary config folder. */
class HighscoreManagerTest : public ::testing::Test
{
protected:
    // The file manager must run before a test builds its HighscoreManager. m_dirs is a member, so
    // the folders exist before SetUp() and outlast TearDown().
    void SetUp() override { TestEnv::startFileManager(); }
    void TearDown() override { TestEnv::stopFileManager(); }

    std::filesystem::path file() const { return m_dirs.configDir() / "highscore.xml"; }
    // The game writes this file as UTF-32, so it is decoded before comparing with plain text.
    // Tests that compare backups read the raw bytes instead.
    std::string saved() const { return TestEnv::decodeUtf32(TestEnv::readFile(file())); }
    // Writes the bytes as given, without encoding them. The path must name the same file as
    // file(), or the manager would not find the content.
    void write(const std::string& content) const { m_dirs.tmp().write("home/config/highscore.xml", content); }

    TestEnv::GameDirs m_dirs;
};

TEST_F(HighscoreManagerTest, WithoutAFileAnEmptyOneIsCreated)
{
    // The constructor alone writes the file; no save is asked for.
    HighscoreManager manager;
    // Compares the files themselves and not the path texts, which may be spelled differently; it
    // also needs both to exist.
    EXPECT_TRUE(std::filesystem::equivalent(file(), manager.getFilename()));
    EXPECT_EQ("<?xml version=\"1.0\"?>\n<highscores version=\"3\">\n</highscores>\n", saved());
    // There was no earlier file, so there is nothing to back up.
    EXPECT_FALSE(std::filesystem::exists(file().string() + ".bak"));
}

TEST_F(HighscoreManagerTest, HighscoreDirFromTheEnvironment)
{
    TestEnv::TempDir dir;
    // Must be set before the manager is built, since the expected file already exists right after
    // construction.
    TestEnv::ScopedEnv env("QUAVARO_HIGHSCOREDIR", dir.path().string());
    HighscoreManager manager;
    EXPECT_EQ(dir.path().string() + "/highscore.xml", manager.getFilename());
    EXPECT_TRUE(std::filesystem::exists(dir.path() / "highscore.xml"));
}

TEST_F(HighscoreManagerTest, TablesSurviveSaveAndLoad)
{
    {
        // The block ends the first manager before a second one reads the file, so nothing but the
        // file can carry the times over.
        HighscoreManager manager;
        Highscores* table = manager.getHighscores("HST_STANDARD", 4, 2, "jungle", 3, true);
        // Asking twice with one key must give the same table, or times would be spread over
        // duplicates.
        EXPECT_EQ(table, manager.getHighscores("HST_STANDARD", 4, 2, "jungle", 3, true));
        // The name holds characters that XML must escape inside an attribute. Both times have
        // exact binary fractions, so six written decimals bring back the same float.
        table->addData("pim", L"Ann <\"&>", 61.25f);
        table->addData("pim", L"Bob", 59.5f);
        // A table that never received a time is not written.
        manager.getHighscores("HST_STANDARD", 4, 2, "other", 3, true);
        manager.saveHighscores();
    }
    const std::string text = saved();
    // The exact layout is compared, spaces included. Bob's 59.5 comes first although it was added
    // last, because entries are written by place.
    EXPECT_NE(std::string::npos, text.find("  <highscore track-name    =\"jungle\"\n"
                                           "             number-karts  =\"4\"\n"
                                           "             difficulty    =\"2\"\n"
                                           "             hscore-type   =\"HST_STANDARD\"\n"
                                           "             number-of-laps=\"3\"\n"
                                           "             reverse       =\"1\">\n"
                                           "             <entry time    =\"59.500000\"\n"))
        << text;
    EXPECT_EQ(std::string::npos, text.find("other"));

    HighscoreManager manager;
    // Counted before any lookup, because asking for an unknown key can add a table and hide a
    // wrong count.
    ASSERT_EQ(1u, manager.getNumTables());
    Highscores* table = manager.getHighscores("HST_STANDARD", 4, 2, "jungle", 3, true);
    EXPECT_EQ((std::vector<float>{59.5f, 61.25f}), times(*table));
    std::string kart;
    irr::core::stringw name;
    float time = 0;
    // Index 1 is Ann, the slower of the two, whose name had to be escaped and read back.
    table->getEntry(1, kart, name, &time);
    EXPECT_EQ("pim", kart);
    EXPECT_EQ(irr::core::stringw(L"Ann <\"&>"), name);
}

// Table a has an entry with an empty kart and table b one with an empty player name, and both are
// dropped whole. Table c has no hscore-type, which is accepted and read as HST_UNDEFINED.
TEST_F(HighscoreManagerTest, AnInvalidTableIsSkippedAndTheOthersLoad)
{
    write("<?xml version=\"1.0\"?>\n<highscores version=\"3\">\n"
          "<highscore track-name=\"a\" number-karts=\"4\" difficulty=\"1\" hscore-type=\"HST_STANDARD\" "
          "number-of-laps=\"3\" reverse=\"0\"><entry time=\"12.5\" name=\"Ann\" kartname=\"\"/></highscore>\n"
          "<highscore track-name=\"b\" number-karts=\"4\" difficulty=\"1\" hscore-type=\"HST_STANDARD\" "
          "number-of-laps=\"3\" reverse=\"0\"><entry time=\"20\" name=\"\" kartname=\"pim\"/></highscore>\n"
          "<highscore track-name=\"c\" number-karts=\"4\" difficulty=\"1\" "
          "number-of-laps=\"3\" reverse=\"0\"><entry time=\"30\" name=\"Cy\" kartname=\"pim\"/></highscore>\n"
          "</highscores>\n");
    HighscoreManager manager;
    ASSERT_EQ(1u, manager.getNumTables());
    Highscores* table = manager.getHighscores("HST_UNDEFINED", 4, 1, "c", 3, false);
    // The count is still 1, so the lookup found the loaded table and did not add a new one.
    EXPECT_EQ(1u, manager.getNumTables());
    EXPECT_EQ(std::vector<float>{30.0f}, times(*table));
}

// The fourth entry has the best time, 10. Entries are therefore taken in file order up to three;
// ranking them again would give 10, 20, 30.
TEST_F(HighscoreManagerTest, ATableOfFourEntriesKeepsItsFirstThree)
{
    write("<?xml version=\"1.0\"?>\n<highscores version=\"3\">\n"
          "<highscore track-name=\"a\" number-karts=\"4\" difficulty=\"1\" hscore-type=\"HST_STANDARD\" "
          "number-of-laps=\"3\" reverse=\"0\">"
          "<entry time=\"20\" name=\"Ann\" kartname=\"pim\"/><entry time=\"30\" name=\"Bo\" kartname=\"pim\"/>"
          "<entry time=\"40\" name=\"Cy\" kartname=\"pim\"/><entry time=\"10\" name=\"Di\" kartname=\"bruno\"/>"
          "</highscore>\n</highscores>\n");
    HighscoreManager manager;
    ASSERT_EQ(1u, manager.getNumTables());
    Highscores* table = manager.getHighscores("HST_STANDARD", 4, 1, "a", 3, false);
    EXPECT_EQ((std::vector<float>{20.0f, 30.0f, 40.0f}), times(*table));
    // The kart and name are checked as well, so the dropped entry cannot leave its text in one of
    // the kept places.
    for (int i = 0; i < table->getNumberEntries(); i++)
    {
        std::string kart;
        irr::core::stringw name;
        float time = 0;
        table->getEntry(i, kart, name, &time);
        EXPECT_EQ("pim", kart);
        EXPECT_NE(irr::core::stringw(L"Di"), name);
    }
}

TEST_F(HighscoreManagerTest, AnOldFileIsReplacedWithAWarning)
{
    // A root without a version is treated like one with the older version 2.
    for (const char* root : {"<highscores version=\"2\">", "<highscores>"})
    {
        SCOPED_TRACE(root);
        write(std::string("<?xml version=\"1.0\"?>\n") + root +
              "<highscore track-name=\"a\" number-karts=\"4\" difficulty=\"1\" hscore-type=\"HST_STANDARD\" "
              "number-of-laps=\"3\" reverse=\"0\"><entry time=\"12.5\" name=\"Ann\" kartname=\"pim\"/>"
              "</highscore></highscores>\n");
        // The warning is stored in user_config, so it must exist before the manager reads the
        // file.
        user_config = new UserConfig();
        {
            HighscoreManager manager;
            EXPECT_EQ(0u, manager.getNumTables());
            EXPECT_EQ(
                irr::core::stringw(L"The highscore file was too old,\nall highscores have been erased."),
                user_config->getWarning());
        }
        // Deleted after the inner block, so the manager is gone before the configuration it put
        // its warning in.
        delete user_config;
        user_config = nullptr;
        // The old tables are gone from the disk too, not just from memory.
        EXPECT_EQ(std::string::npos, saved().find("track-name"));
    }
}

TEST_F(HighscoreManagerTest, AnUnreadableFileIsKeptAsBackup)
{
    // Each case: a file the game cannot use; it is kept and a fresh file is started.
    const std::vector<std::string> cases = {"", "\x01\x02garbage",
                                            "<?xml version=\"1.0\"?>\n<scores version=\"3\"/>\n"};
    for (const std::string& content : cases)
    {
        SCOPED_TRACE(content);
        // Removes the backup of the previous case, so the one read below belongs to this content.
        std::filesystem::remove(file().string() + ".bak");
        write(content);
        {
            HighscoreManager manager;
            EXPECT_EQ(0u, manager.getNumTables());
            // An unreadable file does not stop saving, unlike a folder that cannot be written to.
            EXPECT_TRUE(manager.isWritable());
        }
        EXPECT_EQ(content, TestEnv::readFile(file().string() + ".bak"));
        EXPECT_NE(std::string::npos, saved().find("</highscores>"));
    }
}

TEST_F(HighscoreManagerTest, AFileCutShortKeepsTheTimesBeforeTheCutAndABackup)
{
    // The text stops inside an attribute name of table b, after table a has been closed.
    const std::string content =
        "<?xml version=\"1.0\"?>\n<highscores version=\"3\">\n"
        "<highscore track-name=\"a\" number-karts=\"4\" difficulty=\"1\" hscore-type=\"HST_STANDARD\" "
        "number-of-laps=\"3\" reverse=\"0\"><entry time=\"12.5\" name=\"Ann\" kartname=\"pim\"/></highscore>\n"
        "<highscore track-name=\"b\" number-karts=\"4\" difficulty=\"1\" hscore-";
    write(content);
    testing::internal::CaptureStdout();
    // Declared outside the block, so the count outlives the manager and the capture can end after
    // the manager is destroyed.
    unsigned int tables = 0;
    {
        HighscoreManager manager;
        tables = manager.getNumTables();
    }
    const std::string said = testing::internal::GetCapturedStdout();
    // Ann's table came before the cut (the cut one may be read as far as it goes).
    EXPECT_GE(tables, 1u) << said;
    EXPECT_NE(std::string::npos, said.find("ends in the middle")) << said;
    // The backup has to be byte for byte the cut file, since the repaired reading may have lost
    // its last part.
    EXPECT_EQ(content, TestEnv::readFile(file().string() + ".bak"));
}

TEST_F(HighscoreManagerTest, AFailedSaveKeepsTheOldFileAndStopsSaving)
{
    TestEnv::TempDir dir;
    // The folder does not exist yet, so creating the first file in the constructor fails.
    TestEnv::ScopedEnv env("QUAVARO_HIGHSCOREDIR", (dir.path() / "missing").string());
    testing::internal::CaptureStdout();
    HighscoreManager manager;
    // Ends the capture and drops the messages about the expected failure.
    testing::internal::GetCapturedStdout();
    EXPECT_FALSE(manager.isWritable());
    // From here on the folder exists and a write could succeed, so only the state kept from the
    // failed first write can stop the save.
    std::filesystem::create_directories(dir.path() / "missing");
    // The table needs a time, because empty tables are not written and would prove less here.
    manager.getHighscores("HST_STANDARD", 4, 2, "jungle", 3, false)->addData("pim", L"Ann", 50.0f);
    manager.saveHighscores();
    EXPECT_FALSE(std::filesystem::exists(dir.path() / "missing" / "highscore.xml"));
}
