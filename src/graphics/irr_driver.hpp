// IrrDriver: the program's facade over the 3-D engine device, reached through the global irr_driver.
#pragma once

#include <irrlicht.h>

/** Owns the engine device and gives the rest of the program access to it.
 *
 *  At construction it creates a window-less device with the engine's null video driver, so that
 *  the engine's file system, timer and cursor control exist before any window is opened (the file
 *  manager takes its file system from it). There is one instance, `irr_driver`, created early in
 *  start-up and deleted last in shut-down.
 */
class IrrDriver : public irr::IEventReceiver
{
public:
    IrrDriver();
    ~IrrDriver() override;
    IrrDriver(const IrrDriver&) = delete;
    IrrDriver& operator=(const IrrDriver&) = delete;

    /** Receives the engine's events while this object is the device's receiver: engine warnings
     *  and errors are printed; every other event is left unhandled. */
    bool OnEvent(const irr::SEvent& event) override;

    /** The engine device (never null while the driver exists). */
    irr::IrrlichtDevice* getDevice() const { return m_device; }
    irr::scene::ISceneManager* getSceneManager() const { return m_scene_manager; }
    irr::gui::IGUIEnvironment* getGUI() const { return m_gui_env; }
    irr::video::IVideoDriver* getVideoDriver() const { return m_video_driver; }

    /** Makes the mouse cursor visible; does nothing when it already is. */
    void showPointer();
    /** Hides the mouse cursor; does nothing when it already is hidden. */
    void hidePointer();
    /** Whether the mouse cursor is currently visible (dialogs save and restore it). */
    bool isPointerShown() const { return m_pointer_shown; }
    /** The cursor position in window pixels. */
    irr::core::vector2d<int> getMouseLocation() const;

private:
    /** The engine device; this object holds one engine reference. */
    irr::IrrlichtDevice* m_device = nullptr;
    /** The device's scene manager, GUI environment and video driver (no extra references). */
    irr::scene::ISceneManager* m_scene_manager = nullptr;
    irr::gui::IGUIEnvironment* m_gui_env = nullptr;
    irr::video::IVideoDriver* m_video_driver = nullptr;
    /** Whether the mouse cursor is visible; the engine shows it on a new device. */
    bool m_pointer_shown = true;
};

/** The one graphics driver; created before the file manager and deleted after it. */
extern IrrDriver* irr_driver;
