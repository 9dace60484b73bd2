// Controller: what drives a kart (a local player, the computer, the end of the race, a remote machine).
#pragma once

#include "input/input.hpp"
#include "states_screens/state_manager.hpp"

#include <string>

class AbstractKart;
class Item;
class KartControl;
class Material;

/** Drives one kart: once per frame `update` decides and writes the kart's control record. The kart
 *  owns its controllers. The concrete controllers override what they need; the base's operations
 *  do nothing (and report "not a player, not remote"), so a stand-in controller stays short. */
class Controller
{
public:
    /** Stores the kart (may be null for a stand-in) and points at its control record; `player` is
     *  the local player behind the controller, null for computer drivers. */
    explicit Controller(AbstractKart* kart = nullptr, StateManager::ActivePlayer* player = nullptr);
    virtual ~Controller() = default;

    /** Back to the state of a fresh race. */
    virtual void reset() {}
    /** Decides and writes the control record. */
    virtual void update(float /*dt*/) {}
    /** The kart started a zipper boost; `play_sound` asks for feedback. */
    virtual void handleZipper(bool /*play_sound*/) {}
    /** The kart collected an item; `previous_energy` is its nitro before the pickup. */
    virtual void collectedItem(const Item& /*item*/, int /*add_info*/, float /*previous_energy*/) {}
    /** The kart hit another kart. */
    virtual void crashed(const AbstractKart* /*other*/) {}
    /** The kart hit the track (material may be null). */
    virtual void crashed(const Material* /*material*/) {}
    /** The world set the kart's race position. */
    virtual void setPosition(int /*position*/) {}
    /** Whether a local player drives (not the computer). */
    virtual bool isPlayerController() const { return false; }
    /** Whether another machine drives the kart. */
    virtual bool isNetworkController() const { return false; }
    /** True makes the kart's slipstream skip its update. */
    virtual bool disableSlipstreamBonus() const { return false; }
    virtual void setControllerName(const std::string& name) { m_controller_name = name; }
    /** One action with its strength: 0 releases, up to 32768 is fully pressed. */
    virtual void action(PlayerAction /*action*/, int /*value*/) {}
    /** The kart crossed the lap line; `lap` is its new lap count. */
    virtual void newLap(int /*lap*/) {}
    virtual void skidBonusTriggered() {}
    /** The kart finished the race at `time`. */
    virtual void finishedRace(float /*time*/) {}

    AbstractKart* getKart() const { return m_kart; }
    KartControl* getControls() { return m_controls; }
    StateManager::ActivePlayer* getPlayer() const { return m_player; }
    const std::string& getControllerName() const { return m_controller_name; }

protected:
    AbstractKart* m_kart;
    KartControl* m_controls;
    StateManager::ActivePlayer* m_player;
    std::string m_controller_name = "Controller";
};
