// The race history: the ring of recorded frames, "history.dat" written and read back, a replay
// that puts the karts where they were, and broken files refused with a message.
#include "broken_file_cases.hpp"
#include "replay_race_env.hpp"

#include "karts/abstract_kart.hpp"
#include "race/history.hpp"
#include "utils/constants.hpp"

#include <gtest/gtest.h>

#include <cstdio>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>
#include <unistd.h>
#include <vector>

using RaceWorldEnv::TestRace;

namespace
{
using BrokenFileCases::replaceText;
using BrokenFileCases::textFile;

// Feeds the text to the reader through a FILE, with limits of 20 karts and 1000 frames; the cases
// with 21 karts and 1001 frames below sit one past these. Warnings on standard error are
// swallowed, so only the result and `error` tell what happened. Googletest allows one stderr
// capture at a time, so a caller must not hold one of its own.
bool readHistory(const std::string& text, History::FileData* data, std::string* error)
{
    FILE* file = textFile(text);
    testing::internal::CaptureStderr();
    const bool ok = History::readFile(file, 20, 1000, data, error);
    testing::internal::GetCapturedStderr();
    std::fclose(file);
    return ok;
}

/** A valid file of two karts and two frames. */
std::string validHistory()
{
    // The order matters: header, one delta line for each frame, then the kart lines, all karts of
    // frame 0 before those of frame 1. The other tests break this text by replacing exact pieces
    // of it, so a change of spacing or digits here, such as the five blanks after "size:", must be
    // repeated in their search strings.
    return std::string("Version:  ") + Constants::GAME_VERSION +
           "\n"
           "numkarts: 2\n"
           "numplayers: 1\n"
           "difficulty: 2\n"
           "track: meadow\n"
           "model 0: kessa\n"
           "model 1: pim\n"
           "size:     2\n"
           "delta: 0.016667\n"
           "delta: 0.020000\n"
           "0.500000 1.000000 73  1.000000 2.000000 3.000000  0.000000 0.000000 0.000000 1.000000\n"
           "-1.000000 0.000000 0  4.000000 5.000000 6.000000  0.000000 0.707107 0.000000 0.707107\n"
           "0.000000 0.250000 2  1.500000 2.000000 3.000000  0.000000 0.000000 0.000000 1.000000\n"
           "0.000000 0.000000 16  4.000000 5.500000 6.000000  0.000000 0.707107 0.000000 0.707107\n"
           "History file end.\n";
}

/** Runs the test with the current folder set to a temporary one ("history.dat" is written there). */
class InFolder
{
public:
    // The old folder is stored by the initializer, before the body moves away from it. The new
    // folder has to exist first, because changing to a missing one throws. The current folder
    // belongs to the whole process, so every relative file name follows it while the object lives.
    explicit InFolder(const std::string& dir) : m_old(std::filesystem::current_path())
    {
        std::filesystem::create_directories(dir);
        std::filesystem::current_path(dir);
    }
    // Runs also when a failed ASSERT leaves the test early, so later tests start in the folder
    // they expect.
    ~InFolder() { std::filesystem::current_path(m_old); }

private:
    std::filesystem::path m_old;
};

// Gives each test its own recorder in the global `history`. Updating the world fills it with
// frames; a test then saves them or loads a file to replay.
class HistoryRace : public ReplayRaceEnv::NamedKartRace
{
protected:
    void SetUp() override
    {
        NamedKartRace::SetUp();
        history = new History();
    }
    void TearDown() override
    {
        // The base class tears down first, while `history` still points to a live object, since a
        // running world records into it. The pointer is then cleared so that nothing can reach the
        // deleted recorder.
        NamedKartRace::TearDown();
        delete history;
        history = nullptr;
    }
    /** Every kart's position after each frame. */
    std::vector<std::vector<Vec3>> runFrames(int frames, float dt)
    {
        std::vector<std::vector<Vec3>> positions;
        // Ends early when the world is gone, so the result can hold fewer than `frames` entries; a
        // caller has to check its size. It is indexed by frame first, then by kart.
        for (int f = 0; f < frames && World::m_world; f++)
        {
            World::updateCurrentWorld(dt);
            std::vector<Vec3> frame;
            for (unsigned int k = 0; k < World::m_world->getNumKarts(); k++)
                frame.push_back(World::m_world->getKart(k)->getXYZ());
            positions.push_back(frame);
        }
        return positions;
    }
    std::string folder() const { return m_dirs.tmp().str() + "cwd/"; }
};
} // namespace

TEST(HistoryFile, AValidFileIsReadWithItsPackedButtons)
{
    History::FileData data;
    std::string error;
    ASSERT_TRUE(readHistory(validHistory(), &data, &error)) << error;
    EXPECT_EQ(2, data.m_num_karts);
    EXPECT_EQ(1, data.m_num_players);
    EXPECT_EQ(2, data.m_difficulty);
    EXPECT_EQ("meadow", data.m_track);
    EXPECT_EQ((std::vector<std::string>{"kessa", "pim"}), data.m_kart_ident);
    ASSERT_EQ(2u, data.m_deltas.size());
    EXPECT_FLOAT_EQ(0.02f, data.m_deltas[1]);
    // Two frames of two karts give 2 × 2 = 4 entries, all in one flat list.
    ASSERT_EQ(4u, data.m_controls.size());
    // 73 = brake (1) + fire (8) + skid 2 (64); nothing else.
    const KartControl& c = data.m_controls[0];
    EXPECT_TRUE(c.m_brake);
    EXPECT_TRUE(c.m_fire);
    EXPECT_EQ(KartControl::SC_LEFT, c.m_skid);
    EXPECT_FALSE(c.m_nitro || c.m_rescue || c.m_look_back);
    EXPECT_FLOAT_EQ(0.5f, c.m_steer);
    // Entry 3 is the last kart line, whose button value 16 is the look-back bit alone.
    EXPECT_TRUE(data.m_controls[3].m_look_back);
    // Frame-major: frame 1, kart 1.
    EXPECT_FLOAT_EQ(5.5f, data.m_xyz[3].getY());
    EXPECT_NEAR(0.707107f, data.m_rotations[3].getY(), 1e-6f);
}

TEST(HistoryFile, TheKartsFollowTheTrackLine)
{
    // The file names no lap count: a line between the track and the first kart is no model line.
    const std::string text = replaceText(validHistory(), "track: meadow\n", "track: meadow\nlaps: 1\n");
    History::FileData data;
    std::string error;
    EXPECT_FALSE(readHistory(text, &data, &error));
    // The text begins with WARNING, yet the read fails: without its model line a kart has no
    // identifier.
    EXPECT_EQ("WARNING: No model information for kart 0 found.", error);
}

TEST(HistoryFile, AnotherVersionOrNoTrackOnlyWarns)
{
    std::string text = replaceText(validHistory(), Constants::GAME_VERSION, "0.0-old");
    text = replaceText(text, "track: meadow\n", "");
    // Calls the reader directly, because `readHistory` throws away the warnings that are checked
    // here. The capture ends and the file is closed before the first ASSERT, so a failure leaves
    // neither open.
    FILE* file = textFile(text);
    testing::internal::CaptureStderr();
    History::FileData data;
    std::string error;
    const bool ok = History::readFile(file, 20, 1000, &data, &error);
    const std::string err = testing::internal::GetCapturedStderr();
    std::fclose(file);
    ASSERT_TRUE(ok) << error;
    EXPECT_NE(std::string::npos, err.find("WARNING: history is version '0.0-old'")) << err;
    EXPECT_NE(std::string::npos, err.find("WARNING: Track not found in history file.")) << err;
    EXPECT_TRUE(data.m_track.empty());
    // With the track line gone, "model 0" stands in its place. Two identifiers show that the
    // reader did not use up that line while looking for the track.
    EXPECT_EQ(2u, data.m_kart_ident.size());
}

TEST(HistoryFile, BrokenFilesAreRefusedWithTheirReason)
{
    const std::string valid = validHistory();
    // Everything up to the last model line, so the text ends just where the number of frames is
    // due.
    const std::string head = valid.substr(0, valid.find("size:"));
    BrokenFileCases::expectAllRefused(
        {
            {"empty", "", "could not read history.dat"},
            {"no version", "hello\n", "no Version information"},
            {"no kart count", replaceText(valid, "numkarts: 2", "numcarts: 2"), "No number of karts"},
            {"no karts", replaceText(valid, "numkarts: 2", "numkarts: 0"), "0 karts"},
            {"too many karts", replaceText(valid, "numkarts: 2", "numkarts: 21"), "21 karts"},
            {"kart count beyond int", replaceText(valid, "numkarts: 2", "numkarts: 99999999999999"),
             "No number of karts"},
            {"more players than karts", replaceText(valid, "numplayers: 1", "numplayers: 3"), "3 players"},
            {"negative players", replaceText(valid, "numplayers: 1", "numplayers: -1"), "-1 players"},
            {"unknown difficulty", replaceText(valid, "difficulty: 2", "difficulty: 9"),
             "unknown difficulty 9"},
            {"track leaving its folder", replaceText(valid, "track: meadow", "track: ../../etc"),
             "invalid track identifier"},
            {"kart leaving its folder", replaceText(valid, "model 1: pim", "model 1: ../pim"),
             "invalid kart identifier for kart 1"},
            {"model line missing", replaceText(valid, "model 1: pim\n", ""),
             "No model information for kart 1"},
            {"models out of order", replaceText(valid, "model 1: pim", "model 3: pim"),
             "No model information for kart 1"},
            {"no size", head, "Number of records not found"},
            {"no frames", replaceText(valid, "size:     2", "size:     0"), "0 frames"},
            {"more frames than the ring", replaceText(valid, "size:     2", "size:     1001"), "1001 frames"},
            {"negative frames", replaceText(valid, "size:     2", "size:     -5"), "-5 frames"},
            {"frame time missing", replaceText(valid, "delta: 0.020000\n", ""), "frame time 1"},
            {"frame time not a number", replaceText(valid, "delta: 0.020000", "delta: nan"), "frame time 1"},
            {"kart lines cut short", valid.substr(0, valid.find("0.000000 0.250000")), "kart line 2"},
            {"position not finite", replaceText(valid, "4.000000 5.500000", "4.000000 inf"), "kart line 3"},
            {"buttons out of range", replaceText(valid, "1.000000 73", "1.000000 300"), "kart line 0"},
            {"trailing text on a kart line", replaceText(valid, "0.707107\n0.000000", "0.707107 x\n0.000000"),
             "kart line 1"},
        },
        [](const std::string& text, std::string* error)
        {
            // A fresh object for each case, so nothing read from an earlier text can hide a
            // missing value.
            History::FileData data;
            return readHistory(text, &data, error);
        });
}

TEST(HistoryFile, AnOverlongLineIsCutAndItsRestNotReadAsTheNextLine)
{
    // 5,000 characters of identifier: the rest must not become the "size" line.
    std::string text = replaceText(validHistory(), "model 1: pim", "model 1: " + std::string(5000, 'p'));
    History::FileData data;
    std::string error;
    EXPECT_FALSE(readHistory(text, &data, &error));
    // The reason is the bad identifier and not "Number of records not found": the file is refused
    // at the cut line, before the size is looked for.
    EXPECT_NE(std::string::npos, error.find("invalid kart identifier for kart 1")) << error;
}

TEST_F(HistoryRace, TheRingKeepsTheNewestFramesAndSavesThemInRecordedOrder)
{
    qvr_config->m_max_history = 3;
    startRace(RaceManager::MINOR_MODE_NORMAL_RACE, "pim", {"kessa"});
    ASSERT_NE(nullptr, World::m_world) << race_manager->getStartError();
    // Five frames with their own time steps: the first two fall out of the ring.
    const float steps[] = {0.01f, 0.02f, 0.03f, 0.04f, 0.05f};
    // The different steps serve as names for the frames. Written round a ring of three, they end
    // up as 0.04, 0.05, 0.03, so saving has to begin at the oldest frame and not at the first
    // slot.
    for (float dt : steps)
        World::updateCurrentWorld(dt);
    EXPECT_EQ(3, history->getSize());
    EXPECT_TRUE(history->hasWrapped());

    // Must come before the save, which writes to "./history.dat".
    InFolder in(folder());
    const auto& messages = static_cast<TestRace*>(World::m_world)->gui()->messages;
    const size_t shown = messages.size();
    testing::internal::CaptureStdout();
    history->Save();
    EXPECT_NE(std::string::npos,
              testing::internal::GetCapturedStdout().find("History saved in ./history.dat."));
    // F10 reports on the standard output only: nothing is drawn over the race.
    EXPECT_EQ(shown, messages.size());
    FILE* file = std::fopen("history.dat", "r");
    ASSERT_NE(nullptr, file);
    // The header as written: the track line is followed by the karts, no lap count.
    char header[6][256] = {};
    // Six lines are read: version, karts, players, difficulty, then the track at index 4 and the
    // first kart at index 5.
    for (auto& line : header)
        ASSERT_NE(nullptr, std::fgets(line, sizeof(line), file));
    EXPECT_STREQ("track: meadow\n", header[4]);
    // Searching backwards from position 0 can only match at the very start, so this is a test for
    // a prefix.
    EXPECT_EQ(0u, std::string(header[5]).rfind("model 0: ", 0)) << header[5];
    // The header lines were already consumed, and the reader expects the version line first.
    std::rewind(file);
    History::FileData data;
    std::string error;
    ASSERT_TRUE(History::readFile(file, 20, 1000, &data, &error)) << error;
    std::fclose(file);
    ASSERT_EQ(3u, data.m_deltas.size());
    EXPECT_NEAR(0.03f, data.m_deltas[0], 1e-6f);
    EXPECT_NEAR(0.04f, data.m_deltas[1], 1e-6f);
    EXPECT_NEAR(0.05f, data.m_deltas[2], 1e-6f);
    EXPECT_EQ(2, data.m_num_karts);
    EXPECT_EQ("meadow", data.m_track);
}

TEST_F(HistoryRace, ARecordedRaceReplaysToTheSamePositionsAndStartsAgainAtItsEnd)
{
    // Set before the race starts, because the drivers take their speeds when the karts are
    // created.
    TestRace::speeds = {20.0f, 25.0f};
    startRace(RaceManager::MINOR_MODE_NORMAL_RACE, "pim", {"kessa"});
    ASSERT_NE(nullptr, World::m_world) << race_manager->getStartError();
    const float dt = 1.0f / 60.0f;
    const std::vector<std::vector<Vec3>> recorded = runFrames(240, dt);
    ASSERT_EQ(240u, recorded.size());
    // The karts drove: the replay has something to show.
    float path = 0.0f;
    // Adds up the steps of kart 0 from frame to frame, so a bend or a way back does not shorten
    // the result as the straight distance from the start would.
    for (size_t f = 1; f < recorded.size(); f++)
        path += (recorded[f][0] - recorded[f - 1][0]).length();
    ASSERT_GT(path, 10.0f);
    // Read from the world while it still exists, in its own kart order, for comparison with the
    // order in the file.
    const std::vector<std::string> idents = {World::m_world->getKart(0)->getIdent(),
                                             World::m_world->getKart(1)->getIdent()};

    InFolder in(folder());
    // One lap while saving and three afterwards: neither is the ten expected after loading, so
    // that number can only come from the load.
    race_manager->setNumLaps(1);
    testing::internal::CaptureStdout();
    history->Save();
    testing::internal::GetCapturedStdout();
    race_manager->exitRace();
    race_manager->setNumLaps(3);

    // The next run replays the file: the race is set up from it.
    race_manager->setTrack("jungle");
    // Track and difficulty now differ from the recorded race, so the checks after loading fail if
    // the file's values are not applied.
    race_manager->setDifficulty(RaceManager::DIFFICULTY_EASY);
    // A new recorder holds none of the recorded frames, so the replay has to come from the file.
    delete history;
    history = new History();
    history->setReplayHistory(1);
    testing::internal::CaptureStdout();
    testing::internal::CaptureStderr();
    const bool loaded = history->Load();
    testing::internal::GetCapturedStderr();
    EXPECT_NE(std::string::npos, testing::internal::GetCapturedStdout().find("Reading ./history.dat"));
    ASSERT_TRUE(loaded);
    EXPECT_EQ("meadow", race_manager->getTrackName());
    EXPECT_EQ(2u, race_manager->getNumberOfKarts());
    EXPECT_EQ(RaceManager::DIFFICULTY_HARD, race_manager->getDifficulty());
    EXPECT_EQ(10, race_manager->getNumLaps()) << "a replayed history has ten laps";
    EXPECT_EQ(idents, history->getKartIdent());

    startRace(RaceManager::MINOR_MODE_NORMAL_RACE, "pim", {"kessa"});
    ASSERT_NE(nullptr, World::m_world) << race_manager->getStartError();
    // Frame by frame, every kart stands where it stood (the file keeps six decimals).
    for (size_t f = 0; f < recorded.size(); f++)
    {
        // The history is advanced by itself, without a world update, so the karts are placed from
        // the record and not driven again.
        history->update(dt);
        for (unsigned int k = 0; k < 2; k++)
        {
            const Vec3 at = World::m_world->getKart(k)->getXYZ();
            ASSERT_LT((at - recorded[f][k]).length(), 1e-4f) << "frame " << f << " kart " << k;
        }
        // The file holds 1/60 as 0.016667, about 0.0000003 off, which is within the tolerance.
        EXPECT_NEAR(dt, history->getLastDelta(), 1e-6f);
    }
    // After the last frame the replay starts again from its first.
    testing::internal::CaptureStdout();
    // This is update 241 of a record of 240 frames, so the karts have to be back at frame 0.
    history->update(dt);
    EXPECT_NE(std::string::npos, testing::internal::GetCapturedStdout().find("Replay finished."));
    EXPECT_LT((World::m_world->getKart(0)->getXYZ() - recorded[0][0]).length(), 1e-4f);
}

TEST_F(HistoryRace, NoFileIsReportedAndLoadsNothing)
{
    // This test saves nothing into the folder, and a "history.dat" lying where the tests were
    // started is out of reach.
    InFolder in(folder());
    history->setReplayHistory(1);
    testing::internal::CaptureStderr();
    EXPECT_FALSE(history->Load());
    EXPECT_NE(std::string::npos,
              testing::internal::GetCapturedStderr().find("ERROR: could not open history.dat"));
    EXPECT_TRUE(history->getKartIdent().empty());
}
