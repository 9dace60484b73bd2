// Fuzz entry point: a .ms3d model that the game's check accepts goes on to the engine's own loader.
#include "fuzz/fuzz_mesh_loader.hpp"

QUAVARO_FUZZ_TARGET(ms3d_loader)
{
    return FuzzTargets::loadCheckedMesh("ms3d", data, size);
}
