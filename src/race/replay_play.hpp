// ReplayPlay: the ghost karts of a recorded replay driving along (not built yet).
#pragma once

/** Plays a recorded ghost replay next to the real karts; exists only when the command line asked
 *  for a ghost. Not built yet: no ghost is read or shown. */
class ReplayPlay
{
public:
    /** The replay player, or null when no ghost was asked for. */
    static ReplayPlay* m_replay_play;

    virtual ~ReplayPlay() = default;
};
