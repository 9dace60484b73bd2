// Test helper for the history and replay races: rail karts that carry a shipped kart's name, so
// that what is recorded names real karts (ghosts are made from those names).
#pragma once

#include "race_world_env.hpp"

#include "karts/kart_properties_manager.hpp"

#include <string>

namespace ReplayRaceEnv
{
/** A rail kart with the properties (and so the identifier) of the shipped kart of its name. */
class NamedRailKart : public RaceWorldEnv::RailKart
{
public:
    NamedRailKart(unsigned int id, const std::string& ident, int start_position)
        : RailKart(id, ident, start_position)
    {
        m_kart_properties = kart_properties_manager ? kart_properties_manager->getKart(ident) : nullptr;
    }
};

/** The test race with named rail karts driven along the driveline at TestRace::speeds. */
class NamedRailRace : public RaceWorldEnv::TestRace
{
public:
    AbstractKart* createKart(const std::string& ident, int index, int, int, RaceManager::KartType type) override
    {
        NamedRailKart* kart = new NamedRailKart((unsigned int)index, ident, index + 1);
        kart->setTrans(m_track->getStartTransform((unsigned int)index));
        const bool player = type == RaceManager::KT_PLAYER;
        const float speed = (unsigned int)index < speeds.size() ? speeds[index] : 30.0f;
        kart->setController(new RaceWorldEnv::RailDriver(kart, player, speed));
        if (player)
            m_num_players++;
        return kart;
    }
};

/** The shipped races with the shipped karts' properties loaded and named rail karts. */
class NamedKartRace : public RaceWorldEnv::ShippedRace
{
protected:
    void SetUp() override
    {
        ShippedRace::SetUp();
        kart_properties_manager = new KartPropertiesManager();
        kart_properties_manager->unloadAllKarts();
        KartPropertiesManager::addKartSearchDir(TestEnv::repositoryDataDir() + "/karts/");
        kart_properties_manager->loadAllKarts(false);
        for (RaceManager::MinorRaceModeType mode :
             {RaceManager::MINOR_MODE_NORMAL_RACE, RaceManager::MINOR_MODE_TIME_TRIAL})
            race_manager->setWorldFactory(mode, [] { return new NamedRailRace(); });
        UserConfigParams::m_race_now = true;
    }
    void TearDown() override
    {
        delete World::m_world;
        World::m_world = nullptr;
        kart_properties_manager->unloadAllKarts();
        delete kart_properties_manager;
        kart_properties_manager = nullptr;
        UserConfigParams::m_race_now = false;
        ShippedRace::TearDown();
    }
    /** A race on meadow: the player drives `player_kart`, the computer the `ai` karts. */
    static void startRace(RaceManager::MinorRaceModeType mode, const std::string& player_kart,
                          const std::vector<std::string>& ai)
    {
        race_manager->setMinorMode(mode);
        race_manager->setNumLocalPlayers(1);
        race_manager->setNumPlayers(1);
        race_manager->setPlayerKart(0, RemoteKartInfo(0, player_kart, L"Ann", 0));
        race_manager->setNumKarts(1 + (int)ai.size());
        race_manager->setAIKartList(ai);
        race_manager->setTrack("meadow");
        race_manager->setNumLaps(3);
        race_manager->setMajorMode(RaceManager::MAJOR_MODE_SINGLE);
        race_manager->startNew(false);
    }
};
} // namespace ReplayRaceEnv
