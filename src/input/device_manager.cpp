// DeviceManager: building the configurations, matching joysticks, and reading and writing "input.xml".
#include "input/device_manager.hpp"

#include "config/user_config.hpp"
#include "graphics/irr_driver.hpp"
#include "guiengine/message_queue.hpp"
#include "io/file_manager.hpp"
#include "io/safe_file_writer.hpp"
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
DeviceManager::JoystickSource& joystickSource()
{
    static DeviceManager::JoystickSource source;
    return source;
}

bool engineJoysticks(irr::core::array<irr::SJoystickInfo>& joysticks)
{
    if (irr_driver == nullptr || irr_driver->getDevice() == nullptr)
        return false;
    return irr_driver->getDevice()->activateJoysticks(joysticks);
}
} // namespace

DeviceManager::DeviceManager() = default;

DeviceManager::~DeviceManager()
{
    shutdown();
}

void DeviceManager::setJoystickSource(JoystickSource source)
{
    joystickSource() = std::move(source);
}

std::string DeviceManager::getInputConfigPath()
{
    return file_manager->getConfigDir() + "/input.xml";
}

bool DeviceManager::initialize()
{
    shutdown();
    bool created = false;
    const bool log = UserConfigParams::logMisc();
    if (log)
        std::cout << "Initializing Device Manager\n---------------------------" << std::endl;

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

    if (log)
        std::cout << "Initializing gamepad support." << std::endl;
    m_irrlicht_gamepads.clear();
    const JoystickSource& source = joystickSource();
    if (source)
        source(m_irrlicht_gamepads);
    else
        engineJoysticks(m_irrlicht_gamepads);
    if (log)
        std::printf("Irrlicht reports %d gamepads are attached to the system.\n",
                    (int)m_irrlicht_gamepads.size());

    for (unsigned int i = 0; i < m_irrlicht_gamepads.size(); i++)
    {
        const irr::SJoystickInfo& joystick = m_irrlicht_gamepads[i];
        // An accelerometer that some laptops report as a joystick: it would steer on its own.
        if (joystick.Name.find("LIS3LV02DL") != -1)
            continue;
        if (log)
            std::printf("#%d: %s detected...", (int)i, joystick.Name.c_str());
        GamepadConfig* config = nullptr;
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
    }

    if (created)
        serialize();
    return created;
}

void DeviceManager::shutdown()
{
    m_gamepad_configs.deleteAll();
    m_keyboard_configs.deleteAll();
}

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
    std::error_code error;
    if (!std::filesystem::exists(path, error))
    {
        if (log)
            std::cout << "Warning: no configuration file exists." << std::endl;
        return true;
    }

    bool result = true;
    if (Binding::Reader* reader = file_manager->createXMLReader(path))
    {
        result = deserialize(reader);
        reader->drop();
    }
    if (log)
        std::printf("Found %d keyboard and %d gamepad configurations.\n", (int)m_keyboard_configs.size(),
                    (int)m_gamepad_configs.size());
    return result;
}

bool DeviceManager::deserialize(Binding::Reader* xml)
{
    // The configurations of the blocks still open; a block that never ends is dropped.
    std::unique_ptr<KeyboardConfig> keyboard;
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
        const std::wstring name = xml->getNodeName() ? xml->getNodeName() : L"";

        if (type == irr::io::EXN_ELEMENT)
        {
            if (name == L"input")
            {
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
                keyboard = std::make_unique<KeyboardConfig>();
                state = IN_KEYBOARD;
            }
            else if (name == L"gamepad")
            {
                gamepad = std::make_unique<GamepadConfig>(xml);
                state = IN_GAMEPAD;
            }
            else if (name == L"action")
            {
                if (state == IN_KEYBOARD && keyboard)
                {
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
    const std::string text = serializeToString();
    std::string error;
    const bool saved = SafeFileWriter::save(
        path,
        [&text](const std::string& temporary)
        {
            std::ofstream out(temporary, std::ios::binary | std::ios::trunc);
            if (!out)
                return false;
            out << text;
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
