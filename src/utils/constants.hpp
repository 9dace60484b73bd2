// The game's name and version, as shown in logs, window titles and "--version".
#pragma once

namespace Constants
{
/** The name of the game as shown to players. */
extern const char* const GAME_NAME;
/** The version of this build ("0.8.1"): the add-on version filter and the news conditions compare
 *  with it; the download user agent and the history files carry it. */
extern const char* const GAME_VERSION;
} // namespace Constants
