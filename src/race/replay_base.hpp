// ReplayBase: what the ghost replay's recorder and player share (not built yet: its event record).
#pragma once

/** The common base of the replay recorder and player. Not built yet: only the record of a recorded
 *  kart event that ghost karts carry. */
class ReplayBase
{
public:
    /** A recorded kart event with its race time. */
    struct KartReplayEvent
    {
        /** The kind of event. */
        int m_type = 0;
        /** Seconds of the race clock. */
        float m_time = 0.0f;
    };
};
