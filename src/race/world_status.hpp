// WorldStatus: the race's phase machine (intro, ready, set, go, race, results) and its clock.
#pragma once

class SFXBase;

/** The root of every race world: the phases from the track intro through ready / set / go to the
 *  race, the delay after it and the results; the race clock; pausing; the three start sounds. */
class WorldStatus
{
public:
    enum Phase
    {
        PHASE_TRACK_INTRO = 0,
        PHASE_SETUP = 1,
        PHASE_READY = 2,
        PHASE_SET = 3,
        PHASE_GO = 4,
        PHASE_MUSIC = 5,
        PHASE_RACE = 6,
        PHASE_DELAY_FINISH = 7,
        PHASE_RESULT_DISPLAY = 8,
        PHASE_FINISH = 9,
        PHASE_IN_GAME_MENU = 10,
        PHASE_UNDEFINED = 11,
        PHASE_GOAL = 12
    };

    enum ClockType
    {
        CLOCK_NONE = 0,
        CLOCK_STOPWATCH = 1,
        CLOCK_COUNTDOWN = 2
    };

    /** A stopwatch; creates the start sounds and stops the music. The phase is set by reset. */
    WorldStatus();
    virtual ~WorldStatus();
    WorldStatus(const WorldStatus&) = delete;
    WorldStatus& operator=(const WorldStatus&) = delete;

    /** Clock 0; the setup phase (or the race at once with the race-now setting). */
    virtual void reset();
    /** Advances the phase machine, then the clock. */
    virtual void update(float dt);
    void setClockMode(ClockType mode, float initial_time = 0.0f);
    void setTime(float time) { m_time = time; }

    virtual void pause(Phase phase);
    virtual void unpause();
    /** Starts the delay before the results, unless the race is already over. */
    virtual void enterRaceOverState();
    /** The end of the race; the LAN server sends the results. */
    virtual void terminateRace();
    /** A countdown clock reached zero (every frame while it is there). */
    virtual void countdownReachedZero() {}
    /** The phase became go. */
    virtual void onGo() {}

    Phase getPhase() const { return m_phase; }
    void setPhase(Phase phase) { m_phase = phase; }
    Phase getPreviousPhase() const { return m_previous_phase; }
    float getTime() const { return (float)m_time; }
    ClockType getClockMode() const { return m_clock_mode; }
    float getPhaseTimer() const { return m_phase_timer; }
    bool isRacePhase() const { return m_phase >= PHASE_GO && m_phase < PHASE_FINISH; }

protected:
    /** Every kart starts its engine sound (the ready phase begins). */
    virtual void startEngines() {}
    /** The track picks its music for the race (go). */
    virtual void startTrackMusic() {}
    /** The number of karts, for the artists' quick start. */
    virtual unsigned int numKartsForQuickStart() const { return 0; }

    SFXBase* m_track_intro_sfx = nullptr;
    SFXBase* m_pre_start_sfx = nullptr;
    SFXBase* m_start_sfx = nullptr;
    double m_time = 0.0;
    ClockType m_clock_mode = CLOCK_STOPWATCH;
    bool m_play_start_sounds = true;
    Phase m_phase = PHASE_SETUP;
    Phase m_previous_phase = PHASE_UNDEFINED;
    float m_phase_timer = 0.0f;

private:
    /** The artists' quick start: with one kart (not in the tutorial), the start runs 7 times faster. */
    void quickStart(float dt);
    static void play(SFXBase* sfx);
};
