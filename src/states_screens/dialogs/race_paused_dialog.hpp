// RacePausedDialog: the pause menu over the race (resume, leave, restart, new race, end, help...).
#pragma once

#include "guiengine/modaldialog.hpp"

#include <string>

/** The in-race pause menu. Opening it pauses the race, closing it (by any choice or Escape)
 *  resumes it. Choices that do not apply to this race (restart in a grand prix, end race outside
 *  a started normal race or time trial) are removed. Opened with new, it belongs to the GUI engine
 *  (`GUIEngine::ModalDialog::dismiss` closes it). */
class RacePausedDialog : public GUIEngine::ModalDialog
{
public:
    RacePausedDialog(float percent_width, float percent_height);
    ~RacePausedDialog() override;

    GUIEngine::EventPropagation processEvent(const std::string& event_source) override;

    float getPercentWidth() const { return m_percent_width; }
    float getPercentHeight() const { return m_percent_height; }

protected:
    void onEnterPressedInternal() override {}
    void loadedFromFile() override;

private:
    /** Asks the world to resume, once. The choices call it before they change the race: the
     *  dialog may be deleted only after the event (when the race was restarted or left). */
    void resumeRace();
    /** Closes the dialog and asks the world to resume. */
    void close();

    bool m_resume_requested = false;
    float m_percent_width;
    float m_percent_height;
};
