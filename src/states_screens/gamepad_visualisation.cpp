// GamepadVisualisation: a diagnostic window that shows the live state of up to eight gamepads.
#include "states_screens/gamepad_visualisation.hpp"

#include "graphics/irr_driver.hpp"

#include <cstdio>
#include <cstdlib>

using namespace irr;

// Shows joystick input live: OnEvent copies each joystick event into a table with one entry per
// gamepad, and draw paints that table. run ties the two together, registering the receiver and
// redrawing the whole table every frame until the device stops or a quit key ends the program. A
// gamepad that sends no events keeps its initial entry.
GamepadVisualisation::EventReceiver::EventReceiver(std::function<void()> quit) : m_quit(std::move(quit)) {}

// Returns true for every event, which tells Irrlicht that it has been dealt with here.
bool GamepadVisualisation::EventReceiver::OnEvent(const SEvent& event)
{
    if (event.EventType == EET_KEY_INPUT_EVENT && event.KeyInput.PressedDown &&
        (event.KeyInput.Key == KEY_RETURN || event.KeyInput.Key == KEY_ESCAPE ||
         event.KeyInput.Key == KEY_SPACE))
    {
        if (m_quit)
            m_quit();
        return true;
    }
    // The joystick's number is used as an index below, so events from numbers beyond the table are
    // dropped.
    if (event.EventType == EET_JOYSTICK_INPUT_EVENT && event.JoystickEvent.Joystick < MAX_GAMEPADS)
    {
        Gamepad& gamepad = m_gamepads[event.JoystickEvent.Joystick];
        // The engine reports at most its own number of axes; the rest stay 0.
        const int axes = NUM_AXES < (int)SEvent::SJoystickEvent::NUMBER_OF_AXES
                             ? NUM_AXES
                             : (int)SEvent::SJoystickEvent::NUMBER_OF_AXES;
        for (int i = 0; i < axes; i++)
            gamepad.axes[i] = event.JoystickEvent.Axis[i];
        // Bit i of ButtonStates is button i: a value of 5 (binary 101) means that buttons 0 and 2
        // are down.
        for (int i = 0; i < NUM_BUTTONS; i++)
            gamepad.buttons[i] = (event.JoystickEvent.ButtonStates & (1u << i)) != 0;
    }
    return true;
}

// Lays the gamepads out in two columns, filled row by row, each row a quarter of the height:
// gamepad 5 is in the right column of the third row.
void GamepadVisualisation::draw(video::IVideoDriver* driver,
                                const std::array<Gamepad, MAX_GAMEPADS>& gamepads, int width, int height)
{
    const video::SColor white(255, 255, 255, 255);
    const video::SColor red(255, 255, 0, 0);
    const video::SColor green(255, 0, 255, 0);
    const int button_width = (width / 2 - 30) / NUM_BUTTONS;
    const int axis_width = width / 2 - 30;
    // What is left of a quarter after 10 pixels outside the frame at top and bottom, the square
    // button boxes and three gaps of 5. Integer division rounds down, so the bars stay inside the
    // frame.
    const int bar_height = (height / 4 - 20 - button_width - 15) / NUM_AXES;
    for (int g = 0; g < MAX_GAMEPADS; g++)
    {
        // At a width of 800 the frames run from 10 to 390 and from 410 to 790.
        const int x0 = g % 2 == 0 ? 10 : width / 2 + 10;
        const int y0 = (height / 4) * (g / 2);
        driver->draw2DRectangleOutline(core::recti(x0, y0 + 10, x0 + width / 2 - 20, y0 + height / 4 - 10),
                                       white);

        for (int k = 0; k < NUM_BUTTONS; k++)
        {
            const core::recti box(x0 + 5 + k * button_width, y0 + 15, x0 + 5 + (k + 1) * button_width,
                                  y0 + 15 + button_width);
            // The fill comes first, so that the white outline stays visible on top of it.
            if (gamepads[g].buttons[k])
                driver->draw2DRectangle(red, box);
            driver->draw2DRectangleOutline(box, white);
        }

        const int centre = x0 + 5 + axis_width / 2;
        int y = y0 + 15 + button_width + 5;
        for (int k = 0; k < NUM_AXES; k++, y += bar_height)
        {
            const int value = gamepads[g].axes[k];
            // Full deflection fills half the bar: at a width of 800 that half is 185 pixels, and a
            // value of 16384 gives 92. The sign gives the side of the centre.
            const int length = int(float(value) / 32767.0f * float(axis_width / 2));
            const video::SColor colour = value <= -AXIS_DEAD_ZONE || value >= AXIS_DEAD_ZONE ? green : red;
            // A rectangle needs its left edge first, so a negative length moves the left corner
            // instead of the right. At 0 only the outline is drawn.
            if (length > 0)
                driver->draw2DRectangle(colour, core::recti(centre, y, centre + length, y + bar_height));
            else if (length < 0)
                driver->draw2DRectangle(colour, core::recti(centre + length, y, centre, y + bar_height));
            driver->draw2DRectangleOutline(core::recti(x0 + 5, y, x0 + 5 + axis_width, y + bar_height),
                                           white);
        }
    }
}

// The device must not be null; gamepadVisualisation checks that.
void GamepadVisualisation::run(IrrlichtDevice* device)
{
    core::array<SJoystickInfo> joysticks;
    // Irrlicht sends joystick events only once joysticks are activated; the list it fills is not
    // used here.
    device->activateJoysticks(joysticks);
    // Exiting ends the whole program from inside the event, so a quit key does not return to the
    // loop below.
    EventReceiver receiver(
        []
        {
            std::fflush(stdout);
            std::exit(0);
        });
    device->setEventReceiver(&receiver);
    video::IVideoDriver* driver = device->getVideoDriver();
    while (device->run())
    {
        // Read every frame, so the layout follows a resized window.
        const core::dimension2du size = driver->getCurrentRenderTargetSize();
        driver->beginScene(true, true, video::SColor(255, 0, 0, 0));
        draw(driver, receiver.getGamepads(), int(size.Width), int(size.Height));
        driver->endScene();
    }
    // The receiver is a local object, so the device has to let go of it before this method
    // returns.
    device->setEventReceiver(nullptr);
}

void gamepadVisualisation()
{
    if (irr_driver && irr_driver->getDevice())
        GamepadVisualisation::run(irr_driver->getDevice());
}
