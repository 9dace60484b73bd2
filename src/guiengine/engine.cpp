// GUIEngine: set-up on a window, the per-frame update and drawing, screen switches, each player's
// focus, the loading screen, the menu messages and the tear-down.
#include "guiengine/engine.hpp"
#include "guiengine/redraw.hpp"

#include "config/user_config.hpp"
#include "graphics/irr_driver.hpp"
#include "guiengine/abstract_state_manager.hpp"
#include "guiengine/event_handler.hpp"
#include "guiengine/message_queue.hpp"
#include "guiengine/modaldialog.hpp"
#include "guiengine/scalable_font.hpp"
#include "guiengine/screen.hpp"
#include "guiengine/skin.hpp"
#include "guiengine/skin_config.hpp"
#include "guiengine/widget.hpp"
#include "io/file_manager.hpp"
#include "race/demo_world.hpp"
#include "race/world.hpp"
#include "states_screens/race_gui_base.hpp"
#include "utils/log.hpp"
#include "utils/translation.hpp"

#include <algorithm>
#include <cstdio>
#include <stdexcept>
#include <string_view>
#include <utility>

using namespace irr;

namespace GUIEngine
{
namespace
{
float g_latest_dt = 0.0f;
bool g_focus_in_text_box = false;
/** Counts the first two updates: input is accepted from the second on. */
int g_update_frame = 0;

/** The width and height of the window the GUI draws into (0 x 0 without a driver). */
core::dimension2du windowSize()
{
    video::IVideoDriver* driver = getDriver();
    return driver ? driver->getCurrentRenderTargetSize() : core::dimension2du(0, 0);
}

int heightOfX(gui::IGUIFont* font)
{
    return font ? (int)font->getDimension(L"X").Height : 0;
}

void dropFont(gui::IGUIFont*& font)
{
    if (font)
        font->drop();
    font = nullptr;
}

// ---- frames left undrawn in an idle menu ----

/** Set by every input event, by requestRedraw and by anything that draws outside the menu frame:
 *  the next menu frame is drawn. */
bool g_redraw_requested = true;
/** The static screen the last drawn frame showed, null when it showed anything else. */
const Screen* g_drawn_screen = nullptr;

/** A plain text element as a frame showed it: what it looked like and where it could draw. */
struct TextLooks
{
    gui::IGUIElement* element;
    size_t looks;
    core::recti area;
};

/** What a frame showed: a digest of everything but the plain texts, and those texts. */
struct FrameRecord
{
    size_t signature = 0;
    std::vector<TextLooks> texts;
};

/** The record of the last drawn frame (see frameRecord). */
FrameRecord g_drawn;
/** The parts of the frame being drawn in parts, null while a whole frame is drawn. */
const std::vector<core::recti>* g_frame_parts = nullptr;
unsigned long g_part_frames = 0;
/** Seconds since the last drawn frame. */
float g_undrawn_time = 0.0f;
/** Seconds of drawn frames since one last showed the focus halos (frames drawn in parts elsewhere
 *  move their pulse on without showing it). */
float g_halo_time = 0.0f;
/** The parts of the frame to draw include the halos' areas. */
bool g_parts_with_halo = false;
/** menuFrameNeedsDrawing ran the screen's update of this frame already. */
bool g_screen_updated = false;
unsigned long g_drawn_frames = 0;

/** The screens whose pictures change only through their widgets and the engine's elements: their
 *  per-frame updates move, retext or badge widgets but draw nothing themselves. */
bool isStaticScreen(const std::string& name)
{
    static const char* const STATIC_SCREENS[] = {
        "main.qvrgui",          "story_mode_lobby.qvrgui", "help1.qvrgui",          "help2.qvrgui",
        "help3.qvrgui",         "help4.qvrgui",            "options_audio.qvrgui",  "options_video.qvrgui",
        "options_players.qvrgui", "options_device.qvrgui", "racesetup.qvrgui",      "tracks.qvrgui",
        "arenas.qvrgui"};
    for (const char* n : STATIC_SCREENS)
        if (name == n)
            return true;
    return false;
}

void mix(size_t& h, size_t v)
{
    h ^= v + size_t(0x9e3779b97f4a7c15ULL) + (h << 6) + (h >> 2);
}

void mixRect(size_t& h, const core::recti& r)
{
    mix(h, size_t(r.UpperLeftCorner.X));
    mix(h, size_t(r.UpperLeftCorner.Y));
    mix(h, size_t(r.LowerRightCorner.X));
    mix(h, size_t(r.LowerRightCorner.Y));
}

/** A static text that draws nothing but its one line of text: its changes stay in an area that
 *  textArea can tell (a border, a background or wrapped lines could reach further). */
bool isPlainText(gui::IGUIElement* e)
{
    if (e->getType() != gui::EGUIET_STATIC_TEXT || !e->getChildren().empty())
        return false;
    const gui::IGUIStaticText* text = static_cast<gui::IGUIStaticText*>(e);
    return !text->isDrawBorderEnabled() && !text->isDrawBackgroundEnabled() && !text->isWordWrapEnabled();
}

/** Where a plain text can draw: its rectangle and its clipping, widened on every side by as much
 *  as its text is wider or higher than its rectangle (aligned to either side or centred, such a
 *  text runs over it) and by a few pixels for a glyph's border or shadow, within the window. */
core::recti textArea(gui::IGUIElement* e, const core::dimension2du& window)
{
    const core::recti& rect = e->getAbsolutePosition();
    core::recti area = rect;
    area.addInternalPoint(e->getAbsoluteClippingRect().UpperLeftCorner);
    area.addInternalPoint(e->getAbsoluteClippingRect().LowerRightCorner);
    s32 grow_x = 8, grow_y = 8;
    gui::IGUIFont* font = static_cast<gui::IGUIStaticText*>(e)->getActiveFont();
    const wchar_t* text = e->getText();
    if (font && text && *text)
    {
        const core::dimension2du size = font->getDimension(text);
        grow_x += std::max(0, (s32)size.Width - rect.getWidth());
        grow_y += std::max(0, (s32)size.Height - rect.getHeight());
    }
    area.UpperLeftCorner -= core::vector2di(grow_x, grow_y);
    area.LowerRightCorner += core::vector2di(grow_x, grow_y);
    area.clipAgainst(core::recti(0, 0, (s32)window.Width, (s32)window.Height));
    return area;
}

/** How a plain text looks: its place, clipping and text. */
size_t textLooks(gui::IGUIElement* e)
{
    size_t h = 0;
    mixRect(h, e->getAbsolutePosition());
    mixRect(h, e->getAbsoluteClippingRect());
    if (const wchar_t* text = e->getText())
        mix(h, std::hash<std::wstring_view>{}(std::wstring_view(text)));
    return h;
}

/** What the engine draws of an element and its children: place, clipping, visibility, state and
 *  text (a scrolling news line moves its text element). The looks of plain texts go to `texts`
 *  instead of the digest, so that a frame can tell a moving text from any other change. */
void mixElement(size_t& h, gui::IGUIElement* e, std::vector<TextLooks>& texts, const core::dimension2du& window)
{
    mix(h, reinterpret_cast<size_t>(e));
    mix(h, e->isVisible());
    if (!e->isVisible())
        return;
    mix(h, e->isEnabled());
    if (isPlainText(e))
    {
        texts.push_back({e, textLooks(e), textArea(e, window)});
        return;
    }
    mixRect(h, e->getAbsolutePosition());
    mixRect(h, e->getAbsoluteClippingRect());
    if (const wchar_t* text = e->getText())
        mix(h, std::hash<std::wstring_view>{}(std::wstring_view(text)));
    const core::list<gui::IGUIElement*>& children = e->getChildren();
    for (auto it = children.begin(); it != children.end(); ++it)
        mixElement(h, *it, texts, window);
}

/** What the skin reads from the widgets besides their elements. */
void mixWidgets(size_t& h, PtrVector<Widget>& widgets)
{
    for (unsigned int i = 0; i < widgets.size(); i++)
    {
        Widget* w = widgets.get(i);
        mix(h, reinterpret_cast<size_t>(w));
        mix(h, size_t(w->m_x));
        mix(h, size_t(w->m_y));
        mix(h, size_t(w->m_w));
        mix(h, size_t(w->m_h));
        mix(h, size_t(w->m_badges));
        mix(h, w->m_deactivated);
        mixWidgets(h, w->m_children);
    }
}

/** Everything a static screen's frame shows: the window's size and state, the engine's elements,
 *  the screen's widgets and each player's focus, with the plain texts apart. */
FrameRecord frameRecord(Screen* screen)
{
    FrameRecord record;
    size_t& h = record.signature;
    core::dimension2du window(0, 0);
    if (Private::g_driver)
    {
        window = Private::g_driver->getScreenSize();
        mix(h, window.Width);
        mix(h, window.Height);
    }
    if (Private::g_device)
    {
        mix(h, Private::g_device->isWindowActive());
        mix(h, Private::g_device->isWindowFocused());
        mix(h, Private::g_device->isWindowMinimized());
    }
    if (Private::g_env)
    {
        mixElement(h, Private::g_env->getRootGUIElement(), record.texts, window);
        mix(h, reinterpret_cast<size_t>(Private::g_env->getFocus()));
    }
    for (Widget* focus : Private::g_focus_for_player)
        mix(h, reinterpret_cast<size_t>(focus));
    mixWidgets(h, screen->getWidgets());
    return record;
}

/** The areas where `now` differs from `before` in its plain texts (each text's area in both
 *  frames); false when the two differ in anything else, so that only a whole frame shows it. */
bool changedTextAreas(const FrameRecord& before, const FrameRecord& now, std::vector<core::recti>& areas)
{
    if (before.signature != now.signature || before.texts.size() != now.texts.size())
        return false;
    for (size_t i = 0; i < now.texts.size(); i++)
    {
        const TextLooks& a = before.texts[i];
        const TextLooks& b = now.texts[i];
        if (a.element != b.element)
            return false;
        if (a.looks == b.looks)
            continue;
        core::recti area = a.area;
        area.addInternalPoint(b.area.UpperLeftCorner);
        area.addInternalPoint(b.area.LowerRightCorner);
        areas.push_back(area);
    }
    return true;
}

/** Whether the current state allows a menu frame to stay undrawn at all. */
bool mayLeaveFrameUndrawn(Screen* screen)
{
    AbstractStateManager* states = Private::g_state_manager;
    return Private::g_skin && Private::g_env && Private::g_driver && screen && states &&
           states->getGameState() == MENU && !screen->needs3D() && isStaticScreen(screen->getName()) &&
           !ModalDialog::isADialogActive() && gui_messages.empty() && needsUpdate.size() == 0 &&
           !g_focus_in_text_box && !UserConfigParams::m_display_fps && !UserConfigParams::m_profiler_enabled;
}


/** The open dialog as a widget container, or null (look-ups search it before the screen). */
AbstractTopLevelContainer* dialogContainer()
{
    return dynamic_cast<AbstractTopLevelContainer*>(ModalDialog::getCurrent());
}
} // namespace

namespace Private
{
IrrlichtDevice* g_device = nullptr;
video::IVideoDriver* g_driver = nullptr;
gui::IGUIEnvironment* g_env = nullptr;
Skin* g_skin = nullptr;
gui::IGUIFont* g_font = nullptr;
gui::IGUIFont* g_title_font = nullptr;
gui::IGUIFont* g_small_font = nullptr;
gui::IGUIFont* g_large_font = nullptr;
gui::IGUIFont* g_digit_font = nullptr;
int font_height = 0;
int title_font_height = 0;
int small_font_height = 0;
int large_font_height = 0;
AbstractStateManager* g_state_manager = nullptr;
Screen* g_current_screen = nullptr;
Widget* g_focus_for_player[4] = {nullptr, nullptr, nullptr, nullptr};
} // namespace Private

PtrVector<Screen, NON_OWNING> g_loaded_screens;
PtrVector<Widget, NON_OWNING> needsUpdate;
std::vector<video::ITexture*> g_loading_icons;

// ---- screens ----

void addScreenToList(Screen* screen)
{
    g_loaded_screens.push_back(screen);
}

Screen* getScreenNamed(const char* name)
{
    const std::string wanted = name ? name : "";
    for (unsigned int i = 0; i < g_loaded_screens.size(); i++)
    {
        if (g_loaded_screens[i]->getName() == wanted)
            return g_loaded_screens[i];
    }
    return nullptr;
}

Screen* getCurrentScreen()
{
    return Private::g_current_screen;
}

void setCurrentScreen(Screen* screen)
{
    Private::g_current_screen = screen;
}

namespace
{
/** Removes every engine element and forgets the shown screen (its widgets learn that their
 *  elements are gone). */
void clearShownScreen()
{
    needsUpdate.clearWithoutDeleting();
    if (Private::g_env)
        Private::g_env->clear();
    if (Private::g_current_screen)
        Private::g_current_screen->elementsWereDeleted();
    Private::g_current_screen = nullptr;
}
} // namespace

void clear()
{
    g_drawn_screen = nullptr;
    g_redraw_requested = true;
    clearShownScreen();
    gui_messages.clear();
}

void cleanForGame()
{
    clear();
    gui_messages.clear();
}

void switchToScreen(const char* screen_name)
{
    clearShownScreen();

    Widget::resetIDCounters();

    Screen* screen = getScreenNamed(screen_name);
    if (!screen)
        return;
    Private::g_current_screen = screen;
    screen->beforeAddingWidget();
    screen->addWidgets();
}

void reshowCurrentScreen()
{
    needsUpdate.clearWithoutDeleting();
    if (Private::g_state_manager)
        Private::g_state_manager->reshowTopMostMenu();
}

void clearScreenCache()
{
    // The per-frame list points into the screens' widgets: it goes before they do.
    needsUpdate.clearWithoutDeleting();
    for (unsigned int i = 0; i < g_loaded_screens.size(); i++)
        g_loaded_screens[i]->unload();
    if (Private::g_current_screen)
    {
        if (Private::g_env)
            Private::g_env->clear();
        Private::g_current_screen = nullptr;
    }
    // Deleting a screen resets its singleton: it is created anew when next needed.
    g_loaded_screens.deleteAll();
}

void deallocate()
{
    needsUpdate.clearWithoutDeleting();
    Private::g_current_screen = nullptr;
    g_loaded_screens.deleteAll();
}

Widget* getWidget(const char* name)
{
    if (AbstractTopLevelContainer* dialog = dialogContainer())
    {
        if (Widget* w = dialog->getWidget(name))
            return w;
    }
    return Private::g_current_screen ? Private::g_current_screen->getWidget(name) : nullptr;
}

Widget* getWidget(const int id)
{
    if (AbstractTopLevelContainer* dialog = dialogContainer())
    {
        if (Widget* w = dialog->getWidget(id))
            return w;
    }
    return Private::g_current_screen ? Private::g_current_screen->getWidget(id) : nullptr;
}

// ---- set-up and tear-down ----

void getFontScales(unsigned int w, unsigned int h, float* normal_scale, float* title_scale)
{
    const float r = std::max((float)w - 640.0f, 0.0f) / 564.0f;
    float normal = 0.7f + 0.2f * r;
    float title = 0.2f + 0.2f * r;
    // Wide but low windows keep the menus' lines from running out of height.
    if (h < 700 && r > 0.25f)
    {
        normal = 0.75f;
        title = 0.25f;
    }
    if (normal_scale)
        *normal_scale = normal;
    if (title_scale)
        *title_scale = title;
}

namespace
{
gui::ScalableFont* loadFont(const char* file)
{
    const std::string path = file_manager ? file_manager->getFontFile(file) : std::string(file);
    return new gui::ScalableFont(Private::g_env, path);
}

void buildSkin()
{
    const std::string configured = UserConfigParams::m_skin_file;
    Skin* skin = nullptr;
    try
    {
        skin = new Skin(Private::g_env->getSkin());
    }
    catch (std::runtime_error&)
    {
        std::fprintf(stderr, "FATAL, cannot load default GUI skin\n");
        throw;
    }
    // The skin falls back to the default file by itself and resets the setting when it does.
    if ((std::string)UserConfigParams::m_skin_file != configured)
        std::fprintf(stderr, "ERROR, cannot load skin specified in user config. Falling back to defaults.\n");
    Private::g_env->setSkin(skin);
    skin->drop(); // the environment holds it
    Private::g_skin = skin;
}

void buildFonts()
{
    const core::dimension2du size = windowSize();
    float normal_scale = 0.0f, title_scale = 0.0f;
    getFontScales(size.Width, size.Height, &normal_scale, &title_scale);

    gui::ScalableFont* normal = loadFont("QvrFont.xml");
    normal->setScale(normal_scale);
    normal->setKerningHeight(-5);
    Private::g_font = normal;

    gui::ScalableFont* digit = loadFont("BigDigitFont.xml");
    digit->lazyLoadTexture(0);
    Private::g_digit_font = digit;

    Private::font_height = heightOfX(normal);

    gui::ScalableFont* large = normal->getHollowCopy();
    large->setScale(normal_scale * 1.4f);
    large->setKerningHeight(-5);
    Private::g_large_font = large;
    Private::large_font_height = heightOfX(large);

    gui::ScalableFont* small = normal->getHollowCopy();
    small->setScale(normal_scale * 0.8f);
    small->setKerningHeight(-5);
    Private::g_small_font = small;
    Private::small_font_height = heightOfX(small);

    gui::ScalableFont* title = loadFont("title_font.xml");
    title->setFallbackFont(normal, 4.0f, 15);
    title->setScale(title_scale);
    title->setKerningWidth(-18);
    title->setBlackBorder(true);
    Private::g_title_font = title;
    Private::title_font_height = heightOfX(title);
}
} // namespace

void init(IrrlichtDevice* device, video::IVideoDriver* driver, AbstractStateManager* state_manager)
{
    Private::g_device = device;
    Private::g_driver = driver;
    Private::g_env = device ? device->getGUIEnvironment() : nullptr;
    Private::g_state_manager = state_manager;
    for (Widget*& focus : Private::g_focus_for_player)
        focus = nullptr;
    if (!Private::g_env)
        return;

    buildSkin();
    buildFonts();
    Private::g_skin->setFont(Private::g_font);

    // From now on the keyboard, the gamepads and the engine's log messages go through the GUI's
    // event handler; it takes input from the second update on.
    g_update_frame = 0;
    EventHandler::get()->setAcceptEvents(false);
    device->setEventReceiver(EventHandler::get());

    if (driver)
    {
        driver->beginScene(true, true, video::SColor(LOADING_CLEAR_COLOR));
        renderLoading(true);
        driver->endScene();
    }
}

void cleanUp()
{
    g_drawn_screen = nullptr;
    g_redraw_requested = true;
    // The environment still holds the skin and releases it with itself.
    Private::g_skin = nullptr;
    for (unsigned int i = 0; i < g_loaded_screens.size(); i++)
        g_loaded_screens[i]->unload();
    Private::g_current_screen = nullptr;
    needsUpdate.clearWithoutDeleting();
    // An open dialog belongs to the GUI and goes with it (before the input manager does).
    ModalDialog::dismiss();
    for (Widget*& focus : Private::g_focus_for_player)
        focus = nullptr;
    // The title font uses the normal font as fallback: it goes first.
    dropFont(Private::g_title_font);
    dropFont(Private::g_small_font);
    dropFont(Private::g_large_font);
    dropFont(Private::g_digit_font);
    dropFont(Private::g_font);
    Private::font_height = Private::title_font_height = 0;
    Private::small_font_height = Private::large_font_height = 0;
    if (Private::g_env && Private::g_env->getSkin())
        Private::g_env->getSkin()->setFont(nullptr);
    // The skin's images are textures of this window's driver, which goes with the window: the
    // next window's skin loads its own (a screen built before that gets none, not a freed one).
    SkinConfig::m_render_params.clear();
    // So do its colours: a list built before the next skin is loaded (or without one) shows its
    // rows in the plain colours, not in those of a skin that is gone.
    SkinConfig::m_colors.clear();
    // The device (and its environment and driver) may go after this; nothing may reach them
    // through the GUI engine until init is called for the next window.
    Private::g_env = nullptr;
    Private::g_driver = nullptr;
    Private::g_device = nullptr;
}

void reloadSkin()
{
    if (!Private::g_skin || !Private::g_env)
        return;
    Skin* skin = nullptr;
    try
    {
        skin = new Skin(Private::g_skin->m_fallback_skin);
    }
    catch (std::runtime_error&)
    {
        std::fprintf(stderr, "ERROR, cannot load newly specified skin!\n");
        return;
    }
    Private::g_env->setSkin(skin);
    skin->drop();
    Private::g_skin = skin;
}

// ---- frame ----

void update(float dt)
{
    AbstractStateManager* states = Private::g_state_manager;
    if (!states || states->getGameState() != GAME)
    {
        // A widget may leave the list in its own update: walk by index over a shrinking list.
        for (unsigned int i = 0; i < needsUpdate.size(); i++)
            needsUpdate[i]->update(dt);
    }
    // The menus' idle time leads to the demo; any other state starts it again.
    if (states && states->getGameState() == MENU)
        DemoWorld::updateIdleTimeAndStartDemo(dt);
    else
        DemoWorld::m_current_idle_time = 0.0f;
    if (g_update_frame < 2)
    {
        g_update_frame++;
        if (g_update_frame == 2)
            EventHandler::get()->setAcceptEvents(true);
    }
}

namespace
{
/** Draws the pending messages from the bottom band upwards and ages them by `dt`; expired ones go. */
void renderMessages(float dt)
{
    video::IVideoDriver* driver = getDriver();
    if (!driver)
        return;
    const core::dimension2du size = windowSize();
    const s32 w = (s32)size.Width, h = (s32)size.Height;
    const s32 band = Private::font_height + 20;
    const s32 y0 = h - band;
    int row = 0;
    for (auto it = gui_messages.begin(); it != gui_messages.end();)
    {
        if (it->m_time <= 0.0f)
        {
            it = gui_messages.erase(it);
            continue;
        }
        it->m_time -= dt;
        const core::rect<s32> area(0, y0 - row * band, w, y0 - row * band + band);
        driver->draw2DRectangle(video::SColor(0xFFFCF8E6), area);
        if (Private::g_font)
            Private::g_font->draw(it->m_message, area, video::SColor(0xFFFF0000), true, true);
        row++;
        ++it;
    }
}
} // namespace

void render(float dt)
{
    // After frames left undrawn, what moves (the focus halos) moves by the time since the last
    // drawn frame.
    g_latest_dt = dt + g_undrawn_time;
    beginGlowCount();
    Skin* skin = Private::g_skin;
    if (!skin)
        return;
    video::IVideoDriver* driver = getDriver();
    const GameState state = Private::g_state_manager ? Private::g_state_manager->getGameState() : MENU;

    Screen* screen = Private::g_current_screen;
    if (state == MENU)
    {
        if (screen && !screen->needs3D())
            skin->drawBgImage();
        if (driver)
            driver->enableMaterial2D(true);
        skin->renderSections();
    }
    else if (state == INGAME_MENU)
    {
        skin->drawBGFadeColor();
        if (driver)
            driver->enableMaterial2D(true);
        skin->renderSections();
    }
    else if (driver)
    {
        driver->enableMaterial2D(true);
    }

    if (Private::g_env)
        Private::g_env->drawAll();
    // What this frame shows is recorded now: the update below may still change widgets (a badge,
    // a deactivated button) that the picture then does not show, and the next frame must see that
    // change to draw it.
    Screen* const drawn_screen = Private::g_current_screen;
    FrameRecord shown;
    const bool may_keep = mayLeaveFrameUndrawn(drawn_screen);
    if (may_keep)
        shown = frameRecord(drawn_screen);

    // An open dialog is updated instead of the screen under it. It may close itself in its update:
    // the event scope keeps it alive until its update has returned.
    if (state == GAME)
    {
        if (ModalDialog* dialog = ModalDialog::getCurrent())
        {
            ModalDialog::EventScope scope;
            dialog->onUpdate(dt);
        }
        else if (World::m_world && World::m_world->getRaceGUI())
            World::m_world->getRaceGUI()->renderGlobal(dt);
    }
    else
    {
        if (ModalDialog* dialog = ModalDialog::getCurrent())
        {
            ModalDialog::EventScope scope;
            dialog->onUpdate(dt);
        }
        else if ((screen = Private::g_current_screen) != nullptr && !g_screen_updated)
            screen->onUpdate(dt);
        skin->drawTooltips();
        renderMessages(dt);
    }
    g_screen_updated = false;

    if (UserConfigParams::m_display_fps && irr_driver)
        irr_driver->displayFPS();
    if (driver)
        driver->enableMaterial2D(false);

    // What this frame showed, for the idle frames after it.
    g_drawn_frames++;
    g_undrawn_time = 0.0f;
    screen = Private::g_current_screen;
    if (g_frame_parts)
        g_part_frames++;
    if (!g_frame_parts || g_parts_with_halo)
    {
        glowShown();
        g_halo_time = 0.0f;
    }
    else
        g_halo_time += g_latest_dt;
    if (may_keep && screen == drawn_screen && mayLeaveFrameUndrawn(screen))
    {
        g_drawn_screen = screen;
        g_drawn = std::move(shown);
    }
    else
        g_drawn_screen = nullptr;
}

void requestRedraw()
{
    g_redraw_requested = true;
}

namespace
{
/** Whether a pulsing focus halo is shown anew after `undrawn` seconds without a drawn frame: when
 *  its size changed and a step of HALO_STEP_SECONDS is over since the window last showed it (each
 *  step redraws the halo's area). */
bool haloStepDue(float undrawn)
{
    // The halo's phase moved on in every drawn frame since the window last showed it, and moves by
    // the undrawn time in the next one.
    return g_halo_time + undrawn >= HALO_STEP_SECONDS && glowChangesAfter(undrawn);
}
} // namespace

MenuFrame menuFrameToDraw(float dt, std::vector<core::recti>& parts)
{
    parts.clear();
    g_parts_with_halo = false;
    Screen* screen = Private::g_current_screen;
    const bool requested = g_redraw_requested;
    g_redraw_requested = false;
    g_screen_updated = false;
    if (requested || !mayLeaveFrameUndrawn(screen) || screen != g_drawn_screen ||
        g_undrawn_time + dt >= MAX_UNDRAWN_SECONDS)
        return MenuFrame::WHOLE;
    // The frame's update of the screen: a news line moves, a badge changes.
    g_latest_dt = dt;
    screen->onUpdate(dt);
    g_screen_updated = true;
    if (g_redraw_requested || Private::g_current_screen != screen || !mayLeaveFrameUndrawn(screen) ||
        !changedTextAreas(g_drawn, frameRecord(screen), parts))
    {
        parts.clear();
        return MenuFrame::WHOLE;
    }
    g_parts_with_halo = haloStepDue(g_undrawn_time + dt);
    if (g_parts_with_halo)
        addGlowAreas(parts);
    if (!parts.empty())
        return MenuFrame::PARTS;
    g_screen_updated = false;
    g_undrawn_time += dt;
    return MenuFrame::NONE;
}

bool menuFrameNeedsDrawing(float dt)
{
    std::vector<core::recti> parts;
    return menuFrameToDraw(dt, parts) != MenuFrame::NONE;
}

bool menuFrameMayBeKept()
{
    return mayLeaveFrameUndrawn(Private::g_current_screen);
}

const std::vector<core::recti>* getFrameParts()
{
    return g_frame_parts;
}

bool outsideFrameParts(const core::recti& area)
{
    if (!g_frame_parts)
        return false;
    for (const core::recti& part : *g_frame_parts)
    {
        if (part.isRectCollided(area))
            return false;
    }
    return true;
}

void setFrameParts(const std::vector<core::recti>* parts)
{
    g_frame_parts = parts;
}

unsigned long getPartFrameCount()
{
    return g_part_frames;
}

unsigned long getDrawnFrameCount()
{
    return g_drawn_frames;
}

float getLatestDt()
{
    return g_latest_dt;
}

// ---- loading screen ----

void renderLoading(bool clear_icons)
{
    // A loading picture replaces the menu's: the next menu frame is drawn.
    g_drawn_screen = nullptr;
    if (clear_icons)
        g_loading_icons.clear();
    video::IVideoDriver* driver = getDriver();
    if (!driver)
        return;
    if (Private::g_skin)
        Private::g_skin->drawBgImage();

    video::ITexture* loading = nullptr;
    if (irr_driver && file_manager)
        loading = irr_driver->getTexture(file_manager->getGUIDir() + "loading.png");
    if (!loading)
        Log::fatal("Engine", "Can not find loading.png texture, aborting.");

    const core::dimension2du size = windowSize();
    const s32 w = (s32)size.Width, h = (s32)size.Height;
    const s32 tw = (s32)loading->getSize().Width, th = (s32)loading->getSize().Height;
    const core::rect<s32> dest(w / 2 - tw / 2, h / 2 - th / 2, w / 2 + tw / 2, h / 2 + th / 2);
    driver->draw2DImage(loading, dest, core::rect<s32>(0, 0, tw, th), nullptr, nullptr, true);
    driver->enableMaterial2D(true);

    if (Private::g_title_font)
    {
        core::stringw text = L"Loading";
        if (translations)
            text = translations->fribidize(translations->w_gettext("Loading"));
        Private::g_title_font->draw(text, core::rect<s32>(0, dest.LowerRightCorner.Y, w, h),
                                    video::SColor(255, 255, 255, 255), true, false);
    }

    // One row of icons after another, from the bottom left upwards.
    const s32 icon_size = (s32)(w * 0.0625f);
    s32 x = 6;
    s32 y = h - icon_size - 6;
    for (video::ITexture* icon : g_loading_icons)
    {
        const core::dimension2du isize = icon->getSize();
        driver->draw2DImage(icon, core::rect<s32>(x, y, x + icon_size, y + icon_size),
                            core::rect<s32>(0, 0, (s32)isize.Width, (s32)isize.Height), nullptr, nullptr,
                            true);
        x += icon_size + 6;
        if (x + icon_size + 2 >= w)
        {
            x = 6;
            y -= icon_size + 6;
        }
    }
}

void addLoadingIcon(video::ITexture* icon)
{
    if (!icon)
    {
        std::fprintf(stderr, "WARNING: GUIEngine::addLoadingIcon given NULL icon\n");
        return;
    }
    g_loading_icons.push_back(icon);
    video::IVideoDriver* driver = getDriver();
    if (!driver)
        return;
    driver->beginScene(true, true, video::SColor(LOADING_CLEAR_COLOR));
    renderLoading(false);
    driver->endScene();
}

// ---- focus ----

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
} // namespace GUIEngine
