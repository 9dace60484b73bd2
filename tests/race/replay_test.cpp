// Ghost replays: the recorder thins each kart's path and records its skid events, the file is
// written and read back, a ghost drives along the recorded path in the next race, and broken
// files disable the ghost with a message instead of ending the game.
#include "broken_file_cases.hpp"
#include "replay_race_env.hpp"

#include "karts/abstract_kart.hpp"
#include "karts/ghost_kart.hpp"
#include "race/replay_play.hpp"
#include "race/replay_recorder.hpp"

#include <gtest/gtest.h>

#include <cstdio>
#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

using RaceWorldEnv::TestRace;

namespace
{
using BrokenFileCases::replaceText;
using BrokenFileCases::textFile;

/** Reads `text` as a replay file; what the reader printed on standard error goes to `err`. */
bool readReplay(const std::string& text, ReplayPlay::FileData* data, std::string* error,
                std::string* err = nullptr)
{
    // The stream belongs to this helper: it is opened here and closed below whether or not the
    // read succeeds, and the reader just works on it.
    FILE* file = textFile(text);
    testing::internal::CaptureStderr();
    // The limits passed are 20 karts and 1000 records. The refusal cases step just past them with
    // 21 karts and with a size of 1001, so those texts have to change together with these numbers.
    const bool ok = ReplayPlay::readFile(file, 20, 1000, data, error);
    const std::string printed = testing::internal::GetCapturedStderr();
    // A caller that leaves out `err` loses the warnings silently, so a test that expects a file to
    // be read with complaints has to ask for them.
    if (err)
        *err = printed;
    std::fclose(file);
    return ok;
}

// Two karts: pim with three records and two events, kessa with one record and no events. A record
// is the time, the position and a rotation quaternion; an event is a time and a type. The tests
// cut and replace pieces of this text by exact match, so the number of spaces after "size:" or
// "Version:" matters to them as much as the values do.
const char* const VALID_REPLAY = "Version:  1\n"
                                 "difficulty: 2\n"
                                 "track: meadow\n"
                                 "Laps: 3\n"
                                 "model: pim\n"
                                 "size:     3\n"
                                 "0.000000  1.000000 2.000000 3.000000  0.000000 0.000000 0.000000 1.000000\n"
                                 "0.050000  1.500000 2.000000 3.000000  0.000000 0.000000 0.000000 1.000000\n"
                                 "0.100000  2.000000 2.000000 3.000000  0.000000 0.382683 0.000000 0.923880\n"
                                 "events: 2\n"
                                 "0.050000 1\n"
                                 "0.100000 0\n"
                                 "model: kessa\n"
                                 "size:     1\n"
                                 "0.000000  5.000000 2.000000 3.000000  0.000000 0.000000 0.000000 1.000000\n"
                                 "events: 0\n";

/** Races of named rail karts with the replay recorder. */
class ReplayRace : public ReplayRaceEnv::NamedKartRace
{
protected:
    // The recorder is made after the base has set up the file manager, the configuration and the
    // race manager, and before a test starts a race that it is to record.
    void SetUp() override
    {
        NamedKartRace::SetUp();
        ReplayRecorder::m_replay_recorder = new ReplayRecorder();
    }
    void TearDown() override
    {
        // A test that ends without exitRace, or stops at a failed ASSERT, leaves its world alive
        // until here. It goes before the replay objects, and the pointer is cleared because both
        // base fixtures delete World::m_world again, which does nothing on null.
        delete World::m_world;
        World::m_world = nullptr;
        // This is null in tests without a ghost and after a replay that was given up; deleting
        // null is allowed.
        delete ReplayPlay::m_replay_play;
        ReplayPlay::m_replay_play = nullptr;
        delete ReplayRecorder::m_replay_recorder;
        ReplayRecorder::m_replay_recorder = nullptr;
        NamedKartRace::TearDown();
    }
    static ReplayRecorder* recorder() { return ReplayRecorder::m_replay_recorder; }
    // The file is named after the track, and startRace uses meadow for each race, so what one race
    // saves is found by the next one.
    std::string replayPath() const { return file_manager->getConfigDir() + "/meadow.replay"; }
};
} // namespace

TEST(ReplayFile, AValidFileIsReadKartByKart)
{
    ReplayPlay::FileData data;
    std::string error;
    ASSERT_TRUE(readReplay(VALID_REPLAY, &data, &error)) << error;
    EXPECT_EQ(1, data.m_version);
    EXPECT_EQ(2, data.m_difficulty);
    EXPECT_EQ("meadow", data.m_track);
    EXPECT_EQ(3, data.m_laps);
    ASSERT_EQ(2u, data.m_karts.size());
    EXPECT_EQ("pim", data.m_karts[0].m_ident);
    ASSERT_EQ(3u, data.m_karts[0].m_transforms.size());
    EXPECT_FLOAT_EQ(0.05f, data.m_karts[0].m_transforms[1].m_time);
    EXPECT_FLOAT_EQ(1.5f, data.m_karts[0].m_transforms[1].m_transform.getOrigin().getX());
    // The third record's quaternion has w = 0.923880, so its angle is 2 * acos(0.923880) = 0.7854,
    // a turn of 45 degrees about the y axis. The tolerance covers the six decimals of the text.
    EXPECT_NEAR(0.7854f, data.m_karts[0].m_transforms[2].m_transform.getRotation().getAngle(), 1e-4f);
    ASSERT_EQ(2u, data.m_karts[0].m_events.size());
    EXPECT_EQ(1, data.m_karts[0].m_events[0].m_type);
    EXPECT_EQ("kessa", data.m_karts[1].m_ident);
    EXPECT_TRUE(data.m_karts[1].m_events.empty());
}

// Four defects go into one text, and all of them must end in a warning while the read as a whole
// still succeeds.
TEST(ReplayFile, BadDataLinesAreSkippedAndAMissingEventsLineGivesNoEvents)
{
    std::string text =
        replaceText(VALID_REPLAY, "0.050000  1.500000 2.000000 3.000000", "0.050000  1.500000 nan 3.000000");
    text = replaceText(text, "0.100000 0\n", "0.100000 banana\n");
    // This removes the last line of the file, so for kart 1 the reader meets the end of the text
    // where the number of events should stand.
    text = replaceText(text, "events: 0\n", "");
    text = replaceText(text, "Version:  1", "Version:  7");
    ReplayPlay::FileData data;
    std::string error, err;
    ASSERT_TRUE(readReplay(text, &data, &error, &err)) << error;
    ASSERT_EQ(2u, data.m_karts.size());
    // Of pim's three records the one with "nan" is dropped, and of its two events the one with
    // "banana", which leaves two and one.
    EXPECT_EQ(2u, data.m_karts[0].m_transforms.size());
    EXPECT_EQ(1u, data.m_karts[0].m_events.size());
    EXPECT_TRUE(data.m_karts[1].m_events.empty());
    EXPECT_NE(std::string::npos, err.find("Can't read replay data line 2:")) << err;
    EXPECT_NE(std::string::npos, err.find("Can't read replay event line 2:")) << err;
    EXPECT_NE(std::string::npos, err.find("Number of events not found in replay file for kart 1")) << err;
    EXPECT_NE(std::string::npos, err.find("WARNING: replay is version '7'")) << err;
}

TEST(ReplayFile, BrokenFilesAreRefusedWithTheirReason)
{
    const std::string valid = VALID_REPLAY;
    // Each case gets a fresh FileData, so nothing read from one broken text can help or disturb
    // the next.
    const auto read = [](const std::string& text, std::string* error)
    {
        ReplayPlay::FileData data;
        return readReplay(text, &data, error);
    };
    // More karts than a race may have.
    std::string many = valid.substr(0, valid.find("model: pim"));
    // One kart more than the limit of 20. The blocks are empty but well formed, so that the number
    // of karts is what stops the reader.
    for (int i = 0; i < 21; i++)
        many += "model: pim\nsize:     0\nevents: 0\n";
    // Each case holds a name, the text and a part of the expected reason. The count 4294967299 is
    // 2^32 + 3: cut to 32 bits it would become 3, just the number of records that follow, so it
    // has to be refused as a number and not wrapped.
    BrokenFileCases::expectAllRefused(
        {
            {"empty", "", "could not read"},
            {"no version", "Versoin: 1\n", "no Version information"},
            {"no difficulty", replaceText(valid, "difficulty: 2", "dificulty: 2"), "No difficulty"},
            {"unknown difficulty", replaceText(valid, "difficulty: 2", "difficulty: -4"),
             "unknown difficulty -4"},
            {"track leaving its folder", replaceText(valid, "track: meadow", "track: ../../x"),
             "invalid track identifier"},
            {"no laps", replaceText(valid, "Laps: 3", "Lapz: 3"), "No number of laps"},
            {"no laps at all", replaceText(valid, "Laps: 3", "Laps: 0"), "invalid number of laps 0"},
            {"no kart", valid.substr(0, valid.find("model: pim")), "no kart recorded"},
            {"not a model line", replaceText(valid, "model: kessa", "modle: kessa"),
             "No model information for kart 1"},
            {"kart leaving its folder", replaceText(valid, "model: pim", "model: ../pim"),
             "invalid kart identifier for kart 0"},
            {"no size", replaceText(valid, "size:     3", "sise:     3"), "Number of records not found"},
            {"more records than kept", replaceText(valid, "size:     3", "size:     1001"), "1001 records"},
            {"negative records", replaceText(valid, "size:     3", "size:     -1"), "-1 records"},
            {"record count beyond int", replaceText(valid, "size:     3", "size:     4294967299"),
             "Number of records not found"},
            {"too many events", replaceText(valid, "events: 2", "events: 5000"), "5000 events"},
            {"more karts than a race", many, "more than 20 karts"},
        },
        read);
}

// The text ends before pim's third record although its size line announces three. The two complete
// records are kept and the file is accepted; kessa's block is cut off too, which leaves one kart.
TEST(ReplayFile, AFileCutShortKeepsWhatWasRead)
{
    const std::string valid = VALID_REPLAY;
    ReplayPlay::FileData data;
    std::string error;
    ASSERT_TRUE(readReplay(valid.substr(0, valid.find("0.100000  2.000000")), &data, &error)) << error;
    ASSERT_EQ(1u, data.m_karts.size());
    EXPECT_EQ(2u, data.m_karts[0].m_transforms.size());
}

TEST_F(ReplayRace, TransformsAreThinnedByTimeAndLimitedPerKart)
{
    // The configuration is created anew in SetUp for each test, so values changed here do not
    // reach other tests.
    qvr_config->m_replay_delta_t = 0.1f;
    startRace(RaceManager::MINOR_MODE_TIME_TRIAL, "pim", {});
    ASSERT_NE(nullptr, World::m_world) << race_manager->getStartError();
    for (int f = 0; f < 121; f++)
        World::updateCurrentWorld(1.0f / 60.0f);
    // Two seconds at 60 frames a second with one transform every 0.1 s: every sixth frame.
    const unsigned int n = recorder()->getNumTransforms(0);
    // The 121 frames begin at 0 to 2.0 s. A record every sixth frame gives 120 / 6 + 1 = 21, the
    // upper bound; if each gap took seven frames there would be 120 / 7 + 1 = 18, so the lower
    // bound leaves a little room.
    EXPECT_GE(n, 16u);
    EXPECT_LE(n, 21u);
    for (unsigned int i = 1; i < n; i++)
    {
        const float gap = recorder()->getTransform(0, i).m_time - recorder()->getTransform(0, i - 1).m_time;
        EXPECT_GE(gap, 0.1f - 1e-4f) << i;
        // Float steps may need a seventh frame to reach 0.1 s.
        EXPECT_LE(gap, 0.1f + 1.0f / 60.0f + 1e-4f) << i;
    }
    race_manager->exitRace();

    // With room for five transforms, the sixth is refused once with a message.
    qvr_config->m_max_history = 5;
    // Without a minimum gap the records come frame by frame, so 30 frames are far more than the
    // five places.
    qvr_config->m_replay_delta_t = 0.0f;
    startRace(RaceManager::MINOR_MODE_TIME_TRIAL, "pim", {});
    ASSERT_NE(nullptr, World::m_world);
    testing::internal::CaptureStdout();
    for (int f = 0; f < 30; f++)
        World::updateCurrentWorld(1.0f / 60.0f);
    const std::string out = testing::internal::GetCapturedStdout();
    const std::string message = "Can't store more events for kart pim.";
    EXPECT_NE(std::string::npos, out.find(message)) << out;
    // The first and the last occurrence are at the same place exactly when the message was printed
    // once, although many frames after the fifth record are refused.
    EXPECT_EQ(out.find(message), out.rfind(message)) << "printed more than once:\n" << out;
    EXPECT_EQ(5u, recorder()->getNumTransforms(0));
    FILE* file = std::tmpfile();
    recorder()->writeFile(file);
    // A stream opened for update must be repositioned between writing and reading; this also puts
    // the read at the start of the file.
    std::rewind(file);
    std::string text(4096, '\0');
    // The buffer is larger than five records need, and resizing to the count that fread returns
    // cuts off the unused zero bytes.
    text.resize(std::fread(&text[0], 1, text.size(), file));
    std::fclose(file);
    EXPECT_NE(std::string::npos, text.find("size:     5\n")) << text;
}

TEST_F(ReplayRace, SkidChangesAreRecordedAsEventsAndADirectChangeTakesTwoFrames)
{
    startRace(RaceManager::MINOR_MODE_TIME_TRIAL, "pim", {});
    ASSERT_NE(nullptr, World::m_world);
    AbstractKart* kart = World::m_world->getKart(0);
    const auto types = []
    {
        std::vector<int> out;
        for (const ReplayBase::KartReplayEvent& e : recorder()->getEvents(0))
            out.push_back(e.m_type);
        return out;
    };
    // The frames in turn give no event, 1 for the start to the left, 2 and 2 for the change to the
    // right, and nothing for the last one: a skid that is merely held adds no event.
    for (KartControl::SkidControl skid : {KartControl::SC_NONE, KartControl::SC_LEFT, KartControl::SC_RIGHT,
                                          KartControl::SC_RIGHT, KartControl::SC_RIGHT})
    {
        // The rail driver moves the kart without touching its controls, so the value set before
        // the update is still there during the frame.
        kart->getControls().m_skid = skid;
        World::updateCurrentWorld(1.0f / 60.0f);
    }
    // Left starts (1); the change to the right is an end and a start (2, 2) in two frames.
    EXPECT_EQ((std::vector<int>{1, 2, 2}), types());
    EXPECT_EQ(KartControl::SC_RIGHT, recorder()->getSkidState(0));
    kart->getControls().m_skid = KartControl::SC_NONE;
    World::updateCurrentWorld(1.0f / 60.0f);
    // Letting go takes one frame and one event of type 0, unlike the direct change of side.
    EXPECT_EQ((std::vector<int>{1, 2, 2, 0}), types());
    EXPECT_EQ(KartControl::SC_NONE, recorder()->getSkidState(0));
}

TEST_F(ReplayRace, ATimeTrialRecordedAsAReplayDrivesAsAGhostAlongTheRecordedPath)
{
    // The speeds are read when the karts are created, so they have to be set before the race
    // starts.
    TestRace::speeds = {28.0f};
    startRace(RaceManager::MINOR_MODE_TIME_TRIAL, "pim", {});
    ASSERT_NE(nullptr, World::m_world) << race_manager->getStartError();
    const int frames = 600;
    std::vector<Vec3> driven;
    for (int f = 0; f < frames; f++)
    {
        World::updateCurrentWorld(1.0f / 60.0f);
        driven.push_back(World::m_world->getKart(0)->getXYZ());
    }
    // At 28 units a second, 600 frames cover about 280 along the driveline. The check takes the
    // straight distance between the ends, which is shorter on a winding track, hence the much
    // lower bound.
    ASSERT_GT((driven.back() - driven.front()).length(), 50.0f) << "the kart did not drive";
    // A reference into the display of the running race: it sees messages added later, but must not
    // be used after the race is left.
    const auto& messages = static_cast<TestRace*>(World::m_world)->gui()->messages;
    const size_t shown = messages.size();
    testing::internal::CaptureStdout();
    recorder()->Save();
    const std::string saved = testing::internal::GetCapturedStdout();
    EXPECT_NE(std::string::npos, saved.find("Replay saved in '" + replayPath() + "'.")) << saved;
    // Ctrl+F10 reports on the standard output only: nothing is drawn over the race.
    EXPECT_EQ(shown, messages.size());
    // The samples are copied out because the next race is recorded by the same recorder.
    std::vector<float> sample_times;
    std::vector<Vec3> sample_places;
    for (unsigned int i = 0; i < recorder()->getNumTransforms(0); i++)
    {
        sample_times.push_back(recorder()->getTransform(0, i).m_time);
        sample_places.push_back(Vec3(recorder()->getTransform(0, i).m_transform.getOrigin()));
    }
    ASSERT_GT(sample_times.size(), 100u);
    race_manager->exitRace();

    // The next race on the track, with the ghost asked for: the player kart stands still.
    ReplayPlay::m_replay_play = new ReplayPlay();
    // With speed 0 the driver's step is empty and the player's kart keeps its place, so movement
    // along the path can come from the recording alone.
    TestRace::speeds = {0.0f};
    testing::internal::CaptureStdout();
    startRace(RaceManager::MINOR_MODE_TIME_TRIAL, "pim", {});
    const std::string read = testing::internal::GetCapturedStdout();
    ASSERT_NE(nullptr, World::m_world) << race_manager->getStartError();
    EXPECT_NE(std::string::npos, read.find("Reading replay file '" + replayPath() + "'.")) << read;
    ASSERT_NE(nullptr, ReplayPlay::m_replay_play);
    ASSERT_EQ(1u, ReplayPlay::m_replay_play->getNumGhostKart());
    EXPECT_EQ(1u, World::m_world->getNumKarts()) << "a ghost is not one of the race's karts";
    const GhostKart* ghost = ReplayPlay::m_replay_play->getGhostKart(0);
    EXPECT_EQ("pim", ghost->getIdent());

    // The recorded path is the line through the records: at a record's time the ghost stands on
    // it, and between two records it drives along the straight piece that joins them.
    const auto toPiece = [](const Vec3& p, const Vec3& a, const Vec3& b)
    {
        // Distance from p to the piece from a to b: k is the projection of p on the piece, clamped
        // to its ends, and a piece of length zero counts as the point a. With a = (0,0,0), b =
        // (10,0,0) and p = (3,1,0), k is 30 / 100 = 0.3, the nearest point (3,0,0) and the
        // distance 1.
        const Vec3 ab = b - a;
        const float len2 = ab.length2();
        const float k = len2 > 0.0f ? std::max(0.0f, std::min(1.0f, (p - a).dot(ab) / len2)) : 0.0f;
        return (p - (a + ab * k)).length();
    };
    float worst_at_records = 0.0f, worst_between = 0.0f;
    int records_seen = 0, frames_between = 0;
    for (int f = 0; f < frames - 1; f++)
    {
        // The ghost follows the clock as it stood when the frame began, as the recorder did.
        const float t = World::m_world->getTime();
        World::updateCurrentWorld(1.0f / 60.0f);
        const Vec3 at = ghost->getXYZ();
        // From its last record on the ghost is hidden: the pieces before it are checked.
        for (size_t i = 0; i + 1 < sample_times.size(); i++)
        {
            // Both races run with the same step and without a countdown, so their clocks agree and
            // driven[f] is where the kart stood after the same frame. The tolerance is far below a
            // frame's 1/60 s, so neighbouring frames do not match.
            if (sample_times[i] > 0.0f && std::fabs(sample_times[i] - t) < 1e-5f)
            {
                worst_at_records = std::max(worst_at_records, (at - driven[(size_t)f]).length());
                records_seen++;
            }
            else if (sample_times[i] < t && t < sample_times[i + 1])
            {
                worst_between = std::max(worst_between, toPiece(at, sample_places[i], sample_places[i + 1]));
                frames_between++;
            }
        }
    }
    // Both worst values start at 0, so without these counts the distance checks would pass even if
    // no frame had been compared.
    EXPECT_GT(records_seen, 100);
    EXPECT_GT(frames_between, 200);
    EXPECT_LT(worst_at_records, 0.01f) << "the ghost left the recorded path by more than 1 cm";
    EXPECT_LT(worst_between, 0.01f) << "the ghost left the recorded path by more than 1 cm";
    // Past its recording the ghost is hidden.
    ASSERT_NE(nullptr, ghost->getNode());
    // The recorded frames began at 599/60 s at the latest. After the 599 frames of the loop, the
    // second of these two begins at 600/60 = 10 s, which is past the last record.
    World::updateCurrentWorld(1.0f / 60.0f);
    World::updateCurrentWorld(1.0f / 60.0f);
    EXPECT_FALSE(ghost->getNode()->isVisible());
}

TEST_F(ReplayRace, NoFileOrABrokenOneRunsTheRaceWithoutAGhost)
{
    // The cast gives both elements the type const char*; the list's type could not be deduced from
    // a bare nullptr next to a string.
    for (const char* content : {static_cast<const char*>(nullptr), "Version: 1\ndifficulty: banana\n"})
    {
        SCOPED_TRACE(content ? "broken file" : "no file");
        // Removing a file that does not exist is no error, so this also works when there is none
        // yet.
        std::filesystem::remove(replayPath());
        if (content)
            std::ofstream(replayPath()) << content;
        ReplayPlay::m_replay_play = new ReplayPlay();
        testing::internal::CaptureStdout();
        testing::internal::CaptureStderr();
        startRace(RaceManager::MINOR_MODE_TIME_TRIAL, "pim", {});
        // Both captures end before the first ASSERT, which returns from the test on failure and
        // would otherwise leave the output captured.
        const std::string out = testing::internal::GetCapturedStdout();
        const std::string err = testing::internal::GetCapturedStderr();
        ASSERT_NE(nullptr, World::m_world) << race_manager->getStartError();
        // The pointer is expected to be null again after a replay that was given up, so the next
        // pass can set a new one without deleting anything.
        EXPECT_EQ(nullptr, ReplayPlay::m_replay_play);
        // A missing file is an ordinary case, reported on the standard output; a broken one is an
        // error that names the file on the standard error.
        if (content)
            EXPECT_NE(std::string::npos, err.find("the replay file '" + replayPath() + "' is broken")) << err;
        else
            EXPECT_NE(std::string::npos, out.find("ghost replay disabled")) << out;
        // The race runs.
        for (int f = 0; f < 10; f++)
            World::updateCurrentWorld(1.0f / 60.0f);
        // Ten frames make about 0.167 s, so the clock must have run from the first frames on.
        EXPECT_GT(World::m_world->getTime(), 0.1f);
        race_manager->exitRace();
    }
}

TEST_F(ReplayRace, TheRaceTakesTheRecordedRacesLapsAndTrack)
{
    struct Case
    {
        const char* what;
        std::string file;
        int laps;
    };
    // The race is set up with 3 laps, so the expected 1 and 5 can only come from the file.
    const Case cases[] = {
        {"one lap recorded", replaceText(VALID_REPLAY, "Laps: 3", "Laps: 1"), 1},
        // No track line: a warning, the race keeps its track and still takes the laps.
        {"no track line", replaceText(replaceText(VALID_REPLAY, "track: meadow\n", ""), "Laps: 3", "Laps: 5"), 5},
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.what);
        // Opening the file for writing empties it, so the second case replaces the first one's
        // text; the temporary stream is closed at the end of the statement, before the race reads
        // it.
        std::ofstream(replayPath()) << c.file;
        ReplayPlay::m_replay_play = new ReplayPlay();
        testing::internal::CaptureStdout();
        testing::internal::CaptureStderr();
        startRace(RaceManager::MINOR_MODE_TIME_TRIAL, "pim", {}); // set up with 3 laps
        // The text is not needed, but the capture has to be ended before the next pass can begin
        // one.
        testing::internal::GetCapturedStdout();
        const std::string err = testing::internal::GetCapturedStderr();
        ASSERT_NE(nullptr, World::m_world) << race_manager->getStartError();
        ASSERT_NE(nullptr, ReplayPlay::m_replay_play) << err;
        EXPECT_EQ(2u, ReplayPlay::m_replay_play->getNumGhostKart());
        EXPECT_EQ(c.laps, race_manager->getNumLaps());
        EXPECT_EQ("meadow", race_manager->getTrackName());
        race_manager->exitRace();
        // Here the replay was accepted and outlives its race, so the test deletes it before the
        // next pass makes another; clearing the pointer keeps TearDown from deleting it twice.
        delete ReplayPlay::m_replay_play;
        ReplayPlay::m_replay_play = nullptr;
    }
}
