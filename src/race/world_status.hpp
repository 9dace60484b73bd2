// WorldStatus: the race's phase machine and clock (not built yet: only the phase).
#pragma once

/** The root of every race world. Not built yet: only the current phase. */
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

    virtual ~WorldStatus() = default;

    Phase getPhase() const { return m_phase; }
    void setPhase(Phase phase) { m_phase = phase; }

private:
    Phase m_phase = PHASE_SETUP;
};
