// The tutorial on its own shipped track: the tutorial mode runs a TutorialWorld on "tutorial",
// whose start points along the course are where a rescued kart goes back to.
#include "race_world_env.hpp"

#include "config/player_profile.hpp"
#include "config/user_config.hpp"
#include "input/device_manager.hpp"
#include "input/input_manager.hpp"
#include "karts/kart_properties_manager.hpp"
#include "progression/unlock_manager.hpp"
#include "race/tutorial_world.hpp"
#include "states_screens/main_menu_screen.hpp"
#include "states_screens/state_manager.hpp"

#include <gtest/gtest.h>

#include <string>

using RaceWorldEnv::ShippedRace;

namespace
{
/** The tutorial world with karts of a box body (they settle on the road). */
class BoxTutorial : public TutorialWorld
{
public:
    AbstractKart* createKart(const std::string& ident, int index, int, int,
                             RaceManager::KartType type) override
    {
        const bool player = type == RaceManager::KT_PLAYER;
        auto* kart = new RaceWorldEnv::BoxKart((unsigned int)index, ident, index + 1,
                                               m_track->getStartTransform((unsigned int)index), m_physics);
        kart->setController(new RaceDoubles::TestController(kart, player));
        if (player)
            m_num_players++;
        return kart;
    }
};

class TutorialRaceTest : public ShippedRace
{
};

/** How the tutorial is entered: from a race (the overworld's tutorial entry asks the running world
 *  for it) or from the menus, which start it at once. */
struct TutorialEntry
{
    const char* name;
    bool from_race;
};

class TutorialEntryTest : public ShippedRace, public testing::WithParamInterface<TutorialEntry>
{
};
} // namespace

TEST_F(TutorialRaceTest, TheTutorialRunsOnItsTrackAndRescuesToTheNearestCourseStart)
{
    race_manager->setWorldFactory(RaceManager::MINOR_MODE_TUTORIAL, [] { return new BoxTutorial(); });
    race_manager->setMinorMode(RaceManager::MINOR_MODE_TUTORIAL);
    start("tutorial", 1, 1, 1);
    ASSERT_NE(nullptr, World::m_world) << race_manager->getStartError();
    auto* world = dynamic_cast<TutorialWorld*>(World::m_world);
    ASSERT_NE(nullptr, world);
    ASSERT_EQ("tutorial", world->getTrack()->getIdent());

    // The grid start and seven start points along the course.
    ASSERT_EQ(8u, world->getNumberOfRescuePositions());
    AbstractKart* kart = world->getKart(0);
    const Vec3 grid = world->getTrack()->getStartTransform(0).getOrigin();
    for (int i = 0; i < 3 * 60; i++)
        World::updateCurrentWorld(1.0f / 60.0f);
    EXPECT_LT((kart->getXYZ() - grid).length(), 2.0f) << "the kart did not settle at its start";

    // A kart near a course start is rescued to it, facing along the road as the start does.
    for (unsigned int i = 1; i < world->getNumberOfRescuePositions(); i++)
    {
        SCOPED_TRACE(i);
        const btTransform start = world->getTrack()->getStartTransform(i);
        EXPECT_GT((Vec3(start.getOrigin()) - grid).length(), 50.0f) << "course starts lie along the lap";
        btTransform near = start;
        near.setOrigin(start.getOrigin() + btVector3(3.0f, 0.5f, -2.0f));
        kart->setTrans(near);
        const int index = world->getRescuePositionIndex(kart);
        EXPECT_EQ((int)i, index);
        const btTransform rescue = world->getRescueTransform((unsigned int)index);
        EXPECT_LT((rescue.getOrigin() - start.getOrigin()).length(), 1e-4f);
    }
}

TEST_P(TutorialEntryTest, EnteringTheTutorialSeatsTheCurrentPlayerOnTheFirstKeyboardAndForgetsTheChallenge)
{
    const TutorialEntry entry = GetParam();
    // The shipped karts, the input devices and two player profiles, the second one current.
    kart_properties_manager = new KartPropertiesManager();
    kart_properties_manager->unloadAllKarts();
    KartPropertiesManager::addKartSearchDir(TestEnv::repositoryDataDir() + "/karts/");
    testing::internal::CaptureStderr();
    kart_properties_manager->loadAllKarts(false);
    testing::internal::GetCapturedStderr();
    testing::internal::CaptureStdout();
    input_manager = new InputManager();
    testing::internal::GetCapturedStdout();
    DeviceManager* devices = input_manager->getDeviceManager();
    ASSERT_GT(devices->getKeyboardCount(), 0);
    PlayerProfile ann(L"Ann"), bo(L"Bo");
    UserConfigParams::m_all_players.push_back(&ann);
    UserConfigParams::m_all_players.push_back(&bo);
    new UnlockManager();
    unlock_manager->createSlotsIfNeeded();
    unlock_manager->setCurrentGameSlotId(bo.getUniqueId());
    ASSERT_EQ(&bo, unlock_manager->getCurrentPlayer());

    // A race of two players from before (no menu visit emptied the list in between), a challenge
    // with a computer kart and super powers, and a default kart that is not installed.
    StateManager::get()->createActivePlayer(&ann, nullptr);
    StateManager::get()->createActivePlayer(&ann, nullptr);
    devices->setAssignMode(ASSIGN_DETECT_NEW);
    race_manager->setWorldFactory(RaceManager::MINOR_MODE_TUTORIAL, [] { return new BoxTutorial(); });
    start("tutorial", 1, 1, 1);
    ASSERT_NE(nullptr, World::m_world) << race_manager->getStartError();
    race_manager->setIsChallenge(true);
    race_manager->setAIKartOverride("pim");
    race_manager->setAISuperPower(2);
    UserConfigParams::m_default_kart = std::string("no_such_kart");

    testing::internal::CaptureStdout();
    testing::internal::CaptureStderr();
    if (entry.from_race)
    {
        World::m_world->scheduleTutorial();
        World::updateCurrentWorld(1.0f / 60.0f);
    }
    else
    {
        delete World::m_world;
        World::m_world = nullptr;
        MainMenuScreen::startTutorial();
    }
    const std::string said = testing::internal::GetCapturedStdout() + testing::internal::GetCapturedStderr();

    auto* tutorial = dynamic_cast<TutorialWorld*>(World::m_world);
    ASSERT_NE(nullptr, tutorial) << race_manager->getStartError();
    EXPECT_EQ("tutorial", tutorial->getTrack()->getIdent());
    EXPECT_EQ(RaceManager::MINOR_MODE_TUTORIAL, race_manager->getMinorMode());
    EXPECT_EQ(RaceManager::MAJOR_MODE_SINGLE, race_manager->getMajorMode());
    EXPECT_EQ(RaceManager::DIFFICULTY_EASY, race_manager->getDifficulty());
    EXPECT_FALSE(race_manager->isChallenge());
    EXPECT_EQ("", race_manager->getAIKartOverride());
    EXPECT_EQ(0, race_manager->getAISuperPower());
    // Only the tutorial entered from the overworld's race leads back there at its end.
    EXPECT_EQ(entry.from_race, race_manager->raceWasStartedFromOverworld());
    ASSERT_EQ(1u, tutorial->getNumKarts());
    EXPECT_EQ(1u, tutorial->getNumPlayers());

    // One active player: the current profile on the first keyboard, tied both ways, and the
    // device manager's only player.
    ASSERT_EQ(1, StateManager::get()->activePlayerCount());
    StateManager::ActivePlayer* player = StateManager::get()->getActivePlayer(0);
    EXPECT_EQ(&bo, player->getProfile());
    EXPECT_EQ(devices->getKeyboard(0), player->getDevice());
    EXPECT_EQ(player, devices->getKeyboard(0)->getPlayer());
    EXPECT_EQ(ASSIGN_FIXED, devices->getAssignMode());

    // The missing default kart is reported and the setting falls back to its default.
    EXPECT_NE(std::string::npos, said.find("Cannot find kart 'no_such_kart', will revert to default.")) << said;
    EXPECT_EQ("pim", std::string(UserConfigParams::m_default_kart));
    EXPECT_EQ("pim", race_manager->getPlayerKart(0).getKartName());

    delete World::m_world;
    World::m_world = nullptr;
    StateManager::get()->setGameState(GUIEngine::MENU);
    devices->setOnlyPlayer(nullptr);
    StateManager::get()->resetActivePlayers();
    delete input_manager;
    input_manager = nullptr;
    delete unlock_manager;
    UserConfigParams::m_all_players.remove(&ann);
    UserConfigParams::m_all_players.remove(&bo);
    UserConfigParams::m_default_kart.revertToDefaults();
    kart_properties_manager->unloadAllKarts();
    delete kart_properties_manager;
    kart_properties_manager = nullptr;
}

INSTANTIATE_TEST_SUITE_P(FromARaceAndFromTheMenus, TutorialEntryTest,
                         testing::Values(TutorialEntry{"FromARace", true}, TutorialEntry{"FromTheMenus", false}),
                         [](const testing::TestParamInfo<TutorialEntry>& info) { return std::string(info.param.name); });
