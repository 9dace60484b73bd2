// RacePausedDialog: the pause menu over the race (not built yet).
#include "states_screens/dialogs/race_paused_dialog.hpp"

RacePausedDialog::RacePausedDialog(float percent_width, float percent_height)
    : GUIEngine::ModalDialog(percent_width, percent_height), m_percent_width(percent_width), m_percent_height(percent_height)
{
}
