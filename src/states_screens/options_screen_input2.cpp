// OptionsScreenInput2: not built yet; a sensed input only ends the sensing.
#include "states_screens/options_screen_input2.hpp"

#include "input/input_manager.hpp"

void OptionsScreenInput2::gotSensedInput(const Input& /*sensed*/)
{
    if (input_manager != nullptr)
        input_manager->setMode(InputManager::IDM_MENU);
}
