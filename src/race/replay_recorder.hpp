// ReplayRecorder: records a race for a ghost replay (not built yet: only saving it).
#pragma once

/** Records the karts' transforms for a ghost replay. Not built yet: only the save call of the
 *  fixed keys; recording comes with the race flow. */
class ReplayRecorder
{
public:
    /** The recorder of the running race, or null. */
    static ReplayRecorder* m_replay_recorder;

    virtual ~ReplayRecorder() = default;
    /** Writes the replay file. Not built yet: writes nothing. */
    virtual void Save() {}
};
