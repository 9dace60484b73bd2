// Registration of fuzz entry points: one function per parser of outside input.
//
// Each target lives in fuzz/fuzz_<name>.cpp and is written as
//     QUAVARO_FUZZ_TARGET(name) { ...feed data/size to the parser...; return 0; }
// The same file is linked twice: into the test binary, which replays every file of
// tests/fuzz-corpus/<name>/ through the entry point, and (with -DQUAVARO_FUZZ=ON and clang)
// into a libFuzzer executable "fuzz_<name>".
#pragma once

#include "utils/log.hpp"

#include <cstddef>
#include <cstdint>
#include <map>
#include <string>

namespace FuzzTargets
{
using EntryFunction = int (*)(const uint8_t* data, size_t size);

/** All targets linked into this executable, by name. */
inline std::map<std::string, EntryFunction>& registry()
{
    static std::map<std::string, EntryFunction> targets;
    return targets;
}

struct Registrar
{
    Registrar(const char* name, EntryFunction entry) { registry()[name] = entry; }
};

/** True in a libFuzzer executable, which runs one target and nothing else, so a target may keep
 *  what it set up in the game's globals from one input to the next. The test binary replays every
 *  target among its other tests: there a target puts back each global it set. */
inline bool& ownsProcess()
{
    static bool owns = false;
    return owns;
}

/** Raises the log level while a target runs (most inputs are rejected with a message) and puts
 *  it back afterwards: the test binary runs every other test in the same process. */
class QuietLog
{
public:
    explicit QuietLog(int level = Log::LL_ERROR) : m_saved(Log::m_min_log_level) { Log::m_min_log_level = level; }
    ~QuietLog() { Log::m_min_log_level = m_saved; }
    QuietLog(const QuietLog&) = delete;
    QuietLog& operator=(const QuietLog&) = delete;

private:
    int m_saved;
};
} // namespace FuzzTargets

#define QUAVARO_FUZZ_TARGET(name)                                                                  \
    static int quavaroFuzz_##name(const uint8_t* data, size_t size);                               \
    static const FuzzTargets::Registrar quavaroFuzzRegistrar_##name(#name, quavaroFuzz_##name);    \
    static int quavaroFuzz_##name(const uint8_t* data, size_t size)
