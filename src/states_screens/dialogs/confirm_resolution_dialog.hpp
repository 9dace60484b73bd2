// ConfirmResolutionDialog: asks the player to keep a new video mode, counting the seconds down.
#pragma once

#include "guiengine/modaldialog.hpp"

/** Opened by the graphics driver after a new video mode was applied. "accept" or Escape keeps the
 *  mode; "cancel" or the end of the countdown goes back to the previous one. Enter does nothing.
 *  Opened with new, it belongs to the GUI engine (`GUIEngine::ModalDialog::dismiss` closes it). */
class ConfirmResolutionDialog : public GUIEngine::ModalDialog
{
public:
    /** Seconds the player has to confirm the mode. */
    static constexpr float CONFIRM_TIME = 10.99f;

    ConfirmResolutionDialog();
    ~ConfirmResolutionDialog() override;

    GUIEngine::EventPropagation processEvent(const std::string& event_source) override;
    /** Counts down; below 0 the dialog closes and the previous mode is restored. */
    void onUpdate(float dt) override;
    float getRemainingTime() const { return m_remaining_time; }

protected:
    void onEnterPressedInternal() override {}

private:
    /** Shows the whole seconds left in the title. */
    void updateMessage();

    float m_remaining_time = CONFIRM_TIME;
    /** Whether the previous mode is being restored (cancel or time-out). */
    bool m_reverted = false;
};
