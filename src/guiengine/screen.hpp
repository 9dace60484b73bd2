// Screen: one menu screen read from its screen file, and the single-instance helper of screens.
#pragma once

#include "guiengine/abstract_top_level_container.hpp"
#include "input/input.hpp"

#include <irrlicht.h>

#include <string>

class MusicInformation;

namespace GUIEngine
{
/**
 * The base of every menu screen. A screen is described by a screen file (".qvrgui" in the GUI
 * folder) whose widgets are read when the screen is first shown and kept until it is unloaded; a
 * derived class gives the behaviour (what its widgets' events mean, what happens when it is shown
 * or hidden). Each derived screen also derives from `ScreenSingleton` of itself.
 */
class Screen : public AbstractTopLevelContainer
{
public:
    /** `file`: the screen file's name in the GUI folder, also the screen's name on the stack;
     *  `pause_race`: showing the screen pauses a running race. */
    explicit Screen(const char* file = "", bool pause_race = false);
    ~Screen() override;

    int getWidth() override;
    int getHeight() override;

    /** Deletes the widgets; the next showing reads the file again. */
    virtual void unload();
    /** The file has been read and laid out: the screen finds and fills its widgets. */
    virtual void loadedFromFile() {}
    virtual void unloaded() {}
    /** Just before the widgets are added, each time the screen is shown. */
    virtual void beforeAddingWidget() {}
    /** After the screen was shown: pauses a running race for screens that ask it. */
    virtual void init();
    /** Before the screen is left: resumes the race paused by `init`. */
    virtual void tearDown();
    /** Escape was pressed: true to go back. */
    virtual bool onEscapePressed() { return true; }
    /** A widget event that reached the screen; `name` is the widget's (or its container's) id. */
    virtual void eventCallback(Widget* /*widget*/, const std::string& /*name*/, const int /*player_id*/) {}
    /** Called by the GUI every frame while the screen is shown and no dialog is open. */
    virtual void onUpdate(float /*dt*/) {}
    /** The music played while the screen is shown: the title music by default. */
    virtual MusicInformation* getMusic();
    /** The music while a race is paused under this screen: none by default. */
    virtual MusicInformation* getInGameMenuMusic() { return nullptr; }
    /** False drops a player action before the GUI acts on it. */
    virtual bool filterActions(PlayerAction /*action*/, int /*device_id*/, const unsigned int /*value*/,
                               Input::InputType /*type*/, int /*player_id*/)
    {
        return true;
    }
    /** The player activated a deactivated widget. */
    virtual void onDisabledItemClicked(const std::string& /*item*/) {}
    /** Told of every raw input while a new binding is sensed; the answer is not used. */
    virtual EventPropagation filterInput(Input::InputType /*type*/, int /*device_id*/, int /*button_id*/,
                                         Input::AxisDirection /*direction*/, int /*value*/)
    {
        return EVENT_LET;
    }

    /** Reads the screen file into widgets and lays them out. */
    void loadFromFile();
    /** Lays the widgets out again. */
    void calculateLayout();
    /** Adds the widgets to the engine (reading the file first when needed) and focuses the first
     *  one for player 0. */
    void addWidgets();
    /** Appends a widget built in code; the screen owns it from then on. */
    void manualAddWidget(Widget* w);
    /** Takes a widget out of the list without deleting it (the caller owns it again). */
    void manualRemoveWidget(Widget* w);

    const std::string& getName() const { return m_filename; }
    bool isLoaded() const { return m_loaded; }

    /** Whether the frame rate is held low while the screen is shown. */
    bool throttleFPS() const { return m_throttle_FPS; }
    /** Whether the 3-D scene is drawn behind the screen (no skin background then). */
    bool needs3D() const { return m_render_3d; }
    void setNeeds3D(bool render_3d) { m_render_3d = render_3d; }

    /**
     * Reads widgets from the reader's position into `append_to` until the end tag of a container
     * or the end of the file. With a parent, every widget read is placed under it (dialogs).
     */
    static void parseScreenFileDiv(irr::io::IXMLReader* xml, PtrVector<Widget>& append_to,
                                   irr::gui::IGUIElement* parent = nullptr);

protected:
    bool m_pause_race;
    bool m_loaded = false;
    std::string m_filename;
    bool m_render_3d = false;
    unsigned int m_magic_number = 0xCAFEC001;
    bool m_throttle_FPS = true;
};

/** Registers a newly created screen with the GUI engine (defined by the engine). */
void addScreenToList(Screen* screen);

/** The single instance of a screen class, created and registered on first use. The engine deletes
 *  screens when it rebuilds them; the next `getInstance` then makes a new one. */
template <typename T> class ScreenSingleton
{
public:
    static T* getInstance()
    {
        if (singleton() == nullptr)
        {
            T* screen = new T();
            singleton() = screen;
            self() = screen;
            addScreenToList(screen);
        }
        return singleton();
    }
    /** Replaces the instance (null forgets it; the caller keeps ownership of what it sets). The
     *  tests put recording screens in place with it. */
    static void setInstance(T* instance)
    {
        singleton() = instance;
        self() = instance;
    }

protected:
    ~ScreenSingleton()
    {
        if (self() == this)
        {
            singleton() = nullptr;
            self() = nullptr;
        }
    }

private:
    static T*& singleton()
    {
        static T* instance = nullptr;
        return instance;
    }
    /** The same instance seen as this base, compared while it is destroyed. */
    static ScreenSingleton*& self()
    {
        static ScreenSingleton* instance = nullptr;
        return instance;
    }
};
} // namespace GUIEngine
