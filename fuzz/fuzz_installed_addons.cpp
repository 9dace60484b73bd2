// Fuzz target: arbitrary bytes as the installed-add-ons file "addons_installed.xml"; what the
// add-ons manager reads from it must save and read back as the same records and the same file.
#include "fuzz/fuzz_game_folder.hpp"
#include "fuzz/fuzz_target.hpp"

#include "addons/addon.hpp"
#include "addons/addons_manager.hpp"
#include "io/file_manager.hpp"

#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <iterator>
#include <memory>
#include <string>
#include <vector>

namespace
{
std::string readAll(const std::string& path)
{
    std::ifstream in(path, std::ios::binary);
    return std::string(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
}

std::vector<Addon> records(const AddonsManager& manager)
{
    std::vector<Addon> out;
    for (unsigned int i = 0; i < manager.getNumAddons(); i++)
        out.push_back(manager.getAddonAt(i));
    return out;
}

/** What the installed-add-ons file keeps of a record. */
bool sameSavedFields(const Addon& a, const Addon& b)
{
    return a.getName() == b.getName() && a.getDesigner() == b.getDesigner() && a.getId() == b.getId() &&
           a.getDirectoryName() == b.getDirectoryName() && a.getType() == b.getType() &&
           a.getStatus() == b.getStatus() && a.getDate() == b.getDate() && a.isInstalled() == b.isInstalled() &&
           a.getInstalledRevision() == b.getInstalledRevision() && a.getSize() == b.getSize() &&
           a.getIconRevision() == b.getIconRevision() && a.getIconBasename() == b.getIconBasename();
}

[[noreturn]] void fail(const char* what, const std::string& file)
{
    std::fprintf(stderr, "fuzz_installed_addons: %s\n%s\n", what, file.c_str());
    std::abort();
}
} // namespace

QUAVARO_FUZZ_TARGET(installed_addons)
{
    FuzzGameFolder::setUp("fuzz_installed_addons");
    const FuzzTargets::QuietLog quiet(Log::LL_FATAL);
    const std::string path = file_manager->getAddonsFile("addons_installed.xml");
    FuzzGameFolder::writeBytes(path, data, size);

    auto first = std::make_unique<AddonsManager>();
    const std::vector<Addon> read = records(*first);
    for (const Addon& addon : read)
        if (!addon.isValid() || addon.getId() != "addon_" + addon.getDirectoryName())
            fail("a record with an unsafe folder entered the list", addon.getDirectoryName());
    if (!first->saveInstalled())
        return 0;
    const std::string saved = readAll(path);

    auto second = std::make_unique<AddonsManager>();
    const std::vector<Addon> again = records(*second);
    if (again.size() != read.size())
        fail("the saved file lists another number of add-ons", saved);
    for (size_t i = 0; i < read.size(); i++)
        if (!sameSavedFields(read[i], again[i]))
            fail("a saved add-on reads back different", saved);
    if (!second->saveInstalled() || readAll(path) != saved)
        fail("saving what was read back gives another file", saved);
    // The managers save again when they go; the file is rewritten for the next input anyway.
    return 0;
}
