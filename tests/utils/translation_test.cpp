// Tests of the translation service: language choice, look-ups, _(), right-to-left text, bad input, threads.
#include "utils/translation.hpp"

#include "support/process_state.hpp"
#include "support/test_env.hpp"
#include "tinygettext/std_file_system.hpp"
#include "utils/log.hpp"
#include "utils/string_utils.hpp"

#include <gtest/gtest.h>

#include <atomic>
#include <optional>
#include <string>
#include <thread>
#include <vector>

namespace
{
// Initialised before main, and compared as a prefix: LanguageChoice expects each path opened by
// the service to be exactly this string, a slash and the file name.
const std::string CATALOGS = TestEnv::fixturesDir() + "/translation/catalogs";

// Hebrew letters of "shalom" in logical order, and as they appear on screen.
const std::wstring SHALOM = L"\u05E9\u05DC\u05D5\u05DD";
const std::wstring SHALOM_VISUAL = L"\u05DD\u05D5\u05DC\u05E9";

// Both overloads turn their argument into a std::wstring so that the checks compare text and not
// addresses. A null pointer becomes "(null)", so an unexpected null shows up as an ordinary
// mismatch instead of undefined behaviour.
std::wstring str(const wchar_t* text)
{
    return text ? std::wstring(text) : std::wstring(L"(null)");
}

// Copies by size() and not up to the first terminator, so a wrong length in the stringw shows in
// the comparison too.
std::wstring str(const irr::core::stringw& text)
{
    return std::wstring(text.c_str(), text.size());
}

/** Builds a service over a folder through the plain file-system adaptor; files() tells what it read. */
class Service
{
public:
    // The raw pointer has to be taken before std::move, which leaves fs empty. The language is
    // chosen and logged during construction, so a test must set up LanguageEnv, and LogOutput if
    // it reads the log, before it creates a Service.
    explicit Service(const std::string& dir = CATALOGS)
    {
        auto fs = std::make_unique<TinyGettextTest::StdFileSystem>();
        m_files = fs.get();
        m_translations = std::make_unique<Translations>(dir, std::move(fs));
    }
    Translations* operator->() { return m_translations.get(); }
    Translations* get() { return m_translations.get(); }
    const TinyGettextTest::StdFileSystem& files() const { return *m_files; }

private:
    TinyGettextTest::StdFileSystem* m_files = nullptr; // owned by the service
    std::unique_ptr<Translations> m_translations;
};

/** Installs a service as the global `translations` for the _() family, and removes it afterwards. */
class GlobalService
{
public:
    // Declare it after the Service it points to: locals are destroyed in reverse order, so the
    // global is cleared before the service is deleted. The destructor sets null instead of
    // restoring an earlier value, so two of these must not be nested. Copying is deleted because
    // the death of a copy would clear the global while the original is still in use.
    explicit GlobalService(Translations* t) { translations = t; }
    ~GlobalService() { translations = nullptr; }
    GlobalService(const GlobalService&) = delete;
    GlobalService& operator=(const GlobalService&) = delete;
};

/** Sets both language variables for one test. */
struct LanguageEnv
{
    // std::nullopt stands for a variable that is not set, which differs from an empty string: an
    // empty LANGUAGE still keeps LANG from being read.
    LanguageEnv(std::optional<std::string> language, std::optional<std::string> lang)
        : m_language("LANGUAGE", std::move(language)), m_lang("LANG", std::move(lang))
    {
    }
    TestEnv::ScopedEnv m_language;
    TestEnv::ScopedEnv m_lang;
};

/** Captures what the game's log writes while it lives (without colours, verbose and up). */
class LogOutput
{
public:
    // The initialisers save the log settings before the body overwrites them. GoogleTest allows
    // one stdout capture at a time, so two LogOutput objects must never be alive together.
    LogOutput() : m_colors(Log::m_no_colors), m_level(Log::m_min_log_level)
    {
        Log::m_no_colors = true;
        Log::m_min_log_level = Log::LL_VERBOSE;
        testing::internal::CaptureStdout();
    }
    // The capture has to be ended exactly once. If take() was not called, it is ended here and its
    // text dropped; otherwise the test program's later output would stay swallowed.
    ~LogOutput()
    {
        if (!m_taken)
            testing::internal::GetCapturedStdout();
        Log::m_no_colors = m_colors;
        Log::m_min_log_level = m_level;
    }
    // Call it once at most: it ends the capture, so anything logged afterwards goes to the real
    // stdout and a second call would have no capture to read.
    std::string take()
    {
        m_taken = true;
        return testing::internal::GetCapturedStdout();
    }

private:
    bool m_colors;
    int m_level;
    bool m_taken = false;
};

// Puts the gettext header, which is the entry with the empty msgid, in front of the entries and
// declares them as UTF-8. With an empty argument the result is a catalog that has a header and no
// texts, enough for tests that only list files.
std::string catalog(const std::string& entries)
{
    return "msgid \"\"\nmsgstr \"Content-Type: text/plain; charset=UTF-8\\n\"\n\n" + entries;
}
} // namespace

// ---- choosing the language -------------------------------------------------------------------------

struct EnvCase
{
    // Also becomes the suffix of the test name, so it must be unique and consist of letters,
    // digits or underscores.
    const char* label;
    std::optional<std::string> language;
    std::optional<std::string> lang;
    // Expected display name. It is "Default language" when no language was asked for, and empty
    // when none of the requested codes is known.
    std::string name;
    // Expected result for "Hello"; it stays English when the chosen language has no catalog.
    std::wstring hello;
    std::vector<std::string> opened; // catalogs read, relative to the fixture folder
};

// GoogleTest finds this function by argument-dependent look-up, so it must stay in the namespace
// of EnvCase. Without it a failure would print the raw bytes of the struct.
void PrintTo(const EnvCase& c, std::ostream* os)
{
    *os << c.label;
}

class LanguageChoice : public testing::TestWithParam<EnvCase>
{
};

TEST_P(LanguageChoice, PicksTheLanguageAndItsCatalog)
{
    const EnvCase& c = GetParam();
    // Must come before the Service, whose constructor picks the language from these variables.
    LanguageEnv env(c.language, c.lang);
    Service service;

    EXPECT_EQ(c.name, service->getCurrentLanguageName());
    EXPECT_EQ(c.hello, str(service->w_gettext("Hello")));
    EXPECT_FALSE(service->isRTLLanguage());
    std::vector<std::string> opened;
    for (const std::string& name : c.opened)
        opened.push_back(CATALOGS + "/" + name);
    // Compared after the look-up, so catalogs read on demand are included. Order and repetition
    // count as well: {"de.po", "de.po"} means that the file was opened twice, and an empty list
    // that no catalog was read.
    EXPECT_EQ(opened, service.files().opened);
}

INSTANTIATE_TEST_SUITE_P(
    Translations, LanguageChoice,
    testing::Values(
        EnvCase{"Code", "de", std::nullopt, "German", L"Hallo", {"de.po"}},
        EnvCase{"NothingSet", std::nullopt, std::nullopt, "Default language", L"Hello", {}},
        // An empty LANGUAGE counts as set: LANG is not read.
        EnvCase{"EmptyLanguageIgnoresLang", "", "de_DE.UTF-8", "Default language", L"Hello", {}},
        // de.po serves de_DE, and again as the fallback of the bare language.
        EnvCase{"LangWhenLanguageUnset",
                std::nullopt,
                "de_DE.UTF-8",
                "German (Germany)",
                L"Hallo",
                {"de.po", "de.po"}},
        EnvCase{"UnknownCodeInListIsSkipped", "xx:de", std::nullopt, "German", L"Hallo", {"de.po"}},
        // French is known but has no catalog: it still wins and German is never read.
        EnvCase{"FirstKnownLanguageWinsWithoutCatalog", "fr:de", std::nullopt, "French", L"Hello", {}},
        EnvCase{"NoKnownLanguageInList", "xx:yy", "de", "", L"Hello", {}},
        EnvCase{"UnknownSingleCode", "xx", std::nullopt, "", L"Hello", {}},
        // pt_br.po serves pt_BR, and again as the best catalog for the fallback pt.
        EnvCase{"LowerCaseCountryInFileName",
                "pt_BR",
                std::nullopt,
                "Brazilian",
                L"Ol\u00e1",
                {"pt_br.po", "pt_br.po"}}),
    [](const testing::TestParamInfo<EnvCase>& info) { return std::string(info.param.label); });

TEST(Translations, LogsTheEnvironmentValueAndTheChosenName)
{
    {
        // Each half has its own block so that the first LogOutput has ended its capture before the
        // second one starts.
        LanguageEnv env(std::nullopt, "de_DE.UTF-8");
        // Created before the Service because the messages under test are written while the service
        // is being constructed.
        LogOutput log;
        Service service;
        const std::string out = log.take();
        EXPECT_NE(std::string::npos, out.find("translation: Env var LANGUAGE = 'de_DE.UTF-8'.")) << out;
        EXPECT_NE(std::string::npos, out.find("translation: Language 'German (Germany)'.")) << out;
    }
    {
        LanguageEnv env("xx", std::nullopt);
        LogOutput log;
        Service service;
        const std::string out = log.take();
        EXPECT_NE(std::string::npos, out.find("translation: Language ''.")) << out;
    }
}

TEST(Translations, LanguageListHoldsEnglishAndEveryCatalogNameAndIsBuiltOnce)
{
    LanguageEnv env("de", std::nullopt);
    Service first;
    // "xpo" ends in "po" without a dot and counts; "notes.txt" does not.
    const std::vector<std::string> expected{"en", "de", "he", "pt_BR", "xpo"};
    // The comparison covers the order too: "en" comes first although it has no catalog file here,
    // and pt_br.po is listed under the normalised name pt_BR.
    EXPECT_EQ(expected, first->getLanguageList());

    TestEnv::TempDir other;
    other.write("fr.po", catalog(""));
    Service second(other.str());
    // The second folder holds only fr.po, yet the first list comes back, so the folder of a later
    // service has no influence on it.
    EXPECT_EQ(expected, second->getLanguageList());
    // Equal addresses prove that both services hand out one shared list and not two equal copies.
    EXPECT_EQ(&first->getLanguageList(), &second->getLanguageList());
}

TEST(Translations, EachTestOfAProcessListsItsOwnCatalogs)
{
    // The list is kept for the life of a process, but every test starts without one: this first
    // construction lists its own folder, whatever an earlier test of the process listed.
    LanguageEnv env("fr", std::nullopt);
    TestEnv::TempDir earlier;
    earlier.write("he.po", catalog(""));
    Service first(earlier.str());
    // The extra parentheses keep the preprocessor from splitting the macro's arguments at the
    // comma inside the braces.
    EXPECT_EQ((std::vector<std::string>{"en", "he"}), first->getLanguageList());

    // What runs before the next test: a construction over another folder lists that folder.
    TestEnv::resetProcessState();
    // The first service is still alive at this point, but its list is not asked for again after
    // the reset.
    TestEnv::TempDir next;
    next.write("fr.po", catalog(""));
    Service second(next.str());
    EXPECT_EQ((std::vector<std::string>{"en", "fr"}), second->getLanguageList());
}

// ---- look-ups -------------------------------------------------------------------------------------

struct LookupCase
{
    const char* message;
    // Null means a look-up without context.
    const char* context;
    std::wstring expected;
};

TEST(Translations, LooksUpPlainAndContextTranslations)
{
    LanguageEnv env("de", std::nullopt);
    Service service;
    // A look-up with a context never falls back to the entry without one: "Hello" is "Hallo" on
    // its own but stays "Hello" in "addons". The reverse holds too, as "%s by %s" without context
    // ignores both of its context entries. The empty message must give an empty text, since
    // gettext catalogs keep their header under the empty msgid.
    const LookupCase cases[] = {
        {"", nullptr, L""},
        {"Hello", nullptr, L"Hallo"},
        {"Not in the catalog", nullptr, L"Not in the catalog"},
        {"Unchanged", nullptr, L"Unchanged"},
        {"Price: 5 euros", nullptr, L"Preis: 5 \u20ac"},
        {"%s by %s", nullptr, L"%s by %s"},
        {"%s by %s", "fastest_lap", L"%s, gefahren von %s"},
        {"%s by %s", "addons", L"%s von %s"},
        {"%s by %s", "no such context", L"%s by %s"},
        {"Hello", "addons", L"Hello"},
    };
    for (const LookupCase& c : cases)
    {
        // The null check is needed because appending a null char pointer to a std::string is
        // undefined behaviour.
        SCOPED_TRACE(std::string(c.message) + " / " + (c.context ? c.context : "no context"));
        EXPECT_EQ(c.expected, str(service->w_gettext(c.message, c.context)));
        // The narrow look-up, translate() and the look-up by wide id must agree on every case,
        // fallbacks included.
        EXPECT_EQ(c.expected, str(service->translate(c.message, c.context)));
        const irr::core::stringw wide_id = Translations::utf8ToWide(c.message);
        EXPECT_EQ(c.expected, str(service->w_gettext(wide_id.c_str(), c.context)));
    }
}

TEST(Translations, PluralFormsFollowTheCount)
{
    LanguageEnv env("de", std::nullopt);
    Service service;
    // translatePlural only picks the form; the %d stays in the text, and filling it in is left to
    // the _P family. Count 1 gives the singular, while 0 and 7 both give the plural.
    EXPECT_EQ(L"%d Runde", str(service->translatePlural("%d lap", "%d laps", 1)));
    EXPECT_EQ(L"%d Runden", str(service->translatePlural("%d lap", "%d laps", 0)));
    EXPECT_EQ(L"%d Runden", str(service->translatePlural("%d lap", "%d laps", 7)));
    EXPECT_EQ(L"%d Karts im Rennen", str(service->translatePlural("%d kart", "%d karts", 2, "race")));
    // Without a translation the English forms are chosen by the count.
    EXPECT_EQ(L"%d egg", str(service->translatePlural("%d egg", "%d eggs", 1)));
    // With count 2 the second English form is returned. "%d kart" below is translated only in the
    // context "race", so without that context it ends up here as well.
    EXPECT_EQ(L"%d eggs", str(service->translatePlural("%d egg", "%d eggs", 2)));
    EXPECT_EQ(L"%d karts", str(service->translatePlural("%d kart", "%d karts", 2)));
}

// ---- the _() family -------------------------------------------------------------------------------

TEST(Translations, UnderscoreFamilyReturnsIndependentValues)
{
    LanguageEnv env("de", std::nullopt);
    Service service;
    GlobalService global(service.get());

    // Two translations in one expression must not share a buffer.
    EXPECT_EQ(L"Runde Hallo", str(StringUtils::insertValues(_("Lap %s"), _("Hello"))));
    EXPECT_EQ(L"Runde 3", str(_("Lap %s", 3)));
    EXPECT_EQ(L"100% sure", str(_("100% sure"))); // no values: nothing is taken for a placeholder
    EXPECT_EQ(L"Anna, gefahren von Kart", str(_C("fastest_lap", "%s by %s", "Anna", "Kart")));
    EXPECT_EQ(L"Anna von Kart", str(_C("addons", "%s by %s", "Anna", "Kart")));
    // The first number picks the form and the second replaces %d. They are separate arguments, so
    // the count has to be passed twice to be shown.
    EXPECT_EQ(L"1 Runde", str(_P("%d lap", "%d laps", 1, 1)));
    EXPECT_EQ(L"3 Runden", str(_P("%d lap", "%d laps", 3, 3)));
    EXPECT_EQ(L"2 Karts im Rennen", str(_CP("race", "%d kart", "%d karts", 2, 2)));
    // The macro also takes wide and narrow string objects as ids, not just literals.
    EXPECT_EQ(L"Hallo", str(_(irr::core::stringw(L"Hello"))));
    EXPECT_EQ(L"Hallo", str(_(std::string("Hello"))));
    EXPECT_EQ(L"Hallo", str(_LTR("Hello")));
    // N_ hands the id back untranslated although German is active.
    EXPECT_STREQ("Hello", N_("Hello"));
}

TEST(Translations, UnderscoreFamilyWorksBeforeTheServiceExists)
{
    // An assertion that stops the test: with a service left over from elsewhere, the checks below
    // would no longer exercise the case without one.
    ASSERT_EQ(nullptr, translations);
    EXPECT_EQ(L"Hello", str(_("Hello")));
    EXPECT_EQ(L"Lap 2", str(_("Lap %s", 2)));
    // The literal is split because a hex escape takes in every hex digit that follows: without the
    // break, \x9f and the "e" would be read as one escape, \x9fe.
    EXPECT_EQ(L"Gr\u00f6\u00dfe", str(_("Gr\xc3\xb6\xc3\x9f"
                                        "e")));
    EXPECT_EQ(L"2 laps", str(_P("%d lap", "%d laps", 2, 2)));
    EXPECT_EQ(L"1 lap", str(_P("%d lap", "%d laps", 1, 1)));
}

// ---- right to left --------------------------------------------------------------------------------

TEST(Translations, HebrewIsRightToLeftAndIsReorderedForDisplay)
{
    LanguageEnv env("he", std::nullopt);
    Service service;
    GlobalService global(service.get());
    ASSERT_TRUE(service->isRTLLanguage());
    EXPECT_EQ("Hebrew", service->getCurrentLanguageName());

    // w_gettext returns the logical order. Reordering is a separate step done by fribidize; _()
    // does both, and _LTR leaves the reordering out.
    EXPECT_EQ(SHALOM, str(service->w_gettext("Hello")));
    EXPECT_EQ(SHALOM_VISUAL, str(service->fribidize(SHALOM.c_str())));
    EXPECT_EQ(SHALOM_VISUAL, str(_("Hello")));
    EXPECT_EQ(SHALOM, str(_LTR("Hello")));
    // A left-to-right run with a number inside a right-to-left paragraph keeps its own order.
    EXPECT_EQ(L"Quavaro 42 " + SHALOM_VISUAL, str(_("Hello %s", "Quavaro 42")));
    // In logical order the Hebrew word comes first. On screen the paragraph runs from the right,
    // so the word moves to the right end while "Quavaro 42" keeps its inner order.
    EXPECT_EQ(L"Quavaro 42 " + SHALOM_VISUAL, str(service->fribidizeText((SHALOM + L" Quavaro 42").c_str())));
    // The paragraph direction comes from the first strong character: Latin text stays as it is.
    EXPECT_EQ(L"Lap 1", str(_("Lap %s", 1)));
    EXPECT_EQ(L"", str(service->fribidize(L"")));
}

TEST(Translations, OnlyACapitalYMarksARightToLeftLanguage)
{
    // "No, Yes" counts because the capital Y may stand anywhere in the marker, while "yes" has
    // none. All cases use German, which shows that the direction comes from the catalog entry and
    // not from the language code.
    const std::pair<const char*, bool> cases[] = {
        {"YES", true}, {"No, Yes", true}, {"yes", false}, {"", false}, {"Nein", false}};
    for (const auto& [marker, rtl] : cases)
    {
        SCOPED_TRACE(marker);
        TestEnv::TempDir dir;
        // The three leading spaces belong to the msgid; without them the entry would not be found
        // and every case would come out as left to right.
        dir.write("de.po",
                  catalog(std::string("msgid \"   Is this a RTL language?\"\nmsgstr \"") + marker + "\"\n"));
        LanguageEnv env("de", std::nullopt);
        Service service(dir.str());
        EXPECT_EQ(rtl, service->isRTLLanguage());
    }
}

TEST(Translations, LeftToRightLanguageReturnsTheSameTextForDisplay)
{
    LanguageEnv env("de", std::nullopt);
    Service service;
    // Hebrew letters are used on purpose: whether text is reordered depends on the current
    // language, not on the letters it contains.
    const wchar_t* text = L"\u05E9\u05DC\u05D5\u05DD Hallo";
    EXPECT_EQ(text, service->fribidize(text));
}

TEST(Translations, LongTextsAreReorderedUpTo511Characters)
{
    LanguageEnv env("he", std::nullopt);
    Service service;
    ASSERT_TRUE(service->isRTLLanguage());
    // 511 is the longest text that is kept whole and 512 the shortest that is cut.
    for (const size_t length : {size_t(1), size_t(511), size_t(512), size_t(600)})
    {
        SCOPED_TRACE(length);
        std::wstring text;
        // Runs through the 27 code points U+05D0 to U+05EA, so neighbouring characters differ and
        // a wrong order or a cut at the wrong place shows.
        for (size_t i = 0; i < length; i++)
            text.push_back(static_cast<wchar_t>(0x05D0 + i % 27)); // Hebrew letters only
        const size_t kept = std::min<size_t>(length, 511);
        // The cut drops the end of the logical text, which is the start of the reversed one. For
        // 600 characters, 511 are kept, so the first 89 of the reversed text are skipped.
        const std::wstring expected(text.rbegin() + (length - kept), text.rend());

        // Captures only the fribidize call; the fribidizeText call further down runs after the
        // capture has ended, so its output is not part of the check on err.
        testing::internal::CaptureStderr();
        const std::wstring shown = str(service->fribidize(text.c_str()));
        const std::string err = testing::internal::GetCapturedStderr();
        EXPECT_EQ(expected, shown);
        EXPECT_EQ(expected, str(service->fribidizeText(text.c_str())));
        EXPECT_EQ(length > 511 ? "WARNING : translated string too long, truncating!\n" : "", err);
    }
}

// ---- malformed text -------------------------------------------------------------------------------

TEST(Translations, Utf8ConversionReplacesMalformedBytes)
{
    // A malformed sequence becomes one U+FFFD, not one per byte: the four bytes f4 90 80 80 give a
    // single character. A byte that cannot continue a sequence is kept, so in "\xe2(x" the bracket
    // survives.
    const std::pair<std::string, std::wstring> cases[] = {
        {"plain", L"plain"},
        {"\xe2\x82\xac", L"\u20ac"},
        {"\xf0\x9f\x98\x80", std::wstring{wchar_t(0xD83D), wchar_t(0xDE00)}}, // one UTF-16 unit each
        {"a\xffz", L"a\ufffdz"},                                              // bad lead byte
        {"ab\xe2\x82", L"ab\ufffd"},                                          // ends inside a sequence
        {"\xe2(x", L"\ufffd(x"},                                              // bad continuation byte
        {"\xc0\xaf!", L"\ufffd!"},                                            // overlong '/'
        {"\xed\xa0\x80", L"\ufffd"},                                          // encoded surrogate
        {"\xf4\x90\x80\x80", L"\ufffd"},                                      // above U+10FFFF
    };
    for (const auto& [input, expected] : cases)
    {
        SCOPED_TRACE(input);
        // A new capture for each case, so that a warning from an earlier input is not counted for
        // this one.
        LogOutput log;
        EXPECT_EQ(expected, str(utf8_to_wide(input.c_str())));
        EXPECT_EQ(expected, str(Translations::utf8ToWide(input)));
        // Derived from the expected text, which works as long as no valid input in the table
        // contains U+FFFD itself. The check below then goes both ways: malformed input must be
        // logged and valid input must not.
        const bool malformed = expected.find(L'\ufffd') != std::wstring::npos;
        EXPECT_EQ(malformed, log.take().find("Malformed UTF-8") != std::string::npos);
    }
}

TEST(Translations, WideConversionReplacesLoneSurrogates)
{
    const std::pair<std::wstring, std::string> cases[] = {
        {L"plain", "plain"},
        {std::wstring{wchar_t(0xD83D), wchar_t(0xDE00)}, "\xf0\x9f\x98\x80"}, // a surrogate pair
        {std::wstring{wchar_t(0x1F600)}, "\xf0\x9f\x98\x80"},                 // a whole code point
        {std::wstring{wchar_t(0xD800)} + L"abc", "\xef\xbf\xbd"
                                                 "abc"},           // lone lead
        {L"ab" + std::wstring{wchar_t(0xD83D)}, "ab\xef\xbf\xbd"}, // lead at the end
        {std::wstring{wchar_t(0xDC00), L'x'}, "\xef\xbf\xbdx"},    // lone trail
        {std::wstring{wchar_t(0x110000)}, "\xef\xbf\xbd"},         // no code point
    };
    for (const auto& [input, expected] : cases)
    {
        LogOutput log;
        EXPECT_EQ(expected, std::string(wide_to_utf8(input.c_str())));
        EXPECT_EQ(expected, Translations::wideToUtf8(irr::core::stringw(input.c_str())));
        const bool malformed = expected.find("\xef\xbf\xbd") != std::string::npos;
        EXPECT_EQ(malformed, log.take().find("Malformed UTF-16") != std::string::npos);
    }
}

TEST(Translations, MalformedCatalogTextAndWideIdsDoNotEndTheProgram)
{
    TestEnv::TempDir dir;
    // In "Cut" the sequence breaks off right before the closing quote, so the parser must still
    // see that quote, or the "Hello" entry after it would be lost.
    dir.write("de.po", catalog("msgid \"Broken\"\nmsgstr \"Kaputt \xff!\"\n\n"
                               "msgid \"Cut\"\nmsgstr \"Ende \xe2\x82\"\n\n"
                               "msgid \"Hello\"\nmsgstr \"Hallo\"\n"));
    LanguageEnv env("de", std::nullopt);
    // Opened before the service and read at the very end, so it covers both the loading of the
    // catalog and the look-ups.
    LogOutput log;
    Service service(dir.str());
    GlobalService global(service.get());

    EXPECT_EQ(L"Kaputt \ufffd!", str(_("Broken")));
    EXPECT_EQ(L"Kaputt \ufffd!", str(service->w_gettext("Broken")));
    EXPECT_EQ(L"Ende \ufffd", str(_("Cut")));
    const std::wstring lone_surrogate = std::wstring{wchar_t(0xD800)} + L"Hello";
    // The damaged id matches no entry, so the id itself comes back with the surrogate replaced; it
    // is not taken for "Hello".
    EXPECT_EQ(L"\ufffdHello", str(service->w_gettext(lone_surrogate.c_str())));
    EXPECT_EQ(L"\ufffdHello", str(_(irr::core::stringw(lone_surrogate.c_str()))));
    // The service stays usable.
    EXPECT_EQ(L"Hallo", str(_("Hello")));
    EXPECT_NE(std::string::npos, log.take().find("Malformed UTF-8"));
}

// ---- two threads ----------------------------------------------------------------------------------

TEST(Translations, TwoThreadsTranslatingAtOnceGetTheirOwnTexts)
{
    LanguageEnv env("he", std::nullopt);
    Service service;
    GlobalService global(service.get());
    ASSERT_TRUE(service->isRTLLanguage());

    // The texts differ in length so that a shared buffer that is rewritten under a reader shows.
    const std::string long_id(300, 'q');
    const std::wstring long_text(300, L'q');
    // Mismatches are counted and checked once after the join, which avoids thousands of failure
    // messages from two threads.
    std::atomic<int> wrong{0};
    std::atomic<bool> go{false};

    std::thread news(
        [&]
        {
            // Waits for the main thread so that the two loops overlap instead of running one after
            // the other.
            while (!go)
                std::this_thread::yield();
            for (int i = 0; i < 3000; i++)
            {
                if (str(_(long_id.c_str())) != long_text)
                    wrong++;
                // The pointer is read after the call has returned, while the other thread keeps
                // translating, so a buffer common to both threads would show up here.
                const wchar_t* p = service->w_gettext(long_id.c_str());
                if (str(p) != long_text)
                    wrong++;
                if (str(utf8_to_wide("\xe2\x82\xac and more text")) != L"\u20ac and more text")
                    wrong++;
            }
        });
    go = true;
    for (int i = 0; i < 3000; i++)
    {
        if (str(_("Hello")) != SHALOM_VISUAL)
            wrong++;
        const wchar_t* p = service->w_gettext("Hello");
        // Uses the pointer from w_gettext as input for a second service call, so both results have
        // to hold within this thread.
        if (str(service->fribidize(p)) != SHALOM_VISUAL)
            wrong++;
        if (std::string(wide_to_utf8(L"x")) != "x")
            wrong++;
    }
    // Must happen before the counter is read and before the locals that the thread captured by
    // reference are destroyed.
    news.join();
    EXPECT_EQ(0, wrong.load());
}
