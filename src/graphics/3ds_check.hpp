// check3DSStructure: a look at a ".3ds" model's chunks before the engine's loader reads it.
#pragma once

#include <cstddef>
#include <string>

/** Whether the engine's loader reads a ".3ds" file to its end within the file and builds faces
 *  from lists it really read. The check replays the loader's own walk: the chunks it reads into
 *  (also those it reads as if they followed their parent, such as the editor's and the keyframer's
 *  object nodes), the bytes it reads of each whatever the chunk's length says, the moves by what
 *  its counts say is left, and its one read past the end of a file that ends with the keyframer.
 *  The loader never stops at the end of the file and takes counts and numbers unchecked, so a file
 *  that fails here must not reach it. On failure `error` tells what is wrong. */
bool check3DSStructure(const unsigned char* data, size_t size, std::string& error);
