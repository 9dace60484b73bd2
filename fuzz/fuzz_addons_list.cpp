// Fuzz target: arbitrary bytes as the add-ons list from the server ("addons.xml"), merged by the
// add-ons manager; every record that enters the list must be safe to install and must survive
// the installed-add-ons file unchanged.
#include "fuzz/fuzz_engine_files.hpp"
#include "fuzz/fuzz_game_folder.hpp"
#include "fuzz/fuzz_target.hpp"

#include "addons/addon.hpp"
#include "addons/addons_manager.hpp"
#include "config/user_config.hpp"
#include "io/file_manager.hpp"
#include "io/xml_input.hpp"
#include "io/xml_node.hpp"

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <exception>
#include <memory>
#include <sstream>
#include <string>
#include <vector>

namespace
{
/** The server's list as the download thread reads it; null when it is no XML at all. */
XMLNode* parse(const uint8_t* data, size_t size)
{
    irr::io::IFileSystem* fs = FuzzTargets::engineFileSystem();
    irr::io::IReadFile* file = fs->createMemoryReadFile(const_cast<uint8_t*>(data), (irr::s32)size, "addons.xml", false);
    if (!file)
        return nullptr;
    irr::io::IXMLReader* reader = XMLInput::createReader(fs, file);
    file->drop();
    if (!reader)
        return nullptr;
    XMLNode* root = nullptr;
    try
    {
        root = new XMLNode(reader, "addons.xml");
    }
    catch (const std::exception&)
    {
        // A list cut short is refused as a whole, as the download thread does.
    }
    reader->drop();
    return root;
}

/** One manager for all inputs; no installed add-ons, so every input starts from the same list. */
AddonsManager* manager()
{
    static AddonsManager* made = []
    {
        FuzzGameFolder::setUp("fuzz_addons_list");
        std::remove(file_manager->getAddonsFile("addons_installed.xml").c_str());
        return new AddonsManager();
    }();
    return made;
}

[[noreturn]] void fail(const char* what, const Addon& addon)
{
    std::ostringstream line;
    addon.writeXML(line);
    std::fprintf(stderr, "fuzz_addons_list: %s\n%s", what, line.str().c_str());
    std::abort();
}
} // namespace

QUAVARO_FUZZ_TARGET(addons_list)
{
    AddonsManager* addons = manager();
    const FuzzTargets::QuietLog quiet(Log::LL_FATAL);
    // Icons are never queued: the merge must not reach for the network.
    const int internet = UserConfigParams::m_internet_status;
    UserConfigParams::m_internet_status = 0;
    addons->initOnline(parse(data, size));
    UserConfigParams::m_internet_status = internet;

    std::vector<Addon> list;
    for (unsigned int i = 0; i < addons->getNumAddons(); i++)
        list.push_back(addons->getAddonAt(i));
    for (const Addon& addon : list)
    {
        if (!addon.isValid() || addon.getId() != "addon_" + addon.getDirectoryName())
            fail("a record with an unsafe folder entered the list", addon);
        if (addon.getType() != "kart" && addon.getType() != "track" && addon.getType() != "arena")
            fail("a record of an unknown type entered the list", addon);
        const std::string dir = addon.getDataDir();
        if (dir.compare(0, file_manager->getAddonsDir().size(), file_manager->getAddonsDir()) != 0)
            fail("a record's folder lies outside the add-ons folder", addon);

        // What the installed-add-ons file keeps comes back unchanged.
        std::ostringstream line;
        addon.writeXML(line);
        const std::string text = line.str();
        std::unique_ptr<XMLNode> back(parse(reinterpret_cast<const uint8_t*>(text.data()), text.size()));
        if (!back)
            fail("a written record is no XML", addon);
        const Addon read(*back);
        if (read.getName() != addon.getName() || read.getDesigner() != addon.getDesigner() ||
            read.getId() != addon.getId() || read.getType() != addon.getType() ||
            read.getStatus() != addon.getStatus() || read.getDate() != addon.getDate())
            fail("a written record reads back different", addon);

        // What the add-ons screen does with a record.
        addon.getDateAsString();
        addon.filterByWords(addon.getName());
        addon.filterByWords(addon.getDescription());
    }
    for (int order : {Addon::SORT_DEFAULT, Addon::SORT_BY_ID, Addon::SORT_BY_DATE})
    {
        Addon::m_sort_order = order;
        std::sort(list.begin(), list.end());
        std::sort(list.begin(), list.end(), [](const Addon& a, const Addon& b) { return a > b; });
    }
    Addon::m_sort_order = Addon::SORT_DEFAULT;
    return 0;
}
