// Test helper: a temporary game with its own track folders, and the managers that tracks need.
#pragma once

#include "config/qvr_config.hpp"
#include "support/game_dirs.hpp"
#include "support/test_env.hpp"
#include "tracks/track.hpp"
#include "tracks/track_manager.hpp"

#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <optional>
#include <string>

namespace TrackTest
{
/** A minimal track file with the given attributes on its root and the given children. */
inline std::string trackXml(const std::string& attributes, const std::string& children = "")
{
    return "<?xml version=\"1.0\"?>\n<track " + attributes + ">\n" + children + "</track>\n";
}

/** The game folders over a temporary data root (or a given one), the graphics driver, the file
 *  manager, game constants that accept track versions 1 to 6, an empty track search path and a
 *  track manager. Everything is deleted again afterwards. */
class Env : public ::testing::Test
{
protected:
    explicit Env(const std::optional<std::string>& data_root = std::nullopt) : m_dirs(data_root) {}

    void SetUp() override
    {
        TestEnv::startFileManager();
        // As after the game's window opens: the search lists are filled.
        file_manager->reInit();
        qvr_config = new QVRConfig();
        qvr_config->m_min_track_version = 1;
        qvr_config->m_max_track_version = 6;
        // The file manager has added its data folder's "tracks/"; each test names its own folders.
        TrackManager::clearTrackSearchPath();
        track_manager = new TrackManager();
    }

    void TearDown() override
    {
        delete track_manager;
        track_manager = nullptr;
        TrackManager::clearTrackSearchPath();
        delete qvr_config;
        qvr_config = nullptr;
        TestEnv::stopFileManager();
    }

    /** A folder for tracks below the temporary place, ending with '/'. */
    std::string tracksDir(const std::string& name = "tracks") const
    {
        const std::filesystem::path dir = m_dirs.tmp().path() / name;
        std::filesystem::create_directories(dir);
        return dir.string() + "/";
    }

    /** Writes a file, creating its folder. */
    static void writeFile(const std::string& path, const std::string& content)
    {
        std::filesystem::create_directories(std::filesystem::path(path).parent_path());
        std::ofstream(path, std::ios::binary) << content;
    }

    /** Writes `<dir><ident>/track.xml` and returns the track's folder (ending with '/'). */
    static std::string writeTrack(const std::string& dir, const std::string& ident, const std::string& xml)
    {
        writeFile(dir + ident + "/track.xml", xml);
        return dir + ident + "/";
    }

    TestEnv::GameDirs m_dirs;
};
} // namespace TrackTest
