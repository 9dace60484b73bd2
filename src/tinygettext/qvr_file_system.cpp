// Listing catalog folders through the file manager and opening catalog files.
#include "tinygettext/qvr_file_system.hpp"

#include "io/file_manager.hpp"

#include <fstream>
#include <set>

namespace tinygettext
{
std::vector<std::string> QvrFileSystem::open_directory(const std::string& pathname)
{
    std::set<std::string> names;
    if (file_manager)
        file_manager->listFiles(names, pathname, /*is_full_path*/ true, /*make_full_path*/ false);
    return std::vector<std::string>(names.begin(), names.end());
}

std::unique_ptr<std::istream> QvrFileSystem::open_file(const std::string& filename)
{
    auto in = std::make_unique<std::ifstream>(filename, std::ios::in | std::ios::binary);
    if (!in->is_open())
        return nullptr;
    return in;
}
} // namespace tinygettext
