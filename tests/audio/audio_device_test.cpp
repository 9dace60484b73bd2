// Tests of the audio with no device at all, and of what is really heard through the wave writer.
#include "audio/music_information.hpp"
#include "audio/sfx_base.hpp"
#include "audio/sfx_buffer.hpp"
#include "audio_test_env.hpp"
#include "utils/vec3.hpp"

#include <gtest/gtest.h>

#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <fstream>

using AudioTest::fixture;

namespace
{
/** OpenAL reads its configuration once per process, when the first device opens, and keeps it.
 *  These cases choose the back-end through the environment, so each runs in a process of its
 *  own (the test binary again, with this case alone): a back-end chosen here never reaches the
 *  other audio tests of the same run, and theirs never reaches these. */
class AudioDeviceTest : public AudioTest::Env
{
protected:
    /** In the test's own process: false, the test goes on. Otherwise runs the test in a new
     *  process, expects it to pass there, and returns true. */
    static bool ranInItsOwnProcess()
    {
        if (std::getenv("QUAVARO_AUDIO_OWN_PROCESS"))
            return false;
        const ::testing::TestInfo* info = ::testing::UnitTest::GetInstance()->current_test_info();
        const std::string name = std::string(info->test_suite_name()) + "." + info->name();
        const std::string self = std::filesystem::read_symlink("/proc/self/exe").string();
        // Not a shard of this run's sharding (the case could fall into another shard), and at
        // most ten minutes.
        const std::string command = "env -u GTEST_SHARD_INDEX -u GTEST_TOTAL_SHARDS -u GTEST_OUTPUT "
                                    "QUAVARO_AUDIO_OWN_PROCESS=1 timeout 600 '" +
                                    self + "' --gtest_filter='" + name + "' 2>&1";
        std::string output;
        int status = -1;
        if (FILE* pipe = popen(command.c_str(), "r"))
        {
            char buffer[4096];
            size_t n;
            while ((n = fread(buffer, 1, sizeof(buffer), pipe)) > 0)
                output.append(buffer, n);
            status = pclose(pipe);
        }
        EXPECT_EQ(0, status) << command << "\n" << output;
        EXPECT_NE(std::string::npos, output.find("[  PASSED  ] 1 test.")) << "the case did not run alone:\n"
                                                                           << output;
        return true;
    }

    std::string writeMusicFiles()
    {
        copyFixture("music_loop.ogg", musicDir());
        copyFixture("music_fast.ogg", musicDir());
        return writeData("data/music/race.music",
                         "<music title=\"Race\" composer=\"Q\" file=\"music_loop.ogg\" fast=\"true\" "
                         "fast-filename=\"music_fast.ogg\"/>\n");
    }

    /** Sends OpenAL's output to a 16-bit stereo wave file (OpenAL Soft's "wave" backend) for as
     *  long as the object lives; the file is complete once the device is closed. */
    struct WaveOutput
    {
        TestEnv::TempDir folder;
        const std::string file = folder.str() + "out.wav";
        TestEnv::ScopedEnv conf{"ALSOFT_CONF",
                                folder.write("alsoft.conf", "[general]\ndrivers=wave\nfrequency=22050\n"
                                                            "channels=stereo\nsample-type=int16\n"
                                                            "dither=false\n[wave]\nfile=" +
                                                                file + "\n")};
        TestEnv::ScopedEnv drivers{"ALSOFT_DRIVERS", "wave"};
    };

    /** Lets the audio thread run while the music is updated like the main loop does it. */
    static void playFor(double seconds, MusicInformation* music)
    {
        auto last = std::chrono::steady_clock::now();
        const auto end = last + std::chrono::duration<double>(seconds);
        while (last < end)
        {
            std::this_thread::sleep_for(std::chrono::milliseconds(10));
            const auto now = std::chrono::steady_clock::now();
            if (music)
                music->update(std::chrono::duration<float>(now - last).count());
            last = now;
        }
    }
};

/** The 16-bit samples of the "data" chunk of a wave file (empty when there is none). */
std::vector<int16_t> waveSamples(const std::string& path)
{
    const std::string bytes = TestEnv::readFile(path);
    std::vector<int16_t> samples;
    if (bytes.size() < 12 || bytes.compare(0, 4, "RIFF") != 0 || bytes.compare(8, 4, "WAVE") != 0)
        return samples;
    size_t pos = 12;
    while (pos + 8 <= bytes.size())
    {
        uint32_t size = 0;
        std::memcpy(&size, bytes.data() + pos + 4, 4);
        const std::string id = bytes.substr(pos, 4);
        pos += 8;
        if (id == "data")
        {
            // The writer may not have patched the size in yet: take what is there.
            const size_t available = bytes.size() - pos;
            const size_t length = (size == 0 || size > available) ? available : size;
            samples.resize(length / 2);
            std::memcpy(samples.data(), bytes.data() + pos, samples.size() * 2);
            return samples;
        }
        pos += size + (size & 1);
    }
    return samples;
}

int peak(const std::vector<int16_t>& samples)
{
    int result = 0;
    for (int16_t s : samples)
        result = std::max(result, std::abs((int)s));
    return result;
}
} // namespace

TEST_F(AudioDeviceTest, WithoutADeviceTheGameRunsSilently)
{
    if (ranInItsOwnProcess())
        return;
    TestEnv::ScopedEnv no_backend("ALSOFT_DRIVERS", "no-such-backend");
    writeSoundList(AudioTest::twoBeeps());
    const std::string music = writeMusicFiles();

    testing::internal::CaptureStderr();
    testing::internal::CaptureStdout();
    startManagers();
    const std::string err = testing::internal::GetCapturedStderr();
    const std::string out = testing::internal::GetCapturedStdout();
    EXPECT_NE(std::string::npos, err.find("WARNING: Could not open the default sound device.")) << err;
    // Without a context no OpenAL call is attempted, so no error is logged for every sound.
    EXPECT_EQ(std::string::npos, out.find("OpenAL error")) << out;
    EXPECT_FALSE(music_manager->initialized());
    EXPECT_FALSE(SFXManager::sfxAllowed());

    // Sounds are registered but nothing can be loaded or played.
    EXPECT_TRUE(sfx_manager->soundExist("beep_mono"));
    EXPECT_FALSE(sfx_manager->getBuffer("beep_mono")->isLoaded());
    EXPECT_EQ(nullptr, sfx_manager->quickSound("beep_mono"));
    SFXBase* sound = sfx_manager->createSoundSource("beep_stereo");
    ASSERT_NE(nullptr, sound);
    sound->setLoop(true);
    sound->play();
    sound->position(Vec3(1, 2, 3));
    sound->volume(0.5f);
    sound->speed(1.5f);
    EXPECT_EQ(SFXBase::SFX_UNKNOWN, sound->getStatus());
    sfx_manager->positionListener(Vec3(1, 0, 0), Vec3(0, 0, 1));
    sfx_manager->setMasterSFXVolume(0.3f);
    sfx_manager->pauseAll();
    sfx_manager->resumeAll();
    sfx_manager->soundToggled(true);
    EXPECT_EQ(SFXBase::SFX_UNKNOWN, sound->getStatus());
    sfx_manager->deleteSFX(sound);

    // The music is remembered as current but never starts.
    MusicInformation* race = music_manager->getMusicInformation("race.music");
    ASSERT_NE(nullptr, race);
    music_manager->startMusic(race);
    EXPECT_EQ(race, music_manager->getCurrentMusic());
    EXPECT_FALSE(race->isPlaying());
    race->update(0.1f);
    race->switchToFastMusic();
    race->update(0.6f);
    race->update(0.6f);
    music_manager->setMasterMusicVolume(0.2f);
    music_manager->stopMusic();
}

TEST_F(AudioDeviceTest, WaveOutputHoldsTheSoundAndTheMusic)
{
    if (ranInItsOwnProcess())
        return;
    const WaveOutput output;
    const std::string& wave = output.file;
    writeSoundList(AudioTest::twoBeeps());
    writeMusicFiles();
    startManagers();
    ASSERT_TRUE(music_manager->initialized());

    ASSERT_NE(nullptr, sfx_manager->quickSound("beep_stereo"));
    playFor(0.5, nullptr);
    // What the writer has put out so far (it may hold back a little in its buffers).
    const size_t after_sound = waveSamples(wave).size();

    MusicInformation* race = music_manager->getMusicInformation("race.music");
    ASSERT_NE(nullptr, race);
    music_manager->startMusic(race);
    playFor(1.0, race);
    stopManagers(); // closes the device, which completes the file

    const std::vector<int16_t> samples = waveSamples(wave);
    ASSERT_GT(samples.size(), after_sound);
    const std::vector<int16_t> sound_part(samples.begin(), samples.begin() + after_sound);
    EXPECT_GT(peak(sound_part), 3000) << "the sound effect was not heard";
    const std::vector<int16_t> music_part(samples.begin() + after_sound, samples.end());
    EXPECT_GT(peak(music_part), 3000) << "the music was not heard";
}

TEST_F(AudioDeviceTest, WaveOutputIsSilentAtVolumeZero)
{
    if (ranInItsOwnProcess())
        return;
    const WaveOutput output;
    const std::string& wave = output.file;
    UserConfigParams::m_sfx_volume = 0.0f;
    UserConfigParams::m_music_volume = 0.0f;
    writeSoundList(AudioTest::twoBeeps());
    writeMusicFiles();
    startManagers();
    ASSERT_TRUE(music_manager->initialized());

    SFXBase* sound = sfx_manager->createSoundSource("beep_stereo");
    sound->setLoop(true);
    sound->play();
    ASSERT_NE(nullptr, sfx_manager->quickSound("beep_mono"));

    // The music at volume 0, including its cross-fade to the fast music.
    MusicInformation* race = music_manager->getMusicInformation("race.music");
    music_manager->startMusic(race);
    playFor(0.3, race);
    race->switchToFastMusic();
    playFor(1.3, race);
    EXPECT_EQ(MusicInformation::SOUND_FAST, race->getMode());
    stopManagers();

    const std::vector<int16_t> samples = waveSamples(wave);
    // About 1.6 s of stereo output at 22050 Hz was written, all of it silent.
    EXPECT_GT(samples.size(), 22050u);
    EXPECT_EQ(0, peak(samples));
}
