// Fuzz entry point: a .md2 model that the game's check accepts goes on to the engine's own loader.
#include "fuzz/fuzz_mesh_loader.hpp"

QUAVARO_FUZZ_TARGET(md2_loader)
{
    return FuzzTargets::loadCheckedMesh("md2", data, size);
}
