// Test helper for races of computer drivers: the shipped data without window or sound, real karts
// driven by the default AI, and a count of their rescues.
#pragma once

#include "config/qvr_config.hpp"
#include "config/user_config.hpp"
#include "graphics/material_manager.hpp"
#include "io/file_manager.hpp"
#include "karts/abstract_kart.hpp"
#include "karts/abstract_kart_animation.hpp"
#include "karts/controllers/end_controller.hpp"
#include "karts/controllers/skidding_ai.hpp"
#include "karts/kart_properties_manager.hpp"
#include "karts/rescue_animation.hpp"
#include "physics/physics.hpp"
#include "race/race_manager.hpp"
#include "race/standard_race.hpp"
#include "race/world.hpp"
#include "support/game_dirs.hpp"
#include "support/test_env.hpp"
#include "tracks/track_manager.hpp"

#include <gtest/gtest.h>

#include <cstdio>
#include <filesystem>
#include <string>
#include <vector>

namespace AIRaceEnv
{
/** A standard race whose karts are driven by the default AI; it counts the rescues of every kart
 *  per lap (a rescue is counted in the frame it starts). */
class AIRace : public StandardRace
{
public:
    AbstractKart* createKart(const std::string& ident, int index, int local_player_id, int global_player_id,
                             RaceManager::KartType type) override
    {
        AbstractKart* kart = World::createKart(ident, index, local_player_id, global_player_id, type);
        kart->setController(new SkiddingAI(kart));
        return kart;
    }

    /** Without players the standard rule (every player finished) would end the race at once:
     *  here it ends when every kart still racing has finished. */
    bool isRaceOver() override
    {
        for (AbstractKart* kart : m_karts)
            if (!kart->hasFinishedRace() && !kart->isEliminated())
                return false;
        return true;
    }

    void update(float dt) override
    {
        StandardRace::update(dt);
        if (m_rescues.size() != m_karts.size())
        {
            m_rescues.assign(m_karts.size(), std::vector<int>());
            m_animations.assign(m_karts.size(), nullptr);
        }
        for (unsigned int i = 0; i < m_karts.size(); i++)
        {
            const AbstractKartAnimation* animation = m_karts[i]->getKartAnimation();
            const bool started = animation && animation != m_animations[i];
            m_animations[i] = animation;
            if (!started || !dynamic_cast<const RescueAnimation*>(animation))
                continue;
            const int lap = std::max(0, getLapForKart(i));
            if ((int)m_rescues[i].size() <= lap)
                m_rescues[i].resize((size_t)lap + 1, 0);
            m_rescues[i][(size_t)lap]++;
        }
    }

    /** Rescues of kart i per lap (index 0 also holds the way to the line). */
    const std::vector<int>& rescues(unsigned int i) const { return m_rescues[i]; }

private:
    std::vector<std::vector<int>> m_rescues;
    std::vector<const AbstractKartAnimation*> m_animations;
};

/** The game over the repository's shipped data without window or sound, the shipped karts, and
 *  a race manager whose normal race is an AIRace. */
class AIRaceTest : public ::testing::Test
{
protected:
    AIRaceTest() : m_dirs(std::filesystem::path(TestEnv::repositoryDataDir()).parent_path().string()) {}

    void SetUp() override
    {
        TestEnv::startFileManager();
        file_manager->reInit();
        qvr_config = new QVRConfig();
        qvr_config->load(TestEnv::repositoryDataDir() + "/qvr_config.xml");
        material_manager = new MaterialManager();
        material_manager->loadMaterial();
        track_manager = new TrackManager();
        track_manager->loadTrackList();
        kart_properties_manager = new KartPropertiesManager();
        kart_properties_manager->unloadAllKarts();
        KartPropertiesManager::addKartSearchDir(TestEnv::repositoryDataDir() + "/karts/");
        kart_properties_manager->loadAllKarts(false);
        UserConfigParams::m_sfx = false;
        UserConfigParams::m_music = false;
        race_manager = new RaceManager();
        race_manager->setWorldFactory(RaceManager::MINOR_MODE_NORMAL_RACE, [] { return new AIRace(); });
    }
    void TearDown() override
    {
        delete World::m_world;
        delete race_manager;
        race_manager = nullptr;
        kart_properties_manager->unloadAllKarts();
        delete kart_properties_manager;
        kart_properties_manager = nullptr;
        delete track_manager;
        track_manager = nullptr;
        delete material_manager;
        material_manager = nullptr;
        delete qvr_config;
        qvr_config = nullptr;
        UserConfigParams::m_sfx.revertToDefaults();
        UserConfigParams::m_music.revertToDefaults();
        TestEnv::stopFileManager();
    }

    /** A single race of computer drivers in the given karts. */
    static void start(const std::string& track, const std::vector<std::string>& karts, int laps,
                      RaceManager::Difficulty difficulty)
    {
        race_manager->setNumLocalPlayers(0);
        race_manager->setNumPlayers(0);
        race_manager->setNumKarts((int)karts.size());
        race_manager->setAIKartList(karts);
        race_manager->setTrack(track);
        race_manager->setNumLaps(laps);
        race_manager->setDifficulty(difficulty);
        race_manager->setMajorMode(RaceManager::MAJOR_MODE_SINGLE);
        race_manager->setMinorMode(RaceManager::MINOR_MODE_NORMAL_RACE);
        race_manager->startNew(false);
    }
    static AIRace* race() { return static_cast<AIRace*>(World::m_world); }

    TestEnv::GameDirs m_dirs;
};
} // namespace AIRaceEnv
