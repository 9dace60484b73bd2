// ReplayPlay: reads a track's ghost replay and lets its ghost karts drive along the race.
#pragma once

#include "race/replay_base.hpp"

#include <cstdio>
#include <string>
#include <vector>

class GhostKart;

/** Plays a recorded ghost replay next to the real karts; exists only when the command line asked
 *  for a ghost ("--ghost"). The world loads the file when it is set up, resets the ghosts with
 *  the race and updates them every frame. */
class ReplayPlay : public ReplayBase
{
public:
    /** The replay player, or null when no ghost was asked for. */
    static ReplayPlay* m_replay_play;

    /** One recorded kart of a replay file. */
    struct KartData
    {
        std::string m_ident;
        std::vector<TransformEvent> m_transforms;
        std::vector<KartReplayEvent> m_events;
    };
    /** What a replay file holds, read without touching the race. */
    struct FileData
    {
        int m_version = 0;
        int m_difficulty = 0;
        /** Empty when the file names no track. */
        std::string m_track;
        int m_laps = 0;
        std::vector<KartData> m_karts;
    };

    ReplayPlay() = default;
    /** Deletes its ghost karts. */
    virtual ~ReplayPlay();

    /** Loads the replay file of the race's track. */
    bool init() { return Load(); }
    /** Reads the replay file of the race's track and makes its ghost karts. False when there is
     *  no file or it is broken (with a message naming it): the race then runs without a ghost and
     *  the caller deletes this player (never from inside its own functions). */
    bool Load();
    /** Every ghost back to its first transform. */
    void reset();
    /** Moves every ghost along its recording to the race clock. */
    void update(float dt);

    /** Reads a replay file's text (at most `max_karts` karts, `max_records` transforms and as
     *  many events per kart). False with the reason in `error` when a mandatory line is missing
     *  or a count is out of range; bad data lines are reported on standard error and skipped. */
    static bool readFile(FILE* file, int max_karts, int max_records, FileData* data, std::string* error);

    unsigned int getNumGhostKart() const { return (unsigned int)m_ghost_karts.size(); }
    GhostKart* getGhostKart(unsigned int n) const { return m_ghost_karts[n]; }

private:
    /** Reads one kart block whose first line is `line`. */
    static bool readKartData(FILE* file, const std::string& line, int max_records, FileData* data,
                             std::string* error);
    void deleteGhostKarts();

    std::vector<GhostKart*> m_ghost_karts;
};
