// Fuzz entry point: a Wavefront .obj model, with the material library that may follow it, goes
// on to the engine's own loader when the game's check accepts both.
#include "fuzz/fuzz_mesh_loader.hpp"
#include "graphics/obj_check.hpp"

#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <string>

namespace
{
/** Splits an input into the model and its library "fuzz.mtl": the library is what follows this
 *  line, and the model names it (or another name, or none) as it likes. */
const std::string LIBRARY_MARK = "\n=== fuzz.mtl ===\n";

/** A folder of its own in memory (or the temporary folder), made once, that holds the model's
 *  name and its library while an input runs. */
const std::string& modelFolder()
{
    static const std::string folder = []
    {
        const char* shm = access("/dev/shm", W_OK) == 0 ? "/dev/shm" : "/tmp";
        return std::string(shm) + "/quavaro-fuzz-obj-" + std::to_string(getpid());
    }();
    return folder;
}
} // namespace

QUAVARO_FUZZ_TARGET(obj_loader)
{
    FuzzTargets::QuietLog quiet;
    const std::string input(reinterpret_cast<const char*>(data), size);
    const size_t mark = input.find(LIBRARY_MARK);
    const std::string model = input.substr(0, mark);
    const std::string folder = modelFolder();
    const std::string library_path = folder + "/fuzz.mtl";
    std::remove(library_path.c_str());
    if (mark != std::string::npos)
    {
        mkdir(folder.c_str(), 0700);
        if (FILE* f = std::fopen(library_path.c_str(), "wb"))
        {
            const std::string library = input.substr(mark + LIBRARY_MARK.size());
            std::fwrite(library.data(), 1, library.size(), f);
            std::fclose(f);
        }
    }
    irr::scene::ISceneManager* scene_manager = FuzzTargets::loaderSceneManager();
    irr::io::IFileSystem* file_system = scene_manager->getFileSystem();
    // The game's driver reads the file, checks it with its libraries where the loader will find
    // them, and gives the loader an in-memory copy under the model's name.
    const std::string name = folder + "/fuzz_input.obj";
    const OBJLibraryReader libraries = engineOBJLibraryReader(file_system, name);
    std::string error;
    if (checkOBJFaces(model.data(), model.size(), error, &libraries))
    {
        irr::c8* copy = new irr::c8[model.size() > 0 ? model.size() : 1];
        std::copy(model.begin(), model.end(), copy);
        irr::io::IReadFile* file = file_system->createMemoryReadFile(copy, irr::s32(model.size()), name.c_str(),
                                                                     /*deleteMemoryWhenDropped*/ true);
        irr::scene::IAnimatedMesh* mesh = scene_manager->getMesh(file);
        file->drop();
        if (mesh)
            scene_manager->getMeshCache()->removeMesh(mesh);
    }
    else if (error.empty())
        std::abort(); // a refusal always says why
    std::remove(library_path.c_str());
    rmdir(folder.c_str());
    return 0;
}
