// The engine's file system for fuzz targets that read XML through it.
#pragma once

#include <irrlicht.h>

namespace FuzzTargets
{
/** A window-less engine device with its log silenced, made once for all inputs and all targets. */
inline irr::IrrlichtDevice* engineDevice()
{
    static irr::IrrlichtDevice* device = []
    {
        irr::IrrlichtDevice* d = irr::createDevice(irr::video::EDT_NULL);
        d->getLogger()->setLogLevel(irr::ELL_NONE);
        return d;
    }();
    return device;
}

/** The file system of the window-less engine device. */
inline irr::io::IFileSystem* engineFileSystem()
{
    return engineDevice()->getFileSystem();
}
} // namespace FuzzTargets
