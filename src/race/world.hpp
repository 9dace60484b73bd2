// World: the running race (not built yet: the current-world pointer, its track, physics and karts).
#pragma once

#include "race/world_status.hpp"

#include <irrlicht.h>

#include <string>
#include <vector>

class AbstractKart;
class Controller;
class Physics;
class RaceGUIBase;
class Track;

/** The race that is running; `m_world` is null in the menus.
 *  Not built yet: the constructor makes the object the running world and the destructor ends
 *  that, deleting every camera of `Camera::m_all_cameras`; the track, the physics and the karts
 *  are set by the code that builds the race, which also owns them for now. */
class World : public WorldStatus
{
public:
    /** The running world, or null. */
    static World* m_world;

    World();
    ~World() override;

    /** The identifier of the race mode; a cutscene is "CUTSCENE". */
    virtual std::string getIdent() const { return m_ident; }
    /** Asks the world to leave the race at its next update. */
    void scheduleExitRace() { m_schedule_exit_race = true; }
    bool isExitRaceScheduled() const { return m_schedule_exit_race; }
    /** The colour the frame is cleared to behind the scene; a track with a plain sky colour
     *  sets its own. */
    const irr::video::SColor& getClearColor() const { return m_clear_color; }
    void setClearColor(const irr::video::SColor& color) { m_clear_color = color; }
    /** The race display, or null while there is none. */
    RaceGUIBase* getRaceGUI() const { return m_race_gui; }

    /** The track of this race. */
    Track* getTrack() const { return m_track; }
    /** The physics of this race (none before the race has created it). */
    Physics* getPhysics() const { return m_physics; }
    unsigned int getNumKarts() const { return (unsigned int)m_karts.size(); }
    /** The kart with the given world id; the id must be below getNumKarts(). */
    AbstractKart* getKart(unsigned int world_kart_id) const { return m_karts[world_kart_id]; }
    /** The kart of local player `player`, or null when there is no such player. */
    AbstractKart* getPlayerKart(unsigned int player) const
    {
        return player < m_player_karts.size() ? m_player_karts[player] : nullptr;
    }

    /** The world's reaction to fire; the return and space keys pass null when the race has no
     *  player karts (a cutscene waits for it). */
    virtual void onFirePressed(Controller* /*controller*/) {}
    /** The kart crossed the lap line; the lap-race world counts the lap, other worlds do nothing. */
    virtual void newLap(unsigned int /*kart_index*/) {}
    /** Whether the race mode uses the driveline's check-line requirements. */
    virtual bool useChecklineRequirements() const { return false; }
    /** Whether bonus boxes ("item" elements of the scene) are placed in this race. */
    virtual bool haveBonusBoxes() const { return true; }

protected:
    Track* m_track = nullptr;
    Physics* m_physics = nullptr;
    std::vector<AbstractKart*> m_karts;
    /** The karts of the local players in player order (they are also in m_karts). */
    std::vector<AbstractKart*> m_player_karts;
    std::string m_ident = "STANDARD";
    bool m_schedule_exit_race = false;
    RaceGUIBase* m_race_gui = nullptr;
    irr::video::SColor m_clear_color{255, 100, 101, 140};
};
