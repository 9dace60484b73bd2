// GUIEngine: not built yet; the calls the graphics driver makes do nothing so far.
#include "guiengine/engine.hpp"

#include "config/user_config.hpp"
#include "graphics/irr_driver.hpp"
#include "guiengine/modaldialog.hpp"
#include "guiengine/screen.hpp"

namespace GUIEngine
{
namespace
{
float g_latest_dt = 0.0f;
bool g_focus_in_text_box = false;
Screen* g_current_screen = nullptr;
} // namespace

namespace Private
{
irr::gui::IGUIFont* g_font = nullptr;
} // namespace Private

void update(float /*dt*/)
{
}

void render(float dt)
{
    g_latest_dt = dt;
    // An open dialog is updated instead of the screen under it. It may close itself in its
    // update, so nothing of it is used afterwards.
    if (ModalDialog* dialog = ModalDialog::getCurrent())
        dialog->onUpdate(dt);
    else if (g_current_screen)
        g_current_screen->onUpdate(dt);
    if (irr_driver && irr_driver->getGUI())
        irr_driver->getGUI()->drawAll();
    if (UserConfigParams::m_display_fps && irr_driver)
        irr_driver->displayFPS();
}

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
    // An open dialog belongs to the GUI and goes with it.
    ModalDialog::dismiss();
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
