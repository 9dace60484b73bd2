// CutsceneWorld: plays a cutscene track, alone or as one part of a sequence.
#include "race/cutscene_world.hpp"

#include "audio/sfx_manager.hpp"
#include "config/user_config.hpp"
#include "graphics/irr_driver.hpp"
#include "guiengine/engine.hpp"
#include "progression/game_slot.hpp"
#include "progression/unlock_manager.hpp"
#include "race/overworld.hpp"
#include "race/race_manager.hpp"
#include "states_screens/credits.hpp"
#include "states_screens/cutscene_gui.hpp"
#include "states_screens/kart_selection.hpp"
#include "states_screens/main_menu_screen.hpp"
#include "states_screens/state_manager.hpp"
#include "tracks/ipo.hpp"
#include "tracks/three_d_animation.hpp"
#include "tracks/track.hpp"
#include "tracks/track_object.hpp"
#include "tracks/track_object_manager.hpp"
#include "tracks/track_object_presentation.hpp"
#include "utils/qvr_time.hpp"

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <iostream>

namespace
{
/** The sequence the next cutscene world plays: set just before it is created (the world that
 *  asks for the next part is deleted on the way). */
std::vector<std::string> g_next_parts;

// Default source for m_real_time. It is a plain function because the member is a function pointer,
// which setRealTimeSource() can point at another clock.
double realTime()
{
    return QvrTime::getRealTime();
}
} // namespace

CutsceneWorld::CutsceneWorld()
{
    m_ident = IDENT_CUSTSCENE;
    setClockMode(CLOCK_NONE);
    m_use_highscores = false;
    m_play_start_sounds = false;
    // Takes its own copy: playSequence() or the end of another part may assign g_next_parts again,
    // while this world still has to find its own successor in m_parts.
    m_parts = g_next_parts;
    m_real_time = realTime;
}

// The camera was added to the scene manager by init(), so it has to be taken out here. Both
// pointers are tested because init() may have made no camera and the driver may already be gone.
CutsceneWorld::~CutsceneWorld()
{
    if (m_camera && irr_driver)
        irr_driver->removeCameraSceneNode(m_camera);
    m_camera = nullptr;
}

// Sets the race manager up for a world without karts and starts the first part. An empty sequence
// is ignored, since parts[0] is read below. The order matters: g_next_parts has to be filled
// before startSingleRace(), because the constructor of the new world copies it.
void CutsceneWorld::playSequence(const std::vector<std::string>& parts)
{
    if (parts.empty() || !race_manager)
        return;
    g_next_parts = parts;
    race_manager->setNumLocalPlayers(0);
    race_manager->setNumPlayers(0);
    race_manager->setNumKarts(0);
    race_manager->setAIKartList({});
    race_manager->setMajorMode(RaceManager::MAJOR_MODE_SINGLE);
    race_manager->setMinorMode(RaceManager::MINOR_MODE_CUTSCENE);
    race_manager->setReverseTrack(false);
    race_manager->startSingleRace(parts[0], 999, false);
}

// Recognises a timed condition by its prefix, including the space, and parses the rest as a
// number. "frame 50" gives CONDITION_FRAME with 50 / 25 = 2 s, while "until 100" gives
// CONDITION_UNTIL with 4 s. The output is written only for these two results, so callers must
// check the kind before using it.
CutsceneWorld::ConditionKind CutsceneWorld::readCondition(const std::string& condition, float* seconds)
{
    const char* prefixes[] = {"frame ", "until "};
    for (int k = 0; k < 2; k++)
    {
        const std::string prefix = prefixes[k];
        if (condition.compare(0, prefix.size(), prefix) != 0)
            continue;
        const std::string number = condition.substr(prefix.size());
        char* end = nullptr;
        const float frame = std::strtof(number.c_str(), &end);
        // The whole rest must be a number: nothing after the prefix, no digits, or trailing text
        // as in "frame 12x" all count as invalid.
        if (number.empty() || end == number.c_str() || *end != '\0')
            return CONDITION_INVALID;
        *seconds = frame / FRAMES_PER_SECOND;
        return k == 0 ? CONDITION_FRAME : CONDITION_UNTIL;
    }
    return CONDITION_NONE;
}

// Black fades to clear over the first 2 s and back to black over the last 2 s. For a duration of
// 12 the level is 0.5 at clock 1, 0 from 2 to 10, 0.5 at 11 and 1 at 12, which is just when
// isRaceOver() is about to turn true.
float CutsceneWorld::fadeLevel(double clock, double duration)
{
    if (clock < 2.0)
        return (float)(1.0 - clock / 2.0);
    if (clock > duration - 2.0)
        return (float)((clock - (duration - 2.0)) / 2.0);
    return 0.0f;
}

irr::core::stringw CutsceneWorld::subtitleAt(const std::vector<Subtitle>& subtitles, double clock)
{
    // Clock time becomes a frame number that starts at -1, so a subtitle from 50 to 100 shows from
    // 2.04 s (2.04 * 25 - 1 = 50) until just before 4.04 s. The end frame is excluded, so
    // adjoining ranges never overlap.
    const double frame = clock * FRAMES_PER_SECOND - 1.0;
    for (const Subtitle& s : subtitles)
        if (s.m_from <= frame && frame < s.m_to)
            return s.m_text;
    return irr::core::stringw();
}

double CutsceneWorld::durationAfterSkip(double clock, double duration)
{
    // Skipping at 10 s of 60 moves the end to 12, so fadeLevel() begins its fade-out at that
    // moment. At 59 s the end stays at 60. A second skip during the fade therefore cannot prolong
    // it.
    return duration - clock > 2.0 ? clock + 2.0 : duration;
}

void CutsceneWorld::createRaceGUI()
{
    m_race_gui = new CutsceneGUI();
}

void CutsceneWorld::init()
{
    m_second_reset = false;
    World::init();
    // Starts fully black, so nothing of the scene shows before update() sets the first level.
    if (CutsceneGUI* gui = dynamic_cast<CutsceneGUI*>(m_race_gui))
        gui->setFadeLevel(1.0f);
    if (m_track)
        m_track->startMusic();
    m_duration = -1.0;

    if (irr_driver && irr_driver->getSceneManager())
    {
        m_camera = irr_driver->addCameraSceneNode();
        if (m_camera)
        {
            m_camera->setFOV(0.61f);
            // With target and rotation bound, setRotation() also moves the camera's target.
            // update() depends on this when it derives the listener's direction from getTarget().
            m_camera->bindTargetAndRotation(true);
        }
    }

    TrackObjectManager* objects = m_track ? m_track->getTrackObjectManager() : nullptr;
    if (objects)
    {
        // Sorts the timed emitters into the three queues that triggerDue() empties, and finds the
        // duration on the way. Conditions without a known prefix are not queued.
        for (TrackObject* object : objects->getObjects())
        {
            if (auto* particles = object->getPresentation<TrackObjectPresentationParticles>())
            {
                float t = 0.0f;
                const ConditionKind kind = readCondition(particles->getTriggerCondition(), &t);
                if (kind == CONDITION_FRAME)
                    m_particles_to_trigger.emplace(t, object);
                else if (kind == CONDITION_INVALID)
                    std::fprintf(stderr, "[CutsceneWorld] Invalid condition '%s'\n",
                                 particles->getTriggerCondition().c_str());
            }
            else if (auto* sound = object->getPresentation<TrackObjectPresentationSound>())
            {
                float t = 0.0f;
                const ConditionKind kind = readCondition(sound->getTriggerCondition(), &t);
                if (kind == CONDITION_FRAME)
                    m_sounds_to_trigger.emplace(t, object);
                else if (kind == CONDITION_UNTIL)
                {
                    m_sounds_to_stop.emplace(t, object);
                    // An "until" sound has no start time of its own: it loops from here on, and
                    // the queue entry only stops it.
                    sound->triggerSound(true);
                }
                else if (kind == CONDITION_INVALID)
                    std::fprintf(stderr, "[CutsceneWorld] Invalid condition '%s'\n",
                                 sound->getTriggerCondition().c_str());
            }
            // The cutscene lasts as long as its longest animation curve: ends at 12 s and 40 s
            // give 40. Sounds and particles do not extend it. Without any curve the duration stays
            // at -1 and isRaceOver() is true at once.
            if (ThreeDAnimation* animation = object->getAnimator())
                for (const Ipo* curve : animation->getAllIpos())
                    m_duration = std::max(m_duration, (double)curve->getEndTime());
        }
    }
    if (m_duration <= 0.0)
        std::fprintf(stderr, "[CutsceneWorld] WARNING: cutscene has no duration\n");
    // Which cutscene plays and for how long (read by the window tests that wait for its end).
    if (UserConfigParams::logGUI())
        std::cout << "[CutsceneWorld] playing '" << (m_track ? m_track->getIdent() : std::string()) << "' for "
                  << m_duration << " s" << std::endl;
}

// Advances the clock in three stages: the first two frames both restart the timing with a step of
// 0, and later frames follow real time instead of the passed dt. The track is then moved by that
// step before the camera and the triggers use the result.
void CutsceneWorld::update(float dt)
{
    (void)dt;
    TrackObjectManager* objects = m_track ? m_track->getTrackObjectManager() : nullptr;
    CutsceneGUI* gui = dynamic_cast<CutsceneGUI*>(m_race_gui);
    double step = 0.0;
    bool starting = true;
    if (m_clock < 0.0001)
    {
        // First frame: everything from the start.
        if (objects)
            objects->reset();
        // Above the 0.0001 threshold, so the next frame does not count as the first again and
        // onFirePressed() starts to accept skips.
        m_clock = 0.01;
        m_time_at_start = m_real_time();
        m_second_reset = true;
        // A key before this frame was the one that started the cutscene; from now on a key skips
        // it (read by the window tests, which skip the intro).
        if (UserConfigParams::logGUI())
            std::cout << "[CutsceneWorld] first frame: a key now skips it" << std::endl;
    }
    else if (m_second_reset)
    {
        // Loading the first frame's objects can take long: the timing starts afresh here.
        m_second_reset = false;
        if (objects)
            objects->reset();
        m_time_at_start = m_real_time();
        m_clock = 0.01;
    }
    else
    {
        const double now = m_real_time() - m_time_at_start;
        // The step is the real time since the last frame. After a frame of half a second the
        // animations jump by 0.5 s and stay level with the clock that times sounds and subtitles.
        step = now - m_clock;
        m_clock = now;
        starting = false;
    }
    setTime((float)m_clock);

    if (gui)
    {
        // 0.995 is what fadeLevel() gives at clock 0.01 (1 - 0.01 / 2), so the picture does not
        // jump when the computed level takes over.
        gui->setFadeLevel(starting ? 0.995f : fadeLevel(m_clock, m_duration));
        gui->setSubtitle(m_track ? subtitleAt(m_track->getSubtitles(), m_clock) : irr::core::stringw());
    }

    World::update((float)step);
    updateTrack((float)step);

    if (objects)
    {
        // Runs after the track update, so the camera copies the position its object has now. The
        // first camera object with a scene node wins.
        for (TrackObject* object : objects->getObjects())
        {
            if (object->getType() != "cutscene_camera" || !m_camera)
                continue;
            irr::scene::ISceneNode* node =
                object->getPresentation<TrackObjectPresentationSceneNode>()
                    ? object->getPresentation<TrackObjectPresentationSceneNode>()->getNode()
                    : nullptr;
            if (!node)
                continue;
            m_camera->setPosition(node->getPosition());
            // The absolute position is only refreshed on request, and the listener below reads it
            // in this same frame.
            m_camera->updateAbsolutePosition();
            irr::core::vector3df rotation = node->getRotation();
            rotation.X += 90.0f;
            m_camera->setRotation(rotation);
            if (sfx_manager)
            {
                const Vec3 position(m_camera->getAbsolutePosition());
                const Vec3 target(m_camera->getTarget());
                sfx_manager->positionListener(position, target - position);
            }
            break;
        }
    }
    triggerDue();
}

// Each queue is ordered by time, so looking at its front is enough, and the loops catch up on
// everything a long frame passed over. Erasing an entry makes it fire once. Entries with equal
// times are kept side by side by the multimap.
void CutsceneWorld::triggerDue()
{
    while (!m_sounds_to_trigger.empty() && m_sounds_to_trigger.begin()->first <= m_clock)
    {
        if (auto* sound = m_sounds_to_trigger.begin()->second->getPresentation<TrackObjectPresentationSound>())
            sound->triggerSound(false);
        m_sounds_to_trigger.erase(m_sounds_to_trigger.begin());
    }
    while (!m_particles_to_trigger.empty() && m_particles_to_trigger.begin()->first <= m_clock)
    {
        if (auto* p = m_particles_to_trigger.begin()->second->getPresentation<TrackObjectPresentationParticles>())
            p->triggerParticles();
        m_particles_to_trigger.erase(m_particles_to_trigger.begin());
    }
    while (!m_sounds_to_stop.empty() && m_sounds_to_stop.begin()->first <= m_clock)
    {
        if (auto* sound = m_sounds_to_stop.begin()->second->getPresentation<TrackObjectPresentationSound>())
            sound->stopSound();
        m_sounds_to_stop.erase(m_sounds_to_stop.begin());
    }
}

bool CutsceneWorld::isRaceOver()
{
    return m_clock > m_duration;
}

void CutsceneWorld::onFirePressed(Controller* /*controller*/)
{
    // The key press that started the cutscene from a menu reaches it before its first frame:
    // it is not a skip.
    if (m_clock < 0.0001)
        return;
    // A skip only brings the end nearer. The world keeps updating through the fade until
    // isRaceOver() sees the clock pass the new duration.
    m_duration = durationAfterSkip(m_clock, m_duration);
    m_aborted = true;
}

void CutsceneWorld::escapePressed()
{
    onFirePressed(nullptr);
}

void CutsceneWorld::enterRaceOverState()
{
    // Everything needed afterwards is copied first: leaving the race deletes this world, and
    // every branch returns at once after that.
    const std::vector<std::string> parts = m_parts;
    const std::string track = race_manager->getTrackName();
    const bool aborted = m_aborted;
    const bool gui = GUIEngine::getGUIEnv() != nullptr;

    // The place in the sequence is found by track name, so a name should occur only once in it. A
    // skip drops all remaining parts: skipping "introcutscene" goes straight to what follows the
    // intro, without "introcutscene2".
    const auto current = std::find(parts.begin(), parts.end(), track);
    if (current != parts.end() && !aborted && current + 1 != parts.end())
    {
        const std::string next = *(current + 1);
        // Set again before the next start, as the new world's constructor reads it and setParts()
        // may have changed this world's sequence.
        g_next_parts = parts;
        race_manager->exitRace(true);
        race_manager->startSingleRace(next, 999, false);
        return;
    }
    if (parts.size() == 1 && parts[0] == "endcutscene")
    {
        race_manager->exitRace(true);
        if (gui)
        {
            // The end of the story: the credits play with the victory music, not the title's.
            CreditsScreen* credits = CreditsScreen::getInstance();
            credits->m_is_victory_music = true;
            // The credits lie on top of the main menu, and the null pointer ends the list.
            GUIEngine::Screen* stack[] = {MainMenuScreen::getInstance(), credits, nullptr};
            StateManager::get()->resetAndSetStack(stack);
        }
        return;
    }
    if (track != "introcutscene" && track != "introcutscene2")
    {
        race_manager->exitRace(true);
        if (gui)
        {
            StateManager::get()->resetAndGoToScreen(MainMenuScreen::getInstance());
            OverWorld::enterOverWorld();
        }
        return;
    }
    // The intro of a new story: its player chooses a kart, then the overworld follows.
    GameSlot* slot = unlock_manager ? unlock_manager->getCurrentGameSlot() : nullptr;
    // The slot belongs to the unlock manager, not to this world, so the pointer stays usable after
    // the race is left.
    race_manager->exitRace(true);
    if (!gui)
        return;
    StateManager::get()->resetAndGoToScreen(MainMenuScreen::getInstance());
    if (slot && slot->isFirstTime())
    {
        // Cleared and saved before the kart selection opens, so the story no longer counts as new
        // even if the player leaves that screen. Without a slot, or with a story already begun,
        // the overworld follows directly.
        slot->setFirstTime(false);
        unlock_manager->save();
        KartSelectionScreen* karts = KartSelectionScreen::getInstance();
        karts->setMultiplayer(false);
        karts->setFromOverworld(true);
        StateManager::get()->pushScreen(karts);
        return;
    }
    OverWorld::enterOverWorld();
}
