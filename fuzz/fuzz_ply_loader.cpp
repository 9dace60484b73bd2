// Fuzz entry point: a .ply model (text or binary) that the game's check accepts goes on to the engine's own loader.
#include "fuzz/fuzz_mesh_loader.hpp"

QUAVARO_FUZZ_TARGET(ply_loader)
{
    return FuzzTargets::loadCheckedMesh("ply", data, size);
}
