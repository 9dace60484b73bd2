// Benchmark of one frame of the race display in split screen: four viewports over a race of eight
// karts (timer, mini-map markers, icon column, speedometers, gauges, rank and lap lines, a message),
// drawn with the game's fonts on the window-less device.
#include "bench_game.hpp"

#include "config/user_config.hpp"
#include "graphics/camera.hpp"
#include "guiengine/abstract_state_manager.hpp"
#include "guiengine/engine.hpp"
#include "race/race_manager.hpp"
#include "race/race_test_doubles.hpp"
#include "states_screens/race_gui.hpp"

#include <benchmark/benchmark.h>

#include <string>
#include <vector>

namespace
{
class QuietStateManager : public GUIEngine::AbstractStateManager
{
public:
    void escapePressed() override {}
    void onGameStateChange(GUIEngine::GameState) override {}
    void onStackEmptied() override {}
    void onTopMostScreenChanged() override {}
};

/** A race of eight place karts, four of them players' with a camera each, and its display. */
RaceGUI* splitScreenRace()
{
    static RaceGUI* gui = []
    {
        BenchGame::setUpGameConstants();
        UserConfigParams::m_width = 1024;
        UserConfigParams::m_height = 768;
        static QuietStateManager states;
        GUIEngine::init(irr_driver->getDevice(), irr_driver->getVideoDriver(), &states);
        race_manager = new RaceManager();
        race_manager->setWorldFactory(RaceManager::MINOR_MODE_NORMAL_RACE, [] { return new RaceDoubles::BareRace(); });
        race_manager->setNumLocalPlayers(4);
        race_manager->setNumPlayers(4);
        for (int i = 0; i < 4; i++)
            race_manager->setPlayerKart((unsigned int)i, RemoteKartInfo(i, "p" + std::to_string(i), L"Ann", 0));
        race_manager->setNumKarts(8);
        race_manager->setAIKartList({"a0", "a1", "a2", "a3"});
        race_manager->setTrack("meadow");
        race_manager->setNumLaps(3);
        race_manager->setMajorMode(RaceManager::MAJOR_MODE_SINGLE);
        race_manager->startNew(false);
        auto* world = static_cast<RaceDoubles::BareRace*>(World::m_world);
        for (int p = 0; p < 4; p++)
            Camera::m_all_cameras.push_back(new Camera(p, world->getPlayerKart((unsigned int)p)));
        RaceGUI* display = new RaceGUI();
        world->setRaceGUI(display);
        display->init();
        display->reset();
        world->setPhase(WorldStatus::PHASE_RACE);
        for (unsigned int i = 0; i < 8; i++)
        {
            world->setKartPosition(i, i + 1);
            world->kartInfo(i).m_race_lap = 1;
        }
        display->addMessage(L"Final lap!", nullptr, 1e9f, irr::video::SColor(255, 255, 255, 255), true, false);
        return display;
    }();
    return gui;
}

void BM_RaceDisplayFrame4Viewports8Karts(benchmark::State& state)
{
    RaceGUI* gui = splitScreenRace();
    const float dt = 1.0f / 60.0f;
    for (auto _ : state)
    {
        gui->update(dt);
        for (Camera* camera : Camera::m_all_cameras)
            gui->renderPlayerView(camera, dt);
        gui->renderGlobal(dt);
    }
}
BENCHMARK(BM_RaceDisplayFrame4Viewports8Karts);
} // namespace
