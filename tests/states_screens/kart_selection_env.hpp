// Test helpers of the kart selection screen: the player profiles it offers, and the screen opened
// as the menus open it.
#pragma once

#include "config/player_profile.hpp"
#include "config/user_config.hpp"
#include "states_screens/kart_selection.hpp"
#include "states_screens/state_manager.hpp"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace KartSelectionEnv
{
/** The player profiles, the default kart and the last kart group put aside while the object
 *  lives: the list starts empty, the kart is "pim" in the group "all". The profiles added meanwhile
 *  are deleted and the saved ones come back when it goes. */
class SavedPlayers
{
public:
    SavedPlayers()
    {
        for (unsigned int i = 0; i < UserConfigParams::m_all_players.size(); i++)
            m_players.push_back(UserConfigParams::m_all_players[i]);
        UserConfigParams::m_all_players.clearWithoutDeleting();
        UserConfigParams::m_default_kart = "pim";
        UserConfigParams::m_last_used_kart_group = "all";
    }
    ~SavedPlayers()
    {
        UserConfigParams::m_all_players.deleteAll();
        for (PlayerProfile* p : m_players)
            UserConfigParams::m_all_players.push_back(p);
        UserConfigParams::m_default_kart = m_kart;
        UserConfigParams::m_last_used_kart_group = m_group;
    }
    SavedPlayers(const SavedPlayers&) = delete;
    SavedPlayers& operator=(const SavedPlayers&) = delete;

    /** Adds a profile to the list. */
    static PlayerProfile* add(const irr::core::stringw& name, bool guest)
    {
        PlayerProfile* p = new PlayerProfile(name);
        p->setGuestAccount(guest);
        UserConfigParams::m_all_players.push_back(p);
        return p;
    }

private:
    std::vector<PlayerProfile*> m_players;
    std::string m_kart = UserConfigParams::m_default_kart;
    std::string m_group = UserConfigParams::m_last_used_kart_group;
};

/** Opens the kart selection as the only screen, for one player or for several. Without an input
 *  manager nobody joins on opening (the screen says so on the error stream, which is swallowed). */
inline KartSelectionScreen* openKartSelection(bool multiplayer)
{
    KartSelectionScreen* screen = KartSelectionScreen::getInstance();
    screen->setMultiplayer(multiplayer);
    testing::internal::CaptureStderr();
    StateManager::get()->resetAndGoToScreen(screen);
    testing::internal::GetCapturedStderr();
    return screen;
}
} // namespace KartSelectionEnv
