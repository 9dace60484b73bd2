// The credits screen: reading credits files byte by byte (the table of good and broken files), the
// translators' section, and the timeline of fades and slides driven by a fake clock.
#include "states_screens/credits.hpp"

#include "menu_env.hpp"
#include "tinygettext/std_file_system.hpp"
#include "utils/translation.hpp"

#include <sstream>
#include <string>

using namespace MenuTest;

namespace
{
/** UTF-16LE bytes of an ASCII or Latin-1 text, with the byte-order mark first. */
std::string utf16(const std::string& text, bool bom = true)
{
    std::string out = bom ? std::string("\xff\xfe", 2) : std::string();
    for (unsigned char c : text)
    {
        out += (char)c;
        out += '\0';
    }
    return out;
}

/** The sections as text: "[Title] entry(detail|detail) entry" per section, joined by " / ". */
std::string describe(const CreditsScreen& credits)
{
    std::string out;
    for (unsigned int s = 0; s < credits.getSections().size(); s++)
    {
        const CreditsSection* section = credits.getSections().get(s);
        out += (s ? " / " : "") + std::string("[") + irr::core::stringc(section->m_name.c_str()).c_str() + "]";
        for (const CreditsEntry& entry : section->m_entries)
        {
            out += std::string(" ") + irr::core::stringc(entry.m_name.c_str()).c_str();
            if (entry.m_subentries.empty())
                continue;
            out += "(";
            for (size_t k = 0; k < entry.m_subentries.size(); k++)
                out += (k ? "|" : "") + std::string(irr::core::stringc(entry.m_subentries[k].c_str()).c_str());
            out += ")";
        }
    }
    return out;
}

class CreditsTest : public ::testing::Test
{
protected:
    /** Reads the bytes as a credits file; returns the sections, and the error stream in `err`. */
    std::string read(const std::string& bytes, std::string* err = nullptr, bool* ok = nullptr)
    {
        const std::string path = m_tmp.write("CREDITS", bytes);
        testing::internal::CaptureStderr();
        const bool result = m_credits.readCreditsFile(path);
        const std::string errors = testing::internal::GetCapturedStderr();
        if (err)
            *err = errors;
        if (ok)
            *ok = result;
        return describe(m_credits);
    }
    TestEnv::TempDir m_tmp;
    CreditsScreen m_credits;
};
} // namespace

TEST_F(CreditsTest, FilesAreReadOrRefusedCleanly)
{
    struct Case
    {
        const char* name;
        std::string bytes;
        const char* sections;
        const char* error_part;
    };
    const std::string big(CreditsScreen::MAX_FILE_SIZE + 2, 'a');
    const Case cases[] = {
        {"sections, entries and details", utf16("=A=\nx\ny\n-one\n=B=\nz\n"), "[A] x y(one) / [B] z", ""},
        {"spaces, tabs and CRLF are trimmed", utf16("  =A=\r\n\t x \t\r\n - d \r\n\r\n   \r\n"), "[A] x( d)", ""},
        {"an unclosed '=' is an entry", utf16("=A=\n=not a title\n"), "[A] =not a title", ""},
        {"one or two '=' make an empty title", utf16("=\n==\n"), "[] / []", ""},
        {"no final line feed: the last line counts", utf16("=A=\nx"), "[A] x", ""},
        {"an odd last byte is dropped", utf16("=A=\nx\n") + "y", "[A] x", ""},
        {"latin-1 characters", utf16("=A=\nJos\xe9\n"), "[A] Jos\xe9", ""},
        {"a line before any section is ignored", utf16("x\n-d\n=A=\ny\n"), "[A] y", "before any section"},
        {"a detail before any entry is ignored", utf16("=A=\n-d\nx\n"), "[A] x", "before any entry"},
        {"only a byte-order mark", std::string("\xff\xfe", 2), "", "unexpected EOF"},
        {"an empty file", std::string(), "", "unexpected EOF"},
        {"one byte", std::string("\xff", 1), "", "unexpected EOF"},
        {"only blank lines", utf16("\n  \r\n\t\n"), "", "Could not read anything from CREDITS file!"},
        {"a very large file", big, "", "too large"},
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.name);
        std::string err;
        EXPECT_EQ(c.sections, read(c.bytes, &err));
        if (*c.error_part == '\0')
            EXPECT_EQ("", err);
        else
            EXPECT_NE(std::string::npos, err.find(c.error_part)) << err;
    }
}

TEST_F(CreditsTest, AMissingFileLeavesNoSections)
{
    testing::internal::CaptureStderr();
    EXPECT_FALSE(m_credits.readCreditsFile(m_tmp.str() + "none"));
    const std::string err = testing::internal::GetCapturedStderr();
    EXPECT_EQ("\n/!\\ Failed to open file at '" + m_tmp.str() + "none'\n\n", err);
    EXPECT_TRUE(m_credits.getSections().empty());
    // Without sections the animation only counts time.
    m_credits.onUpdate(5.0f);
    EXPECT_EQ(0, m_credits.getFrame().m_title_alpha);
}

TEST_F(CreditsTest, ReadingALineNeedsAGoodStream)
{
    std::istringstream empty;
    empty.setstate(std::ios::failbit);
    irr::core::stringw line;
    testing::internal::CaptureStderr();
    EXPECT_FALSE(CreditsScreen::getWideLine(empty, &line));
    EXPECT_EQ("getWideLine : File is not good!\n", testing::internal::GetCapturedStderr());

    std::istringstream two(utf16("ab\ncd", false));
    ASSERT_TRUE(CreditsScreen::getWideLine(two, &line));
    EXPECT_EQ(irr::core::stringw(L"ab\n"), line);
    ASSERT_TRUE(CreditsScreen::getWideLine(two, &line));
    EXPECT_EQ(irr::core::stringw(L"cd"), line);
    EXPECT_FALSE(CreditsScreen::getWideLine(two, &line));
}

TEST_F(CreditsTest, TheShippedFileHasSectionsWithEntries)
{
    testing::internal::CaptureStderr();
    EXPECT_TRUE(m_credits.readCreditsFile(TestEnv::repositoryDataDir() + "/CREDITS"));
    EXPECT_EQ("", testing::internal::GetCapturedStderr());
    ASSERT_GE(m_credits.getSections().size(), 3u);
    for (unsigned int s = 0; s < m_credits.getSections().size(); s++)
        EXPECT_FALSE(m_credits.getSections().get(s)->m_entries.empty()) << s;
}

TEST_F(CreditsTest, TheShippedFileNamesPeopleAsAuthorsNotTheirScripts)
{
    // An entry's name is shown as the author of what its lines list: a script is not one.
    ASSERT_TRUE(m_credits.readCreditsFile(TestEnv::repositoryDataDir() + "/CREDITS"));
    for (unsigned int s = 0; s < m_credits.getSections().size(); s++)
        for (const CreditsEntry& entry : m_credits.getSections().get(s)->m_entries)
        {
            const std::wstring name = entry.m_name.c_str();
            for (const wchar_t* file_like : {L"/", L".py", L".sh", L"tools"})
                EXPECT_EQ(std::wstring::npos, name.find(file_like))
                    << "section " << s << " names a file as an author: " << irr::core::stringc(name.c_str()).c_str();
        }
}

TEST_F(CreditsTest, TheTimelineFadesTitlesAndSlidesEntries)
{
    // Section A: x without details, y with one; then section B with z.
    read(utf16("=A=\nx\ny\n-d\n=B=\nz\n"));
    m_credits.reset();
    struct Step
    {
        float dt;              // seconds passed before the check
        int section, element;  // where the timeline stands
        int title_alpha;
        int entry_alpha;       // -1: no entry shown
        int slide;             // pixels, negative to the left
    };
    // One timeline unit lasts 1.25 s: a title comes and goes in 1 s each, an entry without
    // details lasts 2.5 s (fading in and out 0.375 s each), one with a detail line 3.25 s.
    const Step steps[] = {
        {0.0f, 0, -1, 0, -1, 0},
        {0.5f, 0, -1, 213, -1, 0},      // 0.4 of 0.8 units left: 425 - 212
        {0.4f, 0, -1, 255, -1, 0},      // clamped
        {0.2f, 0, 0, 255, 0, -100},     // the title is in: x starts transparent, 100 px to the left
        {0.1875f, 0, 0, 255, 128, -50}, // halfway through its fade-in
        {0.2f, 0, 0, 255, 255, 0},      // shown in place
        {1.925f, 0, 0, 255, 127, 50},   // halfway through its fade-out, 50 px to the right
        {0.2f, 0, 1, 255, 0, -100},     // y comes
        {3.3f, 0, 2, 255, -1, 0},       // y is done after 3.25 s: the title leaves
        {0.5f, 0, 2, 42, -1, 0},        // 0.4 units left: 212 - 170
        {0.6f, 1, -1, 0, -1, 0},        // section B
        {1.05f, 1, 0, 255, 0, -100},    // z
        {2.55f, 1, 1, 255, -1, 0},      // B's title leaves
        {1.05f, 0, -1, 0, -1, 0},       // after the last section: A again
    };
    for (size_t i = 0; i < sizeof(steps) / sizeof(steps[0]); i++)
    {
        const Step& s = steps[i];
        SCOPED_TRACE("step " + std::to_string(i));
        m_credits.advance(s.dt);
        EXPECT_EQ(s.section, m_credits.getCurrentSectionIndex());
        EXPECT_EQ(s.element, m_credits.getCurrentElementIndex());
        const CreditsScreen::Frame frame = m_credits.getFrame();
        EXPECT_NEAR(s.title_alpha, frame.m_title_alpha, 1);
        EXPECT_EQ(s.entry_alpha >= 0, frame.m_entry_shown);
        if (s.entry_alpha >= 0)
        {
            EXPECT_NEAR(s.entry_alpha, frame.m_entry_alpha, 1);
            EXPECT_NEAR(s.slide, frame.m_slide, 1);
        }
    }
}

TEST_F(CreditsTest, TheTranslatorsComeBeforeTheLastSectionInOverlappingGroups)
{
    // A catalog whose "translator-credits" has ten lines: line 0 is its header, not shown. It
    // also translates the file's lines and the section's title, which the credits show as they
    // are written in every language.
    std::string credits;
    for (int i = 0; i < 10; i++)
        credits += (i ? "\\n" : "") + std::string("t") + std::to_string(i);
    TestEnv::TempDir catalogs;
    catalogs.write("de.po", "msgid \"\"\nmsgstr \"\"\n\"Language: de\\n\"\n\"Content-Type: text/plain; charset=UTF-8\\n\"\n\n"
                            "msgid \"translator-credits\"\nmsgstr \"" + credits + "\"\n\n"
                            "msgid \"Translations\"\nmsgstr \"Uebersetzungen\"\n\n"
                            "msgid \"A\"\nmsgstr \"Ah\"\n\nmsgid \"x\"\nmsgstr \"ix\"\n\n"
                            "msgid \"y\"\nmsgstr \"ypsilon\"\n\nmsgid \"d\"\nmsgstr \"dee\"\n");
    TestEnv::ScopedEnv language("LANGUAGE", std::string("de"));
    TestEnv::ScopedEnv lang("LANG", std::string("de_DE.UTF-8"));
    testing::internal::CaptureStdout();
    Translations german(catalogs.str(), std::make_unique<TinyGettextTest::StdFileSystem>());
    testing::internal::GetCapturedStdout();
    translations = &german;
    const std::string sections = read(utf16("=A=\nx\n=B=\ny\n-d\n"));
    translations = nullptr;
    const std::string name = german.getCurrentLanguageName();
    ASSERT_FALSE(name.empty());
    EXPECT_EQ("[A] x / [Translations] " + name + "(t1|t2|t3|t4|t5|t6) " + name + "(t5|t6|t7|t8|t9) " + name +
                  "(t9) / [B] y(d)",
              sections);
}
