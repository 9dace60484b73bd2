// OptionsTabs: the tab row and the back button shared by every options screen.
#pragma once

#include <string>

namespace GUIEngine
{
class Screen;
}

/** Every options screen shows the same five tabs ("options_choice"): video, audio, user interface,
 *  players and controls. A tab replaces the shown screen instead of pushing one, so the whole
 *  options area takes one place on the screen stack and "back" leaves it from any tab. */
namespace OptionsTabs
{
/** Selects `own_tab` for player 0 and puts the tooltips on the four other tabs. */
void setUp(GUIEngine::Screen* screen, const char* own_tab);

/** Handles "options_choice" and "back": true when `name` was one of them. A tab id listed in
 *  `ignored_tab` (may be null) does nothing; an unknown or empty id does nothing either. */
bool handleEvent(GUIEngine::Screen* screen, const std::string& name, const char* ignored_tab = nullptr);

/** The screen a tab id opens (created and registered on first use), or null for an unknown id. */
GUIEngine::Screen* screenForTab(const std::string& tab_id);
} // namespace OptionsTabs
