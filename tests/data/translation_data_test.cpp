// Checks of the shipped translation catalogs and of the tool that keeps them in step with the code.
#include "utils/translation.hpp"

#include "support/game_dirs.hpp"
#include "support/test_env.hpp"
#include "tinygettext/dictionary_manager.hpp"
#include "tinygettext/log_capture.hpp"
#include "tinygettext/std_file_system.hpp"

#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>
#include <string>
#include <vector>

namespace fs = std::filesystem;

namespace
{
std::string poDir()
{
    return TestEnv::repositoryDataDir() + "/po";
}

std::vector<fs::path> shippedCatalogs()
{
    std::vector<fs::path> result;
    for (const auto& entry : fs::directory_iterator(poDir()))
    {
        if (entry.path().extension() == ".po")
            result.push_back(entry.path());
    }
    std::sort(result.begin(), result.end());
    return result;
}

/** Runs a shell command with its output in a file; returns the exit status and the output. */
std::pair<int, std::string> run(const std::string& command, const TestEnv::TempDir& dir)
{
    const std::string log = (dir.path() / "command.log").string();
    const int status = std::system((command + " >'" + log + "' 2>&1").c_str());
    return {status, TestEnv::readFile(log)};
}
} // namespace

TEST(TranslationData, ShipsGermanFrenchAndHebrewWithATemplate)
{
    EXPECT_TRUE(fs::is_regular_file(poDir() + "/quavaro.pot"));
    std::vector<std::string> names;
    for (const fs::path& p : shippedCatalogs())
        names.push_back(p.filename().string());
    EXPECT_EQ((std::vector<std::string>{"de.po", "fr.po", "he.po"}), names);
}

TEST(TranslationData, MsgfmtAcceptsEveryCatalog)
{
    TestEnv::TempDir dir;
    for (const fs::path& catalog : shippedCatalogs())
    {
        const auto [status, output] =
            run("msgfmt --check --output-file=/dev/null '" + catalog.string() + "'", dir);
        EXPECT_EQ(0, status) << catalog << ":\n" << output;
    }
}

TEST(TranslationData, EveryCatalogLoadsWithoutWarnings)
{
    for (const fs::path& catalog : shippedCatalogs())
    {
        SCOPED_TRACE(catalog.string());
        TinyGettextTest::LogCapture capture;
        tinygettext::DictionaryManager manager(std::make_unique<TinyGettextTest::StdFileSystem>());
        manager.add_directory(poDir());
        const std::string code = catalog.stem().string();
        tinygettext::Dictionary& dict = manager.get_dictionary(tinygettext::Language::from_env(code));
        EXPECT_TRUE(dict.get_plural_forms()) << "no Plural-Forms the game knows";
        EXPECT_EQ(std::vector<std::string>(), TinyGettextTest::LogCapture::warnings());
        EXPECT_EQ(std::vector<std::string>(), TinyGettextTest::LogCapture::errors());
    }
}

/** The game's file manager over the repository's data, with the user folders in a temporary place. */
class ShippedData : public testing::Test
{
protected:
    void SetUp() override { TestEnv::startFileManager(); }
    void TearDown() override { TestEnv::stopFileManager(); }

    TestEnv::GameDirs m_dirs{fs::path(TestEnv::repositoryDataDir()).parent_path().string()};
};

TEST_F(ShippedData, OnlyHebrewIsWrittenRightToLeft)
{
    const std::pair<const char*, bool> languages[] = {{"de", false}, {"fr", false}, {"he", true}};
    for (const auto& [code, rtl] : languages)
    {
        SCOPED_TRACE(code);
        TestEnv::ScopedEnv language("LANGUAGE", std::string(code));
        Translations service;
        EXPECT_EQ(rtl, service.isRTLLanguage());
        EXPECT_EQ((std::vector<std::string>{"en", "de", "fr", "he"}), service.getLanguageList());
    }
}

TEST(TranslationData, UpdateToolExtractsTheCodeTextsAndKeepsTranslations)
{
    TestEnv::TempDir dir;
    const std::string tool =
        fs::path(TestEnv::repositoryDataDir()).parent_path().string() + "/tools/update-translations.sh";
    const auto [status, output] = run("'" + tool + "' '" + dir.str() + "'", dir);
    ASSERT_EQ(0, status) << output;

    const std::string pot = TestEnv::readFile(dir.path() / "quavaro.pot");
    EXPECT_NE(std::string::npos, pot.find("#. I18N: Do not translate this text word for word.")) << pot;
    EXPECT_NE(std::string::npos, pot.find("msgid \"   Is this a RTL language?\"")) << pot;
    // The catalogs are merged in the output folder; the shipped ones stay untouched.
    const std::string german = TestEnv::readFile(dir.path() / "de.po");
    EXPECT_NE(std::string::npos, german.find("msgid \"   Is this a RTL language?\"\nmsgstr \"Nein\""))
        << german;
    const std::string hebrew = TestEnv::readFile(dir.path() / "he.po");
    EXPECT_NE(std::string::npos, hebrew.find("msgid \"   Is this a RTL language?\"\nmsgstr \"YES\""))
        << hebrew;
}
