// Tests of the guard in front of the engine's XML parser: decoding and the repairs of broken markup.
#include "io/xml_input.hpp"

#include "fuzz/xml_entity_comparison.hpp"
#include "tests/io/io_test_fixture.hpp"

#include <gtest/gtest.h>

#include <algorithm>
#include <cstdio>
#include <random>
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

TEST_F(XMLInputReaderTest, EntitiesAreDecodedWholeWhateverControlCharactersTheFileHolds)
{
    // Each file holds one element with the values below, the text "x&amp;y" and a comment with
    // the control characters named; it is read the same in every encoding.
    struct File
    {
        const char* name;
        irr::io::ETEXT_FORMAT format; // what the reader reports of an 8-bit file
        const wchar_t* u;              // "\u00e4&amp;": 8-bit files give the UTF-8 bytes one by one
    };
    const File files[] = {
        {"every_control_character.xml", irr::io::ETF_ASCII, L"\xC3\xA4&"},
        {"every_control_character_bom.xml", irr::io::ETF_UTF8, L"\xC3\xA4&"},
        {"every_control_character_utf16.xml", irr::io::ETF_UTF32_LE, L"\u00e4&"},
        {"all_but_one_control_character.xml", irr::io::ETF_ASCII, L"\xC3\xA4&"},
    };
    const std::pair<const wchar_t*, const wchar_t*> values[] = {
        {L"v", L"Tom&J"},                   // the engine drops the character after the entity
        {L"w", L"&"},                       //
        {L"x", L"a<b>c\"d'e"},              // all five entities, one character after the last
        {L"y", L"&"},                       // the engine empties a lone '&'
        {L"z", L"&unknown;&#38;&amp"},      // unknown names and references stay as written
    };
    for (const File& f : files)
    {
        SCOPED_TRACE(f.name);
        irr::io::IXMLReader* reader = file_manager->createXMLReader(TestEnv::fixturesDir() + "/xml/" + f.name);
        ASSERT_NE(reader, nullptr);
        ASSERT_TRUE(reader->read());
        ASSERT_EQ(reader->getNodeType(), irr::io::EXN_ELEMENT);
        for (const auto& v : values)
        {
            const wchar_t* value = reader->getAttributeValue(v.first);
            ASSERT_NE(value, nullptr) << std::string(v.first, v.first + 1);
            EXPECT_EQ(std::wstring(value), v.second) << std::string(v.first, v.first + 1);
        }
        EXPECT_EQ(std::wstring(reader->getAttributeValueSafe(L"u")), f.u);
        if (f.format != irr::io::ETF_UTF32_LE)
            EXPECT_EQ(reader->getSourceFormat(), f.format) << "input bindings read 8-bit values by it";
        ASSERT_TRUE(reader->read());
        ASSERT_EQ(reader->getNodeType(), irr::io::EXN_TEXT);
        EXPECT_EQ(std::wstring(reader->getNodeData()), L"x&y");
        reader->drop();
    }
}

TEST_F(XMLInputReaderTest, AMegabyteOfAmpersandsAmongEveryControlCharacterIsReadWhole)
{
    // The engine's own decoding takes time in the square of the '&' in a value: a megabyte of
    // them would not be read within the test's time limit.
    std::string controls;
    for (char c = 1; c < 32; c++)
        controls.push_back(c);
    const size_t n = 1 << 20;
    const std::string ampersands(n, '&');
    const std::string path =
        write("amp.xml", "<e v=\"" + ampersands + "\"><!--" + controls + "-->" + ampersands + "</e>");
    irr::io::IXMLReader* reader = file_manager->createXMLReader(path);
    ASSERT_NE(reader, nullptr);
    ASSERT_TRUE(reader->read());
    EXPECT_EQ(std::wstring(reader->getAttributeValueSafe(L"v")), std::wstring(n, L'&'));
    ASSERT_TRUE(reader->read());
    ASSERT_TRUE(reader->read());
    ASSERT_EQ(reader->getNodeType(), irr::io::EXN_TEXT);
    EXPECT_EQ(std::wstring(reader->getNodeData()), std::wstring(n, L'&'));
    reader->drop();
}

TEST_F(XMLInputReaderTest, ValuesAndTextsDecodeAsTheEngineDecodesThemWhole)
{
    // Short random texts of entity pieces, compared with the engine's decoding of the same text
    // (given its two extra characters, which keep it from dropping one).
    const unsigned seed = std::random_device{}();
    std::printf("XMLInput entity comparison seed %u\n", seed);
    SCOPED_TRACE("seed " + std::to_string(seed));
    std::mt19937 random(seed);
    // U+0100 and the first value beyond Unicode in UTF-32 documents (one a stand-in for '&'
    // could be), a byte above 127 in 8-bit ones.
    std::wstring alphabet = L"&&&&amplgtquosx#38;; '\"<>\x01\u0100";
    alphabet.push_back(wchar_t(0x110000));
    std::vector<std::wstring> texts = {L"",        L"&",         L"&&",         L"&amp;",   L"&amp;x",
                                       L"x&amp;",  L"&lt;&",     L"&lt;&a",     L"&amp",    L"&#38;",
                                       L"a&quot;b", L"&apos;&gt;", L"&amp;amp;x", L"& ",     L"x&y&"};
    for (int i = 0; i < 400; i++)
    {
        std::wstring t;
        const size_t length = random() % 12;
        for (size_t k = 0; k < length; k++)
            t.push_back(alphabet[random() % alphabet.size()]);
        texts.push_back(t);
    }
    irr::io::IFileSystem* fs = irr_driver->getDevice()->getFileSystem();
    for (const std::wstring& t : texts)
    {
        for (int variant = 0; variant < 8; variant++)
        {
            const bool text = variant & 1, utf32 = variant & 2, all = variant & 4;
            std::wstring raw = t;
            raw.erase(std::remove(raw.begin(), raw.end(), text ? L'<' : L'"'), raw.end());
            if (!utf32) // one byte per character
                std::replace_if(raw.begin(), raw.end(), [](wchar_t c) { return c > 0xFF; }, L'\xE4');
            if (!XmlEntityComparison::comparable(raw, text))
                continue;
            SCOPED_TRACE(std::string(text ? "text" : "value") + (utf32 ? ", UTF-32" : ", 8-bit") +
                         (all ? ", every control character" : "") + ": " + std::string(raw.begin(), raw.end()));
            EXPECT_EQ(XmlEntityComparison::gameDecoding(fs, raw, text, utf32, all),
                      XmlEntityComparison::engineDecoding(fs, raw, text, utf32));
        }
    }
}
