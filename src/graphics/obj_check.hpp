// checkOBJFaces: a look at the faces of a Wavefront ".obj" file before the engine's loader reads it.
#pragma once

#include <cstddef>
#include <string>

/** Whether every face of a ".obj" file has at least three corners and each corner's position,
 *  texture and normal numbers name an entry the engine's loader has read before the face. The
 *  check replays the loader's walk: its lines (ended by '\n' or '\r'), its step to the next word
 *  (which after a lone '\r' takes the next line's first word and so swallows that line), its copy
 *  of a face's line with any zero bytes in it, and its conversion of the numbers. The loader
 *  takes the numbers of a face unchecked: a face naming an entry that does not exist, an empty
 *  face or a number longer than its loader's buffer makes it read or write out of bounds, so such
 *  files must not reach it. On failure `error` tells what is wrong and on which line. */
bool checkOBJFaces(const char* data, size_t size, std::string& error);
