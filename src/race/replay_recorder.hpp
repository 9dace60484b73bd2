// ReplayRecorder: records every kart's path and skid events of a race for a ghost replay.
#pragma once

#include "karts/controllers/kart_control.hpp"
#include "race/replay_base.hpp"

#include <cstdint>
#include <vector>

/** Records, during every race, a thinned-out list of each kart's transforms (at most one every
 *  "delta-t" seconds of race time, at most "max-frames" per kart) and its skid events. A debug
 *  key (control F10) writes them into the track's ".replay" file. */
class ReplayRecorder : public ReplayBase
{
public:
    /** The recorder of the running race, or null. */
    static ReplayRecorder* m_replay_recorder;

    ReplayRecorder() = default;
    virtual ~ReplayRecorder() = default;

    /** A new race: one empty record per kart of the race manager. */
    void init();
    void reset() {}
    /** Records this frame of the running world. */
    void update(float dt);
    /** Writes the replay file of the current track. */
    virtual void Save();
    /** Writes the recording as a replay file's text. */
    void writeFile(FILE* file) const;

    /** The event type of a change of the skid control to `skid`. */
    static int eventType(KartControl::SkidControl skid);

    /** What was recorded of kart `kart` (tests read it). */
    unsigned int getNumTransforms(unsigned int kart) const;
    const TransformEvent& getTransform(unsigned int kart, unsigned int i) const
    {
        return m_transform_events[kart][i];
    }
    const std::vector<KartReplayEvent>& getEvents(unsigned int kart) const { return m_events[kart]; }
    KartControl::SkidControl getSkidState(unsigned int kart) const { return m_skid_control[kart]; }

private:
    std::vector<std::vector<TransformEvent>> m_transform_events;
    std::vector<float> m_last_saved_time;
    std::vector<uint32_t> m_count_transforms;
    std::vector<KartControl::SkidControl> m_skid_control;
    std::vector<std::vector<KartReplayEvent>> m_events;
};
