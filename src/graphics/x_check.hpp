// checkXStructure: a look at a ".x" model before the engine's loader reads it.
#pragma once

#include <cstddef>
#include <string>

/** Reads a ".x" model (text or binary) token by token and number by number exactly as the engine's
 *  .x loader will, and says whether that loader can read it whole without crashing or stalling:
 *  no byte read past the end of the file, every number that names a vertex, normal, material or
 *  joint naming an existing one, counts the loader can hold, a frame hierarchy without cycles and
 *  no more work than a model needs. A file the loader itself stops reading as broken is refused
 *  too, so that a half-read model never reaches the game. Compressed ".x" files are refused: the
 *  engine does not read them. On failure `error` tells what is wrong and where. */
bool checkXStructure(const char* data, size_t size, std::string& error);
