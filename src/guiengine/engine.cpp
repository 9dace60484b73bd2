// GUIEngine: not built yet; only the focus and current-screen state the input code reads.
#include "guiengine/engine.hpp"

namespace GUIEngine
{
namespace
{
bool g_focus_in_text_box = false;
Screen* g_current_screen = nullptr;
} // namespace

bool isWithinATextBox()
{
    return g_focus_in_text_box;
}

void setFocusInTextBox(bool in_text_box)
{
    g_focus_in_text_box = in_text_box;
}

Screen* getCurrentScreen()
{
    return g_current_screen;
}

void setCurrentScreen(Screen* screen)
{
    g_current_screen = screen;
}
} // namespace GUIEngine
