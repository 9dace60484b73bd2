// InputManager: event intake, routing of raw inputs, the menu repeat timer, the binding sensor and the
// fixed keys.
#include "input/input_manager.hpp"

#include "config/user_config.hpp"
#include "graphics/irr_driver.hpp"
#include "guiengine/abstract_state_manager.hpp"
#include "guiengine/engine.hpp"
#include "guiengine/event_handler.hpp"
#include "guiengine/message_queue.hpp"
#include "guiengine/modaldialog.hpp"
#include "input/device_manager.hpp"
#include "karts/abstract_kart.hpp"
#include "karts/controllers/controller.hpp"
#include "physics/irr_debug_drawer.hpp"
#include "physics/physics.hpp"
#include "race/demo_world.hpp"
#include "race/history.hpp"
#include "race/race_manager.hpp"
#include "race/replay_recorder.hpp"
#include "race/world.hpp"
#include "states_screens/kart_selection.hpp"
#include "states_screens/main_menu_screen.hpp"
#include "states_screens/options_screen_input2.hpp"
#include "states_screens/race_gui_base.hpp"
#include "states_screens/state_manager.hpp"
#include "utils/log.hpp"
#include "utils/translation.hpp"

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <iostream>

InputManager* input_manager = nullptr;

namespace
{
/** Keys that a focused text box takes for itself: backspace, shift, space, digits and letters. */
bool isTextBoxKey(int key)
{
    return key == irr::KEY_BACK || key == irr::KEY_SHIFT || key == irr::KEY_SPACE || (key >= 48 && key <= 90);
}

bool inRace()
{
    return StateManager::get()->getGameState() == GUIEngine::GAME;
}

/** Reports the start and the end of the menus' wait after a key ("--debug=gui"): a key pressed
 *  while they wait is dropped, and the wait lasts a number of frames, which a loaded machine may
 *  take seconds to draw. A program driving the menus sends its next key once the wait ended. */
void logMenuWait(bool started)
{
    if (!UserConfigParams::logGUI())
        return;
    std::printf("[InputManager] menu wait %s\n", started ? "started" : "ended");
    std::fflush(stdout);
}
} // namespace

InputManager::InputManager()
{
    m_device_manager = new DeviceManager();
    m_device_manager->initialize();
}

InputManager::~InputManager()
{
    delete m_device_manager;
}

void InputManager::update(float dt)
{
    if (!m_timer_in_use)
        return;
    m_timer -= dt;
    if (m_timer < 0)
    {
        m_timer_in_use = false;
        logMenuWait(false);
    }
}

void InputManager::setMode(InputDriverMode mode)
{
    if (mode == m_mode || mode == IDM_BOOTSTRAP)
        return;
    if (mode == IDM_MENU)
    {
        if (m_mode == IDM_SENSE_KEYBOARD || m_mode == IDM_SENSE_GAMEPAD)
        {
            m_sensed_axis_extremes.clear();
            m_sensed_keys_down.clear();
            m_sensed_axes_at_rest.clear();
        }
        else if (m_mode == IDM_BOOTSTRAP)
        {
            m_device_manager->setAssignMode(ASSIGN_NONE);
        }
    }
    m_mode = mode;
}

bool InputManager::masterPlayerOnly() const
{
    return m_device_manager->getAssignMode() == ASSIGN_FIXED && m_master_player_only;
}

int InputManager::getPlayerKeyboardID() const
{
    if (m_device_manager->getAssignMode() == ASSIGN_NONE)
        return 0;
    for (int i = 0; i < m_device_manager->getKeyboardCount(); i++)
    {
        if (StateManager::ActivePlayer* player = m_device_manager->getKeyboard(i)->getPlayer())
            return player->getID();
    }
    return -1;
}

bool InputManager::input(const irr::SEvent& event)
{
    if (event.EventType == irr::EET_JOYSTICK_INPUT_EVENT)
    {
        const irr::SEvent::SJoystickEvent& joystick = event.JoystickEvent;
        const int index = joystick.Joystick;
        // Every axis the engine sends (it sends a fixed number of them).
        for (int axis = 0; axis < irr::SEvent::SJoystickEvent::NUMBER_OF_AXES; axis++)
        {
            const int value = joystick.Axis[axis];
            if (UserConfigParams::m_gamepad_debug)
                Log::info("InputManager", "axis motion: gamepad_id=%d axis=%d value=%d", index, axis, value);
            dispatchInput(Input::IT_STICKMOTION, index, axis, Input::AD_NEUTRAL, value);
        }

        // The hat becomes the two virtual axes 100 and 101.
        int hat_x = 0, hat_y = 0;
        if (joystick.POV != 65535)
        {
            // The hat comes in hundredths of a degree.
            const double angle = joystick.POV * 0.0174539257 / 100;
            hat_x = (int)(std::cos(angle) * Input::MAX_VALUE);
            hat_y = (int)(std::sin(angle) * Input::MAX_VALUE);
        }
        dispatchInput(Input::IT_STICKMOTION, index, 100, Input::AD_NEUTRAL, hat_x);
        dispatchInput(Input::IT_STICKMOTION, index, 101, Input::AD_NEUTRAL, hat_y);

        GamePadDevice* pad = m_device_manager->getGamePadFromIrrID(index);
        if (pad == nullptr)
            return false; // no device of this index: nothing more to do with the event
        const int buttons = std::min(pad->getButtonCount(), (int)GamePadDevice::MAX_BUTTONS);
        for (int button = 0; button < buttons; button++)
        {
            const bool pressed = joystick.IsButtonPressed((irr::u32)button);
            if (pressed != pad->isButtonPressed(button))
            {
                if (UserConfigParams::m_gamepad_debug)
                    Log::info("InputManager", "button %i, status=%i", button, (int)pressed);
                dispatchInput(Input::IT_STICKBUTTON, index, button, Input::AD_POSITIVE,
                              pressed ? Input::MAX_VALUE : 0);
            }
            // The device may have been deleted by what the input caused: look it up again.
            pad = m_device_manager->getGamePadFromIrrID(index);
            if (pad == nullptr)
                return false;
            pad->setButtonPressed(button, pressed);
        }
    }
    else if (event.EventType == irr::EET_KEY_INPUT_EVENT)
    {
        const irr::SEvent::SKeyInput& key_input = event.KeyInput;
        const int key = key_input.Key == 0 ? (int)key_input.Char + 1024 : (int)key_input.Key;
        const int character = (int)key_input.Char;
        if (key_input.PressedDown)
        {
            // Escape is never bound: it always goes back (or pauses the race).
            if (key == irr::KEY_ESCAPE)
            {
                StateManager::get()->escapePressed();
                return false;
            }
            const bool was_in_text_box = GUIEngine::isWithinATextBox();
            if (was_in_text_box && isTextBoxKey(key))
                return true;
            dispatchInput(Input::IT_KEYBOARD, character, key, Input::AD_POSITIVE, Input::MAX_VALUE);
            // The key that moved the focus into a text box is not typed into it.
            if (!was_in_text_box && GUIEngine::isWithinATextBox())
                return false;
        }
        else
        {
            if (GUIEngine::isWithinATextBox() && isTextBoxKey(key))
                return true;
            dispatchInput(Input::IT_KEYBOARD, character, key, Input::AD_POSITIVE, 0);
            return false;
        }
    }

    // During a race with assigned devices the GUI never sees keys or joystick events.
    return m_device_manager->getAssignMode() == ASSIGN_NONE || GUIEngine::isWithinATextBox() ||
           GUIEngine::ModalDialog::isADialogActive() || !inRace();
}

void InputManager::dispatchInput(Input::InputType type, int device_id, int button_id,
                                 Input::AxisDirection axis_direction, int value)
{
    if (m_mode == IDM_SENSE_KEYBOARD || m_mode == IDM_SENSE_GAMEPAD)
    {
        inputSensing(type, device_id, button_id, axis_direction, value);
        return;
    }

    // A demo race ends on a deliberate input and shows the main menu. The engine sends a joystick
    // event every frame, so pad input counts only as a button press or a stick beyond its dead
    // zone; and the input that ends the demo does nothing else.
    if (dynamic_cast<DemoWorld*>(World::m_world) != nullptr && endsDemo(type, device_id, value))
    {
        if (race_manager)
            race_manager->exitRace(true);
        StateManager::get()->resetAndGoToScreen(MainMenuScreen::getInstance());
        return;
    }

    StateManager::ActivePlayer* player = nullptr;
    PlayerAction action = PA_BEFORE_FIRST;
    const bool found = m_device_manager->translateInput(type, device_id, button_id, axis_direction, &value,
                                                        m_mode, &player, &action);
    if (type == Input::IT_STICKBUTTON && value == 0)
    {
        // A released button ends the menu wait, so pressing it again acts at once. The release
        // itself maps to nothing in the menus, so this comes before the look-up's result counts.
        if (m_timer_in_use)
            logMenuWait(false);
        m_timer_in_use = false;
        m_timer = 0;
    }
    if (!found)
    {
        if (type != Input::IT_KEYBOARD)
            return;
        // Tab moves through the widgets of any menu or dialog, also when players own their
        // devices (the challenge dialog over the overworld): no binding gives it another meaning.
        const bool menu_tab = button_id == irr::KEY_TAB && m_mode == IDM_MENU &&
                              (!inRace() || GUIEngine::ModalDialog::isADialogActive());
        if (!menu_tab && (inRace() || m_mode != IDM_MENU || m_device_manager->getAssignMode() != ASSIGN_NONE))
        {
            handleStaticAction(button_id, value);
            return;
        }
        // Unassigned menus: the arrows, tab, space and return navigate without any binding.
        switch (button_id)
        {
        case irr::KEY_UP:
            action = PA_MENU_UP;
            break;
        case irr::KEY_DOWN:
        case irr::KEY_TAB:
            action = PA_MENU_DOWN;
            break;
        case irr::KEY_LEFT:
            action = PA_MENU_LEFT;
            break;
        case irr::KEY_RIGHT:
            action = PA_MENU_RIGHT;
            break;
        case irr::KEY_SPACE:
            action = PA_MENU_SELECT;
            break;
        case irr::KEY_RETURN:
            if (GUIEngine::ModalDialog::isADialogActive())
                GUIEngine::ModalDialog::onEnterPressed();
            action = PA_MENU_SELECT;
            break;
        default:
            handleStaticAction(button_id, value);
            return;
        }
    }

    // Players join and leave in the kart selection.
    if (m_device_manager->getAssignMode() == ASSIGN_DETECT_NEW)
    {
        if (player == nullptr)
        {
            if (action == PA_MENU_SELECT || action == PA_FIRE)
            {
                InputDevice* device = nullptr;
                if (type == Input::IT_KEYBOARD)
                    device = m_device_manager->getKeyboardFromBtnID(button_id);
                else if (type == Input::IT_STICKMOTION || type == Input::IT_STICKBUTTON)
                    device = m_device_manager->getGamePadFromIrrID(device_id);
                if (device != nullptr)
                    KartSelectionScreen::getInstance()->playerJoin(device, false);
            }
            return;
        }
        if ((action == PA_MENU_CANCEL || action == PA_RESCUE) &&
            KartSelectionScreen::getInstance()->playerQuit(player))
            return;
    }

    if (inRace() && !GUIEngine::ModalDialog::isADialogActive())
    {
        if (player == nullptr)
            return;
        AbstractKart* kart = player->getKart();
        if (kart == nullptr)
        {
            std::cerr << "Error, trying to process action for an unknown player\n";
            return;
        }
        if (Controller* controller = kart->getController())
            controller->action(action, std::abs(value));
        return;
    }

    // The menus.
    if (m_master_player_only && player == nullptr)
    {
        if (type == Input::IT_STICKMOTION || type == Input::IT_STICKBUTTON)
        {
            GamePadDevice* pad = m_device_manager->getGamePadFromIrrID(device_id);
            if (pad != nullptr && std::abs(value) > pad->getDeadZone())
            {
                GUIEngine::showMessage(_("Ignoring '%s', you needed to join earlier to play!",
                                         irr::core::stringw(pad->getName().c_str())),
                                       5.0f);
            }
        }
        return;
    }
    if (m_timer_in_use)
        return;
    if (std::abs(value) > MENU_PRESS_THRESHOLD)
    {
        m_timer_in_use = true;
        m_timer = MENU_REPEAT_TIME;
        logMenuWait(true);
    }
    const int player_id = player ? player->getID() : 0;
    if (m_device_manager->getAssignMode() == ASSIGN_FIXED && m_master_player_only && player_id != 0)
    {
        GUIEngine::showMessage(_("Only the Game Master may act at this point!"), 5.0f);
        return;
    }
    GUIEngine::EventHandler::get()->processGUIAction(action, device_id, std::abs(value), type, player_id);
}

void InputManager::senseAxis(int device_id, int axis, Input::AxisDirection direction, Input::AxisRange range)
{
    const Input sensed(Input::IT_STICKMOTION, device_id, axis, direction, range, (wchar_t)device_id);
    OptionsScreenInput2::getInstance()->gotSensedInput(sensed);
}

void InputManager::inputSensing(Input::InputType type, int device_id, int button_id,
                                Input::AxisDirection axis_direction, int value)
{
    if (m_mode == IDM_SENSE_KEYBOARD)
    {
        if (type != Input::IT_KEYBOARD)
            return;
        if (value > Input::MAX_VALUE / 2)
        {
            m_sensed_keys_down.insert(button_id);
        }
        else if (value == 0 && m_sensed_keys_down.count(button_id))
        {
            // Bound on release, so that a key held before sensing began is not taken.
            const Input sensed(Input::IT_KEYBOARD, device_id, button_id, Input::AD_NEGATIVE, Input::AR_HALF,
                               (wchar_t)device_id);
            OptionsScreenInput2::getInstance()->gotSensedInput(sensed);
        }
        return;
    }
    if (m_mode != IDM_SENSE_GAMEPAD)
        return;

    if (type == Input::IT_STICKBUTTON)
    {
        if (std::abs(value) > Input::MAX_VALUE / 2)
        {
            const Input sensed(Input::IT_STICKBUTTON, device_id, button_id, Input::AD_NEGATIVE,
                               Input::AR_HALF, (wchar_t)device_id);
            OptionsScreenInput2::getInstance()->gotSensedInput(sensed);
        }
        return;
    }
    if (type != Input::IT_STICKMOTION)
        return;

    std::cout << "%% storing new axis binding, value=" << value << " deviceID=" << device_id
              << " button=" << button_id << " axisDirection=" << (axis_direction != 0 ? "+" : "-")
              << std::endl;
    const int axis = button_id;
    const bool positive = value >= 0;
    const int side = positive ? axis + 1 : -(axis + 1);
    // Six sevenths of the full scale is an end; an eighth of it is the centre.
    const bool extreme = std::abs(value) > Input::MAX_VALUE * 6 / 7.0;
    const bool at_rest = std::abs(value) < Input::MAX_VALUE / 8;
    const Input::AxisDirection same = positive ? Input::AD_POSITIVE : Input::AD_NEGATIVE;
    const Input::AxisDirection opposite = positive ? Input::AD_NEGATIVE : Input::AD_POSITIVE;
    const bool rested = m_sensed_axes_at_rest.count(axis) > 0;

    if (!m_sensed_axis_extremes.count(side))
    {
        const bool other_end_seen = m_sensed_axis_extremes.count(-side) > 0;
        if (extreme)
        {
            if (rested || !other_end_seen)
                m_sensed_axis_extremes.insert(side);
            else
                senseAxis(device_id, axis, same, Input::AR_FULL); // from one end straight to the other
        }
        else if (at_rest)
        {
            if (!other_end_seen)
                m_sensed_axes_at_rest.insert(axis);
            else if (rested)
                senseAxis(device_id, axis, opposite, Input::AR_HALF);
            else
                senseAxis(device_id, axis, same, Input::AR_FULL);
        }
        return;
    }
    if (at_rest)
    {
        if (rested)
            senseAxis(device_id, axis, same, Input::AR_HALF);
        else
            senseAxis(device_id, axis, opposite, Input::AR_FULL);
    }
}

bool InputManager::endsDemo(Input::InputType type, int device_id, int value) const
{
    switch (type)
    {
    case Input::IT_KEYBOARD:
    case Input::IT_STICKBUTTON:
        return value > 0;
    case Input::IT_STICKMOTION:
    {
        const GamePadDevice* pad = m_device_manager->getGamePadFromIrrID(device_id);
        return pad != nullptr && std::abs(value) > pad->getDeadZone();
    }
    default:
        return false;
    }
}

void InputManager::handleStaticAction(int key, int value)
{
    // Whether a control-like modifier is held; lives for the whole run.
    static bool control_is_pressed = false;
    const bool pressed = value != 0;
    World* world = World::m_world;

    // A race without players (a cutscene) goes on with return or space.
    if (world && race_manager && race_manager->getNumLocalPlayers() == 0 && value > 0 &&
        (key == irr::KEY_RETURN || key == irr::KEY_SPACE))
        world->onFirePressed(nullptr);

    // The artists' debug keys act on the first local player's kart.
    AbstractKart* kart = world ? world->getPlayerKart(0) : nullptr;
    const bool artist = UserConfigParams::m_artist_debug_mode;
    const bool kart_debug = artist && kart != nullptr;
    auto givePowerup = [&](PowerupManager::PowerupType type) {
        if (kart_debug)
            kart->setPowerup(type, 10000);
    };

    switch (key)
    {
    case irr::KEY_CONTROL:
    case irr::KEY_LCONTROL:
    case irr::KEY_RCONTROL:
    case irr::KEY_LMENU:
    case irr::KEY_RMENU:
    case irr::KEY_LWIN:
        control_is_pressed = pressed;
        break;
    case irr::KEY_HOME:
        if (pressed && irr_driver != nullptr && irr_driver->getVideoDriver() != nullptr)
        {
            irr::video::SOverrideMaterial& material = irr_driver->getVideoDriver()->getOverrideMaterial();
            material.Material.setFlag(irr::video::EMF_WIREFRAME, !material.Material.Wireframe);
            material.EnableFlags = irr::video::EMF_WIREFRAME;
            material.EnablePasses = irr::scene::ESNRP_SOLID | irr::scene::ESNRP_TRANSPARENT;
        }
        break;
    case irr::KEY_KEY_P:
        if (UserConfigParams::m_artist_debug_mode && pressed && control_is_pressed)
            UserConfigParams::m_profiler_enabled = !UserConfigParams::m_profiler_enabled;
        break;
    case irr::KEY_PRINT:
    case irr::KEY_SNAPSHOT:
        if (!pressed && irr_driver)
            irr_driver->requestScreenshot();
        break;
    case irr::KEY_KEY_I:
        if (kart_debug)
            kart->flyUp();
        break;
    case irr::KEY_KEY_K:
        if (kart_debug)
            kart->flyDown();
        break;
    case irr::KEY_F1:
        givePowerup(control_is_pressed ? PowerupManager::POWERUP_SWATTER : PowerupManager::POWERUP_RUBBERBALL);
        break;
    case irr::KEY_F2:
        givePowerup(PowerupManager::POWERUP_PLUNGER);
        break;
    case irr::KEY_F3:
        givePowerup(PowerupManager::POWERUP_CAKE);
        break;
    case irr::KEY_F4:
        givePowerup(PowerupManager::POWERUP_SWITCH);
        break;
    case irr::KEY_F5:
        givePowerup(PowerupManager::POWERUP_BOWLING);
        break;
    case irr::KEY_F6:
        givePowerup(PowerupManager::POWERUP_BUBBLEGUM);
        break;
    case irr::KEY_F7:
        givePowerup(PowerupManager::POWERUP_ZIPPER);
        break;
    case irr::KEY_F8:
        if (!artist || !pressed || !world)
            break;
        if (!control_is_pressed)
        {
            if (kart)
                kart->setEnergy(100.0f);
        }
        else if (RaceGUIBase* gui = world->getRaceGUI())
        {
            // Hides (or shows again) the race display and the players' own karts, for pictures.
            gui->setEnabled(!gui->isEnabled());
            for (unsigned int i = 0; i < world->getNumKarts(); i++)
            {
                AbstractKart* k = world->getKart(i);
                if (k->getController() && k->getController()->isPlayerController() && k->getNode())
                    k->getNode()->setVisible(gui->isEnabled());
            }
        }
        break;
    case irr::KEY_F9:
    {
        const bool battle = race_manager && race_manager->getMinorMode() == RaceManager::MINOR_MODE_3_STRIKES;
        givePowerup(control_is_pressed && !battle ? PowerupManager::POWERUP_RUBBERBALL
                                                  : PowerupManager::POWERUP_SWATTER);
        break;
    }
    case irr::KEY_F10:
        if (pressed && world)
        {
            if (control_is_pressed && ReplayRecorder::m_replay_recorder)
                ReplayRecorder::m_replay_recorder->Save();
            else if (history)
                history->Save();
        }
        break;
    case irr::KEY_F11:
        if (artist && pressed && control_is_pressed && world && world->getPhysics() &&
            world->getPhysics()->getDebugDrawer())
            world->getPhysics()->getDebugDrawer()->nextDebugMode();
        break;
    case irr::KEY_F12:
        if (pressed)
            UserConfigParams::m_display_fps = !UserConfigParams::m_display_fps;
        break;
    default:
        break;
    }
}
