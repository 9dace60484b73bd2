// Where the fuzz targets find the game's data: the source tree this build was made from.
#include "fuzz/fuzz_game_folder.hpp"

#include <filesystem>
#include <string>

std::string FuzzGameFolder::sourceRoot()
{
    return std::filesystem::path(QUAVARO_SOURCE_DATADIR).parent_path().string();
}
