// Test helper: the game over the repository's shipped data (null graphics device, file manager,
// materials, track manager), and a running world that owns the physics of the track under test.
#pragma once

#include "config/qvr_config.hpp"
#include "graphics/irr_driver.hpp"
#include "graphics/material_manager.hpp"
#include "io/file_manager.hpp"
#include "io/xml_node.hpp"
#include "physics/physics.hpp"
#include "race/world.hpp"
#include "support/game_dirs.hpp"
#include "support/test_env.hpp"
#include "tests/support/test_world.hpp"
#include "tracks/track.hpp"
#include "tracks/track_manager.hpp"

#include <gtest/gtest.h>

#include <algorithm>
#include <filesystem>
#include <string>
#include <vector>

namespace TrackLoadEnv
{
/** A running world for the track under test; tests derive from it to add karts. */
class LoadWorld : public TestDoubles::TrackPhysicsWorld
{
public:
    using TrackPhysicsWorld::TrackPhysicsWorld;
};

/** The shipped data as the game sees it after start-up: the null graphics driver, the file
 *  manager over the repository's data folder, the shared materials and every shipped track. */
class ShippedData
{
public:
    ShippedData() : m_dirs(std::filesystem::path(TestEnv::repositoryDataDir()).parent_path().string())
    {
        TestEnv::startFileManager();
        file_manager->reInit();
        qvr_config = new QVRConfig();
        qvr_config->m_min_track_version = 1;
        qvr_config->m_max_track_version = 6;
        material_manager = new MaterialManager();
        material_manager->loadMaterial();
        track_manager = new TrackManager();
        track_manager->loadTrackList();
    }
    ~ShippedData()
    {
        delete track_manager;
        track_manager = nullptr;
        delete material_manager;
        material_manager = nullptr;
        delete qvr_config;
        qvr_config = nullptr;
        TestEnv::stopFileManager();
    }
    ShippedData(const ShippedData&) = delete;
    ShippedData& operator=(const ShippedData&) = delete;

    /** The folder of a shipped track, ending with '/'. */
    static std::string trackDir(const std::string& ident)
    {
        return TestEnv::repositoryDataDir() + "/tracks/" + ident + "/";
    }

    TestEnv::GameDirs m_dirs;
};
} // namespace TrackLoadEnv
