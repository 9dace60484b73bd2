// Checks of the shipped translation catalogs and of the tool that keeps them in step with the code.
#include "utils/translation.hpp"
#include "states_screens/options_screen_input2.hpp"
#include "states_screens/options_screen_video.hpp"

#include "support/game_dirs.hpp"
#include "support/test_env.hpp"
#include "tinygettext/dictionary_manager.hpp"
#include "tinygettext/log_capture.hpp"
#include "tinygettext/std_file_system.hpp"

#include <gtest/gtest.h>

#include <algorithm>
#include <cstdlib>
#include <filesystem>
#include <map>
#include <regex>
#include <set>
#include <sstream>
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

std::string updateTool()
{
    return fs::path(TestEnv::repositoryDataDir()).parent_path().string() + "/tools/update-translations.sh";
}

/** One entry of a catalog or template: the texts as the game sees them (escapes resolved). */
struct PoEntry
{
    std::string context; // empty when the entry has none
    std::string id;
    std::string plural; // msgid_plural, empty for a singular entry
    std::vector<std::string> translations;
    bool fuzzy = false;
    int line = 0;

    /** The entry's identity: a text the template and a catalog hold under the same key. */
    std::string key() const { return context + "\x04" + id + "\x01" + plural; }
};

std::string unquote(const std::string& quoted)
{
    std::string out;
    const size_t first = quoted.find('"'), last = quoted.rfind('"');
    for (size_t i = first + 1; i < last; i++)
    {
        if (quoted[i] == '\\' && i + 1 < last)
        {
            const char c = quoted[++i];
            out += c == 'n' ? '\n' : c == 't' ? '\t' : c;
        }
        else
            out += quoted[i];
    }
    return out;
}

/** Reads the entries of a .po or .pot file, the header (empty id) and obsolete entries left out. */
std::vector<PoEntry> readPo(const std::string& text)
{
    std::vector<PoEntry> entries;
    PoEntry entry;
    std::string* target = nullptr;
    bool has_id = false;
    auto finish = [&]() {
        if (has_id && !entry.id.empty())
            entries.push_back(entry);
        entry = PoEntry();
        target = nullptr;
        has_id = false;
    };
    std::istringstream in(text);
    std::string line;
    int number = 0;
    while (std::getline(in, line))
    {
        number++;
        if (line.empty())
        {
            finish();
            continue;
        }
        if (line.rfind("#~", 0) == 0)
            continue;
        if (line.rfind("#,", 0) == 0)
        {
            if (has_id)
                finish();
            entry.fuzzy = entry.fuzzy || line.find("fuzzy") != std::string::npos;
            continue;
        }
        if (line[0] == '#')
            continue;
        if (line.rfind("msgctxt ", 0) == 0)
        {
            if (has_id)
                finish();
            entry.context = unquote(line);
            target = &entry.context;
        }
        else if (line.rfind("msgid_plural ", 0) == 0)
        {
            entry.plural = unquote(line);
            target = &entry.plural;
        }
        else if (line.rfind("msgid ", 0) == 0)
        {
            if (has_id)
                finish();
            entry.id = unquote(line);
            entry.line = number;
            has_id = true;
            target = &entry.id;
        }
        else if (line.rfind("msgstr", 0) == 0)
        {
            entry.translations.push_back(unquote(line));
            target = &entry.translations.back();
        }
        else if (line[0] == '"' && target)
            *target += unquote(line);
    }
    finish();
    return entries;
}

/** The placeholders the game fills (StringUtils::insertValues): the numbered ones (%0 to %9) in
 *  any order, then the others (%s, %d, %i) in their order, which is the order they are filled in. */
std::string placeholders(const std::string& text)
{
    std::vector<std::string> numbered;
    std::string ordered;
    for (size_t i = 0; i + 1 < text.size(); i++)
    {
        if (text[i] != '%')
            continue;
        const char c = text[i + 1];
        if (c >= '0' && c <= '9')
            numbered.push_back(text.substr(i, 2));
        else if (c == 's' || c == 'd' || c == 'i')
            ordered += text.substr(i, 2);
        else if (c == '%')
            i++;
    }
    std::sort(numbered.begin(), numbered.end());
    std::string out;
    for (const std::string& p : numbered)
        out += p;
    return out + "|" + ordered;
}

/** What is wrong with a catalog's entries, one line each: untranslated or fuzzy entries and
 *  translations whose placeholders differ from their source text. */
std::vector<std::string> catalogProblems(const std::string& catalog_text)
{
    std::vector<std::string> problems;
    for (const PoEntry& e : readPo(catalog_text))
    {
        const std::string where = "line " + std::to_string(e.line) + " \"" + e.id + "\": ";
        if (e.fuzzy)
            problems.push_back(where + "fuzzy");
        bool untranslated = e.translations.empty();
        for (size_t form = 0; form < e.translations.size(); form++)
        {
            const std::string& t = e.translations[form];
            untranslated = untranslated || t.empty();
            // Singular forms follow the id, the others the plural id.
            const std::string& source = form == 0 || e.plural.empty() ? e.id : e.plural;
            if (!t.empty() && placeholders(t) != placeholders(source))
                problems.push_back(where + "placeholders of \"" + t + "\" differ from the source");
        }
        if (untranslated)
            problems.push_back(where + "untranslated");
    }
    return problems;
}

std::string joined(const std::vector<std::string>& lines)
{
    std::string out;
    for (const std::string& l : lines)
        out += l + "\n";
    return out;
}

bool haveGettextTools()
{
    return std::system("command -v xgettext >/dev/null 2>&1 && command -v msgmerge >/dev/null 2>&1") == 0;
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

TEST_F(ShippedData, TheMusicCreditPutsTheComposerWhereTheLanguageReadsIt)
{
    // The race display's line under the music title, as drawn (display order, left to right).
    const std::pair<const char*, std::wstring> languages[] = {
        {"de", L"von Ann Lee"},
        {"fr", L"par Ann Lee"},
        // Read from the right: the Hebrew word first, then the (left-to-right) name at its left.
        {"he", L"Ann Lee \u05EA\u05D0\u05DE"},
    };
    for (const auto& [code, shown] : languages)
    {
        SCOPED_TRACE(code);
        TestEnv::ScopedEnv language("LANGUAGE", std::string(code));
        Translations service;
        translations = &service;
        const irr::core::stringw line = _("by %s", irr::core::stringw(L"Ann Lee"));
        translations = nullptr;
        EXPECT_EQ(shown, std::wstring(line.c_str()));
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

TEST(TranslationData, TheTemplateHoldsEveryTextOfTheCodeAndTheData)
{
    if (!haveGettextTools())
        GTEST_SKIP() << "xgettext or msgmerge is missing (package gettext, tools/install-deps.sh)";
    TestEnv::TempDir dir;
    const auto [status, output] = run("'" + updateTool() + "' '" + dir.str() + "'", dir);
    ASSERT_EQ(0, status) << output;

    std::set<std::string> shipped, extracted;
    std::map<std::string, std::string> names;
    for (const PoEntry& e : readPo(TestEnv::readFile(poDir() + "/quavaro.pot")))
        shipped.insert(e.key());
    for (const PoEntry& e : readPo(TestEnv::readFile(dir.path() / "quavaro.pot")))
    {
        extracted.insert(e.key());
        names[e.key()] = (e.context.empty() ? "" : "[" + e.context + "] ") + e.id;
    }
    ASSERT_FALSE(extracted.empty()) << output;
    std::vector<std::string> missing;
    for (const std::string& key : extracted)
        if (shipped.count(key) == 0)
            missing.push_back(names[key]);
    EXPECT_EQ("", joined(missing)) << "texts of the code and data that data/po/quavaro.pot lacks: run "
                                      "tools/update-translations.sh and translate them";
    std::vector<std::string> stale;
    for (const std::string& key : shipped)
        if (extracted.count(key) == 0)
            stale.push_back(key);
    EXPECT_EQ(0u, stale.size()) << "texts in data/po/quavaro.pot that nothing shows any more:\n" << joined(stale);
}

TEST(TranslationData, TextsTheCodeKeepsInTablesAreInTheTemplate)
{
    // Texts kept in a table and translated where they are shown (the key-binding screen's rows,
    // the lines of the graphics level's tooltip) reach the catalogs only when the extraction finds
    // them where they are written.
    std::set<std::string> ids;
    for (const PoEntry& e : readPo(TestEnv::readFile(poDir() + "/quavaro.pot")))
        ids.insert(e.id);
    std::vector<std::string> missing;
    for (const OptionsScreenInput2::Row& row : OptionsScreenInput2::ROWS)
        if (!ids.count(row.label))
            missing.push_back(std::string("key-binding row \"") + row.label + "\"");
    // Without a catalog the tooltip shows the texts as written: each line is a format of the
    // template with its value filled in.
    Translations* const catalog = translations;
    translations = nullptr;
    std::istringstream lines(Translations::wideToUtf8(OptionsScreenVideo::gfxTooltip()));
    translations = catalog;
    for (std::string line; std::getline(lines, line);)
    {
        const bool found = std::any_of(ids.begin(), ids.end(), [&](const std::string& id) {
            const size_t slot = id.find("%s");
            return slot != std::string::npos && slot > 0 && line.compare(0, slot, id, 0, slot) == 0 &&
                   line.size() >= id.size() - 2 && line.compare(line.size() - (id.size() - slot - 2), std::string::npos, id, slot + 2, std::string::npos) == 0;
        });
        if (!found)
            missing.push_back("graphics tooltip line \"" + line + "\"");
    }
    EXPECT_TRUE(missing.empty()) << "texts shown translated that data/po/quavaro.pot lacks:\n" << joined(missing);
}

TEST(TranslationData, TheUpdateToolGivesTheSameFilesWhenRunAgain)
{
    if (!haveGettextTools())
        GTEST_SKIP() << "xgettext or msgmerge is missing (package gettext, tools/install-deps.sh)";
    TestEnv::TempDir dir;
    const std::string command = "'" + updateTool() + "' '" + dir.str() + "'";
    const auto [first_status, first_output] = run(command, dir);
    ASSERT_EQ(0, first_status) << first_output;
    std::map<std::string, std::string> first;
    for (const char* name : {"quavaro.pot", "de.po", "fr.po", "he.po"})
        first[name] = TestEnv::readFile(dir.path() / name);
    // The second run merges into the catalogs the first one wrote.
    const auto [second_status, second_output] = run(command, dir);
    ASSERT_EQ(0, second_status) << second_output;
    for (const auto& [name, content] : first)
    {
        EXPECT_FALSE(content.empty()) << name;
        EXPECT_TRUE(content == TestEnv::readFile(dir.path() / name)) << name << " changed on the second run";
    }
}

TEST(TranslationData, EveryCatalogIsCompleteWithTheSourcesPlaceholders)
{
    TestEnv::TempDir dir;
    for (const fs::path& catalog : shippedCatalogs())
    {
        SCOPED_TRACE(catalog.string());
        const auto [status, output] =
            run("msgfmt --check --statistics --output-file=/dev/null '" + catalog.string() + "'", dir);
        EXPECT_EQ(0, status) << output;
        EXPECT_EQ(std::string::npos, output.find("fuzzy")) << output;
        EXPECT_EQ(std::string::npos, output.find("untranslated")) << output;
        EXPECT_EQ("", joined(catalogProblems(TestEnv::readFile(catalog))));
    }
}

TEST(TranslationData, TheCatalogCheckFindsEachKindOfFault)
{
    const std::string header = "msgid \"\"\nmsgstr \"Content-Type: text/plain; charset=UTF-8\\n\"\n\n";
    const struct
    {
        const char* entry;
        const char* problem; // the end of the one problem reported, or "" for a sound entry
    } cases[] = {
        {"msgid \"Lap %i\"\nmsgstr \"Runde %i\"\n", ""},
        {"msgid \"%1 flattens %0\"\nmsgstr \"%0 wird von %1 platt gemacht\"\n", ""},
        {"msgid \"Go!\"\nmsgstr \"\"\n", "untranslated"},
        {"#, fuzzy\nmsgid \"Go!\"\nmsgstr \"Los!\"\n", "fuzzy"},
        {"msgid \"Lap %i\"\nmsgstr \"Runde\"\n", "differ from the source"},
        {"msgid \"%s by %s\"\nmsgstr \"%s von %d\"\n", "differ from the source"},
        {"msgid \"%1 flattens %0\"\nmsgstr \"%1 macht %1 platt\"\n", "differ from the source"},
        {"msgid \"one lap\"\nmsgid_plural \"%d laps\"\nmsgstr[0] \"eine Runde\"\nmsgstr[1] \"%d Runden\"\n", ""},
        {"msgid \"one lap\"\nmsgid_plural \"%d laps\"\nmsgstr[0] \"eine Runde\"\nmsgstr[1] \"\"\n", "untranslated"},
        {"msgid \"one lap\"\nmsgid_plural \"%d laps\"\nmsgstr[0] \"eine Runde\"\nmsgstr[1] \"viele Runden\"\n",
         "differ from the source"},
    };
    for (const auto& c : cases)
    {
        SCOPED_TRACE(c.entry);
        const std::vector<std::string> problems = catalogProblems(header + c.entry);
        if (std::string(c.problem).empty())
        {
            EXPECT_EQ("", joined(problems));
            continue;
        }
        ASSERT_EQ(1u, problems.size()) << joined(problems);
        const std::string& p = problems[0];
        EXPECT_EQ(c.problem, p.substr(p.size() - std::min(p.size(), std::string(c.problem).size())));
    }
}

TEST(TranslationData, EveryCatalogTranslatesWhatThePlayerSees)
{
    // The game's own names (its own, the karts', the tracks') stay as they are: the template's note
    // says so for the karts and tracks.
    std::set<std::string> names{"Quavaro"};
    const std::string pot = TestEnv::readFile(poDir() + "/quavaro.pot");
    size_t start = 0;
    while (start < pot.size())
    {
        size_t end = pot.find("\n\n", start);
        end = end == std::string::npos ? pot.size() : end + 1;
        const std::string block = pot.substr(start, end - start);
        if (block.find("keep it as it is") != std::string::npos)
            for (const PoEntry& e : readPo(block))
                names.insert(e.id);
        start = end + 1;
    }
    ASSERT_FALSE(names.empty());
    // Words a language spells as English does.
    const std::map<std::string, std::set<std::string>> alike = {
        {"de.po",
         {"Geronimo!!!", "%s MB", "%s KB", "Version: %d", "Bilinear", "Trilinear", "OK", "Grand Prix", "Top %i",
          "Tutorial", "Add-ons", "Karts", "Audio", "Nitro"}},
        {"fr.po", {"OK", "Grand Prix", "Top %i", "Karts", "Options", "Audio", "Novice", "Expert", "Nitro"}},
        {"he.po", {"%s MB", "%s KB"}},
    };
    // Texts a player met in English in every language: two graphics settings.
    const char* const shown[] = {"Frame buffer objects", "Pixel shaders"};
    // Texts the game shows as they are written in every language are offered to no translator:
    // a profile's default name, the track designer, the language list, the credits.
    std::set<std::string> template_ids;
    for (const PoEntry& e : readPo(pot))
        template_ids.insert(e.id);
    for (const char* id : {"unnamed player", "The Quavaro team", "German", "Programming", "Translations",
                           "Every kart: its model, skins and icons"})
        EXPECT_EQ(0u, template_ids.count(id)) << "\"" << id << "\" is offered for translation";
    for (const fs::path& catalog : shippedCatalogs())
    {
        SCOPED_TRACE(catalog.filename().string());
        const std::set<std::string>& same = alike.at(catalog.filename().string());
        std::vector<std::string> english;
        std::map<std::string, std::string> by_id;
        for (const PoEntry& e : readPo(TestEnv::readFile(catalog)))
        {
            if (e.translations.empty())
                continue;
            by_id[e.id] = e.translations[0];
            if (e.translations[0] == e.id && !names.count(e.id) && !same.count(e.id))
                english.push_back(e.id);
        }
        EXPECT_EQ("", joined(english)) << "texts left in English";
        for (const char* id : shown)
        {
            ASSERT_TRUE(by_id.count(id)) << "\"" << id << "\" is not in the catalog";
            EXPECT_NE(id, by_id[id]);
        }
    }
}

TEST(TranslationData, FrenchSpeaksToThePlayerAsTu)
{
    // Every French text says "tu" to the player; only the calls to all players ("Everyone: ...",
    // the start's "Ready!" and "Go!") speak to several. A verb in "-ez" is the "vous" form.
    const std::regex vous("\\b(vous|votre|vos|[A-Za-zéèêàâîôûç]+ez)\\b", std::regex::icase);
    const std::set<std::string> to_all{"Ready!", "Go!", "Everyone:\nPress 'Select' now to join the game!"};
    const std::set<std::string> not_verbs{"assez", "chez", "nez", "Assez", "Chez"};
    std::vector<std::string> found;
    for (const PoEntry& e : readPo(TestEnv::readFile(poDir() + "/fr.po")))
    {
        if (to_all.count(e.id))
            continue;
        for (const std::string& text : e.translations)
            for (std::sregex_iterator m(text.begin(), text.end(), vous), end; m != end; ++m)
                if (!not_verbs.count(m->str()))
                    found.push_back("\"" + m->str() + "\" in \"" + text + "\"");
    }
    EXPECT_EQ("", joined(found));
}
