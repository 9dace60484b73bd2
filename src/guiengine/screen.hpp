// Screen: one menu screen of the GUI engine (not built yet), and the single-instance helper of screens.
#pragma once

#include "input/input.hpp"

namespace GUIEngine
{
/** Whether an event goes on to the widgets. */
enum EventPropagation
{
    EVENT_BLOCK,
    EVENT_LET
};

/** Not built yet: the input hook of a screen, its per-frame update and its wish for the 3-D
 *  scene behind it. */
class Screen
{
public:
    virtual ~Screen() = default;

    /** Told of every raw input before it is translated; the device manager does not use the
     *  answer. */
    virtual EventPropagation filterInput(Input::InputType /*type*/, int /*device_id*/, int /*button_id*/,
                                         Input::AxisDirection /*direction*/, int /*value*/)
    {
        return EVENT_LET;
    }

    /** Called by the GUI's render once per frame while the screen is shown. */
    virtual void onUpdate(float /*dt*/) {}

    /** Whether the frame rate is held low while the screen is shown (menus that do not animate
     *  much spare the machine). */
    bool throttleFPS() const { return m_throttle_FPS; }

    /** Whether the 3-D scene is drawn behind the screen (cutscene screens). */
    bool needs3D() const { return m_render_3d; }
    void setNeeds3D(bool render_3d) { m_render_3d = render_3d; }

protected:
    bool m_render_3d = false;
    bool m_throttle_FPS = true;
};

/** The single instance of a screen class, created on first use. */
template <typename T> class ScreenSingleton
{
public:
    static T* getInstance()
    {
        if (singleton() == nullptr)
            singleton() = new T();
        return singleton();
    }
    /** Replaces the instance (null forgets it; the caller keeps ownership of what it sets). The
     *  tests put recording screens in place with it. */
    static void setInstance(T* instance) { singleton() = instance; }

private:
    static T*& singleton()
    {
        static T* instance = nullptr;
        return instance;
    }
};
} // namespace GUIEngine
