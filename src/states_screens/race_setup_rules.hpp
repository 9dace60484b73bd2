// RaceSetupRules: what the race set-up screen and the track dialog offer and decide, free of widgets.
#pragma once

#include <string>
#include <vector>

namespace RaceSetupRules
{
/** The minor race modes by number (as the race manager numbers them). */
enum Mode
{
    MODE_NONE = -1,
    MODE_NORMAL_RACE = 1100,
    MODE_TIME_TRIAL = 1101,
    MODE_FOLLOW_LEADER = 1002,
    MODE_3_STRIKES = 2000,
    MODE_SOCCER = 2001,
    MODE_EASTER_EGG = 3000
};

/** Code name of the locked follow-the-leader item. */
extern const char* const LOCKED_MODE;

/** One item of the race-mode ribbon. */
struct ModeItem
{
    /** The mode's identifier ("STANDARD", ...) or LOCKED_MODE. */
    std::string code;
    /** Untranslated title and description (the screen translates each on its own). */
    const char* title;
    const char* description;
    /** Icon path relative to the data directory, with its leading slash. */
    const char* icon;
    bool locked;
};

/** The race modes offered to `local_players` players: normal race, time trial and follow the
 *  leader always; battle and soccer with two players or more (or in artist debug mode); egg hunt
 *  for one player alone. */
std::vector<ModeItem> raceModeItems(int local_players, bool artist_debug, bool follow_leader_locked);

/** The mode a ribbon code name stands for (MODE_NONE for none). */
Mode modeOf(const std::string& code);
/** The ribbon code name of a remembered game-mode setting (0..5); empty when out of range. */
std::string codeOfGameModeSetting(int setting);
/** The game-mode setting that remembers a mode (0..5), -1 for none. */
int gameModeSettingOf(Mode mode);
/** Whether the computer-kart spinner applies to the mode (races, not battles or hunts). */
bool aiSpinnerActive(Mode mode);

/** The screen that comes after choosing a mode. */
enum class NextScreen
{
    NONE,
    TRACKS,
    ARENAS,
    SOCCER_SETUP
};
/** What choosing a mode does to the race. */
struct ModeChoice
{
    Mode mode = MODE_NONE;
    /** The number of karts the race gets, or -1 to leave it as it is. */
    int num_karts = -1;
    NextScreen next = NextScreen::NONE;
    /** The choice was the locked item: play the lock sound. */
    bool lock_sound = false;
};
/** The consequences of choosing the item `code` with `local_players` players and a race of
 *  `num_karts` karts so far: follow the leader needs three karts; battles, soccer and egg hunts
 *  are driven by the local players alone. */
ModeChoice chooseMode(const std::string& code, int local_players, int num_karts);

/** The difficulty to show for a remembered setting: clamped to 0..3, and "best" (3) shown as
 *  "expert" (2) while it is locked. */
int clampDifficulty(int remembered, bool best_locked);
/** The computer-kart spinner's value for a remembered number of karts: the karts beyond the local
 *  players, within 0 .. max_karts - local_players. */
int aiKartCount(int remembered_num_karts, int local_players, int max_karts);

/** Whether the mode counts laps (normal race and time trial). */
bool modeHasLaps(int mode);
/** The highscore type of a mode: "HST_" and the mode's identifier (the normal race's for others). */
std::string highscoreType(int mode);
/** Whether the track dialog shows highscores for the mode. */
bool highscoresShown(int mode);
/** Whether reverse driving is offered. */
bool reverseOffered(bool track_allows_reverse, int mode);
/** A remembered number of laps brought into the spinner's range. */
int clampLaps(int laps, int min_laps, int max_laps);
} // namespace RaceSetupRules
