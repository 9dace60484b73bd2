// Fuzz target: arbitrary bytes as a ghost replay file, read in memory; what is accepted must be usable.
#include "fuzz/fuzz_target.hpp"

#include "race/replay_play.hpp"

#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <string>

QUAVARO_FUZZ_TARGET(replay_file)
{
    if (size == 0)
        return 0; // fmemopen refuses an empty buffer; the empty file has its own test
    FILE* file = fmemopen(const_cast<uint8_t*>(data), size, "r");
    if (!file)
        return 0;
    ReplayPlay::FileData read;
    std::string error;
    // Warnings go to standard error (run the fuzzer with -close_fd_mask=2 to hide them).
    const bool ok = ReplayPlay::readFile(file, 20, 5000, &read, &error);
    std::fclose(file);
    if (!ok)
    {
        if (error.empty())
            std::abort(); // a refusal always says why
        return 0;
    }
    // A ghost interpolates along what was accepted: times in order, finite places, unit rotations.
    if (read.m_karts.empty() || read.m_karts.size() > 20)
        std::abort();
    for (const ReplayPlay::KartData& kart : read.m_karts)
    {
        if (kart.m_transforms.size() > 5000 || kart.m_events.size() > 5000 || kart.m_ident.empty())
            std::abort();
        float last = 0.0f;
        for (const ReplayBase::TransformEvent& t : kart.m_transforms)
        {
            const btVector3& p = t.m_transform.getOrigin();
            const btQuaternion q = t.m_transform.getRotation();
            if (t.m_time < last || !std::isfinite(p.getX()) || !std::isfinite(p.getY()) ||
                !std::isfinite(p.getZ()) || std::fabs(q.length() - 1.0f) > 1e-3f)
                std::abort();
            last = t.m_time;
        }
    }
    return 0;
}
