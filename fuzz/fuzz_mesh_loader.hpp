// What the model loader fuzz targets share: a file that the game's check accepts goes on to the
// engine's own loader of its format, as IrrDriver::getAnimatedMesh hands it over.
#pragma once

#include "fuzz/fuzz_engine_files.hpp"
#include "fuzz/fuzz_target.hpp"
#include "graphics/mesh_formats.hpp"

#include <irrlicht.h>

#include <cstdlib>
#include <cstring>
#include <string>

namespace FuzzTargets
{
/** The scene manager of the window-less engine device, made once for every input. */
inline irr::scene::ISceneManager* loaderSceneManager()
{
    return engineDevice()->getSceneManager();
}

/** Checks the bytes as a model of this lower-case extension and, when the check accepts them,
 *  loads them with the engine's loader of that format and frees the mesh again. A crash, a stall
 *  or a sanitizer report in the loader is the finding: the check let through a file that its
 *  loader cannot read safely. */
inline int loadCheckedMesh(const char* extension, const uint8_t* data, size_t size)
{
    QuietLog quiet;
    const MeshCheck check = checkedMeshFormat(extension);
    if (!check)
        std::abort(); // a target for a format the game does not check
    std::string error;
    if (!check(data, size, error))
    {
        if (error.empty())
            std::abort(); // a refusal always says why
        return 0;
    }
    irr::scene::ISceneManager* scene_manager = loaderSceneManager();
    irr::io::IFileSystem* file_system = scene_manager->getFileSystem();
    // The same in-memory file the game makes; a name of its own per input so the mesh cache never
    // answers with the mesh of an earlier input.
    const std::string name = std::string("fuzz_input.") + extension;
    irr::c8* copy = new irr::c8[size > 0 ? size : 1];
    if (size > 0)
        std::memcpy(copy, data, size);
    irr::io::IReadFile* file = file_system->createMemoryReadFile(copy, irr::s32(size), name.c_str(),
                                                                 /*deleteMemoryWhenDropped*/ true);
    irr::scene::IAnimatedMesh* mesh = scene_manager->getMesh(file);
    file->drop();
    if (mesh)
        scene_manager->getMeshCache()->removeMesh(mesh);
    return 0;
}
} // namespace FuzzTargets
