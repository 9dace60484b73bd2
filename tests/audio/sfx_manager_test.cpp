// Tests of the sound-effects manager: the sound list, sources, quick sounds and the listener.
#include "audio/sfx_base.hpp"
#include "audio/sfx_buffer.hpp"
#include "audio/sfx_openal.hpp"
#include "audio_test_env.hpp"
#include "io/xml_node.hpp"
#include "utils/vec3.hpp"

#include <gtest/gtest.h>

#include <stdexcept>

using AudioTest::fixture;
using AudioTest::sourceFloat;

namespace
{
// Runs the real sound manager over small XML sound lists and checks what it does through its
// getters, through values read back from OpenAL and through captured log text. Tests that expect a
// normal start call startWith(), which writes the list and then starts the managers. Tests that
// expect complaints while the list is read build the managers by hand, so that stderr can be
// captured around the SFXManager constructor alone. They share the global manager pointers and the
// UserConfigParams settings; a setting that should affect the start must be changed before the
// managers are created.
class SFXManagerTest : public AudioTest::Env
{
protected:
    /** Starts the managers over the given sound list and returns what was logged meanwhile. */
    std::string startWith(const std::string& list)
    {
        // The list has to be on disk first, because it is read while the managers start. The
        // capture covers stdout during the start and nothing later, so a test can open its own
        // capture afterwards.
        writeSoundList(list);
        testing::internal::CaptureStdout();
        startManagers();
        return testing::internal::GetCapturedStdout();
    }

    // The manager hands out SFXBase pointers, but the OpenAL source id is read through SFXOpenAL.
    // The cast gives null for any other kind of SFXBase.
    SFXOpenAL* asOpenAL(SFXBase* sfx) { return dynamic_cast<SFXOpenAL*>(sfx); }
};
} // namespace

TEST_F(SFXManagerTest, SoundListGivesDefaultsAndAttributes)
{
    startWith(AudioTest::twoBeeps());
    ASSERT_TRUE(sfx_manager->soundExist("beep_mono"));
    ASSERT_TRUE(sfx_manager->soundExist("beep_stereo"));
    // A sound is registered under its file name without the extension, and the lookup is
    // case-sensitive, so neither of these spellings may match.
    EXPECT_FALSE(sfx_manager->soundExist("beep_mono.ogg"));
    EXPECT_FALSE(sfx_manager->soundExist("Beep_mono"));

    const SFXBuffer* mono = sfx_manager->getBuffer("beep_mono");
    EXPECT_EQ(sfxDir() + "beep_mono.ogg", mono->getFileName());
    EXPECT_FALSE(mono->isPositional());
    EXPECT_FLOAT_EQ(0.1f, mono->getRolloff());
    EXPECT_FLOAT_EQ(0.8f, mono->getGain());
    EXPECT_FLOAT_EQ(300.0f, mono->getMaxDist());
    EXPECT_TRUE(mono->isLoaded());

    const SFXBuffer* stereo = sfx_manager->getBuffer("beep_stereo");
    EXPECT_TRUE(stereo->isPositional());
    EXPECT_FLOAT_EQ(0.5f, stereo->getRolloff());
    EXPECT_FLOAT_EQ(1.0f, stereo->getGain());
    EXPECT_TRUE(stereo->isLoaded());
}

TEST_F(SFXManagerTest, EntryWithoutFileNameIsSkipped)
{
    // The faulty entry comes first on purpose: the good one after it proves that the manager
    // reports the problem and reads on instead of giving up on the list.
    const std::string out = startWith("<sfx-config>\n"
                                      "  <sfx volume=\"0.5\"/>\n"
                                      "  <sfx filename=\"beep_mono.ogg\"/>\n"
                                      "</sfx-config>\n");
    EXPECT_NE(std::string::npos, out.find("The 'filename' attribute is mandatory in the SFX XML file!"))
        << out;
    EXPECT_TRUE(sfx_manager->soundExist("beep_mono"));
    EXPECT_TRUE(sfx_manager->getBuffer("beep_mono")->isLoaded());
}

TEST_F(SFXManagerTest, DuplicateNameIsRefusedAndFirstKeepsItsParameters)
{
    // The name drops the extension, so beep_mono.ogg and beep_mono.wav both become 'beep_mono'.
    // The second file really exists, which leaves the name clash as the reason for refusing it.
    copyFixture("beep_stereo.ogg", sfxDir(), "beep_mono.wav");
    const std::string out = startWith("<sfx-config>\n"
                                      "  <sfx filename=\"beep_mono.ogg\" volume=\"0.3\"/>\n"
                                      "  <sfx filename=\"beep_mono.wav\" volume=\"0.9\" positional=\"y\"/>\n"
                                      "</sfx-config>\n");
    EXPECT_NE(std::string::npos,
              out.find("There is already a sfx named 'beep_mono' installed - new one is ignored."))
        << out;
    // The two entries differ in file, volume and positional flag, so these checks show that
    // nothing of the second one leaked into the first record: the gain stays 0.3, not 0.9.
    const SFXBuffer* buffer = sfx_manager->getBuffer("beep_mono");
    EXPECT_EQ(sfxDir() + "beep_mono.ogg", buffer->getFileName());
    EXPECT_FLOAT_EQ(0.3f, buffer->getGain());
    EXPECT_FALSE(buffer->isPositional());
}

TEST_F(SFXManagerTest, MissingOrBrokenSoundListLeavesNoSounds)
{
    // Three ways to end up without sounds: an empty file, text that is not XML, and well-formed
    // XML with a different, childless root.
    for (const char* list : {"", "no markup in here at all\n", "<sounds/>\n"})
    {
        SCOPED_TRACE(list);
        writeSoundList(list);
        // Started step by step instead of through startWith(), since this message goes to stderr
        // and the capture should enclose just the SFXManager constructor.
        startFileManager();
        music_manager = new MusicManager();
        testing::internal::CaptureStderr();
        sfx_manager = new SFXManager();
        const std::string err = testing::internal::GetCapturedStderr();
        EXPECT_NE(std::string::npos,
                  err.find("Could not read sounf effects XML file " + sfxDir() + "sfx.xml"))
            << err;
        // The manager object exists despite the failed read. Its lookups must then answer false or
        // null rather than crash or throw.
        EXPECT_FALSE(sfx_manager->soundExist("beep_mono"));
        EXPECT_EQ(nullptr, sfx_manager->createSoundSource("beep_mono"));
        EXPECT_EQ(nullptr, sfx_manager->quickSound("beep_mono"));
        // The next pass creates both managers again, so the current ones have to be gone by then.
        stopManagers();
    }
}

TEST_F(SFXManagerTest, ListWithAnotherRootIsStillRead)
{
    // An unexpected root gives the same message as an unreadable file, but its sfx children are
    // registered all the same. The message alone therefore does not mean that the list is empty.
    writeSoundList("<sounds><sfx filename=\"beep_mono.ogg\"/></sounds>");
    startFileManager();
    music_manager = new MusicManager();
    testing::internal::CaptureStderr();
    sfx_manager = new SFXManager();
    EXPECT_NE(std::string::npos, testing::internal::GetCapturedStderr().find("Could not read sounf effects"));
    EXPECT_TRUE(sfx_manager->soundExist("beep_mono"));
}

TEST_F(SFXManagerTest, UnknownElementAbortsConstruction)
{
    // The valid entry before the unknown element shows that sounds already read do not save the
    // construction.
    writeSoundList("<sfx-config><sfx filename=\"beep_mono.ogg\"/><music file=\"x.ogg\"/></sfx-config>");
    startFileManager();
    music_manager = new MusicManager();
    testing::internal::CaptureStderr();
    // An unknown element is treated more strictly than a missing file name: it throws instead of
    // being skipped.
    EXPECT_THROW(new SFXManager(), std::runtime_error);
    EXPECT_NE(std::string::npos,
              testing::internal::GetCapturedStderr().find("Unknown node in sfx XML file : music"));
    // The test does not assign the result of new, so this also checks that the constructor leaves
    // no pointer to a half-built manager in the global.
    EXPECT_EQ(nullptr, sfx_manager);
}

TEST_F(SFXManagerTest, SourcesForUnknownNamesAreNull)
{
    startWith(AudioTest::twoBeeps());
    // Opened after the start, so the captured text comes from the failed request alone.
    testing::internal::CaptureStdout();
    EXPECT_EQ(nullptr, sfx_manager->createSoundSource("no_such_sound"));
    EXPECT_NE(
        std::string::npos,
        testing::internal::GetCapturedStdout().find(
            "SFXManager::createSoundSource could not find the requested sound effect : 'no_such_sound'"));
    EXPECT_EQ(nullptr, sfx_manager->quickSound("no_such_sound"));
    // The static variant must give the same null answer as the member function.
    EXPECT_EQ(nullptr, SFXManager::getQuickSound("no_such_sound"));
}

TEST_F(SFXManagerTest, CreatedSourcesAreListedOnRequestAndGetTheMasterVolume)
{
    startWith(AudioTest::twoBeeps());
    // Set before the sources exist, so they have to pick up the master volume when they are
    // created and not through a later update.
    sfx_manager->setMasterSFXVolume(0.5f);
    SFXBase* listed = sfx_manager->createSoundSource("beep_mono", true);
    SFXBase* unlisted = sfx_manager->createSoundSource("beep_stereo", false);
    ASSERT_NE(nullptr, listed);
    ASSERT_NE(nullptr, unlisted);
    // The second argument decides about listing: only the source created with true shows up here.
    EXPECT_EQ(std::vector<SFXBase*>{listed}, sfx_manager->getManagedSources());
    // 0.8 is the sound's own volume from the list.
    EXPECT_FLOAT_EQ(0.4f, sourceFloat(asOpenAL(listed)->getSourceID(), AL_GAIN));
    // The stereo sound has a gain of 1.0, so 1.0 * 0.5 leaves the master volume itself.
    EXPECT_FLOAT_EQ(0.5f, sourceFloat(asOpenAL(unlisted)->getSourceID(), AL_GAIN));
    // With one local player a positional sound stays positional.
    EXPECT_TRUE(asOpenAL(unlisted)->isPositional());
    EXPECT_FALSE(asOpenAL(listed)->isPositional());
    // An unlisted source belongs to whoever asked for it, so the test deletes it.
    delete unlisted;
}

TEST_F(SFXManagerTest, DeleteSFXRemovesOnlyListedSources)
{
    startWith(AudioTest::twoBeeps());
    SFXBase* a = sfx_manager->createSoundSource("beep_mono");
    SFXBase* b = sfx_manager->createSoundSource("beep_stereo");
    SFXBase* c = sfx_manager->createSoundSource("beep_mono");
    // Leaving out the second argument lists the source, as for the three above; this one is kept
    // out with false. It loops so that it cannot end by itself and be found stopped for the wrong
    // reason.
    SFXBase* outside = sfx_manager->createSoundSource("beep_mono", false);
    outside->setLoop(true);
    outside->play();

    // Removing the middle entry checks that the others stay and keep their order.
    sfx_manager->deleteSFX(b);
    EXPECT_EQ((std::vector<SFXBase*>{a, c}), sfx_manager->getManagedSources());

    testing::internal::CaptureStdout();
    sfx_manager->deleteSFX(outside);
    EXPECT_NE(std::string::npos, testing::internal::GetCapturedStdout().find(
                                     "SFXManager::deleteSFX : Warning: sfx not found in list."));
    // Not deleted, but stopped.
    EXPECT_EQ(SFXBase::SFX_STOPPED, outside->getStatus());
    // deleteSFX() left the object alive because it was not in the list, so freeing it is still up
    // to the test.
    delete outside;
}

TEST_F(SFXManagerTest, QuickSoundReusesOneUnlistedSourcePerName)
{
    startWith(AudioTest::twoBeeps());
    // The first request creates the source and starts it; the second must return the same object,
    // playing, instead of piling up a new source per request.
    SFXBase* first = sfx_manager->quickSound("beep_mono");
    ASSERT_NE(nullptr, first);
    EXPECT_EQ(SFXBase::SFX_PLAYING, first->getStatus());
    SFXBase* second = sfx_manager->quickSound("beep_mono");
    EXPECT_EQ(first, second);
    EXPECT_EQ(SFXBase::SFX_PLAYING, second->getStatus());
    EXPECT_NE(first, sfx_manager->quickSound("beep_stereo"));
    // Quick sounds are kept apart from the managed list, which is why pauseAll() below does not
    // reach them.
    EXPECT_TRUE(sfx_manager->getManagedSources().empty());

    // Quick sounds are left alone by pausing everything.
    sfx_manager->pauseAll();
    // The beep is not looped, so this holds only while it is still sounding; slow steps must not
    // be put in between.
    EXPECT_EQ(SFXBase::SFX_PLAYING, first->getStatus());
}

TEST_F(SFXManagerTest, MasterVolumeIsClampedAndReachesEverySource)
{
    startWith(AudioTest::twoBeeps());
    // The stereo sound has a gain of 1.0, so AL_GAIN shows the master volume directly. One listed
    // and one quick source are used because the manager keeps them separately and must update
    // both.
    SFXBase* listed = sfx_manager->createSoundSource("beep_stereo");
    SFXBase* quick = sfx_manager->quickSound("beep_stereo");
    struct Case
    {
        float asked;
        float stored;
    };
    // Values are clamped to 0..1: 1.7 becomes 1.0, -1.0 becomes 0.0, and 0.25 passes unchanged.
    for (const Case& c : {Case{1.7f, 1.0f}, Case{-1.0f, 0.0f}, Case{0.25f, 0.25f}})
    {
        SCOPED_TRACE(c.asked);
        sfx_manager->setMasterSFXVolume(c.asked);
        EXPECT_FLOAT_EQ(c.stored, sfx_manager->getMasterSFXVolume());
        EXPECT_FLOAT_EQ(c.stored, sourceFloat(asOpenAL(listed)->getSourceID(), AL_GAIN));
        EXPECT_FLOAT_EQ(c.stored, sourceFloat(asOpenAL(quick)->getSourceID(), AL_GAIN));
    }
}

TEST_F(SFXManagerTest, StoredVolumeSettingIsClampedAtStart)
{
    // Has to precede the start, since the manager takes over the stored setting when it is
    // created. The value 3.0 must come out as 1.0, just as if it had been set by a call.
    UserConfigParams::m_sfx_volume = 3.0f;
    startWith(AudioTest::twoBeeps());
    EXPECT_FLOAT_EQ(1.0f, sfx_manager->getMasterSFXVolume());
}

TEST_F(SFXManagerTest, ResumeAllResumesOnlyPausedSources)
{
    startWith(AudioTest::twoBeeps());
    SFXBase* paused = sfx_manager->createSoundSource("beep_mono");
    SFXBase* stopped = sfx_manager->createSoundSource("beep_mono");
    // Looping keeps this source playing until pauseAll(), however long the steps before it take.
    paused->setLoop(true);
    paused->play();
    stopped->play();
    stopped->stop();
    // Pausing affects the playing source and leaves the stopped one stopped, so that resumeAll()
    // can later tell them apart by their status.
    sfx_manager->pauseAll();
    EXPECT_EQ(SFXBase::SFX_PAUSED, paused->getStatus());
    EXPECT_EQ(SFXBase::SFX_STOPPED, stopped->getStatus());

    // With effects switched off resumeAll() must do nothing, and the source has to stay paused so
    // that a later call can still resume it.
    UserConfigParams::m_sfx = false;
    sfx_manager->resumeAll();
    EXPECT_EQ(SFXBase::SFX_PAUSED, paused->getStatus());

    UserConfigParams::m_sfx = true;
    sfx_manager->resumeAll();
    EXPECT_EQ(SFXBase::SFX_PLAYING, paused->getStatus());
    EXPECT_EQ(SFXBase::SFX_STOPPED, stopped->getStatus());
}

TEST_F(SFXManagerTest, SwitchingEffectsOffAndOn)
{
    // Switched off before the start, so the sounds are registered without their data being loaded.
    UserConfigParams::m_sfx = false;
    startWith(AudioTest::twoBeeps());
    EXPECT_FALSE(SFXManager::sfxAllowed());
    // Registered but not loaded while effects are off; quick sounds are refused.
    EXPECT_FALSE(sfx_manager->getBuffer("beep_mono")->isLoaded());
    EXPECT_EQ(nullptr, sfx_manager->quickSound("beep_mono"));
    SFXBase* engine = sfx_manager->createSoundSource("beep_mono");
    // Looping matters here: when effects come back, looping sources are the ones that get
    // prepared. Until then there is no OpenAL source behind the object and its status is unknown.
    engine->setLoop(true);
    EXPECT_EQ(SFXBase::SFX_UNKNOWN, engine->getStatus());

    // The setting must be true before soundToggled() runs, because a buffer refuses to load while
    // effects are off.
    UserConfigParams::m_sfx = true;
    sfx_manager->soundToggled(true);
    EXPECT_TRUE(sfx_manager->getBuffer("beep_mono")->isLoaded());
    EXPECT_TRUE(sfx_manager->getBuffer("beep_stereo")->isLoaded());
    // The prepared source waits in the paused state, so a plain resume() is enough to make it
    // sound.
    EXPECT_EQ(SFXBase::SFX_PAUSED, engine->getStatus());
    // The source was created before the buffer had any data, so this proves that the newly loaded
    // buffer was attached to it.
    EXPECT_EQ((int)sfx_manager->getBuffer("beep_mono")->getBufferID(),
              AudioTest::sourceInt(asOpenAL(engine)->getSourceID(), AL_BUFFER));
    engine->resume();
    EXPECT_EQ(SFXBase::SFX_PLAYING, engine->getStatus());

    UserConfigParams::m_sfx = false;
    // Switching off pauses the playing source instead of destroying it.
    sfx_manager->soundToggled(false);
    EXPECT_EQ(SFXBase::SFX_PAUSED, engine->getStatus());
    EXPECT_TRUE(sfx_manager->getBuffer("beep_mono")->isLoaded()); // nothing is unloaded
}

TEST_F(SFXManagerTest, ListenerOrientationIsFrontThenUp)
{
    startWith(AudioTest::twoBeeps());
    sfx_manager->positionListener(Vec3(1, 2, 3), Vec3(0.5f, 0.25f, -1));
    float position[3] = {0, 0, 0};
    alGetListenerfv(AL_POSITION, position);
    EXPECT_FLOAT_EQ(1.0f, position[0]);
    EXPECT_FLOAT_EQ(2.0f, position[1]);
    EXPECT_FLOAT_EQ(3.0f, position[2]);
    // Filled with nines, a value not expected anywhere, so that an element OpenAL did not write
    // shows up as a mismatch.
    float orientation[6] = {9, 9, 9, 9, 9, 9};
    alGetListenerfv(AL_ORIENTATION, orientation);
    // OpenAL takes six numbers, the front vector followed by the up vector. Front is the second
    // argument of positionListener(); up is the z axis.
    const float expected[6] = {0.5f, 0.25f, -1.0f, 0.0f, 0.0f, 1.0f};
    for (int i = 0; i < 6; i++)
        EXPECT_FLOAT_EQ(expected[i], orientation[i]) << i;
    EXPECT_TRUE(sfx_manager->getListenerPos().sameXYZ(Vec3(1, 2, 3)));

    // With effects off the listener stays where it was.
    UserConfigParams::m_sfx = false;
    sfx_manager->positionListener(Vec3(7, 7, 7), Vec3(1, 0, 0));
    EXPECT_TRUE(sfx_manager->getListenerPos().sameXYZ(Vec3(1, 2, 3)));
}

TEST_F(SFXManagerTest, MaterialSoundsRegisterWithTheirOwnPathAndCanBeRemoved)
{
    startWith(AudioTest::twoBeeps());
    XMLNode* node = nullptr;
    {
        // The node says squeak.ogg while the path given to loadSingleSfx() below leads to the mono
        // beep. The name must therefore come from the node and the sound data from the path.
        const std::string path =
            writeData("material_sfx.xml", "<sfx filename=\"squeak.ogg\" rolloff=\"0.3\"/>");
        node = file_manager->createXMLTree(path);
        ASSERT_NE(nullptr, node);
    }
    SFXBuffer* buffer = sfx_manager->loadSingleSfx(node, fixture("beep_mono.ogg"), true);
    // Deleted before the checks, so the buffer must not depend on the node any longer.
    delete node;
    ASSERT_NE(nullptr, buffer);
    EXPECT_TRUE(buffer->isLoaded());
    EXPECT_TRUE(sfx_manager->soundExist("squeak"));
    EXPECT_FLOAT_EQ(0.3f, buffer->getRolloff());

    SFXBase* sound = sfx_manager->createSoundSource("squeak");
    // The source is playing while its name is removed, which tests the removal with the buffer in
    // use.
    sound->play();
    sfx_manager->deleteSFXMapping("squeak");
    EXPECT_FALSE(sfx_manager->soundExist("squeak"));
    EXPECT_FALSE(buffer->isLoaded());
    // The source made before the removal still works on the kept record.
    EXPECT_EQ(buffer, sound->getBuffer());
    sound->stop();

    testing::internal::CaptureStdout();
    // A second removal finds nothing and must end in a warning.
    sfx_manager->deleteSFXMapping("squeak");
    EXPECT_NE(std::string::npos, testing::internal::GetCapturedStdout().find(
                                     "SFXManager::deleteSFXMapping : Warning: sfx not found in list."));
}

TEST_F(SFXManagerTest, CheckErrorNamesTheOpenALError)
{
    startWith(AudioTest::twoBeeps());
    // OpenAL keeps an error until it is read. Checking here first makes sure that the error found
    // below is the one provoked on the next line.
    EXPECT_TRUE(SFXManager::checkError("doing nothing"));
    alSourcePlay(987654); // no such source
    testing::internal::CaptureStdout();
    // A pending error gives false, and the message joins the caller's text with the name of the
    // error.
    EXPECT_FALSE(SFXManager::checkError("testing"));
    EXPECT_NE(std::string::npos, testing::internal::GetCapturedStdout().find(
                                     "SFXOpenAL OpenAL error while testing: AL_INVALID_NAME"));
    EXPECT_EQ("AL_NO_ERROR", SFXManager::getErrorString(AL_NO_ERROR));
    EXPECT_EQ("AL_OUT_OF_MEMORY", SFXManager::getErrorString(AL_OUT_OF_MEMORY));
    // A code outside the known ones gets a fixed text instead of failing.
    EXPECT_EQ("UNKNOWN", SFXManager::getErrorString(12345));
}
