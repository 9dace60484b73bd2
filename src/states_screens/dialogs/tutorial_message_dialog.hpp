// TutorialMessageDialog: a tutorial instruction over the race (not built yet: its text and pause flag).
#pragma once

#include "guiengine/modaldialog.hpp"

#include <irrlicht.h>

/** A dialog with a tutorial instruction and a continue button. Not built yet: it keeps its text
 *  and whether the race pauses while it is open; the menus add the window. Opened with new, it
 *  belongs to the GUI engine (`GUIEngine::ModalDialog::dismiss` closes it). */
class TutorialMessageDialog : public GUIEngine::ModalDialog
{
public:
    TutorialMessageDialog(const irr::core::stringw& text, bool stop_game);

    const irr::core::stringw& getText() const { return m_text; }
    bool pausesRace() const { return m_stop_game; }

private:
    irr::core::stringw m_text;
    bool m_stop_game;
};
