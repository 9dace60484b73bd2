// Test helpers for the input code: the game's folders with the file manager, and XML readers over text.
#pragma once

#include "graphics/irr_driver.hpp"
#include "input/binding.hpp"
#include "input/device_manager.hpp"
#include "io/xml_input.hpp"
#include "support/game_dirs.hpp"
#include "support/test_env.hpp"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace InputTestEnv
{
/** A reader over the text, made the way the game makes its readers; the caller drops it. */
inline Binding::Reader* readerOver(const std::string& xml)
{
    irr::io::IFileSystem* files = irr_driver->getDevice()->getFileSystem();
    irr::io::IReadFile* file =
        files->createMemoryReadFile(const_cast<char*>(xml.data()), (irr::s32)xml.size(), "test.xml", false);
    Binding::Reader* reader = XMLInput::createReader(files, file);
    file->drop();
    return reader;
}

/** A reader standing on the first element of the text; the caller drops it. */
inline Binding::Reader* readerOnFirstElement(const std::string& xml)
{
    Binding::Reader* reader = readerOver(xml);
    while (reader->read())
    {
        if (reader->getNodeType() == irr::io::EXN_ELEMENT)
            return reader;
    }
    ADD_FAILURE() << "no element in " << xml;
    return reader;
}

/** Narrows a wide text that holds only ASCII (display texts of bindings). */
inline std::string narrow(const irr::core::stringw& text)
{
    std::string out;
    for (irr::u32 i = 0; i < text.size(); i++)
        out += static_cast<char>(text[i]);
    return out;
}

/** The game's folders over a temporary place with the graphics driver and the file manager up. */
class InputTest : public testing::Test
{
protected:
    void SetUp() override { TestEnv::startFileManager(); }
    void TearDown() override { TestEnv::stopFileManager(); }

    TestEnv::GameDirs m_dirs;
};
} // namespace InputTestEnv

namespace InputTestEnv
{
/** A joystick as the engine reports it. */
inline irr::SJoystickInfo joystick(int index, const char* name, unsigned int axes, unsigned int buttons)
{
    irr::SJoystickInfo info;
    info.Joystick = (irr::u8)index;
    info.Name = name;
    info.Axes = axes;
    info.Buttons = buttons;
    info.PovHat = irr::SJoystickInfo::POV_HAT_UNKNOWN;
    return info;
}

/** Makes the device manager see these joysticks until the object goes. */
class FakeJoysticks
{
public:
    explicit FakeJoysticks(std::vector<irr::SJoystickInfo> joysticks = {}) { set(std::move(joysticks)); }
    ~FakeJoysticks() { DeviceManager::setJoystickSource(nullptr); }
    FakeJoysticks(const FakeJoysticks&) = delete;
    FakeJoysticks& operator=(const FakeJoysticks&) = delete;

    void set(std::vector<irr::SJoystickInfo> joysticks)
    {
        DeviceManager::setJoystickSource(
            [joysticks](irr::core::array<irr::SJoystickInfo>& list)
            {
                for (const irr::SJoystickInfo& j : joysticks)
                    list.push_back(j);
                return true;
            });
    }
};
} // namespace InputTestEnv
