// StateManager: the game's screens and local players on top of the GUI's state manager.
#pragma once

#include "guiengine/abstract_state_manager.hpp"
#include "utils/ptr_vector.hpp"

class AbstractKart;
class InputDevice;
class PlayerProfile;

/** The game's one state manager: the active players and what escape, a change of the game state,
 *  a new top screen and an emptied screen stack mean in this game. */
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
        /** Another profile for this player (kart selection lets a player switch profiles). */
        void setPlayerProfile(PlayerProfile* profile) { m_profile = profile; }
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
    /** Deletes the single state manager (shut-down); the next get() makes a new one. */
    static void deallocate();

    /** Whether the frame rate is held low: never in a race, else as the current screen asks
     *  (with no screen shown, nothing animates and it is held low). */
    bool throttleFPS() const;

    /** Adds a local player with a profile and a device; returns its index (its id). */
    int createActivePlayer(PlayerProfile* profile, InputDevice* device);
    /** The active player with this index, or null (an index out of range is reported). */
    ActivePlayer* getActivePlayer(int index);
    /** The profile of the active player with this index, or null (an index out of range is
     *  reported). */
    PlayerProfile* getActivePlayerProfile(int index);
    int activePlayerCount() const { return (int)m_active_players.size(); }
    /** Deletes the player with this index (its device is detached); the players behind it move
     *  down one place and get their new index as id. An index out of range is reported and
     *  changes nothing. */
    void removeActivePlayer(int index);
    /** Removes every active player (their devices are detached). */
    void resetActivePlayers();
    /** Gives every player its index as id. */
    void updateActivePlayerIDs();

    /** The input, the mouse pointer, the sound listener and the music follow the game state: the
     *  karts' bindings in a race, else the menus'. */
    void onGameStateChange(GUIEngine::GameState new_state) override;

    /** Leaves a sensing input mode for the menu mode (closing the press-a-key dialog), else lets
     *  the open dialog react, else pauses a race, else goes back one screen. */
    void escapePressed() override;
    /** The last screen was popped: the GUI goes and the main loop stops. */
    void onStackEmptied() override;
    /** Plays the music of the screen that came on top. */
    void onTopMostScreenChanged() override;

private:
    PtrVector<ActivePlayer, OWNING> m_active_players;
};
