// The game's managers for the track benchmarks of one run, created once over the repository's data.
#pragma once

#include "graphics/irr_driver.hpp"
#include "graphics/material_manager.hpp"
#include "io/file_manager.hpp"

#include <cstdlib>
#include <filesystem>

namespace BenchGame
{
/** Creates the graphics driver (null device), the file manager with its search lists filled as
 *  after the window opens, and the shared materials, unless another benchmark of the same run
 *  already did. */
inline void setUpManagers()
{
    setenv("QUAVARO_DATADIR", std::filesystem::path(QUAVARO_SOURCE_DATADIR).parent_path().c_str(), 1);
    static char program[] = "quavaro_bench";
    static char* argv[] = {program, nullptr};
    if (!irr_driver)
        irr_driver = new IrrDriver();
    if (!file_manager)
    {
        file_manager = new FileManager(argv);
        file_manager->reInit();
    }
    if (!material_manager)
    {
        material_manager = new MaterialManager();
        material_manager->loadMaterial();
    }
}
} // namespace BenchGame
