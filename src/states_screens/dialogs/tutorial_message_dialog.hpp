// TutorialMessageDialog: one tutorial instruction at the bottom of the screen with a continue button.
#pragma once

#include "guiengine/modaldialog.hpp"

#include <irrString.h>

#include <string>

/** A tutorial instruction over the race with a continue button. With `stop_game` the race pauses
 *  while it is open. Opening it releases every control of the player's kart, so that a key held
 *  down when it opened does not drive on. Opened with new, it belongs to the GUI engine
 *  (`GUIEngine::ModalDialog::dismiss` closes it). */
class TutorialMessageDialog : public GUIEngine::ModalDialog
{
public:
    /** `text` is in reading order: the dialog wraps it and reorders each line for display. */
    TutorialMessageDialog(const irr::core::stringw& text, bool stop_game);
    ~TutorialMessageDialog() override;

    GUIEngine::EventPropagation processEvent(const std::string& event_source) override;

    const irr::core::stringw& getText() const { return m_text; }
    bool pausesRace() const { return m_stop_game; }

protected:
    void onEnterPressedInternal() override {}

private:
    irr::core::stringw m_text;
    bool m_stop_game;
};
