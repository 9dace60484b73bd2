// Test helper: a kart add-on archive as the add-ons server would offer it, made from a shipped
// kart under another name, and the add-ons list and news file that offer it.
#pragma once

#include "support/test_env.hpp"
#include "support/zip_writer.hpp"

#include <filesystem>
#include <string>
#include <vector>

namespace KartAddonArchive
{
/** The archive of the shipped kart `from` renamed to `name` (its kart.xml's display name); the
 *  files keep their names. Stored without compression, so a slow download takes its time. */
inline std::string build(const std::string& from, const std::string& name)
{
    std::vector<ZipWriter::Entry> entries;
    for (const auto& e : std::filesystem::directory_iterator(TestEnv::repositoryDataDir() + "/karts/" + from))
    {
        std::string data = TestEnv::readFile(e.path());
        if (e.path().filename() == "kart.xml")
        {
            const std::string mark = "name=\"";
            const size_t at = data.find(mark);
            data.replace(at + mark.size(), data.find('"', at + mark.size()) - at - mark.size(), name);
        }
        ZipWriter::Entry entry;
        entry.name = e.path().filename().string();
        entry.data = data;
        entry.deflate = false;
        entries.push_back(entry);
    }
    return ZipWriter::build(entries);
}

/** The add-ons list offering one kart add-on with id `id`, its archive at `zip_url`. */
inline std::string list(const std::string& id, const std::string& name, const std::string& zip_url, size_t size)
{
    return "<addons>\n  <kart name=\"" + name + "\" id=\"" + id + "\" designer=\"\" revision=\"1\" format=\"2\" " +
           "status=\"1\" rating=\"2.5\" date=\"1700000000\" size=\"" + std::to_string(size) + "\" file=\"" +
           zip_url + "\" description=\"A test kart.\"/>\n</addons>\n";
}

/** The news file whose include names the add-ons list "addons.xml" next to it. */
inline std::string news()
{
    return "<news version=\"1\" mtime=\"1\" frequency=\"3600\">\n  <message content=\"Hello racers\"/>\n"
           "  <include file=\"addons.xml\" mtime=\"100\"/>\n</news>\n";
}
} // namespace KartAddonArchive
