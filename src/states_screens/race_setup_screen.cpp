// RaceSetupScreen: difficulty, race mode and computer karts, between kart and track selection.
#include "states_screens/race_setup_screen.hpp"

#include "config/qvr_config.hpp"
#include "config/user_config.hpp"
#include "guiengine/widgets/ribbon_widget.hpp"
#include "guiengine/widgets/spinner_widget.hpp"
#include "input/input_manager.hpp"
#include "progression/unlock_manager.hpp"
#include "race/race_manager.hpp"
#include "states_screens/arenas_screen.hpp"
#include "states_screens/race_setup_rules.hpp"
#include "states_screens/soccer_setup_screen.hpp"
#include "states_screens/state_manager.hpp"
#include "states_screens/tracks_screen.hpp"
#include "utils/translation.hpp"

#include <iostream>

using namespace GUIEngine;
using namespace RaceSetupRules;

namespace
{
// Without an unlock manager every feature counts as unlocked.
bool slotLocked(const std::string& feature)
{
    return unlock_manager && unlock_manager->getCurrentSlot()->isLocked(feature);
}

// Falls back to one player without a race manager, so the ribbon then offers the single-player
// modes.
int localPlayers()
{
    return race_manager ? (int)race_manager->getNumLocalPlayers() : 1;
}

int maxKarts()
{
    return qvr_config ? qvr_config->m_max_karts : 20;
}

/** A race of `karts` karts, each computer kart of the default kinds at normal strength. */
void setRaceKarts(int karts)
{
    if (!race_manager)
        return;
    race_manager->setNumKarts(karts);
    race_manager->setAIKartOverride("");
    race_manager->setAISuperPower(0);
}
} // namespace

// The arguments are not needed: the screen reads the selection back from the ribbon itself, for
// player 0.
void GameModeRibbonListener::onSelectionChanged(DynamicRibbonWidget*, const std::string&,
                                                const irr::core::stringw&, const int)
{
    m_setup_screen->onGameModeChanged();
}

RaceSetupScreen::RaceSetupScreen() : Screen("racesetup.qvrgui", true) {}

// Rebuilds the screen's contents from the settings on each showing, because the number of players
// and the locks may have changed since the last one. The kart count is given to the race here, but
// the difficulty is only displayed; assignDifficulty hands it over later.
void RaceSetupScreen::init()
{
    Screen::init();
    // The soccer set-up lets all players act, so coming back from there needs the restriction
    // again.
    if (input_manager)
        input_manager->setMasterPlayerOnly(true);

    RibbonWidget* difficulty = getWidget<RibbonWidget>("difficulty");
    SpinnerWidget* ai_karts = getWidget<SpinnerWidget>("aikartamount");
    DynamicRibbonWidget* modes = getWidget<DynamicRibbonWidget>("gamemode");
    if (!difficulty || !ai_karts || !modes)
    {
        std::cerr << "[RaceSetupScreen] The screen file lacks \"difficulty\", \"aikartamount\" or \"gamemode\".\n";
        return;
    }
    const bool best_locked = slotLocked("difficulty_best");
    // Settings from an older or edited config.xml are brought into range before they index.
    const int d = clampDifficulty(UserConfigParams::m_difficulty, best_locked);
    difficulty->setSelection(d, 0);
    difficulty->updateSelection();

    // The last showing may have left the spinner switched off by a mode without computer karts.
    ai_karts->setActivated();
    const int players = localPlayers();
    // The setting holds the whole field, the spinner only the computer karts. The result goes to
    // the spinner and the race but is not written back, so a count reduced here does not overwrite
    // the player's setting.
    const int ai = aiKartCount(UserConfigParams::m_num_karts, players, maxKarts());
    ai_karts->setValue(ai);
    // With 20 karts at most and 2 players the upper end is 18. It is not allowed below the
    // spinner's minimum, which would turn the range round when the players fill the field.
    ai_karts->setMax(std::max(ai_karts->getMin(), maxKarts() - players));
    setRaceKarts(ai + players);

    // Without this, each showing would add the modes to those of the last one.
    modes->clearItems();
    for (const ModeItem& item : raceModeItems(players, UserConfigParams::m_artist_debug_mode,
                                              slotLocked(IDENT_FTL)))
    {
        // Title and description are translated each on its own and copied before joining.
        irr::core::stringw name = _(item.title);
        // The locked item has no description, and its title then stands alone.
        if (item.description)
        {
            const irr::core::stringw description = _(item.description);
            name += L"\n";
            name += description;
        }
        modes->addItem(name, item.code, item.icon, item.locked ? BADGE_LOCK : 0,
                       IconButtonWidget::ICON_PATH_RELATIVE);
    }
    modes->updateItemDisplay();

    // The mode played last is selected when it is offered; a value out of range, or a mode not
    // offered to this number of players or still locked, selects nothing.
    const std::string remembered = codeOfGameModeSetting(UserConfigParams::m_game_mode);
    // An out-of-range setting gives an empty code. A remembered 2 with follow the leader locked
    // asks for IDENT_FTL, which no item carries, as the locked one is named LOCKED_MODE.
    if (!remembered.empty())
        modes->setSelection(remembered, 0, true, false);

    // Registered after the selection above, which therefore notifies nobody: the spinner stays
    // active on opening and follows the mode only once the player moves over the modes.
    m_mode_hover_listener = new GameModeRibbonListener(this);
    modes->registerHoverListener(m_mode_hover_listener);

    // The selection made above cannot rest on this item, since clampDifficulty gives at most 2
    // while it is locked.
    if (best_locked)
    {
        const int best = difficulty->findItemNamed("best");
        if (best >= 0)
        {
            Widget* child = difficulty->m_children.get(best);
            child->m_badges |= BADGE_LOCK;
            child->setDeactivated();
        }
    }
}

// Translates the ribbon's item names into 0..3. An unknown name leaves d at -1, and neither the
// settings nor the race manager are touched.
void RaceSetupScreen::assignDifficulty()
{
    RibbonWidget* difficulty = getWidget<RibbonWidget>("difficulty");
    if (!difficulty)
        return;
    const std::string& choice = difficulty->getSelectionIDString(0);
    int d = -1;
    if (choice == "novice")
        d = 0;
    else if (choice == "intermediate")
        d = 1;
    else if (choice == "expert")
        d = 2;
    else if (choice == "best")
    {
        // A locked "best" is answered with the lock sound and turned into "expert": the ribbon's
        // selection and focus move back, and 2 is what gets stored, so display and setting agree.
        if (slotLocked("difficulty_best"))
        {
            if (unlock_manager)
                unlock_manager->playLockSound();
            d = 2;
            difficulty->setSelection(2, 0);
            difficulty->updateSelection();
            difficulty->setFocusForPlayer(0);
        }
        else
        {
            d = 3;
        }
    }
    if (d < 0)
        return;
    UserConfigParams::m_difficulty = d;
    if (race_manager)
        race_manager->setDifficulty((RaceManager::Difficulty)d);
}

void RaceSetupScreen::eventCallback(Widget* widget, const std::string& name, const int)
{
    if (name == "difficulty")
    {
        assignDifficulty();
    }
    else if (name == "gamemode")
    {
        // init only shows the difficulty, so a player who goes straight to a mode without touching
        // that ribbon needs it handed to the race here.
        assignDifficulty();
        DynamicRibbonWidget* modes = dynamic_cast<DynamicRibbonWidget*>(widget);
        if (!modes)
            modes = getWidget<DynamicRibbonWidget>("gamemode");
        if (!modes)
            return;
        // Without a race manager the count passed is 0; the result is then used only for the
        // setting and the next screen.
        const ModeChoice choice =
            chooseMode(modes->getSelectionIDString(0), localPlayers(),
                       race_manager ? (int)race_manager->getNumberOfKarts() : 0);
        if (choice.lock_sound)
        {
            if (unlock_manager)
                unlock_manager->playLockSound();
            return;
        }
        if (choice.mode == MODE_NONE)
            return;
        // -1 keeps the race as it is. A smaller field for a battle, soccer or egg hunt goes to the
        // race alone; m_num_karts keeps the player's own choice for the next ordinary race.
        if (choice.num_karts >= 0)
            setRaceKarts(choice.num_karts);
        // Mode and setting are written before the push, so that the screen opened below already
        // finds them.
        if (race_manager)
            race_manager->setMinorMode((RaceManager::MinorRaceModeType)choice.mode);
        UserConfigParams::m_game_mode = gameModeSettingOf(choice.mode);
        switch (choice.next)
        {
        case NextScreen::TRACKS:
            StateManager::get()->pushScreen(TracksScreen::getInstance());
            break;
        case NextScreen::ARENAS:
            StateManager::get()->pushScreen(ArenasScreen::getInstance());
            break;
        case NextScreen::SOCCER_SETUP:
            StateManager::get()->pushScreen(SoccerSetupScreen::getInstance());
            break;
        case NextScreen::NONE:
            break;
        }
    }
    else if (name == "aikartamount")
    {
        SpinnerWidget* ai_karts = getWidget<SpinnerWidget>("aikartamount");
        if (!ai_karts)
            return;
        // The setting stores the total: 2 players and a spinner at 3 give 5, from which init takes
        // the players off again.
        const int karts = localPlayers() + ai_karts->getValue();
        setRaceKarts(karts);
        UserConfigParams::m_num_karts = karts;
    }
    else if (name == "back")
    {
        StateManager::get()->escapePressed();
    }
}

void RaceSetupScreen::onGameModeChanged()
{
    DynamicRibbonWidget* modes = getWidget<DynamicRibbonWidget>("gamemode");
    SpinnerWidget* ai_karts = getWidget<SpinnerWidget>("aikartamount");
    if (!modes || !ai_karts)
        return;
    const std::string& code = modes->getSelectionIDString(0);
    // The locked item is no real choice, so the spinner stays as the previous mode left it.
    if (code == LOCKED_MODE)
        return;
    if (aiSpinnerActive(modeOf(code)))
        ai_karts->setActivated();
    else
        ai_karts->setDeactivated();
}
