// ReplayRecorder: records every kart's path and skid events of a race for a ghost replay.
#include "race/replay_recorder.hpp"

#include "config/qvr_config.hpp"
#include "karts/abstract_kart.hpp"
#include "race/race_manager.hpp"
#include "race/world.hpp"

#include <algorithm>
#include <cstdio>

// Samples each kart's place and skid changes while the race runs and writes them as the text that
// ReplayPlay::readFile parses. init sizes a set of parallel vectors, all indexed by kart number;
// update fills them frame by frame; Save and writeFile only read them. init has to come first:
// with empty vectors update finds no kart to record.
ReplayRecorder* ReplayRecorder::m_replay_recorder = nullptr;

namespace
{
unsigned int maxFrames()
{
    return qvr_config && qvr_config->m_max_history >= 1 ? (unsigned int)qvr_config->m_max_history : 10000u;
}

// Zero is a valid setting and switches the thinning off, so that each frame is sampled until the
// slots are full.
float deltaT()
{
    return qvr_config && qvr_config->m_replay_delta_t >= 0.0f ? qvr_config->m_replay_delta_t : 0.05f;
}
} // namespace

int ReplayRecorder::eventType(KartControl::SkidControl skid)
{
    switch (skid)
    {
    case KartControl::SC_LEFT:
        return 1;
    case KartControl::SC_RIGHT:
        return 2;
    default:
        return 0;
    }
}

// Starting again discards the previous recording, because assign replaces the contents of each
// vector.
void ReplayRecorder::init()
{
    const size_t karts = race_manager ? race_manager->getNumberOfKarts() : 0;
    const unsigned int slots = maxFrames();
    m_transform_events.assign(karts, std::vector<TransformEvent>());
    m_events.assign(karts, std::vector<KartReplayEvent>());
    for (size_t i = 0; i < karts; i++)
    {
        // Resized, not just reserved: update writes into existing slots by index, and
        // m_count_transforms tells how many of them are filled.
        m_transform_events[i].resize(slots);
        // Only a starting capacity; the event list grows beyond it when needed.
        m_events[i].reserve(100);
    }
    m_count_transforms.assign(karts, 0);
    // Lets the first frame through at race time 0: 0 - (-1) is 1, well over a spacing of 0.05.
    m_last_saved_time.assign(karts, -1.0f);
    m_skid_control.assign(karts, KartControl::SC_NONE);
}

void ReplayRecorder::update(float /*dt*/)
{
    World* world = World::m_world;
    if (!world)
        return;
    const float t = world->getTime();
    const unsigned int slots = maxFrames();
    const float delta_t = deltaT();
    // The vectors keep their size from init, so the smaller count protects the indexing if the
    // world has more karts.
    const size_t karts = std::min((size_t)world->getNumKarts(), m_transform_events.size());
    for (size_t i = 0; i < karts; i++)
    {
        const AbstractKart* kart = world->getKart((unsigned int)i);
        const KartControl::SkidControl skid = kart->getControls().m_skid;
        // Skid changes are looked at in each frame, ahead of the time thinning below, so a short
        // skid between two samples is not lost.
        if (skid != m_skid_control[i])
        {
            KartReplayEvent event;
            event.m_type = eventType(skid);
            event.m_time = t;
            m_events[i].push_back(event);
            // Skidding always ends before it starts again: a change between two directions is
            // recorded as an end and a new start, one frame apart.
            m_skid_control[i] = m_skid_control[i] == KartControl::SC_NONE ? skid : KartControl::SC_NONE;
        }
        // Measured from the last stored sample, so spacing can exceed the setting: with 0.05 and a
        // sample at 1.00, a frame at 1.03 is skipped and one at 1.06 is stored.
        if (t - m_last_saved_time[i] < delta_t)
            continue;
        // Raised before the test, so the slot index is the count minus one. With 10000 slots,
        // 10001 prints the message once; the next frame reaches 10002 and is set back to 10001,
        // which the following increment again carries past the message.
        m_count_transforms[i]++;
        if (m_count_transforms[i] <= slots && m_count_transforms[i] <= m_transform_events[i].size())
        {
            TransformEvent& slot = m_transform_events[i][m_count_transforms[i] - 1];
            slot.m_time = t;
            slot.m_transform.setOrigin(kart->getTrans().getOrigin());
            slot.m_transform.setRotation(kart->getVisualRotation());
            m_last_saved_time[i] = t;
        }
        else if (m_count_transforms[i] == slots + 1)
            std::printf("Can't store more events for kart %s.\n", kart->getIdent().c_str());
        else
            m_count_transforms[i] = slots + 1; // the count stays put: no wrap after 2^32 frames
    }
}

// A full recording leaves the count one above the slots, so 10001 must be cut to 10000. The
// vector's size alone will not do either, as unused slots hold default transforms.
unsigned int ReplayRecorder::getNumTransforms(unsigned int kart) const
{
    return std::min(m_count_transforms[kart], (uint32_t)m_transform_events[kart].size());
}

// Opening for writing empties an existing replay of the same track. openReplayFile sets m_filename
// even when it fails, so the message can name the path.
void ReplayRecorder::Save()
{
    FILE* file = openReplayFile(/*writable*/ true);
    if (!file)
    {
        std::printf("Can't open '%s' for writing - can't save replay data.\n", m_filename.c_str());
        return;
    }
    std::printf("Replay saved in '%s'.\n", m_filename.c_str());
    writeFile(file);
    std::fclose(file);
}

void ReplayRecorder::writeFile(FILE* file) const
{
    World* world = World::m_world;
    std::fprintf(file, "Version:  %d\n", REPLAY_VERSION);
    std::fprintf(file, "difficulty: %d\n", race_manager ? (int)race_manager->getDifficulty() : 0);
    std::fprintf(file, "track: %s\n", race_manager ? race_manager->getTrackName().c_str() : "");
    std::fprintf(file, "Laps: %d\n", race_manager ? race_manager->getNumLaps() : 0);
    // Without a world only the header is written.
    const size_t karts = world ? std::min((size_t)world->getNumKarts(), m_transform_events.size()) : 0;
    for (size_t k = 0; k < karts; k++)
    {
        std::fprintf(file, "model: %s\n", world->getKart((unsigned int)k)->getIdent().c_str());
        // Must equal the number of lines that follow, because the reader counts lines to find the
        // events.
        const unsigned int n = getNumTransforms((unsigned int)k);
        std::fprintf(file, "size:     %u\n", n);
        for (unsigned int i = 0; i < n; i++)
        {
            const TransformEvent& e = m_transform_events[k][i];
            const btVector3& p = e.m_transform.getOrigin();
            const btQuaternion q = e.m_transform.getRotation();
            std::fprintf(file, "%f  %f %f %f  %f %f %f %f\n", e.m_time, p.getX(), p.getY(), p.getZ(), q.getX(),
                         q.getY(), q.getZ(), q.getW());
        }
        // Written even when it is 0, which spares the reader its warning and the step back in the
        // file.
        std::fprintf(file, "events: %d\n", (int)m_events[k].size());
        for (const KartReplayEvent& e : m_events[k])
            std::fprintf(file, "%f %d\n", e.m_time, e.m_type);
    }
}
