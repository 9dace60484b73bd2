// The game's catalog file-system adaptor: folders are listed through the file manager.
#pragma once

#include "tinygettext/file_system.hpp"

namespace tinygettext
{
/** Lists folders with the global file manager (names in byte order) and opens catalogs as files. */
class QvrFileSystem : public FileSystem
{
public:
    /** The bare names in the folder (given in full); empty when it is no folder or there is no
     *  file manager. */
    std::vector<std::string> open_directory(const std::string& pathname) override;
    /** A stream over the file, or null when it cannot be opened (the manager then reports it). */
    std::unique_ptr<std::istream> open_file(const std::string& filename) override;
};
} // namespace tinygettext
