// IrrDriver: creation and release of the engine device, cursor control and engine messages.
#include "graphics/irr_driver.hpp"

#include "utils/log.hpp"

#include <cstdio>

IrrDriver* irr_driver = nullptr;

IrrDriver::IrrDriver()
{
    // A window-less device: the file system, timer and cursor control exist before any window,
    // and the program can run without a display.
    irr::SIrrlichtCreationParameters params;
    params.DriverType = irr::video::EDT_NULL;
    params.WindowSize = irr::core::dimension2d<irr::u32>(640, 480);
    params.Bits = 16;
    params.Fullscreen = false;
    params.Stencilbuffer = false;
    params.Vsync = false;
    params.EventReceiver = nullptr;
    m_device = irr::createDeviceEx(params);
    if (!m_device)
        Log::fatal("irr_driver", "Couldn't initialise irrlicht device. Quitting.\n");
    m_scene_manager = m_device->getSceneManager();
    m_gui_env = m_device->getGUIEnvironment();
    m_video_driver = m_device->getVideoDriver();
}

IrrDriver::~IrrDriver()
{
    if (m_device)
        m_device->drop();
    m_device = nullptr;
    m_scene_manager = nullptr;
    m_gui_env = nullptr;
    m_video_driver = nullptr;
}

bool IrrDriver::OnEvent(const irr::SEvent& event)
{
    if (event.EventType != irr::EET_LOG_TEXT_EVENT)
        return false;
    // The engine's own information messages are swallowed; its warnings and errors are shown.
    if (event.LogEvent.Level > irr::ELL_INFORMATION)
        std::printf("[IrrDriver Temp Logger] Level %d: %s\n", int(event.LogEvent.Level), event.LogEvent.Text);
    return true;
}

void IrrDriver::showPointer()
{
    if (m_pointer_shown)
        return;
    m_pointer_shown = true;
    m_device->getCursorControl()->setVisible(true);
}

void IrrDriver::hidePointer()
{
    if (!m_pointer_shown)
        return;
    m_pointer_shown = false;
    m_device->getCursorControl()->setVisible(false);
}

irr::core::vector2d<int> IrrDriver::getMouseLocation() const
{
    return m_device->getCursorControl()->getPosition();
}
