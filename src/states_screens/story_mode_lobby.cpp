// StoryModeLobbyScreen: the remembered player, the list of profiles and the choice of one.
#include "states_screens/story_mode_lobby.hpp"

#include "config/player_profile.hpp"
#include "config/user_config.hpp"
#include "guiengine/widgets/check_box_widget.hpp"
#include "guiengine/widgets/list_widget.hpp"
#include "progression/unlock_manager.hpp"
#include "states_screens/main_menu_screen.hpp"
#include "states_screens/state_manager.hpp"
#include "utils/translation.hpp"

#include <cstdio>

namespace
{
/** The first profile with exactly this name (guests included), or null. */
PlayerProfile* findProfile(const irr::core::stringw& name)
{
    for (unsigned int i = 0; i < UserConfigParams::m_all_players.size(); i++)
    {
        PlayerProfile* profile = UserConfigParams::m_all_players.get(i);
        if (profile->getName() == name)
            return profile;
    }
    return nullptr;
}

/** The profile shown in the given row of the list: the list shows the profiles that are not
 *  guests, in their order (its labels are in display order, so they cannot name the profile). */
PlayerProfile* profileOfRow(int row)
{
    for (unsigned int i = 0; i < UserConfigParams::m_all_players.size(); i++)
    {
        PlayerProfile* profile = UserConfigParams::m_all_players.get(i);
        if (profile->isGuestAccount())
            continue;
        if (row-- == 0)
            return profile;
    }
    return nullptr;
}

/** The name cut to 8-bit characters, for the list's internal names and the error stream. */
std::string narrow(const irr::core::stringw& name)
{
    std::string out;
    for (unsigned int i = 0; i < name.size(); i++)
        out += (char)(name[i] & 0xFF);
    return out;
}

void makeCurrent(PlayerProfile* profile)
{
    if (unlock_manager == nullptr)
        return;
    unlock_manager->setCurrentPlayerId(profile->getUniqueId());
    unlock_manager->updateActiveChallengeList();
}

/** Chooses the player with this name and goes on to the main menu, which becomes the only
 *  screen; a name without profile is reported and the current player stays. */
void chooseAndLeave(const irr::core::stringw& name)
{
    if (PlayerProfile* profile = findProfile(name))
        makeCurrent(profile);
    else
        std::fprintf(stderr, "[StoryModeLobbyScreen] ERROR: cannot find player corresponding to slot '%s'\n",
                     narrow(name).c_str());
    StateManager::get()->resetAndGoToScreen(MainMenuScreen::getInstance());
}
} // namespace

StoryModeLobbyScreen::StoryModeLobbyScreen() : Screen("story_mode_lobby.qvrgui", true) {}

void StoryModeLobbyScreen::init()
{
    Screen::init();
    GUIEngine::CheckBoxWidget* remember = getWidget<GUIEngine::CheckBoxWidget>("rememberme");
    if (remember)
        remember->setState(false);
    GUIEngine::ListWidget* list = getWidget<GUIEngine::ListWidget>("gameslots");
    if (list)
        list->clear();

    const irr::core::stringw remembered = UserConfigParams::m_default_player;
    if (remembered.size() > 0)
    {
        if (PlayerProfile* profile = findProfile(remembered))
        {
            makeCurrent(profile);
            StateManager::get()->resetAndGoToScreen(MainMenuScreen::getInstance());
            return;
        }
        // The remembered profile was deleted: the list is shown, the setting keeps its value.
    }

    if (list == nullptr)
        return;
    for (unsigned int i = 0; i < UserConfigParams::m_all_players.size(); i++)
    {
        const PlayerProfile* profile = UserConfigParams::m_all_players.get(i);
        if (profile->isGuestAccount())
            continue;
        // A right-to-left name is shown in display order.
        list->addItem(narrow(profile->getName()), TranslationCalls::reorder(profile->getName()), -1);
    }
    list->setFocusForPlayer(0);
    list->setSelectionID(0);
}

void StoryModeLobbyScreen::eventCallback(GUIEngine::Widget* widget, const std::string& name, const int /*player_id*/)
{
    if (name == "back")
    {
        StateManager::get()->escapePressed();
    }
    else if (name == "rememberme")
    {
        GUIEngine::CheckBoxWidget* remember = getWidget<GUIEngine::CheckBoxWidget>("rememberme");
        if (remember != nullptr && UserConfigParams::logGUI())
        {
            std::printf("[StoryModeLobby] remember my choice: %s\n", remember->getState() ? "on" : "off");
            std::fflush(stdout);
        }
    }
    else if (name == "creategame")
    {
        new EnterPlayerNameDialog(this, 0.5f, 0.4f); // the GUI engine owns it; it calls onNewPlayerWithName
    }
    else if (name == "gameslots")
    {
        GUIEngine::ListWidget* list = dynamic_cast<GUIEngine::ListWidget*>(widget);
        if (list == nullptr)
            list = getWidget<GUIEngine::ListWidget>("gameslots");
        if (list == nullptr || list->getSelectionID() < 0)
            return;
        const PlayerProfile* chosen = profileOfRow(list->getSelectionID());
        if (chosen == nullptr)
            return;
        const irr::core::stringw label = chosen->getName();
        GUIEngine::CheckBoxWidget* remember = getWidget<GUIEngine::CheckBoxWidget>("rememberme");
        if (findProfile(label) != nullptr && remember != nullptr && remember->getState())
            UserConfigParams::m_default_player = label;
        chooseAndLeave(label);
    }
}

void StoryModeLobbyScreen::onNewPlayerWithName(const irr::core::stringw& name)
{
    // A new player is not remembered: the tick of "rememberme" does not count here.
    chooseAndLeave(name);
}
