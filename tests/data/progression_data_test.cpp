// Checks the shipped story mode: every challenge and grand prix loads, every race track has a
// challenge, the challenges regenerate from their tool, and playing them in any order the points
// allow opens everything the players do not start with, the final track "emberhold" last.
#include "config/player_profile.hpp"
#include "config/qvr_config.hpp"
#include "config/user_config.hpp"
#include "graphics/material_manager.hpp"
#include "karts/constants_env.hpp"
#include "karts/kart_properties.hpp"
#include "karts/kart_properties_manager.hpp"
#include "progression/challenge.hpp"
#include "progression/challenge_data.hpp"
#include "progression/game_slot.hpp"
#include "progression/grand_prix_data.hpp"
#include "progression/grand_prix_manager.hpp"
#include "progression/unlock_manager.hpp"
#include "support/test_env.hpp"
#include "tracks/track_manager.hpp"

#include <gtest/gtest.h>

#include <algorithm>
#include <cstdlib>
#include <filesystem>
#include <set>
#include <string>
#include <vector>

namespace fs = std::filesystem;

namespace
{
class ShippedProgression : public ConstantsEnv::ManagersTest
{
protected:
    void SetUp() override
    {
        ConstantsEnv::ManagersTest::SetUp();
        file_manager->reInit();
        loadShipped();
        material_manager = new MaterialManager();
        material_manager->loadMaterial();
        // The search paths are shared by every manager: only the shipped folders.
        TrackManager::clearTrackSearchPath();
        TrackManager::addTrackSearchDir(TestEnv::repositoryDataDir() + "/tracks/");
        track_manager = new TrackManager();
        track_manager->loadTrackList();
        kart_properties_manager = new KartPropertiesManager();
        kart_properties_manager->unloadAllKarts();
        KartPropertiesManager::addKartSearchDir(TestEnv::repositoryDataDir() + "/karts/");
        kart_properties_manager->loadAllKarts(false);
        m_player = new PlayerProfile(L"Ann");
        UserConfigParams::m_all_players.push_back(m_player);
        testing::internal::CaptureStdout();
        testing::internal::CaptureStderr();
        grand_prix_manager = new GrandPrixManager();
        grand_prix_manager->checkConsistency();
        new UnlockManager();
        m_output = testing::internal::GetCapturedStdout() + testing::internal::GetCapturedStderr();
        unlock_manager->setCurrentGameSlotId(m_player->getUniqueId());
    }
    void TearDown() override
    {
        delete unlock_manager;
        unlock_manager = nullptr;
        delete grand_prix_manager;
        grand_prix_manager = nullptr;
        UserConfigParams::m_all_players.deleteAll();
        kart_properties_manager->unloadAllKarts();
        delete kart_properties_manager;
        kart_properties_manager = nullptr;
        delete track_manager;
        track_manager = nullptr;
        TrackManager::clearTrackSearchPath();
        delete material_manager;
        material_manager = nullptr;
        ConstantsEnv::ManagersTest::TearDown();
    }

    static std::vector<std::string> shippedFiles(const std::string& folder, const std::string& suffix)
    {
        std::vector<std::string> ids;
        for (const auto& entry : fs::directory_iterator(fs::path(TestEnv::repositoryDataDir()) / folder))
            if (entry.path().extension() == suffix)
                ids.push_back(entry.path().stem().string());
        std::sort(ids.begin(), ids.end());
        return ids;
    }
    static GameSlot* slot() { return unlock_manager->getCurrentGameSlot(); }

    PlayerProfile* m_player = nullptr;
    std::string m_output;
};
} // namespace

TEST_F(ShippedProgression, EveryChallengeAndGrandPrixLoads)
{
    EXPECT_EQ(std::string::npos, m_output.find("challenge will be ignored")) << m_output;
    EXPECT_EQ(std::string::npos, m_output.find("Ignoring GP")) << m_output;
    EXPECT_EQ(std::string::npos, m_output.find("will not be available")) << m_output;
    const std::vector<std::string> challenges = shippedFiles("challenges", ".challenge");
    ASSERT_FALSE(challenges.empty());
    for (const std::string& id : challenges)
    {
        const ChallengeData* c = unlock_manager->getChallenge(id);
        ASSERT_NE(nullptr, c) << id;
        // Every difficulty can be raced: enough start places, and no more karts than the game allows.
        for (int d = 0; d < 3; d++)
        {
            EXPECT_GE(c->getNumKarts(RaceManager::Difficulty(d)), 1) << id;
            EXPECT_LE(c->getNumKarts(RaceManager::Difficulty(d)), qvr_config->m_max_karts) << id;
        }
        // A challenge without a reward must bring trophies that a later challenge asks for.
        if (c->getFeatures().empty())
        {
            bool needed = false;
            for (const std::string& other : challenges)
                needed |= unlock_manager->getChallenge(other) &&
                          unlock_manager->getChallenge(other)->getNumTrophies() > c->getNumTrophies();
            EXPECT_TRUE(needed) << id << " gives no reward and no trophies that anything needs";
        }
    }
    const std::vector<std::string> gps = shippedFiles("grandprix", ".grandprix");
    EXPECT_GE(gps.size(), 2u);
    ASSERT_EQ(gps.size(), grand_prix_manager->getNumberOfGrandPrix());
    for (unsigned int i = 0; i < gps.size(); i++)
    {
        EXPECT_EQ(gps[i], grand_prix_manager->getGrandPrixAt(i)->getId());
        EXPECT_GE(grand_prix_manager->getGrandPrixAt(i)->getAllTracks().size(), 3u) << gps[i];
    }
}

TEST_F(ShippedProgression, EveryRaceTrackHasAChallenge)
{
    std::set<std::string> raced;
    for (const std::string& id : shippedFiles("challenges", ".challenge"))
    {
        const ChallengeData* c = unlock_manager->getChallenge(id);
        ASSERT_NE(nullptr, c) << id;
        if (c->getMajorMode() == ChallengeData::MAJOR_SINGLE_RACE)
            raced.insert(c->getTrackId());
    }
    for (const std::string& track : TestEnv::shippedRaceTracks())
        EXPECT_TRUE(raced.count(track)) << "no challenge races on " << track
                                        << " (add one to tools/make-challenges.py)";
}

TEST_F(ShippedProgression, ChallengesRegenerateByteForByte)
{
    TestEnv::TempDir out;
    const std::string tool = (fs::path(TestEnv::repositoryDataDir()).parent_path() / "tools" / "make-challenges.py").string();
    ASSERT_EQ(0, std::system(("python3 -B '" + tool + "' --data '" + out.str() + "'").c_str()));
    std::vector<std::string> made;
    for (const auto& entry : fs::directory_iterator(out.path() / "challenges"))
        made.push_back(entry.path().stem().string());
    std::sort(made.begin(), made.end());
    EXPECT_EQ(shippedFiles("challenges", ".challenge"), made);
    for (const std::string& id : made)
        EXPECT_EQ(TestEnv::readFile(out.path() / "challenges" / (id + ".challenge")),
                  TestEnv::readFile(fs::path(TestEnv::repositoryDataDir()) / "challenges" / (id + ".challenge")))
            << id;
}

TEST_F(ShippedProgression, PlayingTheChallengesOpensEverythingAndTheFinalTrackLast)
{
    // What players start with: the default kart, the race manager's first track, and the modes.
    EXPECT_FALSE(slot()->isLocked("pim"));
    EXPECT_FALSE(slot()->isLocked("jungle"));
    EXPECT_TRUE(slot()->isLocked("emberhold"));
    const std::vector<std::string> race_tracks = TestEnv::shippedRaceTracks();
    int locked_at_start = 0;
    for (unsigned int i = 0; i < kart_properties_manager->getNumberOfKarts(); i++)
        locked_at_start += slot()->isLocked(kart_properties_manager->getKartById(i)->getIdent());
    EXPECT_GE(locked_at_start, 1) << "every kart is open from the start";
    // Four players need a kart each, and the fourth still a choice.
    EXPECT_GE((int)kart_properties_manager->getNumberOfKarts() - locked_at_start, 5)
        << "too few karts open at the first start for four players";

    // Plays every challenge that is open (points reached, track or grand prix not locked), at
    // easy, in id order, until none is left; records the order the features open in.
    std::vector<std::string> opened;
    auto locked = [&]
    {
        std::set<std::string> ids;
        for (const std::string& t : track_manager->getAllTrackIdentifiers())
            if (slot()->isLocked(t))
                ids.insert(t);
        for (unsigned int i = 0; i < kart_properties_manager->getNumberOfKarts(); i++)
            if (slot()->isLocked(kart_properties_manager->getKartById(i)->getIdent()))
                ids.insert(kart_properties_manager->getKartById(i)->getIdent());
        return ids;
    };
    std::string last_solved;
    for (int guard = 0; guard < 100; guard++)
    {
        const std::set<std::string> before = locked();
        std::string next;
        for (const auto& entry : slot()->getChallengeState())
        {
            const ChallengeData* c = entry.second->getData();
            const std::string& where = c->isGrandPrix() ? c->getGPId() : c->getTrackId();
            if (!entry.second->isSolvedAtAnyDifficulty() && c->getNumTrophies() <= slot()->getPoints() &&
                !slot()->isLocked(where))
            {
                next = entry.first;
                break;
            }
        }
        if (next.empty())
            break;
        slot()->unlockFeature(slot()->getChallenge(next), RaceManager::DIFFICULTY_EASY, false);
        const std::set<std::string> given = locked();
        // The slot is recomputed after a win (the unlock scene does it, and every start): a
        // reward stays open then, also when a challenge on it asks for trophies.
        unlock_manager->updateActiveChallengeList();
        for (const std::string& id : locked())
            EXPECT_TRUE(given.count(id)) << id << " opened by " << next << " is locked again at "
                                         << slot()->getPoints() << " points";
        last_solved = next;
        for (const std::string& id : before)
            if (!slot()->isLocked(id))
                opened.push_back(id);
    }
    for (const auto& entry : slot()->getChallengeState())
        EXPECT_TRUE(entry.second->isSolvedAtAnyDifficulty()) << entry.first << " can never be played";
    EXPECT_TRUE(locked().empty());
    EXPECT_FALSE(slot()->isLocked("difficulty_best"));
    for (unsigned int i = 0; i < grand_prix_manager->getNumberOfGrandPrix(); i++)
        EXPECT_FALSE(slot()->isLocked(grand_prix_manager->getGrandPrixAt(i)->getId()));
    // The final track is the last track to open, and its race against the boss is the last challenge.
    std::vector<std::string> opened_tracks;
    for (const std::string& id : opened)
        if (track_manager->getTrack(id))
            opened_tracks.push_back(id);
    ASSERT_FALSE(opened_tracks.empty());
    EXPECT_EQ("emberhold", opened_tracks.back());
    ASSERT_NE(nullptr, unlock_manager->getChallenge(last_solved));
    EXPECT_EQ("emberhold", unlock_manager->getChallenge(last_solved)->getTrackId());
}

TEST_F(ShippedProgression, ANewPlayerCanRaceTheFirstGrandPrixAndWinsTheOthersInAFewChallenges)
{
    // A grand prix is locked while its own challenge asks for more trophies than the player holds
    // or while another challenge still has it as its reward: a new player must find one open.
    std::vector<std::string> open;
    for (unsigned int i = 0; i < grand_prix_manager->getNumberOfGrandPrix(); i++)
        if (!slot()->isLocked(grand_prix_manager->getGrandPrixAt(i)->getId()))
            open.push_back(grand_prix_manager->getGrandPrixAt(i)->getId());
    EXPECT_EQ(std::vector<std::string>{"green_cup"}, open);

    // Winning the open challenges at easy (in id order) opens the next grand prix soon.
    int solved = 0;
    const auto locked_gps = [&] {
        int n = 0;
        for (unsigned int i = 0; i < grand_prix_manager->getNumberOfGrandPrix(); i++)
            n += slot()->isLocked(grand_prix_manager->getGrandPrixAt(i)->getId());
        return n;
    };
    const int locked_at_start = locked_gps();
    while (locked_gps() == locked_at_start && solved < 20)
    {
        std::string next;
        for (const auto& entry : slot()->getChallengeState())
        {
            const ChallengeData* c = entry.second->getData();
            const std::string& where = c->isGrandPrix() ? c->getGPId() : c->getTrackId();
            if (!entry.second->isSolvedAtAnyDifficulty() && c->getNumTrophies() <= slot()->getPoints() &&
                !slot()->isLocked(where))
            {
                next = entry.first;
                break;
            }
        }
        ASSERT_FALSE(next.empty()) << "no challenge left to play after " << solved;
        slot()->unlockFeature(slot()->getChallenge(next), RaceManager::DIFFICULTY_EASY, false);
        unlock_manager->updateActiveChallengeList();
        solved++;
    }
    EXPECT_LE(solved, 3) << "challenges won before a second grand prix opens";
}

TEST_F(ShippedProgression, AChallengeOnARewardAsksForNoMoreTrophiesThanItsOpenerLeaves)
{
    // The game locks the track (or grand prix) of every challenge the player has not got the
    // trophies for, also when another challenge gave it as a reward: the opener's own trophies
    // plus the 8 its easiest win brings must be enough, or the reward closes again as soon as
    // the slot is recomputed (after the unlock scene, at every start).
    for (const auto& opener : slot()->getChallengeState())
    {
        const ChallengeData* o = opener.second->getData();
        for (const ChallengeData::UnlockableFeature& reward : o->getFeatures())
        {
            for (const auto& other : slot()->getChallengeState())
            {
                const ChallengeData* c = other.second->getData();
                const std::string& where = c->isGrandPrix() ? c->getGPId() : c->getTrackId();
                if (where == reward.m_name)
                    EXPECT_LE(c->getNumTrophies(), o->getNumTrophies() + 8)
                        << c->getId() << " on " << where << ", opened by " << o->getId();
            }
        }
    }
}
