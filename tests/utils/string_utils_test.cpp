// Tests of the string utilities: tests on names, paths, splitting, versions, entities and hashing.
#include "utils/log.hpp"
#include "utils/string_utils.hpp"

#include <gtest/gtest.h>

#include <cmath>
#include <limits>

using irr::core::stringw;

namespace
{
// Lets the wide overload be checked against the same expected lists as the narrow ones. The texts
// passed through it are plain ASCII, so narrowing loses nothing.
std::vector<std::string> narrowPieces(const std::vector<stringw>& wide)
{
    std::vector<std::string> result;
    for (const stringw& w : wide)
        result.push_back(irr::core::stringc(w).c_str());
    return result;
}

/** Captures what a function writes to standard output (where log lines go). */
template <typename F> std::string captureStdout(F&& f)
{
    // Google Test allows only one capture of standard output at a time, so f must not start
    // another one.
    testing::internal::CaptureStdout();
    f();
    return testing::internal::GetCapturedStdout();
}

class StringUtilsTest : public testing::Test
{
protected:
    // Without this the captured warnings would carry colour codes and differ from the exact text
    // the test expects.
    void SetUp() override { Log::m_no_colors = true; }
};
} // namespace

TEST(StringUtils, SuffixAndPrefix)
{
    struct Case
    {
        const char* text;
        const char* affix;
        bool suffix;
        bool prefix;
    };
    // An empty affix matches every text, even an empty one. An affix longer than the text never
    // matches, as with "png" and ".png", so the length has to be compared before any characters
    // are.
    const Case cases[] = {
        {"x.png", ".png", true, false}, {"png", ".png", false, false}, {"abc", "", true, true},
        {"", "", true, true},           {"", "a", false, false},       {"abc", "abc", true, true},
        {"abc", "ab", false, true},     {"abc", "bc", true, false},    {"ab", "abc", false, false},
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(std::string(c.text) + " / " + c.affix);
        EXPECT_EQ(c.suffix, StringUtils::hasSuffix(c.text, c.affix));
        EXPECT_EQ(c.prefix, StringUtils::startsWith(c.text, c.affix));
    }
}

TEST(StringUtils, PathParts)
{
    struct Case
    {
        const char* name;
        const char* path;
        const char* basename;
        const char* without_extension;
        const char* extension;
    };
    // Path and base name are cut at the last slash of either kind, so "a/b\c" gives "a/b" and "c".
    // The extension functions look only for the last dot and ignore directories: "a.b/c" splits
    // into "a" and "b/c". A name without a dot comes back whole from both of them, so an empty
    // extension means a trailing dot or an empty name, not a missing extension.
    const Case cases[] = {
        {"readme", "", "readme", "readme", "readme"},
        {"archive.", "", "archive.", "archive", ""},
        {".hidden", "", ".hidden", "", "hidden"},
        {"file", "", "file", "file", "file"},
        {"dir/", "dir", "", "dir/", "dir/"},
        {"a/b/c.tar.gz", "a/b", "c.tar.gz", "a/b/c.tar", "gz"},
        {"a\\b\\c.png", "a\\b", "c.png", "a\\b\\c", "png"},
        {"a/b\\c", "a/b", "c", "a/b\\c", "a/b\\c"},
        {"a.b/c", "a.b", "c", "a", "b/c"},
        {"/root", "", "root", "/root", "/root"},
        {"", "", "", "", ""},
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.name);
        EXPECT_EQ(c.path, StringUtils::getPath(c.name));
        EXPECT_EQ(c.basename, StringUtils::getBasename(c.name));
        EXPECT_EQ(c.without_extension, StringUtils::removeExtension(c.name));
        EXPECT_EQ(c.extension, StringUtils::getExtension(c.name));
    }
}

TEST(StringUtils, CaseConversionChangesOnlyAsciiLetters)
{
    EXPECT_EQ("HELLO, WORLD 42!", StringUtils::toUpperCase("Hello, World 42!"));
    EXPECT_EQ("hello, world 42!", StringUtils::toLowerCase("Hello, World 42!"));
    // UTF-8 bytes of 'é' (0xC3 0xA9) must pass through untouched.
    EXPECT_EQ("\xC3\xA9T\xC3\xA9", StringUtils::toUpperCase("\xC3\xA9t\xC3\xA9"));
    // These bytes are a capital É in UTF-8. Treated as single Latin-1 letters, 0xC3 would become
    // 0xE3 and break the sequence.
    EXPECT_EQ("\xC3\x89", StringUtils::toLowerCase("\xC3\x89"));
    EXPECT_EQ("", StringUtils::toUpperCase(""));
}

TEST(StringUtils, Replace)
{
    struct Case
    {
        const char* text;
        const char* from;
        const char* to;
        const char* expected;
    };
    // The search goes on behind the inserted text and never looks at it again. That is why "abab"
    // with "ab" replaced by "b" gives "bb", and why a replacement containing the search text still
    // ends.
    const Case cases[] = {
        {"a-b-c", "-", "+", "a+b+c"},
        {"no match", "x", "y", "no match"},
        {"aaa", "a", "", ""},
        {"abab", "ab", "b", "bb"},
        {"", "a", "b", ""},
        // from empty: nothing to search for
        {"text", "", "x", "text"},
        // to contains from: every original occurrence is replaced once, no endless loop
        {"a.b.c", ".", "..", "a..b..c"},
        {"xx", "x", "xx", "xxxx"},
        {"$HOME/$HOME", "$HOME", "/home/$HOME", "/home/$HOME//home/$HOME"},
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(std::string(c.text) + " : " + c.from + " -> " + c.to);
        EXPECT_EQ(c.expected, StringUtils::replace(c.text, c.from, c.to));
    }
}

TEST(StringUtils, TimeToString)
{
    struct Case
    {
        float seconds;
        const char* expected;
    };
    // The format is minutes, seconds and hundredths, rounded to the nearest hundredth: 83.456 s is
    // 8345.6 hundredths, rounded to 8346, which reads 01:23:46. In the same way 0.995 carries over
    // into a full second. Results are limited to the range 00:00:00 to 99:59:99, so 6000 s shows
    // the maximum. The huge, infinite and NaN inputs matter because converting a float that does
    // not fit into an integer is undefined in C++.
    const Case cases[] = {
        {-1.0f, "00:00:00"},
        {0.0f, "00:00:00"},
        {0.004f, "00:00:00"},
        {0.995f, "00:01:00"},
        {59.99f, "00:59:99"},
        {60.0f, "01:00:00"},
        {83.456f, "01:23:46"},
        {5999.99f, "99:59:99"},
        {6000.0f, "99:59:99"},
        {1e30f, "99:59:99"},
        {-1e30f, "00:00:00"},
        {std::numeric_limits<float>::infinity(), "99:59:99"},
        {-std::numeric_limits<float>::infinity(), "00:00:00"},
        {std::numeric_limits<float>::quiet_NaN(), "00:00:00"},
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.seconds);
        EXPECT_EQ(c.expected, StringUtils::timeToString(c.seconds));
    }
}

TEST(StringUtils, SplitNarrowAndWide)
{
    struct Case
    {
        const char* text;
        char separator;
        bool keep;
        std::vector<std::string> expected;
    };
    // An empty piece at the start or in the middle is kept, but nothing is added after a final
    // separator: "a,b," gives two pieces and "," a single empty one. With keep set, each separator
    // stays at the front of the piece that follows it, so "a%%b" becomes "a", "%" and "%b". A
    // final separator is dropped even then, as "100%" shows.
    const Case cases[] = {
        {"a,b", ',', false, {"a", "b"}},
        {",a", ',', false, {"", "a"}},
        {"a,,b", ',', false, {"a", "", "b"}},
        {"a,b,", ',', false, {"a", "b"}},
        {"", ',', false, {}},
        {"", ',', true, {}},
        {",", ',', false, {""}},
        {",,", ',', false, {"", ""}},
        {",", ',', true, {""}},
        {",,", ',', true, {"", ","}},
        {"abc", ',', false, {"abc"}},
        {"abc", ',', true, {"abc"}},
        {"a,b,c", ',', true, {"a", ",b", ",c"}},
        {"%s x", '%', true, {"", "%s x"}},
        {"100%", '%', true, {"100"}},
        {"a%%b", '%', true, {"a", "%", "%b"}},
    };
    for (const Case& c : cases)
    {
        // The quotes make an empty text visible in a failure message.
        SCOPED_TRACE(std::string("'") + c.text + "' keep=" + (c.keep ? "1" : "0"));
        EXPECT_EQ(c.expected, StringUtils::split(std::string(c.text), c.separator, c.keep));
        // The three calls cover the overloads for std::string, C strings and wide strings, which
        // must agree on every row.
        EXPECT_EQ(c.expected, StringUtils::split(c.text, c.separator, c.keep));
        EXPECT_EQ(c.expected, narrowPieces(StringUtils::split(stringw(c.text), c.separator, c.keep)));
    }
}

TEST(StringUtils, SplitWideKeepsWideCharacters)
{
    const stringw text = L"\u00e9t\u00e9,\u4e2d";
    const std::vector<stringw> pieces = StringUtils::split(text, ',');
    ASSERT_EQ(2u, pieces.size());
    EXPECT_EQ(stringw(L"\u00e9t\u00e9"), pieces[0]);
    EXPECT_EQ(stringw(L"\u4e2d"), pieces[1]);
}

TEST(StringUtils, SplitPath)
{
    struct Case
    {
        const char* text;
        std::vector<std::string> expected;
    };
    // Unlike split, this drops every empty piece, so ":::" gives an empty list. Slashes at the end
    // of a piece are removed first: "/b//" becomes "/b", and a lone "/" is left empty and
    // disappears as well.
    const Case cases[] = {
        {"/a/:/b//::c", {"/a", "/b", "c"}},
        {"", {}},
        {":::", {}},
        {"/", {}},
        {"/usr/share/music", {"/usr/share/music"}},
        {"a:b:", {"a", "b"}},
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.text);
        EXPECT_EQ(c.expected, StringUtils::splitPath(c.text));
    }
}

TEST(StringUtils, VersionToInt)
{
    struct Case
    {
        const char* version;
        int expected;
    };
    // The result is major * 1000000 + minor * 10000 + patch * 100 + letter * 10 + a last digit,
    // which is the candidate number or 9 for a release. So "0.8.1b-rc3" gives 80000 + 100 + 20 + 3
    // = 80123. Missing parts count as zero, a fourth part is ignored, and "svn" in either case
    // lies above ordinary versions.
    const Case cases[] = {
        {"0.8.1", 80109},
        {"0.8.1-rc2", 80102},
        {"0.8.1a", 80119},
        {"0.8", 80009},
        {"1.0-rc12", 1000009}, // only one digit fits in the last four characters
        {"svn", 99999999},
        {"SVN", 99999999},
        {"", 9},
        {"1", 1000009},
        {"1.2.3.4", 1020309},
        {"0.8.1z", 80369},
        {"0.8.1b-rc3", 80123},
        // too large for the result: saturated rather than overflowing
        {"100000.0.0", std::numeric_limits<int>::max()},
        {"99999999999.0", std::numeric_limits<int>::max()},
        {"0.99999999999.0", std::numeric_limits<int>::max()},
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.version);
        EXPECT_EQ(c.expected, StringUtils::versionToInt(c.version));
    }
}

TEST(StringUtils, VersionsOrderReleasesAboveTheirCandidates)
{
    // The 9 that ends a release places 0.8 (80009) above 0.8-rc2 (80002). Parts compare as
    // numbers, not as text, so 0.10 (100009) comes after 0.8.1 (80109). Comparing neighbours is
    // enough, since the order of the rest follows from them.
    const char* ordered[] = {"0.7",  "0.7.3", "0.8-rc1", "0.8-rc2", "0.8",
                             "0.8a", "0.8.1", "0.10",    "1.0",     "svn"};
    for (size_t i = 1; i < sizeof(ordered) / sizeof(ordered[0]); i++)
    {
        SCOPED_TRACE(std::string(ordered[i - 1]) + " < " + ordered[i]);
        EXPECT_LT(StringUtils::versionToInt(ordered[i - 1]), StringUtils::versionToInt(ordered[i]));
    }
}

TEST(StringUtils, VersionToIntReportsNonPositiveResults)
{
    int result = 1;
    const std::string out = captureStdout([&] { result = StringUtils::versionToInt("-1.0.0"); });
    // The message does not stop the calculation: the negative major part and the release digit are
    // still added up and returned, here -999991.
    EXPECT_EQ(-1000000 + 9, result);
    EXPECT_EQ("Invalid version string '-1.0.0'.\n", out);
    // Saturation works at the lower end too, so a huge negative version does not wrap around to a
    // positive number.
    EXPECT_EQ(std::numeric_limits<int>::min(), StringUtils::versionToInt("-99999999999"));
}

TEST_F(StringUtilsTest, DecodeFromHtmlEntities)
{
    struct Case
    {
        const char* input;
        std::wstring expected;
        bool warns;
    };
    // Only numeric entities are decoded; named ones pass through, so 0x41 and 66 become A and B
    // while "&amp;" stays. The number's prefix chooses its base, so "0x41" is hexadecimal and
    // "010" is octal, giving 8. An entity without a valid number vanishes with a warning, whereas
    // one still open at the end of the text is dropped silently. Surrogates, negative numbers and
    // values above 0x10FFFF are numbers but no characters, so they are replaced without a warning.
    const Case cases[] = {
        {"a&#x41;&#66;&amp;c", L"aAB&amp;c", false},
        {"plain text", L"plain text", false},
        {"", L"", false},
        {"&#233;t&#xe9;", L"\u00e9t\u00e9", false},
        {"&#0x41;", L"A", false},
        {"&#010;", L"\x08", false}, // a leading zero reads octal
        {"&#x1F600;", L"\U0001F600", false},
        {"&#xZZ;", L"", true},
        {"&#;", L"", true},
        {"&#;x&#q;y&#;", L"xy", true}, // one warning for the whole text
        {"&#X41;", L"", true}, // only a lower-case x marks hexadecimal
        {"abc&#12", L"abc", false},
        {"abc&", L"abc", false},
        {"&lt;&#", L"&lt;", false}, // a named entity passes through; the open one is dropped
        {"&&#65;", L"&&#65;", false},
        // values that are no character become U+FFFD
        {"&#xD800;", L"\uFFFD", false},
        {"&#xDFFF;", L"\uFFFD", false},
        {"&#-5;", L"\uFFFD", false},
        {"&#x110000;", L"\uFFFD", false},
        {"&#99999999999999999999999;", L"\uFFFD", false},
        {"&#x10FFFF;", L"\U0010FFFF", false},
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.input);
        stringw decoded;
        const std::string out =
            captureStdout([&] { decoded = StringUtils::decodeFromHtmlEntities(c.input); });
        EXPECT_EQ(c.expected, std::wstring(decoded.c_str(), decoded.size()));
        // The whole output is compared, so a second warning for the same text would fail the
        // check, as would any output for a row that should be silent.
        if (c.warns)
            EXPECT_EQ("[warn   ] StringUtils: non-numeric HTML entity not supported in '" +
                          std::string(c.input) + "'.\n",
                      out);
        else
            EXPECT_EQ("", out);
    }
}

TEST(StringUtils, HtmlEntitiesRoundTripRawBytes)
{
    // Bytes above 127 are kept as they are (as negative codes), so encoding gives them back.
    const std::string utf8 = "caf\xC3\xA9 & co";
    const stringw decoded = StringUtils::decodeFromHtmlEntities(utf8);
    // One wide character per byte: the two bytes of é stay separate, so both sizes are 10.
    EXPECT_EQ(utf8.size(), decoded.size());
    EXPECT_EQ("caf\xC3\xA9 &amp; co", StringUtils::encodeToHtmlEntities(decoded));
}

TEST(StringUtils, EncodeToHtmlEntities)
{
    struct Case
    {
        std::wstring input;
        const char* expected;
    };
    // Only the ampersand and characters outside ASCII are escaped; angle brackets and quotes stay
    // as they are. The codes are written in hexadecimal with a lower-case x, the only form of that
    // prefix the decoder accepts.
    const Case cases[] = {
        {L"&", "&amp;"},
        {L"A", "A"},
        {L"\u00e9", "&#xE9;"},
        {L"<a href=\"x\">", "<a href=\"x\">"},
        {L"\u4e2d&\U0001F600", "&#x4E2D;&amp;&#x1F600;"},
        {L"", ""},
    };
    for (const Case& c : cases)
    {
        EXPECT_EQ(c.expected, StringUtils::encodeToHtmlEntities(stringw(c.input.c_str())));
    }
    // Decoding what was encoded gives the text back ('&' aside: "&amp;" is left to the XML reader).
    const std::wstring text = L"Gr\u00fc\u00dfe <\u4e2d>";
    // The angle brackets pass both ways unchanged, while ü, ß and the Chinese character travel as
    // numeric entities.
    const stringw decoded =
        StringUtils::decodeFromHtmlEntities(StringUtils::encodeToHtmlEntities(text.c_str()));
    EXPECT_EQ(text, std::wstring(decoded.c_str(), decoded.size()));
}

TEST(StringUtils, SimpleHash)
{
    EXPECT_EQ(866u, StringUtils::simpleHash("abc"));
    EXPECT_EQ(0u, StringUtils::simpleHash(""));
    // A null pointer hashes like an empty text, so callers need no check of their own.
    EXPECT_EQ(0u, StringUtils::simpleHash(nullptr));
    EXPECT_EQ(97u, StringUtils::simpleHash("a"));
    // The same letters in another order must differ, which a plain sum of the character codes
    // would not achieve.
    EXPECT_NE(StringUtils::simpleHash("abc"), StringUtils::simpleHash("acb"));
    // Bytes above 127 count as negative values: 0 + (0 ^ 0xFFFFFFFF) for the byte 0xFF.
    EXPECT_EQ(0xFFFFFFFFu, StringUtils::simpleHash("\xFF"));
    // A long text wraps around many times; the value comes from a separate 32-bit computation.
    const std::string long_text(10000, 'z');
    EXPECT_EQ(2867590024u, StringUtils::simpleHash(long_text.c_str()));
}
