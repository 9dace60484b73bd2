// Fuzz entry point: a .b3d model that the game's check accepts goes on to the engine's own loader.
#include "fuzz/fuzz_mesh_loader.hpp"

QUAVARO_FUZZ_TARGET(b3d_loader)
{
    return FuzzTargets::loadCheckedMesh("b3d", data, size);
}
