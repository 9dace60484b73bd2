// TutorialWorld: the tutorial.
#include "race/tutorial_world.hpp"

#include "config/user_config.hpp"
#include "input/device_manager.hpp"
#include "input/input_manager.hpp"
#include "network/network_manager.hpp"
#include "progression/unlock_manager.hpp"
#include "race/kart_choice.hpp"
#include "race/race_manager.hpp"
#include "states_screens/state_manager.hpp"
#include "utils/log.hpp"

#include <string>

TutorialWorld::TutorialWorld()
{
    m_stop_music_when_paused = false;
}

// Fills in the race manager, the active player and the kart before it starts the race; startNew
// comes last because it has to find all of these settings in place.
void TutorialWorld::startTutorial(bool from_overworld)
{
    race_manager->setNumLocalPlayers(1);
    race_manager->setMajorMode(RaceManager::MAJOR_MODE_SINGLE);
    race_manager->setMinorMode(RaceManager::MINOR_MODE_TUTORIAL);
    race_manager->setIsChallenge(false);
    race_manager->setNumKarts(1);
    race_manager->setAIKartOverride("");
    race_manager->setAISuperPower(0);
    race_manager->setTrack("tutorial");
    race_manager->setDifficulty(RaceManager::DIFFICULTY_EASY);
    race_manager->setReverseTrack(false);

    // The tutorial's one player is the current player on the first keyboard, whoever was in
    // the race before (emptied here: without a GUI nothing else does).
    DeviceManager* devices = input_manager ? input_manager->getDeviceManager() : nullptr;
    // Stays null without an input manager or a keyboard; the player is created all the same.
    InputDevice* keyboard = devices && devices->getKeyboardCount() > 0 ? devices->getKeyboard(0) : nullptr;
    PlayerProfile* profile = unlock_manager ? unlock_manager->getCurrentPlayer() : nullptr;
    StateManager::get()->resetActivePlayers();
    // After the reset this player is the first one, which is why index 0 is used for the kart and
    // the input devices below.
    StateManager::get()->createActivePlayer(profile, keyboard);

    std::string kart = UserConfigParams::m_default_kart;
    if (!KartChoice::isKnownKart(kart))
    {
        Log::warn("TutorialWorld", "Cannot find kart '%s', will revert to default.", kart.c_str());
        // Changes the player's setting itself, not just this race, so the name must be read again
        // afterwards.
        UserConfigParams::m_default_kart.revertToDefaults();
        kart = UserConfigParams::m_default_kart;
    }
    race_manager->setLocalKartInfo(0, kart);
    if (devices)
    {
        // Ties the input to the player just created, so this must follow createActivePlayer.
        devices->setAssignMode(ASSIGN_FIXED);
        devices->setOnlyPlayer(StateManager::get()->getActivePlayer(0));
    }
    StateManager::get()->enterGameState();
    // Runs after setLocalKartInfo, so that the chosen kart is already known.
    NetworkManager::setupPlayerKartInfo();
    race_manager->startNew(from_overworld);
}
