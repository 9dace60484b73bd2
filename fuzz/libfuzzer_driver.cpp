// libFuzzer entry: forwards to the one fuzz target linked into this executable.
#include "fuzz/fuzz_target.hpp"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    static const FuzzTargets::EntryFunction entry = FuzzTargets::registry().begin()->second;
    return entry(data, size);
}
