// Fuzz entry point: a .3ds model that the game's check accepts goes on to the engine's own loader.
#include "fuzz/fuzz_mesh_loader.hpp"

QUAVARO_FUZZ_TARGET(3ds_loader)
{
    return FuzzTargets::loadCheckedMesh("3ds", data, size);
}
