// checkB3DStructure: a look at a ".b3d" file's chunk tree before the engine's loader reads it.
#pragma once

#include <cstddef>
#include <string>

/** Whether the chunks of a ".b3d" file nest within each other and within the file. The engine's
 *  loader reads a chunk until its stated end, and on a cut or corrupted file it never gets there:
 *  such files must not reach it. On failure `error` tells what is wrong. */
bool checkB3DStructure(const unsigned char* data, size_t size, std::string& error);
