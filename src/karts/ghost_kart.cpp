// GhostKart: a kart without physics that drives along recorded replay data.
#include "karts/ghost_kart.hpp"

#include "karts/kart_motion_state.hpp"
#include "race/world.hpp"
#include "utils/log.hpp"

// Plays a recording back by the race clock. Times and transforms sit in two parallel vectors,
// where one index means one sample. Each update finds the two samples around the current time,
// blends them, then steps past the events that are due. Both cursors only move forward until
// reset(), so samples and events must be added in ascending time.
GhostKart::GhostKart(const std::string& ident) : Kart(ident, 99999, -1, btTransform::getIdentity()) {}

void GhostKart::reset()
{
    if (getNode())
        getNode()->setVisible(true);
    Kart::reset();
    m_current_transform = 0;
    m_next_event = 0;
    update(0.0f);
}

void GhostKart::addTransform(float time, const btTransform& transform)
{
    // Two equal neighbouring times would make the divisor in updateTransform() zero.
    if (!m_all_times.empty() && m_all_times.back() == time)
        return;
    m_all_times.push_back(time);
    m_all_transforms.push_back(transform);
}

void GhostKart::addReplayEvent(const ReplayBase::KartReplayEvent& event)
{
    m_replay_events.push_back(event);
}

void GhostKart::update(float dt)
{
    const float t = World::m_world ? World::m_world->getTime() : 0.0f;
    if (t == 0.0f)
        return;
    updateTransform(t, dt);
    while (m_next_event < m_replay_events.size() && m_replay_events[m_next_event].m_time <= t)
    {
        Log::debug("Ghost_Kart", "Handling event %d", m_next_event);
        m_next_event++;
    }
}

void GhostKart::updateTransform(float t, float dt)
{
    const unsigned int n = (unsigned int)m_all_times.size();
    unsigned int i = m_current_transform + 1;
    // Adding one to the cursor, rather than subtracting from n, keeps the unsigned arithmetic
    // valid for an empty recording.
    if (i >= n)
    {
        // The recording is over (or too short to drive along).
        if (getNode())
            getNode()->setVisible(false);
        return;
    }
    while (m_all_times[i] <= t)
    {
        i++;
        if (i == n)
        {
            // Makes later calls stop at the first check until reset().
            m_current_transform = n - 1;
            if (getNode())
                getNode()->setVisible(false);
            return;
        }
    }
    m_current_transform = i - 1;

    // The loop left sample i later than t. With samples at 1.0 and 1.5 and t = 1.2, f is 0.4.
    const float f = (t - m_all_times[i - 1]) / (m_all_times[i] - m_all_times[i - 1]);
    const btTransform& from = m_all_transforms[i - 1];
    const btTransform& to = m_all_transforms[i];
    btTransform now;
    now.setOrigin(from.getOrigin().lerp(to.getOrigin(), f));
    now.setRotation(from.getRotation().slerp(to.getRotation(), f));
    setTrans(now);
    if (getMotionState())
        getMotionState()->setWorldTransform(now);
    Moveable::updateGraphics(dt, Vec3(0.0f, 0.0f, 0.0f), btQuaternion(0.0f, 0.0f, 0.0f, 1.0f));
}
