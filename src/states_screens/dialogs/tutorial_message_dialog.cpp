// TutorialMessageDialog: a tutorial instruction over the race (not built yet).
#include "states_screens/dialogs/tutorial_message_dialog.hpp"

TutorialMessageDialog::TutorialMessageDialog(const irr::core::stringw& text, bool stop_game)
    : GUIEngine::ModalDialog(0.85f, 0.25f, GUIEngine::LOCATION_BOTTOM), m_text(text), m_stop_game(stop_game)
{
}
