// GhostKart: a kart without physics that drives along recorded replay data.
#pragma once

#include "karts/kart.hpp"
#include "race/replay_base.hpp"

#include <string>
#include <vector>

/** Shows a recorded race: the kart has no body, vehicle or constraint and follows a list of timed
 *  transforms, interpolating between them by the race clock. It is hidden once the race time has
 *  passed its last recorded time. Never a local player's kart. */
class GhostKart : public Kart
{
public:
    /** World kart id 99999 and start position -1: the recorded transforms place it. */
    explicit GhostKart(const std::string& ident);
    ~GhostKart() override = default;

    /** Visible again, the kart's reset, back to the first recorded transform. */
    void reset() override;
    /** Follows the recording to the world's race time and handles the events due. */
    void update(float dt) override;
    /** A ghost weighs nothing. */
    void updateWeight() override {}
    /** A ghost has no physics. */
    void createPhysics() override {}
    void applyEngineForce(float) override {}

    /** Appends a recorded transform; a second transform at the same time as the last is ignored. */
    void addTransform(float time, const btTransform& transform);
    void addReplayEvent(const ReplayBase::KartReplayEvent& event);

    /** Moves the ghost to race time `t` along the recording (hidden past its end). */
    void updateTransform(float t, float dt);

    size_t getNumTransforms() const { return m_all_times.size(); }
    size_t getNextEvent() const { return m_next_event; }

private:
    std::vector<float> m_all_times;
    std::vector<btTransform> m_all_transforms;
    std::vector<ReplayBase::KartReplayEvent> m_replay_events;
    unsigned int m_current_transform = 0;
    unsigned int m_next_event = 0;
};
