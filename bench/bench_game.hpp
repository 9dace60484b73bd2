// The game's managers for the track benchmarks of one run, created once over the repository's data.
#pragma once

#include "graphics/irr_driver.hpp"
#include "config/qvr_config.hpp"
#include "graphics/material_manager.hpp"
#include "karts/kart_properties_manager.hpp"
#include "io/file_manager.hpp"
#include "io/xml_node.hpp"

#include <malloc.h>

#include <cstdint>
#include <cstdlib>
#include <filesystem>
#include <string>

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

/** The managers of setUpManagers plus the game constants (the shipped "qvr_config.xml"). */
inline void setUpGameConstants()
{
    setUpManagers();
    if (!qvr_config)
    {
        qvr_config = new QVRConfig();
        qvr_config->load(file_manager->getDataFile("qvr_config.xml"));
    }
}

/** The game constants and every shipped kart, loaded once per run; false when the kart "pim",
 *  which the benchmarks drive, did not load. */
inline bool loadShippedKarts()
{
    setUpGameConstants();
    if (!kart_properties_manager)
        kart_properties_manager = new KartPropertiesManager();
    if (!kart_properties_manager->getKart("pim"))
    {
        KartPropertiesManager::addKartSearchDir(file_manager->getDataDir() + "karts/");
        kart_properties_manager->loadAllKarts(false);
    }
    return kart_properties_manager->getKart("pim") != nullptr;
}

/** The shipped track whose main model file is the largest: its folder (ending in '/') and the
 *  model's file name. */
struct LargestTrack
{
    std::string dir;
    std::string model;
    bool found = false;

    /** The track's ident (its folder's name). */
    std::string ident() const { return std::filesystem::path(dir).parent_path().filename().string(); }
};

inline LargestTrack findLargestTrack(const std::string& data_dir)
{
    namespace fs = std::filesystem;
    LargestTrack best;
    std::uintmax_t best_size = 0;
    std::error_code ec;
    for (const fs::directory_entry& entry : fs::directory_iterator(data_dir + "tracks", ec))
    {
        const std::string scene = entry.path().string() + "/scene.xml";
        if (!fs::exists(scene) || !fs::exists(entry.path() / "track.xml"))
            continue;
        XMLNode root(scene);
        const XMLNode* track = root.getNode("track");
        std::string model;
        if (!track || !track->get("model", &model))
            continue;
        const fs::path path = entry.path() / model;
        if (fs::exists(path) && fs::file_size(path) > best_size)
        {
            best_size = fs::file_size(path);
            best = {entry.path().string() + "/", model, true};
        }
    }
    return best;
}

/** Large blocks stay in the heap once freed (as in a game that has been running a while),
 *  instead of being returned to the system and faulted in again page by page. Process-wide. */
inline void keepLargeBlocks()
{
    mallopt(M_MMAP_THRESHOLD, 256 << 20);
    mallopt(M_TRIM_THRESHOLD, 512 << 20);
}
} // namespace BenchGame
