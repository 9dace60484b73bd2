// MeshTools: helpers that work on engine meshes.
#pragma once

#include <irrlicht.h>

class Vec3;

namespace MeshTools
{
/** The bounding box of the vertices the index lists of the mesh refer to. Buffers of vertex types
 *  other than standard and two-texture-coordinate are skipped with a line on the standard error
 *  stream; a mesh without usable vertices leaves min above max. */
void minMax3D(irr::scene::IMesh* mesh, Vec3* min, Vec3* max);
} // namespace MeshTools
