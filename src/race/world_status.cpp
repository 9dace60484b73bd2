// WorldStatus: the race's phase machine and its clock.
#include "race/world_status.hpp"

#include "audio/music_manager.hpp"
#include "audio/sfx_base.hpp"
#include "audio/sfx_manager.hpp"
#include "config/qvr_config.hpp"
#include "config/user_config.hpp"
#include "graphics/irr_driver.hpp"
#include "network/network_manager.hpp"
#include "race/race_manager.hpp"

namespace
{
// Steps a race from the track intro through the start sequence to the results, and runs the race
// clock beside it. reset() chooses the first phase; update() then advances the phase machine, and
// a phase that returns early there leaves the clock untouched for that frame. One phase timer runs
// from ready through the music phase without being cleared, so the limits there add up. pause()
// and unpause() swap the phase and stop or restart Irrlicht's virtual timer.
irr::ITimer* virtualTimer()
{
    return irr_driver && irr_driver->getDevice() ? irr_driver->getDevice()->getTimer() : nullptr;
}
void startTimer()
{
    // Irrlicht counts stops against starts, so the isStopped() checks here and in pause() keep the
    // two in balance.
    if (irr::ITimer* timer = virtualTimer())
        if (timer->isStopped())
            timer->start();
}
} // namespace

WorldStatus::WorldStatus()
{
    setClockMode(CLOCK_STOPWATCH);
    if (sfx_manager)
    {
        m_pre_start_sfx = sfx_manager->createSoundSource("pre_start_race", true);
        m_start_sfx = sfx_manager->createSoundSource("start_race", true);
        m_track_intro_sfx = sfx_manager->createSoundSource("track_intro", true);
    }
    if (music_manager)
        music_manager->stopMusic();
    m_play_start_sounds = true;
    startTimer();
}

WorldStatus::~WorldStatus()
{
    if (sfx_manager)
    {
        sfx_manager->deleteSFX(m_pre_start_sfx);
        sfx_manager->deleteSFX(m_start_sfx);
        sfx_manager->deleteSFX(m_track_intro_sfx);
    }
    // A world can be destroyed while paused; without this the timer would stay stopped.
    startTimer();
}

void WorldStatus::play(SFXBase* sfx)
{
    if (sfx)
        sfx->play();
}

void WorldStatus::reset()
{
    // The clock mode is kept but the time is not, so a countdown needs its start time set again
    // afterwards.
    m_time = 0.0;
    m_phase_timer = 0.0f;
    m_previous_phase = PHASE_UNDEFINED;
    m_phase = UserConfigParams::m_race_now ? PHASE_RACE : PHASE_SETUP;
    if (m_track_intro_sfx)
        m_track_intro_sfx->stop();
    startTimer();
}

void WorldStatus::setClockMode(ClockType mode, float initial_time)
{
    m_clock_mode = mode;
    m_time = initial_time;
}

void WorldStatus::enterRaceOverState()
{
    // A repeated call during the delay must not clear the timer, or the results would be put off
    // again.
    if (m_phase == PHASE_DELAY_FINISH || m_phase == PHASE_RESULT_DISPLAY || m_phase == PHASE_FINISH)
        return;
    m_phase = PHASE_DELAY_FINISH;
    m_phase_timer = 0.0f;
}

void WorldStatus::terminateRace()
{
    if (network_manager && network_manager->getMode() == NetworkManager::NW_SERVER)
        network_manager->sendRaceResults();
}

void WorldStatus::quickStart(float dt)
{
    // This comes on top of the dt that update() adds: with dt 0.1 the timer gains 0.7 in all.
    if (UserConfigParams::m_artist_debug_mode && numKartsForQuickStart() == 1 && race_manager &&
        race_manager->getTrackName() != "tutorial")
        m_phase_timer += 6.0f * dt;
}

void WorldStatus::update(float dt)
{
    switch (m_phase)
    {
    case PHASE_SETUP:
        m_phase_timer = 0.0f;
        m_phase = PHASE_TRACK_INTRO;
        if (m_play_start_sounds)
            play(m_track_intro_sfx);
        return;
    case PHASE_TRACK_INTRO:
    {
        m_phase_timer += dt;
        const bool intro_playing =
            m_track_intro_sfx && m_track_intro_sfx->getStatus() == SFXBase::SFX_PLAYING;
        // With sound on, a finished or absent intro sound ends the phase at once, and 3.5 seconds
        // end it even if the sound still plays. With sound off the wait is 3 seconds.
        if ((intro_playing && m_phase_timer < 3.5f) || (!UserConfigParams::m_sfx && m_phase_timer < 3.0f))
            return;
        m_phase_timer = 0.0f;
        if (m_play_start_sounds)
            play(m_pre_start_sfx);
        m_phase = PHASE_READY;
        startEngines();
        break;
    }
    case PHASE_READY:
        if (m_phase_timer > 1.0f)
        {
            if (m_play_start_sounds)
                play(m_pre_start_sfx);
            m_phase = PHASE_SET;
        }
        m_phase_timer += dt;
        quickStart(dt);
        return;
    case PHASE_SET:
        // The timer still counts from the start of ready, so set lasts about one second, not two.
        if (m_phase_timer > 2.0f)
        {
            m_phase = PHASE_GO;
            if (m_play_start_sounds)
                play(m_start_sfx);
            startTrackMusic();
            onGo();
        }
        m_phase_timer += dt;
        quickStart(dt);
        return;
    case PHASE_GO:
        if (m_phase_timer > 2.5f && music_manager && music_manager->getCurrentMusic())
            music_manager->startMusic(music_manager->getCurrentMusic(), true);
        if (m_phase_timer > 3.0f)
            m_phase = PHASE_MUSIC;
        m_phase_timer += dt;
        quickStart(dt);
        break;
    case PHASE_MUSIC:
        if (qvr_config && m_phase_timer > qvr_config->m_music_credit_time)
            m_phase = PHASE_RACE;
        m_phase_timer += dt;
        break;
    case PHASE_DELAY_FINISH:
        m_phase_timer += dt;
        if (!qvr_config || m_phase_timer > qvr_config->m_delay_finish_time)
        {
            // The phase changes before the call, so overrides of terminateRace() already see the
            // results phase and the next update does not call it again.
            m_phase = PHASE_RESULT_DISPLAY;
            terminateRace();
        }
        break;
    default:
        break;
    }

    switch (m_clock_mode)
    {
    case CLOCK_STOPWATCH:
        m_time += dt;
        break;
    case CLOCK_COUNTDOWN:
        if (m_phase == PHASE_RESULT_DISPLAY || m_phase == PHASE_FINISH)
        {
            m_time = 0.0;
            break;
        }
        m_time -= dt;
        if (m_time <= 0.0)
            countdownReachedZero();
        break;
    case CLOCK_NONE:
        break;
    }
}

void WorldStatus::pause(Phase phase)
{
    // There is one slot for the saved phase, so pause and unpause must come in pairs: a second
    // pause would save the pause phase itself.
    m_previous_phase = m_phase;
    m_phase = phase;
    if (irr::ITimer* timer = virtualTimer())
        if (!timer->isStopped())
            timer->stop();
}

void WorldStatus::unpause()
{
    m_phase = m_previous_phase;
    m_previous_phase = PHASE_UNDEFINED;
    startTimer();
}
