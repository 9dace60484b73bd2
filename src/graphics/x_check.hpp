// checkXStructure: a look at a ".x" model before the engine's loader reads it.
#pragma once

#include <cstddef>
#include <string>

/** Whether a text ".x" file's objects are complete and well nested, and whether every number that
 *  names a vertex, normal or material names an existing one (faces, normals, texture coordinates,
 *  vertex colours, material lists, skin weights). The engine's loader takes these numbers unchecked,
 *  so a file that fails here must not reach it. Binary and compressed ".x" files are refused: they
 *  are not checked. On failure `error` tells what is wrong and on which line. */
bool checkXStructure(const char* data, size_t size, std::string& error);
