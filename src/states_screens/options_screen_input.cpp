// OptionsScreenInput: the list of keyboard and gamepad configurations of the controls tab.
#include "states_screens/options_screen_input.hpp"

#include "graphics/irr_driver.hpp"
#include "guiengine/engine.hpp"
#include "guiengine/qvr_modified_sprite_bank.hpp"
#include "guiengine/widgets/list_widget.hpp"
#include "input/device_config.hpp"
#include "input/device_manager.hpp"
#include "input/gamepad_config.hpp"
#include "input/gamepad_device.hpp"
#include "input/input_manager.hpp"
#include "input/keyboard_config.hpp"
#include "io/file_manager.hpp"
#include "states_screens/dialogs/add_device_dialog.hpp"
#include "states_screens/options_screen_input2.hpp"
#include "states_screens/options_screen_tabs.hpp"
#include "states_screens/state_manager.hpp"
#include "utils/translation.hpp"

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <iostream>

namespace
{
// Lists the input configurations and hands the chosen one to the bindings screen. init() fills the
// list through buildDeviceList(), whose row names ("keyboard0", "gamepad2") carry the
// configuration's index. eventCallback() parses that index back out of the name, so the two must
// keep the same format. Separately, filterInput() marks the row of a gamepad in use and starts a
// timer under the row's name, and onUpdate() counts the timers down and clears the marks.
// Everything goes through this helper, which gives null while there is no input manager.
DeviceManager* devices()
{
    return input_manager ? input_manager->getDeviceManager() : nullptr;
}
} // namespace

OptionsScreenInput::OptionsScreenInput() : Screen("options_input.qvrgui", true) {}

OptionsScreenInput::~OptionsScreenInput()
{
    // This screen holds one reference to the sprite bank. unloaded() sets the pointer to null
    // after dropping it, so the reference is not dropped a second time here.
    if (m_row_icons != nullptr)
        m_row_icons->drop();
}

void OptionsScreenInput::loadedFromFile()
{
    // A second load without an unloaded() in between would otherwise leak the earlier bank.
    if (m_row_icons != nullptr)
        m_row_icons->drop();
    m_row_icons = new irr::gui::QVRModifiedSpriteBank(GUIEngine::getGUIEnv());
    if (irr_driver != nullptr && file_manager != nullptr)
    {
        const std::string dir = file_manager->getGUIDir();
        // The order fixes the sprite numbers that buildDeviceList() passes: 0 keyboard, 1 enabled
        // gamepad, 2 disabled gamepad.
        for (const char* file : {"keyboard.png", "gamepad.png", "gamepad_off.png"})
            m_row_icons->addTextureAsSprite(irr_driver->getTexture(dir + file));
    }
    const irr::core::dimension2du size = irr_driver && irr_driver->getVideoDriver()
                                             ? irr_driver->getVideoDriver()->getScreenSize()
                                             : irr::core::dimension2du(640, 480);
    // The icons grow linearly with the screen width: 640 pixels or less gives 0.3, and 1204 gives
    // 0.3 + 0.2 * 564 / 564 = 0.5. There is no upper limit.
    m_row_icons->setScale(0.3f + 0.2f * std::max((int)size.Width - 640, 0) / 564.0f);
}

void OptionsScreenInput::unloaded()
{
    if (m_row_icons != nullptr)
        m_row_icons->drop();
    m_row_icons = nullptr;
}

void OptionsScreenInput::init()
{
    Screen::init();
    OptionsTabs::setUp(this, "tab_controls");
    buildDeviceList();
}

void OptionsScreenInput::buildDeviceList()
{
    auto* list = getWidget<GUIEngine::ListWidget>("devices");
    DeviceManager* manager = devices();
    if (list == nullptr || manager == nullptr)
        return;
    if (m_row_icons != nullptr)
        list->setIcons(m_row_icons, -1);

    // Keyboard configurations are listed without a check for a connected device, unlike the
    // gamepads below.
    for (int i = 0; i < manager->getKeyboardConfigCount(); i++)
    {
        irr::core::stringw label = L"   ";
        // I18N: name of a keyboard configuration in the list of devices; %i is its number
        label += _("Keyboard %i", i);
        list->addItem("keyboard" + std::to_string(i), label, 0);
    }
    for (int i = 0; i < manager->getGamepadConfigCount(); i++)
    {
        // A configuration without a connected gamepad is skipped but still uses up its index. With
        // configurations 0 and 2 connected the rows are "gamepad0" and "gamepad2", so a row's
        // position must not be taken for its configuration index.
        GamepadConfig* config = manager->getGamepadConfig(i);
        if (config->getNumberOfDevices() <= 0)
            continue;
        irr::core::stringw label = L"   ";
        for (unsigned char c : config->getName())
            label += (wchar_t)c;
        if (config->getNumberOfDevices() > 1)
        {
            label += L" (x";
            label += config->getNumberOfDevices();
        }
        list->addItem("gamepad" + std::to_string(i), label, config->isEnabled() ? 1 : 2);
    }
}

// buildDeviceList() only appends, so without the clear each rebuild would list the devices twice.
void OptionsScreenInput::rebuildDeviceList()
{
    if (auto* list = getWidget<GUIEngine::ListWidget>("devices"))
        list->clear();
    buildDeviceList();
}

void OptionsScreenInput::eventCallback(GUIEngine::Widget* /*widget*/, const std::string& name, const int /*player_id*/)
{
    if (OptionsTabs::handleEvent(this, name))
        return;
    if (name == "add_device")
    {
        new AddDeviceDialog(); // the GUI engine owns it from now on
        return;
    }
    if (name != "devices")
        return;
    auto* list = getWidget<GUIEngine::ListWidget>("devices");
    DeviceManager* manager = devices();
    if (list == nullptr || manager == nullptr)
        return;
    // The internal name is read rather than the label, since the label is translated or made from
    // the device name and holds no usable index.
    const std::string selection = list->getSelectionInternalName();
    int index = -1;
    DeviceConfig* config = nullptr;
    if (selection.find("gamepad") != std::string::npos)
    {
        // The name must give a number after the prefix; index keeps its -1 if the parse fails.
        // Other out-of-range values are caught by the bounds check below.
        if (std::sscanf(selection.c_str(), "gamepad%i", &index) != 1 || index == -1)
        {
            std::cerr << "Cannot read internal gamepad input device ID : " << selection << std::endl;
            return;
        }
        // A row name beyond the configurations (the list went stale) opens nothing.
        if (index >= 0 && index < manager->getGamepadConfigCount())
            config = manager->getGamepadConfig(index);
    }
    else if (selection.find("keyboard") != std::string::npos)
    {
        if (std::sscanf(selection.c_str(), "keyboard%i", &index) != 1 || index == -1)
        {
            std::cerr << "Cannot read internal keyboard input device ID : " << selection << std::endl;
            return;
        }
        if (index >= 0 && index < manager->getKeyboardConfigCount())
            config = manager->getKeyboardConfig(index);
    }
    else
    {
        std::cerr << "Cannot read internal input device ID : " << selection << std::endl;
        return;
    }
    if (config == nullptr)
        return;
    OptionsScreenInput2* bindings = OptionsScreenInput2::getInstance();
    // The configuration has to be set before the switch, because the bindings screen's init()
    // reads it to fill its title, buttons and list.
    bindings->setDevice(config);
    StateManager::get()->replaceTopMostScreen(bindings);
}

// Only watches the input and never consumes it: EVENT_LET is returned on every path, so menu
// navigation by gamepad is unaffected.
GUIEngine::EventPropagation OptionsScreenInput::filterInput(Input::InputType type, int device_id, int /*button_id*/,
                                                            Input::AxisDirection /*direction*/, int value)
{
    if (type != Input::IT_STICKMOTION && type != Input::IT_STICKBUTTON)
        return GUIEngine::EVENT_LET;
    DeviceManager* manager = devices();
    GamePadDevice* gamepad = manager ? manager->getGamePadFromIrrID(device_id) : nullptr;
    if (gamepad == nullptr || gamepad->getConfiguration() == nullptr)
        return GUIEngine::EVENT_LET;
    int index = -1;
    for (int i = 0; i < manager->getGamepadConfigCount(); i++)
        if (manager->getGamepadConfig(i) == gamepad->getConfiguration())
            index = i;
    // Weak stick movement is ignored in both directions: 16384 does nothing, while 16385 or -20000
    // lights the row.
    if (index < 0 || std::abs(value) <= 16384)
        return GUIEngine::EVENT_LET;
    const std::string row_name = "gamepad" + std::to_string(index);
    if (auto* list = getWidget<GUIEngine::ListWidget>("devices"))
    {
        const int row = list->getItemID(row_name);
        if (row >= 0)
            list->markItemRed(row, true);
    }
    // Each further strong input resets the time to the full quarter second, so the row stays lit
    // while the gamepad is in use.
    m_highlight_timers[row_name] = HIGHLIGHT_TIME;
    return GUIEngine::EVENT_LET;
}

void OptionsScreenInput::onUpdate(float dt)
{
    auto* list = getWidget<GUIEngine::ListWidget>("devices");
    for (auto it = m_highlight_timers.begin(); it != m_highlight_timers.end();)
    {
        it->second -= dt;
        if (it->second < 0.0f)
        {
            if (list != nullptr)
            {
                // The row is looked up by name again because the list may have been rebuilt since
                // it was marked. The timer is removed even when the row or the list is gone.
                const int row = list->getItemID(it->first);
                if (row >= 0)
                    list->markItemRed(row, false);
            }
            // erase() returns the next entry, so the loop must not advance the iterator itself on
            // this path.
            it = m_highlight_timers.erase(it);
        }
        else
        {
            ++it;
        }
    }
}
