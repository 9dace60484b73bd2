// Fuzz entry point: a .x model that the game's check accepts goes on to the engine's own .x loader.
#include "fuzz/fuzz_mesh_loader.hpp"

QUAVARO_FUZZ_TARGET(x_loader)
{
    return FuzzTargets::loadCheckedMesh("x", data, size);
}
