// OptionsScreenInput: the list of keyboard and gamepad configurations of the controls tab.
#pragma once

#include "guiengine/screen.hpp"

#include <map>
#include <string>

namespace irr
{
namespace gui
{
class QVRModifiedSpriteBank;
}
} // namespace irr

/** The "Controls" tab: one row per keyboard configuration ("keyboardN") and per gamepad
 *  configuration with a connected gamepad ("gamepadN"; N counts every configuration, shown or
 *  not). Choosing a row opens its bindings; a gamepad in use lights its row for a quarter second. */
class OptionsScreenInput : public GUIEngine::Screen, public GUIEngine::ScreenSingleton<OptionsScreenInput>
{
public:
    /** How long a row stays marked after its gamepad's last strong input, in seconds. */
    static constexpr float HIGHLIGHT_TIME = 0.25f;

    OptionsScreenInput();
    ~OptionsScreenInput() override;

    void loadedFromFile() override;
    void unloaded() override;
    void init() override;
    void eventCallback(GUIEngine::Widget* widget, const std::string& name, const int player_id) override;
    void onUpdate(float dt) override;
    GUIEngine::EventPropagation filterInput(Input::InputType type, int device_id, int button_id,
                                            Input::AxisDirection direction,
                                            int value) override;

    /** Appends a row per shown configuration to the (empty) device list. */
    void buildDeviceList();
    /** Empties the device list and fills it again. */
    void rebuildDeviceList();

    const std::map<std::string, float>& getHighlightTimers() const { return m_highlight_timers; }

private:
    irr::gui::QVRModifiedSpriteBank* m_row_icons = nullptr;
    std::map<std::string, float> m_highlight_timers;
};
