// Tests of the track screen's rules: the tracks listed per mode, the random-track queue, the grand
// prix's pictures and the remembered selection.
#include "states_screens/track_selection_rules.hpp"

#include "race/race_manager.hpp"

#include <gtest/gtest.h>

#include <algorithm>
#include <cstdlib>

using namespace TrackSelectionRules;

namespace
{
std::vector<TrackEntry> sampleTracks()
{
    std::vector<TrackEntry> t(6);
    t[0].id = "jungle";
    t[0].has_eggs = true;
    t[1].id = "stone_ring";
    t[1].arena = true;
    t[1].has_eggs = true;
    t[2].id = "meadow";
    t[2].locked = true;
    t[2].has_eggs = true;
    t[3].id = "soccer_field";
    t[3].soccer = true;
    t[4].id = "overworld";
    t[4].internal = true;
    t[4].has_eggs = true;
    t[5].id = "seaside";
    return t;
}

std::vector<std::string> codes(const std::vector<TrackItem>& items)
{
    std::vector<std::string> out;
    for (const TrackItem& i : items)
        out.push_back(i.code);
    return out;
}
} // namespace

TEST(TrackSelectionRules, TracksListedPerMode)
{
    struct Case
    {
        int mode;
        std::vector<std::string> items;
        std::vector<std::string> queue;
    };
    const Case cases[] = {
        {RaceManager::MINOR_MODE_NORMAL_RACE, {"jungle", "locked", "seaside", "random_track"}, {"jungle", "seaside"}},
        {RaceManager::MINOR_MODE_FOLLOW_LEADER, {"jungle", "locked", "seaside", "random_track"}, {"jungle", "seaside"}},
        // Egg hunts list only tracks with eggs, still never arenas or internal tracks.
        {RaceManager::MINOR_MODE_EASTER_EGG, {"jungle", "locked", "random_track"}, {"jungle"}},
    };
    const std::vector<TrackEntry> tracks = sampleTracks();
    for (const Case& c : cases)
    {
        std::vector<std::string> queue;
        const std::vector<TrackItem> items = trackItems(tracks, c.mode, &queue);
        EXPECT_EQ(c.items, codes(items)) << "mode " << c.mode;
        EXPECT_EQ(c.queue, queue) << "mode " << c.mode;
        EXPECT_EQ(-1, items.back().entry);
    }
    // The locked item keeps the index of its track, for its picture.
    std::vector<std::string> queue;
    EXPECT_EQ(2, trackItems(tracks, RaceManager::MINOR_MODE_NORMAL_RACE, &queue)[1].entry);
}

TEST(TrackSelectionRules, RandomQueueVisitsEveryTrackOnceThenRepeats)
{
    const std::vector<std::string> ids = {"a", "b", "c", "d", "e"};
    for (unsigned seed : {1u, 7u, 12345u})
    {
        srand(seed);
        RandomTrackQueue q;
        q.rebuild(ids, [] { return rand(); });
        std::vector<std::string> picked;
        for (size_t i = 0; i < ids.size(); i++)
            picked.push_back(q.next());
        std::vector<std::string> sorted = picked;
        std::sort(sorted.begin(), sorted.end());
        EXPECT_EQ(ids, sorted) << "seed " << seed << ": each track exactly once";
        EXPECT_EQ(picked[0], q.next()) << "seed " << seed << ": the sixth pick repeats the first";
        EXPECT_EQ(picked[1], q.next());
    }
    RandomTrackQueue empty;
    empty.rebuild({}, [] { return rand(); });
    EXPECT_TRUE(empty.empty());
    EXPECT_EQ("", empty.next());
}

TEST(TrackSelectionRules, ShuffleSwapsEachElementWithADrawnEarlierOne)
{
    // rand() % (i + 1) with a source that always returns 0 moves every later element to the front
    // in turn: a b c d -> b a c d -> c a b d -> d a b c.
    RandomTrackQueue q;
    q.rebuild({"a", "b", "c", "d"}, [] { return 0; });
    EXPECT_EQ((std::deque<std::string>{"d", "a", "b", "c"}), q.ids());
    // A source equal to i keeps the order.
    int i = 1;
    q.rebuild({"a", "b", "c", "d"}, [&i] { return i++; });
    EXPECT_EQ((std::deque<std::string>{"a", "b", "c", "d"}), q.ids());
}

TEST(TrackSelectionRules, GrandPrixPicturesSkipMissingTracks)
{
    auto screenshot = [](const std::string& id) {
        return id == "gone" ? std::string() : "/data/tracks/" + id + "/screenshot.png";
    };
    testing::internal::CaptureStderr();
    EXPECT_EQ((std::vector<std::string>{"/data/tracks/jungle/screenshot.png"}),
              grandPrixImages({"gone", "jungle"}, screenshot, "cup"));
    EXPECT_EQ((std::vector<std::string>{"gui/main_help.png"}), grandPrixImages({"gone"}, screenshot, "empty"));
    const std::string err = testing::internal::GetCapturedStderr();
    EXPECT_NE(std::string::npos, err.find("Grand Prix 'cup' refers to track 'gone', which does not exist."));
    EXPECT_NE(std::string::npos, err.find("Grand Prix 'empty' does not contain any valid track."));
}

TEST(TrackSelectionRules, RememberedTrackOrTheFirstItem)
{
    std::vector<std::string> queue;
    const std::vector<TrackItem> items = trackItems(sampleTracks(), RaceManager::MINOR_MODE_NORMAL_RACE, &queue);
    EXPECT_EQ(2, rememberedItemIndex(items, "seaside"));
    EXPECT_EQ(3, rememberedItemIndex(items, "random_track"));
    EXPECT_EQ(1, rememberedItemIndex(items, "locked")) << "the first locked item";
    EXPECT_EQ(0, rememberedItemIndex(items, "uninstalled"));
    EXPECT_EQ(-1, rememberedItemIndex({}, "jungle"));
}
