// Fuzz entry point: a Wavefront .obj model that the game's check accepts goes on to the engine's own loader.
#include "fuzz/fuzz_mesh_loader.hpp"

QUAVARO_FUZZ_TARGET(obj_loader)
{
    return FuzzTargets::loadCheckedMesh("obj", data, size);
}
