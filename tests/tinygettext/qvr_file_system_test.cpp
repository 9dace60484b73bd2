// Tests of the game's catalog adaptor and of the translation service over the file manager.
#include "tinygettext/qvr_file_system.hpp"

#include "io/io_test_fixture.hpp"
#include "tinygettext/log_capture.hpp"
#include "utils/translation.hpp"

#include <gtest/gtest.h>

#include <istream>
#include <iterator>

using tinygettext::QvrFileSystem;

namespace
{
// The entry with the empty msgid is the catalog's header and names its charset; the blank line
// ends it before the one real message.
const char GERMAN[] = "msgid \"\"\nmsgstr \"Content-Type: text/plain; charset=UTF-8\\n\"\n\n"
                      "msgid \"Hello\"\nmsgstr \"Hallo\"\n";
} // namespace

TEST_F(IoTest, CatalogAdaptorListsBareNamesInByteOrder)
{
    write("data/data/po/de.po", GERMAN);
    write("data/data/po/B.po", "");
    write("data/data/po/a.txt", "");
    QvrFileSystem fs;
    const std::vector<std::string> names = fs.open_directory(file_manager->getTranslationDir());
    // The engine lists ".." as well; the catalog code skips what does not end in "po".
    std::vector<std::string> without_dots;
    for (const std::string& n : names)
    {
        // Only the dot entries are dropped, so a.txt stays and shows that the adaptor does not
        // filter by extension.
        if (n != "." && n != "..")
            without_dots.push_back(n);
    }
    // Upper-case letters have smaller byte values: 'B' (0x42) comes before 'a' (0x61), where an
    // order ignoring case would put a.txt first.
    EXPECT_EQ((std::vector<std::string>{"B.po", "a.txt", "de.po"}), without_dots);
    EXPECT_TRUE(std::is_sorted(names.begin(), names.end()));

    EXPECT_TRUE(fs.open_directory(tmp() + "missing").empty());
    EXPECT_TRUE(fs.open_directory(tmp() + "data/data/po/de.po").empty()); // a file, no folder
}

TEST(QvrFileSystem, ListsNothingWithoutAFileManager)
{
    ASSERT_EQ(nullptr, file_manager);
    TestEnv::TempDir dir;
    dir.write("de.po", GERMAN);
    // The folder exists and holds a catalog, so the empty result comes from the null file manager.
    EXPECT_TRUE(QvrFileSystem().open_directory(dir.str()).empty());
}

TEST(QvrFileSystem, OpensFilesAndReportsMissingOnes)
{
    TestEnv::TempDir dir;
    const std::string path = dir.write("de.po", GERMAN);
    QvrFileSystem fs;
    std::unique_ptr<std::istream> in = fs.open_file(path);
    ASSERT_NE(nullptr, in);
    EXPECT_EQ(std::string(GERMAN), std::string(std::istreambuf_iterator<char>(*in), {}));
    EXPECT_EQ(nullptr, fs.open_file(dir.str() + "missing.po"));
}

TEST_F(IoTest, TranslationsReadTheDataFolderThroughTheFileManager)
{
    write("data/data/po/de.po", GERMAN);
    write("data/data/po/fr.po", "");
    // Set before the service is constructed, which is passed no language, so German has to come
    // from the environment.
    TestEnv::ScopedEnv language("LANGUAGE", std::string("de"));
    Translations service;
    EXPECT_EQ("German", service.getCurrentLanguageName());
    EXPECT_EQ(L"Hallo", std::wstring(service.w_gettext("Hello")));
    // "en" is expected first although no en.po was written, and "fr" although its catalog is
    // empty.
    EXPECT_EQ((std::vector<std::string>{"en", "de", "fr"}), service.getLanguageList());
}
