// GUIEngine: the menus' widget engine on the engine device (not built yet).
#pragma once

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

namespace Private
{
/** The GUI's normal font; null until the GUI is built (the engine's built-in font is used then). */
extern irr::gui::IGUIFont* g_font;
} // namespace Private

class Screen;

/** Whether the keyboard focus is in a text box. Not built yet: the focus code sets it through
 *  setFocusInTextBox. */
bool isWithinATextBox();
void setFocusInTextBox(bool in_text_box);

/** The screen shown, or null. Not built yet: set through setCurrentScreen. */
Screen* getCurrentScreen();
void setCurrentScreen(Screen* screen);
} // namespace GUIEngine
