// World: the running race: track, karts, physics, the frame's race work, pausing, the end of the race.
#include "race/world.hpp"

#include "items/powerup_manager.hpp"
#include "items/projectile_manager.hpp"

#include "audio/music_information.hpp"
#include "audio/music_manager.hpp"
#include "audio/sfx_manager.hpp"
#include "config/player_profile.hpp"
#include "config/user_config.hpp"
#include "graphics/camera.hpp"
#include "graphics/irr_driver.hpp"
#include "input/device_manager.hpp"
#include "input/input_manager.hpp"
#include "items/powerup_manager.hpp"
#include "karts/abstract_kart.hpp"
#include "karts/abstract_kart_animation.hpp"
#include "karts/controllers/controller.hpp"
#include "karts/controllers/player_controller.hpp"
#include "karts/kart_motion_state.hpp"
#include "karts/kart_properties_manager.hpp"
#include "network/network_kart.hpp"
#include "network/network_manager.hpp"
#include "network/race_state.hpp"
#include "physics/physics.hpp"
#include "physics/qvr_dynamics_world.hpp"
#include "physics/triangle_mesh.hpp"
#include "progression/game_slot.hpp"
#include "progression/highscore_manager.hpp"
#include "progression/unlock_manager.hpp"
#include "race/history.hpp"
#include "race/kart_choice.hpp"
#include "race/kart_factory.hpp"
#include "race/overworld.hpp"
#include "race/replay_play.hpp"
#include "race/replay_recorder.hpp"
#include "race/tutorial_world.hpp"
#include "states_screens/dialogs/race_paused_dialog.hpp"
#include "states_screens/main_menu_screen.hpp"
#include "guiengine/engine.hpp"
#include "states_screens/race_gui.hpp"
#include "states_screens/race_result_gui.hpp"
#include "states_screens/state_manager.hpp"
#include "tracks/track.hpp"
#include "tracks/track_manager.hpp"
#include "utils/log.hpp"
#include "utils/profiler.hpp"
#include "utils/string_utils.hpp"
#include "utils/translation.hpp"

#include <algorithm>
#include <BulletDynamics/Dynamics/btRigidBody.h>

#include <cmath>
#include <cstdio>
#include <stdexcept>

World* World::m_world = nullptr;

namespace
{
irr::core::stringw translated(const char* text)
{
    if (!translations)
        return irr::core::stringw(text);
    return irr::core::stringw(translations->fribidize(translations->w_gettext(text)));
}
} // namespace

World::World()
{
    // Worlds made outside the race manager (tools, tests) are the running world at once.
    m_world = this;
    setClockMode(CLOCK_STOPWATCH, 0.0f);
}

World::~World()
{
    if (m_owns_race && ReplayPlay::m_replay_play)
    {
        // The ghosts end with the race; the next race loads its own.
        delete ReplayPlay::m_replay_play;
        ReplayPlay::m_replay_play = new ReplayPlay();
    }
    if (m_owns_race)
    {
        if (m_track)
            m_track->cleanup();
        // With the result screen shown, m_race_gui is the screen (the GUI engine's, not ours):
        // the saved display is ours.
        if (!dynamic_cast<RaceResultGUI*>(m_race_gui))
            delete m_race_gui;
        delete m_saved_race_gui;
        m_saved_race_gui = nullptr;
        m_race_gui = nullptr;
        delete race_state;
        race_state = nullptr;
        // The local players forget the karts they drove: a key still held while the next race
        // loads is handed to the player's kart, which must not be this race's freed one.
        StateManager* states = StateManager::get();
        for (int i = 0; i < states->activePlayerCount(); i++)
        {
            StateManager::ActivePlayer* player = states->getActivePlayer(i);
            if (player && std::find(m_karts.begin(), m_karts.end(), player->getKart()) != m_karts.end())
                player->setKart(nullptr);
        }
        for (AbstractKart* kart : m_karts)
            delete kart;
        m_karts.clear();
        m_player_karts.clear();
    }
    // The cameras of the race end with it.
    for (Camera* camera : Camera::m_all_cameras)
        delete camera;
    Camera::m_all_cameras.clear();
    if (m_owns_race)
    {
        // Projectiles still flying belong to this race: a plunger's band would otherwise ask its
        // deleted kart where it is in the next race's first frame. Their bodies leave the physics
        // world, so they go before it.
        if (projectile_manager)
            projectile_manager->cleanup();
        delete m_physics;
        m_physics = nullptr;
        if (music_manager)
            music_manager->stopMusic();
    }
    if (m_world == this)
        m_world = nullptr;
}

void World::init()
{
    m_owns_race = true;
    delete race_state;
    race_state = new RaceState(race_manager->getNumberOfKarts());
    m_faster_music_active = false;
    m_eliminated_karts = 0;
    m_eliminated_players = 0;
    m_num_players = 0;
    createRaceGUI();

    const std::string& track_name = race_manager->getTrackName();
    m_track = track_manager ? track_manager->getTrack(track_name) : nullptr;
    if (!m_track)
        throw std::runtime_error("Track '" + track_name + "' not found.\n");
    m_physics = new Physics();
    try
    {
        m_track->loadTrackModel(race_manager->getReverseTrack(), 0);
    }
    catch (...)
    {
        // The track restores what it changed itself; nothing of it is to be cleaned up here.
        m_track = nullptr;
        throw;
    }

    const unsigned int num_karts = race_manager->getNumberOfKarts();
    if (num_karts > m_track->getNumberOfStartPositions())
        throw std::runtime_error("Track '" + track_name + "' has " +
                                 std::to_string(m_track->getNumberOfStartPositions()) + " start positions, " +
                                 std::to_string(num_karts) + " karts need one each.");
    for (unsigned int i = 0; i < num_karts; i++)
    {
        // A replayed history drives the karts it recorded.
        const bool replayed = history && history->replayHistory() && i < history->getKartIdent().size();
        AbstractKart* kart =
            createKart(replayed ? history->getKartIdent()[i] : race_manager->getKartIdent(i), (int)i, race_manager->getKartLocalPlayerId(i),
                       race_manager->getKartGlobalPlayerId(i), race_manager->getKartType(i));
        m_karts.push_back(kart);
        if (irr_driver)
            irr_driver->stopLoadingIfClosed("the karts");
        if (kart->getController() && kart->getController()->isPlayerController())
            m_player_karts.push_back(kart);
        if (kart->getNode())
            m_track->adjustForFog(kart->getNode());
    }
    if (m_race_gui)
        m_race_gui->init();
    if (ReplayPlay::m_replay_play && !ReplayPlay::m_replay_play->Load())
    {
        // No usable ghost for this track: the race runs without one.
        delete ReplayPlay::m_replay_play;
        ReplayPlay::m_replay_play = nullptr;
    }
    if (network_manager)
        network_manager->worldLoaded();
    // Bonus boxes draw their powerups from lists made for this number of karts.
    if (powerup_manager)
        powerup_manager->updateWeightsForRace(num_karts);
}

AbstractKart* World::createKart(const std::string& kart_ident, int index, int local_player_id,
                                int global_player_id, RaceManager::KartType type)
{
    (void)global_player_id;
    if (index < 0 || (unsigned int)index >= m_track->getNumberOfStartPositions())
    {
        std::fprintf(stderr, "No start position for kart %i\n", index);
        throw std::runtime_error("No start position for kart " + std::to_string(index));
    }
    const btTransform& start = m_track->getStartTransform((unsigned int)index);
    // A player on another machine of a LAN race drives through the controls received for it.
    AbstractKart* kart = type == RaceManager::KT_NETWORK_PLAYER
                             ? new NetworkKart(kart_ident, (unsigned int)index, index + 1, start, global_player_id)
                             : KartFactory::createKart(kart_ident, (unsigned int)index, index + 1, start);
    kart->init(race_manager->getKartType((unsigned int)index));
    Controller* controller = nullptr;
    switch (type)
    {
    case RaceManager::KT_PLAYER:
        controller = KartFactory::createPlayerController(kart, local_player_id);
        m_num_players++;
        break;
    case RaceManager::KT_AI:
        controller = KartFactory::createAIController(kart);
        break;
    case RaceManager::KT_NETWORK_PLAYER:
        controller = new NetworkController(kart);
        break;
    default:
        break;
    }
    if (controller)
        kart->setController(controller);
    return kart;
}

void World::createRaceGUI()
{
    m_race_gui = new RaceGUI();
}

void World::reset()
{
    if (dynamic_cast<RaceResultGUI*>(m_race_gui))
    {
        // A restart from the result screen: the race display comes back.
        m_race_gui = m_saved_race_gui;
        m_saved_race_gui = nullptr;
    }
    m_pause_requested = false;
    m_unpause_requested = false;
    WorldStatus::reset();
    m_faster_music_active = false;
    m_eliminated_karts = 0;
    m_eliminated_players = 0;
    m_estimated_finish.clear();
    m_highscore_rank = -1;
    m_highscore_time = -1;
    m_highscore_kart.clear();
    m_highscore_player.clear();
    // No rubber ball handed out yet in this race: the first may come at once.
    if (powerup_manager)
        powerup_manager->setBallCollectTime(-100.0f);

    for (AbstractKart* kart : m_karts)
        kart->reset();
    for (Camera* camera : Camera::m_all_cameras)
        camera->reset();
    if (ReplayPlay::m_replay_play)
        ReplayPlay::m_replay_play->reset();
    resetAllKarts();
    if (m_track)
        m_track->reset();
    if (m_race_gui)
        m_race_gui->reset();
    if (music_manager)
        music_manager->stopMusic();
    if (sfx_manager)
        sfx_manager->resumeAll();
    // A restarted race starts without the projectiles of the race before.
    if (projectile_manager)
        projectile_manager->cleanup();
    if (race_manager)
        race_manager->reset();
    if (history && !history->replayHistory())
        history->initRecording();
    if (ReplayRecorder::m_replay_recorder)
        ReplayRecorder::m_replay_recorder->init();
    if (irr_driver)
        irr_driver->reset();
}

void World::noGroundForKart(unsigned int kart_id)
{
    const std::string track = m_track ? m_track->getIdent() : std::string();
    Log::error("World", "No valid starting position for kart %u on track %s.", kart_id, track.c_str());
    if (!UserConfigParams::m_artist_debug_mode)
    {
        // A broken track: the race cannot start (the race manager reports it and goes back).
        char message[256];
        std::snprintf(message, sizeof(message), "No valid starting position for kart %u on track %s.",
                      kart_id, track.c_str());
        throw std::runtime_error(message);
    }
    Log::warn("World", "Activating fly mode.");
    m_karts[kart_id]->flyUp();
}

void World::resetAllKarts()
{
    if (!m_physics || !m_physics->getDynamicsWorld() || !m_track)
        return;
    m_physics->getDynamicsWorld()->resetLocalTime();

    if (UserConfigParams::m_track_debug)
    {
        // Shows invalid rescue positions: every kart visits each of them.
        for (AbstractKart* kart : m_karts)
        {
            for (unsigned int rescue = 0; rescue < getNumberOfRescuePositions(); rescue++)
            {
                if (!moveKartTo(kart, getRescueTransform(rescue)))
                    Log::error("World", "Can not move kart %s to rescue position %u.",
                               kart->getIdent().c_str(), rescue);
            }
            kart->reset();
        }
    }
    m_pause_requested = false;
    m_unpause_requested = false;

    for (unsigned int i = 0; i < m_karts.size(); i++)
    {
        AbstractKart* kart = m_karts[i];
        btTransform raised = kart->getTrans();
        raised.setOrigin(raised.getOrigin() + btVector3(0, 0.5f * kart->getKartHeight(), 0));
        kart->setTrans(raised);
        if (kart->getMotionState())
            kart->getMotionState()->setWorldTransform(raised);
        if (!m_track->findGround(kart))
            noGroundForKart(i);
    }

    const float step = 1.0f / 60.0f;
    for (int i = 0; i < 60; i++)
        m_physics->update(step);

    // Settling: step until every kart rests (or flies), a bounded number of steps.
    const int max_steps = (int)(MAX_SETTLE_TIME / step);
    int steps = 0;
    bool all_settled = false;
    while (!all_settled && steps < max_steps)
    {
        m_physics->update(step);
        steps++;
        all_settled = true;
        for (unsigned int i = 0; i < m_karts.size(); i++)
        {
            AbstractKart* kart = m_karts[i];
            if (kart->isInRest() || !kart->getBody())
                continue;
            btTransform body_trans;
            if (kart->getMotionState())
                kart->getMotionState()->getWorldTransform(body_trans);
            else
                body_trans = kart->getBody()->getWorldTransform();
            const btVector3 from = body_trans.getOrigin();
            const btVector3 to = from + btVector3(0, -10000.0f, 0);
            btVector3 hit;
            const Material* material = nullptr;
            const TriangleMesh* mesh = m_track->getTriangleMesh();
            if (mesh && mesh->castRay(from, to, &hit, &material))
            {
                all_settled = false;
                break;
            }
            noGroundForKart(i);
        }
    }
    if (!all_settled)
        Log::warn("World", "The karts did not come to rest at their start within %.0f seconds.",
                  (double)MAX_SETTLE_TIME);

    for (AbstractKart* kart : m_karts)
        if (kart->getBody())
            kart->setTrans(kart->getBody()->getWorldTransform());
    for (Camera* camera : Camera::m_all_cameras)
        camera->setInitialTransform();
}

bool World::moveKartTo(AbstractKart* kart, const btTransform& transform)
{
    btTransform pos(transform);
    pos.setOrigin(transform.getOrigin() + btVector3(0, 0.5f * kart->getKartHeight(), 0));
    kart->setTrans(pos);
    if (kart->getMotionState())
        kart->getMotionState()->setWorldTransform(pos);
    if (kart->getBody())
        kart->getBody()->setCenterOfMassTransform(pos);
    return m_track && m_track->findGround(kart);
}

void World::moveKartAfterRescue(AbstractKart* kart)
{
    const int index = getRescuePositionIndex(kart);
    if (index < 0)
        return;
    moveKartTo(kart, getRescueTransform((unsigned int)index));
}

void World::schedulePause(Phase phase)
{
    if (m_unpause_requested)
    {
        m_unpause_requested = false;
        return;
    }
    m_pause_requested = true;
    m_requested_pause_phase = phase;
}

void World::escapePressed()
{
    // The dialog belongs to the GUI engine once opened; it pauses the race itself.
    new RacePausedDialog(0.8f, 0.6f);
}

void World::scheduleUnpause()
{
    if (m_pause_requested)
    {
        m_pause_requested = false;
        return;
    }
    m_unpause_requested = true;
}

void World::pause(Phase phase)
{
    if (m_stop_music_when_paused && music_manager && music_manager->getCurrentMusic())
        music_manager->getCurrentMusic()->pauseMusic();
    if (sfx_manager)
        sfx_manager->pauseAll();
    WorldStatus::pause(phase);
}

void World::unpause()
{
    if (m_stop_music_when_paused && music_manager && music_manager->getCurrentMusic())
        music_manager->getCurrentMusic()->resumeMusic();
    if (sfx_manager)
        sfx_manager->resumeAll();
    WorldStatus::unpause();
    // Keys held while the race was paused must not stick.
    for (AbstractKart* kart : m_karts)
        if (auto* player = dynamic_cast<PlayerController*>(kart->getController()))
            player->resetInputState();
}

void World::onGo()
{
    Log::info("World", "Go!");
    KartFactory::releaseBrakes(m_karts);
}

void World::startEngines()
{
    for (AbstractKart* kart : m_karts)
        kart->startEngineSFX();
}

void World::startTrackMusic()
{
    if (m_track)
        m_track->startMusic();
}

bool World::shouldDrawTimer() const
{
    return getPhase() >= PHASE_GO && getPhase() <= PHASE_RESULT_DISPLAY && getClockMode() != CLOCK_NONE;
}

void World::getDefaultCollectibles(int* collectible_type, int* amount)
{
    *collectible_type = 0;
    *amount = 0;
}

void World::update(float dt)
{
    profiler.pushCpuMarker("World::update()", irr::video::SColor(255, 0, 127, 0));
    if (history)
        history->update(dt);
    if (ReplayRecorder::m_replay_recorder)
        ReplayRecorder::m_replay_recorder->update(dt);
    if (ReplayPlay::m_replay_play)
        ReplayPlay::m_replay_play->update(dt);
    // A replayed history runs with the frame times it recorded.
    const int replay_mode = history ? history->replayHistory() : 0;
    if (replay_mode)
        dt = history->getLastDelta();
    WorldStatus::update(dt);
    // The events of the frame before were sent (server) or have no one to go to.
    if (race_state)
        race_state->clear();
    // Replayed positions are set, not simulated; replayed controls drive through the physics.
    if (m_physics && m_physics->getDynamicsWorld() && replay_mode != 1 &&
        !(network_manager && network_manager->getMode() == NetworkManager::NW_CLIENT))
        m_physics->update(dt);
    for (AbstractKart* kart : m_karts)
        if (!kart->isEliminated())
            kart->update(dt);
    for (Camera* camera : Camera::m_all_cameras)
        camera->update(dt);
    if (projectile_manager)
        projectile_manager->update(dt);
    profiler.popCpuMarker();
}

void World::updateTrack(float dt)
{
    if (m_track)
        m_track->update(dt);
}

void World::updateWorld(float dt)
{
    if (m_pause_requested)
    {
        pause(m_requested_pause_phase);
        m_pause_requested = false;
    }
    else if (m_unpause_requested)
    {
        unpause();
        m_unpause_requested = false;
    }
    // Deleting the world (self-destruction, leaving the race) is done by updateCurrentWorld once
    // this function has returned.
    if (m_self_destruct_requested)
        return;
    if (getPhase() == PHASE_FINISH || getPhase() == PHASE_IN_GAME_MENU)
        return;
    update(dt);
    if (!(getPhase() == PHASE_FINISH ||
          (getPhase() == PHASE_IN_GAME_MENU && getPreviousPhase() == PHASE_FINISH)))
    {
        if (isRaceOver())
        {
            enterRaceOverState();
            return;
        }
    }
}

void World::updateCurrentWorld(float dt)
{
    World* world = m_world;
    if (!world)
        return;
    world->updateWorld(dt);
    if (m_world != world)
        return; // someone else ended this world during the frame
    if (world->m_self_destruct_requested)
    {
        delete world;
        m_world = nullptr;
        return;
    }
    if (!world->m_exit_race_requested)
        return;
    // The flags are copied first: the world is gone after exitRace.
    const bool tutorial = world->m_tutorial_requested;
    const bool from_overworld = race_manager->raceWasStartedFromOverworld();
    race_manager->exitRace(true);
    race_manager->setAIKartOverride("");
    // Without a GUI (a headless race) there is no menu to go back to.
    if (GUIEngine::getGUIEnv())
        StateManager::get()->resetAndGoToScreen(MainMenuScreen::getInstance());
    if (tutorial)
    {
        // The tutorial's end leads back to the overworld it was entered from.
        TutorialWorld::startTutorial(true);
    }
    else if (from_overworld)
    {
        // A challenge or the tutorial started from the story's hub goes back there, next to the
        // entry it was started from.
        OverWorld::enterOverWorld();
    }
}

void World::finishWithEstimate(AbstractKart* kart)
{
    if (!kart || kart->hasFinishedRace())
        return;
    m_estimated_finish.push_back(kart->getWorldKartId());
    kart->finishedRace(estimateFinishTimeForKart(kart));
}

bool World::hasEstimatedFinish(const AbstractKart* kart) const
{
    return kart && std::find(m_estimated_finish.begin(), m_estimated_finish.end(), kart->getWorldKartId()) !=
                       m_estimated_finish.end();
}

void World::terminateRace()
{
    m_pause_requested = false;
    m_unpause_requested = false;
    for (AbstractKart* kart : m_karts)
    {
        if (!kart->hasFinishedRace() && !kart->isEliminated())
            finishWithEstimate(kart);
    }
    m_highscore_rank = -1;
    m_highscore_time = -1;
    m_highscore_kart.clear();
    m_highscore_player.clear();
    updateHighscores(&m_highscore_rank, &m_highscore_time, &m_highscore_kart, &m_highscore_player);
    // The player's story mode learns of the result (a challenge may be solved).
    if (GameSlot* slot = unlock_manager ? unlock_manager->getCurrentGameSlot() : nullptr)
        slot->raceFinished();
    if (m_race_gui)
        m_race_gui->clearAllMessages();
    showRaceResults();
    WorldStatus::terminateRace();
}

void World::showRaceResults()
{
    // A race without menus (no GUI: tools and headless tests) keeps its own display.
    if (!GUIEngine::getGUIEnv() || dynamic_cast<RaceResultGUI*>(m_race_gui))
        return;
    RaceResultGUI* results = RaceResultGUI::getInstance();
    m_saved_race_gui = m_race_gui;
    m_race_gui = results;
    if (m_highscore_rank >= 1)
    {
        // The player whose profile made the highscore (null when none of the active players has
        // that name any more).
        StateManager::ActivePlayer* maker = nullptr;
        for (int i = 0; i < StateManager::get()->activePlayerCount() && !maker; i++)
        {
            StateManager::ActivePlayer* player = StateManager::get()->getActivePlayer(i);
            if (player && player->getProfile() &&
                Translations::wideToUtf8(player->getProfile()->getName()) == m_highscore_player)
                maker = player;
        }
        results->setHighscore(m_highscore_kart, maker, m_highscore_rank, m_highscore_time);
    }
    else
    {
        results->clearHighscores();
    }
    StateManager::get()->pushScreen(results);
}

AbstractKart* World::getLocalPlayerKart(unsigned int n) const
{
    if (n >= Camera::m_all_cameras.size())
        return nullptr;
    return Camera::m_all_cameras[n]->getKart();
}

void World::eliminateKart(int kart_id, bool notify)
{
    AbstractKart* kart = m_karts[kart_id];
    if (notify && m_race_gui)
    {
        for (Camera* camera : Camera::m_all_cameras)
        {
            if (camera->getKart() == kart)
            {
                m_race_gui->addMessage(translated("You have been eliminated!"), camera->getKart(), 2.0f,
                                       irr::video::SColor(255, 255, 0, 255), true, false);
            }
            else
            {
                // I18N: race message; %s is the name of the eliminated kart
                irr::core::stringw text = translated("'%s' has been eliminated.");
                text = StringUtils::insertValues(text, {kart->getName()});
                m_race_gui->addMessage(text, camera->getKart(), 2.0f, irr::video::SColor(255, 255, 0, 255),
                                       true, false);
            }
        }
    }
    if (kart->getController() && kart->getController()->isPlayerController())
    {
        for (Camera* camera : Camera::m_all_cameras)
            if (camera->getKart() == kart)
                camera->setMode(Camera::CM_LEADER_MODE);
        m_eliminated_players++;
    }
    kart->eliminate();
    m_eliminated_karts++;
}

Highscores* World::getHighscores() const
{
    if (!m_use_highscores || !highscore_manager || !race_manager)
        return nullptr;
    const std::string type = "HST_" + getIdent();
    const RaceManager::MinorRaceModeType mode = race_manager->getMinorMode();
    const int laps =
        mode == RaceManager::MINOR_MODE_FOLLOW_LEADER || mode == RaceManager::MINOR_MODE_3_STRIKES
            ? 9999
            : race_manager->getNumLaps();
    return highscore_manager->getHighscores(
        type, (int)race_manager->getNumberOfKarts(), race_manager->getDifficulty(),
        m_track ? m_track->getIdent() : race_manager->getTrackName(), laps, race_manager->getReverseTrack());
}

void World::updateHighscores(int* best_highscore_rank, int* best_finish_time, std::string* highscore_kart,
                             std::string* highscore_player)
{
    *best_highscore_rank = -1;
    highscore_player->clear();
    if (!m_use_highscores)
        return;
    const unsigned int num_karts = getNumKarts();
    std::vector<int> index(num_karts, 999);
    for (unsigned int i = 0; i < num_karts; i++)
    {
        const int position = m_karts[i]->getPosition();
        if (position >= 1 && position <= (int)num_karts)
            index[position - 1] = (int)i;
    }
    for (unsigned int pos = 0; pos < num_karts; pos++)
    {
        if (index[pos] == 999)
            continue;
        AbstractKart* kart = m_karts[index[pos]];
        Controller* controller = kart->getController();
        // A race cut short (a LAN peer lost, the race left early) estimates the times of the
        // karts still driving: only a time driven to the line is a highscore.
        if (!controller || !controller->isPlayerController() || !kart->hasFinishedRace() ||
            hasEstimatedFinish(kart))
            continue;
        Highscores* highscores = getHighscores();
        if (!highscores)
            return;
        // The kart's ident as the race knows it, and the player's name: an entry without either
        // could not be read back (the whole table would be lost).
        const std::string ident = race_manager && index[pos] < (int)race_manager->getKartStatus().size()
                                      ? race_manager->getKartIdent((unsigned int)index[pos])
                                      : kart->getIdent();
        irr::core::stringw player_name;
        StateManager::ActivePlayer* player = controller->getPlayer();
        if (player && player->getProfile())
            player_name = player->getProfile()->getName();
        if (player_name.empty() && race_manager)
        {
            const int local_id = race_manager->getKartLocalPlayerId((unsigned int)index[pos]);
            for (const RemoteKartInfo& info : race_manager->getPlayers())
                if (local_id >= 0 && info.getLocalPlayerId() == local_id && info.getHostId() == 0)
                    player_name = info.getPlayerName();
        }
        if (ident.empty() || player_name.empty())
            continue;
        const int rank = highscores->addData(ident, player_name, kart->getFinishTime());
        if (rank >= 1)
        {
            if (*best_highscore_rank == -1 || rank < *best_highscore_rank)
            {
                *best_highscore_rank = rank;
                *best_finish_time = (int)kart->getFinishTime();
                *highscore_kart = ident;
                *highscore_player = Translations::wideToUtf8(player_name);
            }
            highscore_manager->saveHighscores();
        }
    }
}
