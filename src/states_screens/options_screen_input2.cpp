// OptionsScreenInput2: the key bindings of one keyboard or gamepad configuration.
#include "states_screens/options_screen_input2.hpp"

#include "config/user_config.hpp"
#include "guiengine/engine.hpp"
#include "guiengine/widgets/button_widget.hpp"
#include "guiengine/widgets/label_widget.hpp"
#include "guiengine/widgets/list_widget.hpp"
#include "guiengine/widgets/ribbon_widget.hpp"
#include "input/device_config.hpp"
#include "input/device_manager.hpp"
#include "input/gamepad_device.hpp"
#include "input/input_manager.hpp"
#include "input/keyboard_config.hpp"
#include "states_screens/dialogs/press_a_key_dialog.hpp"
#include "states_screens/options_screen_input.hpp"
#include "states_screens/options_screen_tabs.hpp"
#include "states_screens/state_manager.hpp"
#include "utils/translation.hpp"

#include <algorithm>
#include <iostream>
#include <set>

namespace
{
// The action whose binding the prompt waits for.
PlayerAction binding_to_set = (PlayerAction)0;

// Null while there is no input manager, so each caller tests the result before using it.
DeviceManager* devices()
{
    return input_manager ? input_manager->getDeviceManager() : nullptr;
}

bool isKeyboard(const DeviceConfig* config)
{
    return config->getKind() == CONFIG_KIND_KEYBOARD;
}

irr::core::stringw bytesToWide(const std::string& text)
{
    // Each byte becomes one character with the same code. Going through unsigned char matters:
    // where char is signed, byte 0xE9 would otherwise be sign-extended instead of giving 0x00E9.
    irr::core::stringw out;
    for (unsigned char c : text)
        out += (wchar_t)c;
    return out;
}
} // namespace

// The position in this table is also the row number in the "actions" list: init() adds the rows in
// this order and updateInputButtons() addresses them by index. The internal names of action rows
// must equal the entries of KartActionStrings, since eventCallback() finds the chosen action by
// comparing the two. N_ only marks a label for translation; _() translates it when the row is
// drawn up. The size, two section rows plus sixteen actions, is repeated as 18 in the loops below
// and in the header.
const OptionsScreenInput2::Row OptionsScreenInput2::ROWS[18] = {
    {"game_keys_section", N_("Game Keys"), PA_BEFORE_FIRST},
    {"steerLeft", N_("Steer Left"), PA_STEER_LEFT},
    {"steerRight", N_("Steer Right"), PA_STEER_RIGHT},
    {"accel", N_("Accelerate"), PA_ACCEL},
    {"brake", N_("Brake"), PA_BRAKE},
    {"fire", N_("Fire"), PA_FIRE},
    {"nitro", N_("Nitro"), PA_NITRO},
    {"drift", N_("Skidding"), PA_DRIFT},
    {"lookBack", N_("Look Back"), PA_LOOK_BACK},
    {"rescue", N_("Rescue"), PA_RESCUE},
    {"pauserace", N_("Pause Game"), PA_PAUSE_RACE},
    {"menu_keys_section", N_("Menu Keys"), PA_BEFORE_FIRST},
    {"menuUp", N_("Up"), PA_MENU_UP},
    {"menuDown", N_("Down"), PA_MENU_DOWN},
    {"menuLeft", N_("Left"), PA_MENU_LEFT},
    {"menuRight", N_("Right"), PA_MENU_RIGHT},
    {"menuSelect", N_("Select"), PA_MENU_SELECT},
    {"menuCancel", N_("Cancel/Back"), PA_MENU_CANCEL},
};

OptionsScreenInput2::OptionsScreenInput2() : Screen("options_device.qvrgui", true) {}

OptionsScreenInput2::~OptionsScreenInput2() = default;

PlayerAction OptionsScreenInput2::getBindingToSet()
{
    return binding_to_set;
}

void OptionsScreenInput2::saveBindings()
{
    if (DeviceManager* manager = devices())
        manager->serialize();
}

// Rebuilds the whole screen for the configuration given to setDevice(). The order matters at the
// end: the list rows must exist before updateInputButtons() can label and mark them. Without a
// configuration only the tabs are set up.
void OptionsScreenInput2::init()
{
    Screen::init();
    OptionsTabs::setUp(this, "tab_controls");
    if (m_edited_config == nullptr)
        return;

    auto* del = getWidget<GUIEngine::ButtonWidget>("delete");
    auto* back = getWidget<GUIEngine::ButtonWidget>("back_to_device_list");
    if (del != nullptr)
    {
        if (isKeyboard(m_edited_config))
        {
            del->setLabel(_("Delete Configuration"));
            DeviceManager* manager = devices();
            // The last keyboard configuration cannot go.
            if (manager != nullptr && manager->getKeyboardCount() >= 2)
                del->setActivated();
            else
                del->setDeactivated();
        }
        else
        {
            // The label names what a press will do, not the present state: an enabled gamepad
            // shows "Disable Device".
            const irr::core::stringw label = m_edited_config->isEnabled() ? _("Disable Device") : _("Enable Device");
            if (irr::gui::IGUIFont* font = GUIEngine::getFont())
            {
                // The button only ever widens here. If the text needs 150 pixels and the border
                // 20, a 120 pixel button becomes 170, while a 200 pixel one stays as it is.
                const int needed = (int)font->getDimension(label.c_str()).Width + del->getWidthNeededAroundLabel();
                if (needed > del->m_w)
                    del->m_w = needed;
            }
            del->setLabel(label);
        }
        if (back != nullptr)
        {
            // Both buttons take the width of the wider one, so they line up. Changing m_w alone
            // does not move the element on screen, hence the moveIrrlichtElement() calls after it.
            const int width = std::max(back->m_w, del->m_w);
            back->m_w = width;
            del->m_w = width;
            back->moveIrrlichtElement();
        }
        // A wider button grows to the right from where the layout put it.
        del->moveIrrlichtElement();
    }

    if (auto* title = getWidget<GUIEngine::LabelWidget>("title"))
        title->setText(bytesToWide(m_edited_config->getName()), false);

    if (auto* actions = getWidget<GUIEngine::ListWidget>("actions"))
    {
        actions->clear();
        // Section rows get their final text now. Action rows start empty and receive their text
        // from updateInputButtons(), which skips the section rows.
        for (const Row& row : ROWS)
            actions->addItem(row.internal_name,
                             row.action == PA_BEFORE_FIRST ? irr::core::stringw(_(row.label)) : irr::core::stringw(),
                             -1);
    }
    updateInputButtons();
}

irr::core::stringw OptionsScreenInput2::makeLabel(const irr::core::stringw& translated, PlayerAction action) const
{
    // Without a configuration the binding part is empty, but the action's name is still returned.
    const irr::core::stringw binding =
        m_edited_config != nullptr ? m_edited_config->getBindingAsString(action) : irr::core::stringw();
    // The list's font draws what stands before the tab left of the tab stop and what follows it
    // right of it. A right-to-left reader starts at the right: there the action comes after the
    // tab and its key before it, so that the line reads the action, then its key.
    if (translations && translations->isRTLLanguage())
        return binding + L"\t" + translated;
    irr::core::stringw label = L"    ";
    label += translated;
    label += L"\t";
    label += binding;
    return label;
}

// Looks only at the other keyboard configurations; duplicates within this one are found by
// updateInputButtons(). The range keeps game and menu actions apart, so a key used here for
// steering and elsewhere only for a menu action is no conflict.
bool OptionsScreenInput2::conflictsBetweenKbdConfig(PlayerAction action, PlayerAction from, PlayerAction to) const
{
    DeviceManager* manager = devices();
    if (manager == nullptr || m_edited_config == nullptr)
        return false;
    const int key = m_edited_config->getBinding(action).getId();
    for (int i = 0; i < manager->getKeyboardConfigCount(); i++)
    {
        const DeviceConfig* other = manager->getKeyboardConfig(i);
        if (other == m_edited_config || !other->hasBindingFor(key, from, to))
            continue;
        // Two configurations that both accelerate with key 200 do not conflict, but one that
        // accelerates with it and another that brakes with it do. Fire on the same key in both
        // does count. The skip leaves out this other configuration only, and the search goes on
        // with the next.
        if (action != PA_FIRE && other->getBinding(action).getId() == key)
            continue;
        return true;
    }
    return false;
}

void OptionsScreenInput2::updateInputButtons()
{
    auto* actions = getWidget<GUIEngine::ListWidget>("actions");
    if (actions == nullptr || m_edited_config == nullptr)
        return;
    // The item count is checked as well, so the method can run while the list holds fewer rows
    // than the table.
    for (int row = 0; row < 18; row++)
        if (ROWS[row].action != PA_BEFORE_FIRST && row < actions->getItemCount())
            actions->renameItem(row, makeLabel(_(ROWS[row].label), ROWS[row].action), -1);

    // Gives -1 for an action that has no row in the table or whose row is not in the list. Such an
    // action still takes part in the comparison and just cannot be marked.
    auto rowOf = [&](PlayerAction action) -> int {
        for (int row = 0; row < 18; row++)
            if (ROWS[row].action == action)
                return row < actions->getItemCount() ? row : -1;
        return -1;
    };

    bool conflict = false;
    const bool keyboard = isKeyboard(m_edited_config);
    // Game actions against game actions, menu actions against menu actions: one key may drive a
    // game action and a menu action.
    for (int pass = 0; pass < 2; pass++)
    {
        const int first = pass == 0 ? PA_FIRST_GAME_ACTION : PA_FIRST_MENU_ACTION;
        const int last = pass == 0 ? PA_LAST_GAME_ACTION : PA_LAST_MENU_ACTION;
        // Holds the key text and action number of the actions already visited in this pass. It
        // starts empty for the menu pass, which is what lets a menu action share a key with a game
        // action.
        std::vector<std::pair<irr::core::stringw, int>> seen;
        for (int a = first; a <= last; a++)
        {
            const PlayerAction action = (PlayerAction)a;
            const irr::core::stringw key = pass == 0 ? m_edited_config->getMappingIdString(action)
                                                     : m_edited_config->getBindingAsString(action);
            bool duplicate = false;
            // The whole list is searched without stopping at the first match, so every earlier
            // action with this key turns red along with the current one. If actions 1, 3 and 5
            // share a key, reaching 3 marks 1 and 3, and reaching 5 marks all three.
            for (const auto& earlier : seen)
            {
                if (earlier.first != key)
                    continue;
                duplicate = true;
                const int row = rowOf((PlayerAction)earlier.second);
                if (row >= 0)
                    actions->markItemRed(row, true);
            }
            const int row = rowOf(action);
            if (duplicate)
            {
                if (row >= 0)
                    actions->markItemRed(row, true);
            }
            else if (keyboard && conflictsBetweenKbdConfig(action, (PlayerAction)first, (PlayerAction)last))
            {
                if (row >= 0)
                    actions->markItemBlue(row, true);
                conflict = true;
            }
            seen.push_back({key, a});
        }
    }

    // The explanation appears only for blue marks; red ones do not set the flag. The line is
    // emptied when no conflict remains.
    if (auto* line = getWidget<GUIEngine::LabelWidget>("conflict"))
        line->setText(conflict ? irr::core::stringw(_("* A blue item means a conflict with another configuration"))
                               : irr::core::stringw(),
                      false);
}

// Ends what eventCallback() began when an action was chosen: binding_to_set names the action, and
// the configuration's kind decides which input counts. An input of the wrong kind returns early
// with the prompt still open and sensing still on, so the user can try again.
void OptionsScreenInput2::gotSensedInput(const Input& sensed)
{
    if (m_edited_config == nullptr)
    {
        // Nothing to bind to (the configuration went away): just stop sensing.
        GUIEngine::ModalDialog::dismiss();
        // Leaving sensing mode has to accompany every dismissal of the prompt; otherwise later key
        // presses would still be treated as input to bind.
        if (input_manager != nullptr)
            input_manager->setMode(InputManager::IDM_MENU);
        return;
    }
    const bool keyboard = isKeyboard(m_edited_config);
    if (keyboard)
    {
        if (sensed.type != Input::IT_KEYBOARD)
            return;
        if (UserConfigParams::logMisc())
            std::cout << "% Binding " << KartActionStrings[binding_to_set] << " : setting to keyboard key "
                      << sensed.buttonID << " \n\n";
        m_edited_config->setBinding(binding_to_set, Input::IT_KEYBOARD, sensed.buttonID, Input::AD_NEUTRAL,
                                    Input::AR_HALF, sensed.character);
        // A new binding can create or resolve duplicates in other rows too, so all rows are
        // recomputed instead of only the changed one.
        updateInputButtons();
        GUIEngine::ModalDialog::dismiss();
        if (input_manager != nullptr)
            input_manager->setMode(InputManager::IDM_MENU);
        // These are the key codes for Shift, left Shift and right Shift. The binding is already
        // stored and stays; the message only warns. It is opened after the prompt was dismissed,
        // so that the dismissal applies to the prompt and not to this message.
        if (sensed.buttonID == 16 || sensed.buttonID == 160 || sensed.buttonID == 161)
            new MessageDialog(_LTR("Warning, 'Shift' is not a recommended key : when shift is pressed down, all keys "
                                "that contain a character that is different in upper-case will stop working."));
        saveBindings();
        return;
    }

    if (sensed.type != Input::IT_STICKMOTION && sensed.type != Input::IT_STICKBUTTON)
        return;
    if (UserConfigParams::logMisc())
    {
        std::cout << "% Binding " << KartActionStrings[binding_to_set] << " : setting to gamepad #" << sensed.deviceID
                  << " : ";
        if (sensed.type == Input::IT_STICKMOTION)
            std::cout << "axis " << sensed.buttonID << " direction " << (sensed.axisDirection != 0 ? "+" : "-")
                      << "\n\n";
        else
            std::cout << "button " << sensed.buttonID << "\n\n";
    }
    // A joystick the device manager does not know binds nothing.
    DeviceManager* manager = devices();
    GamePadDevice* gamepad = manager ? manager->getGamePadFromIrrID(sensed.deviceID) : nullptr;
    // Gamepads are matched to the configuration by name, so any connected gamepad of the same name
    // can supply the binding. Input from a gamepad with another name changes nothing, yet it still
    // closes the prompt and ends sensing.
    if (gamepad != nullptr && gamepad->getName() == m_edited_config->getName())
    {
        m_edited_config->setBinding(binding_to_set, sensed.type, sensed.buttonID, sensed.axisDirection,
                                    sensed.axisRange, 0);
        updateInputButtons();
    }
    GUIEngine::ModalDialog::dismiss();
    if (input_manager != nullptr)
        input_manager->setMode(InputManager::IDM_MENU);
    saveBindings();
}

// Goes back to the device list, as the "back_to_device_list" button does. The "back" button pops
// the menu instead.
bool OptionsScreenInput2::onEscapePressed()
{
    StateManager::get()->replaceTopMostScreen(OptionsScreenInput::getInstance());
    return false;
}

// Called when the user confirms the question that eventCallback() opened with this screen as its
// listener. A failed deletion is only logged, and the screen is left all the same.
void OptionsScreenInput2::onConfirm()
{
    DeviceManager* manager = devices();
    if (manager == nullptr || !manager->deleteConfig(m_edited_config))
        std::cerr << "Failed to delete config!\n";
    // After a deletion the pointer would refer to a configuration that no longer exists. Null
    // makes the other methods here return early or show empty bindings until setDevice() supplies
    // a new one.
    m_edited_config = nullptr;
    saveBindings();
    GUIEngine::ModalDialog::dismiss();
    StateManager::get()->replaceTopMostScreen(OptionsScreenInput::getInstance());
}

void OptionsScreenInput2::eventCallback(GUIEngine::Widget* /*widget*/, const std::string& name, const int /*player_id*/)
{
    // The navigation events come before the null check further down, so the user can still leave
    // the screen when no configuration is set.
    if (name == "options_choice")
    {
        // The controls tab keeps this screen; the other tabs switch as everywhere.
        OptionsTabs::handleEvent(this, name, "tab_controls");
        return;
    }
    if (name == "back")
    {
        StateManager::get()->popMenu();
        return;
    }
    if (name == "back_to_device_list")
    {
        StateManager::get()->replaceTopMostScreen(OptionsScreenInput::getInstance());
        return;
    }
    if (m_edited_config == nullptr)
        return;
    if (name == "actions")
    {
        auto* actions = getWidget<GUIEngine::ListWidget>("actions");
        if (actions == nullptr)
            return;
        const std::string selection = actions->getSelectionInternalName();
        // Finds the action whose string equals the row's internal name. A row whose name matches
        // no action, such as a section heading, falls through the loop and opens nothing.
        for (int a = 0; a < PA_COUNT; a++)
        {
            if (selection != KartActionStrings[a])
                continue;
            if (UserConfigParams::logMisc())
                std::cout << "\n% Entering sensing mode for " << m_edited_config->getName() << std::endl;
            // Set before sensing starts, because gotSensedInput() stores the next suitable input
            // under this action.
            binding_to_set = (PlayerAction)a;
            new PressAKeyDialog(0.4f, 0.4f); // the GUI engine owns it from now on
            if (input_manager != nullptr)
                input_manager->setMode(isKeyboard(m_edited_config) ? InputManager::IDM_SENSE_KEYBOARD
                                                                   : InputManager::IDM_SENSE_GAMEPAD);
            return;
        }
    }
    else if (name == "delete")
    {
        if (isKeyboard(m_edited_config))
        {
            // Nothing is deleted yet: passing this screen as the listener makes the deletion wait
            // for onConfirm().
            new MessageDialog(_LTR("Are you sure you want to permanently delete this configuration?"),
                              MessageDialog::MESSAGE_DIALOG_CONFIRM, this, false);
        }
        else
        {
            // Toggling needs no confirmation since a second press undoes it. The label is then
            // taken from the new state, and the change is written at once.
            m_edited_config->setEnabled(!m_edited_config->isEnabled());
            if (auto* del = getWidget<GUIEngine::ButtonWidget>("delete"))
                del->setLabel(m_edited_config->isEnabled() ? _("Disable Device") : _("Enable Device"));
            saveBindings();
        }
    }
}
