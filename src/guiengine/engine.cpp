// GUIEngine: not built yet; the calls the graphics driver makes do nothing so far.
#include "guiengine/engine.hpp"

namespace GUIEngine
{
namespace
{
float g_latest_dt = 0.0f;
bool g_focus_in_text_box = false;
Screen* g_current_screen = nullptr;
} // namespace

float getLatestDt()
{
    return g_latest_dt;
}

void init(irr::IrrlichtDevice* /*device*/, irr::video::IVideoDriver* /*driver*/,
          AbstractStateManager* /*state_manager*/)
{
}

void cleanUp()
{
}

void clear()
{
}

void reshowCurrentScreen()
{
}

void addLoadingIcon(irr::video::ITexture* /*icon*/)
{
}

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
