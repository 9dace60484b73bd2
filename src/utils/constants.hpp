// The game's name and version, as shown in logs, window titles and "--version".
#pragma once

namespace Constants
{
/** The name of the game as shown to players. */
extern const char* const GAME_NAME;
/** The version of this build ("0.1.0"), compared with add-on and server versions. */
extern const char* const GAME_VERSION;
} // namespace Constants
