// Fuzz target: arbitrary bytes as "history.dat", read in memory; what is accepted must be whole.
#include "fuzz/fuzz_target.hpp"

#include "race/history.hpp"

#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <string>

QUAVARO_FUZZ_TARGET(history_file)
{
    if (size == 0)
        return 0; // fmemopen refuses an empty buffer; the empty file has its own test
    FILE* file = fmemopen(const_cast<uint8_t*>(data), size, "r");
    if (!file)
        return 0;
    History::FileData read;
    std::string error;
    // Warnings go to standard error (run the fuzzer with -close_fd_mask=2 to hide them).
    const bool ok = History::readFile(file, 20, 5000, &read, &error);
    std::fclose(file);
    if (!ok)
    {
        if (error.empty())
            std::abort(); // a refusal always says why
        return 0;
    }
    // An accepted file is whole: every frame has its time and every kart its line.
    const size_t frames = read.m_deltas.size();
    const size_t karts = (size_t)read.m_num_karts;
    if (frames < 1 || frames > 5000 || karts < 1 || karts > 20 || read.m_kart_ident.size() != karts ||
        read.m_controls.size() != frames * karts || read.m_xyz.size() != frames * karts ||
        read.m_rotations.size() != frames * karts || read.m_num_players > (int)karts)
        std::abort();
    for (const Vec3& p : read.m_xyz)
        if (!std::isfinite(p.getX()) || !std::isfinite(p.getY()) || !std::isfinite(p.getZ()))
            std::abort();
    return 0;
}
