// Tests of the track manager: searching, loading, version window, groups, removal and availability.
#include "tracks/track_manager.hpp"

#include "io/file_manager.hpp"
#include "track_test_env.hpp"
#include "tracks/track.hpp"

#include <gtest/gtest.h>

#include <map>
#include <string>
#include <vector>

using TrackTest::trackXml;

namespace
{
// Fixture for the track manager tests. A test writes track folders, registers their parent folder
// through the static addTrackSearchDir and then calls loadList, which walks the folders registered
// by then. After that it queries track_manager by name, index or group.
class TrackManagerTest : public TrackTest::Env
{
protected:
    /** A track file of a supported version with extra attributes. */
    static std::string track(const std::string& attributes = "")
    {
        // The space after the version keeps it apart from the attributes that follow, so
        // track("arena=\"true\"") passes version="3" arena="true".
        return trackXml("version=\"3\" " + attributes);
    }

    /** Loads everything in the search path and returns what stderr received. */
    std::string loadList()
    {
        // GoogleTest allows one stderr capture at a time, so a test must close its own capture
        // before it calls this helper.
        testing::internal::CaptureStderr();
        track_manager->loadTrackList();
        return testing::internal::GetCapturedStderr();
    }

    // Turns group indices into identifiers, keeping their order, so that an expectation can name
    // tracks instead of positions.
    std::vector<std::string> idents(const std::vector<int>& indices) const
    {
        std::vector<std::string> out;
        // The cast selects the getTrack overload that takes an index. The result is used without a
        // null check, so the indices must come from the current track list.
        for (int i : indices)
            out.push_back(track_manager->getTrack((unsigned)i)->getIdent());
        return out;
    }
};
} // namespace

TEST_F(TrackManagerTest, LoadsEveryTrackFolderAndSkipsTheRest)
{
    const std::string dir = tracksDir();
    // Folders are created out of order, b_hills before a_coast, so the sorted result below has to
    // come from the loader.
    writeTrack(dir, "b_hills", track());
    writeTrack(dir, "a_coast", track());
    // Two ways to fail: a file without any element, and a well-formed file whose root is not a
    // track. Both end in the same error text.
    writeTrack(dir, "c_broken", "only text, no element");
    writeTrack(dir, "d_kart", "<kart/>");
    std::filesystem::create_directories(dir + "e_empty_folder");
    writeFile(dir + "f_plain_file", "not a folder");
    writeTrack(dir, "g_valley", track());
    TrackManager::addTrackSearchDir(dir);

    const std::string err = loadList();
    // Folders are visited in byte order of their names.
    EXPECT_EQ((std::vector<std::string>{"a_coast", "b_hills", "g_valley"}),
              track_manager->getAllTrackIdentifiers());
    // The folder list runs parallel to the identifier list: entry i of both describes the same
    // track, and each folder keeps its trailing slash.
    EXPECT_EQ((std::vector<std::string>{dir + "a_coast/", dir + "b_hills/", dir + "g_valley/"}),
              track_manager->getTrackDirs());
    for (const char* ident : {"c_broken", "d_kart"})
    {
        const std::string file = dir + ident + "/track.xml";
        EXPECT_NE(std::string::npos, err.find("[TrackManager] ERROR: Cannot load track <" + dir + ident +
                                              "/> : Can't load track '" + file + "', no track element."))
            << err;
    }
    // A folder without a track.xml is passed over silently, while a broken track file is reported.
    EXPECT_EQ(std::string::npos, err.find("e_empty_folder")) << err;
    EXPECT_EQ(nullptr, track_manager->getTrack("c_broken"));
    EXPECT_EQ(nullptr, track_manager->getTrack("nowhere"));
    // Tracks start out available; only setUnavailableTracks switches them off in these tests.
    for (unsigned i = 0; i < track_manager->getNumberOfTracks(); i++)
        EXPECT_TRUE(track_manager->isAvailable(i));
}

TEST_F(TrackManagerTest, ASearchFolderThatIsATrackIsLoadedAloneAndMissingFoldersAreSkipped)
{
    const std::string dir = tracksDir("single");
    // A track.xml directly in the search folder makes that folder itself the track, named "single"
    // after the folder. Its subfolder "inner" is then not visited, although it holds a valid
    // track.
    writeFile(dir + "track.xml", track());
    writeTrack(dir, "inner", track());
    // The missing folder is registered first, so the test also shows that it does not stop the
    // folders after it from loading.
    TrackManager::addTrackSearchDir(m_dirs.tmp().str() + "does_not_exist/");
    TrackManager::addTrackSearchDir(dir);
    const std::string other = tracksDir("more");
    writeTrack(other, "outer", track());
    TrackManager::addTrackSearchDir(other);

    loadList();
    EXPECT_EQ((std::vector<std::string>{"single", "outer"}), track_manager->getAllTrackIdentifiers());
}

TEST_F(TrackManagerTest, OnlyVersionsInsideTheWindowOfTheGameConstantsLoad)
{
    // The limits must be set before loadList, because versions are checked while loading. Both
    // ends are inclusive: 3 and 5 load, 2 and 6 do not.
    qvr_config->m_min_track_version = 3;
    qvr_config->m_max_track_version = 5;
    const std::string dir = tracksDir();
    for (int version : {2, 3, 5, 6})
        writeTrack(dir, "v" + std::to_string(version),
                   trackXml("version=\"" + std::to_string(version) + "\""));
    // A track without a version attribute is refused with the same warning as one outside the
    // window.
    writeTrack(dir, "v_none", trackXml(""));
    TrackManager::addTrackSearchDir(dir);

    const std::string err = loadList();
    EXPECT_EQ((std::vector<std::string>{"v3", "v5"}), track_manager->getAllTrackIdentifiers());
    EXPECT_NE(std::string::npos,
              err.find("[TrackManager] Warning: track 'v6' is not supported by this binary, ignored. "
                       "(Track is version 6, this executable supports from 3 to 5)"))
        << err;
    EXPECT_NE(std::string::npos, err.find("track 'v2' is not supported")) << err;
    EXPECT_NE(std::string::npos, err.find("track 'v_none' is not supported")) << err;
}

TEST_F(TrackManagerTest, GroupsByKindInLoadOrder)
{
    const std::string dir = tracksDir();
    // One track can belong to several groups: the attribute is split at spaces, so t0 is found
    // under both "fast" and "standard".
    writeTrack(dir, "t0", track("groups=\"fast standard\""));
    writeTrack(dir, "t1", track("arena=\"true\" soccer=\"true\" groups=\"pits\""));
    writeTrack(dir, "t2", track("soccer=\"true\""));
    // Without a groups attribute a track goes into "standard", as t2, t3 and t5 show for the three
    // kinds.
    writeTrack(dir, "t3", track());
    writeTrack(dir, "t4", track("internal=\"true\" groups=\"fast\""));
    writeTrack(dir, "t5", track("arena=\"true\""));
    writeTrack(dir, "t6", track("groups=\"fast\""));
    TrackManager::addTrackSearchDir(dir);
    loadList();
    ASSERT_EQ(7u, track_manager->getNumberOfTracks());

    EXPECT_EQ((std::vector<std::string>{"fast", "standard"}), track_manager->getAllTrackGroups());
    // t4 also asks for "fast" but is internal, so only t0 and t6 are listed.
    EXPECT_EQ((std::vector<std::string>{"t0", "t6"}), idents(track_manager->getTracksInGroup("fast")));
    EXPECT_EQ((std::vector<std::string>{"t0", "t3"}), idents(track_manager->getTracksInGroup("standard")));
    // A track that is both arena and soccer field counts as an arena.
    EXPECT_EQ((std::vector<std::string>{"pits", "standard"}), track_manager->getAllArenaGroups());
    EXPECT_EQ((std::vector<std::string>{"t1"}), idents(track_manager->getArenasInGroup("pits")));
    // Each kind keeps its own groups: "standard" holds t0 and t3 as tracks, t5 as an arena and t2
    // as a soccer field, without mixing them.
    EXPECT_EQ((std::vector<std::string>{"t5"}), idents(track_manager->getArenasInGroup("standard")));
    EXPECT_EQ((std::vector<std::string>{"standard"}), track_manager->getAllSoccerArenaGroups());
    EXPECT_EQ((std::vector<std::string>{"t2"}), idents(track_manager->getSoccerArenasInGroup("standard")));
    // Asking for an unknown group gives an empty list, not an error.
    EXPECT_TRUE(track_manager->getTracksInGroup("nothing").empty());
    // The internal track is loaded but in no group.
    EXPECT_NE(nullptr, track_manager->getTrack("t4"));
}

TEST_F(TrackManagerTest, RemovingATrackShiftsEveryIndexAboveIt)
{
    const std::string dir = tracksDir();
    // Ten tracks, spread over the three kinds, with "t3" alone in the group "solo".
    const char* attributes[] = {
        "groups=\"a\"", "arena=\"true\" groups=\"b\"",   "soccer=\"true\"", "groups=\"a solo\"",
        "groups=\"a\"", "arena=\"true\" groups=\"b\"",   "soccer=\"true\"", "groups=\"c\"",
        "groups=\"a\"", "arena=\"true\" groups=\"b c\"",
    };
    // Single digits keep byte order equal to number order, so track ti gets index i. A "t10" would
    // sort between t1 and t2 and break the index expectations below.
    for (int i = 0; i < 10; i++)
        writeTrack(dir, "t" + std::to_string(i), track(attributes[i]));
    TrackManager::addTrackSearchDir(dir);
    loadList();
    ASSERT_EQ(10u, track_manager->getNumberOfTracks());
    ASSERT_EQ((std::vector<int>{0, 3, 4, 8}), track_manager->getTracksInGroup("a"));

    track_manager->removeTrack("t3");
    EXPECT_EQ(9u, track_manager->getNumberOfTracks());
    EXPECT_EQ(nullptr, track_manager->getTrack("t3"));
    // Group "a" was 0, 3, 4, 8. Index 3 is dropped, and the higher ones move down by one: 4
    // becomes 3 and 8 becomes 7.
    EXPECT_EQ((std::vector<int>{0, 3, 7}), track_manager->getTracksInGroup("a"));
    EXPECT_EQ((std::vector<int>{6}), track_manager->getTracksInGroup("c"));
    // The other kinds must shift too, though t3 was not one of them: arenas 1, 5, 9 become 1, 4,
    // 8, and soccer fields 2, 6 become 2, 5.
    EXPECT_EQ((std::vector<int>{1, 4, 8}), track_manager->getArenasInGroup("b"));
    EXPECT_EQ((std::vector<int>{8}), track_manager->getArenasInGroup("c"));
    EXPECT_EQ((std::vector<int>{2, 5}), track_manager->getSoccerArenasInGroup("standard"));
    // "solo" lost its only track and is gone from the names.
    EXPECT_TRUE(track_manager->getTracksInGroup("solo").empty());
    EXPECT_EQ((std::vector<std::string>{"a", "c"}), track_manager->getAllTrackGroups());
    // The parallel lists moved with the tracks.
    for (unsigned i = 0; i < track_manager->getNumberOfTracks(); i++)
    {
        const Track* t = track_manager->getTrack(i);
        // After the removal index 3 holds t4, so its folder entry must be that of t4 as well.
        EXPECT_EQ(dir + t->getIdent() + "/", track_manager->getTrackDirs()[i]);
    }
    // Every index still names a track of its group's kind.
    EXPECT_EQ((std::vector<std::string>{"t0", "t4", "t8"}), idents(track_manager->getTracksInGroup("a")));
    EXPECT_EQ((std::vector<std::string>{"t1", "t5", "t9"}), idents(track_manager->getArenasInGroup("b")));
}

TEST_F(TrackManagerTest, RemovingUnknownOrInternalTracksChangesNothing)
{
    const std::string dir = tracksDir();
    writeTrack(dir, "hub", track("internal=\"true\""));
    writeTrack(dir, "lake", track());
    TrackManager::addTrackSearchDir(dir);
    loadList();

    testing::internal::CaptureStderr();
    track_manager->removeTrack("nowhere");
    // An internal track is left in place without a message. The comparison with the whole captured
    // text below would fail if this call printed anything.
    track_manager->removeTrack("hub");
    const std::string err = testing::internal::GetCapturedStderr();
    EXPECT_EQ("[TrackManager] ERROR: There is no track named 'nowhere'!!\n", err);
    EXPECT_EQ((std::vector<std::string>{"hub", "lake"}), track_manager->getAllTrackIdentifiers());
}

TEST_F(TrackManagerTest, AddOnTracksLoadOneByOneAndRebuildingKeepsOldPointersValid)
{
    const std::string dir = tracksDir();
    writeTrack(dir, "lake", track());
    TrackManager::addTrackSearchDir(dir);
    const std::string addons = file_manager->getAddonsFile("tracks/");
    // The add-on folder is registered before any add-on is written to it, so the first load finds
    // only "lake".
    TrackManager::addTrackSearchDir(addons);
    loadList();
    const Track* old_lake = track_manager->getTrack("lake");
    ASSERT_NE(nullptr, old_lake);

    // An installation writes the folder and loads it directly.
    const std::string mesa = writeTrack(addons, "mesa", track("groups=\"addons\""));
    EXPECT_TRUE(track_manager->loadTrack(mesa));
    // A track below the add-on folder gets the prefix "addon_" in its identifier, although its
    // folder is called just "mesa".
    EXPECT_NE(nullptr, track_manager->getTrack("addon_mesa"));
    // A track loaded on its own is appended, so it takes index 1 after "lake" and no existing
    // index changes.
    EXPECT_EQ((std::vector<int>{1}), track_manager->getTracksInGroup("addons"));
    EXPECT_FALSE(track_manager->loadTrack(addons + "absent/"));

    // A second load rebuilds the list instead of adding to it: two entries, not four. This time
    // "mesa" is found by the scan of the add-on folder.
    loadList();
    EXPECT_EQ((std::vector<std::string>{"lake", "addon_mesa"}), track_manager->getAllTrackIdentifiers());
    // Comparing addresses is meaningful only because the old object still exists; freed memory
    // could be reused for the new track at the same address.
    EXPECT_NE(old_lake, track_manager->getTrack("lake"));
    // The old object is still alive for whoever kept it.
    EXPECT_EQ("lake", old_lake->getIdent());

    track_manager->removeTrack("addon_mesa");
    // The group "addons" disappears together with its last track.
    EXPECT_TRUE(track_manager->getAllTrackGroups() == std::vector<std::string>{"standard"});
}

TEST_F(TrackManagerTest, TracksMissingOnSomeClientsBecomeUnavailable)
{
    const std::string dir = tracksDir();
    for (const char* ident : {"a", "b", "c"})
        writeTrack(dir, ident, track());
    TrackManager::addTrackSearchDir(dir);
    loadList();

    testing::internal::CaptureStderr();
    // The argument lists the tracks to keep, and those not named are switched off: {"a", "c"}
    // disables "b".
    const std::vector<std::string> first = track_manager->setUnavailableTracks({"a", "c"});
    // "b" is missing from this list too, but it is already off, so only "c" is returned and
    // reported.
    const std::vector<std::string> second = track_manager->setUnavailableTracks({"a"});
    const std::string err = testing::internal::GetCapturedStderr();
    // Each call names what it switched off itself.
    EXPECT_EQ(std::vector<std::string>{"b"}, first);
    EXPECT_EQ(std::vector<std::string>{"c"}, second);
    EXPECT_TRUE(track_manager->isAvailable(0));
    EXPECT_FALSE(track_manager->isAvailable(1));
    EXPECT_FALSE(track_manager->isAvailable(2));
    // Each track is reported once, when it becomes unavailable.
    EXPECT_EQ("Track 'b' not available on all clients, disabled.\n"
              "Track 'c' not available on all clients, disabled.\n",
              err);

    // Switching back on touches only the named tracks; unknown names are ignored.
    testing::internal::CaptureStderr();
    track_manager->reEnableTracks({"c", "nowhere"});
    // The output is captured only to keep it out of the test log; its text is not checked.
    testing::internal::GetCapturedStderr();
    EXPECT_TRUE(track_manager->isAvailable(0));
    EXPECT_FALSE(track_manager->isAvailable(1));
    EXPECT_TRUE(track_manager->isAvailable(2));
}
