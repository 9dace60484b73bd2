// SettingsFile: telling a whole settings file from a broken one, and keeping broken ones.
#include "config/settings_file.hpp"

#include "io/file_manager.hpp"
#include "utils/log.hpp"

#include <algorithm>
#include <filesystem>
#include <fstream>
#include <iterator>

namespace
{
/** Whether two files hold the same bytes; false when either cannot be read. */
bool sameContent(const std::string& a, const std::string& b)
{
    std::ifstream first(a, std::ios::binary), second(b, std::ios::binary);
    if (!first || !second)
        return false;
    std::istreambuf_iterator<char> end;
    return std::equal(std::istreambuf_iterator<char>(first), end, std::istreambuf_iterator<char>(second), end);
}
} // namespace

bool SettingsFile::readsWhole(const std::string& path)
{
    if (!file_manager)
        return false;
    irr::io::IXMLReader* reader = file_manager->createXMLReader(path);
    if (!reader)
        return false;
    int depth = 0;
    bool root_ended = false;
    while (!root_ended && reader->read())
    {
        switch (reader->getNodeType())
        {
        case irr::io::EXN_ELEMENT:
            if (reader->isEmptyElement())
                root_ended = depth == 0;
            else
                depth++;
            break;
        case irr::io::EXN_ELEMENT_END:
            depth--;
            root_ended = depth == 0;
            break;
        default:
            break;
        }
    }
    reader->drop();
    return root_ended;
}

void SettingsFile::keepBackup(const std::string& path, const char* component)
{
    // The file itself stays until the next save replaces it; the copy lets the player recover
    // profiles, saved grand prix or bindings from it.
    //
    // An existing backup is never replaced: the first broken file usually holds what the player
    // had before the loss, while a later one mostly holds what was set up since. Both may
    // matter, so a later file that differs goes to the first free numbered name. The number of
    // copies is capped so that a file that breaks on every start cannot fill the folder.
    std::error_code error;
    if (!std::filesystem::is_regular_file(path, error))
        return;
    const int max_numbered = 9;
    std::string backup;
    for (int n = 0; n <= max_numbered; n++)
    {
        const std::string candidate = path + ".bak" + (n == 0 ? std::string() : "." + std::to_string(n));
        if (!std::filesystem::exists(candidate, error))
        {
            backup = candidate;
            break;
        }
        if (sameContent(path, candidate))
        {
            Log::warn(component, "The unreadable file '%s' is already kept as '%s'.", path.c_str(),
                      candidate.c_str());
            return;
        }
    }
    if (backup.empty())
    {
        Log::warn(component,
                  "The unreadable file '%s' was not kept: the backups '%s' to '%s.%d' are all in use.",
                  path.c_str(), (path + ".bak").c_str(), (path + ".bak").c_str(), max_numbered);
        return;
    }
    std::filesystem::copy_file(path, backup, std::filesystem::copy_options::none, error);
    if (error)
        Log::warn(component, "Could not keep a copy of the unreadable file '%s' as '%s': %s", path.c_str(),
                  backup.c_str(), error.message().c_str());
    else
        Log::warn(component, "The unreadable file '%s' was kept as '%s'.", path.c_str(), backup.c_str());
}
