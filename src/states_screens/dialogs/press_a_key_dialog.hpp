// PressAKeyDialog: the prompt shown while a binding waits for its key, button or stick direction.
#pragma once

#include "guiengine/modaldialog.hpp"

/** "cancel" gives up (menu mode, nothing bound); "assignEsc" binds the Escape key, which is never
 *  sensed because a pressed Escape always goes to the state manager. */
class PressAKeyDialog : public GUIEngine::ModalDialog
{
public:
    PressAKeyDialog(const float percent_width, const float percent_height);
    ~PressAKeyDialog() override;

    GUIEngine::EventPropagation processEvent(const std::string& event_source) override;
};
