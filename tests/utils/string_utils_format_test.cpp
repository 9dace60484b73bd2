// Tests of message formatting with placeholders and of the conversions between numbers and text.
#include "utils/log.hpp"
#include "utils/string_utils.hpp"

#include <gtest/gtest.h>

#include <climits>

using irr::core::stringw;
using StringUtils::insertValues;

namespace
{
class InsertValues : public testing::Test
{
protected:
    // Colour codes would become part of the captured line, so they are switched off to let the
    // tables compare warnings as plain text. The flag is global, which is why its old value is
    // kept and put back in TearDown.
    void SetUp() override
    {
        m_saved_colors = Log::m_no_colors;
        Log::m_no_colors = true;
    }
    void TearDown() override { Log::m_no_colors = m_saved_colors; }

    /** Runs f and returns what it logged. */
    template <typename F> static std::string logged(F&& f)
    {
        testing::internal::CaptureStdout();
        f();
        return testing::internal::GetCapturedStdout();
    }

private:
    bool m_saved_colors = false;
};

// Passes the length explicitly, so a stray null character inside the result would show up as a
// difference instead of cutting the comparison short.
std::wstring w(const stringw& s)
{
    return std::wstring(s.c_str(), s.size());
}

std::vector<std::string> numbers(int count)
{
    std::vector<std::string> values;
    for (int i = 0; i < count; i++)
        values.push_back("v" + std::to_string(i));
    return values;
}
} // namespace

TEST_F(InsertValues, NarrowFormatter)
{
    struct Case
    {
        const char* format;
        std::vector<std::string> values;
        const char* expected;
        const char* warning; // the logged line, or "" for none
    };
    const Case cases[] = {
        {"Laps : %i", {"3"}, "Laps : 3", ""},
        {"%d%%", {"5"}, "5%", ""},
        {"a %% b", {"x", "y"}, "a %% b", ""},
        {"%1 strikes %0", {"Ann", "Bob"}, "Bob strikes Ann", ""},
        {"%s %0 %s", {"a", "b"}, "a a b", ""},
        {"%1$s", {"x", "y"}, "y$s", ""},
        {"%s", {"first", "second"}, "first", ""},
        {"%x and %ld", {"a"}, "%x and %ld", ""},
        {"no placeholder", {"a"}, "no placeholder", ""},
        {"", {"a"}, "", ""},
        {"trailing %", {}, "trailing ", ""},
        {"%", {"a"}, "", ""},
        {"%s", {"100%s %0"}, "100%s %0", ""}, // values are never read as placeholders
        {"%s %s",
         {"a"},
         "a ??",
         "[warn   ] StringUtils: insertValues: Invalid number of arguments in '%s %s'.\n"},
        {"%s", {}, "??", "[warn   ] StringUtils: insertValues: Invalid number of arguments in '%s'.\n"},
        {"%0$s",
         {},
         "??$s",
         "[warn   ] StringUtils: insertValues:  Invalid argument index in '%0$s' for 0.\n"},
        {"[%9]",
         {"a"},
         "[??]",
         "[warn   ] StringUtils: insertValues:  Invalid argument index in '[%9]' for 9.\n"},
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.format);
        std::string result;
        // The lambda fills result by reference, so a single call yields both the log output and
        // the text checked on the next line.
        EXPECT_EQ(c.warning, logged([&] { result = insertValues(std::string(c.format), c.values); }));
        EXPECT_EQ(c.expected, result);
    }
}

TEST_F(InsertValues, NumberedPlaceholderTakesOneDigit)
{
    EXPECT_EQ("v10", insertValues(std::string("%10"), numbers(11)));
}

TEST_F(InsertValues, WideFormatter)
{
    struct Case
    {
        const wchar_t* format;
        std::vector<stringw> values;
        const wchar_t* expected;
        const char* warning;
    };
    // The wide formatter adds the positional form, which counts from one: "%2$s" takes the second
    // value, whereas plain "%1" does so too because it counts from zero. The ID in the warning is
    // the index after subtracting one, so "%0$s" reports -1 and "%3$s" reports 2. A bad positional
    // placeholder is replaced whole, "$s" included. In the last row U+0141 is cut to 0x41, which
    // prints as A. These warnings end in two line breaks, the narrow ones in one.
    const Case cases[] = {
        {L"%2$s %1$s", {L"x", L"y"}, L"y x", ""},
        {L"%1$d of %2$d", {L"1", L"3"}, L"1 of 3", ""},
        {L"%1$", {L"a", L"b"}, L"b$", ""}, // too short to be positional
        {L"Laps : %i", {L"3"}, L"Laps : 3", ""},
        {L"%1 strikes %0", {L"Ann", L"Bob"}, L"Bob strikes Ann", ""},
        {L"%s %0 %s", {L"a", L"b"}, L"a a b", ""},
        {L"\u00e9t\u00e9 %s", {L"\u4e2d"}, L"\u00e9t\u00e9 \u4e2d", ""},
        {L"no placeholder", {}, L"no placeholder", ""},
        {L"", {L"a"}, L"", ""},
        {L"%d%%", {L"5"}, L"5%", ""},
        {L"%0$s",
         {L"a"},
         L"??",
         "[warn   ] StringUtils: insertValues: Invalid argument ID in '%0$s' : -1\n\n"},
        {L"%s %s",
         {L"a"},
         L"a ??",
         "[warn   ] StringUtils: insertValues: Invalid number of arguments in '%s %s'\n\n"},
        {L"%3$s",
         {L"a"},
         L"??",
         "[warn   ] StringUtils: insertValues: Invalid argument ID in '%3$s' : 2\n\n"},
        // the warning shows each wide character cut to its low byte
        {L"\u0141%s",
         {},
         L"\u0141??",
         "[warn   ] StringUtils: insertValues: Invalid number of arguments in 'A%s'\n\n"},
    };
    for (const Case& c : cases)
    {
        // A trace message is built as narrow text, so the wide format has to be turned into
        // printable form first.
        SCOPED_TRACE(testing::PrintToString(std::wstring(c.format)));
        stringw result;
        EXPECT_EQ(c.warning, logged([&] { result = insertValues(stringw(c.format), c.values); }));
        EXPECT_EQ(std::wstring(c.expected), w(result));
    }
}

TEST_F(InsertValues, NarrowFrontEnds)
{
    EXPECT_EQ("Laps : 3", insertValues("Laps : %i", 3));
    EXPECT_EQ("-12 karts", insertValues(std::string("%d karts"), -12));
    EXPECT_EQ("track jungle", insertValues("track %s", "jungle"));
    EXPECT_EQ("track jungle", insertValues("track %s", std::string("jungle")));
    // A typed variable is needed here: a bare nullptr has a type of its own and would not exercise
    // the const char* argument.
    const char* missing = nullptr;
    EXPECT_EQ("name ''", insertValues("name '%s'", missing));
    EXPECT_EQ("1 2 3", insertValues("%s %s %s", 1, "2", std::string("3")));
    EXPECT_EQ("0.5", insertValues("%s", 0.5));
    const char* null_format = nullptr;
    // A null format gives an empty text, and the value passed with it is dropped.
    EXPECT_EQ("", insertValues(null_format, 1));
}

TEST_F(InsertValues, WideFrontEnds)
{
    // A char argument is inserted as the character itself, not as its numeric code.
    EXPECT_EQ(L"Mouse axis 2 -", w(insertValues(L"Mouse axis %d %s", 2, '-')));
    EXPECT_EQ(L"Laps : 3", w(insertValues(stringw(L"Laps : %i"), 3)));
    EXPECT_EQ(L"0 -5", w(insertValues(L"%d %d", 0, -5)));
    EXPECT_EQ(L"Hi Ann", w(insertValues(L"Hi %s", stringw(L"Ann"))));
    EXPECT_EQ(L"Hi Ann", w(insertValues(L"Hi %s", L"Ann")));
    EXPECT_EQ(L"Hi Ann Bob Cid",
              w(insertValues(L"Hi %s %s %s", stringw(L"Ann"), stringw(L"Bob"), stringw(L"Cid"))));
    EXPECT_EQ(L"a b", w(insertValues(L"%s %s", L"a", L"b")));
    EXPECT_EQ(L"jungle \u00e9", w(insertValues(L"%s %s", "jungle", stringw(L"\u00e9"))));

    // Character arrays stop at their terminator and never read past their end.
    const wchar_t key[3] = {L'F', L'1', 0};
    EXPECT_EQ(L"key F1", w(insertValues(L"key %s", key)));
    // The array has 32 elements but only seven letters before the terminator; the padding must not
    // reach the result.
    const char name[32] = "Gamepad";
    EXPECT_EQ(L"Gamepad", w(insertValues(L"%s", name)));
    const wchar_t sign[2] = {L'+', 0};
    EXPECT_EQ(L"axis 3+", w(insertValues(L"axis %d%s", 3, sign)));
    const char full[4] = {'a', 'b', 'c', 'd'}; // no terminator
    // Without a terminator, only the array's size of four can end the copy.
    EXPECT_EQ(L"abcd", w(insertValues(L"%s", full)));

    // Narrow text is widened byte by byte, without UTF-8 decoding.
    const stringw widened = insertValues(L"%s", "\xC3\xA9");
    // The two bytes are the UTF-8 form of one character, so decoding them would give a size of 1.
    EXPECT_EQ(2u, widened.size());

    // A prepared value list goes straight to the formatter, whatever the format's type.
    const std::vector<stringw> prepared = {L"a", L"b"};
    // The vector must be taken as the list of values, not as one value. Both placeholders count
    // from zero, so %1 gives b.
    EXPECT_EQ(L"b a", w(insertValues(L"%1 %0", prepared)));

    const char* missing = nullptr;
    const wchar_t* missing_wide = nullptr;
    EXPECT_EQ(L"[] []", w(insertValues(L"[%s] [%s]", missing, missing_wide)));
}

TEST(StringConversions, ToString)
{
    EXPECT_EQ("-12", StringUtils::toString(-12));
    EXPECT_EQ("0", StringUtils::toString(0));
    EXPECT_EQ("2147483647", StringUtils::toString(INT_MAX));
    EXPECT_EQ("1.5", StringUtils::toString(1.5f));
    EXPECT_EQ(stringw(L"0"), StringUtils::toWString(0));
    // INT_MIN has no positive counterpart in int, so a conversion that negates the number first
    // would fail on it.
    EXPECT_EQ(stringw(L"-2147483648"), StringUtils::toWString(INT_MIN));
}

TEST(StringConversions, FromString)
{
    struct Case
    {
        const char* text;
        bool ok;
        int value; // the target starts at 99
    };
    // Reading is lenient: leading blanks and a sign are accepted, and whatever follows the number
    // is ignored, so "12abc" gives 12. When there is no number, or it does not fit into an int,
    // the call reports failure and the target keeps its 99.
    const Case cases[] = {
        {"12abc", true, 12},
        {"abc", false, 99},
        {" 7", true, 7},
        {"-3", true, -3},
        {"", false, 99},
        {"99999999999", false, 99},
        {"-99999999999", false, 99},
        {"+4 5", true, 4},
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.text);
        int target = 99;
        EXPECT_EQ(c.ok, StringUtils::fromString(c.text, target));
        EXPECT_EQ(c.value, target);
    }
    float f = 2.0f;
    EXPECT_TRUE(StringUtils::fromString("1.5e1x", f));
    // Reading stops at the x after taking in the exponent: 1.5 * 10 = 15. The lone point below has
    // no digits, so f must still hold this value afterwards.
    EXPECT_FLOAT_EQ(15.0f, f);
    EXPECT_FALSE(StringUtils::fromString(".", f));
    EXPECT_FLOAT_EQ(15.0f, f);
}

TEST(StringConversions, ParseString)
{
    struct Case
    {
        const char* text;
        bool ok;
        int value; // the target starts at 99
    };
    // Here the whole text must be a number, and only leading blanks are allowed. A false result
    // does not always mean an untouched target: "42 " and "1.5" fail because of what follows the
    // digits, yet 42 and 1 have already been stored. The 99 survives only where no number could be
    // read or it was out of range, as with 2147483648, one above INT_MAX.
    const Case cases[] = {
        {"42", true, 42},          {" 42", true, 42}, {"42 ", false, 42},
        {"12abc", false, 12},      {"", false, 99},   {"x", false, 99},
        {"1.5", false, 1},         {"-0", true, 0},   {"2147483647", true, INT_MAX},
        {"2147483648", false, 99},
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.text);
        int target = 99;
        EXPECT_EQ(c.ok, StringUtils::parseString(c.text, &target));
        EXPECT_EQ(c.value, target);
    }
    float f = 0.0f;
    EXPECT_TRUE(StringUtils::parseString("1.5", &f));
    EXPECT_FLOAT_EQ(1.5f, f);
    EXPECT_TRUE(StringUtils::parseString("-2e-1", &f));
    EXPECT_FLOAT_EQ(-0.2f, f);
    // A fresh value, so that the two failing calls below can be seen to leave it alone. A null
    // text counts as a failure and is not read.
    f = 3.0f;
    EXPECT_FALSE(StringUtils::parseString("nope", &f));
    EXPECT_FLOAT_EQ(3.0f, f);
    const char* null_text = nullptr;
    EXPECT_FALSE(StringUtils::parseString(null_text, &f));
    EXPECT_FLOAT_EQ(3.0f, f);
}
