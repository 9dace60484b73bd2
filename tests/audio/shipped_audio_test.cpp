// Checks the game's shipped sounds and music: every entry loads through the audio code.
#include "audio/music_information.hpp"
#include "audio/music_ogg_stream.hpp"
#include "audio/sfx_base.hpp"
#include "audio/sfx_buffer.hpp"
#include "audio_test_env.hpp"

#include <gtest/gtest.h>

#include <filesystem>

namespace
{
/** The managers over the repository's own data folder. */
class ShippedAudioTest : public AudioTest::Env
{
protected:
    // repositoryDataDir() is the data folder itself, because the tests append "/sfx/" and
    // "/music/" to it, while the variable gets its parent: for "/repo/data" that is "/repo". The
    // value has to be in place before a test calls startManagers(), and a member built with the
    // fixture meets that.
    ShippedAudioTest()
        : m_shipped("QUAVARO_DATADIR",
                    std::filesystem::path(TestEnv::repositoryDataDir()).parent_path().string())
    {
    }

    // As a member of the derived class it is destroyed before the Env base, so the base's
    // destructor runs after the override has ended.
    TestEnv::ScopedEnv m_shipped;
};
} // namespace

TEST_F(ShippedAudioTest, EverySoundOfTheListLoads)
{
    // Capturing starts before startManagers() because the messages of interest appear while the
    // sound list is read. Both streams are collected before the first check, so a failed check
    // cannot leave a capture open for the next test.
    testing::internal::CaptureStdout();
    testing::internal::CaptureStderr();
    startManagers();
    const std::string out = testing::internal::GetCapturedStdout();
    const std::string err = testing::internal::GetCapturedStderr();
    EXPECT_EQ(std::string::npos, out.find("SFX")) << out;
    EXPECT_EQ(std::string::npos, err.find("sfx XML file")) << err;
    // An assertion rather than an expectation: with sounds disallowed, the lookups and playback
    // below would say nothing about the data.
    ASSERT_TRUE(SFXManager::sfxAllowed());

    // Every name that the game asks for by name.
    for (const char* name : {"horn",
                             "crash",
                             "boing",
                             "goo",
                             "skid",
                             "forcefield",
                             "jump",
                             "bzzt",
                             "wee",
                             "ugh",
                             "grab_collectable",
                             "energy_bar_full",
                             "clock",
                             "explosion",
                             "bubblegum_explode",
                             "bowling_roll",
                             "strike",
                             "parachute",
                             "bowling_shoot",
                             "anvil",
                             "swap",
                             "shoot",
                             "inflate",
                             "ball_bounce",
                             "swatter",
                             "hammer",
                             "plunger",
                             "pre_start_race",
                             "start_race",
                             "track_intro",
                             "last_lap_fanfare",
                             "goal_scored",
                             "thunder",
                             "locked",
                             "race_finish",
                             "gp_end"})
        EXPECT_TRUE(sfx_manager->soundExist(name)) << name;

    // Every sound of the list decodes into a buffer and plays.
    const std::string sfx_dir = TestEnv::repositoryDataDir() + "/sfx/";
    // Counts the files that went through the whole loop body, so that a folder without any ".ogg"
    // file fails at the end instead of passing with nothing checked.
    size_t checked = 0;
    for (const auto& entry : std::filesystem::directory_iterator(sfx_dir))
    {
        // The comparison is case-sensitive: "horn.ogg" is checked, "horn.OGG" is skipped.
        if (entry.path().extension() != ".ogg")
            continue;
        const std::string name = entry.path().stem().string();
        SCOPED_TRACE(name);
        // This is the opposite direction to the name list above: here the file exists and its
        // stem, "horn" for "horn.ogg", must be known to the manager. Stopping on failure keeps an
        // unknown name away from getBuffer().
        ASSERT_TRUE(sfx_manager->soundExist(name)) << "a sound file that the list does not name";
        const SFXBuffer* buffer = sfx_manager->getBuffer(name);
        EXPECT_TRUE(buffer->isLoaded());
        // Starts at 0 so that a query that fails and writes nothing ends in a failed size check,
        // not in reading an unset value.
        ALint size = 0;
        alGetBufferi(buffer->getBufferID(), AL_SIZE, &size);
        EXPECT_GT(size, 0);
        EXPECT_GT(buffer->getGain(), 0.0f);
        EXPECT_GT(buffer->getMaxDist(), 0.0f);
        SFXBase* sound = sfx_manager->createSoundSource(name);
        ASSERT_NE(nullptr, sound);
        sound->play();
        EXPECT_EQ(SFXBase::SFX_PLAYING, sound->getStatus());
        // The source goes back to the manager in the same round, while it may still be playing, so
        // sources do not pile up over the folder. The pointer must not be used after this.
        sfx_manager->deleteSFX(sound);
        checked++;
    }
    EXPECT_GT(checked, 0u);
}

TEST_F(ShippedAudioTest, EveryMusicDescriptionLoadsAndPlays)
{
    testing::internal::CaptureStdout();
    startManagers();
    const std::string out = testing::internal::GetCapturedStdout();
    EXPECT_EQ(std::string::npos, out.find("MusicInformation")) << out;

    const std::string music_dir = TestEnv::repositoryDataDir() + "/music/";
    for (const auto& entry : std::filesystem::directory_iterator(music_dir))
    {
        if (entry.path().extension() != ".music")
            continue;
        const std::string name = entry.path().filename().string();
        SCOPED_TRACE(name);
        MusicInformation* mi = music_manager->getMusicInformation(name);
        ASSERT_NE(nullptr, mi) << "the description did not load";
        EXPECT_FALSE(mi->getTitle().empty());
        EXPECT_GT(mi->getGain(), 0.0f);

        // The list holds copies of both names, the normal one first. A piece without a fast
        // version has an empty second name, which the loop skips.
        for (const std::string& file : {mi->getNormalFilename(), mi->getFastFilename()})
        {
            if (file.empty())
                continue;
            SCOPED_TRACE(file);
            // A new stream for each file, destroyed at the end of the round, so no playback state
            // carries over from the normal to the fast version.
            MusicOggStream stream;
            ASSERT_TRUE(stream.load(file));
            EXPECT_TRUE(stream.playMusic());
            stream.update();
            // alGetError() reports a recorded error and clears it, so this also catches errors
            // left by load() and playMusic().
            EXPECT_EQ(AL_NO_ERROR, alGetError());
        }
        if (mi->enableFast() && !mi->getFastFilename().empty())
        {
            // The piece must be running before the switch to fast is asked for. Two updates of 0.6
            // then advance it by 1.2 in total, by which time the change has to be complete and the
            // music still audible as playing.
            music_manager->startMusic(mi);
            mi->switchToFastMusic();
            mi->update(0.6f);
            mi->update(0.6f);
            EXPECT_EQ(MusicInformation::SOUND_FAST, mi->getMode());
            EXPECT_TRUE(mi->isPlaying());
            // Stops the piece so that the next description starts with no music left over from
            // this one.
            music_manager->stopMusic();
        }
    }

    // The pieces that the menus and scenes ask for by name, and at least three race tunes.
    for (const char* name : {"win_theme.music", "lose_theme.music", "race_summary.music"})
        EXPECT_NE(nullptr, music_manager->getMusicInformation(name)) << name;
    // Only pieces tied to at least one track count; menu and scene music with an empty track list
    // adds 0.
    size_t race_tunes = 0;
    for (const auto& entry : music_manager->getAllMusic())
        race_tunes += entry.second->getTracks().empty() ? 0 : 1;
    EXPECT_GE(race_tunes, 3u);
}
