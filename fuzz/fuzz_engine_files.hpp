// The engine's file system for fuzz targets that read XML through it.
#pragma once

#include <irrlicht.h>

namespace FuzzTargets
{
/** The file system of a window-less engine device, made once for all inputs and all targets. */
inline irr::io::IFileSystem* engineFileSystem()
{
    static irr::IrrlichtDevice* device = []
    {
        irr::IrrlichtDevice* d = irr::createDevice(irr::video::EDT_NULL);
        d->getLogger()->setLogLevel(irr::ELL_NONE);
        return d;
    }();
    return device->getFileSystem();
}
} // namespace FuzzTargets
