// Tests of sound buffers and OpenAL sound sources over OpenAL's null device.
#include "audio/sfx_buffer.hpp"
#include "audio/sfx_openal.hpp"
#include "audio_test_env.hpp"
#include "utils/vec3.hpp"

#include <gtest/gtest.h>

#include <limits>

using AudioTest::fixture;
using AudioTest::sourceFloat;
using AudioTest::sourceInt;
using AudioTest::waitFor;

namespace
{
// Tests SFXBuffer and SFXOpenAL directly, with objects built by the tests, and reads the results
// back from OpenAL instead of relying on the classes' own getters alone. SetUp() starts the
// managers so that OpenAL is ready and effects are on; from there a test loads a buffer, makes
// sources over it and calls them. Several tests flip UserConfigParams::m_sfx midway, because both
// loading a buffer and setting up a source depend on it at the moment of the call.
class SFXOpenALTest : public AudioTest::Env
{
protected:
    void SetUp() override
    {
        // Written before the start because the managers read the list while starting.
        writeSoundList(AudioTest::twoBeeps());
        startManagers();
        // Without this the buffers would refuse to load and the sources would stay unprepared. A
        // fatal failure in SetUp() keeps the test body from running.
        ASSERT_TRUE(SFXManager::sfxAllowed());
    }

    /** A loaded buffer of a fixture, owned by the test. */
    std::unique_ptr<SFXBuffer> loadedBuffer(const std::string& name, bool positional = false,
                                            float gain = 1.0f)
    {
        // The fixed maximum distance of 300 is what the distance test below builds its numbers on.
        // The pointer frees the record, while the tests unload the sound data themselves.
        auto buffer = std::make_unique<SFXBuffer>(fixture(name), positional, 0.1f, 300.0f, gain);
        // EXPECT rather than ASSERT, since gtest's fatal checks cannot be used in a function that
        // returns a value.
        EXPECT_TRUE(buffer->load());
        return buffer;
    }
};

int bufferInt(ALuint buffer, ALenum param)
{
    // OpenAL leaves the variable alone when the query fails, so -1 marks an invalid buffer or
    // parameter.
    ALint value = -1;
    alGetBufferi(buffer, param, &value);
    return value;
}
} // namespace

TEST_F(SFXOpenALTest, BufferDecodesMonoAndStereoAtTheFileRate)
{
    struct Case
    {
        const char* file;
        int channels;
        int frequency;
    };
    // The fixtures differ in channels and rate, so a fixed format or frequency in the decoder
    // would fail one of them.
    for (const Case& c : {Case{"beep_mono.ogg", 1, 22050}, Case{"beep_stereo.ogg", 2, 44100}})
    {
        SCOPED_TRACE(c.file);
        auto buffer = loadedBuffer(c.file);
        ASSERT_TRUE(buffer->isLoaded());
        EXPECT_EQ(c.channels, bufferInt(buffer->getBufferID(), AL_CHANNELS));
        // The decoder delivers 16-bit samples, which the size calculation below relies on with its
        // factor of 2 bytes.
        EXPECT_EQ(16, bufferInt(buffer->getBufferID(), AL_BITS));
        EXPECT_EQ(c.frequency, bufferInt(buffer->getBufferID(), AL_FREQUENCY));
        // 0.3 s of 16-bit samples per channel.
        EXPECT_NEAR(0.3 * c.frequency * c.channels * 2, bufferInt(buffer->getBufferID(), AL_SIZE), 4096);
        // Unloading must also reset the id to 0, so that a released OpenAL name is not used again.
        buffer->unload();
        EXPECT_FALSE(buffer->isLoaded());
        EXPECT_EQ(0u, buffer->getBufferID());
    }
}

TEST_F(SFXOpenALTest, BadSoundFilesStayUnloadedWithAMessage)
{
    TestEnv::TempDir dir;
    const std::string whole = TestEnv::readFile(fixture("beep_stereo.ogg"));
    struct Case
    {
        const char* name;
        std::string content;
        bool create;
    };
    // Besides a missing and an empty file there is plain text, a real file cut after 200 bytes,
    // and a WAV header under an .ogg name. The WAV text is built with its length of 16 because it
    // contains zero bytes, at the first of which a plain C string would end.
    const Case cases[] = {
        {"missing.ogg", "", false},
        {"empty.ogg", "", true},
        {"text.ogg", "this is not an Ogg Vorbis file at all\n", true},
        {"headers_only.ogg", whole.substr(0, 200), true},
        {"wav_renamed.ogg", std::string("RIFF\x24\0\0\0WAVEfmt ", 16) + std::string(40, '\0'), true},
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.name);
        const std::string path = dir.str() + c.name;
        if (c.create)
            dir.write(c.name, c.content);
        SFXBuffer buffer(path, false, 0.1f, 300.0f, 1.0f);
        // Capturing just the load ties the message, which has to name the full path, to this file.
        testing::internal::CaptureStdout();
        EXPECT_FALSE(buffer.load());
        const std::string out = testing::internal::GetCapturedStdout();
        EXPECT_FALSE(buffer.isLoaded());
        EXPECT_EQ(0u, buffer.getBufferID());
        EXPECT_NE(std::string::npos, out.find("Could not load sound effect " + path)) << out;

        // A source made from it is still usable and plays silence.
        SFXOpenAL source(&buffer, false, 1.0f, false);
        source.play();
        EXPECT_TRUE(source.isOK());
    }
}

TEST_F(SFXOpenALTest, TruncatedSoundKeepsWhatCouldBeDecoded)
{
    TestEnv::TempDir dir;
    const std::string whole = TestEnv::readFile(fixture("beep_stereo.ogg"));
    // Cutting at half the size leaves an intact beginning, unlike the 200 bytes in the test above.
    const std::string path = dir.write("half.ogg", whole.substr(0, whole.size() / 2));
    SFXBuffer buffer(path, false, 0.1f, 300.0f, 1.0f);
    // Either outcome is acceptable for a damaged file, as long as nothing breaks and a refused
    // file is reported; a kept file holds whole stereo frames.
    testing::internal::CaptureStdout();
    const bool loaded = buffer.load();
    const std::string out = testing::internal::GetCapturedStdout();
    if (loaded)
    {
        // A stereo frame takes 2 channels * 2 bytes = 4 bytes, so a remainder would mean that
        // decoding stopped in the middle of a frame.
        EXPECT_EQ(0, bufferInt(buffer.getBufferID(), AL_SIZE) % 4);
        EXPECT_GT(bufferInt(buffer.getBufferID(), AL_SIZE), 0);
        buffer.unload();
    }
    else
    {
        EXPECT_NE(std::string::npos, out.find("Could not load sound effect")) << out;
    }
}

TEST_F(SFXOpenALTest, BufferLoadsOnlyOnceAndNotWithEffectsOff)
{
    SFXBuffer buffer(fixture("beep_mono.ogg"), false, 0.1f, 300.0f, 1.0f);
    UserConfigParams::m_sfx = false;
    // A refusal because effects are off must leave the buffer unloaded but still loadable later.
    EXPECT_FALSE(buffer.load());
    EXPECT_FALSE(buffer.isLoaded());

    UserConfigParams::m_sfx = true;
    EXPECT_TRUE(buffer.load());
    const ALuint id = buffer.getBufferID();
    // The return value tells whether this call loaded something, not whether the buffer is usable:
    // false here goes together with a valid, unchanged id.
    EXPECT_FALSE(buffer.load()); // already loaded: nothing happens
    EXPECT_EQ(id, buffer.getBufferID());
    buffer.unload();
    EXPECT_TRUE(buffer.load()); // can be loaded again after unloading
    buffer.unload();
}

TEST_F(SFXOpenALTest, SourceSetUpFollowsTheBuffer)
{
    // Rolloff, distance and gain differ from those in loadedBuffer(), so the values read back
    // below can only match if they were passed on.
    auto buffer = std::make_unique<SFXBuffer>(fixture("beep_stereo.ogg"), true, 0.25f, 120.0f, 0.8f);
    ASSERT_TRUE(buffer->load());
    SFXOpenAL positional(buffer.get(), true, 0.8f, false);
    // The buffer is marked positional, yet this source is created flat: the flag given to the
    // source decides, not the one in the buffer.
    SFXOpenAL flat(buffer.get(), false, 0.8f, false);
    ASSERT_TRUE(positional.isOK());
    ASSERT_TRUE(flat.isOK());
    EXPECT_EQ((int)buffer->getBufferID(), sourceInt(positional.getSourceID(), AL_BUFFER));
    EXPECT_FLOAT_EQ(0.25f, sourceFloat(positional.getSourceID(), AL_ROLLOFF_FACTOR));
    EXPECT_FLOAT_EQ(120.0f, sourceFloat(positional.getSourceID(), AL_MAX_DISTANCE));
    EXPECT_FLOAT_EQ(0.8f, sourceFloat(positional.getSourceID(), AL_GAIN));
    // A source relative to the listener moves along with it, which keeps a flat sound equally loud
    // everywhere. A positional one must use world coordinates instead.
    EXPECT_EQ(AL_FALSE, sourceInt(positional.getSourceID(), AL_SOURCE_RELATIVE));
    EXPECT_EQ(AL_TRUE, sourceInt(flat.getSourceID(), AL_SOURCE_RELATIVE));
    EXPECT_EQ(SFXBase::SFX_INITIAL, flat.getStatus());
    buffer->unload();
}

TEST_F(SFXOpenALTest, SpeedIsClampedAndNaNIgnored)
{
    auto buffer = loadedBuffer("beep_mono.ogg");
    SFXOpenAL source(buffer.get(), false, 1.0f, false);
    struct Case
    {
        float factor;
        float pitch;
    };
    // The factor is clamped to 0.5..2.0, so 3.0 gives 2.0 and 0.1 gives 0.5. The order matters for
    // the last two: 2.0 is set first, so NaN has to leave 2.0 in place, which differs from
    // OpenAL's default pitch of 1.0.
    for (const Case& c : {Case{3.0f, 2.0f}, Case{0.1f, 0.5f}, Case{1.3f, 1.3f}, Case{2.0f, 2.0f},
                          Case{std::numeric_limits<float>::quiet_NaN(), 2.0f}})
    {
        SCOPED_TRACE(c.factor);
        source.speed(c.factor);
        EXPECT_FLOAT_EQ(c.pitch, sourceFloat(source.getSourceID(), AL_PITCH));
    }
    buffer->unload();
}

TEST_F(SFXOpenALTest, GainCombinesOwnDefaultAndMasterVolume)
{
    auto buffer = loadedBuffer("beep_mono.ogg");
    {
        // No own volume is set here, so the default gain of 0.8 takes its place: 0.8 * 0.5 = 0.4.
        SFXOpenAL source(buffer.get(), false, 0.8f, false);
        source.masterVolume(0.5f);
        EXPECT_FLOAT_EQ(0.4f, sourceFloat(source.getSourceID(), AL_GAIN));
    }
    {
        SFXOpenAL source(buffer.get(), false, 0.8f, false);
        // An own volume scales the default gain rather than replacing it: 0.5 * 0.8 * 0.5 = 0.2.
        source.volume(0.5f);
        source.masterVolume(0.5f);
        EXPECT_FLOAT_EQ(0.2f, sourceFloat(source.getSourceID(), AL_GAIN));
        // Changing the own volume must keep the other two factors: 1.0 * 0.8 * 0.5 = 0.4.
        source.volume(1.0f);
        EXPECT_FLOAT_EQ(0.4f, sourceFloat(source.getSourceID(), AL_GAIN));
    }
    buffer->unload();
}

TEST_F(SFXOpenALTest, PositionalSourceIsSilentBeyondItsMaximumDistance)
{
    auto buffer = loadedBuffer("beep_stereo.ogg", true);
    SFXOpenAL source(buffer.get(), true, 1.0f, false);
    // A master volume other than 1.0 shows that coming back into range restores the computed gain
    // and not simply full volume.
    source.masterVolume(0.5f);
    // The listener stands off the origin, so that a distance wrongly measured from the origin
    // would be noticed.
    sfx_manager->positionListener(Vec3(10, 0, 0), Vec3(0, 0, 1));
    struct Case
    {
        float x;
        float gain;
    };
    // With the listener at x = 10 and a limit of 300, x = 311 is 301 away and silent, while 310
    // and -290 are exactly 300 away and still heard. At -290.5 the distance is 300.5 and the sound
    // is silent again. Starting with a silent case also checks that the gain comes back.
    for (const Case& c : {Case{311.0f, 0.0f}, Case{310.0f, 0.5f}, Case{-290.0f, 0.5f}, Case{-290.5f, 0.0f}})
    {
        SCOPED_TRACE(c.x);
        source.position(Vec3(c.x, 0, 0));
        EXPECT_FLOAT_EQ(c.gain, sourceFloat(source.getSourceID(), AL_GAIN));
        float pos[3] = {0, 0, 0};
        alGetSourcefv(source.getSourceID(), AL_POSITION, pos);
        // The position is handed to OpenAL even when the sound is out of range.
        EXPECT_FLOAT_EQ(c.x, pos[0]);
    }
    buffer->unload();
}

TEST_F(SFXOpenALTest, PositioningANonPositionalSourceIsReportedAndIgnored)
{
    auto buffer = loadedBuffer("beep_mono.ogg");
    SFXOpenAL source(buffer.get(), false, 1.0f, false);
    testing::internal::CaptureStderr();
    source.position(Vec3(5, 6, 7));
    EXPECT_NE(std::string::npos,
              testing::internal::GetCapturedStderr().find("WARNING, position called on non-positional SFX"));
    // Starts at 1 so that a zero must really come from OpenAL, whose default position is the
    // origin.
    float pos[3] = {1, 1, 1};
    alGetSourcefv(source.getSourceID(), AL_POSITION, pos);
    EXPECT_FLOAT_EQ(0.0f, pos[0]);

    // Effects are off just while the source is constructed. It is therefore positional but has no
    // OpenAL source behind it, which leads to the second kind of message, the one that names the
    // sound file.
    UserConfigParams::m_sfx = false;
    SFXOpenAL silent(buffer.get(), true, 1.0f, false);
    UserConfigParams::m_sfx = true;
    testing::internal::CaptureStderr();
    silent.position(Vec3(5, 6, 7));
    EXPECT_NE(std::string::npos, testing::internal::GetCapturedStderr().find(
                                     "position called on non-ok SFX <" + fixture("beep_mono.ogg") + ">"));
    buffer->unload();
}

TEST_F(SFXOpenALTest, PlayPauseResumeStopAndLoop)
{
    auto buffer = loadedBuffer("beep_mono.ogg");
    SFXOpenAL once(buffer.get(), false, 1.0f, false);
    SFXOpenAL looped(buffer.get(), false, 1.0f, false);
    looped.setLoop(true);
    // The loop flag reaches OpenAL at once, before the source is played.
    EXPECT_EQ(AL_TRUE, sourceInt(looped.getSourceID(), AL_LOOPING));

    once.play();
    looped.play();
    EXPECT_EQ(SFXBase::SFX_PLAYING, once.getStatus());
    EXPECT_EQ(SFXBase::SFX_PLAYING, looped.getStatus());

    // The 0.3 s sound ends by itself; the looped one goes on.
    EXPECT_TRUE(waitFor([&] { return once.getStatus() == SFXBase::SFX_STOPPED; }));
    // Playback advances on OpenAL's own clock, so the test polls instead of checking once. A
    // sample offset above 0 shows that the looped source is really moving.
    EXPECT_TRUE(waitFor([&] { return sourceInt(looped.getSourceID(), AL_SAMPLE_OFFSET) > 0; }));
    EXPECT_EQ(SFXBase::SFX_PLAYING, looped.getStatus());

    looped.pause();
    EXPECT_EQ(SFXBase::SFX_PAUSED, looped.getStatus());
    looped.resume();
    EXPECT_EQ(SFXBase::SFX_PLAYING, looped.getStatus());
    looped.stop();
    EXPECT_EQ(SFXBase::SFX_STOPPED, looped.getStatus());
    // stop() also clears the loop flag, both in the object and in OpenAL. A source that should
    // loop again needs another setLoop(true) before it is played.
    EXPECT_FALSE(looped.isLooping());
    EXPECT_EQ(AL_FALSE, sourceInt(looped.getSourceID(), AL_LOOPING));
    buffer->unload();
}

TEST_F(SFXOpenALTest, SourceMadeWhileEffectsAreOffRemembersItsSettings)
{
    auto buffer = loadedBuffer("beep_mono.ogg");
    UserConfigParams::m_sfx = false;
    SFXOpenAL source(buffer.get(), false, 0.8f, false);
    EXPECT_FALSE(source.isOK());
    EXPECT_EQ(SFXBase::SFX_UNKNOWN, source.getStatus());
    // There is no OpenAL source to receive these settings yet, so the object has to store them
    // itself.
    source.setLoop(true);
    source.volume(0.5f);
    source.masterVolume(0.5f);
    source.speed(1.5f);
    // Playing with effects off must not set up the source behind the user's back.
    source.play();
    EXPECT_FALSE(source.isOK());

    UserConfigParams::m_sfx = true;
    // Now play() creates the missing OpenAL source first and applies the stored settings to it, so
    // the caller has no extra step to take.
    source.play();
    ASSERT_TRUE(source.isOK());
    EXPECT_EQ(SFXBase::SFX_PLAYING, source.getStatus());
    EXPECT_EQ(AL_TRUE, sourceInt(source.getSourceID(), AL_LOOPING));
    // Default gain, own volume and master volume all survived: 0.8 * 0.5 * 0.5 = 0.2.
    EXPECT_FLOAT_EQ(0.2f, sourceFloat(source.getSourceID(), AL_GAIN));
    buffer->unload();
}

TEST_F(SFXOpenALTest, LoopingSourceIsPrimedWhenEffectsComeBack)
{
    auto buffer = loadedBuffer("beep_mono.ogg");
    UserConfigParams::m_sfx = false;
    SFXOpenAL looped(buffer.get(), false, 1.0f, false);
    SFXOpenAL once(buffer.get(), false, 1.0f, false);
    looped.setLoop(true);
    looped.masterVolume(0.7f);
    // Switched on before the notifications below, because a source cannot be set up while effects
    // are off.
    UserConfigParams::m_sfx = true;

    looped.onSoundEnabledBack();
    once.onSoundEnabledBack();
    ASSERT_TRUE(looped.isOK());
    // Paused, not playing: the notification prepares the source and leaves starting it to a later
    // resume().
    EXPECT_EQ(SFXBase::SFX_PAUSED, looped.getStatus());
    EXPECT_FLOAT_EQ(0.7f, sourceFloat(looped.getSourceID(), AL_GAIN));
    EXPECT_FALSE(once.isOK()); // only looping sources are prepared
    looped.resume();
    EXPECT_EQ(SFXBase::SFX_PLAYING, looped.getStatus());
    buffer->unload();
}

TEST_F(SFXOpenALTest, SourceThatOwnsItsBufferDeletesIt)
{
    // Run under the address sanitizer: a leaked or doubly deleted buffer fails the test.
    SFXBuffer* buffer = new SFXBuffer(fixture("beep_mono.ogg"), false, 0.1f, 300.0f, 1.0f);
    ASSERT_TRUE(buffer->load());
    // Saved now, because the buffer object no longer exists after deleteSFX().
    const ALuint id = buffer->getBufferID();
    // The first flag lists the source, without which deleteSFX() would not delete it; the second
    // hands the buffer over to the source, so the test must not free it.
    SFXBase* source = sfx_manager->createSoundSource(buffer, true, true);
    source->play();
    sfx_manager->deleteSFX(source);
    // The address sanitizer watches the C++ object; this checks that the OpenAL buffer behind it
    // was released as well.
    EXPECT_FALSE(alIsBuffer(id));
}
