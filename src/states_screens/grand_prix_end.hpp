// GrandPrixEnd: shows the win or lose scene of a grand prix that has just ended.
#pragma once

namespace GrandPrixEnd
{
/** After the race manager ended a grand prix (its last race's `next`): pushes the win scene
 *  with the three best karts or the lose scene with the human losers over the main menu. True
 *  when a scene was shown; nothing happens while a race still runs or no grand prix ended. */
bool showScene();
} // namespace GrandPrixEnd
