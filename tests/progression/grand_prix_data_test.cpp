// Tests of the grand-prix files, the grand-prix list and which races the current player may drive.
#include "progress_env.hpp"

#include "progression/game_slot.hpp"
#include "progression/grand_prix_data.hpp"

#include <gtest/gtest.h>

#include <stdexcept>
#include <string>
#include <vector>

using ProgressEnv::ProgressTest;

namespace
{
// Gives the tests a view of which grand prix the shared grand_prix_manager holds. The base fixture
// builds tracks, karts and folders and deletes the managers in TearDown, so a test only has to
// write its files first and then create the managers.
class GrandPrixTest : public ProgressTest
{
protected:
    // Reads the ids by index, so comparing the result checks both which files were accepted and
    // the order they are listed in. It needs a live grand_prix_manager.
    static std::vector<std::string> ids()
    {
        std::vector<std::string> out;
        for (unsigned int i = 0; i < grand_prix_manager->getNumberOfGrandPrix(); i++)
            out.push_back(grand_prix_manager->getGrandPrixAt(i)->getId());
        return out;
    }
};

/** Captures the log (written to standard output) and the standard error stream of `run`. */
template <typename F> std::string outputOf(F run)
{
    // Both streams are captured because a caller looks for messages without knowing which stream
    // carries them. googletest allows one active capture per stream, so `run` must not start its
    // own.
    testing::internal::CaptureStdout();
    testing::internal::CaptureStderr();
    run();
    // The result holds the log first and the error stream after it, so it says nothing about the
    // order of messages across the two.
    return testing::internal::GetCapturedStdout() + testing::internal::GetCapturedStderr();
}
} // namespace

TEST_F(GrandPrixTest, BrokenFilesAreLeftOutWithTheirMessagesAndTheRestLoadsInNameOrder)
{
    struct Row
    {
        const char* file;
        std::string text;
        std::string message; // empty: loads
    };
    // b_good is written before a_empty, so the expected list shows sorting by name. notes.txt has
    // the same kind of content as a_empty, so only its file name can keep it out.
    const Row rows[] = {
        {"b_good.grandprix",
         "<quavaro_grand_prix name=\"B\"><track id=\"alpha\" laps=\"2\"/><track id=\"beta\" laps=\"1\" reverse=\"true\"/>"
         "</quavaro_grand_prix>",
         ""},
        {"a_empty.grandprix", "<quavaro_grand_prix name=\"Nothing\"/>", ""},
        {"c_root.grandprix", "<grand_prix name=\"C\"/>",
         "Error while trying to read grandprix file 'grandprix/c_root.grandprix' : Root node has an unexpected name"},
        {"d_name.grandprix", "<quavaro_grand_prix><track id=\"alpha\" laps=\"2\"/></quavaro_grand_prix>",
         "Error while trying to read grandprix file 'grandprix/d_name.grandprix' : missing 'name' attribute"},
        {"e_no_id.grandprix", "<quavaro_grand_prix name=\"E\"><track laps=\"2\"/></quavaro_grand_prix>",
         "<track> tag does not have idi and laps reverse attributes."},
        {"f_no_laps.grandprix", "<quavaro_grand_prix name=\"F\"><track id=\"alpha\"/></quavaro_grand_prix>",
         "<track> tag does not have idi and laps reverse attributes."},
        {"g_child.grandprix", "<quavaro_grand_prix name=\"G\"><race id=\"alpha\" laps=\"2\"/></quavaro_grand_prix>",
         "Unknown node in Grand Prix XML file : race"},
        {"h_broken.grandprix", "<quavaro_grand_prix name=\"H\"><track id=", "Error while trying to read grandprix"},
        {"i_missing_track.grandprix",
         "<quavaro_grand_prix name=\"Lost Cup\"><track id=\"alpha\" laps=\"1\"/><track id=\"gamma\" laps=\"1\"/>"
         "</quavaro_grand_prix>",
         "Grand Prix 'Lost Cup': Track 'gamma' does not exist!"},
        {"notes.txt", "<quavaro_grand_prix name=\"Text\"/>", ""},
    };
    for (const Row& row : rows)
        write(std::string("grandprix/") + row.file, row.text);
    // Construction and the consistency check run inside one capture. A file naming an unknown
    // track can still be read, as the next test shows with gamma, so i_missing_track is dropped by
    // checkConsistency() and not by parsing.
    const std::string out = outputOf(
        []
        {
            grand_prix_manager = new GrandPrixManager();
            grand_prix_manager->checkConsistency();
        });
    for (const Row& row : rows)
    {
        // An empty message only skips the log check; the list of ids below decides whether the
        // file loaded.
        if (row.message.empty())
            continue;
        SCOPED_TRACE(row.file);
        EXPECT_NE(std::string::npos, out.find(row.message)) << out;
    }
    EXPECT_NE(std::string::npos, out.find("Ignoring GP grandprix/g_child.grandprix")) << out;
    EXPECT_NE(std::string::npos, out.find("Ignoring GP grandprix/c_root.grandprix ( File contents are incomplete or corrupt )"))
        << out;
    EXPECT_NE(std::string::npos, out.find("This Grand Prix will not be available.")) << out;
    // The whole list is compared, so a broken file that slipped through fails here even if its
    // message was logged.
    EXPECT_EQ((std::vector<std::string>{"a_empty", "b_good"}), ids());
    EXPECT_EQ(nullptr, grand_prix_manager->getGrandPrix("i_missing_track"));
    // Ids are matched with case: b_good exists, B_GOOD does not.
    EXPECT_EQ(nullptr, grand_prix_manager->getGrandPrix("B_GOOD"));

    const GrandPrixData* good = grand_prix_manager->getGrandPrix("b_good");
    // A fatal check, because the lines below dereference the pointer.
    ASSERT_NE(nullptr, good);
    EXPECT_EQ("grandprix/b_good.grandprix", good->getFilename());
    EXPECT_EQ(L"B", std::wstring(good->getName().c_str()));
    EXPECT_EQ((std::vector<std::string>{"alpha", "beta"}), good->getTrackNames());
    // "beta" cannot be driven in reverse: its race is driven forwards.
    EXPECT_EQ((std::vector<int>{2, 1}), good->getLaps());
    EXPECT_EQ((std::vector<bool>{false, false}), good->getReverse());
    const GrandPrixData* empty = grand_prix_manager->getGrandPrix("a_empty");
    EXPECT_TRUE(empty->getTrackNames().empty());
    // A grand prix without tracks has none that could be missing, so it counts as consistent and
    // stays in the list.
    EXPECT_TRUE(empty->checkConsistency(false));
}

// Builds GrandPrixData directly, without a manager, so the values are seen before any consistency
// check.
TEST_F(GrandPrixTest, ReverseIsKeptOnlyWhereTheTrackAllowsIt)
{
    write("grandprix/r.grandprix",
          "<quavaro_grand_prix name=\"R\"><track id=\"alpha\" laps=\"1\" reverse=\"true\"/>"
          "<track id=\"beta\" laps=\"2\" reverse=\"true\"/><track id=\"alpha\" laps=\"3\"/>"
          "<track id=\"gamma\" laps=\"4\" reverse=\"true\"/></quavaro_grand_prix>");
    const GrandPrixData gp("grandprix/r.grandprix");
    // In file order: alpha asks for reverse and allows it, beta asks but does not allow it, the
    // second alpha does not ask, and gamma is no known track, so its flag stays as written.
    EXPECT_EQ((std::vector<bool>{true, false, false, true}), gp.getAllReverse());
    EXPECT_EQ((std::vector<int>{1, 2, 3, 4}), gp.getAllLaps());
    // The id is the file name without folder and extension.
    EXPECT_EQ("r", gp.getId());
    EXPECT_THROW(GrandPrixData("grandprix/none.grandprix"), std::logic_error);
}

TEST_F(GrandPrixTest, TheFinalTrackIsLeftOutWhileTheCurrentPlayerHasItLocked)
{
    // The reward makes emberhold locked for each player until that player solves opener, which
    // needs no trophies.
    write("challenges/opener.challenge", ProgressEnv::singleRace("alpha", 0, "<unlock track=\"emberhold\"/>"));
    // emberhold stands in the middle, so leaving it out must also drop the second laps and reverse
    // values; cutting the end off those lists would give laps 1, 2 instead of 1, 3.
    write("grandprix/final.grandprix",
          "<quavaro_grand_prix name=\"Final\"><track id=\"alpha\" laps=\"1\"/>"
          "<track id=\"emberhold\" laps=\"2\" reverse=\"true\"/><track id=\"beta\" laps=\"3\"/></quavaro_grand_prix>");
    write("grandprix/plain.grandprix",
          "<quavaro_grand_prix name=\"Plain\"><track id=\"beta\" laps=\"1\"/><track id=\"alpha\" laps=\"2\"/>"
          "</quavaro_grand_prix>");
    // Profiles come before startManagers(), because the unlock manager makes a slot for each
    // profile it finds when it starts.
    const std::string ann = addPlayer(L"Ann");
    const std::string bob = addPlayer(L"Bob");
    startManagers();
    const GrandPrixData* final_gp = grand_prix_manager->getGrandPrix("final");
    const GrandPrixData* plain = grand_prix_manager->getGrandPrix("plain");
    ASSERT_NE(nullptr, final_gp);
    ASSERT_NE(nullptr, plain);
    GameSlot* bobs = unlock_manager->getGameSlot(bob);
    // Only Bob solves opener, so the two slots differ in nothing but this lock.
    bobs->unlockFeature(bobs->getChallenge("opener"), RaceManager::DIFFICULTY_EASY, false);

    struct Row
    {
        std::string player; // current slot; empty for none
        std::vector<std::string> tracks;
        std::vector<int> laps;
        std::vector<bool> reverse;
    };
    const Row rows[] = {
        {ann, {"alpha", "beta"}, {1, 3}, {false, false}},
        {bob, {"alpha", "emberhold", "beta"}, {1, 2, 3}, {false, true, false}},
        // No player chosen yet: nothing keeps the track locked.
        {"", {"alpha", "emberhold", "beta"}, {1, 2, 3}, {false, true, false}},
    };
    for (const Row& row : rows)
    {
        SCOPED_TRACE(row.player);
        // The same GrandPrixData object is asked again under another slot, so its lists must
        // follow the current slot and not the one at loading time.
        unlock_manager->setCurrentGameSlotId(row.player);
        EXPECT_EQ(row.tracks, final_gp->getTrackNames());
        // A second call rebuilds the same list.
        EXPECT_EQ(row.tracks, final_gp->getTrackNames());
        // The old value must be replaced, not appended to: for Ann the result has to be 1, 3 and
        // not 99, 1, 3.
        std::vector<int> laps = {99};
        final_gp->getLaps(&laps);
        EXPECT_EQ(row.laps, laps);
        // Four old values, more than the grand prix has tracks, show that leftovers at the end are
        // removed too.
        std::vector<bool> reverse = {true, true, true, true};
        final_gp->getReverse(&reverse);
        EXPECT_EQ(row.reverse, reverse);
        // Three tracks means emberhold is in the list, so availability must agree with the list
        // for each row.
        EXPECT_EQ(row.tracks.size() == 3, final_gp->isTrackAvailable("emberhold"));
        EXPECT_TRUE(final_gp->isTrackAvailable("unknown"));
        // A grand prix without the final track is the same for everybody.
        EXPECT_EQ((std::vector<std::string>{"beta", "alpha"}), plain->getTrackNames());
    }

    // The race manager drives only the available races.
    unlock_manager->setCurrentGameSlotId(ann);
    // The base fixture does not delete race_manager, so this test has to do it at its end.
    race_manager = new RaceManager();
    race_manager->setWorldFactory(RaceManager::MINOR_MODE_NORMAL_RACE, nullptr);
    race_manager->setGrandPrix(*final_gp);
    race_manager->setMajorMode(RaceManager::MAJOR_MODE_GRAND_PRIX);
    race_manager->setNumKarts(0);
    // Wrapped only to keep the start-up messages out of the test output; the returned text is
    // dropped.
    outputOf([] { race_manager->startNew(false); });
    EXPECT_EQ((std::vector<std::string>{"alpha", "beta"}), race_manager->getTracks());
    // This is the lap count of alpha, the first race.
    EXPECT_EQ(1, race_manager->getNumLaps());
    delete race_manager;
    race_manager = nullptr;
}
