// Fuzz entry point: the check that a .3ds model's chunk tree passes before the engine's loader reads it.
#include "fuzz/fuzz_target.hpp"

#include "graphics/3ds_check.hpp"

#include <cstdlib>
#include <string>

QUAVARO_FUZZ_TARGET(3ds_model)
{
    // Any bytes end in a verdict, and a refusal always says why.
    std::string error;
    if (!check3DSStructure(data, size, error) && error.empty())
        std::abort();
    return 0;
}
