// The two passes over the program's command line, and its usage text.
#pragma once

/** The first pass, before the window exists: logging, console, window size and mode, extra kart
 *  and track directories, the game-constants file, the gamepad diagnostic, version and help.
 *  Returns true to go on with start-up; false when the process is to end with `exit_code` (0
 *  after the help or the version text, 1 after a value that cannot be used). */
bool handleCmdLinePreliminary(int argc, char** argv, int& exit_code);

/** The second pass, after the game data is loaded: race set-up, debug switches, profiling, demo,
 *  history and ghost replays, LAN roles. Returns true to go on with start-up; false when the
 *  process is to end with `exit_code`: 0 after a listing option, 1 after an invalid parameter or a
 *  value start-up cannot use (a locked kart or track, an unknown grand prix, a numeric option whose
 *  value is no whole number or below its least value, such as negative laps or no karts). A
 *  number of karts above the game constants' maximum is reduced to it with a warning. */
bool handleCmdLine(int argc, char** argv, int& exit_code);

/** Prints the usage text, with `program` as the program's name. */
void cmdLineHelp(const char* program);

/** Gives the sound settings back the values a profiling run switched off for its duration; start-up
 *  calls it before the settings are saved. */
void restoreSoundSettings();

/** Whether karts wear Christmas hats: the "christmas-mode" setting 1 always, 0 from 17 December to
 *  5 January (by the local date), any other value never. */
bool useChristmasHats(int xmas_mode, int day, int month);
