// Tests of the streamed Ogg music over OpenAL's null device.
#include "audio/music_ogg_stream.hpp"
#include "audio_test_env.hpp"

#include <gtest/gtest.h>

using AudioTest::fixture;
using AudioTest::sourceFloat;
using AudioTest::sourceInt;
using AudioTest::waitFor;

namespace
{
// Exercises one music stream at a time on OpenAL's null device, which consumes sound in real time
// without a speaker. A stream is loaded, played, and then kept alive by regular update() calls,
// which refill the buffers that have been played and restart a source that ran dry; stopping
// closes it until the next load. The refill and restart counters make this work visible. Tests
// that depend on playing time poll until a counter is reached instead of sleeping for a fixed
// time.
class MusicOggStreamTest : public AudioTest::Env
{
protected:
    void SetUp() override
    {
        // The streams are created directly, but the music manager opens the audio device they
        // need.
        startManagers();
        // A fatal failure in SetUp() makes GoogleTest skip the test body, so no test runs without
        // a device.
        ASSERT_TRUE(music_manager->initialized());
    }

    /** Calls update() like the main loop until the condition holds; false on time-out. */
    bool updateUntil(MusicOggStream& stream, const std::function<bool()>& condition, double seconds = 10.0)
    {
        return waitFor(
            [&]
            {
                // Updating comes before the check, so the condition sees the result of this very
                // call. Polls are 5 ms apart, far less than a buffer lasts.
                stream.update();
                return condition();
            },
            seconds);
    }
};
} // namespace

TEST_F(MusicOggStreamTest, PlayPrimesBothBuffersAndUpdateRefillsThem)
{
    MusicOggStream stream;
    ASSERT_TRUE(stream.load(fixture("music_loop.ogg")));
    EXPECT_FALSE(stream.isPlaying());
    // A source relative to the listener and without rolloff sounds the same wherever the camera
    // is, as music should.
    EXPECT_EQ(AL_TRUE, sourceInt(stream.getSourceID(), AL_SOURCE_RELATIVE));
    EXPECT_FLOAT_EQ(0.0f, sourceFloat(stream.getSourceID(), AL_ROLLOFF_FACTOR));

    ASSERT_TRUE(stream.playMusic());
    EXPECT_TRUE(stream.isPlaying());
    // Starting fills both buffers, and each counts as one refill.
    EXPECT_EQ(2u, stream.getRefillCount());
    EXPECT_EQ(2, sourceInt(stream.getSourceID(), AL_BUFFERS_QUEUED));
    EXPECT_EQ(AL_PLAYING, sourceInt(stream.getSourceID(), AL_SOURCE_STATE));
    EXPECT_TRUE(stream.playMusic()); // already playing: nothing changes
    EXPECT_EQ(2u, stream.getRefillCount());

    // Each 44100-byte block holds 0.25 s of this stereo file; played blocks are refilled.
    ASSERT_TRUE(updateUntil(stream, [&] { return stream.getRefillCount() >= 5; }));
    // Three more blocks have gone through by now. A buffer is taken off the queue before it is
    // filled and queued again, so the number stays at two.
    EXPECT_EQ(2, sourceInt(stream.getSourceID(), AL_BUFFERS_QUEUED));
    EXPECT_EQ(AL_PLAYING, sourceInt(stream.getSourceID(), AL_SOURCE_STATE));
}

TEST_F(MusicOggStreamTest, ASourceThatRanDryIsRestartedAndWarnedAboutOnce)
{
    MusicOggStream stream;
    ASSERT_TRUE(stream.load(fixture("music_loop.ogg")));
    ASSERT_TRUE(stream.playMusic());
    testing::internal::CaptureStdout();
    // Both outputs are caught, so the test does not depend on which one the log uses for warnings.
    testing::internal::CaptureStderr();
    for (int i = 0; i < 3; i++)
    {
        // As after a frame slower than the queued music: the source has stopped.
        alSourceStop(stream.getSourceID());
        // OpenAL marks the queued buffers as processed when a source stops, so a single update()
        // has to refill them and start the source again.
        stream.update();
        EXPECT_EQ(AL_PLAYING, sourceInt(stream.getSourceID(), AL_SOURCE_STATE)) << i;
    }
    const std::string out = testing::internal::GetCapturedStdout() + testing::internal::GetCapturedStderr();
    // Each stop is counted, while the warning is printed once; otherwise a slow machine would fill
    // the log.
    EXPECT_EQ(3u, stream.getRestartCount());
    const std::string warning = "Music not playing when it should be";
    const size_t first = out.find(warning);
    ASSERT_NE(std::string::npos, first) << out;
    EXPECT_EQ(std::string::npos, out.find(warning, first + 1)) << out;

    // A new piece warns again.
    ASSERT_TRUE(stream.load(fixture("music_loop.ogg")));
    EXPECT_EQ(0u, stream.getRestartCount());
}

TEST_F(MusicOggStreamTest, PieceShorterThanOneBlockLoops)
{
    MusicOggStream stream;
    ASSERT_TRUE(stream.load(fixture("music_short.ogg")));
    ASSERT_TRUE(stream.playMusic());
    // The first buffer already takes in the whole piece, so the second can be filled just by going
    // back to the start.
    EXPECT_EQ(2u, stream.getRefillCount());
    // 0.4 s of music: six refills are 2.4 s, only possible by starting over again and again.
    ASSERT_TRUE(updateUntil(stream, [&] { return stream.getRefillCount() >= 6; }));
    EXPECT_TRUE(stream.isPlaying());
    EXPECT_EQ(AL_PLAYING, sourceInt(stream.getSourceID(), AL_SOURCE_STATE));
}

TEST_F(MusicOggStreamTest, PausedStreamIsNeitherRefilledNorRestarted)
{
    MusicOggStream stream;
    ASSERT_TRUE(stream.load(fixture("music_short.ogg")));
    ASSERT_TRUE(stream.playMusic());
    ASSERT_TRUE(stream.pauseMusic());
    EXPECT_FALSE(stream.isPlaying());
    EXPECT_TRUE(stream.isPaused());
    // Taken after the pause, so refills made before it do not count.
    const unsigned long refills = stream.getRefillCount();
    // Expected to run into the time limit. 0.6 s is longer than the 0.4 s piece, so a source still
    // playing would have finished a buffer and been refilled.
    EXPECT_FALSE(updateUntil(
        stream, [&] { return stream.getRefillCount() != refills; }, 0.6));
    EXPECT_NE(AL_PLAYING, sourceInt(stream.getSourceID(), AL_SOURCE_STATE));

    ASSERT_TRUE(stream.resumeMusic());
    EXPECT_TRUE(stream.isPlaying());
    EXPECT_EQ(AL_PLAYING, sourceInt(stream.getSourceID(), AL_SOURCE_STATE));
    // Refilling goes on from the old count, so the pause did not lose the open file.
    EXPECT_TRUE(updateUntil(stream, [&] { return stream.getRefillCount() > refills; }));
}

TEST_F(MusicOggStreamTest, StopClosesEverythingAndNeedsANewLoad)
{
    MusicOggStream stream;
    ASSERT_TRUE(stream.load(fixture("music_loop.ogg")));
    ASSERT_TRUE(stream.playMusic());
    // Kept now because the stream forgets its source when it stops, and the check with
    // alIsSource() needs the old id.
    const ALuint source = stream.getSourceID();
    EXPECT_TRUE(stream.stopMusic());
    EXPECT_FALSE(stream.isPlaying());
    EXPECT_EQ(MusicOggStream::NO_SOURCE, stream.getSourceID());
    EXPECT_TRUE(stream.getFileName().empty());
    // The source must really be deleted, not just forgotten, as OpenAL has a limited number of
    // them.
    EXPECT_FALSE(alIsSource(source));
    EXPECT_FALSE(stream.playMusic());

    // The same object can be used again after a new load.
    ASSERT_TRUE(stream.load(fixture("music_short.ogg")));
    EXPECT_TRUE(stream.playMusic());
    EXPECT_EQ(AL_NO_ERROR, alGetError());
}

TEST_F(MusicOggStreamTest, StoppingAStreamThatWasNeverLoadedTouchesNothing)
{
    MusicOggStream stream;
    // Reading the error also clears it, so the checks below do not pick up one from earlier calls.
    alGetError();
    EXPECT_TRUE(stream.stopMusic());
    // Stopping twice is allowed and succeeds both times, so callers need not know whether anything
    // was loaded.
    EXPECT_TRUE(stream.stopMusic());
    EXPECT_EQ(AL_NO_ERROR, alGetError());
    // Without a source these calls must not reach OpenAL, where a bad source id would raise an
    // error.
    stream.update();
    stream.volumeMusic(0.5f);
    EXPECT_EQ(AL_NO_ERROR, alGetError());
}

TEST_F(MusicOggStreamTest, VolumeFadingAndPitch)
{
    MusicOggStream stream;
    ASSERT_TRUE(stream.load(fixture("music_loop.ogg")));
    ASSERT_TRUE(stream.playMusic());
    // volumeMusic() limits the gain to the range 0 to 1: 1.5 becomes 1 and -0.5 becomes 0.
    stream.volumeMusic(1.5f);
    EXPECT_FLOAT_EQ(1.0f, sourceFloat(stream.getSourceID(), AL_GAIN));
    stream.volumeMusic(-0.5f);
    EXPECT_FLOAT_EQ(0.0f, sourceFloat(stream.getSourceID(), AL_GAIN));
    // updateFading() sets the gain as given, without that limit, so its callers must pass a value
    // already in range.
    stream.updateFading(1.5f);
    EXPECT_FLOAT_EQ(1.5f, sourceFloat(stream.getSourceID(), AL_GAIN));
    // The pitch is one plus the elapsed share of the maximum rise: 1 + 0.5 * 0.1 = 1.05.
    stream.updateFaster(0.5f, 0.1f);
    EXPECT_FLOAT_EQ(1.05f, sourceFloat(stream.getSourceID(), AL_PITCH));
}

TEST_F(MusicOggStreamTest, LoadingAnEmptyNameFailsSilently)
{
    MusicOggStream stream;
    testing::internal::CaptureStdout();
    // An empty name fails before the "Loading Music" line that other failed loads print.
    EXPECT_FALSE(stream.load(""));
    EXPECT_EQ("", testing::internal::GetCapturedStdout());
    EXPECT_FALSE(stream.playMusic());
}

TEST_F(MusicOggStreamTest, BadFilesFailToLoadWithAMessage)
{
    TestEnv::TempDir dir;
    const std::string whole = TestEnv::readFile(fixture("music_loop.ogg"));
    struct Case
    {
        const char* name;
        std::string content;
        bool create;
        const char* message;
    };
    // The missing file fails when it is opened, the others when the decoder looks at them. The
    // first 100 bytes of a good file end before the Vorbis headers are complete.
    const Case cases[] = {
        {"missing.ogg", "", false, "failed (fopen returned NULL)"},
        {"text.ogg", "plain text, no Ogg pages here\n", true,
         "ov_open returned error code -132 (OV_ENOTVORBIS)"},
        {"empty.ogg", "", true, "ov_open returned error code"},
        {"headers.ogg", whole.substr(0, 100), true, "ov_open returned error code"},
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.name);
        if (c.create)
            dir.write(c.name, c.content);
        MusicOggStream stream;
        testing::internal::CaptureStdout();
        EXPECT_FALSE(stream.load(dir.str() + c.name));
        const std::string out = testing::internal::GetCapturedStdout();
        EXPECT_NE(std::string::npos, out.find("Loading Music: " + dir.str() + c.name)) << out;
        EXPECT_NE(std::string::npos, out.find(c.message)) << out;
        // After a failed load the stream must act as if never loaded: playing is refused, stopping
        // succeeds and no OpenAL error is left behind.
        EXPECT_FALSE(stream.playMusic());
        EXPECT_TRUE(stream.stopMusic());
        EXPECT_EQ(AL_NO_ERROR, alGetError());
    }
}

TEST_F(MusicOggStreamTest, TruncatedMusicPlaysWhatItHasAndLoops)
{
    TestEnv::TempDir dir;
    const std::string whole = TestEnv::readFile(fixture("music_loop.ogg"));
    // The first third still has the complete headers, so loading succeeds and the cut is met
    // during playing.
    const std::string path = dir.write("cut.ogg", whole.substr(0, whole.size() / 3));
    MusicOggStream stream;
    testing::internal::CaptureStdout();
    ASSERT_TRUE(stream.load(path));
    ASSERT_TRUE(stream.playMusic());
    // About one second of music is left; keep going well past it. Decoding errors, if the
    // decoder reports any, stop the stream with a message instead of ending the program.
    waitFor(
        [&]
        {
            stream.update();
            // Eight blocks of 0.25 s are two seconds, about twice what is left, so the stream must
            // have looped to get there.
            return stream.getRefillCount() >= 8 || !stream.isPlaying();
        },
        10.0);
    const std::string out = testing::internal::GetCapturedStdout();
    // Both outcomes are accepted, depending on what the decoder makes of the cut. A stream that
    // still plays but timed out short of eight refills fails the test.
    if (stream.isPlaying())
        EXPECT_GE(stream.getRefillCount(), 8u);
    else
        EXPECT_NE(std::string::npos, out.find("Cannot decode music")) << out;
}

TEST_F(MusicOggStreamTest, ErrorTexts)
{
    struct Case
    {
        int code;
        const char* text;
    };
    // The last code, -3, has no text of its own here and stands for those that get the general
    // message.
    for (const Case& c :
         {Case{-134, "Vorbis version mismatch."}, Case{-133, "Invalid Vorbis bitstream header."},
          Case{-132, "It is not Vorbis data."},
          Case{-129, "Internal logic fault (bug or heap/stack corruption)."},
          Case{-128, "Read error from media."}, Case{-3, "Unknown Vorbis error."}})
        EXPECT_EQ(c.text, MusicOggStream::errorString(c.code)) << c.code;
}
