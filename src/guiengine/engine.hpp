// GUIEngine: the menu engine's free functions (only the frame time so far; the engine itself is not built yet).
#pragma once

namespace GUIEngine
{
/** The time step in seconds last given to the GUI render; the shader callbacks animate with it.
 *  Not built yet: the GUI render does not exist, so nothing sets it and it stays 0. */
float getLatestDt();
} // namespace GUIEngine
