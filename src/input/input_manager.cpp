// InputManager: not built yet; the calls the graphics driver makes do nothing so far.
#include "input/input_manager.hpp"

InputManager* input_manager = nullptr;

void InputManager::setMode(int /*mode*/)
{
}
