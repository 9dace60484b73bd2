// The file-system adaptor through which the dictionary manager lists folders and opens catalogs.
#pragma once

#include <iosfwd>
#include <memory>
#include <string>
#include <vector>

namespace tinygettext
{
class FileSystem
{
public:
    virtual ~FileSystem() = default;

    /** The names (without the folder) of the entries in a folder; empty when it is no folder. */
    virtual std::vector<std::string> open_directory(const std::string& pathname) = 0;
    /** A stream over the file, or null when it cannot be opened. */
    virtual std::unique_ptr<std::istream> open_file(const std::string& filename) = 0;
};
} // namespace tinygettext
