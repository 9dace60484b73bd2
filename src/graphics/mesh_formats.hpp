// The model formats whose engine loaders the game does not use, and those it checks first.
#pragma once

#include <cstddef>
#include <string>

/** A look at a whole model file before the engine's loader reads it: true when the loader may
 *  have it, else false with `error` telling what is wrong. */
using MeshCheck = bool (*)(const unsigned char* data, size_t size, std::string& error);

/** The check that models of this lower-case file extension pass before the engine's loader reads
 *  them, or nullptr when the loader reads them without one. */
MeshCheck checkedMeshFormat(const std::string& extension);

/** Why models of this lower-case file extension are not given to the engine's loader (a small
 *  file crashes or stalls that loader), or nullptr when they are. */
const char* refusedMeshFormat(const std::string& extension);
