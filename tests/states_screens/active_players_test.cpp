// The state manager's active players: ids follow the list, each device points back at its player
// while the player holds it, and indices out of range are refused.
#include "states_screens/state_manager.hpp"

#include "config/player_profile.hpp"
#include "input/keyboard_config.hpp"
#include "input/keyboard_device.hpp"

#include <gtest/gtest.h>

#include <memory>
#include <vector>

namespace
{
// Takes the state manager's player list through creation, removal, reset and lookup, with three
// profiles and three keyboard devices that the fixture owns. The tests pass raw pointers from the
// fixture's vectors to the manager, then check the link both ways: from the player to its profile
// or device, and from the device back to its player. The manager is reached through a static
// get(), so TearDown deallocates it to keep players of one test out of the next.
class ActivePlayersTest : public ::testing::Test
{
protected:
    ActivePlayersTest()
    {
        for (int i = 0; i < 3; i++)
        {
            m_profiles.push_back(std::make_unique<PlayerProfile>(irr::core::stringw(L"p") + irr::core::stringw(i)));
            m_devices.push_back(std::make_unique<KeyboardDevice>(&m_config));
        }
    }
    // Runs before the fixture's members are destroyed, so the manager goes while the profiles and
    // devices that its players refer to still exist.
    void TearDown() override { StateManager::deallocate(); }

    // Declared before m_devices because members are destroyed in reverse order: the devices were
    // given this object's address and must go first.
    KeyboardConfig m_config;
    std::vector<std::unique_ptr<PlayerProfile>> m_profiles;
    std::vector<std::unique_ptr<KeyboardDevice>> m_devices;
};
} // namespace

TEST_F(ActivePlayersTest, RemovingAPlayerRenumbersTheOthersAndKeepsTheirDevices)
{
    StateManager* states = StateManager::get();
    for (int i = 0; i < 3; i++)
        EXPECT_EQ(i, states->createActivePlayer(m_profiles[i].get(), m_devices[i].get()));

    // Taking out the middle player leaves a gap: ids 0, 1, 2 must become 0, 1. Removing the last
    // one would not show any renumbering.
    states->removeActivePlayer(1);
    ASSERT_EQ(2, states->activePlayerCount());
    EXPECT_EQ(0, states->getActivePlayer(0)->getID());
    EXPECT_EQ(1, states->getActivePlayer(1)->getID());
    // The former player 2 is now player 1, and its device still reaches it.
    EXPECT_EQ(m_profiles[2].get(), states->getActivePlayerProfile(1));
    EXPECT_EQ(states->getActivePlayer(1), m_devices[2]->getPlayer());
    // The removed player's device is free.
    EXPECT_EQ(nullptr, m_devices[1]->getPlayer());
    EXPECT_EQ(states->getActivePlayer(0), m_devices[0]->getPlayer());
}

TEST_F(ActivePlayersTest, ResettingFreesEveryDevice)
{
    StateManager* states = StateManager::get();
    for (int i = 0; i < 3; i++)
        states->createActivePlayer(m_profiles[i].get(), m_devices[i].get());
    states->resetActivePlayers();
    EXPECT_EQ(0, states->activePlayerCount());
    for (const auto& device : m_devices)
        EXPECT_EQ(nullptr, device->getPlayer());
}

TEST_F(ActivePlayersTest, APlayerWithoutDeviceGetsOneLaterAndCanSwitchDevices)
{
    StateManager* states = StateManager::get();
    states->createActivePlayer(m_profiles[0].get(), nullptr);
    StateManager::ActivePlayer* player = states->getActivePlayer(0);
    ASSERT_NE(nullptr, player);
    EXPECT_EQ(nullptr, player->getDevice());

    player->setDevice(m_devices[0].get());
    EXPECT_EQ(player, m_devices[0]->getPlayer());
    // A switch has to release the old device as well as claim the new one, or two devices would
    // point at the same player.
    player->setDevice(m_devices[1].get());
    EXPECT_EQ(nullptr, m_devices[0]->getPlayer());
    EXPECT_EQ(player, m_devices[1]->getPlayer());

    player->setPlayerProfile(m_profiles[2].get());
    EXPECT_EQ(m_profiles[2].get(), states->getActivePlayerProfile(0));
}

TEST_F(ActivePlayersTest, IndicesOutOfRangeAreRefusedWithAMessage)
{
    StateManager* states = StateManager::get();
    states->createActivePlayer(m_profiles[0].get(), m_devices[0].get());
    // With one player only index 0 is valid: -1 lies below the range, 1 equals the count and is
    // the first index past the end, 5 is far beyond.
    for (int index : {-1, 1, 5})
    {
        SCOPED_TRACE(index);
        testing::internal::CaptureStderr();
        EXPECT_EQ(nullptr, states->getActivePlayer(index));
        EXPECT_EQ(nullptr, states->getActivePlayerProfile(index));
        states->removeActivePlayer(index);
        const std::string err = testing::internal::GetCapturedStderr();
        // The profile lookup reports under the name getActivePlayer(), so that line is expected
        // twice, before the one from the removal.
        EXPECT_EQ("getActivePlayer(): id out of bounds\ngetActivePlayer(): id out of bounds\n"
                  "removeActivePlayer(): id out of bounds\n",
                  err);
        EXPECT_EQ(1, states->activePlayerCount());
        EXPECT_EQ(states->getActivePlayer(0), m_devices[0]->getPlayer());
    }
}
