// The gamepad diagnostic: what it keeps of joystick events, the keys that end it, and its panels.
#include "states_screens/gamepad_visualisation.hpp"
#include "support/recording_video_driver.hpp"

#include <gtest/gtest.h>

#include <vector>

using namespace irr;

namespace
{
// Builds a gamepad event in which bit k of `buttons` stands for button k. Values beyond
// NUMBER_OF_AXES are dropped, so a long list cannot write past the event's axis array.
SEvent joystickEvent(u8 joystick, u32 buttons, std::vector<s16> axes)
{
    SEvent event{};
    event.EventType = EET_JOYSTICK_INPUT_EVENT;
    event.JoystickEvent.Joystick = joystick;
    event.JoystickEvent.ButtonStates = buttons;
    for (size_t i = 0; i < axes.size() && i < SEvent::SJoystickEvent::NUMBER_OF_AXES; i++)
        event.JoystickEvent.Axis[i] = axes[i];
    return event;
}

SEvent keyEvent(EKEY_CODE key, bool down)
{
    SEvent event{};
    event.EventType = EET_KEY_INPUT_EVENT;
    event.KeyInput.Key = key;
    event.KeyInput.PressedDown = down;
    return event;
}

/** Records the 2-D rectangles drawn, filled and outlined. */
class RectangleRecorder : public QuavaroTest::RecordingVideoDriver
{
public:
    using RecordingVideoDriver::RecordingVideoDriver;
    // One recorded draw call. Calls are kept in drawing order, filled and outlined together, and
    // the tests find panels and bars by their index in that order.
    struct Rect
    {
        core::recti area;
        video::SColor colour;
        bool filled;
    };
    std::vector<Rect> rects;
    // The clip rectangle is not recorded, so these tests compare the area as passed in, before any
    // clipping.
    void draw2DRectangle(video::SColor color, const core::rect<s32>& pos, const core::rect<s32>*) override
    {
        rects.push_back({pos, color, true});
    }
    void draw2DRectangleOutline(const core::recti& pos, video::SColor color) override
    {
        rects.push_back({pos, color, false});
    }
    // Keeps the drawing order, so index 0 is the first filled rectangle drawn even when outlines
    // came before it.
    std::vector<Rect> filled() const
    {
        std::vector<Rect> out;
        for (const Rect& r : rects)
            if (r.filled)
                out.push_back(r);
        return out;
    }
};

// Holds a device that opens no window. Declare it before the recorder that uses its driver: locals
// are destroyed in reverse order, so the device is then dropped last.
struct NullDevice
{
    IrrlichtDevice* device = createDevice(video::EDT_NULL);
    ~NullDevice() { device->drop(); }
};
} // namespace

TEST(GamepadVisualisation, KeepsButtonsAndAxesOfGamepadsZeroToSeven)
{
    int quits = 0;
    GamepadVisualisation::EventReceiver receiver([&] { quits++; });
    // Bits 0, 5 and 31 cover both ends of the button word. The axis values include both limits of
    // a signed 16-bit number and must come back unchanged.
    EXPECT_TRUE(
        receiver.OnEvent(joystickEvent(7, (1u << 0) | (1u << 5) | (1u << 31), {1999, -32768, 32767})));
    const GamepadVisualisation::Gamepad& pad = receiver.getGamepad(7);
    EXPECT_TRUE(pad.buttons[0]);
    EXPECT_FALSE(pad.buttons[1]);
    EXPECT_TRUE(pad.buttons[5]);
    EXPECT_TRUE(pad.buttons[31]);
    EXPECT_EQ(1999, pad.axes[0]);
    EXPECT_EQ(-32768, pad.axes[1]);
    EXPECT_EQ(32767, pad.axes[2]);

    // A ninth gamepad changes nothing.
    EXPECT_TRUE(receiver.OnEvent(joystickEvent(8, 0xffffffffu, {100, 100})));
    // Had index 8 wrapped round to another gamepad, its 32 set bits would show up here. Gamepad 7
    // is skipped because it still holds the buttons of the first event.
    for (int g = 0; g < GamepadVisualisation::MAX_GAMEPADS; g++)
    {
        if (g == 7)
            continue;
        for (int k = 0; k < GamepadVisualisation::NUM_BUTTONS; k++)
        {
            EXPECT_FALSE(receiver.getGamepad(g).buttons[k]) << g << " " << k;
        }
    }
    EXPECT_EQ(0, quits);
}

TEST(GamepadVisualisation, ReturnEscapeAndSpaceEndIt)
{
    for (EKEY_CODE key : {KEY_RETURN, KEY_ESCAPE, KEY_SPACE})
    {
        // A new counter and receiver for each key, so that a count of 1 belongs to that key alone.
        // The callback holds the counter by reference, so the counter must outlive the receiver.
        int quits = 0;
        GamepadVisualisation::EventReceiver receiver([&] { quits++; });
        receiver.OnEvent(keyEvent(key, false));
        EXPECT_EQ(0, quits) << "a key let go does nothing: " << key;
        receiver.OnEvent(keyEvent(key, true));
        EXPECT_EQ(1, quits) << key;
    }
    int quits = 0;
    GamepadVisualisation::EventReceiver receiver([&] { quits++; });
    receiver.OnEvent(keyEvent(KEY_KEY_A, true));
    EXPECT_EQ(0, quits);
}

TEST(GamepadVisualisation, WithoutGamepadsEightEmptyPanelsShow)
{
    NullDevice null;
    RectangleRecorder driver(null.device->getVideoDriver());
    const std::array<GamepadVisualisation::Gamepad, 8> pads{};
    // Panels are drawn row by row: gamepad p stands in column p % 2 and row p / 2, each panel 1024
    // / 2 = 512 wide and 768 / 4 = 192 high with a 10-pixel margin inside. With 65 rectangles a
    // panel, panel p starts at index p * 65; panel 6 is thus the left one in row 3, from y = 586
    // to 758.
    GamepadVisualisation::draw(&driver, pads, 1024, 768);
    EXPECT_TRUE(driver.filled().empty());
    // Per panel: its outline, 32 button boxes and 32 axis outlines.
    ASSERT_EQ(8u * (1 + 32 + 32), driver.rects.size());
    // The panels: two columns, four rows.
    EXPECT_EQ(core::recti(10, 10, 10 + 512 - 20, 192 - 10), driver.rects[0].area);
    EXPECT_EQ(core::recti(522, 10, 522 + 492, 182), driver.rects[65].area);
    EXPECT_EQ(core::recti(10, 3 * 192 + 10, 502, 3 * 192 + 182), driver.rects[6 * 65].area);
}

TEST(GamepadVisualisation, PressedButtonsAreRedAndStrongAxesGreen)
{
    NullDevice null;
    RectangleRecorder driver(null.device->getVideoDriver());
    std::array<GamepadVisualisation::Gamepad, 8> pads{};
    pads[1].buttons[3] = true;
    pads[1].axes[0] = 1999;   // a short red bar to the right
    pads[1].axes[1] = 2000;   // green
    pads[1].axes[2] = -2000;  // green, to the left
    pads[1].axes[3] = -32767; // the whole left half
    GamepadVisualisation::draw(&driver, pads, 1024, 768);
    const std::vector<RectangleRecorder::Rect> filled = driver.filled();
    // One pressed button and four axes off centre. Axes at 0 and buttons not pressed add no filled
    // rectangle. The button comes first, then axes 0 to 3 in order.
    ASSERT_EQ(5u, filled.size());
    const int button = (512 - 30) / 32; // 15
    const int x0 = 522;
    // Button 3 lies three boxes of 15 pixels in: x from 522 + 5 + 45 = 572 to 587, y from 15 to
    // 30.
    EXPECT_EQ(core::recti(x0 + 5 + 3 * button, 15, x0 + 5 + 4 * button, 15 + button), filled[0].area);
    EXPECT_EQ(video::SColor(255, 255, 0, 0), filled[0].colour);

    // In numbers: the axis is 482 wide, its centre is at 522 + 5 + 241 = 768, a bar is (192 - 20 -
    // 15 - 15) / 32 = 4 high, and the first one starts at y = 35. The divisions are on integers,
    // so the expected values must round down as the drawing does.
    const int axis = 512 - 30;
    const int centre = x0 + 5 + axis / 2;
    const int bar = (192 - 20 - button - 15) / 32;
    const int top = 15 + button + 5;
    EXPECT_EQ(video::SColor(255, 255, 0, 0), filled[1].colour);
    // 1999 / 32767 of the 241-pixel half is 14.7, cut to 14, so the bar runs from 768 to 782. One
    // step more, 2000, already turns the bar green.
    EXPECT_EQ(core::recti(centre, top, centre + int(1999.0f / 32767.0f * (axis / 2)), top + bar),
              filled[1].area);
    EXPECT_EQ(video::SColor(255, 0, 255, 0), filled[2].colour);
    EXPECT_EQ(top + bar, filled[2].area.UpperLeftCorner.Y);
    EXPECT_EQ(video::SColor(255, 0, 255, 0), filled[3].colour);
    // A negative value grows leftwards, so the centre is the bar's right edge and the corners stay
    // in order.
    EXPECT_EQ(centre, filled[3].area.LowerRightCorner.X);
    EXPECT_LT(filled[3].area.UpperLeftCorner.X, centre);
    // Full deflection fills the half exactly: x from 527 to 768, y from 47 to 51 for the fourth
    // bar.
    EXPECT_EQ(core::recti(centre - axis / 2, top + 3 * bar, centre, top + 4 * bar), filled[4].area);
}
