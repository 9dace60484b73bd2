// Tests of the guard in front of the engine's XML parser: decoding and the repairs of broken markup.
#include "io/xml_input.hpp"

#include "tests/io/io_test_fixture.hpp"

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

namespace
{
/** One node as the reader hands it out. */
struct Node
{
    irr::io::EXML_NODE type;
    std::wstring name, data;
};

/** Every node of a file read through the file manager's reader. */
std::vector<Node> readNodes(const std::string& path)
{
    std::vector<Node> nodes;
    irr::io::IXMLReader* reader = file_manager->createXMLReader(path);
    if (!reader)
        return nodes;
    while (reader->read())
        nodes.push_back({reader->getNodeType(), reader->getNodeName(), reader->getNodeData()});
    reader->drop();
    return nodes;
}

class XMLInputReaderTest : public IoTest
{
};
} // namespace

TEST_F(XMLInputReaderTest, TextIsDecodedButCommentsCdataAndNamesAreNot)
{
    const std::vector<Node> nodes = readNodes(
        write("t.xml", "<r a&b=\"1\">x&amp;y<!-- p&amp;q --><![CDATA[c&amp;d]]>a&lt;b&gt;c<s&t/>&</r>"));
    const std::vector<Node> expected = {
        {irr::io::EXN_ELEMENT, L"r", L""},
        {irr::io::EXN_TEXT, L"x&y", L"x&y"}, // the engine gives a text as its name too
        {irr::io::EXN_COMMENT, L" p&amp;q ", L" p&amp;q "},
        {irr::io::EXN_CDATA, L"c&amp;d", L"c&amp;d"},
        {irr::io::EXN_TEXT, L"a<b>c", L"a<b>c"},
        {irr::io::EXN_ELEMENT, L"s&t", L""},
        {irr::io::EXN_TEXT, L"&", L"&"},
        {irr::io::EXN_ELEMENT_END, L"r", L""},
    };
    ASSERT_EQ(nodes.size(), expected.size());
    for (size_t i = 0; i < nodes.size(); i++)
    {
        SCOPED_TRACE(i);
        EXPECT_EQ(nodes[i].type, expected[i].type);
        EXPECT_EQ(nodes[i].name, expected[i].name);
        if (expected[i].type == irr::io::EXN_TEXT || expected[i].type == irr::io::EXN_COMMENT ||
            expected[i].type == irr::io::EXN_CDATA)
        {
            EXPECT_EQ(nodes[i].data, expected[i].data);
        }
    }
}

TEST_F(XMLInputReaderTest, EveryWayOfReadingAValueGivesItDecoded)
{
    irr::io::IXMLReader* reader =
        file_manager->createXMLReader(write("v.xml", "<e a&b=\"raw\" v=\"Tom&amp;J\" n=\"12&amp;\" f='2.5&lt;' "
                                                     "v=\"second&amp;\" p=\"plain\"/>"));
    ASSERT_NE(reader, nullptr);
    ASSERT_TRUE(reader->read());
    ASSERT_EQ(reader->getAttributeCount(), 6u);
    EXPECT_EQ(std::wstring(reader->getAttributeName(0)), L"a&b");
    EXPECT_EQ(std::wstring(reader->getAttributeValue(1)), L"Tom&J");
    EXPECT_EQ(std::wstring(reader->getAttributeValue(4)), L"second&");
    // By name the first attribute of that name is found, as the engine does.
    EXPECT_EQ(std::wstring(reader->getAttributeValue(L"v")), L"Tom&J");
    EXPECT_EQ(std::wstring(reader->getAttributeValueSafe(L"v")), L"Tom&J");
    EXPECT_EQ(std::wstring(reader->getAttributeValue(L"p")), L"plain");
    EXPECT_EQ(reader->getAttributeValue(L"missing"), nullptr);
    EXPECT_EQ(std::wstring(reader->getAttributeValueSafe(L"missing")), L"");
    EXPECT_EQ(reader->getAttributeValue(6), nullptr);
    EXPECT_EQ(reader->getAttributeValue(-1), nullptr);
    EXPECT_EQ(reader->getAttributeValueAsInt(L"n"), 12);
    EXPECT_EQ(reader->getAttributeValueAsInt(2), 12);
    EXPECT_FLOAT_EQ(reader->getAttributeValueAsFloat(L"f"), 2.5f);
    EXPECT_FLOAT_EQ(reader->getAttributeValueAsFloat(3), 2.5f);
    EXPECT_TRUE(reader->isEmptyElement());
    EXPECT_FALSE(reader->read());
    reader->drop();
}

TEST_F(XMLInputReaderTest, ControlCharactersInTheFileAreNotTakenForAmpersands)
{
    // Not well-formed, but what is there comes back: the stand-in for '&' is a character the
    // file does not hold.
    std::string all_but_last;
    for (char c = 1; c < 31; c++)
        all_but_last.push_back(c);
    struct Case
    {
        std::string value;
        std::string expected;
    };
    const std::vector<Case> cases = {
        {"\x01&amp;\x02\x01amp;", "\x01&\x02\x01amp;"},
        {"\x01\x02\x03&lt;\x04", "\x01\x02\x03<\x04"},
        {all_but_last + "&amp;x&", all_but_last + "&x&"},
    };
    for (const Case& c : cases)
    {
        auto root = std::make_unique<XMLNode>(write("c.xml", "<e v=\"" + c.value + "\"/>"));
        std::string value;
        ASSERT_EQ(root->get("v", &value), 1);
        EXPECT_EQ(value, c.expected);
    }
}
