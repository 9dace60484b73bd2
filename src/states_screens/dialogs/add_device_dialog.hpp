// AddDeviceDialog: explains how gamepads appear and adds a keyboard configuration.
#pragma once

#include "guiengine/modaldialog.hpp"

/** Built in code: the explanation, "addkeyboard" (adds a keyboard configuration with the default
 *  keys, writes "input.xml" and refreshes the device list) and "cancel". */
class AddDeviceDialog : public GUIEngine::ModalDialog
{
public:
    AddDeviceDialog();
    ~AddDeviceDialog() override;

    void onEnterPressedInternal() override {}
    GUIEngine::EventPropagation processEvent(const std::string& event_source) override;
};
