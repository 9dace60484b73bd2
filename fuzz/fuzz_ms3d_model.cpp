// Fuzz entry point: the check that a .ms3d model's tables passes before the engine's loader reads it.
#include "fuzz/fuzz_target.hpp"

#include "graphics/ms3d_check.hpp"

#include <cstdlib>
#include <string>

QUAVARO_FUZZ_TARGET(ms3d_model)
{
    // Any bytes end in a verdict, and a refusal always says why.
    std::string error;
    if (!checkMS3DStructure(data, size, error) && error.empty())
        std::abort();
    return 0;
}
