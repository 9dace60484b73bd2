// Tests of the .po catalog parser: entries, header, warnings and errors with their lines, recovery.
#include "tinygettext/po_parser.hpp"

#include "tinygettext/dictionary.hpp"
#include "tinygettext/log_capture.hpp"

#include <gtest/gtest.h>

#include <cstdlib>
#include <iostream>
#include <random>
#include <sstream>
#include <string>
#include <vector>

using tinygettext::Dictionary;
using tinygettext::POParser;
using TinyGettextTest::LogCapture;

namespace
{
const char HEADER[] = "msgid \"\"\n"
                      "msgstr \"\"\n"
                      "\"Content-Type: text/plain; charset=UTF-8\\n\"\n"
                      "\"Plural-Forms: nplurals=2; plural=(n != 1);\\n\"\n"
                      "\n";

// Fixture with a dictionary and a recorder for messages. gtest builds a new object for each test,
// so the dictionary starts empty and the LogCapture constructor clears the lists left by the test
// before.
class POParserTest : public testing::Test
{
protected:
    /** Parses the text as the catalog "t.po". */
    void parse(const std::string& text)
    {
        // Repeated calls fill the same dictionary. Tests that need an independent result create
        // their own Dictionary and call POParser::parse directly.
        std::istringstream in(text);
        POParser::parse("t.po", in, dict);
    }
    // These read the static lists of LogCapture, so they also hold messages from parses into other
    // dictionaries. A test that parses several times has to clear them in between.
    const std::vector<std::string>& warnings() const { return LogCapture::warnings(); }
    const std::vector<std::string>& errors() const { return LogCapture::errors(); }

    // As a member it installs the recording callbacks before the test body runs and restores the
    // defaults when the fixture is destroyed, even if an ASSERT leaves the body early.
    LogCapture capture;
    Dictionary dict;
};

TEST_F(POParserTest, ReadsHeaderSingularContextAndPluralEntries)
{
    parse(std::string(HEADER) + "# translator comment\n"
                                "#: src/race.cpp:12\n"
                                "msgid \"Start\"\n"
                                "msgstr \"Los\"\n"
                                "\n"
                                "msgctxt \"addons\"\n"
                                "msgid \"%s by %s\"\n"
                                "msgstr \"%s von %s\"\n"
                                "\n"
                                "msgid \"%d lap\"\n"
                                "msgid_plural \"%d laps\"\n"
                                "msgstr[0] \"%d Runde\"\n"
                                "msgstr[1] \"%d Runden\"\n"
                                "\n"
                                "msgctxt \"race\"\n"
                                "msgid \"%d kart\"\n"
                                "msgid_plural \"%d karts\"\n"
                                "msgstr[0] \"ein Kart\"\n"
                                "msgstr[1] \"%d Karts\"\n");
    // The streamed part is evaluated just when the assertion fails, and then the list has a first
    // element. With an empty list the index is not touched.
    EXPECT_TRUE(warnings().empty()) << warnings()[0];
    EXPECT_TRUE(errors().empty()) << errors()[0];
    EXPECT_EQ(2u, dict.get_plural_forms().get_nplural());
    EXPECT_EQ("Los", dict.translate("Start"));
    EXPECT_EQ("%s von %s", dict.translate_ctxt("addons", "%s by %s"));
    // The entry was stored under the context "addons". A lookup without context must miss it and
    // give back the id.
    EXPECT_EQ("%s by %s", dict.translate("%s by %s"));
    EXPECT_EQ("%d Runde", dict.translate_plural("%d lap", "%d laps", 1));
    EXPECT_EQ("%d Runden", dict.translate_plural("%d lap", "%d laps", 3));
    // The rule is n != 1, so a count of 0 selects form 1, the same as 3 does above.
    EXPECT_EQ("%d Karts", dict.translate_ctxt_plural("race", "%d kart", "%d karts", 0));
}

TEST_F(POParserTest, ContinuationLinesAreConcatenatedAndEscapesDecoded)
{
    // The msgid line holds an empty string, as a header's does, but its continuation lines make it
    // an ordinary id. The two blanks before "to start" must not cause a warning; a single blank
    // would, as LayoutWarningsStillReadTheString shows.
    parse(std::string(HEADER) + "msgid \"\"\n"
                                "\"Press a key \"\n"
                                "  \"to start\"\n"
                                "msgstr \"Tab\\there\\nquote\\\" slash\\\\ \\a\\b\\v\\r\"\n"
                                "\"!\"\n");
    EXPECT_TRUE(warnings().empty());
    EXPECT_EQ("Tab\there\nquote\" slash\\ \a\b\v\r!", dict.translate("Press a key to start"));
}

TEST_F(POParserTest, UnknownEscapeIsKeptWithAWarning)
{
    parse(std::string(HEADER) + "msgid \"A\"\nmsgstr \"x\\x41\"\n");
    ASSERT_EQ(1u, warnings().size());
    EXPECT_EQ("t.po:7: warning: unhandled escape '\\x': msgstr \"x\\x41\"\n", warnings()[0]);
    EXPECT_EQ("x\\x41", dict.translate("A"));
}

TEST_F(POParserTest, FuzzyEntriesAndFuzzyHeaderAreRead)
{
    // Besides the fuzzy flags, this header differs from HEADER in its layout: the first field
    // stands on the msgstr line itself, Plural-Forms comes before Content-Type, and the charset is
    // in lower case. None of it may cause a warning.
    parse("#, fuzzy\n"
          "msgid \"\"\n"
          "msgstr \"Plural-Forms: nplurals=1; plural=0;\\n\"\n"
          "\"Content-Type: text/plain; charset=utf-8\\n\"\n"
          "\n"
          "#, c-format, fuzzy\n"
          "msgid \"A\"\n"
          "msgstr \"a\"\n");
    EXPECT_TRUE(warnings().empty());
    EXPECT_EQ(1u, dict.get_plural_forms().get_nplural());
    EXPECT_EQ("a", dict.translate("A"));
}

TEST_F(POParserTest, EmptyTranslationsAreNotEntered)
{
    parse(std::string(HEADER) + "msgid \"A\"\n"
                                "msgstr \"\"\n"
                                "\n"
                                "msgid \"B\"\n"
                                "msgid_plural \"Bs\"\n"
                                "msgstr[0] \"\"\n"
                                "msgstr[1] \"\"\n");
    EXPECT_TRUE(warnings().empty());
    EXPECT_TRUE(errors().empty());
    // With nothing entered, a lookup falls back to the id it was given, and for a count of 2 to
    // the plural id.
    EXPECT_EQ("A", dict.translate("A"));
    EXPECT_EQ("Bs", dict.translate_plural("B", "Bs", 2));
}

TEST_F(POParserTest, PluralWithGapFillsTheMissingForm)
{
    parse("msgid \"\"\n"
          "msgstr \"Plural-Forms: nplurals=3; plural=n==1 ? 0 : n==2 ? 1 : 2;\\n\"\n"
          "\"Content-Type: text/plain; charset=UTF-8\\n\"\n"
          "\n"
          "msgid \"d\"\n"
          "msgid_plural \"ds\"\n"
          "msgstr[0] \"one\"\n"
          "msgstr[2] \"many\"\n");
    // Two msgstr lines for three forms raise no count warning here, because the highest index, 2,
    // fits nplurals=3.
    EXPECT_TRUE(warnings().empty());
    // Under this rule the counts 1, 2 and 3 select the forms 0, 1 and 2, so each form is looked up
    // once, including the one the catalog leaves out.
    EXPECT_EQ("one", dict.translate_plural("d", "ds", 1));
    EXPECT_EQ("ds", dict.translate_plural("d", "ds", 2)); // the empty middle form counts as missing
    EXPECT_EQ("many", dict.translate_plural("d", "ds", 3));
}

TEST_F(POParserTest, CrlfLineEndsParseLikeLineFeeds)
{
    std::string text = std::string(HEADER) + "# comment\n"
                                             "#\n"
                                             "msgid \"A\"\n"
                                             "msgstr \"\"\n"
                                             "\"a\"\n"
                                             "\n"
                                             "msgid \"n\"\n"
                                             "msgid_plural \"ns\"\n"
                                             "msgstr[0] \"one\"\n"
                                             "msgstr[1] \"more\"\n"
                                             "\n";
    std::string crlf;
    // Real line feeds become CR LF, while the \n escapes inside the header strings are a backslash
    // and a letter and stay as they are. Blank lines and the bare "#" thus turn into lines that
    // hold a carriage return, which must still count as blank and as a comment.
    for (char c : text)
        crlf += c == '\n' ? std::string("\r\n") : std::string(1, c);
    parse(crlf);
    EXPECT_TRUE(warnings().empty()) << warnings()[0];
    EXPECT_TRUE(errors().empty()) << errors()[0];
    EXPECT_EQ("a", dict.translate("A"));
    EXPECT_EQ("more", dict.translate_plural("n", "ns", 2));
    EXPECT_EQ(2u, dict.get_plural_forms().get_nplural());
}

TEST_F(POParserTest, ByteOrderMarkIsIgnored)
{
    // The mark stands directly before the first msgid. If it were taken as part of the line, the
    // keyword would not be recognised and the header would be lost, which is why the number of
    // plural forms is checked as well.
    parse("\xEF\xBB\xBF" + std::string(HEADER) + "msgid \"A\"\nmsgstr \"a\"\n");
    EXPECT_TRUE(errors().empty()) << errors()[0];
    EXPECT_TRUE(warnings().empty()) << warnings()[0];
    EXPECT_EQ("a", dict.translate("A"));
    EXPECT_EQ(2u, dict.get_plural_forms().get_nplural());
}

TEST_F(POParserTest, EmptyInputEntersAndReportsNothing)
{
    parse("");
    std::istringstream failed("msgid \"A\"\nmsgstr \"a\"\n");
    // With failbit set, reads from the stream fail at once, so the entry in its text is not seen.
    // The lookup below then yields the id "A" and not the translation "a".
    failed.setstate(std::ios::failbit);
    POParser::parse("t.po", failed, dict);
    EXPECT_TRUE(warnings().empty());
    EXPECT_TRUE(errors().empty());
    EXPECT_EQ("A", dict.translate("A"));
}

TEST_F(POParserTest, LayoutWarningsStillReadTheString)
{
    parse(std::string(HEADER) + "msgid  \"A\"\n" // line 6: two blanks
                                "msgstr \"a\"\n"
                                " \"b\"\n"       // line 8: one blank before a continuation
                                "    \"c\"   \n" // line 9: more blanks are fine, and so is trailing space
                                "\n"
                                "msgid \"B\"\n"
                                "msgstr \"b\" junk\n"); // line 12
    // The indexes below need all three messages, so a wrong count ends the test here. Each message
    // is compared whole: catalog name, line, text and the source line echoed with its original
    // blanks.
    ASSERT_EQ(3u, warnings().size());
    EXPECT_EQ("t.po:6: warning: keyword and string must be separated by a single space: msgid  \"A\"\n",
              warnings()[0]);
    EXPECT_EQ("t.po:8: warning: leading whitespace before string:  \"b\"\n", warnings()[1]);
    EXPECT_EQ("t.po:12: warning: unexpected garbage after string ignoren: msgstr \"b\" junk\n",
              warnings()[2]);
    EXPECT_TRUE(errors().empty());
    // All three pieces are joined although the second one caused a warning, so a layout warning
    // costs no text.
    EXPECT_EQ("abc", dict.translate("A"));
    EXPECT_EQ("b", dict.translate("B"));
}

TEST_F(POParserTest, NoPedanticWarningsWhenSwitchedOff)
{
    // The switch is static and would stay off for later tests, so it is set back right after the
    // parse, before the checks. The text has a tab after msgid and a single blank before the
    // continuation, both layout faults that the parser would otherwise report.
    POParser::pedantic = false;
    parse(std::string(HEADER) + "msgid\t\"A\"\nmsgstr \"a\"\n \"b\"\n");
    POParser::pedantic = true;
    EXPECT_TRUE(warnings().empty());
    EXPECT_EQ("ab", dict.translate("A"));
}

TEST_F(POParserTest, HeaderWarnings)
{
    // The header text of one catalog and the warnings it must cause, in order. The texts leave out
    // the catalog name and line, which the loop adds.
    struct Case
    {
        std::string header_lines; // each ends in \n inside the string
        std::vector<std::string> expected;
    };
    const std::vector<Case> cases = {
        {"Content-Type: text/plain\\n",
         {"malformed Content-Type header", "charset not specified for .po, fallback to utf-8"}},
        {"Content-Type: text/plain; charset=CHARSET\\n",
         {"charset not specified for .po, fallback to utf-8"}},
        {"Content-Type: text/plain; charset=\\n", {"charset not specified for .po, fallback to utf-8"}},
        {"Content-Type: text/plain; charset=UTF-8\\nPlural-Forms: nplurals=2; plural=n>1;\\n",
         {"unknown Plural-Forms given"}},
        // A last line without a line feed is ignored.
        {"Content-Type: text/plain; charset=UTF-8", {"charset not specified for .po, fallback to utf-8"}},
        {"Project-Id-Version: x\\nContent-Type: text/plain; charset=iso-8859-1\\n", {}},
    };
    for (const Case& c : cases)
    {
        // The recorder is shared by all cases, so the messages of the case before must go. The
        // dictionary is new for a similar reason: plural forms set by one header could otherwise
        // clash with the next.
        LogCapture::warnings().clear();
        Dictionary d;
        std::istringstream in("msgid \"\"\nmsgstr \"" + c.header_lines + "\"\n\nmsgid \"A\"\nmsgstr \"a\"\n");
        POParser::parse("h.po", in, d);
        std::vector<std::string> expected;
        for (const std::string& message : c.expected)
            expected.push_back("h.po:3: warning: " + message + ": \n");
        EXPECT_EQ(expected, warnings()) << c.header_lines;
        EXPECT_EQ("a", d.translate("A")) << c.header_lines;
    }
}

TEST_F(POParserTest, PluralFormsOfTheDictionaryAreKeptOnMismatch)
{
    // The dictionary already has a one-form rule when HEADER brings one with two forms. The parser
    // must warn, and the count of 1 checked below shows that the older rule stays in force.
    dict.set_plural_forms(tinygettext::PluralForms::from_string("Plural-Forms: nplurals=1; plural=0;"));
    parse(HEADER);
    ASSERT_EQ(1u, warnings().size());
    EXPECT_EQ("t.po:5: warning: Plural-Forms missmatch between .po file and dictionary: \n", warnings()[0]);
    EXPECT_EQ(1u, dict.get_plural_forms().get_nplural());

    // The same forms again are no mismatch.
    LogCapture::warnings().clear();
    Dictionary second;
    std::istringstream a(HEADER), b(HEADER);
    // The first catalog sets the forms of the empty dictionary, and the second brings equal ones,
    // so the comparison is made but finds no difference.
    POParser::parse("a.po", a, second);
    POParser::parse("b.po", b, second);
    EXPECT_TRUE(warnings().empty());
}

TEST_F(POParserTest, PluralWarnings)
{
    const std::string entry = "msgid \"d\"\n"
                              "msgid_plural \"ds\"\n"
                              "msgstr[0] \"one\"\n"
                              "msgstr[1] \"two\"\n"
                              "msgstr[2] \"three\"\n";
    parse(entry);
    ASSERT_EQ(1u, warnings().size());
    EXPECT_EQ("t.po:6: warning: msgstr[N] seen, but no Plural-Forms given: \n", warnings()[0]);
    EXPECT_EQ("one", dict.translate_plural("d", "ds", 5)); // entered all the same, form 0 without a rule

    LogCapture::warnings().clear();
    Dictionary d2;
    std::istringstream in(std::string(HEADER) + entry);
    POParser::parse("t.po", in, d2);
    ASSERT_EQ(1u, warnings().size());
    EXPECT_EQ("t.po:11: warning: msgstr[N] count doesn't match Plural-Forms.nplural: \n", warnings()[0]);
    // The surplus third form does not disturb the lookup: 5 != 1 selects form 1, which is "two".
    EXPECT_EQ("two", d2.translate_plural("d", "ds", 5));
}

// One broken entry and the single error it must cause. The entry is followed by a blank line and a
// sound entry, both added by the loop.
struct ErrorCase
{
    const char* name;
    std::string entry;    // placed after the header, starting at line 6
    std::string expected; // the error line
};

TEST_F(POParserTest, ErrorsNameTheLineAndSkipOnlyTheBrokenEntry)
{
    const std::vector<ErrorCase> cases = {
        {"no msgid", "msgstr \"x\"\n", "t.po:6: error: expected 'msgid': msgstr \"x\"\n"},
        {"no msgstr", "msgid \"A\"\nmsgtxt \"a\"\n",
         "t.po:7: error: expected 'msgstr' or 'msgid_plural': msgtxt \"a\"\n"},
        {"two-digit index", "msgid \"A\"\nmsgid_plural \"As\"\nmsgstr[0] \"a\"\nmsgstr[10] \"b\"\n",
         "t.po:9: error: expected 'msgstr[N]': msgstr[10] \"b\"\n"},
        {"plural without forms", "msgid \"A\"\nmsgid_plural \"As\"\n",
         "t.po:8: error: expected 'msgstr[N] (0 <= N <= 9)': \n"},
        {"singular msgstr in plural", "msgid \"A\"\nmsgid_plural \"As\"\nmsgstr \"a\"\n",
         "t.po:8: error: expected 'msgstr[N]': msgstr \"a\"\n"},
        {"no string", "msgid \"A\"\nmsgstr\n", "t.po:7: error: unexpected end of line: msgstr\n"},
        {"keyword and space only", "msgid \"A\"\nmsgstr \n",
         "t.po:7: error: unexpected end of line: msgstr \n"},
        {"lone quote", "msgid \"A\"\nmsgstr \"\n", "t.po:7: error: unexpected end of line: msgstr \"\n"},
        {"text before quote", "msgid \"A\"\nmsgstr x\"a\"\n",
         "t.po:7: error: string must start with '\"': msgstr x\"a\"\n"},
        {"blanks then nothing", "msgid \"A\"\nmsgstr   \n",
         "t.po:7: error: unexpected end of line: msgstr   \n"},
        {"missing closing quote", "msgid \"A\"\nmsgstr \"abc\n",
         "t.po:7: error: unexpected end of string: msgstr \"abc\n"},
        {"backslash at end of line", "msgid \"A\"\nmsgstr \"abc\\\n",
         "t.po:7: error: unexpected end of string in handling '\\': msgstr \"abc\\\n"},
        {"continuation without closing quote", "msgid \"A\"\nmsgstr \"a\"\n\"b\n",
         "t.po:8: error: unexpected end of string: \"b\n"},
        {"flags right after entry", "msgid \"A\"\nmsgstr \"a\"\n#, fuzzy\n",
         "t.po:8: error: expected empty line: #, fuzzy\n"},
    };
    for (const ErrorCase& c : cases)
    {
        LogCapture::errors().clear();
        LogCapture::warnings().clear();
        Dictionary d;
        std::istringstream in(std::string(HEADER) + c.entry + "\nmsgid \"Next\"\nmsgstr \"next\"\n");
        POParser::parse("t.po", in, d);
        // Exactly one error is expected: the rest of the broken entry must be skipped without
        // further reports. It is an ASSERT because the next line reads the first element.
        ASSERT_EQ(1u, errors().size()) << c.name;
        EXPECT_EQ(c.expected, errors()[0]) << c.name;
        // The entry after the blank line is read all the same.
        EXPECT_EQ("next", d.translate("Next")) << c.name;
        // No plural translation of "A" may come out of a broken entry, so the plural id is given
        // back. In the case with the flags line the singular entry was complete before the error,
        // and asking it for a plural must give the plural id too.
        EXPECT_EQ("As", d.translate_plural("A", "As", 2)) << c.name;
    }
}

TEST_F(POParserTest, EnteredEntryStaysWhenExpectedEmptyLineFails)
{
    parse(std::string(HEADER) + "msgid \"A\"\n"
                                "msgstr \"a\"\n"
                                "#: src/b.cpp:1\n" // line 8: a reference is no separator
                                "msgid \"B\"\n"
                                "msgstr \"b\"\n"
                                "\n"
                                "msgid \"C\"\n"
                                "msgstr \"c\"\n"
                                "# translator comment\n" // counts as an empty line
                                "msgid \"D\"\n"
                                "msgstr \"d\"\n");
    ASSERT_EQ(1u, errors().size());
    EXPECT_EQ("t.po:8: error: expected empty line: #: src/b.cpp:1\n", errors()[0]);
    EXPECT_EQ("a", dict.translate("A"));
    EXPECT_EQ("B", dict.translate("B")); // skipped by the recovery
    EXPECT_EQ("c", dict.translate("C"));
    EXPECT_EQ("d", dict.translate("D"));
}

TEST_F(POParserTest, ErrorsWithoutCallbackRecoverAllTheSame)
{
    // With both callbacks null the recorded lists stay empty whatever happens, so the lookups at
    // the end carry the test. The destructor of capture puts the defaults back.
    tinygettext::Log::set_log_error_callback(nullptr);
    tinygettext::Log::set_log_warning_callback(nullptr);
    parse(std::string(HEADER) + "garbage\nmsgid \"X\"\nmsgstr \"x\"\n\nmsgid  \"A\"\nmsgstr \"a\\q\"\n");
    EXPECT_TRUE(errors().empty());
    EXPECT_TRUE(warnings().empty());
    // The word "garbage" and the entry directly under it form one block without a blank line, so
    // recovery skips both and the id comes back. The entry after the blank line is read, despite
    // the double blank and the unknown escape in it.
    EXPECT_EQ("X", dict.translate("X"));
    EXPECT_EQ("a\\q", dict.translate("A"));
}

TEST_F(POParserTest, DuplicateIdsWarnAndTheLaterWins)
{
    parse(std::string(HEADER) + "msgid \"A\"\nmsgstr \"first\"\n\nmsgid \"A\"\nmsgstr \"second\"\n");
    ASSERT_EQ(1u, warnings().size());
    // This message has no catalog name or line in front, unlike the parser's own warnings. It
    // names the new text first and the replaced one second.
    EXPECT_EQ("collision in add_translation: 'A' -> 'second' vs 'first'\n", warnings()[0]);
    EXPECT_EQ("second", dict.translate("A"));
}

TEST_F(POParserTest, ObsoleteAndPreviousEntriesAreSkippedAsComments)
{
    parse(std::string(HEADER) + "#| msgid \"Old\"\n"
                                "msgid \"New\"\n"
                                "msgstr \"neu\"\n"
                                "\n"
                                "#~ msgid \"Gone\"\n"
                                "#~ msgstr \"weg\"\n");
    EXPECT_TRUE(errors().empty()) << errors()[0];
    // The "#|" line stands directly before the msgid and must not disturb the entry that follows.
    EXPECT_EQ("neu", dict.translate("New"));
    // Getting the id back, and not "weg", shows that the "#~" lines entered nothing.
    EXPECT_EQ("Gone", dict.translate("Gone"));
    EXPECT_EQ("Old", dict.translate("Old"));
}

TEST_F(POParserTest, Big5TrailBytesAreCopiedUnread)
{
    parse("msgid \"\"\n"
          "msgstr \"Content-Type: text/plain; charset=big5\\n\"\n"
          "\n"
          "msgid \"A\"\n"
          "msgstr \"\xA5\\\xA5\"\"\n" // the second trail byte is a quote
          "\n"
          "msgid \"B\"\n"
          "msgstr \"x\xA5\n" // line 8: a lead byte ends the line
          "\n"
          "msgid \"C\"\n"
          "msgstr \"x\xA5\"\n"); // line 11: the closing quote is taken as a trail byte
    // Two of the three entries fail. In B the line ends where the trail byte should be, while in C
    // the trail byte uses up the closing quote, so the two errors differ.
    ASSERT_EQ(2u, errors().size());
    EXPECT_EQ("t.po:8: error: invalid big5 encoding: msgstr \"x\xA5\n", errors()[0]);
    EXPECT_EQ("t.po:11: error: unexpected end of string: msgstr \"x\xA5\"\n", errors()[1]);
    // Four bytes are expected, two characters of two bytes each. The backslash is the trail byte
    // of the first one and must not start an escape.
    EXPECT_EQ("\xA5\\\xA5\"", dict.translate("A"));
    EXPECT_EQ("B", dict.translate("B"));
}

TEST_F(POParserTest, MultibyteLeadByteAtEndOfLineWithoutBig5)
{
    // Outside Big5 a lone UTF-8 lead byte is an ordinary byte: the closing quote is missing.
    parse(std::string(HEADER) + "msgid \"A\"\nmsgstr \"x\xC3\n\nmsgid \"B\"\nmsgstr \"\xC3\xA4\"\n");
    // HEADER declares UTF-8, so the byte gets no special treatment and the error is the one for a
    // missing quote. The entry after the blank line then shows that a complete two-byte character
    // passes unchanged.
    ASSERT_EQ(1u, errors().size());
    EXPECT_EQ("t.po:7: error: unexpected end of string: msgstr \"x\xC3\n", errors()[0]);
    EXPECT_EQ("\xC3\xA4", dict.translate("B"));
}

/** The seed of a randomised test: QUAVARO_TEST_SEED when set (to repeat a failed run), otherwise
 *  a fresh one. It is printed either way. */
unsigned testSeed()
{
    const char* forced = std::getenv("QUAVARO_TEST_SEED");
    // The random device is asked just when no seed is forced. A forced value that is not a number
    // gives seed 0, as strtoul returns 0 when it finds no digits.
    const unsigned seed = forced ? static_cast<unsigned>(std::strtoul(forced, nullptr, 10)) : std::random_device()();
    // std::endl flushes the line, so the seed can be read even if the test crashes afterwards.
    std::cout << "[ seed     ] " << seed << " (repeat with QUAVARO_TEST_SEED=" << seed << ")" << std::endl;
    return seed;
}

/** One catalog entry as the test means it. */
struct ModelEntry
{
    // Kept apart from the text because a context may be present and empty: randomText with a
    // minimum of 0 can return an empty string.
    bool has_context = false;
    std::string context;
    std::string msgid;
    std::string msgid_plural; // empty: a singular entry
    // One text for a singular entry, two for a plural one, to match nplurals=2 in HEADER.
    std::vector<std::string> msgstrs;
};

/** Random text with the characters that need escapes, blanks and multi-byte UTF-8. */
std::string randomText(std::mt19937& rng, size_t min_length)
{
    // Multi-byte characters are single atoms, so a random text is valid UTF-8. Pieces such as
    // "msgid" and "#" mean something at the start of a catalog line and must lose that meaning
    // inside a string.
    static const std::vector<std::string> atoms = {"a", "b", "Z", "7", " ", "\n", "\t", "\"", "\\", "\xC3\xA4",
                                                   "\xE2\x82\xAC", "msgid", "#", ":", "%s", "{", "["};
    std::string text;
    // The length counts atoms, not bytes, and adds 0 to 11 to the minimum. Translations are made
    // with a minimum of 1, because the parser does not enter empty ones and the lookup would give
    // back the id.
    const size_t length = min_length + rng() % 12;
    for (size_t i = 0; i < length; ++i)
        text += atoms[rng() % atoms.size()];
    return text;
}

/** The quoted form of a text, split at random points into continuation lines. */
std::string quoted(std::mt19937& rng, const std::string& text)
{
    std::string out = "\"";
    for (size_t i = 0; i < text.size(); ++i)
    {
        const char c = text[i];
        // UTF-8 trail bytes have the bits 10 at the top. For the bytes C3 A4, A4 & C0 is 80, a
        // trail byte, while C3 & C0 is C0, so a split may come before C3 but not between the two.
        const bool utf8_trail = (static_cast<unsigned char>(c) & 0xC0) == 0x80;
        // The split is decided before the character is written, so an escape stays in one piece.
        // The new line starts directly with its quote, as a single blank there would cause a
        // layout warning. Being tied to i > 0, a split follows at least one character.
        if (!utf8_trail && i > 0 && rng() % 8 == 0)
            out += "\"\n\"";
        // These four characters need an escape: a raw line feed or quote would end the string
        // early, and a raw backslash would start an escape. The tab is written in its escaped form
        // to exercise the decoder.
        switch (c)
        {
        case '\n':
            out += "\\n";
            break;
        case '\t':
            out += "\\t";
            break;
        case '"':
            out += "\\\"";
            break;
        case '\\':
            out += "\\\\";
            break;
        default:
            out += c;
        }
    }
    return out + "\"";
}

TEST_F(POParserTest, RandomWellFormedCatalogsReadBackExactly)
{
    const unsigned seed = testSeed();
    // Adds the seed to each failure reported in this scope, next to the line testSeed prints.
    SCOPED_TRACE("seed " + std::to_string(seed));
    std::mt19937 rng(seed);
    for (int round = 0; round < 100; ++round)
    {
        std::vector<ModelEntry> model;
        std::string text = HEADER;
        const int count = 1 + static_cast<int>(rng() % 12);
        for (int n = 0; n < count; ++n)
        {
            ModelEntry e;
            e.has_context = rng() % 3 == 0;
            if (e.has_context)
                e.context = randomText(rng, 0);
            // A number and a separator no text holds keep the ids apart.
            e.msgid = "id" + std::to_string(n) + "|" + randomText(rng, 0);
            if (rng() % 3 == 0)
            {
                // The fixed "ids" prefix keeps this text from being empty, which matters because
                // an empty plural id marks a singular entry in the model.
                e.msgid_plural = "ids" + std::to_string(n) + "|" + randomText(rng, 0);
                e.msgstrs = {randomText(rng, 1), randomText(rng, 1)};
            }
            else
            {
                e.msgstrs = {randomText(rng, 1)};
            }

            // Comments, references and flags go before the entry, where the blank line of the
            // entry above has already ended it. Directly after a msgstr, a "#:" or "#," line would
            // be an error.
            if (rng() % 4 == 0)
                text += "# translator comment\n";
            if (rng() % 4 == 0)
                text += "#: src/file.cpp:" + std::to_string(n) + "\n";
            if (rng() % 5 == 0)
                text += "#, fuzzy, c-format\n";
            if (e.has_context)
                text += "msgctxt " + quoted(rng, e.context) + "\n";
            text += "msgid " + quoted(rng, e.msgid) + "\n";
            if (e.msgid_plural.empty())
            {
                text += "msgstr " + quoted(rng, e.msgstrs[0]) + "\n";
            }
            else
            {
                text += "msgid_plural " + quoted(rng, e.msgid_plural) + "\n";
                text += "msgstr[0] " + quoted(rng, e.msgstrs[0]) + "\n";
                text += "msgstr[1] " + quoted(rng, e.msgstrs[1]) + "\n";
            }
            // Without this blank line the next entry's reference, flags or keyword would follow
            // the last string directly, and the parser expects an empty line there.
            text += "\n";
            model.push_back(e);
        }

        // A failure in this round prints the whole catalog. The trace is scoped to the loop body,
        // so catalogs of earlier rounds are not repeated.
        SCOPED_TRACE("catalog:\n" + text);
        Dictionary d;
        std::istringstream in(text);
        POParser::parse("random.po", in, d);
        EXPECT_TRUE(errors().empty()) << errors()[0];
        EXPECT_TRUE(warnings().empty()) << warnings()[0];
        for (const ModelEntry& e : model)
        {
            if (e.msgid_plural.empty())
            {
                EXPECT_EQ(e.msgstrs[0], e.has_context ? d.translate_ctxt(e.context, e.msgid) : d.translate(e.msgid));
                continue;
            }
            // With the rule n != 1, a count of 1 must give the first text and 2 and 7 the second.
            for (int n : {1, 2, 7})
            {
                const std::string expected = e.msgstrs[n == 1 ? 0 : 1];
                EXPECT_EQ(expected, e.has_context ? d.translate_ctxt_plural(e.context, e.msgid, e.msgid_plural, n)
                                                  : d.translate_plural(e.msgid, e.msgid_plural, n));
            }
        }
        if (HasFailure())
            return; // one reported catalog is enough to find the fault
    }
}

// Random input has no known right answer, so the parser is compared with itself. A result that
// depended on uninitialised memory or on state left by an earlier parse could show up as a
// difference between the two passes.
TEST_F(POParserTest, RandomBytesGiveTheSameResultOnEveryRead)
{
    const unsigned seed = testSeed();
    SCOPED_TRACE("seed " + std::to_string(seed));
    std::mt19937 rng(seed);
    // Random bytes, and random splices of catalog pieces that reach deeper into the parser.
    const std::vector<std::string> pieces = {
        "msgid ", "msgstr ", "msgctxt ", "msgid_plural ", "msgstr[0] ",     "msgstr[",
        "\"",     "\\",      "\n",       "\r\n",          "#, fuzzy\n",     "#",
        " ",      "x",       "\xA5",     HEADER,          "charset=BIG5\\n"};
    for (int round = 0; round < 300; ++round)
    {
        std::string text;
        // Between 0 and 399 steps, so an empty text is possible too. In even rounds a step adds a
        // whole piece, which can be as long as HEADER.
        const int length = static_cast<int>(rng() % 400);
        for (int i = 0; i < length; ++i)
        {
            if (round % 2)
                text += static_cast<char>(rng() % 256);
            else
                text += pieces[rng() % pieces.size()];
        }

        // Whatever the parser makes of the text, it must make the same of it again: the same
        // reports and, for every quoted piece of the text, the same translation.
        std::vector<std::string> reports[2];
        // One dictionary for each pass: reading into the same one twice would add collision
        // warnings in the second pass and make the reports differ.
        Dictionary dicts[2];
        for (int pass = 0; pass < 2; ++pass)
        {
            LogCapture::errors().clear();
            LogCapture::warnings().clear();
            std::istringstream in(text);
            POParser::parse("random.po", in, dicts[pass]);
            // Errors are stored first and warnings after them, so the order within each channel is
            // compared but not the order between the two.
            reports[pass] = errors();
            reports[pass].insert(reports[pass].end(), warnings().begin(), warnings().end());
        }
        EXPECT_EQ(reports[0], reports[1]);
        // The search goes on from the next quote, so a closing quote is also tried as an opening
        // one and the text between two strings is probed as well. For the text "a" "b" the probes
        // are a, a single blank and b.
        for (size_t open = text.find('"'); open != std::string::npos; open = text.find('"', open + 1))
        {
            const size_t close = text.find('"', open + 1);
            if (close == std::string::npos)
                break;
            // The probe is raw text with its escapes not decoded, so it may match no stored id.
            // Both dictionaries must then still give the same answer.
            const std::string probe = text.substr(open + 1, close - open - 1);
            EXPECT_EQ(dicts[0].translate(probe), dicts[1].translate(probe));
        }
        if (HasFailure())
        {
            // PrintToString writes unprintable bytes as escapes, so the failing text can be read
            // in the log and copied into a test of its own.
            ADD_FAILURE() << "in round " << round << ", text " << testing::PrintToString(text);
            return;
        }
    }
}
} // namespace
