// GUIEngine: the menus' widget engine (not built yet: the focus and screen queries of the input code).
#pragma once

namespace GUIEngine
{
class Screen;

/** Whether the keyboard focus is in a text box. Not built yet: the focus code sets it through
 *  setFocusInTextBox. */
bool isWithinATextBox();
void setFocusInTextBox(bool in_text_box);

/** The screen shown, or null. Not built yet: set through setCurrentScreen. */
Screen* getCurrentScreen();
void setCurrentScreen(Screen* screen);
} // namespace GUIEngine
