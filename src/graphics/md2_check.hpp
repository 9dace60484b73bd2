// checkMD2Structure: a look at a ".md2" model before the engine's loader reads it.
#pragma once

#include <cstddef>
#include <string>

/** Whether a ".md2" file's header, tables and frames lie within the file and every triangle names
 *  an existing vertex and texture coordinate. The engine's loader takes the header's counts,
 *  offsets and the triangles' numbers unchecked, so a file that fails here must not reach it. On
 *  failure `error` tells what is wrong. */
bool checkMD2Structure(const unsigned char* data, size_t size, std::string& error);
