// checkPLYStructure: a look at a ".ply" model before the engine's loader reads it.
#pragma once

#include <cstddef>
#include <string>

/** Whether the engine's loader reads a ".ply" file (text or binary) to its end and builds faces
 *  that name existing vertices. The check replays the loader's own reading: its buffer of 51,200
 *  bytes, its lines (ended by a line end or a zero byte), its words, its type names and its
 *  numbers (`atoi` for the integer types, so "1e-9" is 1), including how it skips what it does
 *  not use. The loader takes a face's numbers unchecked and never leaves a header without
 *  "end_header", so a file that fails here must not reach it. On failure `error` tells what is
 *  wrong and where. */
bool checkPLYStructure(const char* data, size_t size, std::string& error);
