// Input: the vocabulary of the input code: player actions, kinds of input and one sensed input.
#pragma once

#include <cstdint>

/** The sixteen actions a player can trigger. Actions up to PA_LAST_GAME_ACTION drive a kart, the
 *  rest navigate the menus. The number indexes every per-action table (the bindings of a
 *  configuration and KartActionStrings). */
enum PlayerAction
{
    PA_BEFORE_FIRST = -1,

    PA_STEER_LEFT = 0,
    PA_STEER_RIGHT,
    PA_ACCEL,
    PA_BRAKE,
    PA_NITRO,
    PA_DRIFT,
    PA_RESCUE,
    PA_FIRE,
    PA_LOOK_BACK,
    PA_PAUSE_RACE,

    PA_MENU_UP,
    PA_MENU_DOWN,
    PA_MENU_LEFT,
    PA_MENU_RIGHT,
    PA_MENU_SELECT,
    PA_MENU_CANCEL,

    PA_COUNT,

    PA_FIRST_GAME_ACTION = PA_STEER_LEFT,
    PA_LAST_GAME_ACTION = PA_PAUSE_RACE,
    PA_FIRST_MENU_ACTION = PA_MENU_UP,
    PA_LAST_MENU_ACTION = PA_MENU_CANCEL
};

/** The name of each action, indexed by PlayerAction; also the "name" values of "input.xml". */
extern const char* const KartActionStrings[PA_COUNT];

/** One raw input as the binding sensor hands it to the key-binding screen, and the enumerations
 *  that describe inputs and bindings (stored by number in "input.xml"). */
struct Input
{
    enum InputType : int32_t
    {
        IT_NONE = 0,
        IT_KEYBOARD = 1,
        /** A joystick axis; 100 and 101 are the two virtual axes of the hat. */
        IT_STICKMOTION = 2,
        IT_STICKBUTTON = 3,
        IT_MOUSEMOTION = 4,
        IT_MOUSEBUTTON = 5
    };

    enum AxisDirection : int32_t
    {
        AD_NEGATIVE = 0,
        AD_POSITIVE = 1,
        /** No direction: keys and buttons. */
        AD_NEUTRAL = 2
    };

    enum AxisRange : int32_t
    {
        /** From the centre to one end of the axis. */
        AR_HALF = 0,
        /** The whole travel of the axis (every value other than 0 counts as full). */
        AR_FULL = 1
    };

    /** The largest value of a key or button press, and the full scale of an axis. */
    static constexpr int MAX_VALUE = 32768;

    InputType type = IT_NONE;
    /** The joystick index; for keys the typed character. */
    int deviceID = 0;
    /** The key code, button number or axis number. */
    int buttonID = 0;
    AxisDirection axisDirection = AD_NEUTRAL;
    AxisRange axisRange = AR_HALF;
    /** The character typed with the key, 0 if none. */
    wchar_t character = 0;

    Input() = default;
    Input(InputType type, int device_id, int button_id, AxisDirection direction, AxisRange range,
          wchar_t character)
        : type(type), deviceID(device_id), buttonID(button_id), axisDirection(direction), axisRange(range),
          character(character)
    {
    }
};

/** Reads a number of "input.xml" as the C library's atoi does (leading blanks, an optional sign,
 *  the digits up to the first other character, 0 when there are none), but clamped to the range
 *  of int instead of overflowing. A null text gives 0. */
int parseInputNumber(const char* text);
