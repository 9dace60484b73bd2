// Test helpers for the story-mode progression: a temporary data folder with a few small tracks and
// karts, challenge and grand-prix files written by the test, and player profiles.
#pragma once

#include "config/player_profile.hpp"
#include "config/qvr_config.hpp"
#include "config/user_config.hpp"
#include "graphics/material_manager.hpp"
#include "io/file_manager.hpp"
#include "karts/kart_fixture.hpp"
#include "karts/kart_properties_manager.hpp"
#include "progression/grand_prix_manager.hpp"
#include "progression/unlock_manager.hpp"
#include "support/game_dirs.hpp"
#include "support/test_env.hpp"
#include "tracks/track_manager.hpp"

#include <gtest/gtest.h>

#include <filesystem>
#include <string>
#include <vector>

namespace ProgressEnv
{
/** A challenge file: `body` goes between the root's tags. */
inline std::string challengeText(const std::string& body, const std::string& version = "2")
{
    return "<?xml version=\"1.0\"?>\n<challenge version=\"" + version + "\">\n" + body + "\n</challenge>\n";
}

/** The three difficulties with a kart count and a position each. */
inline std::string levels(int karts = 4, int position = 1)
{
    std::string out;
    for (const char* d : {"easy", "medium", "hard"})
        out += std::string("<") + d + "><karts number=\"" + std::to_string(karts) +
               "\"/><requirements position=\"" + std::to_string(position) + "\"/></" + d + ">\n";
    return out;
}

/** A single-race challenge on `track` with the given trophy requirement and unlock elements. */
inline std::string singleRace(const std::string& track, int trophies, const std::string& unlocks)
{
    return challengeText("<mode major=\"single\" minor=\"quickrace\"/>\n<track id=\"" + track +
                         "\" laps=\"2\"/>\n<requirements trophies=\"" + std::to_string(trophies) + "\"/>\n" +
                         levels() + unlocks);
}

/**
 * The game's managers over a temporary data folder: the tracks "alpha" (drivable in reverse),
 * "beta" (not) and "emberhold", the karts "kart_a" and "kart_b", an empty user folder, and no
 * player profile until the test adds one. Challenge and grand-prix files go into data() with
 * write().
 */
class ProgressTest : public ::testing::Test
{
protected:
    void SetUp() override
    {
        TestEnv::startFileManager();
        qvr_config = new QVRConfig();
        qvr_config->load(TestEnv::repositoryDataDir() + "/qvr_config.xml");
        material_manager = new MaterialManager();

        for (const auto& [id, attributes] : std::vector<std::pair<std::string, std::string>>{
                 {"alpha", "reverse=\"true\""}, {"beta", ""}, {"emberhold", "reverse=\"true\""}})
            m_dirs.tmp().write("tracks/" + id + "/track.xml",
                               "<track name=\"Track " + id + "\" version=\"6\" " + attributes + "/>");
        TrackManager::clearTrackSearchPath();
        TrackManager::addTrackSearchDir(m_dirs.tmp().str() + "tracks/");
        track_manager = new TrackManager();
        track_manager->loadTrackList();

        kart_properties_manager = new KartPropertiesManager();
        kart_properties_manager->unloadAllKarts();
        for (const std::string id : {"kart_a", "kart_b"})
            KartFixture::writeKart(m_dirs.tmp().str() + "karts/" + id, "", KartFixture::rootAttributes(id));
        KartPropertiesManager::addKartSearchDir(m_dirs.tmp().str() + "karts/");
        kart_properties_manager->loadAllKarts(false);
    }

    void TearDown() override
    {
        delete unlock_manager;
        unlock_manager = nullptr;
        delete grand_prix_manager;
        grand_prix_manager = nullptr;
        UserConfigParams::m_all_players.deleteAll();
        kart_properties_manager->unloadAllKarts();
        delete kart_properties_manager;
        kart_properties_manager = nullptr;
        delete track_manager;
        track_manager = nullptr;
        TrackManager::clearTrackSearchPath();
        delete material_manager;
        material_manager = nullptr;
        delete qvr_config;
        qvr_config = nullptr;
        TestEnv::stopFileManager();
    }

    /** The data directory (ends with '/'). */
    std::string data() const { return file_manager->getDataDir(); }
    /** Writes a file below the data directory and returns its path. */
    std::string write(const std::string& relative, const std::string& content) const
    {
        KartFixture::writeFile(data() + relative, content);
        return data() + relative;
    }
    /** Adds a player profile and returns its unique id. */
    static std::string addPlayer(const wchar_t* name)
    {
        auto* profile = new PlayerProfile(irr::core::stringw(name));
        UserConfigParams::m_all_players.push_back(profile);
        return profile->getUniqueId();
    }
    /** The progress file's path. */
    std::string progressFile() const { return (m_dirs.configDir() / "challenges.xml").string(); }
    /** Creates the grand-prix manager over data()/grandprix and the unlock manager. */
    void startManagers()
    {
        grand_prix_manager = new GrandPrixManager();
        grand_prix_manager->checkConsistency();
        new UnlockManager(); // sets unlock_manager
    }

    TestEnv::GameDirs m_dirs;
};
} // namespace ProgressEnv
