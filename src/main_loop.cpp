// MainLoop: frame timing with the frame-rate cap, and one frame of network, race, music, input, GUI
// and rendering work.
#include "main_loop.hpp"

#include "audio/music_information.hpp"
#include "audio/music_manager.hpp"
#include "config/user_config.hpp"
#include "graphics/irr_driver.hpp"
#include "guiengine/engine.hpp"
#include "input/input_manager.hpp"
#include "network/network_manager.hpp"
#include "race/profile_world.hpp"
#include "race/world.hpp"
#include "states_screens/state_manager.hpp"
#include "utils/profiler.hpp"

#include <algorithm>

MainLoop* main_loop = nullptr;

float MainLoop::m_fixed_step = 0.0f;

void MainLoop::setFixedStep(float seconds)
{
    m_fixed_step = seconds > 0.0f ? std::clamp(seconds, 0.001f, MAX_DT_MS * 0.001f) : 0.0f;
}

float MainLoop::getRaceStep(float dt)
{
    if (m_fixed_step > 0.0f)
        return m_fixed_step;
    return ProfileWorld::m_profile_mode != 0 ? PROFILE_DT : dt;
}

MainLoop::MainLoop() = default;

void MainLoop::setTimeSource(std::function<uint32_t()> real_time, std::function<void(uint32_t)> sleep)
{
    m_real_time = std::move(real_time);
    m_sleep = std::move(sleep);
}

uint32_t MainLoop::getRealTime() const
{
    if (m_real_time)
        return m_real_time();
    return irr_driver->getDevice()->getTimer()->getRealTime();
}

void MainLoop::sleep(uint32_t ms) const
{
    if (m_sleep)
        m_sleep(ms);
    else
        irr_driver->getDevice()->sleep(ms, /*pauseTimer*/ false);
}

int MainLoop::getFrameRateCap(bool throttle, int max_fps)
{
    if (throttle)
        return THROTTLED_FPS;
    return std::max(MIN_FPS, max_fps);
}

unsigned int MainLoop::getWaitTime(unsigned int elapsed_ms, int cap)
{
    const float dt = std::min(MAX_DT_MS, float(elapsed_ms));
    // No time has passed (a coarse timer): the frame goes on with a step of 0 rather than
    // dividing by zero below.
    if (dt <= 0.0f)
        return 0;
    cap = std::max(MIN_FPS, cap);
    const int rate = int(1000.0f / dt);
    if (cap >= rate)
        return 0;
    const int wait = 1000 / cap - 1000 / rate;
    return wait > 0 ? unsigned(wait) : 1u;
}

float MainLoop::getLimitedDt()
{
    m_prev_time = m_curr_time;
    while (true)
    {
        m_curr_time = getRealTime();
        // Unsigned arithmetic: a wrap of the timer still gives the right difference.
        const uint32_t elapsed = m_curr_time - m_prev_time;
        const float dt = std::min(MAX_DT_MS, float(elapsed));
        if (ProfileWorld::m_no_graphics)
            return m_fixed_step > 0.0f ? m_fixed_step : dt * 0.001f;
        const bool throttle = StateManager::get()->throttleFPS();
        int cap = getFrameRateCap(throttle, UserConfigParams::m_max_fps);
        // A fixed step never runs ahead of real time: at most one step's worth of frames a second.
        if (m_fixed_step > 0.0f)
            cap = std::min(cap, std::max(1, int(1.0f / m_fixed_step)));
        const unsigned int wait = getWaitTime(elapsed, cap);
        if (wait == 0)
            return m_fixed_step > 0.0f ? m_fixed_step : dt * 0.001f;
        // Too fast: sleep, then measure again from the same previous time.
        sleep(wait);
    }
}

namespace
{
/** Whether the race is over for the network: finished, or paused from the finished state. */
bool raceFinishedForNetwork(const World* world)
{
    return world->getPhase() == WorldStatus::PHASE_FINISH ||
           (world->getPhase() == WorldStatus::PHASE_IN_GAME_MENU &&
            world->getPreviousPhase() == WorldStatus::PHASE_FINISH);
}
} // namespace

void MainLoop::updateRace(float dt)
{
    World* world = World::m_world;
    if (!world)
        return;
    if (!raceFinishedForNetwork(world))
        network_manager->sendUpdates();
    if (!raceFinishedForNetwork(world))
        network_manager->receiveUpdates();
    // Profiling races (and every race with the fixed step) advance by a fixed step whatever the
    // frame time. The world never deletes itself inside its own update: updateCurrentWorld
    // carries out an exit it asked for afterwards.
    World::updateCurrentWorld(getRaceStep(dt));
}

void MainLoop::run()
{
    m_curr_time = getRealTime();
    while (!m_abort)
    {
        profiler.pushCpuMarker("Main loop", irr::video::SColor(255, 255, 0, 247));
        const float dt = getLimitedDt();
        network_manager->update(dt);

        if (World::m_world && network_manager->getState() == NetworkManager::NET_START_BARRIER)
        {
            // Every LAN participant must have loaded the race first: no race step; the window
            // still handles its events (a close ends the loop) and is drawn now and then.
            network_manager->pumpWhileWaiting();
            profiler.popCpuMarker();
            continue;
        }
        if (World::m_world)
            updateRace(dt);

        if (!m_abort && !ProfileWorld::m_no_graphics)
        {
            profiler.pushCpuMarker("Music manager update", irr::video::SColor(255, 127, 0, 0));
            if (music_manager && music_manager->getCurrentMusic())
                music_manager->getCurrentMusic()->update(dt);
            profiler.popCpuMarker();

            profiler.pushCpuMarker("Input manager update", irr::video::SColor(255, 0, 127, 0));
            if (input_manager)
                input_manager->update(dt);
            profiler.popCpuMarker();

            profiler.pushCpuMarker("Update GUI widgets", irr::video::SColor(255, 127, 127, 0));
            GUIEngine::update(dt);
            profiler.popCpuMarker();

            profiler.pushCpuMarker("IrrDriver update", irr::video::SColor(255, 0, 0, 127));
            irr_driver->update(dt);
            profiler.popCpuMarker();
        }
        profiler.synchronizeFrame();
        profiler.popCpuMarker();
    }
}
