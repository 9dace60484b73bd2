// GUIEngine: not built yet; the calls the graphics driver makes do nothing so far.
#include "guiengine/engine.hpp"

#include "config/user_config.hpp"
#include "graphics/irr_driver.hpp"
#include "guiengine/event_handler.hpp"
#include "guiengine/modaldialog.hpp"
#include "guiengine/screen.hpp"
#include "guiengine/widget.hpp"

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
irr::gui::IGUIFont* g_title_font = nullptr;
int font_height = 0;
irr::video::IVideoDriver* g_driver = nullptr;
Skin* g_skin = nullptr;
Widget* g_focus_for_player[4] = {nullptr, nullptr, nullptr, nullptr};
} // namespace Private

PtrVector<Screen, NON_OWNING> g_loaded_screens;

void addScreenToList(Screen* screen)
{
    g_loaded_screens.push_back(screen);
}

Screen* getScreenNamed(const char* name)
{
    for (unsigned int i = 0; i < g_loaded_screens.size(); i++)
    {
        if (g_loaded_screens[i]->getName() == (name ? name : ""))
            return g_loaded_screens[i];
    }
    return nullptr;
}

void update(float /*dt*/) {}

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

void init(irr::IrrlichtDevice* device, irr::video::IVideoDriver* /*driver*/,
          AbstractStateManager* /*state_manager*/)
{
    // From now on the keyboard, the gamepads and the engine's log messages go through the GUI's
    // event handler.
    if (device)
        device->setEventReceiver(EventHandler::get());
}

void cleanUp()
{
    // An open dialog belongs to the GUI and goes with it.
    ModalDialog::dismiss();
}

void clear() {}

void reshowCurrentScreen() {}

void addLoadingIcon(irr::video::ITexture* /*icon*/) {}

bool isWithinATextBox()
{
    return g_focus_in_text_box;
}

void setFocusInTextBox(bool in_text_box)
{
    g_focus_in_text_box = in_text_box;
}

void setWithinATextBox(bool in_text_box)
{
    g_focus_in_text_box = in_text_box;
}

Widget* getFocusForPlayer(const int player_id)
{
    if (player_id < 0 || player_id >= MAX_PLAYER_COUNT)
        return nullptr;
    return Private::g_focus_for_player[player_id];
}

void focusNothingForPlayer(const int player_id)
{
    if (player_id < 0 || player_id >= MAX_PLAYER_COUNT)
        return;
    Widget* focus = Private::g_focus_for_player[player_id];
    if (focus)
        focus->unsetFocusForPlayer(player_id);
    Private::g_focus_for_player[player_id] = nullptr;
}

bool isFocusedForPlayer(const Widget* w, const int player_id)
{
    const Widget* focus = getFocusForPlayer(player_id);
    return focus && w && focus->m_element == w->m_element;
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
