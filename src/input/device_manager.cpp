// DeviceManager: building the configurations, matching joysticks, and reading and writing "input.xml".
#include "input/device_manager.hpp"

#include "config/settings_file.hpp"
#include "config/user_config.hpp"
#include "graphics/irr_driver.hpp"
#include "guiengine/engine.hpp"
#include "guiengine/message_queue.hpp"
#include "guiengine/screen.hpp"
#include "io/file_manager.hpp"
#include "io/safe_file_writer.hpp"
#include "utils/log.hpp"
#include "utils/translation.hpp"

#include <cstdio>
#include <filesystem>
#include <fstream>
#include <iostream>
#include <memory>
#include <optional>
#include <sstream>

namespace
{
// A static inside a function is built on first use, so a source can be set before any
// DeviceManager exists. It is shared by all managers and outlives them.
DeviceManager::JoystickSource& joystickSource()
{
    static DeviceManager::JoystickSource source;
    return source;
}

// Without a driver or an engine device the list stays as it was, which initialize() treats as no
// gamepads attached.
bool engineJoysticks(irr::core::array<irr::SJoystickInfo>& joysticks)
{
    if (irr_driver == nullptr || irr_driver->getDevice() == nullptr)
        return false;
    return irr_driver->getDevice()->activateJoysticks(joysticks);
}
} // namespace

DeviceManager::DeviceManager() = default;

// Players must lose their pointers to the devices before the owning lists are destroyed.
DeviceManager::~DeviceManager()
{
    shutdown();
}

// Nothing is rescanned here; the new source is used by the next initialize().
void DeviceManager::setJoystickSource(JoystickSource source)
{
    joystickSource() = std::move(source);
}

std::string DeviceManager::getInputConfigPath()
{
    return file_manager->getConfigDir() + "/input.xml";
}

// The order matters: old objects go first, then the file is read, then devices are made, because
// each device needs its configuration. Saving comes last, once all new configurations are in the
// lists.
bool DeviceManager::initialize()
{
    m_game_keys_in_menus = false;
    // deserialize() appends to the lists, so without this a second initialize() would hold every
    // configuration twice.
    shutdown();
    bool created = false;
    const bool log = UserConfigParams::logMisc();
    if (log)
        std::cout << "Initializing Device Manager\n---------------------------" << std::endl;

    // The result is not needed: whether the file is missing, unreadable or of another version, the
    // steps below fill in what the lists lack.
    deserialize();

    if (log)
        std::cout << "Initializing keyboard support." << std::endl;
    if (m_keyboard_configs.size() == 0)
    {
        if (log)
            std::cout << "No keyboard configuration exists, creating one." << std::endl;
        m_keyboard_configs.push_back(new KeyboardConfig());
        created = true;
    }
    // One device per configuration, even though they may all stand for the same physical keyboard;
    // the key pressed decides which of them answers.
    for (KeyboardConfig* config : m_keyboard_configs)
        m_keyboards.push_back(new KeyboardDevice(config));

    if (log)
        std::cout << "Initializing gamepad support." << std::endl;
    // Cleared first so that joysticks of an earlier run do not linger when the source adds
    // nothing. getConfigForGamepad also reads axis and button counts from this list by index.
    m_irrlicht_gamepads.clear();
    const JoystickSource& source = joystickSource();
    if (source)
        source(m_irrlicht_gamepads);
    else
        engineJoysticks(m_irrlicht_gamepads);
    if (log)
        std::printf("Irrlicht reports %d gamepads are attached to the system.\n",
                    (int)m_irrlicht_gamepads.size());

    // `i` is the engine's joystick index and is passed on unchanged. When an entry is skipped, a
    // device's position in m_gamepads therefore differs from its index; getGamePadFromIrrID does
    // the matching.
    for (unsigned int i = 0; i < m_irrlicht_gamepads.size(); i++)
    {
        const irr::SJoystickInfo& joystick = m_irrlicht_gamepads[i];
        // An accelerometer that some laptops report as a joystick: it would steer on its own.
        if (joystick.Name.find("LIS3LV02DL") != -1)
            continue;
        if (log)
            std::printf("#%d: %s detected...", (int)i, joystick.Name.c_str());
        GamepadConfig* config = nullptr;
        // Configurations are matched by name, so two pads of the same model share one: the first
        // creates it, the second finds it, and its device count becomes 2.
        if (getConfigForGamepad((int)i, joystick.Name, &config))
        {
            created = true;
            if (log)
                std::printf("creating new configuration.\n");
        }
        else if (log)
        {
            std::printf("using existing configuration.\n");
        }
        config->setPlugged();
        m_gamepads.push_back(new GamePadDevice((int)i, joystick.Name.c_str(), (int)joystick.Axes,
                                               (int)joystick.Buttons, config));
    }

    // A start that finds a configuration for everything leaves the file untouched.
    if (created)
        serialize();
    return created;
}

void DeviceManager::shutdown()
{
    // A player that still holds a device must not keep a pointer to a deleted one.
    for (GamePadDevice* device : m_gamepads)
        forgetDevice(device);
    for (KeyboardDevice* device : m_keyboards)
        forgetDevice(device);
    // Devices go before the configurations they point to. The assign mode and the only player are
    // not reset here.
    m_gamepads.deleteAll();
    m_keyboards.deleteAll();
    m_gamepad_configs.deleteAll();
    m_keyboard_configs.deleteAll();
    m_latest_used_device = nullptr;
}

// Cuts the link from both sides and must run while the device still exists. The player is fetched
// before the device's own pointer is cleared, or it could no longer be reached.
void DeviceManager::forgetDevice(InputDevice* device)
{
    if (StateManager::ActivePlayer* player = device->getPlayer())
        player->setDevice(nullptr);
    device->setPlayer(nullptr);
    if (m_latest_used_device == device)
        m_latest_used_device = nullptr;
}

// Only ASSIGN_NONE releases the devices; changing between the other two modes keeps the existing
// ties.
void DeviceManager::setAssignMode(PlayerAssignMode mode)
{
    m_assign_mode = mode;
    if (mode != ASSIGN_NONE)
        return;
    for (KeyboardDevice* device : m_keyboards)
        device->setPlayer(nullptr);
    for (GamePadDevice* device : m_gamepads)
        device->setPlayer(nullptr);
}

GamePadDevice* DeviceManager::getGamePadFromIrrID(int irr_index) const
{
    for (GamePadDevice* device : m_gamepads)
    {
        if (device->getIrrIndex() == irr_index)
            return device;
    }
    return nullptr;
}

// Looks at game and menu bindings alike, and the order of the list decides between layouts that
// share a key.
KeyboardDevice* DeviceManager::getKeyboardFromBtnID(int key_id) const
{
    for (KeyboardDevice* device : m_keyboards)
    {
        if (device->getConfiguration()->hasBindingFor(key_id))
            return device;
    }
    return nullptr;
}

// Asks the keyboards in list order and stops at the first that maps the key, so an earlier layout
// wins a shared key. `*player` is written only on a match: the only player if set, otherwise null
// under ASSIGN_NONE, otherwise the device's own player, which is null for a free device.
KeyboardDevice* DeviceManager::mapKeyboardInput(int key_id, InputManager::InputDriverMode mode,
                                                StateManager::ActivePlayer** player, PlayerAction* action)
{
    for (KeyboardDevice* device : m_keyboards)
    {
        if (device->processAndMapInput(key_id, mode, action))
        {
            *player = m_only_player ? m_only_player
                                    : (m_assign_mode == ASSIGN_NONE ? nullptr : device->getPlayer());
            return device;
        }
    }
    return nullptr;
}

GamePadDevice* DeviceManager::mapGamepadInput(Input::InputType type, int irr_index, int id,
                                              int /*axis_direction*/, int* value,
                                              InputManager::InputDriverMode mode,
                                              StateManager::ActivePlayer** player, PlayerAction* action)
{
    // The engine index names the device, so just one gamepad is asked, whereas a key is offered to
    // each keyboard in turn.
    GamePadDevice* device = getGamePadFromIrrID(irr_index);
    if (device == nullptr)
        return nullptr;
    // The device is given the player it had before this call; the tie to the only player below
    // comes after the mapping has succeeded.
    if (!device->processAndMapInput(type, id, value, mode, device->getPlayer(), action))
        return nullptr;
    if (m_only_player != nullptr)
    {
        // All input is the only player's: the gamepad is tied to it.
        if (device->getPlayer() != m_only_player)
            device->setPlayer(m_only_player);
        *player = m_only_player;
    }
    else
    {
        *player = m_assign_mode == ASSIGN_NONE ? nullptr : device->getPlayer();
    }
    return device;
}

// Runs in stages: the current screen sees the input, the bindings of `mode` are searched, then the
// game bindings if allowed, and a strong input marks the device as latest used. `value` must not
// be null here, even for keys, because it is dereferenced at both ends.
bool DeviceManager::translateInput(Input::InputType type, int device_id, int button_id, int axis_direction,
                                   int* value, InputManager::InputDriverMode mode,
                                   StateManager::ActivePlayer** player, PlayerAction* action)
{
    // The screen is shown the raw value, before a full-range binding can rewrite it.
    if (GUIEngine::Screen* screen = GUIEngine::getCurrentScreen())
        screen->filterInput(type, device_id, button_id, static_cast<Input::AxisDirection>(axis_direction),
                            *value);

    InputDevice* device = nullptr;
    // Mouse input and other types are turned away after the screen has seen them, so they never
    // change the latest used device.
    const bool stick = type == Input::IT_STICKMOTION || type == Input::IT_STICKBUTTON;
    if (type == Input::IT_KEYBOARD)
        device = mapKeyboardInput(button_id, mode, player, action);
    else if (stick)
        device = mapGamepadInput(type, device_id, button_id, axis_direction, value, mode, player, action);
    else
        return false;

    // Runs only when the first pass found nothing, so a menu binding takes precedence over a game
    // binding of the same key.
    if (device == nullptr && m_game_keys_in_menus)
    {
        // The kart selection screens also take the driving keys: fire selects.
        if (type == Input::IT_KEYBOARD)
            device = mapKeyboardInput(button_id, InputManager::IDM_IN_GAME, player, action);
        else
            device = mapGamepadInput(type, device_id, button_id, axis_direction, value,
                                     InputManager::IDM_IN_GAME, player, action);
        // Only fire is translated; other game actions are handed on as they are.
        if (device != nullptr && *action == PA_FIRE)
            *action = PA_MENU_SELECT;
    }
    if (device == nullptr)
        return false;

    // Tests the value after mapping. With a full scale of 32768 the limit is 16384, which must be
    // exceeded: a centred full-range axis maps to exactly 16384 and so does not take over from the
    // device really in use.
    if (*value > Input::MAX_VALUE / 2 || *value < -Input::MAX_VALUE / 2)
        m_latest_used_device = device;
    return true;
}

// The fallback gives callers a device before anything has been pressed; null remains possible only
// while there are no keyboards.
InputDevice* DeviceManager::getLatestUsedDevice() const
{
    if (m_latest_used_device != nullptr)
        return m_latest_used_device;
    return m_keyboards.empty() ? nullptr : m_keyboards.get(0);
}

// Changes memory only; the new layout reaches the file with the next serialize().
void DeviceManager::addEmptyKeyboard()
{
    KeyboardConfig* config = new KeyboardConfig();
    m_keyboard_configs.push_back(config);
    m_keyboards.push_back(new KeyboardDevice(config));
}

// The devices go first because they point to the configuration. After a true result the caller's
// `config` pointer must not be used again. The file is not rewritten here.
bool DeviceManager::deleteConfig(DeviceConfig* config)
{
    // Counting down keeps the remaining indices valid while entries are erased. The loop does not
    // stop at a match, as several devices may share the configuration.
    for (int i = (int)m_keyboards.size() - 1; i >= 0; i--)
    {
        if (m_keyboards[i]->getConfiguration() == config)
        {
            forgetDevice(m_keyboards[i]);
            m_keyboards.erase(i);
        }
    }
    // The same for gamepads, where sharing is normal for two pads of one model.
    for (int i = (int)m_gamepads.size() - 1; i >= 0; i--)
    {
        if (m_gamepads[i]->getConfiguration() == config)
        {
            forgetDevice(m_gamepads[i]);
            m_gamepads.erase(i);
        }
    }
    for (int i = 0; i < (int)m_keyboard_configs.size(); i++)
    {
        if (m_keyboard_configs[i] == config)
        {
            m_keyboard_configs.erase(i);
            return true;
        }
    }
    for (int i = 0; i < (int)m_gamepad_configs.size(); i++)
    {
        if (m_gamepad_configs[i] == config)
        {
            m_gamepad_configs.erase(i);
            return true;
        }
    }
    return false;
}

// The returned pointer belongs to m_gamepad_configs, so the caller must not delete it. The result
// tells whether something new needs saving, not whether the search succeeded: `*config` is set
// either way.
bool DeviceManager::getConfigForGamepad(int irr_index, const irr::core::stringc& name, GamepadConfig** config)
{
    *config = nullptr;
    for (GamepadConfig* candidate : m_gamepad_configs)
    {
        if (candidate->getName() == name.c_str())
            *config = candidate; // the last one of that name wins
    }
    if (*config != nullptr)
        return false;

    // An index outside the last reported list gives a configuration with 0 axes and 0 buttons.
    int axes = 0, buttons = 0;
    if (irr_index >= 0 && irr_index < (int)m_irrlicht_gamepads.size())
    {
        axes = m_irrlicht_gamepads[irr_index].Axes;
        buttons = m_irrlicht_gamepads[irr_index].Buttons;
    }
    *config = new GamepadConfig(name.c_str(), axes, buttons);
    m_gamepad_configs.push_back(*config);
    return true;
}

bool DeviceManager::deserialize()
{
    const bool log = UserConfigParams::logMisc();
    if (log)
        std::cout << "Deserializing input.xml..." << std::endl;

    const std::string path = getInputConfigPath();
    // With an error code, exists() does not throw; a path that cannot be examined counts as a
    // missing file.
    std::error_code error;
    if (!std::filesystem::exists(path, error))
    {
        if (log)
            std::cout << "Warning: no configuration file exists." << std::endl;
        return true;
    }

    if (!SettingsFile::readsWhole(path))
    {
        // Cut short or not XML at all: the bindings read from it (if any) are used, the rest get
        // their defaults, and the file is kept as it was before the defaults are written.
        Log::warn("DeviceManager", "The bindings file '%s' cannot be read whole; the bindings it "
                  "lacks get their defaults.", path.c_str());
        // The copy has to be made now, because initialize() may write the file again as soon as
        // reading is over.
        SettingsFile::keepBackup(path, "DeviceManager");
    }
    // Stays true if no reader can be made, so the version warning below appears only for a file
    // that was opened and refused.
    bool result = true;
    if (Binding::Reader* reader = file_manager->createXMLReader(path))
    {
        result = deserialize(reader);
        // Engine objects are reference counted; drop() gives back the reference obtained from
        // createXMLReader.
        reader->drop();
    }
    if (!result)
    {
        // The defaults are written over it: the player's own bindings stay in the copy.
        Log::warn("DeviceManager", "The bindings file '%s' is of another version; the default bindings "
                  "replace it.", path.c_str());
        SettingsFile::keepBackup(path, "DeviceManager");
    }
    if (log)
        std::printf("Found %d keyboard and %d gamepad configurations.\n", (int)m_keyboard_configs.size(),
                    (int)m_gamepad_configs.size());
    return result;
}

// Walks the file node by node, with `state` telling which block an action belongs to. A start tag
// opens a configuration, actions fill it, and its end tag moves it to the manager's list. On a
// false return, blocks already completed stay in the lists.
bool DeviceManager::deserialize(Binding::Reader* xml)
{
    // The configurations of the blocks still open; a block that never ends is dropped.
    std::unique_ptr<KeyboardConfig> keyboard;
    // Held by smart pointers so that an early return or the end of the text frees a block that was
    // never closed.
    std::unique_ptr<GamepadConfig> gamepad;
    enum
    {
        OUTSIDE,
        IN_KEYBOARD,
        IN_GAMEPAD
    } state = OUTSIDE;

    while (xml->read())
    {
        const irr::io::EXML_NODE type = xml->getNodeType();
        if (type != irr::io::EXN_ELEMENT && type != irr::io::EXN_ELEMENT_END)
            continue;
        // A missing node name becomes an empty string, since building a wstring from null is not
        // allowed.
        const std::wstring name = xml->getNodeName() ? xml->getNodeName() : L"";

        if (type == irr::io::EXN_ELEMENT)
        {
            if (name == L"input")
            {
                // A missing version is refused just like a wrong one. The check comes at the
                // opening element, before the blocks inside it are read.
                const std::optional<std::string> version = Binding::getAttribute(xml, L"version");
                if (!version || parseInputNumber(version->c_str()) != 1)
                {
                    GUIEngine::showMessage(_("Please re-configure your key bindings."), 5.0f);
                    GUIEngine::showMessage(
                        _("Your input config file is not compatible with this version of QVR."), 5.0f);
                    return false;
                }
            }
            else if (name == L"keyboard")
            {
                // A fresh configuration starts with the default keys, so actions absent from the
                // block keep them. If an earlier keyboard block is still open, it is discarded
                // here.
                keyboard = std::make_unique<KeyboardConfig>();
                state = IN_KEYBOARD;
            }
            else if (name == L"gamepad")
            {
                // The constructor receives the reader while it still stands on the gamepad
                // element, the only moment when that element's attributes can be read.
                gamepad = std::make_unique<GamepadConfig>(xml);
                state = IN_GAMEPAD;
            }
            else if (name == L"action")
            {
                if (state == IN_KEYBOARD && keyboard)
                {
                    // A bad action costs only itself; the block and its other bindings are kept.
                    if (!keyboard->deserializeAction(xml))
                        std::cerr << "Ignoring an ill-formed keyboard action in input config." << std::endl;
                }
                else if (state == IN_GAMEPAD && gamepad)
                {
                    if (!gamepad->deserializeAction(xml))
                        std::cerr << "Ignoring an ill-formed gamepad action in input config." << std::endl;
                }
                else
                {
                    std::cerr
                        << "Warning: An action is placed in an unexpected area in the input config file."
                        << std::endl;
                }
            }
        }
        else if (name == L"keyboard")
        {
            // release() hands ownership to the list. The pointer is then null, so a stray second
            // end tag adds nothing.
            if (keyboard)
                m_keyboard_configs.push_back(keyboard.release());
            state = OUTSIDE;
        }
        else if (name == L"gamepad")
        {
            if (gamepad)
                m_gamepad_configs.push_back(gamepad.release());
            state = OUTSIDE;
        }
    }
    return true;
}

// Keyboards come first, each kind in list order. Reading appends in the same order, so which
// layout wins a shared key stays the same after a restart.
std::string DeviceManager::serializeToString() const
{
    std::ostringstream out;
    out << "<input version=\"1\">\n\n";
    for (const KeyboardConfig* config : m_keyboard_configs)
        config->serialize(out);
    for (const GamepadConfig* config : m_gamepad_configs)
        config->serialize(out);
    out << "</input>\n";
    return out.str();
}

void DeviceManager::serialize()
{
    const bool log = UserConfigParams::logMisc();
    if (log)
        std::cout << "Serializing input.xml..." << std::endl;

    const std::string path = getInputConfigPath();
    // The whole text is built before any file is touched, so the writer below only has to copy it
    // out.
    const std::string text = serializeToString();
    std::string error;
    const bool saved = SafeFileWriter::save(
        path,
        [&text](const std::string& temporary)
        {
            // Binary mode keeps line ends as "\n" on every platform.
            std::ofstream out(temporary, std::ios::binary | std::ios::trunc);
            if (!out)
                return false;
            out << text;
            // Closed before the check because buffered text may reach the disk only now; a full
            // disk would otherwise go unnoticed and the save would count as successful.
            out.close();
            return !out.fail();
        },
        &error);
    if (!saved)
    {
        // The old file, if any, stays as it was.
        std::cerr << "Failed to open " << path << " for writing, controls won't be saved" << std::endl;
        if (!error.empty())
            std::cerr << "  " << error << std::endl;
        return;
    }
    if (log)
        std::cout << "Serialization complete." << std::endl << std::endl;
}
