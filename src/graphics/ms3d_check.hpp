// checkMS3DStructure: a look at a ".ms3d" model before the engine's loader reads it.
#pragma once

#include <cstddef>
#include <string>

/** Whether every table of a ".ms3d" file lies within the file, every name ends within its field,
 *  every number naming a vertex, triangle, material or joint names an existing one, and the groups
 *  together name no more triangles than the model has. The optional tail (comments, weights, joint
 *  colours, settings) is read as the engine's loader reads it: only for a version 4 model with
 *  joints, each part when a byte is left. The loader checks the tables' sizes but takes these
 *  numbers unchecked, so a file that fails here must not reach it. On failure `error` tells what
 *  is wrong. */
bool checkMS3DStructure(const unsigned char* data, size_t size, std::string& error);
