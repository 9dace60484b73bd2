// Fuzz entry point: the check that a .x model (text or binary) passes before the engine's loader reads it.
#include "fuzz/fuzz_target.hpp"

#include "graphics/x_check.hpp"

#include <cstdlib>
#include <string>

QUAVARO_FUZZ_TARGET(x_model)
{
    // Any bytes end in a verdict, and a refusal always says why.
    std::string error;
    if (!checkXStructure(reinterpret_cast<const char*>(data), size, error) && error.empty())
        std::abort();
    return 0;
}
