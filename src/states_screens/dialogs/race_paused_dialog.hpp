// RacePausedDialog: the pause menu over the race (not built yet: its size).
#pragma once

#include "guiengine/modaldialog.hpp"

/** The in-race pause menu. Not built yet: it keeps its size as fractions of the screen; the menus
 *  add the window and the pausing. Opened with new, it belongs to the GUI engine
 *  (`GUIEngine::ModalDialog::dismiss` closes it). */
class RacePausedDialog : public GUIEngine::ModalDialog
{
public:
    RacePausedDialog(float percent_width, float percent_height);

    float getPercentWidth() const { return m_percent_width; }
    float getPercentHeight() const { return m_percent_height; }

private:
    float m_percent_width;
    float m_percent_height;
};
