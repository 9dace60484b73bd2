// Registration of fuzz entry points: one function per parser of outside input.
//
// Each target lives in fuzz/fuzz_<name>.cpp and is written as
//     QUAVARO_FUZZ_TARGET(name) { ...feed data/size to the parser...; return 0; }
// The same file is linked twice: into the test binary, which replays every file of
// tests/fuzz-corpus/<name>/ through the entry point, and (with -DQUAVARO_FUZZ=ON and clang)
// into a libFuzzer executable "fuzz_<name>".
#pragma once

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
} // namespace FuzzTargets

#define QUAVARO_FUZZ_TARGET(name)                                                                  \
    static int quavaroFuzz_##name(const uint8_t* data, size_t size);                               \
    static const FuzzTargets::Registrar quavaroFuzzRegistrar_##name(#name, quavaroFuzz_##name);    \
    static int quavaroFuzz_##name(const uint8_t* data, size_t size)
