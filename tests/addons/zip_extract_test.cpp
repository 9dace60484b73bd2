// Tests of add-on archive unpacking: well-formed archives land flat in the target folder, and
// hostile or broken archives are refused or stopped without writing outside it or eating memory.
#include "addons/zip.hpp"

#include "support/test_env.hpp"
#include "utils/escape_text.hpp"
#include "utils/string_utils.hpp"
#include "support/zip_writer.hpp"

#include <gtest/gtest.h>

#include <filesystem>
#include <set>
#include <string>
#include <vector>

namespace fs = std::filesystem;
using ZipWriter::Entry;

namespace
{
/** Every file below `root`, as paths relative to it. */
std::set<std::string> filesBelow(const fs::path& root)
{
    // A sorted set makes results comparable whatever order the directory is walked in. Only
    // regular files are added, so an empty result can still mean that folders exist.
    std::set<std::string> out;
    for (const auto& e : fs::recursive_directory_iterator(root))
        if (e.is_regular_file())
            out.insert(fs::relative(e.path(), root).string());
    return out;
}

// Keeps the archive and the target folder side by side in a "sandbox" folder of a temporary
// directory. A file that lands one level above the target therefore shows up next to a.zip when
// the sandbox is listed.
class ZipExtractTest : public ::testing::Test
{
protected:
    void SetUp() override
    {
        // The target must exist beforehand: extract_zip() reports an error for a missing folder
        // instead of making it.
        fs::create_directories(m_tmp.path() / "sandbox" / "out");
        m_archive = (m_tmp.path() / "sandbox" / "a.zip").string();
    }
    std::string out() const { return (m_tmp.path() / "sandbox" / "out").string(); }

    // Writes the bytes to the same archive path and unpacks into the same folder each time. The
    // folder is not emptied between calls, so a test that compares two archives has to clear it
    // itself.
    bool extract(const std::string& bytes, std::string* error, const ZipLimits& limits = ZipLimits())
    {
        ZipWriter::write(m_archive, bytes);
        return extract_zip(m_archive, out(), error, limits);
    }

    TestEnv::TempDir m_tmp;
    std::string m_archive;
};
} // namespace

TEST_F(ZipExtractTest, FilesInAFolderAndAtTheTopLevelGiveTheSameContent)
{
    // The distinct "end" after 5000 equal characters shows that the data arrives complete up to
    // its last bytes.
    const std::string kart = "<kart/>", model = std::string(5000, 'm') + "end";
    std::string error;
    ASSERT_TRUE(extract(ZipWriter::build({{"mykart/", ""}, {"mykart/kart.xml", kart}, {"mykart/model.b3d", model, false}}),
                        &error))
        << error;
    const std::set<std::string> nested = filesBelow(out());
    // Emptied so that the second listing owes nothing to the first archive, then made again
    // because unpacking needs an existing target.
    fs::remove_all(out());
    fs::create_directories(out());
    ASSERT_TRUE(extract(ZipWriter::build({{"kart.xml", kart}, {"model.b3d", model}}), &error)) << error;
    EXPECT_EQ(nested, filesBelow(out()));
    EXPECT_EQ((std::set<std::string>{"kart.xml", "model.b3d"}), nested);
    EXPECT_EQ(model, TestEnv::readFile(fs::path(out()) / "model.b3d"));
}

TEST_F(ZipExtractTest, DotFilesAndDirectoriesAreSkipped)
{
    std::string error;
    // A leading dot in the last part of the name decides, so "a/.DS_Store" is skipped like
    // ".hidden". Skipping is no error, and the call still succeeds.
    ASSERT_TRUE(extract(ZipWriter::build({{"dir/", ""}, {".hidden", "x"}, {"a/.DS_Store", "y"}, {"ok.txt", "z"}}),
                        &error))
        << error;
    EXPECT_EQ((std::set<std::string>{"ok.txt"}), filesBelow(out()));
}

TEST_F(ZipExtractTest, DuplicateBaseNamesKeepTheLastOne)
{
    std::string error;
    // Both names flatten to x.txt, so the later entry in the archive replaces the earlier one
    // without an error.
    ASSERT_TRUE(extract(ZipWriter::build({{"a/x.txt", "first"}, {"b/x.txt", "second"}}), &error)) << error;
    EXPECT_EQ("second", TestEnv::readFile(fs::path(out()) / "x.txt"));
}

TEST_F(ZipExtractTest, NamesThatClimbOutLandFlatInsideTheTarget)
{
    std::string error;
    // Such names are not refused; everything up to the last separator is dropped. A backslash
    // counts as a separator too, so "..\..\escape3.txt" becomes escape3.txt.
    ASSERT_TRUE(extract(ZipWriter::build({{"../../escape1.txt", "1"},
                                          {"/tmp/escape2.txt", "2"},
                                          {"..\\..\\escape3.txt", "3"},
                                          {"a/../../../escape4.txt", "4"}}),
                        &error))
        << error;
    EXPECT_EQ((std::set<std::string>{"escape1.txt", "escape2.txt", "escape3.txt", "escape4.txt"}), filesBelow(out()));
    // Nothing appeared next to the target folder or above it.
    EXPECT_EQ((std::set<std::string>{"a.zip", "out/escape1.txt", "out/escape2.txt", "out/escape3.txt",
                                     "out/escape4.txt"}),
              filesBelow(m_tmp.path() / "sandbox"));
}

// One row of the table below: how to build the archive, how to spoil it, and what the refusal must
// say.
struct HostileCase
{
    // Also turned into the name of the test case, so two rows must still differ once their
    // punctuation has become underscores.
    const char* what;
    // Made when the case runs: the table is built at the start of every test process, and some
    // cases hold a megabyte of data or ten thousand entries.
    std::vector<Entry> (*entries)();
    // Passed on to ZipWriter::build(). The rows use -1, except the one that gives 3 for an archive
    // with a single entry.
    int count_override;
    size_t truncate_to; // 0: keep whole
    const char* message; // part of the reported reason
};

class HostileArchive : public ZipExtractTest, public ::testing::WithParamInterface<HostileCase>
{
};

TEST_P(HostileArchive, IsReportedAndLeavesNoFileBehind)
{
    const HostileCase& c = GetParam();
    std::string bytes = ZipWriter::build(c.entries(), c.count_override);
    // The cut is made on the finished bytes, so everything before it is still a regular archive.
    if (c.truncate_to)
        bytes.resize(c.truncate_to);
    std::string error;
    EXPECT_FALSE(extract(bytes, &error)) << c.what;
    EXPECT_NE(std::string::npos, error.find(c.message)) << c.what << ": " << error;
    EXPECT_TRUE(filesBelow(out()).empty()) << c.what;
    // The sandbox contains the target folder, so a count of one covers both places: any file
    // beyond a.zip is a leftover.
    EXPECT_EQ(1u, filesBelow(m_tmp.path() / "sandbox").size()) << c.what; // only the archive
}

namespace
{
// The declared size is independent of the data, so an entry can claim more or less than it holds.
// It is 64 bits wide because one row declares almost 4 GiB.
Entry declaring(const std::string& name, const std::string& data, int64_t size)
{
    Entry e{name, data};
    e.declared_size = size;
    return e;
}
// In the zip format bit 0 of the flags marks an encrypted entry, so passing 1 asks for exactly
// that.
Entry withFlags(uint16_t flags)
{
    Entry e{"secret.txt", "data"};
    e.flags = flags;
    return e;
}
// The expected message quotes the method's number, so the row and its text must be changed
// together.
Entry withMethod(uint16_t method)
{
    Entry e{"packed.txt", "data", false};
    e.method_override = method;
    return e;
}
Entry withCrc(uint32_t crc)
{
    Entry e{"damaged.txt", "some data"};
    e.declared_crc = crc;
    return e;
}
// Names are distinct and contents empty, so neither duplicates nor size can be the reason for a
// refusal, only the number of entries.
std::vector<Entry> many(int n)
{
    std::vector<Entry> out;
    for (int i = 0; i < n; i++)
        out.push_back({"f" + std::to_string(i), "", false});
    return out;
}

// Sizes are caught at two stages. "bomb.bin" declares 200 << 20 = 209,715,200 bytes and is refused
// for that figure alone, though it holds only 1000. "liar.bin" declares a harmless 100 but holds 1
// << 20 = 1,048,576, which shows only when its data is unpacked. "short.bin" is the reverse: 3
// bytes where 10 are declared.
const HostileCase HOSTILE_CASES[] = {
    {"declared size of 4 GiB", [] { return std::vector<Entry>{declaring("big.bin", "x", 0xFFFFFFFEll)}; }, -1,
     0, "too large"},
    {"zip bomb declaring its real size",
     [] { return std::vector<Entry>{declaring("bomb.bin", std::string(1000, '\0'), 200ll << 20)}; }, -1, 0,
     "too large"},
    {"bomb lying about its size",
     [] { return std::vector<Entry>{declaring("liar.bin", std::string(1 << 20, '\0'), 100)}; }, -1, 0,
     "more data than it declares"},
    {"short data", [] { return std::vector<Entry>{declaring("short.bin", "abc", 10)}; }, -1, 0,
     "less data than it declares"},
    {"wrong checksum", [] { return std::vector<Entry>{withCrc(0x12345678)}; }, -1, 0, "checksum"},
    {"10,000 entries", [] { return many(10000); }, -1, 0, "too many entries"},
    {"encrypted", [] { return std::vector<Entry>{withFlags(1)}; }, -1, 0, "Encrypted"},
    {"unknown method", [] { return std::vector<Entry>{withMethod(12)}; }, -1, 0, "compression method 12"},
    {"truncated archive",
     [] {
         // A zip keeps its directory at the end of the file, so cutting at 2000 bytes loses it.
         return std::vector<Entry>{{"a.txt", std::string(4000, 'a'), false}};
     },
     -1, 2000, "no directory"},
    {"count larger than the directory",
     [] {
         // One entry is written but 3 are announced, so the directory runs out before the count is
         // reached.
         return std::vector<Entry>{{"a.txt", "a"}};
     },
     3, 0, "damaged"},
    {"control character in a name",
     [] {
         // The newline is in the file's own name, which would be kept. Control characters in a
         // folder part do not stop an entry, as the last test shows.
         return std::vector<Entry>{{"bad\nname.txt", "a"}};
     },
     -1, 0, "unusable name"},
    {"not a zip at all", [] { return std::vector<Entry>{}; }, -1, 10, "too short"},
};
} // namespace

INSTANTIATE_TEST_SUITE_P(Cases, HostileArchive, ::testing::ValuesIn(HOSTILE_CASES),
                         [](const ::testing::TestParamInfo<HostileCase>& info)
                         {
                             // GoogleTest accepts only letters, digits and underscores here, so
                             // "10,000 entries" becomes "10_000_entries".
                             std::string name;
                             // The cast is needed because isalnum() is undefined for negative
                             // values, and char may be signed.
                             for (const char* p = info.param.what; *p; p++)
                                 name += isalnum((unsigned char)*p) ? *p : '_';
                             return name;
                         });

TEST_F(ZipExtractTest, TheTotalSizeIsCheckedBeforeAnythingIsWritten)
{
    ZipLimits limits;
    // The first two entries fit with 2000 bytes and the third brings the sum to 3000. A check made
    // while writing would leave "a" and "b" behind, which the empty listing rules out.
    limits.max_total_size = 2500;
    std::string error;
    EXPECT_FALSE(extract(ZipWriter::build({{"a", std::string(1000, 'a')}, {"b", std::string(1000, 'b')},
                                           {"c", std::string(1000, 'c')}}),
                         &error, limits));
    EXPECT_NE(std::string::npos, error.find("more than 2500 bytes")) << error;
    EXPECT_TRUE(filesBelow(out()).empty());
}

TEST_F(ZipExtractTest, AMissingArchiveOrTargetIsAnError)
{
    std::string error;
    EXPECT_FALSE(extract_zip(m_archive + ".none", out(), &error));
    EXPECT_NE(std::string::npos, error.find("Can't open")) << error;
    // A good archive this time, so only the missing target folder can make the call fail.
    ZipWriter::write(m_archive, ZipWriter::build({{"a.txt", "a"}}));
    EXPECT_FALSE(extract_zip(m_archive, out() + "/missing", &error));
    EXPECT_NE(std::string::npos, error.find("Couldn't create")) << error;
}

// ---- names shown in messages ----

TEST(ShownNames, ControlCharactersAndBrokenUtf8AreEscaped)
{
    const struct
    {
        std::string raw;
        std::string shown;
    } cases[] = {
        {"kart.xml", "kart.xml"},
        {"\x1b[2J\x1b]0;owned\x07", "\\x1B[2J\\x1B]0;owned\\x07"},
        {"line\nbreak\rtab\t", "line\\x0Abreak\\x0Dtab\\x09"},
        {std::string("nul\0x", 5), "nul\\x00x"},
        {"del\x7f", "del\\x7F"},
        {"C1 CSI \xc2\x9b" "31m", "C1 CSI \\u009B31m"},           // U+009B in UTF-8
        {"raw CSI \x9b" "31m", "raw CSI \\x9B31m"},               // a lone continuation byte
        {"caf\xc3\xa9 \xe6\x97\xa5 \xf0\x9f\x8f\x8e", "caf\xc3\xa9 \xe6\x97\xa5 \xf0\x9f\x8f\x8e"}, // kept
        {"overlong \xc0\xaf", "overlong \\xC0\\xAF"},
        {"surrogate \xed\xa0\x80", "surrogate \\xED\\xA0\\x80"},
        {"cut \xe6\x97", "cut \\xE6\\x97"},
        {"back\\slash", "back\\\\slash"},                          // "\x1B" typed in a name stays apart
        {"fake \\x1B", "fake \\\\x1B"},
    };
    for (const auto& c : cases)
        EXPECT_EQ(c.shown, StringUtils::escapeControlCharacters(c.raw)) << c.shown;
}

TEST_F(ZipExtractTest, EntryNamesReachTheLogAndTheErrorEscaped)
{
    // On a terminal these sequences would set the window title and clear the screen. The closing
    // slash makes them a folder part.
    const std::string evil_dir = "\x1b]0;owned\x07\x1b[2J/";
    // A file in a folder with escape sequences unpacks (the folder is dropped); a second one is refused.
    Entry refused{evil_dir + "\x9b" "31msecret.txt", "data"};
    // Marks the entry as encrypted, which forces an error message that quotes its name.
    refused.flags = 1;
    testing::internal::CaptureStdout();
    std::string error;
    EXPECT_FALSE(extract(ZipWriter::build({{evil_dir + "fine.txt", "ok"}, refused}), &error));
    const std::string log = testing::internal::GetCapturedStdout();
    EXPECT_NE(std::string::npos, error.find("Encrypted archives are not supported ('\\x1B]0;owned\\x07\\x1B[2J/\\x9B31m"))
        << error;
    // Both texts are scanned byte by byte; a newline is allowed because it ends the log's lines.
    // The cast gives both pointers one type, as the braced list requires.
    for (const std::string* text : {&log, static_cast<const std::string*>(&error)})
        for (const char c : *text)
            EXPECT_FALSE(((unsigned char)c < 0x20 && c != '\n') || c == 0x7f || (unsigned char)c == 0x9b)
                << "raw control byte " << (int)(unsigned char)c << " in: " << *text;

    // The names are announced escaped while unpacking too.
    testing::internal::CaptureStdout();
    EXPECT_TRUE(extract(ZipWriter::build({{evil_dir + "fine.txt", "ok"}}), &error)) << error;
    const std::string unpacked = testing::internal::GetCapturedStdout();
    EXPECT_NE(std::string::npos, unpacked.find("[addons] Unzipping file '\\x1B]0;owned\\x07\\x1B[2J/fine.txt'."))
        << unpacked;
    // The folder with the escape sequences leaves no trace on disk; only the plain file name is
    // used.
    EXPECT_EQ(std::set<std::string>{"fine.txt"}, filesBelow(out()));
}
