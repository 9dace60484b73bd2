// History: the record of a race's kart movements (not built yet: only saving it).
#pragma once

/** Records the karts' controls and positions of a race so that it can be replayed. Not built
 *  yet: only the save call of the fixed keys; recording comes with the race flow. */
class History
{
public:
    virtual ~History() = default;
    /** Writes the history file. Not built yet: writes nothing. */
    virtual void Save() {}
    /** Reads the history file for a replay. Not built yet: reads nothing. */
    virtual void Load() {}

    /** 0 records the race; 1 replays positions and rotations; another value replays the controls. */
    int replayHistory() const { return m_replay_mode; }
    void setReplayHistory(int mode) { m_replay_mode = mode; }

private:
    int m_replay_mode = 0;
};

/** The race history, or null while none is kept. */
extern History* history;
