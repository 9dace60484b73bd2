// Tests of the UTF-32LE XML writer: byte layout, truncation and reported failures.
#include "io/xml_writer.hpp"

#include "support/test_env.hpp"

#include <gtest/gtest.h>

#include <stdexcept>
#include <string>

namespace
{
std::string bytesOf(const std::string& path)
{
    return TestEnv::readFile(path);
}

// The explicit length keeps the two zero bytes; built from the literal alone, the string would
// stop after FF FE.
const std::string BOM("\xFF\xFE\0\0", 4);
} // namespace

TEST(XMLWriter, EmptyDocumentIsTheByteOrderMark)
{
    TestEnv::TempDir dir;
    const std::string path = dir.str() + "a.xml";
    XMLWriter out(path.c_str());
    EXPECT_TRUE(out.close());
    EXPECT_EQ(bytesOf(path), BOM);
}

TEST(XMLWriter, EveryCharacterIsOneLittleEndianUnit)
{
    TestEnv::TempDir dir;
    const std::string path = dir.str() + "a.xml";
    {
        XMLWriter out(path.c_str());
        // Both operand types are chained, and the empty strings among them must add no bytes.
        out << irr::core::stringw(L"<a/>") << L"\n" << irr::core::stringw(L"") << L"" << L"\U0001F600\u00E4";
        EXPECT_TRUE(out.close());
    }
    // Five characters of four bytes make the 20. The lengths are needed because the literals hold
    // zero bytes. U+1F600 comes out low byte first as 00 F6 01 00, a single unit and no surrogate
    // pair.
    const std::string expected = BOM + std::string("<\0\0\0a\0\0\0/\0\0\0>\0\0\0\n\0\0\0", 20) +
                                 std::string("\x00\xF6\x01\x00\xE4\x00\x00\x00", 8);
    EXPECT_EQ(bytesOf(path), expected);
}

TEST(XMLWriter, DestructorClosesAndExistingFileIsTruncated)
{
    TestEnv::TempDir dir;
    const std::string path = dir.write("a.xml", std::string(1000, 'x'));
    {
        XMLWriter out(path.c_str());
        out << L"<b/>";
    }
    // Four bytes of mark plus four characters of four bytes give 20, so nothing of the old 1000
    // bytes is left.
    EXPECT_EQ(bytesOf(path).size(), 4u + 4 * 4);
}

TEST(XMLWriter, UnopenablePathsThrow)
{
    TestEnv::TempDir dir;
    const std::string file = dir.write("file", "x");
    for (const std::string& path : {dir.str() + "missing/a.xml", file + "/a.xml", dir.str()})
    {
        SCOPED_TRACE(path);
        try
        {
            XMLWriter out(path.c_str());
            ADD_FAILURE() << "no exception";
        }
        catch (const std::runtime_error& e)
        {
            EXPECT_EQ(std::string(e.what()), "Failed to open file for writing : " + path);
        }
    }
}

TEST(XMLWriter, CloseReportsAFullDisk)
{
    // On Linux this device can be opened, but writes to it fail for lack of space.
    XMLWriter out("/dev/full");
    out << irr::core::stringw(L"<settings/>\n");
    EXPECT_FALSE(out.close());
}

TEST(XMLWriter, EscapeReplacesMarkupCharacters)
{
    // The ampersands that the replacements bring in must not be escaped again, and apostrophes
    // stay as they are.
    EXPECT_TRUE(XMLWriter::escape(L"a&b<c>\"d\" 'e' \u00E4") == L"a&amp;b&lt;c&gt;&quot;d&quot; 'e' \u00E4");
    EXPECT_TRUE(XMLWriter::escape(L"") == L"");
}
