// GamepadVisualisation: a diagnostic window that shows the live state of up to eight gamepads.
#pragma once

#include <irrlicht.h>

#include <array>
#include <cstdint>
#include <functional>

/**
 * The gamepad diagnostic that replaces the game when the command line asks for it: one panel per
 * gamepad (up to eight) with a row of 32 button boxes and 32 axis bars, drawn live from the
 * engine's joystick events. Return, Escape or Space ends the program; so does closing the window.
 */
class GamepadVisualisation
{
public:
    static constexpr int MAX_GAMEPADS = 8;
    static constexpr int NUM_BUTTONS = 32;
    static constexpr int NUM_AXES = 32;
    /** Axis values at or beyond this (either way) show green, below it red. */
    static constexpr int AXIS_DEAD_ZONE = 2000;

    /** The last reported state of one gamepad. */
    struct Gamepad
    {
        std::array<int16_t, NUM_AXES> axes{};
        std::array<bool, NUM_BUTTONS> buttons{};
    };

    /** Stores joystick events and ends the program on Return, Escape or Space. */
    class EventReceiver : public irr::IEventReceiver
    {
    public:
        /** `quit` is called for the keys that end the diagnostic (the program exits with 0). */
        explicit EventReceiver(std::function<void()> quit);
        /** Takes every event (the engine does nothing further with it). */
        bool OnEvent(const irr::SEvent& event) override;
        const Gamepad& getGamepad(int index) const { return m_gamepads[index]; }
        const std::array<Gamepad, MAX_GAMEPADS>& getGamepads() const { return m_gamepads; }

    private:
        std::function<void()> m_quit;
        std::array<Gamepad, MAX_GAMEPADS> m_gamepads{};
    };

    /** Draws every gamepad's panel on a render target of `width` x `height` pixels. */
    static void draw(irr::video::IVideoDriver* driver, const std::array<Gamepad, MAX_GAMEPADS>& gamepads,
                     int width, int height);

    /** Runs the diagnostic in the engine device's window until the window is closed. */
    static void run(irr::IrrlichtDevice* device);
};

/** The diagnostic in the graphics driver's window; returns when the window is closed. */
void gamepadVisualisation();
