// StateManager: the game's screens and local players on top of the GUI's state manager (not built yet).
#pragma once

#include "guiengine/abstract_state_manager.hpp"

#include <memory>
#include <vector>

class AbstractKart;
class InputDevice;
class PlayerProfile;

/** Not built yet: the single instance, the active players and the escape key. */
class StateManager : public GUIEngine::AbstractStateManager
{
public:
    /** One local player: profile, input device, kart (null until a race) and id (0 for the
     *  master player). Holding a device attaches the device to the player. */
    class ActivePlayer
    {
    public:
        ActivePlayer(PlayerProfile* profile, InputDevice* device);
        /** Detaches the device. */
        ~ActivePlayer();
        ActivePlayer(const ActivePlayer&) = delete;
        ActivePlayer& operator=(const ActivePlayer&) = delete;

        PlayerProfile* getProfile() const { return m_profile; }
        InputDevice* getDevice() const { return m_device; }
        /** Detaches the old device and attaches the new one (null: none). */
        void setDevice(InputDevice* device);
        AbstractKart* getKart() const { return m_kart; }
        void setKart(AbstractKart* kart) { m_kart = kart; }
        int getID() const { return m_id; }
        void setID(int id) { m_id = id; }

    private:
        PlayerProfile* m_profile;
        InputDevice* m_device = nullptr;
        AbstractKart* m_kart = nullptr;
        int m_id = 0;
    };

    /** The single state manager, created on first use. */
    static StateManager* get();

    /** Not built yet beyond the input part: leaves a sensing input mode for the menu mode (a race
     *  would open the pause dialog, the menus go back one screen). */
    void escapePressed();

    // ---- the active players (not built yet: only the list the race set-up reads) ----
    /** Adds an active player for the profile and device; returns its id (its index). */
    int createActivePlayer(PlayerProfile* profile, InputDevice* device);
    /** Deletes every active player. */
    void resetActivePlayers();
    /** The active player `id`, or null. */
    ActivePlayer* getActivePlayer(int id) const;
    /** The profile of active player `id`, or null. */
    PlayerProfile* getActivePlayerProfile(int id) const;
    int activePlayerCount() const { return (int)m_active_players.size(); }
    /** Tears the menus down and begins the game state. Not built yet: sets the game state. */
    void enterGameState() { setGameState(GUIEngine::GAME); }

private:
    std::vector<std::unique_ptr<ActivePlayer>> m_active_players;
};
