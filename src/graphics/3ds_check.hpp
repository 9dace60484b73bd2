// check3DSStructure: a look at a ".3ds" model's chunk tree before the engine's loader reads it.
#pragma once

#include <cstddef>
#include <string>

/** Whether the chunks of a ".3ds" file nest within each other and within the file, each at least
 *  as long as its header, and whether the data of the chunks the engine's loader reads fits in
 *  them: vertex, face, texture-coordinate and material lists, names ended within their chunk, and
 *  faces naming existing vertices. The engine's loader never ends on a chunk of length zero and
 *  takes the numbers unchecked, so a file that fails here must not reach it. On failure `error`
 *  tells what is wrong. */
bool check3DSStructure(const unsigned char* data, size_t size, std::string& error);
