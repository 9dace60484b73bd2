// ReplayBase: what the ghost replay's recorder and player share: the file and the records.
#pragma once

#include <LinearMath/btTransform.h>

#include <cstdio>
#include <string>

/** The common base of the replay recorder and player: the replay file of the current track and
 *  the records both keep. */
class ReplayBase
{
public:
    /** A kart's place at a moment of the race. */
    struct TransformEvent
    {
        /** Seconds of the race clock. */
        float m_time = 0.0f;
        btTransform m_transform = btTransform::getIdentity();
    };

    /** A recorded kart event with its race time: 1 skidding to the left starts, 2 to the right,
     *  0 skidding ends (or has no direction yet). */
    struct KartReplayEvent
    {
        /** The kind of event. */
        int m_type = 0;
        /** Seconds of the race clock. */
        float m_time = 0.0f;
    };

    /** The version written into replay files. */
    static constexpr int REPLAY_VERSION = 1;

    ReplayBase() = default;

protected:
    /** Opens "<config dir>/<track>.replay", else "<track>.replay" in the current folder, for
     *  writing or reading; null when neither opens (or the track name is not a plain identifier). */
    FILE* openReplayFile(bool writable);

    /** The path of the last file opened (or tried). */
    std::string m_filename;
};
