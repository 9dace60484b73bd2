// Checks that the parser reads valid catalogs as GNU gettext does: each catalog is compiled with
// msgfmt, the binary catalog is read back directly and through msgunfmt, and every entry that GNU
// gettext found must come out of our parser with the same translation.
#include "tinygettext/po_parser.hpp"

#include "support/test_env.hpp"
#include "tinygettext/dictionary.hpp"
#include "tinygettext/log_capture.hpp"

#include <gtest/gtest.h>

#include <spawn.h>
#include <sys/wait.h>

#include <cstdint>
#include <cstring>
#include <fstream>
#include <optional>
#include <sstream>
#include <string>
#include <vector>

extern char** environ;

using tinygettext::Dictionary;
using tinygettext::POParser;
using TinyGettextTest::LogCapture;

namespace
{
/** Runs a program with arguments (no shell) and returns its exit status, or -1. */
int run(const std::vector<std::string>& args)
{
    std::vector<char*> argv;
    for (const std::string& a : args)
        argv.push_back(const_cast<char*>(a.c_str()));
    argv.push_back(nullptr);
    pid_t pid;
    if (posix_spawnp(&pid, argv[0], nullptr, nullptr, argv.data(), environ) != 0)
        return -1;
    int status = 0;
    if (waitpid(pid, &status, 0) != pid || !WIFEXITED(status))
        return -1;
    return WEXITSTATUS(status);
}

struct MoEntry
{
    std::optional<std::string> context;
    std::string msgid;
    std::optional<std::string> msgid_plural;
    std::vector<std::string> forms; // one for a singular entry
};

uint32_t read32(const std::string& data, size_t offset)
{
    if (offset + 4 > data.size())
        throw std::runtime_error("truncated .mo file");
    uint32_t value;
    std::memcpy(&value, data.data() + offset, 4);
    return value; // msgfmt writes the machine's byte order; the magic is checked below
}

std::string moString(const std::string& data, size_t table, uint32_t index)
{
    const uint32_t length = read32(data, table + 8 * index);
    const uint32_t offset = read32(data, table + 8 * index + 4);
    if (static_cast<size_t>(offset) + length > data.size())
        throw std::runtime_error("bad .mo string");
    return data.substr(offset, length);
}

std::vector<std::string> splitNul(const std::string& text)
{
    std::vector<std::string> parts;
    size_t start = 0;
    for (size_t end = text.find('\0'); end != std::string::npos;
         start = end + 1, end = text.find('\0', start))
        parts.push_back(text.substr(start, end - start));
    parts.push_back(text.substr(start));
    return parts;
}

/** The entries of a binary catalog as GNU msgfmt wrote them. */
std::vector<MoEntry> readMo(const std::string& path)
{
    const std::string data = TestEnv::readFile(path);
    if (read32(data, 0) != 0x950412deu)
        throw std::runtime_error("not a .mo file in this machine's byte order");
    const uint32_t count = read32(data, 8);
    const uint32_t originals = read32(data, 12);
    const uint32_t translations = read32(data, 16);
    std::vector<MoEntry> entries;
    for (uint32_t i = 0; i < count; ++i)
    {
        MoEntry entry;
        std::string original = moString(data, originals, i);
        const size_t eot = original.find('\x04');
        if (eot != std::string::npos)
        {
            entry.context = original.substr(0, eot);
            original = original.substr(eot + 1);
        }
        const std::vector<std::string> ids = splitNul(original);
        entry.msgid = ids[0];
        if (ids.size() > 1)
            entry.msgid_plural = ids[1];
        entry.forms = splitNul(moString(data, translations, i));
        entries.push_back(entry);
    }
    return entries;
}

/** Checks that the dictionary holds every entry of the binary catalog with the same translation. */
void expectSameEntries(const std::vector<MoEntry>& entries, const Dictionary& dict, const std::string& what)
{
    SCOPED_TRACE(what);
    for (const MoEntry& e : entries)
    {
        if (e.msgid.empty() && !e.context)
        {
            // The header: its plural rule must have been recognised.
            EXPECT_TRUE(dict.get_plural_forms());
            const size_t at = e.forms[0].find("nplurals=");
            ASSERT_NE(std::string::npos, at);
            EXPECT_EQ(std::to_string(dict.get_plural_forms().get_nplural()), e.forms[0].substr(at + 9, 1));
            continue;
        }
        if (!e.msgid_plural)
        {
            ASSERT_EQ(1u, e.forms.size());
            const std::string got =
                e.context ? dict.translate_ctxt(*e.context, e.msgid) : dict.translate(e.msgid);
            EXPECT_EQ(e.forms[0], got) << "msgid " << e.msgid;
            continue;
        }
        ASSERT_EQ(dict.get_plural_forms().get_nplural(), e.forms.size()) << "msgid " << e.msgid;
        for (size_t form = 0; form < e.forms.size(); ++form)
        {
            // A count that takes this form under the catalog's rule.
            int count = 0;
            while (count < 1000 && dict.get_plural_forms().get_plural(count) != static_cast<int>(form))
                ++count;
            ASSERT_LT(count, 1000) << "no count takes form " << form;
            const std::string got =
                e.context ? dict.translate_ctxt_plural(*e.context, e.msgid, *e.msgid_plural, count)
                          : dict.translate_plural(e.msgid, *e.msgid_plural, count);
            EXPECT_EQ(e.forms[form], got) << "msgid " << e.msgid << " form " << form;
        }
    }
}

void parseFile(const std::string& path, Dictionary& dict)
{
    std::ifstream in(path, std::ios::binary);
    ASSERT_TRUE(in) << path;
    POParser::parse(path, in, dict);
}

class GnuGettextAgreement : public testing::TestWithParam<const char*>
{
};

TEST_P(GnuGettextAgreement, ParserFindsTheEntriesThatMsgfmtCompiles)
{
    LogCapture capture;
    TestEnv::TempDir tmp;
    const std::string po = TestEnv::fixturesDir() + "/tinygettext/valid/" + GetParam();
    const std::string mo = tmp.str() + "catalog.mo";
    const std::string unfmt = tmp.str() + "unfmt.po";

    // Our parser enters fuzzy entries, so msgfmt is asked to keep them too.
    ASSERT_EQ(0, run({"msgfmt", "--use-fuzzy", "-o", mo, po})) << "msgfmt failed (is gettext installed?)";
    ASSERT_EQ(0, run({"msgunfmt", "-o", unfmt, mo})) << "msgunfmt failed";
    const std::vector<MoEntry> entries = readMo(mo);
    ASSERT_GT(entries.size(), 3u);

    Dictionary original;
    parseFile(po, original);
    expectSameEntries(entries, original, "catalog as written");

    Dictionary roundtrip;
    parseFile(unfmt, roundtrip);
    expectSameEntries(entries, roundtrip, "catalog as msgunfmt writes it");

    EXPECT_TRUE(LogCapture::warnings().empty()) << LogCapture::warnings()[0];
    EXPECT_TRUE(LogCapture::errors().empty()) << LogCapture::errors()[0];

    // Entries that msgfmt leaves out (untranslated, obsolete) are not translated by us either.
    for (const char* absent : {"Untranslated", "Removed"})
        EXPECT_EQ(absent, original.translate(absent));
}

INSTANTIATE_TEST_SUITE_P(Catalogs, GnuGettextAgreement, testing::Values("de.po", "pl.po", "he.po"),
                         [](const testing::TestParamInfo<const char*>& info)
                         { return std::string(info.param).substr(0, 2); });
} // namespace
