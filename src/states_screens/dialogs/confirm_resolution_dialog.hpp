// ConfirmResolutionDialog: asks the player to keep a new video mode (not built yet: the countdown).
#pragma once

#include "guiengine/modaldialog.hpp"

/** Opened by the graphics driver after a new video mode was applied. Not built yet: the window
 *  and its buttons; only the countdown, which goes back to the previous mode when it runs out.
 *  Opened with new, it belongs to the GUI engine (`GUIEngine::ModalDialog::dismiss` closes it). */
class ConfirmResolutionDialog : public GUIEngine::ModalDialog
{
public:
    /** Seconds the player has to confirm the mode. */
    static constexpr float CONFIRM_TIME = 10.99f;

    ConfirmResolutionDialog();

    /** Counts down; below 0 the dialog closes and the previous mode is restored. */
    void onUpdate(float dt) override;
    float getRemainingTime() const { return m_remaining_time; }

private:
    float m_remaining_time = CONFIRM_TIME;
};
