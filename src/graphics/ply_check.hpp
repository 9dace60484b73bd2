// checkPLYStructure: a look at a ".ply" model before the engine's loader reads it.
#pragma once

#include <cstddef>
#include <string>

/** Whether a ".ply" file (text or binary) has a header the engine's loader understands, holds all
 *  the items its header announces, and whether every face names an existing vertex. The engine's
 *  loader takes a face's numbers unchecked, so a file that fails here must not reach it. On failure
 *  `error` tells what is wrong and where. */
bool checkPLYStructure(const char* data, size_t size, std::string& error);
