// OverWorld: the story mode's hub.
#include "race/overworld.hpp"

#include "audio/music_manager.hpp"
#include "config/user_config.hpp"
#include "graphics/irr_driver.hpp"
#include "guiengine/engine.hpp"
#include "input/device_manager.hpp"
#include "input/input_manager.hpp"
#include "karts/abstract_kart.hpp"
#include "karts/abstract_kart_animation.hpp"
#include "karts/kart_properties_manager.hpp"
#include "karts/rescue_animation.hpp"
#include "network/network_manager.hpp"
#include "progression/unlock_manager.hpp"
#include "race/race_manager.hpp"
#include "states_screens/dialogs/select_challenge.hpp"
#include "states_screens/kart_selection.hpp"
#include "states_screens/race_gui_overworld.hpp"
#include "states_screens/state_manager.hpp"
#include "tracks/track.hpp"
#include "utils/log.hpp"

#include <cmath>
#include <cstdio>
#include <iostream>
#include <sstream>

namespace
{
std::string place(const Vec3& xyz)
{
    std::ostringstream text;
    text << xyz.getX() << " " << xyz.getY() << " " << xyz.getZ();
    return text.str();
}
} // namespace

OverWorld::OverWorld()
{
    m_ident = IDENT_OVERWORLD;
    // The music goes on under the challenge dialog and the pause menu.
    m_stop_music_when_paused = false;
}

OverWorld::~OverWorld()
{
    // Kept in the race manager so that the next visit starts at the same place.
    if (race_manager && !m_karts.empty() && m_karts[0])
        race_manager->setOverworldPosition(m_karts[0]->getXYZ());
}

std::string OverWorld::getIdent() const
{
    return IDENT_OVERWORLD;
}

void OverWorld::enterOverWorld()
{
    if (!race_manager)
        return;
    race_manager->setNumLocalPlayers(1);
    race_manager->setMajorMode(RaceManager::MAJOR_MODE_SINGLE);
    race_manager->setMinorMode(RaceManager::MINOR_MODE_OVERWORLD);
    race_manager->setNumKarts(1);
    // No computer karts on the hub (the last challenge's may still be listed).
    race_manager->setAIKartList({});
    race_manager->setAIKartOverride("");
    race_manager->setAISuperPower(0);
    race_manager->setTrack("overworld");
    race_manager->setReverseTrack(false);
    race_manager->setDifficulty(RaceManager::DIFFICULTY_HARD);

    // The hub is driven with the first keyboard by the current player.
    DeviceManager* devices = input_manager ? input_manager->getDeviceManager() : nullptr;
    InputDevice* keyboard = devices && devices->getKeyboardCount() > 0 ? devices->getKeyboard(0) : nullptr;
    PlayerProfile* profile = unlock_manager ? unlock_manager->getCurrentPlayer() : nullptr;
    StateManager::get()->resetActivePlayers();
    StateManager::get()->createActivePlayer(profile, keyboard);

    const std::string kart = UserConfigParams::m_default_kart;
    if (kart_properties_manager == nullptr || kart_properties_manager->getKart(kart) == nullptr)
    {
        Log::warn("overworld", "cannot find kart '%s', will revert to default\n", kart.c_str());
        UserConfigParams::m_default_kart.revertToDefaults();
    }
    race_manager->setLocalKartInfo(0, UserConfigParams::m_default_kart);

    if (devices)
    {
        devices->setAssignMode(ASSIGN_FIXED);
        devices->setOnlyPlayer(StateManager::get()->getActivePlayer(0));
    }
    StateManager::get()->enterGameState();
    NetworkManager::setupPlayerKartInfo();
    race_manager->startNew(false);

    OverWorld* world = dynamic_cast<OverWorld*>(World::m_world);
    if (!world)
        return; // the hub could not start; the race manager reported why
    const bool returning = race_manager->hasOverworldPosition();
    if (returning)
        world->moveKartNear(race_manager->getOverworldPosition());
    // Where the kart starts, and the spot it left from on the last visit (read by the window
    // tests that come back from a challenge).
    if (UserConfigParams::logGUI() && world->getNumKarts() > 0)
        std::cout << "[OverWorld] entered: kart 0 at " << place(world->getKart(0)->getXYZ())
                  << (returning ? " (left at " + place(race_manager->getOverworldPosition()) + ")" : " (first visit)")
                  << std::endl;
    if (irr_driver)
        irr_driver->showPointer();
}

void OverWorld::moveKartNear(const Vec3& xyz)
{
    if (m_karts.empty() || !m_karts[0])
        return;
    AbstractKart* kart = m_karts[0];
    kart->setXYZ(xyz);
    moveKartAfterRescue(kart);
}

void OverWorld::createRaceGUI()
{
    m_race_gui = new RaceGUIOverworld();
}

void OverWorld::update(float dt)
{
    // No start sequence: the hub is driven at once, with its music.
    if (getPhase() < PHASE_GO)
    {
        setPhase(PHASE_RACE);
        // The phase machine starts the music in the go phase, which the hub skips: its music
        // starts here, at once.
        if (m_track)
            m_track->startMusic();
        if (music_manager && music_manager->getCurrentMusic() && UserConfigParams::m_music)
            music_manager->startMusic(music_manager->getCurrentMusic(), true);
        if (!m_karts.empty())
            m_karts[0]->startEngineSFX();
    }
    World::update(dt);
    updateTrack(dt);
    // Unlimited nitro on the hub.
    for (AbstractKart* kart : m_karts)
        kart->setEnergy(100.0f);

    if (m_return_to_garage)
    {
        m_return_to_garage = false;
        delayedSelfDestruct();
        race_manager->exitRace(false);
        if (GUIEngine::getGUIEnv())
        {
            KartSelectionScreen* karts = KartSelectionScreen::getInstance();
            karts->setMultiplayer(false);
            karts->setFromOverworld(true);
            StateManager::get()->resetAndGoToScreen(karts);
        }
    }
}

std::vector<const OverworldChallenge*> OverWorld::challengesInReach(const std::vector<OverworldChallenge>& list,
                                                                     const Vec3& kart_xyz)
{
    std::vector<const OverworldChallenge*> result;
    for (const OverworldChallenge& c : list)
    {
        // An entry behind a force field that is still up cannot be started.
        if (c.m_force_field_set && c.m_force_field.m_is_locked)
            continue;
        const float dx = kart_xyz.getX() - c.m_position.X;
        const float dz = kart_xyz.getZ() - c.m_position.Z;
        if (dx * dx + dz * dz < CHALLENGE_REACH_SQ)
            result.push_back(&c);
    }
    return result;
}

float OverWorld::headingTowards(const Vec3& from, const Vec3& to)
{
    return std::atan2(to.getX() - from.getX(), to.getZ() - from.getZ());
}

void OverWorld::onFirePressed(Controller* /*controller*/)
{
    if (m_karts.empty() || !m_track)
        return;
    AbstractKart* kart = m_karts[0];
    if (dynamic_cast<RescueAnimation*>(kart->getKartAnimation()))
        return;
    const std::vector<const OverworldChallenge*> near = challengesInReach(m_track->getChallengeList(), kart->getXYZ());
    if (UserConfigParams::logGUI())
        std::cout << "[OverWorld] fire at " << place(kart->getXYZ()) << ": "
                  << (near.empty() ? std::string("no challenge in reach") : "'" + near.front()->m_challenge_id + "'")
                  << std::endl;
    // One dialog at a time: the first entry in the track's order (entries never overlap on the
    // shipped hub).
    if (near.empty())
        return;
    const OverworldChallenge* c = near.front();
    if (c->m_challenge_id == "tutorial")
    {
        scheduleTutorial();
        return;
    }
    race_manager->setOverworldPosition(kart->getXYZ());
    // The dialog belongs to the GUI engine once opened.
    if (GUIEngine::getGUIEnv())
        new SelectChallengeDialog(0.8f, 0.8f, c->m_challenge_id);
}

const OverworldChallenge* OverWorld::challengeAt(const std::vector<OverworldChallenge>& list,
                                                 const std::function<Vec3(const Vec3&)>& to_map, int map_left,
                                                 int map_bottom, int icon_size, const OverworldChallenge* hovered,
                                                 int x, int y)
{
    const OverworldChallenge* found = nullptr;
    for (const OverworldChallenge& c : list)
    {
        if (c.m_challenge_id == "tutorial")
            continue;
        const Vec3 at = to_map(Vec3(c.m_position));
        const irr::core::recti rect =
            RaceGUIOverworld::iconRect(map_left, map_bottom, at.getX(), at.getY(), icon_size, &c == hovered);
        if (rect.isPointInside(irr::core::vector2di(x, y)))
            found = &c;
    }
    return found;
}

void OverWorld::moveKartToChallenge(const OverworldChallenge& challenge)
{
    if (m_karts.empty() || !m_karts[0])
        return;
    AbstractKart* kart = m_karts[0];
    const Vec3 target(challenge.m_position);
    kart->setXYZ(target);
    const int index = getRescuePositionIndex(kart);
    if (index < 0)
        return;
    btTransform t = getRescueTransform((unsigned int)index);
    const Vec3 start(t.getOrigin());
    t.setRotation(btQuaternion(btVector3(0, 1, 0), headingTowards(start, target)));
    moveKartTo(kart, t);
}

void OverWorld::onMouseClick(int x, int y)
{
    RaceGUIOverworld* gui = dynamic_cast<RaceGUIOverworld*>(m_race_gui);
    if (!gui || !m_track || m_karts.empty())
        return;
    // The icon is looked up at the click itself: the display's hover follows the pointer only
    // from frame to frame, and a click that comes with no motion before it (the pointer already
    // there, or put there by another program) must still find its icon.
    const Track* track = m_track;
    const auto to_map = [track](const Vec3& xyz) {
        Vec3 at;
        track->mapPoint2MiniMap(xyz, &at);
        return at;
    };
    const OverworldChallenge* challenge =
        challengeAt(m_track->getChallengeList(), to_map, gui->getMapLeft(), gui->getLayout().map_bottom,
                    gui->getLayout().marker_challenge_size, gui->getHoveredChallenge(), x, y);
    if (!challenge)
    {
        if (UserConfigParams::logGUI())
            std::cout << "[OverWorld] click at " << x << " " << y << ": no challenge under the mouse" << std::endl;
        return;
    }
    moveKartToChallenge(*challenge);
    if (UserConfigParams::logGUI())
        std::cout << "[OverWorld] click at " << x << " " << y << ": kart 0 moved to '" << challenge->m_challenge_id
                  << "', now at " << place(m_karts[0]->getXYZ()) << std::endl;
}
