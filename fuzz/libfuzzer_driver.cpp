// libFuzzer entry: forwards to the one fuzz target linked into this executable.
#include "fuzz/fuzz_target.hpp"

extern "C" int LLVMFuzzerInitialize(int*, char***)
{
    FuzzTargets::ownsProcess() = true;
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    static const FuzzTargets::EntryFunction entry = FuzzTargets::registry().begin()->second;
    return entry(data, size);
}

// The system's Ogg Vorbis reader keeps 8 bytes when `ov_open` fails on a broken file: a leak in
// that library, not in the game, which would otherwise end every Ogg fuzz run at its first such
// input. Only the fuzz executables carry this suppression; the test binary reports every leak.
extern "C" const char* __lsan_default_suppressions()
{
    return "leak:libvorbisfile.so\n";
}

// Freed memory is held back 64 MB deep instead of 256: one input frees far less than that, so a
// use after free within an input is still caught, while the allocator hands out memory it has
// touched before instead of fresh pages (which cost the settings and scene targets a large part of
// their time). ASAN_OPTIONS in the environment still decides over this.
extern "C" const char* __asan_default_options()
{
    return "quarantine_size_mb=64";
}
