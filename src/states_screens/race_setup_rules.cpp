// RaceSetupRules: what the race set-up screen and the track dialog offer and decide, free of widgets.
#include "states_screens/race_setup_rules.hpp"

#include "race/race_manager.hpp"
#include "utils/translation.hpp"

#include <algorithm>

namespace RaceSetupRules
{
// modeOf does not know this code and would answer MODE_NONE, so chooseMode has to test for it
// first.
const char* const LOCKED_MODE = "locked";

// The order of the pushes is the order on the ribbon. One player gets four items, two players get
// five, and one player in artist debug mode gets six. N_ only marks the texts for translation; the
// screen translates them when it adds the items.
std::vector<ModeItem> raceModeItems(int local_players, bool artist_debug, bool follow_leader_locked)
{
    std::vector<ModeItem> items;
    items.push_back({IDENT_STD, N_("Normal Race"),
                     N_("All blows allowed, so catch weapons and make clever use of them!"), "/gui/mode_normal.png",
                     false});
    items.push_back({IDENT_TTRIAL, N_("Time Trial"), N_("Contains no powerups, so only your driving skills matter!"),
                     "/gui/mode_tt.png", false});
    // The locked item carries LOCKED_MODE in place of IDENT_FTL, so choosing it cannot start the
    // mode. Its description is null, which the caller must test before translating it.
    if (follow_leader_locked)
        items.push_back({LOCKED_MODE, N_("Locked : solve active challenges to gain access to more!"), nullptr,
                         "/gui/mode_ftl.png", true});
    else
        items.push_back({IDENT_FTL, N_("Follow the Leader"), N_("Keep up with the leader kart but don't overtake it!"),
                         "/gui/mode_ftl.png", false});
    if (local_players >= 2 || artist_debug)
    {
        items.push_back({IDENT_STRIKES, N_("3 Strikes Battle"),
                         N_("Hit others with weapons until they lose all their lives. (Only in multiplayer games)"),
                         "/gui/mode_3strikes.png", false});
        items.push_back({IDENT_SOCCER, N_("Soccer"),
                         N_("Push the ball to the opposite cage to score goals. (Only in multiplayer games)"),
                         "/gui/mode_soccer.png", false});
    }
    if (local_players == 1)
        items.push_back({IDENT_EASTER, N_("Egg Hunt"), N_("Explore tracks to find all hidden eggs"),
                         "/gui/mode_easter.png", false});
    return items;
}

Mode modeOf(const std::string& code)
{
    if (code == IDENT_STD)
        return MODE_NORMAL_RACE;
    if (code == IDENT_TTRIAL)
        return MODE_TIME_TRIAL;
    if (code == IDENT_FTL)
        return MODE_FOLLOW_LEADER;
    if (code == IDENT_STRIKES)
        return MODE_3_STRIKES;
    if (code == IDENT_SOCCER)
        return MODE_SOCCER;
    if (code == IDENT_EASTER)
        return MODE_EASTER_EGG;
    return MODE_NONE;
}

// The numbers live on in the user settings, so this table and gameModeSettingOf must stay each
// other's reverse; changing one alone would bring back a different mode. They do not follow the
// ribbon's order: egg hunt is 4 and soccer 5, though soccer comes first on the ribbon.
std::string codeOfGameModeSetting(int setting)
{
    switch (setting)
    {
    case 0:
        return IDENT_STD;
    case 1:
        return IDENT_TTRIAL;
    case 2:
        return IDENT_FTL;
    case 3:
        return IDENT_STRIKES;
    case 4:
        return IDENT_EASTER;
    case 5:
        return IDENT_SOCCER;
    default:
        return std::string();
    }
}

int gameModeSettingOf(Mode mode)
{
    switch (mode)
    {
    case MODE_NORMAL_RACE:
        return 0;
    case MODE_TIME_TRIAL:
        return 1;
    case MODE_FOLLOW_LEADER:
        return 2;
    case MODE_3_STRIKES:
        return 3;
    case MODE_EASTER_EGG:
        return 4;
    case MODE_SOCCER:
        return 5;
    default:
        return -1;
    }
}

bool aiSpinnerActive(Mode mode)
{
    return mode == MODE_NORMAL_RACE || mode == MODE_TIME_TRIAL || mode == MODE_FOLLOW_LEADER;
}

// Starts from the defaults (no mode, no next screen, kart count unchanged) and fills in what the
// mode needs. An unknown code therefore comes back with the defaults, and the caller changes
// nothing.
ModeChoice chooseMode(const std::string& code, int local_players, int num_karts)
{
    ModeChoice c;
    if (code == LOCKED_MODE)
    {
        c.lock_sound = true;
        return c;
    }
    c.mode = modeOf(code);
    switch (c.mode)
    {
    case MODE_NORMAL_RACE:
    case MODE_TIME_TRIAL:
        c.next = NextScreen::TRACKS;
        break;
    case MODE_FOLLOW_LEADER:
        // A race of 2 karts is raised to 3, while one of 5 leaves num_karts at -1 and so keeps its
        // 5.
        if (num_karts < 3)
            c.num_karts = 3;
        c.next = NextScreen::TRACKS;
        break;
    case MODE_3_STRIKES:
        c.num_karts = local_players;
        c.next = NextScreen::ARENAS;
        break;
    case MODE_EASTER_EGG:
        c.num_karts = local_players;
        c.next = NextScreen::TRACKS;
        break;
    case MODE_SOCCER:
        c.num_karts = local_players;
        // A single player has no teams to divide and goes straight to the arenas.
        c.next = local_players <= 1 ? NextScreen::ARENAS : NextScreen::SOCCER_SETUP;
        break;
    default:
        break;
    }
    return c;
}

int clampDifficulty(int remembered, bool best_locked)
{
    // The range is applied before the lock, so a stored 7 first becomes 3 and then, while "best"
    // is locked, 2.
    int d = std::max(0, std::min(3, remembered));
    if (d == 3 && best_locked)
        d = 2;
    return d;
}

int aiKartCount(int remembered_num_karts, int local_players, int max_karts)
{
    // With 2 players and at most 20 karts, 8 remembered karts give 6 computer karts; with at most
    // 5 karts they give 3. A remembered 1 would give -1 and is raised to 0.
    const int most = std::max(0, max_karts - local_players);
    return std::max(0, std::min(most, remembered_num_karts - local_players));
}

bool modeHasLaps(int mode)
{
    // Integer division picks out the hundreds: 1100 and 1101 give 1, 1002 gives 0. Battles, soccer
    // and egg hunts start at 2000 and fail the first test.
    return mode < 2000 && (mode - 1000) / 100 != 0;
}

std::string highscoreType(int mode)
{
    switch (mode)
    {
    case MODE_FOLLOW_LEADER:
        return "HST_" + IDENT_FTL;
    case MODE_TIME_TRIAL:
        return "HST_" + IDENT_TTRIAL;
    case MODE_3_STRIKES:
        return "HST_" + IDENT_STRIKES;
    case MODE_SOCCER:
        return "HST_" + IDENT_SOCCER;
    case MODE_EASTER_EGG:
        return "HST_" + IDENT_EASTER;
    default:
        return "HST_" + IDENT_STD;
    }
}

bool highscoresShown(int mode)
{
    return mode != MODE_3_STRIKES && mode != MODE_SOCCER && mode != MODE_FOLLOW_LEADER;
}

bool reverseOffered(bool track_allows_reverse, int mode)
{
    return track_allows_reverse && mode != MODE_EASTER_EGG;
}

int clampLaps(int laps, int min_laps, int max_laps)
{
    // In a reversed range the minimum wins: 5 laps within 3..2 give 3.
    if (max_laps < min_laps)
        return min_laps;
    return std::max(min_laps, std::min(max_laps, laps));
}
} // namespace RaceSetupRules
