// Test helper: a catalog file-system adaptor over std::filesystem, listing names in byte order.
#pragma once

#include "tinygettext/file_system.hpp"

#include <algorithm>
#include <filesystem>
#include <fstream>
#include <memory>
#include <string>
#include <vector>

namespace TinyGettextTest
{
class StdFileSystem : public tinygettext::FileSystem
{
public:
    /** Every folder listing and file opening is counted, so tests can see what the manager reads. */
    int listings = 0;
    std::vector<std::string> opened;

    std::vector<std::string> open_directory(const std::string& pathname) override
    {
        ++listings;
        std::vector<std::string> names;
        std::error_code ec;
        for (const auto& entry : std::filesystem::directory_iterator(pathname, ec))
            names.push_back(entry.path().filename().string());
        std::sort(names.begin(), names.end());
        return names;
    }

    std::unique_ptr<std::istream> open_file(const std::string& filename) override
    {
        opened.push_back(filename);
        auto in = std::make_unique<std::ifstream>(filename, std::ios::binary);
        if (!*in)
            return nullptr;
        return in;
    }
};
} // namespace TinyGettextTest
