// Tests of safe saving: the old file survives every failure and the error is reported.
#include "io/safe_file_writer.hpp"

#include "io/xml_writer.hpp"
#include "support/test_env.hpp"

#include <gtest/gtest.h>

#include <filesystem>
#include <stdexcept>

namespace fs = std::filesystem;

namespace
{
/** Writes a small settings document through the XML writer, as the user-file savers do. */
bool writeSettings(const std::string& path)
{
    XMLWriter out(path.c_str());
    out << L"<?xml version=\"1.0\"?>\n<config new=\"1\"/>\n";
    // The result of close() becomes the callback's verdict, so save() learns from it whether the
    // document was written completely.
    return out.close();
}

// Differs from what writeSettings() produces in its attribute and its encoding, so the content
// alone tells which of the two versions is in place.
const std::string OLD = "<config old=\"1\"/>";
} // namespace

TEST(SafeFileWriter, ReplacesTheOldFileAndLeavesNoTemporaryFile)
{
    TestEnv::TempDir dir;
    const std::string path = dir.write("config.xml", OLD);
    // The preset text shows that a successful save leaves the caller's error string alone.
    std::string error = "untouched";
    ASSERT_TRUE(SafeFileWriter::save(path, writeSettings, &error));
    EXPECT_EQ(error, "untouched");
    const std::string content = TestEnv::readFile(path);
    // The length 4 is needed because the UTF-32 mark holds two zero bytes; built from the bare
    // literal, the string would end after FF FE and the comparison would fail.
    EXPECT_EQ(content.substr(0, 4), std::string("\xFF\xFE\0\0", 4));
    EXPECT_FALSE(fs::exists(SafeFileWriter::temporaryPath(path)));
    EXPECT_EQ(SafeFileWriter::temporaryPath(path), path + ".tmp");
}

TEST(SafeFileWriter, CreatesAFileThatDidNotExist)
{
    TestEnv::TempDir dir;
    const std::string path = dir.str() + "highscore.xml";
    EXPECT_TRUE(SafeFileWriter::save(path, writeSettings));
    EXPECT_TRUE(fs::is_regular_file(path));
}

TEST(SafeFileWriter, FailuresKeepTheOldFileAndReportTheError)
{
    TestEnv::TempDir dir;
    const std::string file = dir.write("file", "x");

    struct Case
    {
        std::string name;
        std::string path;
        SafeFileWriter::WriteFunction write;
        std::string expected_error_part;
    };
    const std::string existing = dir.write("config.xml", OLD);
    // The first two cases fail when the file is opened. The other three use callbacks that never
    // touch their path, and the last of them even claims success, so save() has to check the disk
    // and not just the returned value.
    const std::vector<Case> cases = {
        {"parent is a file", file + "/config.xml", writeSettings, "Failed to open file for writing"},
        {"missing folder", dir.str() + "missing/config.xml", writeSettings,
         "Failed to open file for writing"},
        {"writer reports failure", existing, [](const std::string&) { return false; }, "could not write"},
        {"writer throws", existing, [](const std::string&) -> bool { throw std::runtime_error("boom"); },
         "boom"},
        {"writer leaves no file", existing, [](const std::string&) { return true; }, "missing after writing"},
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.name);
        std::string error;
        EXPECT_FALSE(SafeFileWriter::save(c.path, c.write, &error));
        EXPECT_NE(error.find(c.path), std::string::npos) << error;
        EXPECT_NE(error.find(c.expected_error_part), std::string::npos) << error;
        // Checked after each case, also those that save elsewhere, so every case is known to start
        // from the intact old file.
        EXPECT_EQ(TestEnv::readFile(existing), OLD);
        EXPECT_FALSE(fs::exists(SafeFileWriter::temporaryPath(existing)));
    }
    EXPECT_EQ(TestEnv::readFile(file), "x");
}

TEST(SafeFileWriter, TemporaryLinkToAFullDiskKeepsTheOldFile)
{
    TestEnv::TempDir dir;
    const std::string path = dir.write("config.xml", OLD);
    // On Linux /dev/full can be opened, but writes to it fail for lack of space. The error
    // therefore comes while the data is written out, not at opening as in the cases above.
    fs::create_symlink("/dev/full", SafeFileWriter::temporaryPath(path));
    std::string error;
    EXPECT_FALSE(SafeFileWriter::save(path, writeSettings, &error));
    EXPECT_NE(error.find("Failed to save '" + path + "'"), std::string::npos) << error;
    EXPECT_EQ(TestEnv::readFile(path), OLD);
    EXPECT_TRUE(fs::is_regular_file(path));
    EXPECT_FALSE(fs::is_symlink(path));
    // symlink_status() looks at the link itself and not at its target, so a leftover link is found
    // wherever it points.
    EXPECT_FALSE(fs::exists(fs::symlink_status(SafeFileWriter::temporaryPath(path))));
}

TEST(SafeFileWriter, TemporaryLinkThatAcceptsTheDataIsNeverRenamedOverTheFile)
{
    // A link in the way that can be written (to /dev/null) must not replace the file either.
    TestEnv::TempDir dir;
    const std::string path = dir.write("config.xml", OLD);
    // Writes to /dev/null succeed, so the callback reports success. Only a look at the kind of
    // file left at the temporary path can stop the rename.
    fs::create_symlink("/dev/null", SafeFileWriter::temporaryPath(path));
    std::string error;
    EXPECT_FALSE(SafeFileWriter::save(path, writeSettings, &error));
    EXPECT_NE(error.find("not a regular file"), std::string::npos) << error;
    EXPECT_EQ(TestEnv::readFile(path), OLD);
    EXPECT_FALSE(fs::is_symlink(path));
}
