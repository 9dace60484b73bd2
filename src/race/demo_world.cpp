// DemoWorld: the race the game shows by itself after the menus stay idle.
#include "race/demo_world.hpp"

#include "config/user_config.hpp"
#include "guiengine/modaldialog.hpp"
#include "input/device_manager.hpp"
#include "input/input_manager.hpp"
#include "karts/kart_properties.hpp"
#include "karts/kart_properties_manager.hpp"
#include "network/network_manager.hpp"
#include "race/race_manager.hpp"
#include "states_screens/state_manager.hpp"
#include "tracks/track.hpp"
#include "tracks/track_manager.hpp"
#include "utils/log.hpp"

#include <cstdio>
#include <iostream>

// Counts the time the menus stay idle and, once it passes the limit, sets up and starts a normal
// race as a demo. The state is static because the counting happens while no DemoWorld exists.
// updateIdleTimeAndStartDemo() has findValidDemoTrack() clear the front of the track list, raises
// the demo flag, starts the race and moves the track to the back of the list. The flag and the
// idle time are reset by the destructor, or by the starting method itself when no world came into
// being.
bool DemoWorld::m_do_demo = false;
// 99999 s is more than 27 hours, so in practice no demo starts until a shorter limit is set.
float DemoWorld::m_max_idle_time = 99999.0f;
float DemoWorld::m_current_idle_time = 0.0f;
int DemoWorld::m_num_karts = 2;
std::vector<std::string> DemoWorld::m_demo_tracks;

namespace
{
/** Demo races need laps; a demo set up without "--demo-mode" drives two. */
int demoLaps()
{
    return ProfileWorld::m_num_laps > 0 ? ProfileWorld::m_num_laps : 2;
}

/** The kart of the demo's player slot: "pim", else the player's kart, else the first kart. */
std::string demoKart()
{
    // Without a kart manager nothing can be looked up, so the name is returned unchecked.
    if (!kart_properties_manager || kart_properties_manager->getKart("pim"))
        return "pim";
    const std::string kart = UserConfigParams::m_default_kart;
    // With no karts loaded the configured name is returned as it is, because there is no first
    // kart to fall back on.
    if (kart_properties_manager->getKart(kart) || kart_properties_manager->getNumberOfKarts() == 0)
        return kart;
    return kart_properties_manager->getKartById(0)->getIdent();
}
} // namespace

DemoWorld::DemoWorld()
{
    setProfileModeLaps(demoLaps());
    race_manager->setReverseTrack(false);
    race_manager->setMinorMode(RaceManager::MINOR_MODE_NORMAL_RACE);
    race_manager->setDifficulty(RaceManager::DIFFICULTY_HARD);
    race_manager->setNumKarts(m_num_karts);
    race_manager->setNumLocalPlayers(1);
    race_manager->setLocalKartInfo(0, UserConfigParams::m_default_kart);
}

DemoWorld::~DemoWorld()
{
    Log::info("DemoWorld", "The demo ended.");
    m_current_idle_time = 0.0f;
    m_do_demo = false;
}

void DemoWorld::enterRaceOverState()
{
    // Names WorldStatus directly to pass over the profiling race's own ending.
    WorldStatus::enterRaceOverState();
}

bool DemoWorld::isRaceOver()
{
    return race_manager->getFinishedKarts() == race_manager->getNumberOfKarts();
}

bool DemoWorld::findValidDemoTrack()
{
    if (m_demo_tracks.empty() && track_manager)
        m_demo_tracks = track_manager->getAllTrackIdentifiers();
    // Each pass either accepts the front track or removes it, so the loop ends. An accepted track
    // stays in the list for the caller to take.
    while (!m_demo_tracks.empty())
    {
        const std::string& ident = m_demo_tracks.front();
        const Track* track = track_manager ? track_manager->getTrack(ident) : nullptr;
        if (track && !track->isArena() && !track->isSoccer() && !track->isInternal())
            return true;
        if (!track)
            std::printf("Invalid demo track identifier '%s'.\n", ident.c_str());
        // The reference to the front name is invalid after this, so the message above has to come
        // first.
        m_demo_tracks.erase(m_demo_tracks.begin());
    }
    std::cout << "No valid tracks found, no demo started." << std::endl;
    return false;
}

bool DemoWorld::updateIdleTimeAndStartDemo(float dt)
{
    // An open dialog pauses the count without resetting it.
    if (GUIEngine::ModalDialog::isADialogActive())
        return false;
    m_current_idle_time += dt;
    // The limit itself is not enough: with 10 s the demo starts at the first update beyond 10. A
    // negative limit never starts one.
    if (m_max_idle_time < 0.0f || m_current_idle_time <= m_max_idle_time)
        return false;
    if (!findValidDemoTrack())
    {
        // Looked again only after another whole idle time.
        m_current_idle_time = 0.0f;
        return false;
    }
    // A copy, since the list entry is erased below while the name is still needed.
    const std::string track = m_demo_tracks.front();
    Log::info("DemoWorld", "Starting a demo race on '%s'.", track.c_str());

    StateManager* states = StateManager::get();
    states->enterGameState();
    // One local player: the first profile with the first keyboard.
    states->resetActivePlayers();
    DeviceManager* devices = input_manager ? input_manager->getDeviceManager() : nullptr;
    InputDevice* keyboard = devices && devices->getKeyboardCount() > 0 ? devices->getKeyboard(0) : nullptr;
    if (UserConfigParams::m_all_players.size() > 0)
        states->createActivePlayer(UserConfigParams::m_all_players.get(0), keyboard);
    if (devices)
        devices->setAssignMode(ASSIGN_FIXED);

    // Has to be set before startSingleRace(), which creates the world during the call.
    m_do_demo = true;
    race_manager->setNumKarts(m_num_karts);
    race_manager->setNumLocalPlayers(1);
    race_manager->setLocalKartInfo(0, demoKart());
    race_manager->setMinorMode(RaceManager::MINOR_MODE_NORMAL_RACE);
    race_manager->setDifficulty(RaceManager::DIFFICULTY_HARD);
    race_manager->setReverseTrack(false);
    NetworkManager::setupPlayerKartInfo();
    race_manager->computeRandomKartList();
    race_manager->startSingleRace(track, demoLaps(), /*from_overworld*/ false);

    // The next demo takes the next track.
    m_demo_tracks.erase(m_demo_tracks.begin());
    // {A, B, C} becomes {B, C, A}. This happens even if the start failed, so the next attempt
    // tries another track.
    m_demo_tracks.push_back(track);
    if (!World::m_world)
    {
        // The race could not start (its reason is shown in the menus): no demo this time.
        m_do_demo = false;
        m_current_idle_time = 0.0f;
        return false;
    }
    return true;
}
