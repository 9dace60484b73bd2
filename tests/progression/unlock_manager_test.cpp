// Tests of the game slots and the unlock manager: trophy points, locks and rewards, the progress
// file's exact text and its round trip, broken progress files, and a save killed half-way.
#include "progress_env.hpp"

#include "io/xml_node.hpp"
#include "progression/challenge.hpp"
#include "progression/challenge_data.hpp"
#include "progression/game_slot.hpp"

#include <gtest/gtest.h>

#include <signal.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <filesystem>
#include <map>
#include <memory>
#include <string>
#include <vector>

using ProgressEnv::ProgressTest;
using ProgressEnv::singleRace;
using D = RaceManager::Difficulty;

namespace
{
class UnlockManagerTest : public ProgressTest
{
protected:
    /** Two races: "a_race" on alpha opens kart_b; "b_race" on beta needs 8 points and opens emberhold. */
    void writeTwoRaces()
    {
        write("challenges/a_race.challenge", singleRace("alpha", 0, "<unlock kart=\"kart_b\"/>"));
        write("challenges/b_race.challenge", singleRace("beta", 8, "<unlock track=\"emberhold\"/>"));
    }
    static GameSlot* slot(const std::string& player) { return unlock_manager->getGameSlot(player); }
    static std::string text(const std::string& path) { return TestEnv::readFile(path); }

    /** The text of one slot as the file holds it, with every challenge unsolved but those given. */
    static std::string slotText(const std::string& id, const std::string& comment, const std::string& kart,
                                bool first_time, const std::vector<std::string>& challenges,
                                const std::map<std::string, int>& solved_up_to = {})
    {
        std::string out = "    <gameslot playerID=\"" + id + "\" kart=\"" + kart + "\" firstTime=\"" +
                          (first_time ? "true" : "false") + "\"> <!-- " + comment + " -->\n";
        for (const std::string& c : challenges)
        {
            const auto it = solved_up_to.find(c);
            const int up_to = it == solved_up_to.end() ? -1 : it->second;
            auto flag = [&](int d) { return std::string(d <= up_to ? "\"true\"" : "\"false\""); };
            out += "        <" + c + ">\n";
            out += "            <easy   solved=" + flag(0) + "/>\n";
            out += "            <medium solved=" + flag(1) + "/>\n";
            out += "            <hard   solved=" + flag(2) + "/>\n";
            out += "        </" + c + ">\n";
        }
        return out + "    </gameslot>\n";
    }
};
} // namespace

TEST_F(UnlockManagerTest, AFreshUserFolderGetsOneSlotPerProfileWrittenByteForByte)
{
    writeTwoRaces();
    const std::string ann = addPlayer(L"Ann");
    // A name that tries to end the comment and add markup.
    const std::string eve = addPlayer(L"Eve --><x a=\"&\"/>-");
    startManagers();

    std::vector<std::pair<std::string, std::string>> slots = {{ann, "Ann"}, {eve, "Eve -_>(x a=\"&\"/>_"}};
    std::sort(slots.begin(), slots.end());
    std::string expected = "<?xml version=\"1.0\"?>\n<challenges>\n";
    for (const auto& [id, comment] : slots)
        expected += slotText(id, comment, "", true, {"a_race", "b_race"});
    expected += "</challenges>\n\n";
    EXPECT_EQ(expected, text(progressFile()));

    // Every challenge starts active at the three difficulties.
    for (const std::string& player : {ann, eve})
        for (const auto& entry : slot(player)->getChallengeState())
            for (D d : {RaceManager::DIFFICULTY_EASY, RaceManager::DIFFICULTY_MEDIUM, RaceManager::DIFFICULTY_HARD})
                EXPECT_TRUE(entry.second->isActive(d)) << entry.first << " " << d;
    // The file is well-formed: the comment did not leak.
    std::unique_ptr<XMLNode> root(file_manager->createXMLTree(progressFile()));
    ASSERT_NE(nullptr, root);
    EXPECT_EQ(2u, root->getNumNodes());
}

TEST_F(UnlockManagerTest, ProgressSurvivesARestartAndActiveStatesAreRecomputed)
{
    writeTwoRaces();
    const std::string ann = addPlayer(L"Ann");
    const std::string bob = addPlayer(L"Bob");
    startManagers();
    GameSlot* s = slot(ann);
    s->unlockFeature(s->getChallenge("a_race"), RaceManager::DIFFICULTY_MEDIUM, true);
    s->setKartIdent("kart_b");
    s->setFirstTime(false);
    delete unlock_manager; // saves

    std::vector<std::pair<std::string, std::string>> expected_slots = {
        {ann, slotText(ann, "Ann", "kart_b", false, {"a_race", "b_race"}, {{"a_race", 1}})},
        {bob, slotText(bob, "Bob", "", true, {"a_race", "b_race"})}};
    std::sort(expected_slots.begin(), expected_slots.end());
    const std::string saved = text(progressFile());
    EXPECT_EQ("<?xml version=\"1.0\"?>\n<challenges>\n" + expected_slots[0].second + expected_slots[1].second +
                  "</challenges>\n\n",
              saved);

    new UnlockManager();
    s = slot(ann);
    ASSERT_NE(nullptr, s);
    EXPECT_EQ("kart_b", s->getKartIdent());
    EXPECT_FALSE(s->isFirstTime());
    const Challenge* a = s->getChallenge("a_race");
    EXPECT_TRUE(a->isSolved(RaceManager::DIFFICULTY_EASY));
    EXPECT_TRUE(a->isSolved(RaceManager::DIFFICULTY_MEDIUM));
    EXPECT_TRUE(a->isActive(RaceManager::DIFFICULTY_HARD));
    EXPECT_EQ(9, s->getPoints());
    EXPECT_FALSE(s->isLocked("kart_b"));
    // Bob's progress is his own.
    EXPECT_TRUE(slot(bob)->isLocked("kart_b"));
    EXPECT_EQ(0, slot(bob)->getPoints());
    // Nothing changed: the file written again at the end is the same.
    delete unlock_manager;
    EXPECT_EQ(saved, text(progressFile()));
}

TEST_F(UnlockManagerTest, TrophyPointsCountOnlyTheHighestSolvedDifficulty)
{
    write("challenges/a_race.challenge", singleRace("alpha", 0, ""));
    write("challenges/b_race.challenge", singleRace("beta", 0, ""));
    write("challenges/c_race.challenge", singleRace("alpha", 0, ""));
    const std::string ann = addPlayer(L"Ann");
    startManagers();
    struct Row
    {
        std::vector<int> solved; // highest solved difficulty per challenge, -1 none
        int points, easy, medium, hard;
    };
    const Row rows[] = {{{-1, -1, -1}, 0, 0, 0, 0},
                        {{0, -1, -1}, 8, 1, 0, 0},
                        {{1, -1, -1}, 9, 0, 1, 0},
                        {{2, -1, -1}, 10, 0, 0, 1},
                        {{0, 1, 2}, 27, 1, 1, 1},
                        {{2, 2, 0}, 28, 1, 0, 2}};
    for (const Row& row : rows)
    {
        SCOPED_TRACE(row.points);
        delete unlock_manager;
        std::filesystem::remove(progressFile());
        new UnlockManager();
        GameSlot* s = slot(ann);
        const char* ids[] = {"a_race", "b_race", "c_race"};
        // -1 is no difficulty (the type holds none below 0): that challenge stays unsolved.
        for (int i = 0; i < 3; i++)
            if (row.solved[i] >= 0)
                s->getChallenge(ids[i])->setSolved(D(row.solved[i]));
        s->computeActive();
        EXPECT_EQ(row.points, s->getPoints());
        EXPECT_EQ(row.easy, s->getNumEasySolved());
        EXPECT_EQ(row.medium, s->getNumMediumSolved());
        EXPECT_EQ(row.hard, s->getNumHardSolved());
        // The difficulties above the highest solved one are active; the solved ones stay solved.
        for (int i = 0; i < 3; i++)
            for (int d = 0; d < 3; d++)
                EXPECT_EQ(d > row.solved[i], s->getChallenge(ids[i])->isActive(D(d))) << ids[i] << " " << d;
    }
}

TEST_F(UnlockManagerTest, RewardsAndTrophyRequirementsDecideWhatIsLocked)
{
    writeTwoRaces();
    const std::string ann = addPlayer(L"Ann");
    startManagers();
    unlock_manager->setCurrentGameSlotId(ann);
    GameSlot* s = unlock_manager->getCurrentGameSlot();
    ASSERT_NE(nullptr, s);
    // Rewards of unsolved challenges, and the track of a challenge the player lacks the points for.
    EXPECT_TRUE(s->isLocked("kart_b"));
    EXPECT_TRUE(s->isLocked("emberhold"));
    EXPECT_TRUE(s->isLocked("beta"));
    EXPECT_FALSE(s->isLocked("alpha"));
    EXPECT_FALSE(s->isLocked("kart_a"));

    s->unlockFeature(s->getChallenge("a_race"), RaceManager::DIFFICULTY_EASY, true);
    EXPECT_FALSE(s->isLocked("kart_b"));
    ASSERT_EQ(1u, s->getRecentlyUnlocked().size());
    EXPECT_EQ("a_race", s->getRecentlyUnlocked()[0]->getId());
    // The trophies count once the slot is recomputed (as the unlock scene does).
    EXPECT_TRUE(s->isLocked("beta"));
    unlock_manager->updateActiveChallengeList();
    EXPECT_EQ(8, s->getPoints());
    EXPECT_FALSE(s->isLocked("beta"));
    EXPECT_TRUE(s->getRecentlyUnlocked().empty());

    // Solving a harder difficulty opens nothing new: solved and saved, but no news.
    s->unlockFeature(s->getChallenge("a_race"), RaceManager::DIFFICULTY_HARD, true);
    EXPECT_TRUE(s->getRecentlyUnlocked().empty());
    EXPECT_TRUE(s->getChallenge("a_race")->isSolved(RaceManager::DIFFICULTY_MEDIUM));
    EXPECT_NE(std::string::npos, text(progressFile()).find("<hard   solved=\"true\"/>"));
}

TEST_F(UnlockManagerTest, ASolvedChallengeOpensEveryRewardAlsoOnesSharedWithOthers)
{
    // "m_first" and "z_last" both give kart_b; "m_first" also gives emberhold after it.
    write("challenges/m_first.challenge",
          singleRace("alpha", 0, "<unlock kart=\"kart_b\"/><unlock track=\"emberhold\"/>"));
    write("challenges/z_last.challenge", singleRace("alpha", 0, "<unlock kart=\"kart_b\"/>"));
    write("challenges/a_first.challenge", singleRace("alpha", 0, "<unlock kart=\"kart_b\"/>"));
    const std::string ann = addPlayer(L"Ann");
    startManagers();
    struct Row
    {
        std::string solved;
        bool kart_locked, track_locked;
    };
    const Row rows[] = {{"", true, true}, {"a_first", false, true}, {"z_last", false, true}, {"m_first", false, false}};
    for (const Row& row : rows)
    {
        SCOPED_TRACE(row.solved);
        delete unlock_manager;
        std::filesystem::remove(progressFile());
        new UnlockManager();
        GameSlot* s = slot(ann);
        if (!row.solved.empty())
        {
            // Whatever else is solved already, solving it opens all of its rewards...
            s->unlockFeature(s->getChallenge(row.solved), RaceManager::DIFFICULTY_EASY, false);
            EXPECT_EQ(row.kart_locked, s->isLocked("kart_b"));
            EXPECT_EQ(row.track_locked, s->isLocked("emberhold"));
        }
        // ...and so does the recomputation after a restart, in any challenge-id order.
        s->computeActive();
        EXPECT_EQ(row.kart_locked, s->isLocked("kart_b"));
        EXPECT_EQ(row.track_locked, s->isLocked("emberhold"));
    }
    // A kart given first by another challenge does not keep the second reward locked.
    delete unlock_manager;
    std::filesystem::remove(progressFile());
    new UnlockManager();
    GameSlot* s = slot(ann);
    s->unlockFeature(s->getChallenge("a_first"), RaceManager::DIFFICULTY_EASY, false);
    ASSERT_TRUE(s->isLocked("emberhold"));
    s->unlockFeature(s->getChallenge("m_first"), RaceManager::DIFFICULTY_EASY, false);
    EXPECT_FALSE(s->isLocked("emberhold"));
}

TEST_F(UnlockManagerTest, FindWhatWasUnlockedListsRequirementsCrossedAndNotLockedOtherwise)
{
    write("challenges/r10.challenge", singleRace("alpha", 10, ""));
    write("challenges/r18.challenge", singleRace("beta", 18, ""));
    // A second challenge on the same track at the same requirement: the track opens once.
    write("challenges/r18_again.challenge", singleRace("beta", 18, ""));
    write("challenges/r19.challenge", singleRace("alpha", 19, ""));
    write("challenges/kept.challenge", singleRace("emberhold", 12, ""));
    write("challenges/opener.challenge", singleRace("alpha", 0, "<unlock track=\"emberhold\"/>"));
    write("grandprix/cup.grandprix", "<quavaro_grand_prix name=\"Cup\"><track id=\"beta\" laps=\"1\"/></quavaro_grand_prix>");
    write("challenges/gp15.challenge",
          ProgressEnv::challengeText("<mode major=\"grandprix\" minor=\"quickrace\"/><grandprix id=\"cup\"/>"
                                     "<requirements trophies=\"15\"/>" +
                                     ProgressEnv::levels()));
    const std::string ann = addPlayer(L"Ann");
    startManagers();
    std::vector<std::string> tracks, gps;
    // Without a current slot nothing is listed.
    unlock_manager->findWhatWasUnlocked(10, 18, tracks, gps);
    EXPECT_TRUE(tracks.empty());
    unlock_manager->setCurrentGameSlotId(ann);
    // Pretend the slot reached its points: solve two challenges for 18 (10 + 8).
    GameSlot* s = slot(ann);
    s->getChallenge("r19")->setSolved(RaceManager::DIFFICULTY_HARD);
    s->getChallenge("r10")->setSolved(RaceManager::DIFFICULTY_EASY);
    s->computeActive();
    ASSERT_EQ(18, s->getPoints());
    unlock_manager->findWhatWasUnlocked(10, 18, tracks, gps);
    // emberhold (trophies 12) stays locked by the opener's reward.
    EXPECT_EQ(std::vector<std::string>{"beta"}, tracks);
    EXPECT_EQ(std::vector<std::string>{"cup"}, gps);
}

TEST_F(UnlockManagerTest, BrokenOrHostileProgressFilesNeverLoseTheOldFileOrCrash)
{
    writeTwoRaces();
    const std::string ann = addPlayer(L"Ann");
    std::filesystem::create_directories(m_dirs.configDir());
    struct Row
    {
        const char* what;
        std::string content;
        bool backup;
    };
    const Row rows[] = {
        {"not XML", "\x01\x02 this is no XML <<<", true},
        {"other root", "<?xml version=\"1.0\"?>\n<highscores/>\n", true},
        // A cut file is kept as it was; what was read before the cut must not crash or lose Ann.
        {"truncated", "<?xml version=\"1.0\"?>\n<challenges>\n    <gameslot playerID=\"", true},
    };
    for (const Row& row : rows)
    {
        SCOPED_TRACE(row.what);
        for (const auto& entry : std::filesystem::directory_iterator(m_dirs.configDir()))
            std::filesystem::remove(entry.path());
        KartFixture::writeFile(progressFile(), row.content);
        startManagers();
        if (row.backup)
        {
            EXPECT_EQ(row.content, text(progressFile() + ".bak"));
        }
        // A fresh file with Ann's slot replaced it.
        ASSERT_NE(nullptr, slot(ann));
        EXPECT_NE(std::string::npos, text(progressFile()).find("playerID=\"" + ann + "\""));
        delete unlock_manager;
        delete grand_prix_manager;
        grand_prix_manager = nullptr;
    }
    // A second unreadable file does not replace the first backup.
    for (const auto& entry : std::filesystem::directory_iterator(m_dirs.configDir()))
        std::filesystem::remove(entry.path());
    for (const std::string junk : {"first junk", "second junk"})
    {
        KartFixture::writeFile(progressFile(), junk);
        new UnlockManager();
        delete unlock_manager;
    }
    EXPECT_EQ("first junk", text(progressFile() + ".bak"));
    EXPECT_EQ("second junk", text(progressFile() + ".bak.1"));

    // Slots without an id are dropped, a later slot with the same id wins, unknown challenges are
    // ignored, a challenge missing from the file starts active, hostile values stay data.
    KartFixture::writeFile(progressFile(),
                           "<?xml version=\"1.0\"?>\n<challenges>\n"
                           "<gameslot kart=\"kart_a\"><a_race><easy solved=\"true\"/></a_race></gameslot>\n"
                           "<gameslot playerID=\"" + ann + "\" kart=\"kart_a\"><a_race><easy solved=\"true\"/></a_race></gameslot>\n"
                           "<gameslot playerID=\"" + ann + "\" kart=\"a&quot;&lt;b\" firstTime=\"no\">"
                           "<a_race><medium solved=\"true\"/></a_race><gone><easy solved=\"true\"/></gone></gameslot>\n"
                           "</challenges>\n");
    new UnlockManager();
    GameSlot* s = slot(ann);
    ASSERT_NE(nullptr, s);
    EXPECT_EQ("a\"<b", s->getKartIdent());
    EXPECT_TRUE(s->getChallenge("a_race")->isSolved(RaceManager::DIFFICULTY_MEDIUM));
    EXPECT_TRUE(s->getChallenge("b_race")->isActive(RaceManager::DIFFICULTY_EASY));
    EXPECT_EQ(nullptr, s->getChallenge("gone"));
    delete unlock_manager;
    const std::string saved = text(progressFile());
    EXPECT_NE(std::string::npos, saved.find("kart=\"a&quot;&lt;b\"")) << saved;
    EXPECT_EQ(std::string::npos, saved.find("gone")) << saved;
    new UnlockManager();
    EXPECT_EQ("a\"<b", slot(ann)->getKartIdent());
}

TEST_F(UnlockManagerTest, SlotsFollowTheProfilesAndNoCurrentSlotDangles)
{
    writeTwoRaces();
    const std::string ann = addPlayer(L"Ann");
    startManagers();
    EXPECT_EQ(nullptr, unlock_manager->getCurrentGameSlot());
    // Nothing is locked before a player is chosen, and the first profile stands in for one.
    EXPECT_FALSE(unlock_manager->getCurrentSlot()->isLocked("kart_b"));
    EXPECT_EQ(ann, unlock_manager->getCurrentPlayer()->getUniqueId());
    const std::string bob = addPlayer(L"Bob");
    EXPECT_TRUE(unlock_manager->createSlotsIfNeeded());
    EXPECT_FALSE(unlock_manager->createSlotsIfNeeded());
    unlock_manager->setCurrentGameSlotId(bob);
    ASSERT_NE(nullptr, unlock_manager->getCurrentGameSlot());
    EXPECT_EQ(bob, unlock_manager->getCurrentPlayer()->getUniqueId());
    EXPECT_FALSE(unlock_manager->deleteSlotsIfNeeded());

    // Bob's profile goes: his slot goes with it, and the current slot is none.
    UserConfigParams::m_all_players.erase(1);
    EXPECT_TRUE(unlock_manager->deleteSlotsIfNeeded());
    EXPECT_EQ(nullptr, unlock_manager->getCurrentGameSlot());
    EXPECT_EQ(ann, unlock_manager->getCurrentPlayer()->getUniqueId());
    unlock_manager->updateActiveChallengeList();
    EXPECT_TRUE(unlock_manager->save());
    EXPECT_EQ(std::string::npos, text(progressFile()).find(bob));
    EXPECT_NE(std::string::npos, text(progressFile()).find(ann));
}

TEST_F(UnlockManagerTest, ChallengesOfKartFoldersReplaceThoseOfTheDataAndBadOnesAreLeftOut)
{
    write("challenges/shared.challenge", singleRace("alpha", 3, ""));
    write("challenges/bad.challenge", singleRace("gamma", 0, ""));
    write("challenges/old.challenge", ProgressEnv::challengeText("", "1"));
    write("challenges/bad name.challenge", singleRace("alpha", 0, ""));
    write("challenges/notes.txt", "not a challenge");
    KartFixture::writeFile(m_dirs.tmp().str() + "karts/kart_a/shared.challenge", singleRace("beta", 7, ""));
    testing::internal::CaptureStdout();
    testing::internal::CaptureStderr();
    startManagers();
    const std::string out = testing::internal::GetCapturedStdout();
    testing::internal::GetCapturedStderr();
    const ChallengeData* shared = unlock_manager->getChallenge("shared");
    ASSERT_NE(nullptr, shared);
    EXPECT_EQ("beta", shared->getTrackId());
    EXPECT_EQ(7, shared->getNumTrophies());
    EXPECT_EQ(nullptr, unlock_manager->getChallenge("bad"));
    EXPECT_EQ(nullptr, unlock_manager->getChallenge("old"));
    EXPECT_EQ(nullptr, unlock_manager->getChallenge("bad name"));
    EXPECT_NE(std::string::npos, out.find("[challenge] Challenge 'old' is not supported - ignored.")) << out;
}

TEST_F(UnlockManagerTest, AProgressFileThatCannotBeReplacedKeepsTheStateAndSaysSo)
{
    writeTwoRaces();
    const std::string ann = addPlayer(L"Ann");
    // A folder where the file should be: the rename over it fails.
    std::filesystem::create_directories(progressFile());
    startManagers();
    GameSlot* s = slot(ann);
    ASSERT_NE(nullptr, s);
    s->unlockFeature(s->getChallenge("a_race"), RaceManager::DIFFICULTY_EASY, false);
    EXPECT_FALSE(unlock_manager->save());
    EXPECT_TRUE(s->getChallenge("a_race")->isSolved(RaceManager::DIFFICULTY_EASY));
    EXPECT_TRUE(std::filesystem::is_directory(progressFile()));
    EXPECT_FALSE(std::filesystem::exists(progressFile() + ".tmp"));
}

TEST_F(UnlockManagerTest, KillingTheGameDuringSavesLeavesACompleteFile)
{
    // The child solves and unsolves a challenge and saves after each change, telling the parent
    // after each save; the parent kills it at a random moment and reads what is on disk.
    writeTwoRaces();
    const std::string ann = addPlayer(L"Ann");
    startManagers();
    const std::string before = text(progressFile());
    for (int round = 0; round < 5; round++)
    {
        SCOPED_TRACE(round);
        int pipe_fds[2];
        ASSERT_EQ(0, pipe(pipe_fds));
        const pid_t child = fork();
        ASSERT_GE(child, 0);
        if (child == 0)
        {
            close(pipe_fds[0]);
            GameSlot* s = unlock_manager->getGameSlot(ann);
            for (int i = 0;; i++)
            {
                s->setKartIdent(i % 2 ? "kart_a" : "kart_b");
                unlock_manager->save();
                const char byte = 1;
                if (::write(pipe_fds[1], &byte, 1) != 1)
                    _exit(1);
            }
        }
        close(pipe_fds[1]);
        // Waits for a few saves (each read blocks until the child has written), then kills.
        char byte;
        for (int i = 0; i < 3 + round * 7; i++)
            ASSERT_EQ(1, ::read(pipe_fds[0], &byte, 1)) << "the saving child stopped early";
        kill(child, SIGKILL);
        int status = 0;
        waitpid(child, &status, 0);
        close(pipe_fds[0]);
        EXPECT_TRUE(WIFSIGNALED(status));

        const std::string after = text(progressFile());
        const std::string with_a = std::string(before).replace(before.find("kart=\"\""), 7, "kart=\"kart_a\"");
        const std::string with_b = std::string(before).replace(before.find("kart=\"\""), 7, "kart=\"kart_b\"");
        EXPECT_TRUE(after == with_a || after == with_b) << after;
    }
}
