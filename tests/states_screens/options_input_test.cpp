// The controls options: the device list (rows with their gaps, icons, the highlight of a gamepad
// in use), the bindings screen (marks, sensing, Escape, Shift, deleting, switching gamepads off)
// and the add-device dialog; "input.xml" is read back after each change.
#include "../guiengine/widget_test_support.hpp"
#include "../input/input_test_env.hpp"
#include "guiengine/widgets/button_widget.hpp"
#include "guiengine/widgets/label_widget.hpp"
#include "input/device_config.hpp"
#include "input/device_manager.hpp"
#include "input/gamepad_config.hpp"
#include "input/keyboard_config.hpp"
#include "options_env.hpp"
#include "states_screens/dialogs/add_device_dialog.hpp"
#include "states_screens/dialogs/message_dialog.hpp"
#include "states_screens/dialogs/press_a_key_dialog.hpp"
#include "states_screens/options_screen_input.hpp"
#include "states_screens/options_screen_input2.hpp"

using namespace OptionsTest;

namespace
{
const int KEY_W = 0x57, KEY_N = 0x4E, KEY_SPACE = 0x20, KEY_RETURN = 0x0D;

/** The engine list box behind a list widget. */
irr::gui::IGUIListBox* listBox(GUIEngine::ListWidget* list)
{
    irr::gui::IGUIElement* element = list ? list->getIrrlichtElement() : nullptr;
    return element && element->getType() == irr::gui::EGUIET_LIST_BOX ? static_cast<irr::gui::IGUIListBox*>(element)
                                                                        : nullptr;
}

class InputOptionsTest : public OptionsFixture
{
protected:
    DeviceManager* devices() { return input_manager->getDeviceManager(); }
    /** A new input manager that sees these joysticks (and reads the saved "input.xml"). */
    void restartInput(std::vector<irr::SJoystickInfo> joysticks)
    {
        m_joysticks.set(std::move(joysticks));
        delete input_manager;
        testing::internal::CaptureStdout();
        input_manager = new InputManager();
        testing::internal::GetCapturedStdout();
        input_manager->setMode(InputManager::IDM_MENU);
    }
    void showDevices()
    {
        openOptions();
        pickTab("tab_controls");
    }
    /** The device list's rows as "name:label:icon". */
    std::string deviceRows()
    {
        std::string out;
        auto* list = widget<GUIEngine::ListWidget>("devices");
        for (const auto& item : list->getItems())
            out += (out.empty() ? "" : "|") + item.m_internal_name + ":" + InputTestEnv::narrow(item.m_label);
        return out;
    }
    /** Opens the bindings of a device-list row. */
    void openBindings(const std::string& row)
    {
        auto* list = widget<GUIEngine::ListWidget>("devices");
        list->setSelectionID(list->getItemID(row));
        click("devices");
        ASSERT_EQ("main.qvrgui options_device.qvrgui", stack());
    }
    /** Chooses an action row of the bindings screen, which starts sensing. */
    void chooseAction(const char* internal_name)
    {
        auto* actions = widget<GUIEngine::ListWidget>("actions");
        actions->setSelectionID(actions->getItemID(internal_name));
        click("actions");
    }
    void bindKey(const char* action, int key)
    {
        chooseAction(action);
        OptionsScreenInput2::getInstance()->gotSensedInput(
            Input(Input::IT_KEYBOARD, 0, key, Input::AD_NEUTRAL, Input::AR_HALF, 0));
    }
    /** The marks of the action rows as "name:R" or "name:B", in row order. */
    std::string marks()
    {
        auto* actions = widget<GUIEngine::ListWidget>("actions");
        std::string out;
        irr::gui::IGUIListBox* box = listBox(actions);
        for (int row = 0; row < actions->getItemCount(); row++)
        {
            if (!box->hasItemOverrideColor(row, irr::gui::EGUI_LBC_TEXT))
                continue;
            const irr::video::SColor colour = box->getItemOverrideColor(row, irr::gui::EGUI_LBC_TEXT);
            if (colour.getRed() == 0 && colour.getBlue() == 0)
                continue; // the normal colours
            const char* mark = colour.getRed() > colour.getBlue() ? "R" : "B";
            out += (out.empty() ? "" : " ") + actions->getItems()[row].m_internal_name + ":" + mark;
        }
        return out;
    }
    /** The bindings as saved in "input.xml", read by a fresh device manager. */
    static int savedKeyboardKey(int config, PlayerAction action)
    {
        DeviceManager saved;
        saved.initialize();
        if (config >= saved.getKeyboardConfigCount())
            return -1;
        return saved.getKeyboardConfig(config)->getBinding(action).getId();
    }

    InputTestEnv::FakeJoysticks m_joysticks;
};
} // namespace

TEST_F(InputOptionsTest, TheDeviceListShowsKeyboardsAndConnectedGamepadsWithTheirOwnNumbers)
{
    showDevices();
    EXPECT_EQ("keyboard0:   Keyboard 0", deviceRows());
    EXPECT_EQ(0, listBox(widget<GUIEngine::ListWidget>("devices"))->getIcon(0));

    // PadC is known from "input.xml" but not connected: no row, and the next keeps its number.
    restartInput({InputTestEnv::joystick(0, "PadC", 2, 8), InputTestEnv::joystick(1, "PadA", 2, 8)});
    devices()->serialize();
    restartInput({InputTestEnv::joystick(0, "PadA", 2, 8), InputTestEnv::joystick(1, "PadA", 2, 8),
                  InputTestEnv::joystick(2, "PadB", 2, 8)});
    ASSERT_EQ(3, devices()->getGamepadConfigCount());
    devices()->getGamepadConfig(2)->setEnabled(false);
    pickTab("tab_controls");
    EXPECT_EQ("keyboard0:   Keyboard 0|gamepad1:   PadA (x2|gamepad2:   PadB", deviceRows());
    irr::gui::IGUIListBox* box = listBox(widget<GUIEngine::ListWidget>("devices"));
    EXPECT_EQ(1, box->getIcon(1));
    EXPECT_EQ(2, box->getIcon(2));

    // A strong input of PadB marks its row for a quarter second, refreshed by the next one.
    OptionsScreenInput* screen = OptionsScreenInput::getInstance();
    screen->filterInput(Input::IT_STICKMOTION, 2, 0, Input::AD_POSITIVE, 16384);
    EXPECT_TRUE(screen->getHighlightTimers().empty());
    screen->filterInput(Input::IT_KEYBOARD, 2, 0, Input::AD_NEUTRAL, 32767);
    screen->filterInput(Input::IT_STICKMOTION, 9, 0, Input::AD_POSITIVE, 32767); // unknown joystick
    EXPECT_TRUE(screen->getHighlightTimers().empty());
    screen->filterInput(Input::IT_STICKBUTTON, 2, 3, Input::AD_NEUTRAL, -20000);
    ASSERT_EQ(1u, screen->getHighlightTimers().count("gamepad2"));
    auto red = [&](int row) {
        return box->hasItemOverrideColor(row, irr::gui::EGUI_LBC_TEXT) &&
               box->getItemOverrideColor(row, irr::gui::EGUI_LBC_TEXT).getRed() == 255;
    };
    EXPECT_TRUE(red(2));
    screen->onUpdate(0.2f);
    screen->filterInput(Input::IT_STICKMOTION, 2, 0, Input::AD_POSITIVE, 30000);
    screen->onUpdate(0.2f);
    EXPECT_TRUE(red(2));
    screen->onUpdate(0.1f);
    EXPECT_TRUE(screen->getHighlightTimers().empty());
    EXPECT_FALSE(red(2));

    // A row name that no longer matches a configuration opens nothing.
    testing::internal::CaptureStderr();
    auto* list = widget<GUIEngine::ListWidget>("devices");
    list->addItem("gamepad7", L"stale");
    list->setSelectionID(list->getItemID("gamepad7"));
    click("devices");
    list->addItem("mouse", L"odd");
    list->setSelectionID(list->getItemID("mouse"));
    click("devices");
    EXPECT_NE(std::string::npos, testing::internal::GetCapturedStderr().find("Cannot read internal input device ID : mouse"));
    EXPECT_EQ("main.qvrgui options_input.qvrgui", stack());
}

TEST_F(InputOptionsTest, SensingStoresKeysWritesTheFileAndMarksDuplicates)
{
    showDevices();
    openBindings("keyboard0");
    EXPECT_EQ("Keyboard", InputTestEnv::narrow(widget<GUIEngine::LabelWidget>("title")->getText()));
    auto* actions = widget<GUIEngine::ListWidget>("actions");
    ASSERT_EQ(18, actions->getItemCount());
    EXPECT_EQ("    Accelerate\t" + InputTestEnv::narrow(devices()->getKeyboardConfig(0)->getBindingAsString(PA_ACCEL)),
              InputTestEnv::narrow(actions->getItems()[3].m_label));
    EXPECT_EQ("", marks());

    // Section rows open no prompt.
    chooseAction("game_keys_section");
    EXPECT_FALSE(GUIEngine::ModalDialog::isADialogActive());

    chooseAction("accel");
    EXPECT_NE(nullptr, dynamic_cast<PressAKeyDialog*>(GUIEngine::ModalDialog::getCurrent()));
    EXPECT_TRUE(input_manager->isInMode(InputManager::IDM_SENSE_KEYBOARD));
    // A stick while a keyboard senses changes nothing.
    OptionsScreenInput2::getInstance()->gotSensedInput(
        Input(Input::IT_STICKMOTION, 0, 1, Input::AD_POSITIVE, Input::AR_HALF, 0));
    EXPECT_TRUE(GUIEngine::ModalDialog::isADialogActive());
    OptionsScreenInput2::getInstance()->gotSensedInput(
        Input(Input::IT_KEYBOARD, 0, KEY_W, Input::AD_NEUTRAL, Input::AR_HALF, L'w'));
    EXPECT_FALSE(GUIEngine::ModalDialog::isADialogActive());
    EXPECT_TRUE(input_manager->isInMode(InputManager::IDM_MENU));
    EXPECT_EQ(KEY_W, devices()->getKeyboardConfig(0)->getBinding(PA_ACCEL).getId());
    EXPECT_EQ(KEY_W, savedKeyboardKey(0, PA_ACCEL));

    // Accelerate's key also on Fire: both red; Fire and Select may share a key.
    bindKey("fire", KEY_W);
    EXPECT_EQ("accel:R fire:R", marks());
    EXPECT_EQ(KEY_W, savedKeyboardKey(0, PA_FIRE));
    bindKey("fire", devices()->getKeyboardConfig(0)->getBinding(PA_MENU_SELECT).getId());
    EXPECT_EQ("", marks());
    bindKey("menuUp", KEY_RETURN);
    bindKey("menuSelect", KEY_RETURN);
    EXPECT_EQ("menuUp:R menuSelect:R", marks());

    // "cancel" on the prompt keeps every binding.
    chooseAction("nitro");
    auto* prompt = dynamic_cast<PressAKeyDialog*>(GUIEngine::ModalDialog::getCurrent());
    ASSERT_NE(nullptr, prompt);
    EXPECT_EQ(GUIEngine::EVENT_BLOCK, prompt->processEvent("cancel"));
    EXPECT_FALSE(GUIEngine::ModalDialog::isADialogActive());
    EXPECT_TRUE(input_manager->isInMode(InputManager::IDM_MENU));
    EXPECT_EQ(KEY_N, devices()->getKeyboardConfig(0)->getBinding(PA_NITRO).getId());

    // "assignEsc" binds Escape.
    chooseAction("lookBack");
    prompt = dynamic_cast<PressAKeyDialog*>(GUIEngine::ModalDialog::getCurrent());
    ASSERT_NE(nullptr, prompt);
    prompt->processEvent("assignEsc");
    EXPECT_FALSE(GUIEngine::ModalDialog::isADialogActive());
    EXPECT_EQ(27, devices()->getKeyboardConfig(0)->getBinding(PA_LOOK_BACK).getId());
    EXPECT_EQ(27, savedKeyboardKey(0, PA_LOOK_BACK));

    // Shift is stored, with a warning.
    for (int shift : {16, 160, 161})
    {
        SCOPED_TRACE(shift);
        bindKey("rescue", shift);
        EXPECT_EQ(shift, savedKeyboardKey(0, PA_RESCUE));
        auto* warning = dynamic_cast<MessageDialog*>(GUIEngine::ModalDialog::getCurrent());
        ASSERT_NE(nullptr, warning);
        GUIEngine::ModalDialog::dismiss();
    }
    bindKey("rescue", KEY_SPACE + 1);
    EXPECT_FALSE(GUIEngine::ModalDialog::isADialogActive());
}

TEST_F(InputOptionsTest, AKeyOfAnotherKeyboardConfigurationMarksTheRowBlue)
{
    devices()->addEmptyKeyboard();
    KeyboardConfig* second = devices()->getKeyboardConfig(1);
    // The second configuration drives Nitro with the first's Accelerate key; both keep Fire on
    // the same key, which counts for fire only.
    const int up = devices()->getKeyboardConfig(0)->getBinding(PA_ACCEL).getId();
    second->setBinding(PA_ACCEL, Input::IT_KEYBOARD, KEY_W);
    second->setBinding(PA_NITRO, Input::IT_KEYBOARD, up);
    showDevices();
    openBindings("keyboard0");
    EXPECT_EQ("accel:B fire:B", marks());
    EXPECT_EQ("* A blue item means a conflict with another configuration",
              InputTestEnv::narrow(widget<GUIEngine::LabelWidget>("conflict")->getText()));
    // A red mark wins over the blue one; a clash within the configuration is red.
    bindKey("brake", up);
    EXPECT_EQ("accel:R brake:R fire:B", marks());
    bindKey("brake", KEY_W + 1);
    bindKey("accel", KEY_W + 2);
    EXPECT_EQ("fire:B", marks());
}

TEST_F(InputOptionsTest, TheDeviceButtonsShareOneWidthInsideTheirBox)
{
    // The two buttons under the list take the width of the wider one and grow to the right:
    // side by side, neither over the other nor past the right edge of the box around the list.
    for (const char* device : {"keyboard0", "gamepad0"})
    {
        SCOPED_TRACE(device);
        if (std::string(device) == "gamepad0")
        {
            restartInput({InputTestEnv::joystick(0, "PadA", 2, 8)});
            pickTab("tab_controls");
        }
        else
            showDevices();
        openBindings(device);
        auto* del = widget<GUIEngine::ButtonWidget>("delete");
        auto* back = widget<GUIEngine::ButtonWidget>("back_to_device_list");
        auto* actions = widget<GUIEngine::ListWidget>("actions");
        EXPECT_EQ(back->m_w, del->m_w) << "the buttons share one width";
        EXPECT_LE(back->m_x + back->m_w, del->m_x) << "the buttons overlap";
        EXPECT_GE(back->m_x, actions->m_x) << "the left button leaves the box";
        EXPECT_LE(del->m_x + del->m_w, actions->m_x + actions->m_w) << "the right button leaves the box";
        // The engine's buttons stand where their widgets are.
        const irr::core::recti shown = del->getIrrlichtElement()->getRelativePosition();
        EXPECT_EQ(del->m_x, shown.UpperLeftCorner.X);
        EXPECT_EQ(del->m_w, shown.getWidth());
        click("back_to_device_list");
    }
}

TEST_F(InputOptionsTest, DeletingAKeyboardNeedsTwoAndGamepadsSwitchOnAndOff)
{
    showDevices();
    openBindings("keyboard0");
    EXPECT_FALSE(widget<GUIEngine::ButtonWidget>("delete")->isActivated());
    click("back_to_device_list");

    // Adding a keyboard configuration writes the file and shows a new row.
    click("add_device");
    auto* add = dynamic_cast<AddDeviceDialog*>(GUIEngine::ModalDialog::getCurrent());
    ASSERT_NE(nullptr, add);
    EXPECT_TRUE(GUIEngine::isFocusedForPlayer(add->getWidget("cancel"), 0));
    add->processEvent("addkeyboard");
    EXPECT_FALSE(GUIEngine::ModalDialog::isADialogActive());
    EXPECT_EQ("keyboard0:   Keyboard 0|keyboard1:   Keyboard 1", deviceRows());
    EXPECT_EQ(0x26, savedKeyboardKey(1, PA_ACCEL));

    openBindings("keyboard1");
    EXPECT_TRUE(widget<GUIEngine::ButtonWidget>("delete")->isActivated());
    click("delete");
    auto* question = dynamic_cast<MessageDialog*>(GUIEngine::ModalDialog::getCurrent());
    ASSERT_NE(nullptr, question);
    OptionsScreenInput2::getInstance()->onConfirm();
    EXPECT_FALSE(GUIEngine::ModalDialog::isADialogActive());
    EXPECT_EQ("main.qvrgui options_input.qvrgui", stack());
    EXPECT_EQ(nullptr, OptionsScreenInput2::getInstance()->getDevice());
    EXPECT_EQ(1, devices()->getKeyboardConfigCount());
    EXPECT_EQ(-1, savedKeyboardKey(1, PA_ACCEL));
    EXPECT_EQ("keyboard0:   Keyboard 0", deviceRows());
    // A sensed key that arrives for the deleted configuration binds nothing.
    OptionsScreenInput2::getInstance()->gotSensedInput(
        Input(Input::IT_KEYBOARD, 0, KEY_W, Input::AD_NEUTRAL, Input::AR_HALF, 0));
    EXPECT_TRUE(input_manager->isInMode(InputManager::IDM_MENU));

    // A gamepad: keys are ignored while it senses, and it is switched off and on.
    restartInput({InputTestEnv::joystick(0, "PadA", 2, 8)});
    pickTab("tab_controls");
    openBindings("gamepad0");
    EXPECT_EQ("Disable Device", InputTestEnv::narrow(widget<GUIEngine::ButtonWidget>("delete")->getText()));
    chooseAction("fire");
    EXPECT_TRUE(input_manager->isInMode(InputManager::IDM_SENSE_GAMEPAD));
    OptionsScreenInput2::getInstance()->gotSensedInput(
        Input(Input::IT_KEYBOARD, 0, KEY_W, Input::AD_NEUTRAL, Input::AR_HALF, 0));
    auto* prompt = dynamic_cast<PressAKeyDialog*>(GUIEngine::ModalDialog::getCurrent());
    ASSERT_NE(nullptr, prompt);
    prompt->processEvent("assignEsc");
    EXPECT_TRUE(GUIEngine::ModalDialog::isADialogActive());
    // An unknown joystick ends the sensing without binding.
    const Binding before = devices()->getGamepadConfig(0)->getBinding(PA_FIRE);
    OptionsScreenInput2::getInstance()->gotSensedInput(
        Input(Input::IT_STICKBUTTON, 5, 7, Input::AD_NEUTRAL, Input::AR_HALF, 0));
    EXPECT_FALSE(GUIEngine::ModalDialog::isADialogActive());
    EXPECT_EQ(before.getId(), devices()->getGamepadConfig(0)->getBinding(PA_FIRE).getId());
    chooseAction("fire");
    OptionsScreenInput2::getInstance()->gotSensedInput(
        Input(Input::IT_STICKBUTTON, 0, 7, Input::AD_NEUTRAL, Input::AR_HALF, 0));
    EXPECT_EQ(7, devices()->getGamepadConfig(0)->getBinding(PA_FIRE).getId());
    EXPECT_EQ("", marks());
    EXPECT_EQ("", InputTestEnv::narrow(widget<GUIEngine::LabelWidget>("conflict")->getText()));

    click("delete");
    EXPECT_FALSE(devices()->getGamepadConfig(0)->isEnabled());
    EXPECT_EQ("Enable Device", InputTestEnv::narrow(widget<GUIEngine::ButtonWidget>("delete")->getText()));
    {
        DeviceManager saved;
        saved.initialize();
        ASSERT_EQ(1, saved.getGamepadConfigCount());
        EXPECT_FALSE(saved.getGamepadConfig(0)->isEnabled());
        EXPECT_EQ(7, saved.getGamepadConfig(0)->getBinding(PA_FIRE).getId());
    }
    click("back_to_device_list");
    EXPECT_EQ(2, listBox(widget<GUIEngine::ListWidget>("devices"))->getIcon(1));
}

TEST_F(InputOptionsTest, SensingAGamepadBindingTakesOnlyThatGamepadsButtonsAndAxes)
{
    restartInput({InputTestEnv::joystick(0, "PadA", 2, 8), InputTestEnv::joystick(1, "PadB", 2, 8)});
    ASSERT_EQ(2, devices()->getGamepadConfigCount());
    showDevices();
    openBindings("gamepad0");
    GamepadConfig* pad_a = devices()->getGamepadConfig(0);
    ASSERT_EQ("PadA", pad_a->getName());
    const Binding before = pad_a->getBinding(PA_NITRO);
    ASSERT_NE(5, before.getId());

    // A button of the other gamepad ends the sensing and binds nothing.
    chooseAction("nitro");
    ASSERT_TRUE(input_manager->isInMode(InputManager::IDM_SENSE_GAMEPAD));
    OptionsScreenInput2::getInstance()->gotSensedInput(
        Input(Input::IT_STICKBUTTON, 1, 5, Input::AD_NEUTRAL, Input::AR_HALF, 0));
    EXPECT_FALSE(GUIEngine::ModalDialog::isADialogActive());
    EXPECT_TRUE(input_manager->isInMode(InputManager::IDM_MENU));
    EXPECT_EQ(before.getType(), pad_a->getBinding(PA_NITRO).getType());
    EXPECT_EQ(before.getId(), pad_a->getBinding(PA_NITRO).getId());

    // The gamepad's own button is bound and saved.
    chooseAction("nitro");
    OptionsScreenInput2::getInstance()->gotSensedInput(
        Input(Input::IT_STICKBUTTON, 0, 5, Input::AD_NEUTRAL, Input::AR_HALF, 0));
    EXPECT_EQ(Input::IT_STICKBUTTON, pad_a->getBinding(PA_NITRO).getType());
    EXPECT_EQ(5, pad_a->getBinding(PA_NITRO).getId());

    // An axis keeps its direction.
    chooseAction("steerLeft");
    OptionsScreenInput2::getInstance()->gotSensedInput(
        Input(Input::IT_STICKMOTION, 0, 1, Input::AD_NEGATIVE, Input::AR_HALF, 0));
    EXPECT_EQ(Input::IT_STICKMOTION, pad_a->getBinding(PA_STEER_LEFT).getType());
    EXPECT_EQ(1, pad_a->getBinding(PA_STEER_LEFT).getId());
    EXPECT_EQ(Input::AD_NEGATIVE, pad_a->getBinding(PA_STEER_LEFT).getDirection());

    DeviceManager saved;
    saved.initialize();
    ASSERT_EQ(2, saved.getGamepadConfigCount());
    EXPECT_EQ(5, saved.getGamepadConfig(0)->getBinding(PA_NITRO).getId());
    EXPECT_EQ(1, saved.getGamepadConfig(0)->getBinding(PA_STEER_LEFT).getId());
    EXPECT_EQ(Input::AD_NEGATIVE, saved.getGamepadConfig(0)->getBinding(PA_STEER_LEFT).getDirection());
}
