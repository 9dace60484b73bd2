// Tests of the track description read from "track.xml".
#include "tracks/track.hpp"

#include "audio/music_information.hpp"
#include "audio/music_manager.hpp"
#include "config/user_config.hpp"
#include "io/file_manager.hpp"
#include "track_test_env.hpp"
#include "tracks/bezier_curve.hpp"
#include "utils/translation.hpp"

#include <gtest/gtest.h>

#include <memory>
#include <stdexcept>

using TrackTest::trackXml;

namespace
{
// Writes small track descriptions into temporary folders, builds tracks from them and compares
// what the getters return with the text that went in. The file tests cover defaults, overrides,
// broken input and translated names; the music tests cover how a track gathers music descriptions
// and picks one. Settings, translations and the managers are globals, so a test that changes one
// puts it back or clears it before it ends. In the music tests the music manager exists before the
// tracks are built and is deleted before the environment is torn down.
class TrackFileTest : public TrackTest::Env
{
protected:
    /** Writes a track folder below the temporary tracks folder and reads it. */
    std::unique_ptr<Track> load(const std::string& ident, const std::string& xml)
    {
        // writeTrack() returns the folder with its closing '/', so the file name can be appended
        // directly.
        return std::make_unique<Track>(writeTrack(tracksDir(), ident, xml) + "track.xml");
    }

    /** The message of the exception that reading the file throws, or "" without one. */
    std::string failure(const std::string& ident, const std::string& content)
    {
        // The content is written as it stands, without the wrapping of trackXml(), so that it may
        // be empty, have another root or not be XML.
        const std::string dir = tracksDir() + ident + "/";
        writeFile(dir + "track.xml", content);
        try
        {
            // Building the object is the whole trial; a track that loads is destroyed at once.
            Track track(dir + "track.xml");
        }
        catch (const std::runtime_error& e)
        {
            // Only std::runtime_error is turned into text; another kind of exception leaves this
            // helper and fails the test.
            return e.what();
        }
        return "";
    }
};
} // namespace

TEST_F(TrackFileTest, RootWithOnlyANameGetsTheDefaults)
{
    // The identifier comes from the folder "dunes", not from the name "Sand Dunes", so the two
    // differ on purpose.
    const auto track = load("dunes", trackXml("name=\"Sand Dunes\""));
    EXPECT_EQ("dunes", track->getIdent());
    EXPECT_EQ("Sand Dunes", track->getUntranslatedName());
    EXPECT_EQ(irr::core::stringw(L"Sand Dunes"), track->getName());
    EXPECT_EQ(irr::core::stringw(L""), track->getDesigner());
    EXPECT_EQ(0, track->getVersion());
    EXPECT_FLOAT_EQ(9.80665f, track->getGravity());
    EXPECT_EQ(std::vector<std::string>{"standard"}, track->getGroups());
    // Without a mode element the track still gets one mode, with the standard file names.
    ASSERT_EQ(1u, track->getNumberOfModes());
    const Track::TrackMode& mode = track->getModes()[0];
    EXPECT_EQ("default", mode.m_name);
    EXPECT_EQ("quads.xml", mode.m_quad_name);
    EXPECT_EQ("graph.xml", mode.m_graph_name);
    EXPECT_EQ("scene.xml", mode.m_scene);
    EXPECT_TRUE(track->isAutoRescueEnabled());
    EXPECT_TRUE(track->isPushBackEnabled());
    EXPECT_FALSE(track->reverseAvailable());
    EXPECT_FALSE(track->isArena());
    EXPECT_FALSE(track->isSoccer());
    EXPECT_FALSE(track->isCutscene());
    EXPECT_FALSE(track->isInternal());
    EXPECT_FALSE(track->smoothNormals());
    EXPECT_FALSE(track->hasEasterEggs());
    EXPECT_FALSE(track->cachesMaterials());
    EXPECT_TRUE(track->getCurves().empty());
    EXPECT_TRUE(track->getMusic().empty());
    EXPECT_EQ(tracksDir() + "dunes/", track->getTrackDir());
    // No screenshot was named, so an empty file name is joined to the folder and the folder itself
    // comes back.
    EXPECT_EQ(tracksDir() + "dunes/", track->getScreenshotFile());
    // The values a race starts from before the scene is read.
    EXPECT_FALSE(track->isFogEnabled());
    EXPECT_FLOAT_EQ(0.01f, track->getFogDensity());
    EXPECT_FLOAT_EQ(1000.0f, track->getFogEnd());
    EXPECT_EQ(irr::video::SColor(255, 77, 179, 230), track->getFogColor());
    EXPECT_EQ(irr::video::SColor(255, 120, 120, 120), track->getDefaultAmbientColor());
    EXPECT_FLOAT_EQ(1000.0f, track->getCameraFar());
    EXPECT_EQ(Track::SKY_NONE, track->getSkyType());
    EXPECT_EQ(0u, track->getNumberOfStartPositions());
}

TEST_F(TrackFileTest, ReadsEveryAttributeAndTheModesInFileOrder)
{
    // The yes/no attributes use different spellings on purpose: "Y", "true", "yes" and "1" must
    // count as true, "false" and "0" as false.
    const auto track =
        load("canyon", trackXml("name=\"Canyon\" designer=\"Jos&#233; &amp; Ana\" version=\"5\" "
                                "screenshot=\"shot.png\" gravity=\"4.5\" groups=\"wild  standard wild\" "
                                "cutscene=\"Y\" internal=\"true\" reverse=\"yes\" push-back=\"false\" "
                                "auto-rescue=\"0\" smooth-normals=\"1\"",
                                "  <mode name=\"forward\" quads=\"q1.xml\" scene=\"s1.xml\"/>\n"
                                "  <other name=\"ignored\"/>\n"
                                "  <mode name=\"night\" graph=\"g2.xml\"/>\n"));
    EXPECT_EQ(irr::core::stringw(L"Jos\u00e9 & Ana"), track->getDesigner());
    EXPECT_EQ(5, track->getVersion());
    EXPECT_EQ(tracksDir() + "canyon/shot.png", track->getScreenshotFile());
    EXPECT_FLOAT_EQ(4.5f, track->getGravity());
    // Empty pieces and repeated names are dropped, so the menus list the track once per group.
    EXPECT_EQ((std::vector<std::string>{"wild", "standard"}), track->getGroups());
    EXPECT_TRUE(track->isCutscene());
    EXPECT_TRUE(track->isInternal());
    EXPECT_TRUE(track->reverseAvailable());
    EXPECT_FALSE(track->isPushBackEnabled());
    EXPECT_FALSE(track->isAutoRescueEnabled());
    EXPECT_TRUE(track->smoothNormals());
    // The element named other is skipped, and no default mode is added once the file has modes of
    // its own, which leaves two.
    ASSERT_EQ(2u, track->getNumberOfModes());
    EXPECT_EQ("forward", track->getModes()[0].m_name);
    EXPECT_EQ("q1.xml", track->getModes()[0].m_quad_name);
    // A missing file name is filled in mode by mode: "forward" gives no graph and "night" no
    // quads, and each gets the standard name for just that part.
    EXPECT_EQ("graph.xml", track->getModes()[0].m_graph_name);
    EXPECT_EQ("s1.xml", track->getModes()[0].m_scene);
    EXPECT_EQ("night", track->getModes()[1].m_name);
    EXPECT_EQ("quads.xml", track->getModes()[1].m_quad_name);
    EXPECT_EQ("g2.xml", track->getModes()[1].m_graph_name);
}

TEST_F(TrackFileTest, ArenasAndSoccerFieldsOverrideRescueAndReverse)
{
    // One root element's attributes with the two answers expected from it.
    struct Case
    {
        const char* attributes;
        bool auto_rescue;
        bool reverse;
    };
    // An arena or soccer field turns automatic rescue off unless the attribute asks for it, as
    // rows one and two show. Reverse is refused there even when asked for. The last row checks
    // that arena="false" counts as an ordinary track, so reverse stays available.
    const Case cases[] = {
        {"arena=\"true\" reverse=\"true\"", false, false},
        {"arena=\"true\" reverse=\"true\" auto-rescue=\"true\"", true, false},
        {"soccer=\"true\" reverse=\"true\"", false, false},
        {"soccer=\"true\" auto-rescue=\"yes\"", true, false},
        {"arena=\"true\" soccer=\"true\"", false, false},
        {"reverse=\"true\"", true, true},
        {"arena=\"false\" reverse=\"true\" auto-rescue=\"false\"", false, true},
    };
    int n = 0;
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.attributes);
        // The counter gives each case its own folder, "kind0" to "kind6", so no case reads a file
        // left by another.
        const auto track = load("kind" + std::to_string(n++), trackXml(c.attributes));
        EXPECT_EQ(c.auto_rescue, track->isAutoRescueEnabled());
        EXPECT_EQ(c.reverse, track->reverseAvailable());
    }
}

TEST_F(TrackFileTest, AddOnTracksGetAPrefixedIdentifier)
{
    // Both tracks share the folder name "mesa" and the same text; only the parent folder differs,
    // so the prefix can come from nothing else.
    const std::string addon_tracks = file_manager->getAddonsFile("tracks/");
    const std::string xml = trackXml("name=\"Mesa\"");
    Track addon(writeTrack(addon_tracks, "mesa", xml) + "track.xml");
    EXPECT_EQ("addon_mesa", addon.getIdent());
    Track plain(writeTrack(tracksDir(), "mesa", xml) + "track.xml");
    EXPECT_EQ("mesa", plain.getIdent());
}

TEST_F(TrackFileTest, OnlyTheOverworldCachesItsMaterialsAndOnlyWhenAsked)
{
    // The setting is global. The checks below do not end the test when they fail, so the line that
    // restores it is still reached.
    const bool old = UserConfigParams::m_cache_overworld;
    UserConfigParams::m_cache_overworld = true;
    EXPECT_TRUE(load("overworld", trackXml(""))->cachesMaterials());
    EXPECT_FALSE(load("jungle", trackXml(""))->cachesMaterials());
    // The identifier is again "overworld", but the track is built anew after the setting changed,
    // so this shows that the name alone is not enough.
    UserConfigParams::m_cache_overworld = false;
    EXPECT_FALSE(load("overworld", trackXml(""))->cachesMaterials());
    UserConfigParams::m_cache_overworld = old;
}

TEST_F(TrackFileTest, EasterEggsNeedAnEggInTheEggFile)
{
    struct Case
    {
        const char* eggs; // nullptr: no file
        bool expected;
    };
    // A null pointer writes no file at all, while "" writes an empty one; both must give no eggs.
    // The one positive row has its egg in a later level than the first, so the search must go past
    // the empty easy element.
    const Case cases[] = {
        {nullptr, false},
        {"<EasterEggHunt><easy/><medium></medium></EasterEggHunt>", false},
        {"<EasterEggHunt><easy/><hard><easter-egg x=\"1\" z=\"2\"/></hard></EasterEggHunt>", true},
        {"", false},
        // What the hunt ignores offers no hunt: another root, an unknown level or element.
        {"<Eggs><easy><easter-egg x=\"1\"/></easy></Eggs>", false},
        {"<EasterEggHunt><normal><easter-egg x=\"1\"/></normal></EasterEggHunt>", false},
        {"<EasterEggHunt><easy><egg x=\"1\"/></easy></EasterEggHunt>", false},
    };
    int n = 0;
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.eggs ? c.eggs : "(no file)");
        const std::string dir = writeTrack(tracksDir(), "eggs" + std::to_string(n++), trackXml(""));
        if (c.eggs)
            writeFile(dir + "easter_eggs.xml", c.eggs);
        // Even with the loading messages on, a track without an egg file says nothing about it:
        // most tracks have none.
        const int verbosity = UserConfigParams::m_verbosity;
        // Raised before the track is built, because the messages of interest would be printed
        // during loading.
        UserConfigParams::m_verbosity = UserConfigParams::LOG_MISC;
        // Both streams are captured, so the check does not depend on which of them a message goes
        // to.
        testing::internal::CaptureStdout();
        testing::internal::CaptureStderr();
        const bool has_eggs = Track(dir + "track.xml").hasEasterEggs();
        // Fetching the text also ends the capture, so this comes before the checks, whose own
        // output must reach the real streams.
        const std::string said = testing::internal::GetCapturedStdout() + testing::internal::GetCapturedStderr();
        UserConfigParams::m_verbosity = verbosity;
        EXPECT_EQ(c.expected, has_eggs);
        // A message naming the file is unwanted only when there is none; with a file present the
        // output is not examined.
        if (!c.eggs)
        {
            EXPECT_EQ(std::string::npos, said.find("easter_eggs.xml")) << said;
        }
    }
}

TEST_F(TrackFileTest, CurvesAreReadInFileOrder)
{
    const auto track =
        load("curvy", trackXml("", "<curves>\n"
                                   "  <curve><p c=\"0 0 0\" h1=\"0 0 0\" h2=\"1 0 0\"/>"
                                   "<p c=\"3 0 0\" h1=\"2 0 0\" h2=\"3 0 0\"/></curve>\n"
                                   "  <curve><p c=\"5 5 5\" h1=\"5 5 5\" h2=\"5 5 5\"/></curve>\n"
                                   "  <curve/>\n"
                                   "</curves>\n"));
    ASSERT_EQ(3u, track->getCurves().size());
    // At 0.5 a cubic curve weights its four points 1/8, 3/8, 3/8 and 1/8. With x values 0, 1, 2
    // and 3 this gives 0.375 + 0.75 + 0.375 = 1.5.
    EXPECT_FLOAT_EQ(1.5f, track->getCurves()[0]->getXYZ(0.5f).getX());
    EXPECT_FLOAT_EQ(5.0f, track->getCurves()[1]->getXYZ(0.5f).getY());
    // An empty curve keeps its place in the list, so later indices would still match the file
    // order, and evaluating it gives zero.
    EXPECT_EQ(0u, track->getCurves()[2]->getNumPoints());
    EXPECT_FLOAT_EQ(0.0f, track->getCurves()[2]->getXYZ(0.5f).getZ());
}

TEST_F(TrackFileTest, BrokenFilesThrowAMessageNamingTheFile)
{
    // An empty file, a wrong root, bytes that are not XML and a lone declaration all end in the
    // same message, since none of them yields a track element.
    const char* contents[] = {
        "",
        "<kart name=\"not a track\"/>",
        "\x01\x02\xff\xfe garbage",
        "<?xml version=\"1.0\"?>",
    };
    int n = 0;
    for (const char* content : contents)
    {
        SCOPED_TRACE(content);
        const std::string ident = "broken" + std::to_string(n++);
        EXPECT_EQ("Can't load track '" + tracksDir() + ident + "/track.xml', no track element.",
                  failure(ident, content));
    }
    // Neither the folder nor the file exists here, and only the type of the exception is checked.
    EXPECT_THROW(Track(tracksDir() + "absent/track.xml"), std::runtime_error);
}

TEST_F(TrackFileTest, MalformedValuesKeepTheirDefaults)
{
    // Text where a number belongs is ignored rather than refused, and an empty group list falls
    // back to "standard". An empty name stays empty.
    const auto track = load("odd", trackXml("version=\"five\" gravity=\"heavy\" groups=\"\" name=\"\""));
    EXPECT_EQ(0, track->getVersion());
    EXPECT_FLOAT_EQ(9.80665f, track->getGravity());
    EXPECT_EQ(std::vector<std::string>{"standard"}, track->getGroups());
    EXPECT_EQ(irr::core::stringw(L""), track->getName());
}

TEST_F(TrackFileTest, NamesWithMarkupOrRightToLeftTextStayText)
{
    // Escaped markup is part of the name; a Hebrew name in UTF-8 comes back as the same letters.
    const auto markup = load("markup", trackXml("name=\"&lt;b&gt;Bold &amp; %s&lt;/b&gt;\""));
    // The entities are decoded once and the result is not interpreted further, so the tags and the
    // %s remain plain characters.
    EXPECT_EQ("<b>Bold & %s</b>", markup->getUntranslatedName());
    EXPECT_EQ(irr::core::stringw(L"<b>Bold & %s</b>"), markup->getName());

    // Each letter takes two bytes: D7 A9, for example, decodes to U+05E9, the first letter
    // expected below.
    const auto hebrew = load("hebrew", trackXml("name=\"\xD7\xA9\xD7\x9C\xD7\x95\xD7\x9D\""));
    EXPECT_EQ(irr::core::stringw(L"\u05E9\u05DC\u05D5\u05DD"), hebrew->getName());
}

TEST_F(TrackFileTest, DisplayNameFollowsTheLanguageWithoutReloading)
{
    // The entry with the empty msgid is the catalogue's header; it declares UTF-8, in which the
    // bytes C3 BC stand for the letter U+00FC.
    writeFile(m_dirs.tmp().str() + "data/data/po/de.po",
              "msgid \"\"\nmsgstr \"\"\n\"Content-Type: text/plain; charset=UTF-8\\n\"\n\n"
              "msgid \"Sand Dunes\"\nmsgstr \"Sandd\xC3\xBCnen\"\n");
    // Loaded once, before the test creates any translations. The same object must then answer in
    // each language, which works only if getName() looks the name up when called.
    const auto track = load("dunes", trackXml("name=\"Sand Dunes\""));
    {
        // The variable is set before the translations are created, and the block's end puts back
        // its earlier value.
        TestEnv::ScopedEnv language("LANGUAGE", std::string("de"));
        translations = new Translations();
        EXPECT_EQ(irr::core::stringw(L"Sandd\u00fcnen"), track->getName());
        delete translations;
    }
    {
        // This test writes no French catalogue, so the name comes back as it stands in the track
        // file.
        TestEnv::ScopedEnv language("LANGUAGE", std::string("fr"));
        translations = new Translations();
        EXPECT_EQ(irr::core::stringw(L"Sand Dunes"), track->getName());
        delete translations;
    }
    // The object is already deleted; clearing the pointer keeps later code from using it.
    translations = nullptr;
    EXPECT_EQ("Sand Dunes", track->getUntranslatedName());
}

TEST_F(TrackFileTest, StartTransformBeyondTheListIsTheIdentity)
{
    // The track has no start positions, so index 3 lies past the end of the list.
    const auto track = load("empty", trackXml(""));
    const btTransform& t = track->getStartTransform(3);
    EXPECT_EQ(btVector3(0, 0, 0), t.getOrigin());
    EXPECT_EQ(btQuaternion::getIdentity(), t.getRotation());
}

// ---------------------------------------------------------------------------------------------
// The music of a track: its own entries, then the descriptions that name the track.

namespace
{
// Adds a music manager to the temporary game. It is created after the base environment and deleted
// before it, because it works on top of the file manager set up there.
class TrackMusicTest : public TrackTest::Env
{
protected:
    // The variable is held without a value while the fixture lives, so music folders from the
    // user's own environment cannot enter the results. This happens at construction, before
    // SetUp() creates the manager.
    TrackMusicTest() : TrackTest::Env(std::nullopt), m_no_music_path("QUAVARO_MUSIC_PATH", std::nullopt) {}

    void SetUp() override
    {
        TrackTest::Env::SetUp();
        music_manager = new MusicManager();
    }
    void TearDown() override
    {
        delete music_manager;
        music_manager = nullptr;
        TrackTest::Env::TearDown();
    }

    // The tracks attribute is left out when no tracks are given. The named tune.ogg is not written
    // by these tests, which read descriptions and play nothing.
    static std::string musicXml(const std::string& title, const std::string& tracks = "")
    {
        return "<music title=\"" + title + "\" composer=\"Q\" file=\"tune.ogg\"" +
               (tracks.empty() ? "" : " tracks=\"" + tracks + "\"") + "/>\n";
    }

    TestEnv::ScopedEnv m_no_music_path;
};

// Keeps the order of the list, so comparing the titles also checks the order of the music.
std::vector<std::string> titles(const std::vector<MusicInformation*>& list)
{
    std::vector<std::string> out;
    for (const MusicInformation* mi : list)
        out.push_back(Translations::wideToUtf8(mi->getTitle()));
    return out;
}
} // namespace

TEST_F(TrackMusicTest, OwnFolderFirstThenTheMusicFoldersMissingOnesSkipped)
{
    writeFile(m_dirs.tmp().str() + "data/data/music/shared.music", musicXml("Shared"));
    const std::string dir =
        writeTrack(tracksDir(), "dunes", trackXml("music=\"own.music missing.music shared.music\""));
    // Written before the track is built, since the constructor already resolves the listed names.
    writeFile(dir + "own.music", musicXml("Own"));
    testing::internal::CaptureStdout();
    Track track(dir + "track.xml");
    const std::string log = testing::internal::GetCapturedStdout();
    EXPECT_EQ((std::vector<std::string>{"Own", "Shared"}), titles(track.getMusic())) << log;
    // The sound file is taken relative to the folder of its description, not to the shared music
    // folder.
    EXPECT_EQ(dir + "tune.ogg", track.getMusic()[0]->getNormalFilename());
    EXPECT_NE(std::string::npos, log.find("Music information file 'missing.music' not found - ignored."))
        << log;
}

TEST_F(TrackMusicTest, StartMusicPicksFromTheListWithoutPlaying)
{
    const std::string dir = writeTrack(tracksDir(), "dunes", trackXml("music=\"a.music b.music\""));
    writeFile(dir + "a.music", musicXml("A"));
    writeFile(dir + "b.music", musicXml("B"));
    Track track(dir + "track.xml");
    ASSERT_EQ(2u, track.getMusic().size());
    // Either piece may be picked, so the loop repeats the choice and checks membership instead of
    // a fixed result.
    for (int i = 0; i < 10; i++)
    {
        track.startMusic();
        MusicInformation* current = music_manager->getCurrentMusic();
        ASSERT_NE(nullptr, current);
        EXPECT_TRUE(current == track.getMusic()[0] || current == track.getMusic()[1]);
        EXPECT_FALSE(current->isPlaying());
    }
    // A track without music must clear the current piece, which the loop above has left set.
    Track silent(writeTrack(tracksDir(), "quiet", trackXml("")) + "track.xml");
    silent.startMusic();
    EXPECT_EQ(nullptr, music_manager->getCurrentMusic());
}

namespace
{
/** Tracks over the game's shipped data, for the shipped music descriptions. */
class ShippedDataTrackMusicTest : public TrackTest::Env
{
protected:
    // The data root is the folder that contains the data folder, hence the parent path. Tracks are
    // still written below the temporary folder, because tracksDir() does not use this root.
    ShippedDataTrackMusicTest()
        : TrackTest::Env(std::filesystem::path(TestEnv::repositoryDataDir()).parent_path().string()),
          m_no_music_path("QUAVARO_MUSIC_PATH", std::nullopt)
    {
    }
    TestEnv::ScopedEnv m_no_music_path;
};
} // namespace

TEST_F(ShippedDataTrackMusicTest, ShippedDescriptionsJoinTheTracksTheyName)
{
    music_manager = new MusicManager();
    // Every track that a shipped description names gets that description, after its own music.
    std::map<std::string, std::vector<MusicInformation*>> expected;
    for (const auto& [name, mi] : music_manager->getAllMusic())
        for (const std::string& ident : mi->getTracks())
            expected[ident].push_back(mi);
    // With an empty map the loops below would check nothing and the test would pass without proof.
    ASSERT_FALSE(expected.empty()) << "no shipped music names a track";

    const std::string dir = tracksDir();
    // Version 1 lies within the accepted range of 1 to 6; a track without the attribute would read
    // as version 0.
    for (const auto& [ident, list] : expected)
        writeTrack(dir, ident, trackXml("name=\"" + ident + "\" version=\"1\""));
    // The counterpart: a track that is in the list but should receive no music.
    writeTrack(dir, "nameless", trackXml("version=\"1\""));
    // The order matters: the folder must be known before the list is loaded, and the tracks must
    // be loaded before music can be added to them.
    TrackManager::addTrackSearchDir(dir);
    track_manager->loadTrackList();
    music_manager->addMusicToTracks();

    for (const auto& [ident, list] : expected)
    {
        SCOPED_TRACE(ident);
        const Track* track = track_manager->getTrack(ident);
        ASSERT_NE(nullptr, track);
        // The tracks list no music of their own, so the result must hold exactly the same
        // description objects in the order in which the manager lists them.
        EXPECT_EQ(list, track->getMusic());
    }
    EXPECT_TRUE(track_manager->getTrack("nameless")->getMusic().empty());
    delete music_manager;
    music_manager = nullptr;
}
