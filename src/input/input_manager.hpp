// InputManager: the single entry of keyboard and joystick events; routes them to the GUI, the karts,
// the binding sensor or the fixed keys.
#pragma once

#include "input/input.hpp"
#include "utils/no_copy.hpp"

#include <IEventReceiver.h>

#include <set>

class DeviceManager;

/** Turns engine events into raw inputs (type, device, button or axis, value) and routes each one
 *  by its mode: to the binding sensor while the key-binding screen waits, to the player's kart
 *  controller during a race, to the GUI in the menus, to the kart selection screen when players
 *  join or leave, and to the fixed keys when no binding matches a key. One instance,
 *  `input_manager`; owns the device manager. */
class InputManager : public NoCopy
{
public:
    enum InputDriverMode
    {
        /** Menu bindings, input goes to the GUI. */
        IDM_MENU = 0,
        /** Game bindings, input goes to the karts (the GUI's game state decides). */
        IDM_IN_GAME = 1,
        /** The key-binding screen waits for a key. */
        IDM_SENSE_KEYBOARD = 2,
        /** The key-binding screen waits for a gamepad button or axis. */
        IDM_SENSE_GAMEPAD = 3,
        /** A new input manager, until its first switch to the menus. */
        IDM_BOOTSTRAP = 4
    };

    /** A value beyond this (two thirds of the full scale) is a press in the menus and starts the
     *  menu repeat timer. */
    static constexpr int MENU_PRESS_THRESHOLD = 21845;
    /** Seconds between two menu actions of a held key, button or stick. */
    static constexpr float MENU_REPEAT_TIME = 0.25f;

    /** Creates the device manager and initialises it (reading "input.xml", finding the pads). */
    InputManager();
    ~InputManager();

    DeviceManager* getDeviceManager() { return m_device_manager; }

    /** Runs the menu repeat timer; called once per frame. */
    void update(float dt);

    void setMode(InputDriverMode mode);
    bool isInMode(InputDriverMode mode) const { return m_mode == mode; }
    InputDriverMode getMode() const { return m_mode; }

    void setMasterPlayerOnly(bool enabled) { m_master_player_only = enabled; }
    /** Whether only the master player may act in the menus (only while devices are assigned). */
    bool masterPlayerOnly() const;

    /** 0 while devices are not assigned; else the id of the player of the first keyboard device
     *  that has one, or -1. */
    int getPlayerKeyboardID() const;

    /** Handles an engine event. Returns true when the engine's GUI should see it as well. */
    bool input(const irr::SEvent& event);

    /** Routes one raw input. */
    void dispatchInput(Input::InputType type, int device_id, int button_id,
                       Input::AxisDirection axis_direction, int value);
    /** The binding sensor: watches raw inputs until one is clearly meant, and hands it to the
     *  key-binding screen. */
    void inputSensing(Input::InputType type, int device_id, int button_id,
                      Input::AxisDirection axis_direction, int value);
    /** The keys that work without a binding (screenshot, frame rate, wireframe, debug keys). */
    void handleStaticAction(int key, int value);

    /** Whether the menu repeat timer runs (menu actions are dropped meanwhile). */
    bool isRepeatTimerRunning() const { return m_timer_in_use; }

private:
    /** Whether an input is deliberate enough to end a demo race: a key or button press, or a
     *  stick beyond its pad's dead zone. */
    bool endsDemo(Input::InputType type, int device_id, int value) const;
    /** Sends a sensed axis to the key-binding screen. */
    void senseAxis(int device_id, int axis, Input::AxisDirection direction, Input::AxisRange range);

    DeviceManager* m_device_manager;
    std::set<int> m_sensed_axis_extremes;
    std::set<int> m_sensed_keys_down;
    std::set<int> m_sensed_axes_at_rest;
    bool m_timer_in_use = false;
    float m_timer = 0.0f;
    InputDriverMode m_mode = IDM_BOOTSTRAP;
    bool m_master_player_only = false;
};

extern InputManager* input_manager;
