// checkB3DStructure: a look at a ".b3d" file's chunks before the engine's loader reads it.
#pragma once

#include <cstddef>
#include <string>

/** Whether the engine's loader reads a ".b3d" file safely: its chunks nest within each other and
 *  within the file, each chunk holds whole records of what the loader reads in it (textures,
 *  brushes, vertices, triangles, weights, keys), names end within their chunk, and every number
 *  the loader uses as an index names something it has read: a brush of a mesh or of its
 *  triangles, a vertex of a triangle (of its own mesh) or of a bone's weight. The loader reads a
 *  chunk until its stated end and takes those numbers unchecked: on a cut or corrupted file it
 *  never ends or reads out of bounds, so such files must not reach it. On failure `error` tells
 *  what is wrong. */
bool checkB3DStructure(const unsigned char* data, size_t size, std::string& error);
