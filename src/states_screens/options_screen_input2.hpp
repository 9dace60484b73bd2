// OptionsScreenInput2: the key bindings of one keyboard or gamepad configuration.
#pragma once

#include "guiengine/screen.hpp"
#include "input/input.hpp"
#include "states_screens/dialogs/message_dialog.hpp"

#include <irrString.h>

class DeviceConfig;

/** Shows the sixteen bindings of one configuration and changes them: choosing an action opens a
 *  prompt and puts the input manager into sensing; the sensed key, button or stick direction is
 *  stored and "input.xml" written at once. Keys used twice for game actions (or twice for menu
 *  actions) are marked red, game keys another keyboard configuration uses are marked blue. A
 *  keyboard configuration can be deleted (never the last one), a gamepad one switched on or off. */
class OptionsScreenInput2 : public GUIEngine::Screen,
                            public GUIEngine::ScreenSingleton<OptionsScreenInput2>,
                            public MessageDialog::IConfirmDialogListener
{
public:
    /** The rows of the "actions" list. */
    struct Row
    {
        const char* internal_name;
        const char* label;
        PlayerAction action; // PA_BEFORE_FIRST for the section rows
    };
    static const Row ROWS[18];

    OptionsScreenInput2();
    ~OptionsScreenInput2() override;

    void loadedFromFile() override {}
    void unloaded() override {}
    void init() override;
    bool onEscapePressed() override;
    void eventCallback(GUIEngine::Widget* widget, const std::string& name, const int player_id) override;

    /** The configuration to show; the device list sets it before it shows the screen. */
    void setDevice(DeviceConfig* config) { m_edited_config = config; }
    DeviceConfig* getDevice() const { return m_edited_config; }
    /** The action whose binding is being sensed. */
    static PlayerAction getBindingToSet();

    /** Relabels every action row and recomputes the red and blue marks and the conflict line. */
    void updateInputButtons();
    /** The label of one action row: its name, a tab and the binding's text; in a right-to-left
     *  language the binding's text, a tab and the name (the name then stands right of the key). */
    irr::core::stringw makeLabel(const irr::core::stringw& translated, PlayerAction action) const;
    /** Whether another keyboard configuration binds this configuration's key for `action` to an
     *  action from `from` to `to` (the same action does not count, except for fire). */
    bool conflictsBetweenKbdConfig(PlayerAction action, PlayerAction from, PlayerAction to) const;

    /** Stores the sensed input for the action being sensed, closes the prompt, returns to the menu
     *  mode and writes "input.xml". Inputs of the wrong kind for the configuration are ignored. */
    virtual void gotSensedInput(const Input& sensed);

    void onConfirm() override;

private:
    /** Writes "input.xml". */
    static void saveBindings();

    DeviceConfig* m_edited_config = nullptr;
};
