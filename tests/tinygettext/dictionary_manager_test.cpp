// Tests of choosing, reading and caching catalogs per language, and of catalog file names.
#include "tinygettext/dictionary_manager.hpp"

#include "support/test_env.hpp"
#include "tinygettext/log_capture.hpp"
#include "tinygettext/std_file_system.hpp"

#include <gtest/gtest.h>

#include <sstream>
#include <stdexcept>

using tinygettext::Dictionary;
using tinygettext::DictionaryManager;
using tinygettext::Language;
using TinyGettextTest::LogCapture;
using TinyGettextTest::StdFileSystem;

namespace
{
// Puts the pair into a minimal catalog: a header entry with an empty msgid that names the charset,
// a blank line, then the entry itself. The strings are pasted in as they are, so a quote or
// backslash in an argument must already be escaped for the PO format.
std::string catalog(const std::string& msgid, const std::string& msgstr)
{
    return "msgid \"\"\nmsgstr \"Content-Type: text/plain; charset=UTF-8\\n\"\n\n"
           "msgid \"" +
           msgid + "\"\nmsgstr \"" + msgstr + "\"\n";
}

// Every test runs on a fresh fixture object, so the cache, the opened paths and the listing count
// start anew. Tests write catalogs into `dir`, add it to the manager, and then judge the manager
// both by its translations and by what it asked of the file system.
class DictionaryManagerTest : public testing::Test
{
protected:
    DictionaryManagerTest()
    {
        auto fs = std::make_unique<StdFileSystem>();
        // Taken before the move, because the manager owns the adaptor from then on and `fs` no
        // longer holds it.
        files = fs.get();
        manager.set_filesystem(std::move(fs));
    }

    // Declared before the manager, so it is built first and destroyed last.
    LogCapture capture;
    DictionaryManager manager;
    // Not owned. It looks into the adaptor held by `manager`, to read which files were opened and
    // how often a folder was listed.
    StdFileSystem* files = nullptr;
    TestEnv::TempDir dir;
};

TEST_F(DictionaryManagerTest, SwissGermanReadsItsOwnCatalogWithGermanAsFallback)
{
    const std::string folder = TestEnv::fixturesDir() + "/tinygettext/swiss";
    manager.add_directory(folder);

    // The fallback notice goes to standard output and not to the log callbacks. Each capture has
    // to be ended with GetCapturedStdout before the next one starts, as gtest allows only one at a
    // time.
    testing::internal::CaptureStdout();
    Dictionary& swiss = manager.get_dictionary(Language::from_env("de_CH"));
    EXPECT_EQ("Adding language fallback de\n", testing::internal::GetCapturedStdout());
    // The order counts: the country's own catalog is opened first, then the one of the bare
    // language.
    EXPECT_EQ((std::vector<std::string>{folder + "/de_CH.po", folder + "/de.po"}), files->opened);
    EXPECT_EQ("Gr\xc3\xbc"
              "ezi",
              swiss.translate("Hello"));
    EXPECT_EQ("Fahrrad", swiss.translate("Bicycle")); // from the fallback
    EXPECT_EQ(&manager.get_dictionary(Language::from_env("de")),
              &manager.get_dictionary(Language::from_env("de")));

    testing::internal::CaptureStdout();
    Dictionary& german = manager.get_dictionary(Language::from_env("de"));
    EXPECT_EQ("", testing::internal::GetCapturedStdout()); // cached, and a bare language has no fallback
    EXPECT_EQ("Guten Tag", german.translate("Hello"));
    // Still the two files from the Swiss request: de.po was read as its fallback, and the request
    // for German did not read it again.
    EXPECT_EQ(2u, files->opened.size());
    EXPECT_TRUE(LogCapture::warnings().empty());
    EXPECT_TRUE(LogCapture::errors().empty());
}

// The folder also holds de_CH.po, but a request for the bare language must not pull in a country's
// variant.
TEST_F(DictionaryManagerTest, GermanWithoutSwissReadsOnlyTheGermanCatalog)
{
    const std::string folder = TestEnv::fixturesDir() + "/tinygettext/swiss";
    manager.add_directory(folder);
    Dictionary& german = manager.get_dictionary(Language::from_env("de"));
    EXPECT_EQ("Guten Tag", german.translate("Hello"));
    EXPECT_EQ((std::vector<std::string>{folder + "/de.po"}), files->opened);
}

// The context and plural look-ups are the telling ones. A dictionary does not ask its fallback for
// plurals, nor for a context it lacks, so these answers show that the entries of de.po are in the
// Austrian dictionary itself and not just behind it.
TEST_F(DictionaryManagerTest, CountryWithoutCatalogShowsTheBareLanguagesTranslations)
{
    dir.write("de.po", "msgid \"\"\nmsgstr \"Content-Type: text/plain; charset=UTF-8\\n\"\n"
                       "\"Plural-Forms: nplurals=2; plural=(n != 1);\\n\"\n\n"
                       "msgid \"Yes\"\nmsgstr \"Ja\"\n\n"
                       "msgctxt \"menu\"\nmsgid \"Back\"\nmsgstr \"Zur\xc3\xbc"
                       "ck\"\n\n"
                       "msgid \"%d lap\"\nmsgid_plural \"%d laps\"\n"
                       "msgstr[0] \"%d Runde\"\nmsgstr[1] \"%d Runden\"\n");
    manager.add_directory(dir.path().string());
    testing::internal::CaptureStdout();
    Dictionary& austrian = manager.get_dictionary(Language::from_env("de_AT"));
    EXPECT_EQ("Adding language fallback de\n", testing::internal::GetCapturedStdout());
    EXPECT_EQ("Ja", austrian.translate("Yes"));
    EXPECT_EQ("Zur\xc3\xbc"
              "ck",
              austrian.translate_ctxt("menu", "Back"));
    // Under the rule n != 1, a count of 1 gives form 0 and a count of 3 gives form 1.
    EXPECT_EQ("%d Runde", austrian.translate_plural("%d lap", "%d laps", 1));
    EXPECT_EQ("%d Runden", austrian.translate_plural("%d lap", "%d laps", 3));
    EXPECT_EQ("No", austrian.translate("No")); // not in the catalog: the English text
    EXPECT_EQ("Ja", manager.get_dictionary(Language::from_env("de")).translate("Yes"));
    EXPECT_TRUE(LogCapture::warnings().empty());
    EXPECT_TRUE(LogCapture::errors().empty());
}

TEST_F(DictionaryManagerTest, OtherLanguageReadsNothingAndIsCachedEmpty)
{
    dir.write("de.po", catalog("Yes", "Ja"));
    manager.add_directory(dir.path().string());
    Dictionary& french = manager.get_dictionary(Language::from_env("fr"));
    EXPECT_EQ("Yes", french.translate("Yes"));
    // The folder was listed, but de.po does not match French, so it was not even opened.
    EXPECT_TRUE(files->opened.empty());
    EXPECT_EQ(&french, &manager.get_dictionary(Language::from_env("fr")));
    EXPECT_EQ(1, files->listings); // a cached language lists no folder again
}

TEST_F(DictionaryManagerTest, EqualScoresKeepTheFirstNameInByteOrder)
{
    // Both names fit de_DE equally well. 'D' (0x44) sorts before 'd' (0x64), so de_DE.po is the
    // first in byte order although it is written second here. The file system must tell upper from
    // lower case for the two files to exist side by side.
    dir.write("de_de.po", catalog("Yes", "lower"));
    dir.write("de_DE.po", catalog("Yes", "upper"));
    manager.add_directory(dir.path().string());
    // Only keeps the fallback notice out of the test output; its wording is checked in other
    // tests.
    testing::internal::CaptureStdout();
    EXPECT_EQ("upper", manager.get_dictionary(Language::from_env("de_DE")).translate("Yes"));
    testing::internal::GetCapturedStdout();
}

TEST_F(DictionaryManagerTest, LowerCaseCountryInFileNameServesTheLanguage)
{
    dir.write("pt_br.po", catalog("Yes", "Sim"));
    manager.add_directory(dir.path().string());
    testing::internal::CaptureStdout();
    EXPECT_EQ("Sim", manager.get_dictionary(Language::from_env("pt_BR")).translate("Yes"));
    testing::internal::GetCapturedStdout();
    // Listing does not upper-case the country.
    EXPECT_EQ(std::set<Language>{Language::from_env("pt")}, manager.get_languages());
}

TEST_F(DictionaryManagerTest, UnknownLanguageFileIsSkippedWithAWarning)
{
    // Of these four names only the first two end in ".po". The backup "de.po~" and the bare "po"
    // must be passed over without a translation or a warning.
    dir.write("xx.po", catalog("Yes", "Xa"));
    dir.write("de.po", catalog("Yes", "Ja"));
    dir.write("de.po~", catalog("Yes", "backup"));
    dir.write("po", "");
    manager.add_directory(dir.path().string());
    EXPECT_EQ("Ja", manager.get_dictionary(Language::from_env("de")).translate("Yes"));
    // ASSERT and not EXPECT, so that the test stops here instead of indexing an empty list on the
    // next line.
    ASSERT_EQ(1u, LogCapture::warnings().size());
    EXPECT_EQ("xx.po: warning: ignoring, unknown language\n", LogCapture::warnings()[0]);
    // The invalid language is listed once for the unknown name.
    EXPECT_EQ((std::set<Language>{Language(), Language::from_env("de")}), manager.get_languages());
}

TEST_F(DictionaryManagerTest, CurrentLanguageLoadsOnceAndEmptyWithoutOne)
{
    dir.write("de.po", catalog("Yes", "Ja"));
    manager.add_directory(dir.path().string());

    // No language has been set yet, and the invalid language converts to false.
    EXPECT_FALSE(manager.get_language());
    Dictionary& empty = manager.get_dictionary();
    EXPECT_EQ("Yes", empty.translate("Yes"));
    // Without a current language the empty dictionary is handed out without looking into the
    // folder.
    EXPECT_EQ(0, files->listings);

    manager.set_language(Language::from_env("de"));
    Dictionary& german = manager.get_dictionary();
    EXPECT_EQ("Ja", german.translate("Yes"));
    EXPECT_EQ(&german, &manager.get_dictionary());
    // Setting the same language again must not cost a reload: the same object comes back and the
    // listing count stays at 1.
    manager.set_language(Language::from_env("de"));
    EXPECT_EQ(&german, &manager.get_dictionary());
    EXPECT_EQ(1, files->listings);
    EXPECT_EQ(Language::from_env("de"), manager.get_language());

    // Clearing the cache keeps the language; the next request reads the catalog again.
    manager.clear_cache();
    // Asked for through the manager again and not through `german`, which came from the cache that
    // was just cleared.
    EXPECT_EQ("Ja", manager.get_dictionary().translate("Yes"));
    EXPECT_EQ(2, files->listings);
}

// The folder does hold a catalog, so the empty list of opened files shows that the invalid
// language matches none, and the empty output that no fallback was added.
TEST_F(DictionaryManagerTest, InvalidLanguageGetsAnEmptyDictionaryWithoutFallback)
{
    dir.write("de.po", catalog("Yes", "Ja"));
    manager.add_directory(dir.path().string());
    testing::internal::CaptureStdout();
    Dictionary& none = manager.get_dictionary(Language());
    EXPECT_EQ("", testing::internal::GetCapturedStdout());
    EXPECT_EQ("Yes", none.translate("Yes"));
    EXPECT_TRUE(files->opened.empty());
}

TEST_F(DictionaryManagerTest, FirstAddedFolderWinsAndNewFoldersClearTheCache)
{
    TestEnv::TempDir second;
    dir.write("de.po", catalog("Yes", "first"));
    // "Yes" is in both folders with different texts, "No" only in this one. The first shows which
    // folder wins, the second whether this folder was read at all.
    second.write("de.po", catalog("Yes", "second") + "\nmsgid \"No\"\nmsgstr \"Nein\"\n");
    manager.add_directory(dir.path().string());
    EXPECT_EQ("first", manager.get_dictionary(Language::from_env("de")).translate("Yes"));
    EXPECT_EQ("No", manager.get_dictionary(Language::from_env("de")).translate("No"));

    // German is already cached without "No". Were the cache kept, the look-up of "No" below would
    // still return the id.
    manager.add_directory(second.path().string());
    Dictionary& german = manager.get_dictionary(Language::from_env("de"));
    EXPECT_EQ("first", german.translate("Yes"));
    EXPECT_EQ("Nein", german.translate("No"));
    ASSERT_EQ(1u, LogCapture::warnings().size());
    // The message names the new text before the old one. So 'second' was entered first and 'first'
    // then replaced it: the folder added last is read first, and the earlier one wins by
    // overwriting.
    EXPECT_EQ("collision in add_translation: 'Yes' -> 'first' vs 'second'\n", LogCapture::warnings()[0]);
    EXPECT_EQ((std::set<Language>{Language::from_env("de")}), manager.get_languages());
}

TEST_F(DictionaryManagerTest, CharsetAndFuzzyFlagApplyToNewDictionaries)
{
    EXPECT_EQ("UTF-8", manager.get_dictionary(Language::from_env("de")).get_charset());
    manager.set_charset("ISO-8859-1");
    // German was already requested under UTF-8 above, so the new charset must also reach a
    // language that has been asked for before.
    EXPECT_EQ("ISO-8859-1", manager.get_dictionary(Language::from_env("de")).get_charset());
    EXPECT_TRUE(manager.get_use_fuzzy());
    manager.set_use_fuzzy(false);
    EXPECT_FALSE(manager.get_use_fuzzy());
}

TEST_F(DictionaryManagerTest, UnreadableAndMissingCatalogsLeaveTheDictionaryEmpty)
{
    // A folder in place of a file opens, but yields no line.
    std::filesystem::create_directory(dir.path() / "de.po");
    manager.add_directory(dir.path().string());
    EXPECT_EQ("Yes", manager.get_dictionary(Language::from_env("de")).translate("Yes"));
    EXPECT_TRUE(LogCapture::errors().empty());

    // An adaptor that cannot open the file it listed.
    class VanishingFileSystem : public StdFileSystem
    {
    public:
        // Names fr.po whatever folder is asked for, while the inherited open_file still tries the
        // real path and fails.
        std::vector<std::string> open_directory(const std::string&) override { return {"fr.po"}; }
    };
    DictionaryManager other(std::make_unique<VanishingFileSystem>());
    other.add_directory("/nonexistent");
    EXPECT_EQ("Yes", other.get_dictionary(Language::from_env("fr")).translate("Yes"));
    // The capture is shared by all managers, so the error of `other` arrives here too. The list
    // was checked to be empty before, so the one entry is its own.
    ASSERT_EQ(1u, LogCapture::errors().size());
    EXPECT_EQ("error: failure opening: /nonexistent/fr.po\n", LogCapture::errors()[0]);
}

TEST_F(DictionaryManagerTest, ParserExceptionIsReportedAndEarlierEntriesStay)
{
    // A stream that delivers one entry and then fails with an exception.
    class ThrowingBuf : public std::stringbuf
    {
    public:
        explicit ThrowingBuf(const std::string& text) : std::stringbuf(text) {}

    protected:
        // Called when the buffered text is used up. The base class then reports the end of the
        // file, which is turned into an exception, so the text is delivered in full before the
        // failure.
        int_type underflow() override
        {
            const int_type c = std::stringbuf::underflow();
            if (traits_type::eq_int_type(c, traits_type::eof()))
                throw std::runtime_error("disk on fire");
            return c;
        }
    };
    class ThrowingStream : public std::istream
    {
    public:
        // The base class is built before `m_buf`, so it starts without a buffer and gets the real
        // one in the body.
        explicit ThrowingStream(const std::string& text) : std::istream(nullptr), m_buf(text)
        {
            rdbuf(&m_buf);
            // Without this the stream would swallow the buffer's exception and only set badbit. It
            // must follow rdbuf, which clears the badbit left by the null buffer; otherwise this
            // call would itself throw.
            exceptions(std::ios::badbit);
        }

    private:
        ThrowingBuf m_buf;
    };
    class ThrowingFileSystem : public tinygettext::FileSystem
    {
    public:
        std::vector<std::string> open_directory(const std::string&) override { return {"de.po"}; }
        std::unique_ptr<std::istream> open_file(const std::string&) override
        {
            // The first entry is complete; the second breaks off inside its msgstr, so the
            // exception strikes before it can be entered.
            return std::make_unique<ThrowingStream>(
                "msgid \"Yes\"\nmsgstr \"Ja\"\n\nmsgid \"No\"\nmsgstr \"Nein");
        }
    };

    DictionaryManager broken(std::make_unique<ThrowingFileSystem>());
    broken.add_directory("po");
    Dictionary& german = broken.get_dictionary(Language::from_env("de"));
    EXPECT_EQ("Ja", german.translate("Yes"));
    EXPECT_EQ("No", german.translate("No"));
    // One failure gives two messages: the catalog's path, then the text of the exception.
    EXPECT_EQ((std::vector<std::string>{"error: failure parsing: po/de.po\n", "disk on fire\n"}),
              LogCapture::errors());
    // The partly filled dictionary is cached despite the failure.
    EXPECT_EQ(&german, &broken.get_dictionary(Language::from_env("de")));
}

TEST(DictionaryManager, WithoutAdaptorNothingIsFound)
{
    DictionaryManager manager;
    // The folder is only a name here: with no file system set, there is nothing to list it with.
    manager.add_directory("/tmp");
    EXPECT_TRUE(manager.get_languages().empty());
    EXPECT_EQ("Yes", manager.get_dictionary(Language::from_env("de")).translate("Yes"));
}

TEST(DictionaryManager, ConvertsCatalogFileNamesToLocaleStrings)
{
    const DictionaryManager manager;
    // Only a final ".po" is dropped, so "de_ch.mo" keeps its ending and "po", having no dot, stays
    // whole. Upper-casing covers at most two bytes after the first underscore: "a_b_c" changes
    // only its b, and in the last case the two bytes of the umlaut use up the range, so the b
    // behind them stays small.
    const std::vector<std::pair<std::string, std::string>> cases = {
        {"pt_br.po", "pt_BR"},
        {"de.po", "de"},
        {"a_b_c.po", "a_B_c"},
        {"sr_rs@latin.po", "sr_RS@latin"},
        {"de_CH.po", "de_CH"},
        {"de_ch", "de_CH"},
        {"de_ch.mo", "de_CH.mo"},
        {"po", "po"},
        {".po", ""},
        {"a_", "a_"},
        {"_b", "_B"},
        {"de", "de"},
        {"x_\xc3\xa4"
         "b.po",
         "x_\xc3\xa4"
         "b"},
    };
    for (const auto& [name, expected] : cases)
        EXPECT_EQ(expected, manager.convertFilename2Language(name)) << name;
}
} // namespace
