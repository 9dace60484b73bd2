// PressAKeyDialog: the prompt shown while a binding waits for its key, button or stick direction.
#include "states_screens/dialogs/press_a_key_dialog.hpp"

#include "input/input.hpp"
#include "input/input_manager.hpp"
#include "states_screens/options_screen_input2.hpp"

PressAKeyDialog::PressAKeyDialog(const float percent_width, const float percent_height)
    : ModalDialog(percent_width, percent_height)
{
    loadFromFile("press_a_key_dialog.qvrgui");
}

PressAKeyDialog::~PressAKeyDialog() = default;

GUIEngine::EventPropagation PressAKeyDialog::processEvent(const std::string& event_source)
{
    if (event_source == "cancel")
    {
        if (input_manager != nullptr)
            input_manager->setMode(InputManager::IDM_MENU);
        ModalDialog::dismiss();
        return GUIEngine::EVENT_BLOCK;
    }
    if (event_source == "assignEsc")
    {
        // Escape (key code 27) as if it had been sensed; a gamepad configuration ignores it.
        const Input escape(Input::IT_KEYBOARD, 0, 27, Input::AD_NEGATIVE, Input::AR_HALF, 0);
        OptionsScreenInput2::getInstance()->gotSensedInput(escape);
        return GUIEngine::EVENT_BLOCK;
    }
    return GUIEngine::EVENT_LET;
}
