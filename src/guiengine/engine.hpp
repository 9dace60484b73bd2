// GUIEngine: the menus' widget engine on the engine device (not built yet).
#pragma once

#include "utils/ptr_vector.hpp"

namespace irr
{
class IrrlichtDevice;
namespace gui
{
class IGUIFont;
} // namespace gui
namespace video
{
class ITexture;
class IVideoDriver;
} // namespace video
} // namespace irr

namespace GUIEngine
{
class AbstractStateManager;

// Not built yet: only what the graphics driver calls when it replaces its device.

/** Builds the GUI on the device and installs the GUI's event receiver on it. */
void init(irr::IrrlichtDevice* device, irr::video::IVideoDriver* driver, AbstractStateManager* state_manager);
/** Forgets the skin, the screens, an open dialog and the fonts; called before the device closes. */
void cleanUp();
/** Removes every element of the engine's GUI environment and forgets the current screen. */
void clear();
/** Shows the current screen again on the new device. */
void reshowCurrentScreen();
/** Adds an icon to the loading screen and draws one frame of it. */
void addLoadingIcon(irr::video::ITexture* icon);

/** The per-frame update of the widgets that ask for one; called by the main loop before the
 *  frame is drawn. Not built yet: no widget asks for one. */
void update(float dt);

/** Draws the GUI of the current game state: the current screen's per-frame update, the engine's
 *  GUI elements and, when the setting is on, the frame-rate counter. Not built yet: no skin, no
 *  widgets and no race display of its own. */
void render(float dt);

/** The time step in seconds last given to render; the shader callbacks animate with it. */
float getLatestDt();

class Skin;
class Widget;

namespace Private
{
/** The GUI's normal font; null until the GUI is built (the engine's built-in font is used then). */
extern irr::gui::IGUIFont* g_font;
/** The title font; null until the GUI is built. */
extern irr::gui::IGUIFont* g_title_font;
/** The pixel height of "X" in the normal font. */
extern int font_height;
/** The video driver the GUI draws with; null until init. */
extern irr::video::IVideoDriver* g_driver;
/** The installed skin; null until init and after cleanUp. */
extern Skin* g_skin;
/** The widget each player 0 to 3 focuses, or null. */
extern Widget* g_focus_for_player[4];
} // namespace Private

/** The widget the player focuses, or null (also for player ids outside 0 to 3). */
Widget* getFocusForPlayer(const int player_id);
/** Takes the player's focus away from its widget. */
void focusNothingForPlayer(const int player_id);
/** Whether the player focuses a widget with the same engine element as `w`. */
bool isFocusedForPlayer(const Widget* w, const int player_id);

/** The normal font and the title font, or null before the GUI is built. */
inline irr::gui::IGUIFont* getFont()
{
    return Private::g_font;
}
inline irr::gui::IGUIFont* getTitleFont()
{
    return Private::g_title_font;
}
/** The pixel height of "X" in the normal font. */
inline int getFontHeight()
{
    return Private::font_height;
}

/** The video driver given to init, or null. */
inline irr::video::IVideoDriver* getDriver()
{
    return Private::g_driver;
}
/** The installed skin, or null. */
inline Skin* getSkin()
{
    return Private::g_skin;
}

class Screen;

/** Every screen created so far, in creation order (not owned here: the engine deletes them when it
 *  rebuilds or shuts down). */
extern PtrVector<Screen, NON_OWNING> g_loaded_screens;
/** The first registered screen whose file name is `name`, or null. */
Screen* getScreenNamed(const char* name);

/** Whether the keyboard focus is in a text box. Not built yet: the focus code sets it through
 *  setFocusInTextBox. */
bool isWithinATextBox();
void setWithinATextBox(bool in_text_box);
void setFocusInTextBox(bool in_text_box);

/** The screen shown, or null. Not built yet: set through setCurrentScreen. */
Screen* getCurrentScreen();
void setCurrentScreen(Screen* screen);
} // namespace GUIEngine
