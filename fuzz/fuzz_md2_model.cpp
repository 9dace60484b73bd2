// Fuzz entry point: the check that a .md2 model's header, tables and frames passes before the engine's loader reads it.
#include "fuzz/fuzz_target.hpp"

#include "graphics/md2_check.hpp"

#include <cstdlib>
#include <string>

QUAVARO_FUZZ_TARGET(md2_model)
{
    // Any bytes end in a verdict, and a refusal always says why.
    std::string error;
    if (!checkMD2Structure(data, size, error) && error.empty())
        std::abort();
    return 0;
}
