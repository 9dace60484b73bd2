// Tests of the kart registry in temporary kart folders: loading order and ids, groups,
// availability, removal with renumbering, the computer drivers' random karts, and broken kart
// folders that are skipped while the others load.
#include "karts/kart_properties_manager.hpp"

#include "config/qvr_config.hpp"
#include "config/user_config.hpp"
#include "graphics/irr_driver.hpp"
#include "graphics/material_manager.hpp"
#include "io/file_manager.hpp"
#include "karts/constants_env.hpp"
#include "karts/kart_fixture.hpp"
#include "karts/kart_model.hpp"
#include "karts/kart_properties.hpp"
#include "network/remote_kart_info.hpp"
#include "progression/challenge_data.hpp"
#include "progression/unlock_manager.hpp"
#include "config/player_profile.hpp"

#include <gtest/gtest.h>

#include <algorithm>
#include <cstdlib>
#include <ctime>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <memory>
#include <set>
#include <string>
#include <vector>

namespace
{
/** A challenge that gives one kart. */
class KartReward : public ChallengeData
{
public:
    // Ties the kart's ident to a challenge as its reward. Once the challenge is added to the
    // unlock manager and the current player has not solved it, testAndSetKart refuses that kart.
    explicit KartReward(const std::string& kart)
    {
        m_id = "reward";
        m_version = 2;
        m_features.push_back({kart, irr::core::stringw(), REWARD_KART});
    }
};
} // namespace

// Gives each test its own kart folder below m_tmp and a fresh set of managers. A test first writes
// karts with kart(), then calls loadAll(), and from there checks the global
// kart_properties_manager. Karts written after loadAll() stay unknown until loadKart or
// reLoadAllKarts picks them up.
class KartPropertiesManagerTest : public ConstantsEnv::ManagersTest
{
protected:
    // The base class and the shipped data come first, and the material manager exists before the
    // kart manager, because loading a kart reads its materials.
    void SetUp() override
    {
        ConstantsEnv::ManagersTest::SetUp();
        loadShipped();
        material_manager = new MaterialManager();
        kart_properties_manager = new KartPropertiesManager();
        // The search path is shared by every manager: each test starts from an empty one.
        kart_properties_manager->unloadAllKarts();
        // The last used group is a global setting that the random kart tests overwrite, so the
        // value found here is kept and put back in TearDown.
        m_group = UserConfigParams::m_last_used_kart_group;
    }

    // Takes things down in the reverse order of SetUp: the karts go while the material manager
    // still exists, and the base class goes last.
    void TearDown() override
    {
        UserConfigParams::m_last_used_kart_group = m_group;
        // Unloading also empties the static search path. Deleting the manager alone would not be
        // enough, since the path is shared and would still name this test's temporary folder.
        kart_properties_manager->unloadAllKarts();
        delete kart_properties_manager;
        kart_properties_manager = nullptr;
        // The availability test creates an unlock manager. For tests that create none the pointer
        // is null and the delete has no effect.
        delete unlock_manager;
        unlock_manager = nullptr;
        delete material_manager;
        material_manager = nullptr;
        ConstantsEnv::ManagersTest::TearDown();
    }

    /** Writes a loadable kart <tmp>/karts/<folder> of the given groups. */
    void kart(const std::string& folder, const std::string& groups = "standard",
              const std::string& inner = "")
    {
        // The folder name is passed on as the kart's name too. The ident the tests look up comes
        // from the folder, which is why two folders called "twin" share one ident while their
        // names differ. The inner text holds the elements placed inside the kart's root element.
        KartFixture::writeKart(karts() + folder, inner, KartFixture::rootAttributes(folder, groups));
    }

    // Ends in a slash because callers append folder names directly.
    std::string karts() const { return m_tmp.str() + "karts/"; }

    /** Loads every kart below <tmp>/karts/. */
    void loadAll()
    {
        // Adds to the static search path, so a second call within one test would register the
        // folder again. Use loadKart or reLoadAllKarts for karts written later.
        KartPropertiesManager::addKartSearchDir(karts());
        kart_properties_manager->loadAllKarts(false);
    }

    // Walks the ids from 0 upwards, so the position of an ident in the result is the kart's id.
    // Comparing the whole list therefore checks numbering as well as content.
    std::vector<std::string> idents() const
    {
        std::vector<std::string> out;
        for (unsigned int i = 0; i < kart_properties_manager->getNumberOfKarts(); i++)
            out.push_back(kart_properties_manager->getKartById(i)->getIdent());
        return out;
    }

    std::string m_group;
};

TEST_F(KartPropertiesManagerTest, KartsAreNumberedInNameOrder)
{
    // Written out of alphabetical order on purpose, so that the expected order cannot come from
    // the order of creation.
    kart("cobra");
    kart("alder");
    kart("birch");
    // A folder without a kart file gets no id and leaves no gap: the three karts still have ids 0
    // to 2.
    std::filesystem::create_directories(karts() + "empty");
    loadAll();
    EXPECT_EQ((std::vector<std::string>{"alder", "birch", "cobra"}), idents());
    EXPECT_EQ((std::vector<std::string>{karts() + "alder", karts() + "birch", karts() + "cobra"}),
              kart_properties_manager->getAllKartDirs());
    EXPECT_EQ(1, kart_properties_manager->getKartId("birch"));
    EXPECT_EQ("birch", kart_properties_manager->getKart("birch")->getIdent());
    EXPECT_EQ(nullptr, kart_properties_manager->getKart("nobody"));
    // With ids 0 to 2 in use, 3 and -1 lie just outside the range at either end, and both give
    // null.
    EXPECT_EQ(nullptr, kart_properties_manager->getKartById(3));
    EXPECT_EQ(nullptr, kart_properties_manager->getKartById(-1));
    // Unknown idents are treated differently by the two lookups: getKart returns null, while
    // getKartId and selectKartName throw. Callers of the latter two must know that the kart exists
    // or catch the exception.
    EXPECT_THROW(kart_properties_manager->getKartId("nobody"), std::runtime_error);
    EXPECT_THROW(kart_properties_manager->selectKartName("nobody"), std::runtime_error);
    // Every kart has its master model with meshes.
    EXPECT_NE(nullptr, kart_properties_manager->getKartById(0)->getMasterKartModel()->getMesh());
}

TEST_F(KartPropertiesManagerTest, SearchFolderThatIsItselfAKart)
{
    kart("solo");
    // A kart nested in another kart's folder. When the search folder is itself a kart, it is
    // loaded and its subfolders are not searched, so "inner" must not show up.
    kart("solo/inner");
    KartPropertiesManager::addKartSearchDir(karts() + "solo/");
    kart_properties_manager->loadAllKarts(true);
    EXPECT_EQ((std::vector<std::string>{"solo"}), idents());
    EXPECT_EQ(karts() + "solo/", kart_properties_manager->getKartById(0)->getKartDir());
}

TEST_F(KartPropertiesManagerTest, SameIdentTwiceFindsTheLowerId)
{
    kart("twin");
    // Same folder name, hence same ident, but a different display name. The name is what tells the
    // two karts apart below.
    KartFixture::writeKart(m_tmp.str() + "more/twin", "", KartFixture::rootAttributes("Second"));
    KartPropertiesManager::addKartSearchDir(karts());
    KartPropertiesManager::addKartSearchDir(m_tmp.str() + "more/");
    kart_properties_manager->loadAllKarts(false);
    // Both karts are loaded and numbered; the duplicate is not dropped. Lookups by ident stop at
    // id 0, from the search folder added first, so the second is reached by its id.
    ASSERT_EQ(2u, kart_properties_manager->getNumberOfKarts());
    EXPECT_EQ(0, kart_properties_manager->getKartId("twin"));
    EXPECT_EQ("twin", kart_properties_manager->getKart("twin")->getName());
}

TEST_F(KartPropertiesManagerTest, GroupsInFirstNamedOrderAndAll)
{
    kart("a", "standard");
    // Names "racers" before "standard", yet "standard" stays first in the group list because kart
    // "a" has already introduced it.
    kart("b", "racers standard");
    kart("c", "racers");
    loadAll();
    EXPECT_EQ((std::vector<std::string>{"standard", "racers"}), kart_properties_manager->getAllGroups());
    EXPECT_EQ((std::vector<int>{0, 1}), kart_properties_manager->getKartsInGroup("standard"));
    EXPECT_EQ((std::vector<int>{1, 2}), kart_properties_manager->getKartsInGroup("racers"));
    // "all" works as a group for lookups although getAllGroups does not list it.
    EXPECT_EQ((std::vector<int>{0, 1, 2}), kart_properties_manager->getKartsInGroup("all"));
    EXPECT_TRUE(kart_properties_manager->getKartsInGroup("nobody").empty());
    // The second argument is a position within the group, not a kart id. "racers" holds ids 1 and
    // 2, so position 1 gives id 2; position 2 in "standard" is past its end and gives -1.
    EXPECT_EQ(1, kart_properties_manager->getKartByGroup("standard", 1));
    EXPECT_EQ(-1, kart_properties_manager->getKartByGroup("standard", 2));
    EXPECT_EQ(2, kart_properties_manager->getKartByGroup("racers", 1));

    // A group asked for before any kart named it still joins the group names later.
    EXPECT_TRUE(kart_properties_manager->getKartsInGroup("late").empty());
    kart("d", "late");
    // Loading a single kart appends it: "d" gets id 3, and the ids handed out before stay as they
    // are.
    ASSERT_TRUE(kart_properties_manager->loadKart(karts() + "d"));
    EXPECT_EQ((std::vector<std::string>{"standard", "racers", "late"}),
              kart_properties_manager->getAllGroups());
    EXPECT_EQ((std::vector<int>{3}), kart_properties_manager->getKartsInGroup("late"));
}

TEST_F(KartPropertiesManagerTest, AvailabilitySelectionLocksAndOtherMachines)
{
    kart("a");
    kart("b");
    kart("c");
    kart("d");
    loadAll();
    // The first call succeeds and selects the kart; from then on it counts as unavailable, so the
    // repeated call fails.
    EXPECT_TRUE(kart_properties_manager->testAndSetKart(3));
    EXPECT_FALSE(kart_properties_manager->kartAvailable(3));
    EXPECT_FALSE(kart_properties_manager->testAndSetKart(3));
    // Four karts have ids 0 to 3. An id out of range is answered with false here, not with an
    // exception.
    EXPECT_FALSE(kart_properties_manager->testAndSetKart(4));
    EXPECT_FALSE(kart_properties_manager->kartAvailable(-1));
    kart_properties_manager->selectKartName("a");
    EXPECT_FALSE(kart_properties_manager->kartAvailable(0));

    // The current player has not won kart "b" yet.
    new UnlockManager();
    // The profile lives on this test's stack while the global list stores its address. It is in
    // the list while the slots are created, and must be removed before the function ends or the
    // list would keep a dangling pointer.
    PlayerProfile player(L"Ann");
    UserConfigParams::m_all_players.push_back(&player);
    unlock_manager->createSlotsIfNeeded();
    unlock_manager->setCurrentGameSlotId(player.getUniqueId());
    unlock_manager->addChallenge(std::make_unique<KartReward>("b"));
    UserConfigParams::m_all_players.remove(&player);
    // Kart 1 is neither selected nor disabled at this point, so the unsolved challenge is what
    // makes the call fail.
    EXPECT_FALSE(kart_properties_manager->testAndSetKart(1));

    testing::internal::CaptureStdout();
    // The argument lists the karts the other machines have. Karts missing from it are switched
    // off, and the return value names those switched off by this call.
    const std::vector<std::string> disabled = kart_properties_manager->setUnavailableKarts({"a", "b", "d"});
    const std::string out = testing::internal::GetCapturedStdout();
    EXPECT_NE(std::string::npos, out.find("Kart 'c' not available on all clients, disabled.")) << out;
    EXPECT_EQ(std::vector<std::string>{"c"}, disabled);
    EXPECT_FALSE(kart_properties_manager->kartAvailable(2));
    // "a" and "d" are selected and "b" is locked, yet all three are listed. The list follows the
    // flags that setUnavailableKarts changes, not selection or locks, so an ident from it may
    // still be refused by testAndSetKart.
    EXPECT_EQ((std::vector<std::string>{"a", "b", "d"}), kart_properties_manager->getAllAvailableKarts());
    // A kart already off is not named again.
    EXPECT_EQ(std::vector<std::string>{"d"}, kart_properties_manager->setUnavailableKarts({"a", "b"}));

    // Back on: only the named karts; an unknown ident is ignored, and a locked kart stays locked.
    testing::internal::CaptureStdout();
    // "c" comes back, "zz" matches no kart and "b" was on already. "d" is not named and stays off,
    // which is why it is absent from the next list.
    kart_properties_manager->reEnableKarts({"c", "zz", "b"});
    testing::internal::GetCapturedStdout();
    EXPECT_EQ((std::vector<std::string>{"a", "b", "c"}), kart_properties_manager->getAllAvailableKarts());
    EXPECT_TRUE(kart_properties_manager->kartAvailable(2));
    EXPECT_FALSE(kart_properties_manager->testAndSetKart(1));
}

// One removal and the state expected after it. The ids in the group lists are the new ones,
// counted after the karts behind the removed one have moved down.
struct RemoveCase
{
    const char* name;
    const char* removed;
    // Expected idents in id order; the test also derives the expected folders and available karts
    // from this list.
    std::vector<std::string> idents;
    std::vector<std::string> group_names;
    std::vector<int> standard, racers;
};

// GoogleTest calls this overload to show the parameter in its messages, so a failure names the
// case.
void PrintTo(const RemoveCase& c, std::ostream* os)
{
    *os << c.name;
}

class KartRemovalTest : public KartPropertiesManagerTest, public testing::WithParamInterface<RemoveCase>
{
};

// Sets up five karts with overlapping groups, one disabled and one selected, removes the kart of
// the case and compares each list the manager keeps. These lists run parallel by id, so one that
// is not shifted would point at the wrong kart.
TEST_P(KartRemovalTest, RenumbersEveryList)
{
    // Ids 0..4; "c" (id 2) alone names the group "solo".
    kart("a", "standard");
    kart("b", "racers");
    kart("c", "solo standard");
    kart("d", "standard racers");
    kart("e", "racers");
    loadAll();
    // "e" is left out and so becomes disabled. It has the highest id, so its flag has to move down
    // when an earlier kart is removed.
    kart_properties_manager->setUnavailableKarts({"a", "b", "c", "d"});
    // Selects id 0. Where "a" survives the removal, the final check on kart 0 passes because
    // removing a kart clears the selection.
    kart_properties_manager->selectKartName("a");

    const RemoveCase& c = GetParam();
    kart_properties_manager->removeKart(c.removed);
    EXPECT_EQ(c.idents, idents());
    std::vector<std::string> dirs;
    for (const std::string& ident : c.idents)
        dirs.push_back(karts() + ident);
    EXPECT_EQ(dirs, kart_properties_manager->getAllKartDirs());
    // Group names keep their order when karts go. Without "a" the first kart is "b", which names
    // "racers", but "standard" stays in front. A name disappears with its last kart, as "solo"
    // does with "c".
    EXPECT_EQ(c.group_names, kart_properties_manager->getAllGroups());
    EXPECT_EQ(c.standard, kart_properties_manager->getKartsInGroup("standard"));
    EXPECT_EQ(c.racers, kart_properties_manager->getKartsInGroup("racers"));
    // The availability flags moved with their karts ("e" stays disabled), the selection is empty.
    std::vector<std::string> available = c.idents;
    // In the "Last" case "e" is already gone and this erases nothing.
    available.erase(std::remove(available.begin(), available.end(), "e"), available.end());
    EXPECT_EQ(available, kart_properties_manager->getAllAvailableKarts());
    EXPECT_TRUE(kart_properties_manager->kartAvailable(0));
}

// Traced for "Middle": before removal "standard" holds 0, 2, 3 and "racers" holds 1, 3, 4. Taking
// out id 2 drops it from "standard" and lowers 3 to 2 and 4 to 3, which leaves 0, 2 and 1, 2, 3.
INSTANTIATE_TEST_SUITE_P(
    Removal, KartRemovalTest,
    testing::Values(
        RemoveCase{"Middle", "c", {"a", "b", "d", "e"}, {"standard", "racers"}, {0, 2}, {1, 2, 3}},
        RemoveCase{"First", "a", {"b", "c", "d", "e"}, {"standard", "racers", "solo"}, {1, 2}, {0, 2, 3}},
        RemoveCase{"Last", "e", {"a", "b", "c", "d"}, {"standard", "racers", "solo"}, {0, 2, 3}, {1, 3}}),
    [](const testing::TestParamInfo<RemoveCase>& info) { return std::string(info.param.name); });

TEST_F(KartPropertiesManagerTest, RemovingAnUnknownKartChangesNothing)
{
    kart("a");
    loadAll();
    // The exception comes before anything is altered, so the list is still whole afterwards.
    EXPECT_THROW(kart_properties_manager->removeKart("zz"), std::runtime_error);
    EXPECT_EQ((std::vector<std::string>{"a"}), idents());
}

TEST_F(KartPropertiesManagerTest, RandomKartsForTheComputerDrivers)
{
    const unsigned int seed = (unsigned int)std::time(nullptr);
    // The seed changes from run to run, and the trace prints it with a failure so that the same
    // draw can be repeated. The checks must therefore hold for any order of the karts.
    std::srand(seed);
    SCOPED_TRACE("seed " + std::to_string(seed));
    kart("a", "standard");
    kart("b", "standard");
    kart("c", "standard");
    kart("d", "standard");
    // Belongs to another group than the one chosen below and so must not be drawn.
    kart("x", "other");
    loadAll();
    UserConfigParams::m_last_used_kart_group = "standard";

    // The list is both input and output: idents already in it count as taken, and new ones are
    // appended behind them.
    std::vector<std::string> ai = {"b"};
    kart_properties_manager->getRandomKartList(0, {RemoteKartInfo("a")}, &ai);
    EXPECT_EQ(1u, ai.size());

    // The player has "a", an AI already has "b": "c" and "d" are free. Five more: both in random
    // order, then the queue refills with the same two.
    kart_properties_manager->getRandomKartList(5, {RemoteKartInfo("a")}, &ai);
    // One ident was there before and five are added. Positions 1 and 2 are the first round, 3 and
    // 4 the second, and 5 starts a third. Sets are compared because the order within a round is
    // random.
    ASSERT_EQ(6u, ai.size());
    EXPECT_EQ((std::set<std::string>{"c", "d"}), std::set<std::string>(ai.begin() + 1, ai.begin() + 3));
    EXPECT_EQ((std::set<std::string>{"c", "d"}), std::set<std::string>(ai.begin() + 3, ai.begin() + 5));
    EXPECT_TRUE(ai[5] == "c" || ai[5] == "d");

    // Every kart of the group is taken: the whole group is offered again.
    std::vector<std::string> full = {"a", "b", "c", "d"};
    kart_properties_manager->getRandomKartList(2, {}, &full);
    ASSERT_EQ(6u, full.size());
    // Two karts drawn from one round of the refilled queue cannot be the same, even though both
    // repeat idents already in the list.
    EXPECT_NE(full[4], full[5]);

    // An unknown player kart is reported and skipped.
    testing::internal::CaptureStderr();
    std::vector<std::string> more;
    kart_properties_manager->getRandomKartList(1, {RemoteKartInfo("ghost")}, &more);
    const std::string err = testing::internal::GetCapturedStderr();
    EXPECT_NE(std::string::npos, err.find("getRandomKartList : WARNING, can't find kart 'ghost'")) << err;
    // The unknown ident does not use up a place: the requested kart is still delivered.
    EXPECT_EQ(1u, more.size());
}

TEST_F(KartPropertiesManagerTest, RandomKartsEndForAnEmptyGroupAndWithoutKarts)
{
    UserConfigParams::m_last_used_kart_group = "nobody";
    std::vector<std::string> ai;
    // With no karts loaded there is nothing to refill the queue from. The call has to return short
    // of the requested three instead of trying forever.
    kart_properties_manager->getRandomKartList(3, {}, &ai);
    EXPECT_TRUE(ai.empty());

    kart("a", "standard");
    kart("b", "standard");
    loadAll();
    // A group no kart names falls back to all karts.
    kart_properties_manager->getRandomKartList(2, {}, &ai);
    // Two karts exist and two were asked for, so each appears once; the set hides the random
    // order.
    EXPECT_EQ((std::set<std::string>{"a", "b"}), std::set<std::string>(ai.begin(), ai.end()));
}

TEST_F(KartPropertiesManagerTest, UnloadEmptiesTheSearchPathReloadKeepsIt)
{
    kart("a");
    loadAll();
    kart_properties_manager->selectKartName("a");
    // Written after the first load, so it can appear in the list only if the reload scans the
    // search folders again.
    kart("b");
    kart_properties_manager->reLoadAllKarts();
    EXPECT_EQ((std::vector<std::string>{"a", "b"}), idents());
    // Kart "a" was selected before the reload; being available again shows that reloading clears
    // the selection.
    EXPECT_TRUE(kart_properties_manager->kartAvailable(0));
    // Still one entry: the reload uses the path as it is and does not add the folder a second
    // time.
    EXPECT_EQ(1u, KartPropertiesManager::getKartSearchPath().size());

    kart_properties_manager->unloadAllKarts();
    EXPECT_EQ(0u, kart_properties_manager->getNumberOfKarts());
    EXPECT_TRUE(kart_properties_manager->getAllGroups().empty());
    EXPECT_TRUE(KartPropertiesManager::getKartSearchPath().empty());
}

TEST_F(KartPropertiesManagerTest, HatForEveryKart)
{
    kart("a");
    kart("b");
    loadAll();
    kart_properties_manager->setHatMeshName("hat.b3d");
    EXPECT_EQ("hat.b3d", kart_properties_manager->getKartById(0)->getMasterKartModel()->getHatMeshName());
    EXPECT_EQ("hat.b3d", kart_properties_manager->getKartById(1)->getMasterKartModel()->getHatMeshName());
}

TEST_F(KartPropertiesManagerTest, KartFolderWithoutAMaterialsFileLoads)
{
    // A downloaded kart may ship no materials file: its textures simply get no special flags.
    kart("a_plain");
    // The fixture writes this file for each kart, so it has to be taken away again.
    std::filesystem::remove(karts() + "a_plain/materials.xml");
    kart("b_good");
    testing::internal::CaptureStderr();
    loadAll();
    const std::string err = testing::internal::GetCapturedStderr();

    ASSERT_EQ((std::vector<std::string>{"a_plain", "b_good"}), idents()) << err;
    const KartProperties* plain = kart_properties_manager->getKart("a_plain");
    ASSERT_NE(nullptr, plain);
    ASSERT_NE(nullptr, plain->getMasterKartModel());
    // A positive height shows that the model was really loaded and measured, not just that an
    // object exists.
    EXPECT_GT(plain->getMasterKartModel()->getHeight(), 0.0f);
    EXPECT_NE(nullptr, plain->getIconMaterial());
    // A missing file is normal and must not be reported, whereas one that is present but
    // unreadable rejects the kart, as the GarbageMaterials case shows.
    EXPECT_EQ(std::string::npos, err.find("materials.xml")) << err;
}

// ---- broken kart folders ----

struct BrokenKart
{
    const char* name;
    // Elements placed inside the kart's root element.
    std::string inner;
    // Replaces the root attributes as a whole; empty means the fixture's usual ones. A case that
    // sets it must repeat version and model file if it needs them.
    std::string root;
    /** A file to remove from the folder, or to overwrite with "garbage". */
    std::string remove, garbage;
    // A part of the expected output is enough, and it may be on either output stream.
    std::string message;
    /** A file of the folder to cut in half, as an interrupted download or copy leaves it. */
    std::string cut = "";
};

void PrintTo(const BrokenKart& c, std::ostream* os)
{
    *os << c.name;
}

class BrokenKartTest : public KartPropertiesManagerTest, public testing::WithParamInterface<BrokenKart>
{
};

// Damages one kart folder as the case describes, loads it together with a good one, and checks
// that the failure is reported, leaves no kart behind and restores the search paths. "a_broken"
// sorts before "b_good", so the good kart is loaded after the failure.
TEST_P(BrokenKartTest, IsSkippedWithItsMessageAndTheNextKartLoads)
{
    const BrokenKart& c = GetParam();
    const std::string broken = karts() + "a_broken";
    KartFixture::writeKart(broken, c.inner, c.root.empty() ? KartFixture::rootAttributes("Broken") : c.root);
    if (!c.remove.empty())
        std::filesystem::remove(broken + "/" + c.remove);
    if (!c.garbage.empty())
        KartFixture::writeFile(broken + "/" + c.garbage, "garbage, not what the name says");
    if (!c.cut.empty())
    {
        // Read in binary so that the bytes stay unchanged, and completely into a string before the
        // same path is overwritten with the first half.
        std::ifstream in(broken + "/" + c.cut, std::ios::binary);
        const std::string whole((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
        KartFixture::writeFile(broken + "/" + c.cut, whole.substr(0, whole.size() / 2));
    }
    // A texture that exists in the broken folder alone: finding it after the load would mean that
    // the folder was left on the search path.
    KartFixture::writeFile(broken + "/only_here.tga", KartFixture::tga());
    kart("b_good");

    // Search folders pushed before the karts load must still be there afterwards.
    const std::string sentinel = m_tmp.str() + "sentinel/";
    KartFixture::writeFile(sentinel + "sentinel.tga", KartFixture::tga());
    // Textures and models have separate search stacks, so each gets its own sentinel and is
    // checked on its own.
    file_manager->pushTextureSearchPath(sentinel);
    file_manager->pushModelSearchPath(sentinel);
    testing::internal::CaptureStdout();
    testing::internal::CaptureStderr();
    loadAll();
    const std::string out = testing::internal::GetCapturedStdout() + testing::internal::GetCapturedStderr();

    EXPECT_EQ((std::vector<std::string>{"b_good"}), idents());
    EXPECT_NE(std::string::npos, out.find(c.message)) << out;
    // The kart's folder (or its ident, for a version the game does not support) is named.
    EXPECT_TRUE(out.find(broken) != std::string::npos || out.find("'a_broken'") != std::string::npos) << out;
    // Every search path the broken kart pushed was popped again, and no more.
    EXPECT_EQ("", file_manager->getTextureFile("only_here.tga"));
    // The good kart has a file of this name too, so the empty answer covers both folders.
    EXPECT_EQ("", file_manager->getModelFile("kart.b3d"));
    // Still finding the sentinel rules out the opposite mistake, popping more folders than were
    // pushed.
    EXPECT_EQ(sentinel + "sentinel.tga", file_manager->getTextureFile("sentinel.tga"));
    EXPECT_EQ(sentinel + "sentinel.tga", file_manager->getModelFile("sentinel.tga"));
    EXPECT_EQ("", irr_driver->getTextureErrorMessage());
    // Undoes the two sentinel pushes made before the load.
    file_manager->popModelSearchPath();
    file_manager->popTextureSearchPath();
}

// The values are name, inner, root, remove, garbage, message and, where needed, cut.
// ModelOutsideTheFolder points at a file that does exist when the karts load, so the rejection is
// due to the path itself. WheelOutsideTheFolder mixes separators: "sub/.." returns to the kart's
// folder and the next ".." leaves it, which is noticed only if backslashes count as separators.
INSTANTIATE_TEST_SUITE_P(
    Folders, BrokenKartTest,
    testing::Values(
        BrokenKart{"MissingModel", "", "", "kart.b3d", "", "Cannot load kart models"},
        BrokenKart{"GarbageModel", "", "", "", "kart.b3d", "Cannot load kart models"},
        BrokenKart{"NoModelFile", "", "version=\"1\" name=\"x\"", "", "", "Cannot load kart models"},
        BrokenKart{"KartFileThatThrows", "<engine power=\"1 2\"/>", "", "", "", "Incorrect engine-power"},
        BrokenKart{"UnreadableKartFile", "", "", "", "kart.xml", "not supported by this binary"},
        BrokenKart{"GarbageMaterials", "", "", "", "materials.xml", "materials.xml' is not a materials file"},
        BrokenKart{"KartFileCutInHalf", "", "", "", "", "kart.xml' ends before its elements are closed", "kart.xml"},
        BrokenKart{"MaterialsCutInHalf", "", "", "", "", "materials.xml' ends before its elements are closed",
                   "materials.xml"},
        BrokenKart{"VersionTooHigh", "", "version=\"99\" model-file=\"kart.b3d\"", "", "",
                   "Warning: kart 'a_broken' is not supported by this binary, ignored."},
        BrokenKart{"SkidBonusLists", "<skid bonus-speed=\"4\"/>", "", "", "", "bonus-speed"},
        BrokenKart{"GearLists", "<gear switch-ratio=\"0.5\"/>", "", "", "",
                   "gear switch-ratio and power-increase"},
        BrokenKart{"StartupLists", "<startup time=\"0.3\"/>", "", "", "", "startup time and boost"},
        BrokenKart{"ZeroTurnRadius", "<turn turn-radius=\"0:0 10:5\"/>", "", "", "",
                   "turn-radius must be finite"},
        BrokenKart{"ZeroMass", "<mass value=\"0\"/>", "", "", "", "mass value must be finite and positive"},
        BrokenKart{"NegativeMass", "<mass value=\"-5\"/>", "", "", "", "mass value must be finite"},
        BrokenKart{"NegativeWheelRadius", "<wheels radius=\"-0.1\"/>", "", "", "", "wheels radius must be"},
        BrokenKart{"ZeroSuspensionRest", "<suspension rest=\"0\"/>", "", "", "", "suspension rest must be"},
        BrokenKart{"ModelOutsideTheFolder", "", "version=\"1\" model-file=\"../b_good/kart.b3d\"", "", "",
                   "'../b_good/kart.b3d' leaves the kart's folder"},
        BrokenKart{"AbsoluteIcon", "", "version=\"1\" model-file=\"kart.b3d\" icon-file=\"/etc/hostname\"",
                   "", "", "'/etc/hostname' leaves the kart's folder"},
        BrokenKart{"WheelOutsideTheFolder", "<wheels><front-right model=\"sub/..\\..\\x.b3d\"/></wheels>", "",
                   "", "", "leaves the kart's folder"},
        BrokenKart{"PartOutsideTheFolder",
                   "<speed-weighted-objects><o model=\"../../x.b3d\"/></speed-weighted-objects>", "", "", "",
                   "'../../x.b3d' leaves the kart's folder"},
        BrokenKart{"ShadowOutsideTheFolder", "",
                   "version=\"1\" model-file=\"kart.b3d\" shadow-file=\"../s.png\"", "", "",
                   "'../s.png' leaves the kart's folder"}),
    [](const testing::TestParamInfo<BrokenKart>& info) { return std::string(info.param.name); });
