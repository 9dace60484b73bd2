// Tests of the guard in front of the engine's XML parser: decoding and the repairs of broken markup.
#include "io/xml_input.hpp"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace
{
std::wstring decode(const std::string& bytes)
{
    return XMLInput::decode((const unsigned char*)bytes.data(), bytes.size());
}

std::wstring safe(std::wstring text)
{
    XMLInput::makeSafe(text);
    return text;
}
} // namespace

TEST(XMLInput, DecodesAsTheEngineReadsFiles)
{
    // 8-bit text: one character per byte; the UTF-8 mark is skipped.
    EXPECT_EQ(decode("<a\xC3\xA4>"), (std::wstring{L'<', L'a', 0xC3, 0xA4, L'>'}));
    EXPECT_EQ(decode("\xEF\xBB\xBF<a/>"), L"<a/>");
    EXPECT_EQ(decode(""), L"");
    // UTF-16 in both byte orders, one character per unit (surrogates are not joined).
    EXPECT_EQ(decode(std::string("\xFF\xFE<\0\xE4\0\x3D\xD8", 8)), (std::wstring{L'<', 0xE4, 0xD83D}));
    EXPECT_EQ(decode(std::string("\xFE\xFF\0<\x20\xAC", 6)), (std::wstring{L'<', 0x20AC}));
    // UTF-32 in both byte orders; a trailing partial unit is padded with zero bytes.
    EXPECT_EQ(decode(std::string("\xFF\xFE\0\0<\0\0\0\x00\xF6\x01\x00", 12)), (std::wstring{L'<', 0x1F600}));
    EXPECT_EQ(decode(std::string("\0\0\xFE\xFF\0\0\0<\0\x01\xF6\x00", 12)), (std::wstring{L'<', 0x1F600}));
    EXPECT_EQ(decode(std::string("\xFF\xFE\0\0<\0", 6)), (std::wstring{L'<'}));
    EXPECT_EQ(decode(std::string("\xFF\xFE<", 3)), (std::wstring{L'<'}));
}

TEST(XMLInput, WellFormedDocumentsPassUnchanged)
{
    const std::vector<std::wstring> documents = {
        L"",
        L"plain text",
        L"<?xml version=\"1.0\" encoding=\"utf-8\"?>\n<!-- a comment -->\n<root a=\"1\" b='x y'>\n"
        L"  <child/><child c=\"&amp;&lt;\"></child>text<![CDATA[<x>]]><!---->\n</root>\n",
        L"<a/ b='1'>",
        std::wstring(L"<a b=\"1\"/>\0<c", 14), // reading stops at a zero character
    };
    for (const std::wstring& document : documents)
        EXPECT_EQ(safe(document), document);
}

TEST(XMLInput, BrokenMarkupIsClosedOrPadded)
{
    struct Case
    {
        std::wstring input;
        std::wstring expected;
    };
    const std::vector<Case> cases = {
        {L"<root a=\"1\"><child", L"<root a=\"1\"><child>"},
        {L"<", L"<>"},
        {L"text<", L"text<>"},
        {L"<a b=\"1\"", L"<a b=\"1\">"},
        {L"<a b", L"<a b "},        // the name ends at a blank; then the value is missing
        {L"<a b=\"1", L"<a b=\"1"}, // the parser checks for the end inside values
        {L"</abc", L"</abc>"},
        {L"<?xml ver", L"<?xml ver>"},
        {L"<!-- open", L"<!-- open>"},
        {L"<!-- <<", L"<!-- <<>>>"}, // '<' and '>' inside a comment must balance
        {L"<![CDATA[ open", L"<![CDATA[ open"},
        {L"<!>", L"<!    >"}, // at least four characters between "<!" and '>'
        {L"<!-->x<!>", L"<!--  >x<!    >"},
        {L"<!---->", L"<!---->"},
        {L"<!", L"<!    >"},
        {L"<a/", L"<a/>"},
        {L"<![CDA>]]>x]]>", L"<![CDA>] >x]]>"}, // a "]]>" inside the marker would end it early
        {L"<![CDATA]>]]>", L"<![CDATA >]]>"},
    };
    for (const Case& c : cases)
        EXPECT_EQ(safe(c.input), c.expected) << std::string(c.input.begin(), c.input.end());
}
