// The game's name and version.
#include "utils/constants.hpp"

namespace Constants
{
const char* const GAME_NAME = "Quavaro";
const char* const GAME_VERSION = QUAVARO_VERSION;
} // namespace Constants
