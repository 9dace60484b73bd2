// OptionsScreenPlayers: the local player profiles, adding, renaming and removing them.
#include "states_screens/options_screen_players.hpp"

#include "config/player_profile.hpp"
#include "config/user_config.hpp"
#include "guiengine/engine.hpp"
#include "guiengine/widgets/button_widget.hpp"
#include "guiengine/widgets/list_widget.hpp"
#include "progression/game_slot.hpp"
#include "progression/unlock_manager.hpp"
#include "race/race_manager.hpp"
#include "states_screens/dialogs/player_info_dialog.hpp"
#include "states_screens/options_screen_tabs.hpp"
#include "states_screens/state_manager.hpp"
#include "states_screens/story_mode_lobby.hpp"
#include "utils/translation.hpp"

namespace
{
// Shows the profiles in UserConfigParams::m_all_players and applies the changes made to them. The
// profile array is the source of truth: renaming and deleting alter it and then rebuild the list
// through refreshPlayerList(), while a new player only gets a row appended. A click on a row is
// traced back to its profile by comparing display names, so rows and lookup must both use this
// function. The configuration and the matching game slots are saved together in tearDown(), when
// the screen is left.
irr::core::stringw displayName(const irr::core::stringw& name)
{
    return translations ? translations->fribidizeText(name) : name;
}

/** The row's internal name: the profile's name cut to 8-bit characters. */
std::string internalName(const irr::core::stringw& name)
{
    std::string out;
    // Keeps only the low byte of each character, so different names can give the same result:
    // U+0141 and "A" (U+0041) both become 0x41. The internal name therefore cannot identify a
    // profile, and eventCallback() goes by the label.
    for (unsigned i = 0; i < name.size(); i++)
        out += (char)(name[i] & 0xFF);
    return out;
}
} // namespace

OptionsScreenPlayers::OptionsScreenPlayers() : Screen("options_players.qvrgui", true) {}

void OptionsScreenPlayers::init()
{
    Screen::init();
    OptionsTabs::setUp(this, "tab_players");
    refreshPlayerList();

    auto* players = getWidget<GUIEngine::ListWidget>("players");
    auto* current = getWidget<GUIEngine::ButtonWidget>("playername");
    if (current != nullptr)
    {
        irr::core::stringw name;
        GameSlot* slot = unlock_manager ? unlock_manager->getCurrentGameSlot() : nullptr;
        if (slot != nullptr)
        {
            // The slot stores only the player's id, so the name is looked up among the profiles.
            // Without a slot or a matching profile the button's label stays empty.
            for (unsigned i = 0; i < UserConfigParams::m_all_players.size(); i++)
            {
                const PlayerProfile* profile = UserConfigParams::m_all_players.get(i);
                if (profile->getUniqueId() == slot->getPlayerId())
                {
                    name = profile->getName();
                    break;
                }
            }
        }
        current->setLabel(name);
        if (irr::gui::IGUIElement* element = current->getIrrlichtElement())
            if (auto* button = dynamic_cast<irr::gui::IGUIButton*>(element))
                button->setOverrideFont(GUIEngine::getSmallFont());
    }
    // While a race is in progress the list and the current player's button are switched off. The
    // else branch is needed to switch them on again when the screen is next opened outside a race.
    const bool in_race = StateManager::get()->getGameState() == GUIEngine::INGAME_MENU;
    for (GUIEngine::Widget* w : {(GUIEngine::Widget*)players, (GUIEngine::Widget*)current})
    {
        if (w == nullptr)
            continue;
        if (in_race)
            w->setDeactivated();
        else
            w->setActivated();
    }
}

void OptionsScreenPlayers::refreshPlayerList()
{
    auto* players = getWidget<GUIEngine::ListWidget>("players");
    if (players == nullptr)
        return;
    players->clear();
    for (unsigned i = 0; i < UserConfigParams::m_all_players.size(); i++)
    {
        const irr::core::stringw name = UserConfigParams::m_all_players.get(i)->getName();
        players->addItem(internalName(name), displayName(name));
    }
}

void OptionsScreenPlayers::tearDown()
{
    Screen::tearDown();
    if (user_config != nullptr)
        user_config->saveConfig();
    if (unlock_manager != nullptr)
    {
        // Both results are stored before they are tested. Written as one || expression, a
        // successful creation would skip the deletion.
        const bool created = unlock_manager->createSlotsIfNeeded();
        const bool deleted = unlock_manager->deleteSlotsIfNeeded();
        if (created || deleted)
            unlock_manager->save();
    }
}

void OptionsScreenPlayers::eventCallback(GUIEngine::Widget* /*widget*/, const std::string& name, const int /*player_id*/)
{
    if (OptionsTabs::handleEvent(this, name))
        return;
    if (name == "addplayer")
    {
        new EnterPlayerNameDialog(this, 0.5f, 0.4f); // the GUI engine owns it from now on
    }
    else if (name == "players")
    {
        auto* players = getWidget<GUIEngine::ListWidget>("players");
        if (players == nullptr || players->getSelectionID() < 0)
            return;
        const irr::core::stringw label = players->getSelectionLabel();
        for (unsigned i = 0; i < UserConfigParams::m_all_players.size(); i++)
        {
            PlayerProfile* profile = UserConfigParams::m_all_players.get(i);
            // The label holds the display form, so the profile's name is converted before
            // comparing. The first match ends the search, and for a guest account it does so
            // without opening a dialog.
            if (displayName(profile->getName()) != label)
                continue;
            if (!profile->isGuestAccount())
                new PlayerInfoDialog(profile, 0.5f, 0.6f);
            return;
        }
    }
    else if (name == "playername")
    {
        UserConfigParams::m_default_player = L"";
        if (race_manager != nullptr)
            race_manager->clearOverworldPosition();
        // Pushed on top instead of replacing this screen, so that leaving the lobby can return
        // here.
        StateManager::get()->pushScreen(StoryModeLobbyScreen::getInstance());
    }
}

// Adds the row only; the profile itself is not created here. A row without a profile would vanish
// at the next refreshPlayerList().
void OptionsScreenPlayers::onNewPlayerWithName(const irr::core::stringw& new_name)
{
    if (auto* players = getWidget<GUIEngine::ListWidget>("players"))
        players->addItem(internalName(new_name), displayName(new_name));
}

void OptionsScreenPlayers::selectPlayer(const irr::core::stringw& name)
{
    auto* players = getWidget<GUIEngine::ListWidget>("players");
    if (players == nullptr)
        return;
    players->selectItemWithLabel(name);
    players->setFocusForPlayer(0);
}

// Does not compare the new name with those of other profiles and reports success in every case.
// The change is in memory until tearDown() saves it.
bool OptionsScreenPlayers::renamePlayer(const irr::core::stringw& new_name, PlayerProfile* player)
{
    player->setName(new_name);
    refreshPlayerList();
    return true;
}

// The pointer is invalid once the profile has been erased, so callers must not use it afterwards.
// A pointer that is not in the array erases nothing, and the list is merely rebuilt.
void OptionsScreenPlayers::deletePlayer(PlayerProfile* player)
{
    for (unsigned i = 0; i < UserConfigParams::m_all_players.size(); i++)
    {
        if (UserConfigParams::m_all_players.get(i) == player)
        {
            UserConfigParams::m_all_players.erase(i); // deletes the profile
            // Stopping here also matters because the erase shifts the later profiles down by one
            // index.
            break;
        }
    }
    refreshPlayerList();
}
