// GUIEngine: the menus' engine: set-up on a window, the per-frame update and drawing, the screens,
// each player's focus, the loading screen and the tear-down.
#pragma once

#include "utils/ptr_vector.hpp"

#include <vector>

namespace irr
{
class IrrlichtDevice;
namespace gui
{
class IGUIEnvironment;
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
class Screen;
class Skin;
class Widget;

/** Colour the loading frames clear the window to. */
const unsigned int LOADING_CLEAR_COLOR = 0xFF64658C;

// ---- set-up, frame and tear-down ----

/**
 * Builds the GUI on a window: the skin (the configured one, else the default one; throws
 * std::runtime_error when neither can be read), the five fonts scaled to the window, the event
 * handler as the device's event receiver, and one loading frame. Called once per window.
 */
void init(irr::IrrlichtDevice* device, irr::video::IVideoDriver* driver, AbstractStateManager* state_manager);
/** Unloads every screen, closes an open dialog, forgets the skin and releases the fonts; called
 *  before the window closes (new resolution, shut-down). The event handler survives. */
void cleanUp();
/** Deletes every registered screen; called at shut-down after cleanUp. */
void deallocate();
/** Removes every element of the engine's GUI environment, tells the current screen's widgets,
 *  forgets the current screen, the per-frame widgets and the pending messages. */
void clear();
/** clear, for a race that takes the window over. */
void cleanForGame();
/** Asks the state manager to show its top screen again (after the window was re-created). */
void reshowCurrentScreen();
/** Unloads and deletes every registered screen: they are rebuilt when next needed (new language). */
void clearScreenCache();
/** Builds a new skin from the settings and installs it; on failure the old skin stays. */
void reloadSkin();

/**
 * The per-frame update of the widgets that ask for one (not in a race), called by the main loop.
 * The second call after start-up lets the event handler accept input
 * (`EventHandler::get()->setAcceptEvents(true)`); the first frames ignore input.
 */
void update(float dt);
/** Draws the GUI part of a frame after the 3-D scene: the background and sections of the current
 *  screen (or the dimmed race under an in-game menu), the engine's elements, the open dialog's or
 *  the screen's per-frame update (in a race: the race display), tooltips, menu messages and the
 *  frame-rate counter. Draws nothing before init (no skin). */
void render(float dt);
/** Shows the registered screen with this file name (nothing shows for an unknown name). */
void switchToScreen(const char* screen_name);

/** The time step in seconds last given to render; the shader callbacks animate with it. */
float getLatestDt();

// ---- loading screen ----

/** Draws one loading image into the frame the caller has begun; `clear_icons` empties the icon
 *  list first. Ends the program when "loading.png" cannot be found. */
void renderLoading(bool clear_icons = true);
/** Adds an icon to the loading screen and draws a complete loading frame. */
void addLoadingIcon(irr::video::ITexture* icon);
/** The loading screen's icons, in the order they were added (not owned). */
extern std::vector<irr::video::ITexture*> g_loading_icons;

// ---- the engine's objects ----

namespace Private
{
extern irr::IrrlichtDevice* g_device;
/** The video driver the GUI draws with; null until init. */
extern irr::video::IVideoDriver* g_driver;
extern irr::gui::IGUIEnvironment* g_env;
/** The installed skin; null until init and after cleanUp. */
extern Skin* g_skin;
/** The fonts (scalable fonts once init ran; null before and after cleanUp). */
extern irr::gui::IGUIFont* g_font;
extern irr::gui::IGUIFont* g_title_font;
extern irr::gui::IGUIFont* g_small_font;
extern irr::gui::IGUIFont* g_large_font;
extern irr::gui::IGUIFont* g_digit_font;
/** The pixel height of "X" in each font. */
extern int font_height;
extern int title_font_height;
extern int small_font_height;
extern int large_font_height;
extern AbstractStateManager* g_state_manager;
extern Screen* g_current_screen;
/** The widget each player 0 to 3 focuses, or null. */
extern Widget* g_focus_for_player[4];
} // namespace Private

inline irr::IrrlichtDevice* getDevice()
{
    return Private::g_device;
}
/** The video driver given to init, or null. */
inline irr::video::IVideoDriver* getDriver()
{
    return Private::g_driver;
}
inline irr::gui::IGUIEnvironment* getGUIEnv()
{
    return Private::g_env;
}
/** The installed skin, or null. */
inline Skin* getSkin()
{
    return Private::g_skin;
}
inline irr::gui::IGUIFont* getFont()
{
    return Private::g_font;
}
inline irr::gui::IGUIFont* getTitleFont()
{
    return Private::g_title_font;
}
inline irr::gui::IGUIFont* getSmallFont()
{
    return Private::g_small_font;
}
inline irr::gui::IGUIFont* getLargeFont()
{
    return Private::g_large_font;
}
inline irr::gui::IGUIFont* getDigitFont()
{
    return Private::g_digit_font;
}
inline int getFontHeight()
{
    return Private::font_height;
}
inline int getTitleFontHeight()
{
    return Private::title_font_height;
}
inline int getSmallFontHeight()
{
    return Private::small_font_height;
}
inline int getLargeFontHeight()
{
    return Private::large_font_height;
}
inline AbstractStateManager* getStateManager()
{
    return Private::g_state_manager;
}

/** The font scales for a window of w x h pixels: the normal font's and the title font's. The
 *  large font is 1.4 and the small font 0.8 times the normal scale. */
void getFontScales(unsigned int w, unsigned int h, float* normal_scale, float* title_scale);

// ---- screens ----

/** Every screen created so far, in creation order (not owned here: the engine deletes them when it
 *  rebuilds or shuts down). */
extern PtrVector<Screen, NON_OWNING> g_loaded_screens;
/** Registers a newly created screen (the screen singletons call it). */
void addScreenToList(Screen* screen);
/** The first registered screen whose file name is `name`, or null. */
Screen* getScreenNamed(const char* name);

/** The screen shown, or null. */
Screen* getCurrentScreen();
/** Makes a screen current without showing it (the tests put recording screens in place with it). */
void setCurrentScreen(Screen* screen);

/** Widgets whose `update` runs every frame in the menus; widgets add and remove themselves. */
extern PtrVector<Widget, NON_OWNING> needsUpdate;

/** The widget with this string id (or engine element id): in the open dialog first, then in the
 *  current screen; null when there is none. */
Widget* getWidget(const char* name);
Widget* getWidget(const int id);

// ---- focus ----

/** The widget the player focuses, or null (also for player ids outside 0 to 3). */
Widget* getFocusForPlayer(const int player_id);
/** Takes the player's focus away from its widget (ids outside 0 to 3 are ignored). */
void focusNothingForPlayer(const int player_id);
/** Whether the player focuses a widget with the same engine element as `w`. */
bool isFocusedForPlayer(const Widget* w, const int player_id);

/** Whether the keyboard focus is in a text box. */
bool isWithinATextBox();
void setWithinATextBox(bool in_text_box);
void setFocusInTextBox(bool in_text_box);
} // namespace GUIEngine
