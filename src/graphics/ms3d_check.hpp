// checkMS3DStructure: a look at a ".ms3d" model before the engine's loader reads it.
#pragma once

#include <cstddef>
#include <string>

/** Whether every table of a ".ms3d" file lies within the file, every name ends within its field,
 *  and every number naming a vertex, triangle, material or joint names an existing one. The engine's
 *  loader checks the tables' sizes but takes these numbers unchecked, so a file that fails here
 *  must not reach it. On failure `error` tells what is wrong. */
bool checkMS3DStructure(const unsigned char* data, size_t size, std::string& error);
