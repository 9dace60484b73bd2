// The model formats whose engine loaders the game does not use.
#pragma once

#include <string>

/** Why models of this lower-case file extension are not given to the engine's loader (a small
 *  file crashes or stalls that loader), or nullptr when they are. */
const char* refusedMeshFormat(const std::string& extension);
