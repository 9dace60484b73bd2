// World: the running race: track, karts, physics, the frame's race work, pausing, the end of the race.
#pragma once

#include "race/race_manager.hpp"
#include "race/world_status.hpp"
#include "utils/random_generator.hpp"

#include <LinearMath/btTransform.h>
#include <irrlicht.h>

#include <string>
#include <vector>

class AbstractKart;
class Controller;
class Highscores;
class Physics;
class RaceGUIBase;
class Track;

/**
 * The race that is running, reached through `m_world` (null in the menus). Every race mode
 * derives from it and fills in the rules through the virtual operations. The race manager creates
 * the world, sets `m_world`, then calls init (track, karts, physics, race display) and reset.
 *
 * The karts, the physics and the race display that init creates are owned by the world and
 * deleted with it. (Worlds that are never initialised, such as test doubles that set the track
 * and karts themselves, keep ownership of what they set.)
 *
 * The main loop drives a world through `updateCurrentWorld`: the world's own update never deletes
 * it; leaving the race (an exit request or a self-destruction) happens after the update returned.
 */
class World : public WorldStatus
{
public:
    /** The running world, or null. */
    static World* m_world;

    World();
    ~World() override;

    /** One frame of the running world (if any): its updateWorld, then an exit or deletion it asked
     *  for. The world is never deleted while one of its own functions runs. */
    static void updateCurrentWorld(float dt);

    // ---- life cycle ----
    /** Loads the race: the track, the karts (through createKart), the physics, the race display.
     *  @throws std::runtime_error when the race cannot be built (no such track, a broken track, a
     *  kart without start position or ground under it). */
    virtual void init();
    /** Puts the race to its start: phases and clock, karts settled at their start positions. */
    void reset() override;
    /** The frame's race work: phases and clock, physics, karts, cameras. */
    void update(float dt) override;
    /** The main loop's frame: pending pause or unpause, the update, the end of the race. Leaving
     *  the race it asks for is carried out by updateCurrentWorld afterwards. */
    void updateWorld(float dt);
    /** The track's own update (objects, check lines, items). */
    void updateTrack(float dt);
    /** The end of the race: unfinished karts finish with an estimated time, highscores. */
    void terminateRace() override;
    void pause(Phase phase) override;
    void unpause() override;
    /** Releases every kart's brakes. */
    void onGo() override;

    void schedulePause(Phase phase);
    void scheduleUnpause();
    /** Leaves the race at the next frame (after its update). */
    void scheduleExitRace() { m_exit_race_requested = true; }
    bool isExitRaceScheduled() const { return m_exit_race_requested; }
    /** Leaves the race and starts the tutorial. */
    void scheduleTutorial()
    {
        m_exit_race_requested = true;
        m_tutorial_requested = true;
    }
    /** Deletes the world at the next frame, before its update. */
    void delayedSelfDestruct() { m_self_destruct_requested = true; }
    bool isSelfDestructRequested() const { return m_self_destruct_requested; }

    // ---- the race mode's rules ----
    /** Creates kart `index` at start position `index` with its controller. */
    virtual AbstractKart* createKart(const std::string& kart_ident, int index, int local_player_id,
                                     int global_player_id, RaceManager::KartType type);
    /** Whether the race is over (the world then enters the delay before the results). */
    virtual bool isRaceOver() { return false; }
    virtual void createRaceGUI();
    /** The time a kart that has not finished is given when the race ends. */
    virtual float estimateFinishTimeForKart(AbstractKart* /*kart*/) { return getTime(); }
    /** Finishes a kart that has not crossed the line with its estimated time. Such a time is a
     *  guess: it ranks the kart in the results but never enters the highscores. */
    void finishWithEstimate(AbstractKart* kart);
    /** Whether the kart's finish time is an estimate (finishWithEstimate). */
    bool hasEstimatedFinish(const AbstractKart* kart) const;
    /** The identifier of the race mode ("STANDARD", "CUTSCENE", ...). */
    virtual std::string getIdent() const { return m_ident; }
    virtual unsigned int getNumberOfRescuePositions() const { return 0; }
    /** The rescue position a kart is taken to; -1 when there is none. */
    virtual int getRescuePositionIndex(AbstractKart* /*kart*/) { return -1; }
    virtual btTransform getRescueTransform(unsigned int /*index*/) const
    {
        return btTransform::getIdentity();
    }
    virtual bool raceHasLaps() { return false; }
    virtual int getKartLaps(unsigned int /*kart_index*/) const { return -1; }
    virtual void getDefaultCollectibles(int* collectible_type, int* amount);
    /** Ends the race at once (the pause menu's "end race"). */
    virtual void endRaceEarly() {}
    /** Escape reached the race: opens the pause menu (a cutscene skips to its end instead). */
    virtual void escapePressed();
    /** Whether bonus boxes ("item" elements of the scene) are placed in this race. */
    virtual bool haveBonusBoxes() const { return true; }
    virtual bool useFastMusicNearEnd() const { return true; }
    /** The kart crossed the lap line; the lap-race world counts the lap, other worlds do nothing. */
    virtual void newLap(unsigned int /*kart_index*/) {}
    virtual void kartHit(unsigned int /*kart_id*/) {}
    virtual void onMouseClick(int /*x*/, int /*y*/) {}
    virtual bool shouldDrawTimer() const;
    /** The world's reaction to fire; the return and space keys pass null when the race has no
     *  player karts (a cutscene waits for it). */
    virtual void onFirePressed(Controller* /*controller*/) {}
    /** Whether the race mode uses the driveline's check-line requirements. */
    virtual bool useChecklineRequirements() const { return false; }
    /** Places a rescued kart at the rescue position the mode chooses. */
    virtual void moveKartAfterRescue(AbstractKart* kart);

    // ---- karts ----
    /** Places a kart at a transform and drops it onto the ground; false when there is no ground. */
    bool moveKartTo(AbstractKart* kart, const btTransform& transform);
    /** Removes a kart from the race; with `notify` the players are told. */
    void eliminateKart(int kart_id, bool notify = true);
    /** The highscore table of this race, or null when the mode keeps none. */
    Highscores* getHighscores() const;
    /** Enters the finished player karts' times into the highscore table; reports the best table
     *  place reached (-1 for none) with its time (whole seconds), kart and player. */
    void updateHighscores(int* best_highscore_rank, int* best_finish_time, std::string* highscore_kart,
                          std::string* highscore_player);

    // ---- read access ----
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
    /** The n-th kart driven by a player (in world id order), or null. */
    AbstractKart* getPlayerKart(unsigned int player) const
    {
        return player < m_player_karts.size() ? m_player_karts[player] : nullptr;
    }
    /** The kart followed by camera n (local player n's kart), or null. */
    AbstractKart* getLocalPlayerKart(unsigned int n) const;
    unsigned int getNumPlayers() const { return (unsigned int)m_num_players; }
    unsigned int getCurrentNumKarts() const { return getNumKarts() - (unsigned int)m_eliminated_karts; }
    unsigned int getCurrentNumPlayers() const { return getNumPlayers() - (unsigned int)m_eliminated_players; }
    bool useHighScores() const { return m_use_highscores; }
    bool isFasterMusicActive() const { return m_faster_music_active; }
    bool stopsMusicWhenPaused() const { return m_stop_music_when_paused; }
    bool isPauseRequested() const { return m_pause_requested; }
    bool isUnpauseRequested() const { return m_unpause_requested; }
    bool isTutorialRequested() const { return m_tutorial_requested; }
    /** The best highscore place of the finished race (-1 for none) and its time, kart and player. */
    int getHighscoreRank() const { return m_highscore_rank; }
    int getHighscoreTime() const { return m_highscore_time; }
    const std::string& getHighscoreKart() const { return m_highscore_kart; }
    const std::string& getHighscorePlayer() const { return m_highscore_player; }

    /** Longest simulated time the karts are given to settle at their start positions. */
    static constexpr float MAX_SETTLE_TIME = 10.0f;

protected:
    /** Places every kart at its start and lets the physics settle.
     *  @throws std::runtime_error when a kart has no ground below its start. */
    void resetAllKarts();
    /** Reports a kart without ground under its start: throws, or in artist debug mode lets the
     *  kart fly. */
    void noGroundForKart(unsigned int kart_id);
    /** Puts the result screen in place of the race display (kept to come back on a restart) and
     *  shows it over the race with the race's best new highscore. */
    void showRaceResults();
    void startEngines() override;
    void startTrackMusic() override;
    unsigned int numKartsForQuickStart() const override { return getNumKarts(); }

    Track* m_track = nullptr;
    Physics* m_physics = nullptr;
    std::vector<AbstractKart*> m_karts;
    /** The karts driven by players, in world id order (they are also in m_karts). */
    std::vector<AbstractKart*> m_player_karts;
    RandomGenerator m_random;
    int m_eliminated_karts = 0;
    int m_eliminated_players = 0;
    int m_num_players = 0;
    bool m_faster_music_active = false;
    bool m_stop_music_when_paused = true;
    bool m_use_highscores = true;
    std::string m_ident = "STANDARD";
    RaceGUIBase* m_race_gui = nullptr;
    RaceGUIBase* m_saved_race_gui = nullptr;
    irr::video::SColor m_clear_color{255, 100, 101, 140};
    bool m_pause_requested = false;
    bool m_unpause_requested = false;
    bool m_exit_race_requested = false;
    bool m_tutorial_requested = false;
    Phase m_requested_pause_phase = PHASE_IN_GAME_MENU;
    bool m_self_destruct_requested = false;
    /** init created the karts, the physics and the race display: the world deletes them. */
    bool m_owns_race = false;

    int m_highscore_rank = -1;
    int m_highscore_time = -1;
    std::string m_highscore_kart;
    std::string m_highscore_player;
    /** The world ids of the karts finished with an estimated time in this race. */
    std::vector<unsigned int> m_estimated_finish;
};
