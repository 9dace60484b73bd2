// Tests of music descriptions, the switch to the fast music, and the music manager.
#include "audio/music_information.hpp"
#include "audio/music_ogg_stream.hpp"
#include "audio_test_env.hpp"

#include <gtest/gtest.h>

#include <fstream>

using AudioTest::fixture;
using AudioTest::sourceFloat;

namespace
{
// Follows a piece of music from its XML description down to the gain and pitch of its OpenAL
// source. The tests write a description into a temporary folder beside the generated Ogg files,
// load it with MusicInformation::create() or through the music manager, then start, switch, pause
// and stop it and read the results back. Fades advance by the seconds passed to update(), so the
// tests step them by hand instead of waiting. Descriptions that the manager has to find by itself
// must be on disk before startManagers(), because it scans its folders while starting.
class MusicTest : public AudioTest::Env
{
protected:
    /** Writes a ".music" file (and copies the two music fixtures next to it). */
    std::string writeMusic(const std::string& dir, const std::string& name, const std::string& xml)
    {
        // Both fixtures are copied whatever the XML names, so a missing-file case has to name some
        // other file. The copy also creates the folder, which the ofstream below would not do.
        copyFixture("music_loop.ogg", dir);
        copyFixture("music_fast.ogg", dir);
        const std::string path = dir + "/" + name;
        // The unnamed stream closes at the end of this statement, so the text is on disk before
        // the path is returned.
        std::ofstream(path) << xml;
        return path;
    }

    // The title goes into the XML unescaped, so it must be valid attribute text. Further
    // attributes go in extra, for example gain="0.8".
    static std::string musicXml(const std::string& title, const std::string& extra = "")
    {
        return "<music title=\"" + title + "\" composer=\"Q. Composer\" file=\"music_loop.ogg\" " + extra +
               "/>\n";
    }

    // Gives null when the music is null or of another type. The two helpers below use the result
    // unchecked, so call them on loaded music.
    static MusicOggStream* stream(Music* music) { return dynamic_cast<MusicOggStream*>(music); }
    // Asks OpenAL instead of the music object, so a volume that was stored but not applied is
    // noticed. A failed query leaves the -1 that sourceFloat() starts with, which matches no
    // expected gain.
    static float gainOf(Music* music) { return sourceFloat(stream(music)->getSourceID(), AL_GAIN); }
    static float pitchOf(Music* music) { return sourceFloat(stream(music)->getSourceID(), AL_PITCH); }
};
} // namespace

TEST_F(MusicTest, DescriptionReadsEveryAttribute)
{
    // Reading a description needs the file manager but no audio device, so the audio managers stay
    // off.
    startFileManager();
    const std::string path = writeMusic(
        m_user.str() + "songs", "tune.music",
        "<music title=\"Caf&#233; &#x263A;\" composer=\"Ana &amp; Bo\" file=\"music_loop.ogg\" "
        "gain=\"0.6\" tracks=\"jungle emberhold\" fast=\"true\" fast-filename=\"music_fast.ogg\"/>\n");
    // The caller owns what create() returns, hence the unique_ptr.
    std::unique_ptr<MusicInformation> mi(MusicInformation::create(path));
    ASSERT_NE(nullptr, mi);
    // Character references must come out as wide characters: &#233; is U+00E9 and &#x263A; is
    // U+263A.
    EXPECT_EQ(irr::core::stringw(L"Caf\u00e9 \u263a"), mi->getTitle());
    EXPECT_EQ(irr::core::stringw(L"Ana & Bo"), mi->getComposer());
    // The XML has bare file names; the description's own folder is put in front of them.
    EXPECT_EQ(m_user.str() + "songs/music_loop.ogg", mi->getNormalFilename());
    EXPECT_EQ(m_user.str() + "songs/music_fast.ogg", mi->getFastFilename());
    EXPECT_EQ((std::vector<std::string>{"jungle", "emberhold"}), mi->getTracks());
    EXPECT_TRUE(mi->enableFast());
    EXPECT_FLOAT_EQ(0.6f, mi->getGain());
    // No master volume has been applied here, so the current volume is the gain alone.
    EXPECT_FLOAT_EQ(0.6f, mi->getCurrentVolume());
}

TEST_F(MusicTest, DescriptionDefaults)
{
    startFileManager();
    const std::string path = writeMusic(m_user.str() + "songs", "plain.music", musicXml("Plain"));
    std::unique_ptr<MusicInformation> mi(MusicInformation::create(path));
    ASSERT_NE(nullptr, mi);
    EXPECT_EQ("", mi->getFastFilename());
    EXPECT_TRUE(mi->getTracks().empty());
    EXPECT_FALSE(mi->enableFast());
    EXPECT_FLOAT_EQ(1.0f, mi->getGain());
    EXPECT_EQ(MusicInformation::SOUND_NORMAL, mi->getMode());
    // Creating a description opens no stream; that is left to startMusic().
    EXPECT_EQ(nullptr, mi->getNormalMusic());
}

TEST_F(MusicTest, UnusableDescriptionsGiveNullWithAMessage)
{
    startFileManager();
    struct Case
    {
        const char* name;
        const char* xml;
        const char* message;
    };
    // The first three cases leave out one required attribute each. The last has all three under
    // the wrong root element, so it must fail for the root alone.
    const Case cases[] = {
        {"no_title.music", "<music composer=\"c\" file=\"a.ogg\"/>",
         "One of 'title', 'composer' or 'file' attribute is missing in the music XML file"},
        {"no_composer.music", "<music title=\"t\" file=\"a.ogg\"/>",
         "One of 'title', 'composer' or 'file' attribute is missing in the music XML file"},
        {"no_file.music", "<music title=\"t\" composer=\"c\"/>",
         "One of 'title', 'composer' or 'file' attribute is missing in the music XML file"},
        {"other_root.music", "<song title=\"t\" composer=\"c\" file=\"a.ogg\"/>",
         "does not contain music node."},
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.name);
        const std::string path = m_user.write(std::string("songs/") + c.name, c.xml);
        testing::internal::CaptureStdout();
        EXPECT_EQ(nullptr, MusicInformation::create(path));
        const std::string out = testing::internal::GetCapturedStdout();
        EXPECT_NE(std::string::npos, out.find(c.message)) << out;
        // The message has to name the file, or a user with many descriptions could not find the
        // bad one.
        EXPECT_NE(std::string::npos, out.find(path)) << out;
    }
    // A file that does not parse is reported; one that does not exist gives null quietly, as
    // callers look for descriptions in several folders.
    for (const char* text : {"<music title=\"t", "no markup at all", ""})
    {
        // The three texts are markup cut off inside an attribute, text without markup and an empty
        // file; each must give the same error.
        SCOPED_TRACE(text);
        const std::string broken = m_user.write("songs/broken.music", text);
        testing::internal::CaptureStdout();
        EXPECT_EQ(nullptr, MusicInformation::create(broken));
        const std::string out = testing::internal::GetCapturedStdout();
        EXPECT_NE(std::string::npos, out.find("[error  ] MusicInformation: Music file '" + broken + "'")) << out;
    }
    testing::internal::CaptureStdout();
    EXPECT_EQ(nullptr, MusicInformation::create(m_user.str() + "songs/none.music"));
    EXPECT_EQ("", testing::internal::GetCapturedStdout());
}

// Runs the whole switch at three volumes. At 0.5, both streams stand at 0.25 halfway through and
// the fast one ends at 0.5; at 0 neither may become audible at any point.
TEST_F(MusicTest, CrossFadeToTheFastMusicFollowsTheMusicVolume)
{
    startManagers();
    for (float volume : {1.0f, 0.5f, 0.0f})
    {
        SCOPED_TRACE(volume);
        const std::string path =
            writeMusic(m_user.str() + "songs", "fade.music",
                       musicXml("Fade", "fast=\"true\" fast-filename=\"music_fast.ogg\""));
        std::unique_ptr<MusicInformation> mi(MusicInformation::create(path));
        ASSERT_NE(nullptr, mi);
        // Set before any stream exists, so startMusic() has to pass it on. The description does
        // not come from the manager, so the master volume of 0.7 plays no part in the expected
        // gains.
        mi->volumeMusic(volume);
        mi->startMusic();
        ASSERT_NE(nullptr, mi->getNormalMusic());
        ASSERT_NE(nullptr, mi->getFastMusic());
        // Both streams are loaded at the start but just the normal one plays, so the later switch
        // need not open a file.
        EXPECT_TRUE(mi->getNormalMusic()->isPlaying());
        EXPECT_FALSE(mi->getFastMusic()->isPlaying());

        mi->switchToFastMusic();
        EXPECT_EQ(MusicInformation::SOUND_FADING, mi->getMode());
        // The fade takes one second of update time. After 0.5 s the normal music has dropped to
        // half the volume and the fast music has risen to half.
        mi->update(0.5f);
        EXPECT_FLOAT_EQ(0.5f * volume, gainOf(mi->getNormalMusic()));
        EXPECT_FLOAT_EQ(0.5f * volume, gainOf(mi->getFastMusic()));
        EXPECT_LE(gainOf(mi->getFastMusic()), volume);

        mi->switchToFastMusic(); // asked again while fading: the fade goes on
        // A fade begun anew by the second request would stand at 0.25 of the volume here, not
        // 0.75.
        mi->update(0.25f);
        EXPECT_FLOAT_EQ(0.75f * volume, gainOf(mi->getFastMusic()));

        // 0.5 + 0.25 + 0.25 is exactly 1, also in floating point, so the fade ends in this step
        // and not one later.
        mi->update(0.25f);
        EXPECT_EQ(MusicInformation::SOUND_FAST, mi->getMode());
        EXPECT_FALSE(mi->getNormalMusic()->isPlaying());
        EXPECT_TRUE(mi->getFastMusic()->isPlaying());
        EXPECT_FLOAT_EQ(volume, gainOf(mi->getFastMusic()));

        // Pausing and resuming the race keeps playing the fast music only.
        mi->pauseMusic();
        EXPECT_FALSE(mi->isPlaying());
        mi->resumeMusic();
        EXPECT_FALSE(mi->getNormalMusic()->isPlaying());
        EXPECT_TRUE(mi->getFastMusic()->isPlaying());
        mi->stopMusic();
        // Stopping gives up both streams, so the next pass starts with new ones.
        EXPECT_EQ(nullptr, mi->getNormalMusic());
        EXPECT_EQ(nullptr, mi->getFastMusic());
    }
}

TEST_F(MusicTest, WithoutFastFileThePitchRisesAndStays)
{
    startManagers();
    // "yes" counts as true for this attribute, just like "true" in the other tests.
    const std::string path =
        writeMusic(m_user.str() + "songs", "pitch.music", musicXml("Pitch", "fast=\"yes\""));
    std::unique_ptr<MusicInformation> mi(MusicInformation::create(path));
    mi->startMusic();
    ASSERT_NE(nullptr, mi->getNormalMusic());
    EXPECT_EQ(nullptr, mi->getFastMusic());

    mi->switchToFastMusic();
    EXPECT_EQ(MusicInformation::SOUND_FASTER, mi->getMode());
    mi->update(0.5f);
    // The pitch grows by 0.1 over one second: 1 + 0.5 * 0.1 = 1.05.
    EXPECT_FLOAT_EQ(1.05f, pitchOf(mi->getNormalMusic()));
    mi->update(0.49f);
    EXPECT_NEAR(1.099f, pitchOf(mi->getNormalMusic()), 1e-5);
    // This step takes the time to 1.01 s, past the end. The mode goes back to normal and the pitch
    // keeps its last value of 1.099 instead of being set to 1.1.
    mi->update(0.02f);
    EXPECT_EQ(MusicInformation::SOUND_NORMAL, mi->getMode());
    mi->update(0.1f);
    // With the mode back at normal, further updates must not reset the pitch, or the music would
    // audibly slow down again.
    EXPECT_NEAR(1.099f, pitchOf(mi->getNormalMusic()), 1e-5);
    EXPECT_TRUE(mi->isPlaying());
}

TEST_F(MusicTest, FastSwitchIsIgnoredUnlessEnabled)
{
    startManagers();
    // Naming a fast file is not enough; without the fast attribute the switch has to do nothing.
    const std::string path = writeMusic(m_user.str() + "songs", "calm.music",
                                        musicXml("Calm", "fast-filename=\"music_fast.ogg\""));
    std::unique_ptr<MusicInformation> mi(MusicInformation::create(path));
    mi->startMusic();
    mi->switchToFastMusic();
    EXPECT_EQ(MusicInformation::SOUND_NORMAL, mi->getMode());
    // The fast stream is expected to exist here although the switch is disabled, as its file is
    // named and present.
    EXPECT_FALSE(mi->getFastMusic()->isPlaying());
}

TEST_F(MusicTest, PauseAndResumeKeepTheFastStreamReadyForTheSwitch)
{
    startManagers();
    const std::string path = writeMusic(m_user.str() + "songs", "race.music",
                                        musicXml("Race", "fast=\"true\" fast-filename=\"music_fast.ogg\""));
    std::unique_ptr<MusicInformation> mi(MusicInformation::create(path));
    mi->startMusic();
    mi->pauseMusic();
    EXPECT_FALSE(mi->isPlaying());
    // Resuming must wake the normal stream alone; the fast one has not been switched to yet.
    mi->resumeMusic();
    EXPECT_TRUE(mi->getNormalMusic()->isPlaying());
    EXPECT_FALSE(mi->getFastMusic()->isPlaying());

    mi->switchToFastMusic();
    MusicOggStream* fast = stream(mi->getFastMusic());
    // Two is the stream's full set of buffers, so the pause and resume neither used up nor dropped
    // what was queued for the switch.
    EXPECT_EQ(2, AudioTest::sourceInt(fast->getSourceID(), AL_BUFFERS_QUEUED));
    EXPECT_EQ(AL_PLAYING, AudioTest::sourceInt(fast->getSourceID(), AL_SOURCE_STATE));
}

TEST_F(MusicTest, MissingOrForeignMusicFilesStaySilent)
{
    startManagers();
    struct Case
    {
        const char* xml;
        const char* message;
    };
    // In the first two cases the normal music cannot be loaded: one file is missing, the other has
    // an unknown format. The last two have good normal music and fail in the same two ways for the
    // fast file.
    const Case cases[] = {
        {"<music title=\"t\" composer=\"c\" file=\"nowhere.ogg\"/>", "Unable to load music"},
        {"<music title=\"t\" composer=\"c\" file=\"song.mp3\"/>",
         "is not found or file format is not recognized."},
        {"<music title=\"t\" composer=\"c\" file=\"music_loop.ogg\" fast=\"true\" fast-filename=\"f.mp3\"/>",
         "format not recognized, fast music is ignored"},
        {"<music title=\"t\" composer=\"c\" file=\"music_loop.ogg\" fast=\"true\" "
         "fast-filename=\"gone.ogg\"/>",
         "Unabled to load fast music"},
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.xml);
        std::unique_ptr<MusicInformation> mi(
            MusicInformation::create(writeMusic(m_user.str() + "songs", "odd.music", c.xml)));
        ASSERT_NE(nullptr, mi);
        testing::internal::CaptureStdout();
        mi->startMusic();
        const std::string out = testing::internal::GetCapturedStdout();
        EXPECT_NE(std::string::npos, out.find(c.message)) << out;
        EXPECT_EQ(nullptr, mi->getFastMusic());
        // Every later call must cope with the absent streams. The updates add up to 1.1 s, more
        // than the one second a switch takes, so its end is reached as well.
        mi->switchToFastMusic();
        mi->update(0.5f);
        mi->update(0.6f);
        mi->pauseMusic();
        mi->resumeMusic();
        mi->stopMusic();
    }
}

TEST_F(MusicTest, ManagerLoadsEveryDescriptionAndLaterFoldersWin)
{
    TestEnv::TempDir extra;
    // Has to be set before startManagers(), as the folders are read then. Env clears the variable,
    // so other tests do not see an extra folder.
    TestEnv::ScopedEnv music_path("QUAVARO_MUSIC_PATH", extra.path().string());
    // The same file name goes into both folders with different titles, so the title tells which
    // one was kept.
    writeMusic(musicDir(), "shared.music", musicXml("From the data folder"));
    writeMusic(musicDir(), "only_data.music", musicXml("Data only"));
    writeMusic(musicDir(), "broken.music", "<music title=\"no composer\" file=\"music_loop.ogg\"/>");
    writeData("data/music/notes.txt", "not a music description");
    writeMusic(extra.path().string(), "shared.music", musicXml("From the extra folder"));

    // The broken description prints an error while loading; it is caught and dropped to keep the
    // test output readable.
    testing::internal::CaptureStdout();
    startManagers();
    testing::internal::GetCapturedStdout();
    const auto& all = music_manager->getAllMusic();
    // Entries are keyed by file name without folder, so the two shared.music files end up as one
    // entry.
    EXPECT_EQ(2u, all.count("shared.music") + all.count("only_data.music"));
    EXPECT_EQ(0u, all.count("broken.music"));
    EXPECT_EQ(0u, all.count("notes.txt"));
    EXPECT_EQ(irr::core::stringw(L"From the extra folder"),
              music_manager->getMusicInformation("shared.music")->getTitle());
    // A full path works as well, since just its file name is looked up.
    EXPECT_EQ(irr::core::stringw(L"Data only"),
              music_manager->getMusicInformation(musicDir() + "only_data.music")->getTitle());
}

TEST_F(MusicTest, GetMusicInformationLoadsOnFirstRequestAndCaches)
{
    startManagers();
    EXPECT_EQ(nullptr, music_manager->getMusicInformation(""));
    EXPECT_EQ(nullptr, music_manager->getMusicInformation(m_user.str() + "nowhere.music"));
    // Changed before the description is loaded, so a late arrival has to take over the current
    // master volume: 0.5 * 0.8 = 0.4.
    music_manager->setMasterMusicVolume(0.5f);
    const std::string path =
        writeMusic(m_user.str() + "songs", "late.music", musicXml("Late", "gain=\"0.8\""));
    // The manager keeps this object in its cache, so the test holds a plain pointer and does not
    // delete it.
    MusicInformation* mi = music_manager->getMusicInformation(path);
    ASSERT_NE(nullptr, mi);
    EXPECT_FLOAT_EQ(0.4f, mi->getCurrentVolume());
    EXPECT_EQ(mi, music_manager->getMusicInformation("late.music"));
    // This folder does not exist. The request succeeds because the cache is asked by file name
    // before the disk is tried.
    EXPECT_EQ(mi, music_manager->getMusicInformation("/some/other/folder/late.music"));
}

TEST_F(MusicTest, StartMusicDoesNotRestartTheMusicThatPlays)
{
    writeMusic(musicDir(), "a.music", musicXml("A"));
    writeMusic(musicDir(), "b.music", musicXml("B"));
    startManagers();
    MusicInformation* a = music_manager->getMusicInformation("a.music");
    MusicInformation* b = music_manager->getMusicInformation("b.music");
    ASSERT_NE(nullptr, a);
    ASSERT_NE(nullptr, b);

    music_manager->startMusic(a);
    EXPECT_EQ(a, music_manager->getCurrentMusic());
    ASSERT_TRUE(a->isPlaying());
    MusicOggStream* first = stream(a->getNormalMusic());
    // A restart would show up as a different stream object or as additional refills, so both are
    // compared after the second request.
    const unsigned long refills = first->getRefillCount();
    music_manager->startMusic(a);
    EXPECT_EQ(first, stream(a->getNormalMusic()));
    EXPECT_EQ(refills, first->getRefillCount());
    EXPECT_FLOAT_EQ(0.7f, gainOf(a->getNormalMusic()));

    // Stopped but still current: asking again starts it from the beginning.
    music_manager->stopMusic();
    EXPECT_EQ(a, music_manager->getCurrentMusic());
    EXPECT_FALSE(a->isPlaying());
    music_manager->startMusic(a);
    EXPECT_TRUE(a->isPlaying());
    // A new stream counts from zero and fills its two buffers when it starts, so 2 means it began
    // afresh.
    EXPECT_EQ(2u, stream(a->getNormalMusic())->getRefillCount());

    music_manager->startMusic(b);
    EXPECT_FALSE(a->isPlaying());
    EXPECT_TRUE(b->isPlaying());
    // Null stops the current music and leaves none selected.
    music_manager->startMusic(nullptr);
    EXPECT_EQ(nullptr, music_manager->getCurrentMusic());
    EXPECT_FALSE(b->isPlaying());
}

TEST_F(MusicTest, StartMusicWithoutStartingOrWithMusicOff)
{
    writeMusic(musicDir(), "a.music", musicXml("A"));
    startManagers();
    MusicInformation* a = music_manager->getMusicInformation("a.music");
    // With false the music becomes current but stays silent, so it can be started later.
    music_manager->startMusic(a, false);
    EXPECT_EQ(a, music_manager->getCurrentMusic());
    EXPECT_FALSE(a->isPlaying());

    UserConfigParams::m_music = false;
    music_manager->startMusic(a, true);
    // The choice is remembered even with music switched off, so turning it on again can start the
    // right piece, as the last step does.
    EXPECT_EQ(a, music_manager->getCurrentMusic());
    EXPECT_FALSE(a->isPlaying());

    UserConfigParams::m_music = true;
    music_manager->startMusic(music_manager->getCurrentMusic(), true);
    EXPECT_TRUE(a->isPlaying());
}

TEST_F(MusicTest, MasterVolumeIsClampedStoredAndApplied)
{
    // Must come before startManagers(), as the manager takes the setting over when it is created.
    // The clamped value is written back to the setting too.
    UserConfigParams::m_music_volume = 1.4f;
    writeMusic(musicDir(), "a.music", musicXml("A", "gain=\"0.5\""));
    startManagers();
    EXPECT_FLOAT_EQ(1.0f, music_manager->getMasterMusicVolume());
    EXPECT_FLOAT_EQ(1.0f, (float)UserConfigParams::m_music_volume);

    MusicInformation* a = music_manager->getMusicInformation("a.music");
    music_manager->startMusic(a);
    struct Case
    {
        float asked;
        float stored;
    };
    for (const Case& c : {Case{1.3f, 1.0f}, Case{-0.2f, 0.0f}, Case{0.6f, 0.6f}})
    {
        SCOPED_TRACE(c.asked);
        music_manager->setMasterMusicVolume(c.asked);
        EXPECT_FLOAT_EQ(c.stored, music_manager->getMasterMusicVolume());
        EXPECT_FLOAT_EQ(c.stored, (float)UserConfigParams::m_music_volume);
        // The description's gain of 0.5 scales the master volume: 1.3 is stored as 1.0 and heard
        // as 0.5, and 0.6 is heard as 0.3.
        EXPECT_FLOAT_EQ(c.stored * 0.5f, gainOf(a->getNormalMusic()));
    }

    // A temporary volume goes straight to the source. The current volume stays at 0.6 * 0.5 = 0.3,
    // so it can be returned to.
    a->setTemporaryVolume(0.2f);
    EXPECT_FLOAT_EQ(0.2f, gainOf(a->getNormalMusic()));
    EXPECT_FLOAT_EQ(0.3f, a->getCurrentVolume());
}
