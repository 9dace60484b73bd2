// Test helper: the material fixture plus the particle kind manager and a loaded track for the particle tests.
#pragma once

#include "graphics/material_test_env.hpp"
#include "graphics/particle_kind_manager.hpp"
#include "race/world.hpp"
#include "tracks/track.hpp"

#include <filesystem>
#include <fstream>
#include <memory>
#include <string>

namespace ParticleTestEnv
{
/** A particle file with the two required elements, the given children and root attributes. */
inline std::string particleFile(const std::string& children, const std::string& attributes = "")
{
    return "<?xml version=\"1.0\"?>\n<particles " + attributes +
           ">\n<spreading angle=\"30\"/>\n<velocity x=\"0\" y=\"0.002\" z=\"0\"/>\n" + children +
           "\n</particles>\n";
}

/** A running world that only holds its track. */
class TrackWorld : public World
{
public:
    explicit TrackWorld(Track* track) { m_track = track; }
};

/** The material fixture with the particle kind cache emptied after each test and, on request, a
 *  loaded track (a world whose track file lies in the given folder). */
class ParticleTest : public MaterialTestEnv::MaterialTest
{
protected:
    void TearDown() override
    {
        unloadTrack();
        ParticleKindManager::destroy();
        MaterialTestEnv::MaterialTest::TearDown();
    }

    /** Makes a track in `dir` (which ends with '/') the loaded one. */
    void loadTrack(const std::string& dir)
    {
        const std::string file = dir + "track.xml";
        std::filesystem::create_directories(dir);
        std::ofstream(file) << "<track name=\"Test\" version=\"1\"/>\n";
        m_track = std::make_unique<Track>(file);
        m_world = std::make_unique<TrackWorld>(m_track.get());
        World::m_world = m_world.get();
    }
    void unloadTrack()
    {
        World::m_world = nullptr;
        m_world.reset();
        m_track.reset();
    }

private:
    std::unique_ptr<Track> m_track;
    std::unique_ptr<TrackWorld> m_world;
};
} // namespace ParticleTestEnv
