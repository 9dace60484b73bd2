// Tests of the XML element tree: structure, encodings, bad input and every typed attribute read.
#include "io/xml_node.hpp"

#include "io/file_manager.hpp"
#include "io/xml_cut_short.hpp"
#include "io/xml_writer.hpp"
#include "tests/io/io_test_fixture.hpp"
#include "utils/interpolation_array.hpp"
#include "utils/vec3.hpp"

#include <gtest/gtest.h>

#include <stdexcept>
#include <string>
#include <vector>

using testing::internal::CaptureStderr;
using testing::internal::GetCapturedStderr;

namespace
{
// Builds on IoTest because parsing goes through real files and the file manager. The value given
// to element() is pasted between double quotes unescaped, so a double quote in it would end the
// attribute early.
class XMLNodeTest : public IoTest
{
protected:
    /** A tree of one element "e" whose attribute "v" holds `value` (markup-free text). */
    std::unique_ptr<XMLNode> element(const std::string& value) { return parse("<e v=\"" + value + "\"/>"); }

    // One text with the full outcome of reading it. Result and value are separate because a failed
    // read may still store something: "42 " returns 0 but leaves 42 in the variable.
    template <typename T> struct NumberCase
    {
        const char* text;
        // 1 when the whole text was taken as a number, otherwise 0, even if a leading number was
        // stored.
        int result;
        T value; // the preset is 7, which stays when no number is found
        bool warns;
    };

    /** Reads each text as attribute "v" of element "e" and checks result, value and warning. */
    template <typename T> void checkNumbers(const std::vector<NumberCase<T>>& cases, const std::string& type)
    {
        for (const NumberCase<T>& c : cases)
        {
            SCOPED_TRACE(std::string("value '") + c.text + "'");
            auto node = element(c.text);
            T value = 7;
            // Starts after the document is parsed, so only the output of get() is compared.
            // GoogleTest allows one stderr capture at a time, so each one has to be fetched before
            // the next begins.
            CaptureStderr();
            EXPECT_EQ(node->get("v", &value), c.result);
            const std::string err = GetCapturedStderr();
            EXPECT_EQ(value, c.value);
            if (c.warns)
                EXPECT_EQ(err, "[XMLNode] WARNING: Expected " + type + " but found '" + c.text +
                                   "' for attribute 'v' of node 'e' in file " + node->getFilename() + "\n");
            else
                EXPECT_EQ(err, "");
        }
    }
};

/** Compares x, y and z only (Bullet's == also compares the spare fourth component). */
bool sameXYZ(const Vec3& v, float x, float y, float z)
{
    return v.getX() == x && v.getY() == y && v.getZ() == z;
}

// Encodes a text as a little-endian UTF-32 document with its mark. Each character becomes four
// bytes, lowest first: U+0161 gives 61 01 00 00.
std::string utf32(const std::u32string& text)
{
    // The explicit length keeps the two zero bytes of the mark, at which the literal would
    // otherwise end.
    std::string bytes = std::string("\xFF\xFE\0\0", 4);
    for (char32_t c : text)
        for (int i = 0; i < 4; i++)
            bytes.push_back((char)((c >> (8 * i)) & 0xFF));
    return bytes;
}
} // namespace

// ---- structure ------------------------------------------------------------------------------

TEST_F(XMLNodeTest, BuildsElementsInDocumentOrderAndSkipsEverythingElse)
{
    auto root =
        parse("<?xml version=\"1.0\"?>\n<!-- comment -->\n"
              "<root a=\"1\">text<b n=\"1\"/><![CDATA[<c/>]]><c><d/></c><b n=\"2\"></b><!-- x --></root>");
    EXPECT_EQ(root->getName(), "root");
    // The three are b, c and b. The text, the comments and the element written inside the CDATA
    // section add nothing, and d counts only below c.
    ASSERT_EQ(root->getNumNodes(), 3u);
    EXPECT_EQ(root->getNode(0u)->getName(), "b");
    EXPECT_EQ(root->getNode(1u)->getName(), "c");
    EXPECT_EQ(root->getNode(1u)->getNumNodes(), 1u);
    EXPECT_EQ(root->getNode(2u)->getName(), "b");

    int n = 0;
    ASSERT_NE(root->getNode("b"), nullptr);
    // Two children are called b; the lookup by name gives the first, so n becomes 1.
    root->getNode("b")->get("n", &n);
    EXPECT_EQ(n, 1);
    EXPECT_EQ(root->getNode("B"), nullptr);
    EXPECT_EQ(root->getNode("missing"), nullptr);
    EXPECT_TRUE(root->hasChildNamed("c"));
    // d exists, but as a grandchild: the search covers direct children only.
    EXPECT_FALSE(root->hasChildNamed("d"));

    // Starts with one null entry to tell appending from replacing. Afterwards the list holds null,
    // the first b and the second b, which is why index 2 gives n = 2.
    std::vector<XMLNode*> found{nullptr};
    root->getNodes("b", found);
    ASSERT_EQ(found.size(), 3u); // appended, not cleared
    found[2]->get("n", &n);
    EXPECT_EQ(n, 2);

    // Every node carries the file name for its warnings.
    EXPECT_EQ(root->getNode(1u)->getNode(0u)->getFilename(), root->getFilename());
}

TEST_F(XMLNodeTest, RepeatedAttributeKeepsTheLastValue)
{
    auto root = parse("<e x=\"1\" x=\"2\"/>");
    int x = 0;
    EXPECT_EQ(root->get("x", &x), 1);
    EXPECT_EQ(x, 2);

    // An empty value takes no room, so its copy and the next one start at one place: with
    // more than 16 attributes (the sort's short-list limit) that tie decided nothing.
    const std::pair<const char*, const char*> files[] = {
        {"repeated_attribute_first_empty.xml", "2"},     // x="" x="2" and 15 others
        {"repeated_attribute_first_empty_mid.xml", "2"}, // the same among 16 others
        {"repeated_attribute_three_copies.xml", "3"},    // x="" x="" x="3" and 16 others
        {"repeated_attribute_last_empty.xml", ""},       // x="1" x="" and 16 others
        {"repeated_attribute_few.xml", "2"},             // x="" x="2" and one other
    };
    for (const auto& f : files)
    {
        SCOPED_TRACE(f.first);
        const XMLNode node(TestEnv::fixturesDir() + "/xml/" + f.first);
        // A non-empty preset is needed for the file whose last copy is empty: only a read that
        // really stores the empty value turns "preset" into "".
        std::string value = "preset";
        EXPECT_EQ(node.get("x", &value), 1);
        EXPECT_EQ(value, f.second);
    }
}

TEST_F(XMLNodeTest, EveryAttributeOfAnElementReadsBackWhateverItsNameAndValueLengths)
{
    // Names and values of many lengths (empty ones too), out of order, some repeated up to three
    // times, on elements with and without attributes next to each other and nested.
    auto root = parse("<root zeta=\"last\" a=\"\" mid=\"1\" a=\"x\" longer_attribute_name=\"" +
                      std::string(300, 'v') + "\" mid=\"2\" b=\"bee\" mid=\"3\">"
                      "<plain/><one only=\"1\"><inner k=\"&amp;&lt;\" j=\"j\"/></one></root>");
    struct Case
    {
        const char* name;
        std::string value;
    };
    // For repeated names the last copy counts: a is first empty and then "x", and mid goes through
    // 1, 2 and 3.
    const std::vector<Case> cases = {{"zeta", "last"},
                                     {"a", "x"},
                                     {"mid", "3"},
                                     {"longer_attribute_name", std::string(300, 'v')},
                                     {"b", "bee"}};
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.name);
        std::string value = "preset";
        EXPECT_EQ(root->get(c.name, &value), 1);
        EXPECT_EQ(value, c.value);
    }
    std::string value = "preset";
    // Near misses for a search among the names: the empty name, a prefix of mid, mid with a blank
    // behind it, and names that sort before, between and after the existing ones. None may match,
    // and the value has to stay as it was.
    for (const char* missing : {"", "aa", "m", "mid ", "zz", "0"})
    {
        EXPECT_EQ(root->get(missing, &value), 0) << missing;
        EXPECT_EQ(value, "preset");
    }
    ASSERT_EQ(root->getNumNodes(), 2u);
    // This element has no attributes, but the one after it has "only"; the lookup must not run on
    // into the neighbour's attributes.
    EXPECT_EQ(root->getNode(0u)->get("only", &value), 0);
    ASSERT_EQ(root->getNode(1u)->getNumNodes(), 1u);
    const XMLNode* inner = root->getNode(1u)->getNode(0u);
    EXPECT_EQ(inner->get("k", &value), 1);
    EXPECT_EQ(value, "&<");
    EXPECT_EQ(inner->get("j", &value), 1);
    EXPECT_EQ(value, "j");
}

TEST_F(XMLNodeTest, AttributeNamesKeepTheLowBitsUpToACharacterThatNarrowsToZero)
{
    // "a\u0100b" narrows to "a" (U+0100 keeps a zero low byte), and "\u0161x" to "ax".
    auto root = parse(utf32(U"<e a\u0100b=\"1\" \u0161x=\"2\" c=\"\u0100\"/>"));
    int n = 0;
    EXPECT_EQ(root->get("a", &n), 1);
    EXPECT_EQ(n, 1);
    EXPECT_EQ(root->get("ax", &n), 1);
    EXPECT_EQ(n, 2);
    irr::core::stringw wide;
    ASSERT_EQ(root->get("c", &wide), 1);
    ASSERT_EQ(wide.size(), 1u);
    // The wide read keeps the whole character, although its low byte is zero and would end a
    // narrow text.
    EXPECT_EQ((int)wide[0], 0x100);
}

TEST_F(XMLNodeTest, ManyElementsKeepEveryValueWhateverItsCharacters)
{
    // 3,000 elements with values of many lengths: more attribute memory than one piece holds,
    // a value too long for a piece, characters up to U+00FF (kept a byte each) and elements
    // with a character beyond it (kept wide), next to each other in one file. Every value must
    // read back whole, wide and narrowed, in an 8-bit file and in a UTF-32 one.
    auto value_of = [](int i, bool beyond_latin1)
    {
        // Depends only on its arguments, so the same call builds the document and later gives the
        // expected value; nothing has to be stored in between.
        std::u32string value;
        // 37 and 300 share no factor, so every length from 0 to 299 occurs: i = 1 gives 37 and i =
        // 300 gives 0. Element 1500, which would have length 0, gets the oversized value instead.
        const int length = i == 1500 ? 70000 : (i * 37) % 300;
        // The starting letter moves on with i, so neighbouring values differ from their first
        // letter: element 3 starts with d, element 4 with e. A read at a wrong offset shows up.
        for (int k = 0; k < length; k++)
            value.push_back(char32_t('a' + (i + k) % 26));
        if (i % 5 == 0)
            value += U"\u00FF\u00E4"; // the top of the byte range: no sign may creep in
        // Only for the UTF-32 file, since these characters do not fit the single bytes of the
        // 8-bit one. Just every seventh element gets them, which puts byte-wide and wide elements
        // side by side.
        if (beyond_latin1 && i % 7 == 0)
            value += U"\u0161\U0001F600";
        return value;
    };
    for (const bool utf32_file : {false, true})
    {
        SCOPED_TRACE(utf32_file ? "UTF-32 file" : "8-bit file");
        std::u32string text = U"<root>";
        for (int i = 0; i < 3000; i++)
        {
            text += U"<e n=\"";
            for (char c : std::to_string(i))
                text.push_back(char32_t(c));
            text += U"\" v=\"" + value_of(i, utf32_file) + U"\" empty=\"\"/>";
        }
        text += U"</root>";
        std::string bytes;
        if (utf32_file)
        {
            bytes = utf32(text);
        }
        else
        {
            // Without the characters beyond U+00FF every code fits one byte, so this cast loses
            // nothing.
            for (char32_t c : text)
                bytes.push_back((char)(unsigned char)c);
        }
        auto root = parse(bytes);
        ASSERT_EQ(root->getNumNodes(), 3000u);
        for (int i = 0; i < 3000; i++)
        {
            const XMLNode* e = root->getNode((unsigned int)i);
            const std::u32string expected = value_of(i, utf32_file);
            int n = -1;
            irr::core::stringw wide;
            std::string narrow = "preset", empty = "preset";
            // Stops the test at the first wrong element, as a shift would otherwise be reported
            // for thousands of them. Comparing n with i also proves that the children are in
            // document order.
            ASSERT_EQ(e->get("n", &n), 1);
            ASSERT_EQ(n, i);
            ASSERT_EQ(e->get("v", &wide), 1);
            ASSERT_EQ(e->get("v", &narrow), 1);
            ASSERT_EQ(e->get("empty", &empty), 1);
            EXPECT_EQ(empty, "");
            ASSERT_EQ(wide.size(), expected.size()) << i;
            std::string expected_narrow;
            for (size_t k = 0; k < expected.size(); k++)
            {
                ASSERT_EQ((uint32_t)wide[(irr::u32)k], (uint32_t)expected[k]) << i << " " << k;
                // The size equals k only while no character has been left out, so the text ends
                // for good at the first zero low byte. Element 0 of the UTF-32 file has four
                // characters, U+00FF, U+00E4, U+0161 and U+1F600, and narrows to the three bytes
                // FF E4 61.
                if (expected_narrow.size() == k && (expected[k] & 0xFF) != 0)
                    expected_narrow.push_back((char)(expected[k] & 0xFF));
            }
            // Narrowed: the low byte of each character, up to one whose low byte is zero.
            ASSERT_EQ(narrow, expected_narrow) << i;
        }
    }
}

TEST_F(XMLNodeTest, AMovedRootKeepsTheFileNameOfItsNodes)
{
    const std::string path = write("moved.xml", "<a><b v=\"x\"/></a>");
    irr::io::IXMLReader* reader = file_manager->createXMLReader(path);
    ASSERT_NE(reader, nullptr);
    XMLNode first(reader, path);
    // The tree has to stand on its own from here on: the reader is released before any attribute
    // is read.
    reader->drop();
    // The child was created while the first object was the root. Its warning below must still find
    // the file name after that object has been moved from.
    const XMLNode moved(std::move(first));
    EXPECT_EQ(moved.getFilename(), path);
    ASSERT_EQ(moved.getNumNodes(), 1u);
    int n = 0;
    CaptureStderr();
    EXPECT_EQ(moved.getNode(0u)->get("v", &n), 0);
    EXPECT_EQ(GetCapturedStderr(), "[XMLNode] WARNING: Expected int but found 'x' for attribute 'v' of node 'b' in file " +
                                       path + "\n");
}

TEST_F(XMLNodeTest, SecondRootIsReportedAndDropped)
{
    CaptureStderr();
    auto root = parse("<first><a/></first><second><b/><c/></second><third/>", "two.xml");
    const std::string err = GetCapturedStderr();
    EXPECT_EQ(root->getName(), "first");
    EXPECT_EQ(root->getNumNodes(), 1u);
    const std::string message = "More than one root element in '" + root->getFilename() + "' - ignored.\n";
    // One message for each extra root: the second and the third. The children b and c of the
    // second root must not end up under the first, which keeps its single child.
    EXPECT_EQ(err, message + message);
}

TEST_F(XMLNodeTest, MissingFileThrowsWithoutPrinting)
{
    const std::string path = tmp() + "missing.xml";
    CaptureStderr();
    // Both streams are captured, because the exception has to be the only report; whoever catches
    // it decides whether anything is printed.
    testing::internal::CaptureStdout();
    try
    {
        XMLNode node(path);
        FAIL() << "no exception";
    }
    catch (const std::runtime_error& e)
    {
        EXPECT_EQ(std::string(e.what()), "Cannot find file " + path);
    }
    EXPECT_EQ(GetCapturedStderr(), "");
    EXPECT_EQ(testing::internal::GetCapturedStdout(), "");
}

TEST_F(XMLNodeTest, CreateXMLTreeGivesNullForWhatCannotBeRead)
{
    // Where the XMLNode constructor throws for a missing file, createXMLTree() returns null, so
    // its callers test the pointer instead of catching an exception.
    EXPECT_EQ(file_manager->createXMLTree(tmp() + "missing.xml"), nullptr);
    EXPECT_EQ(file_manager->createXMLTree(tmp()), nullptr); // a folder
    std::unique_ptr<XMLNode> tree(file_manager->createXMLTree(write("ok.xml", "<ok/>")));
    ASSERT_NE(tree, nullptr);
    EXPECT_EQ(tree->getName(), "ok");
}

TEST_F(XMLNodeTest, InputWithoutElementsGivesAnEmptyRoot)
{
    // Without an element there is nothing that could be cut short, so these are accepted. The
    // caller gets a node with an empty name instead of the exception a missing file causes.
    const std::vector<std::string> inputs = {"", "just text", "<!-- only a comment -->",
                                             "<?xml version=\"1.0\"?>", "\xEF\xBB\xBF"};
    for (const std::string& input : inputs)
    {
        SCOPED_TRACE(input);
        auto root = parse(input);
        EXPECT_EQ(root->getName(), "");
        EXPECT_EQ(root->getNumNodes(), 0u);
        std::string s = "preset";
        EXPECT_EQ(root->get("a", &s), 0);
        EXPECT_EQ(s, "preset");
    }
}

namespace
{
/** A compact picture of a tree: the name, the attributes a, b and d when present, and the children
 *  in parentheses. */
std::string describe(const XMLNode* node)
{
    std::string text = node->getName();
    for (const char* name : {"a", "b", "d"})
    {
        std::string value;
        // Tests for presence, not for content: a string read returns 1 for an empty value too, so
        // an attribute a without text would appear as [a=].
        if (node->get(name, &value))
            text += std::string("[") + name + "=" + value + "]";
    }
    if (node->getNumNodes() > 0)
    {
        text += "(";
        // Children are described recursively with one blank between them, so a root with a = 1 and
        // one child named child becomes root[a=1](child).
        for (unsigned int i = 0; i < node->getNumNodes(); i++)
            text += (i ? " " : "") + describe(node->getNode(i));
        text += ")";
    }
    return text;
}
} // namespace

TEST_F(XMLNodeTest, BrokenMarkupGivesATreeAndACutDocumentIsRefusedUnlessItsPrefixIsAskedFor)
{
    // The reader is lenient about broken markup: it keeps what it understood. A document that
    // ends inside an element is refused, unless the caller asks for what was read before the cut.
    struct Case
    {
        const char* input;
        const char* tree;
        // True when the input ends while an element is still open; broken markup alone does not
        // count.
        bool cut;
    };
    // An end tag closes the innermost open element whatever its name. That is why the wrongly
    // named one completes its root, while a root's end tag placed after an open b closes only b
    // and leaves the document cut.
    const Case cases[] = {
        {"<root a=\"1\"><child", "root[a=1](child)", true},
        {"<root><a><b></root>", "root(a(b))", true}, // "</root>" closes b only
        {"<root><a><b/></a>", "root(a(b))", true},
        {"<root>text", "root", true},
        {"<root><!-- a comment never closed", "root", true},
        {"<<<>>>", "<<", true}, // after the opening '<' everything up to '>' is the name
        {"<a b=c d='e'>", "a[b=e]", true}, // an unquoted value reaches to the next quoted one
        {"<root a=\"1", "", true}, // the unterminated attribute takes the element with it
        {"<root></wrong>", "root", false},
        {"</only-end>", "", false},
        {"<root a=\"&amp\"/>", "root[a=&amp]", false}, // no ';': not an entity
        {"<root><a/></root><!-- cut after the root", "root(a)", false},
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.input);
        const std::string path = write("broken.xml", c.input);
        CaptureStderr();
        // Starts as the opposite of what is expected, so the test notices if readPrefix() does not
        // set it, whether to true or to false.
        bool cut = !c.cut;
        std::unique_ptr<XMLNode> prefix(XMLCut::readPrefix(path, &cut));
        ASSERT_NE(prefix, nullptr);
        EXPECT_EQ(describe(prefix.get()), c.tree);
        EXPECT_EQ(cut, c.cut);
        try
        {
            // The same file goes through the strict constructor, which must throw exactly for the
            // cases marked as cut and otherwise build the same tree as the lenient read.
            XMLNode whole(path);
            EXPECT_FALSE(c.cut) << "a cut document was accepted";
            EXPECT_EQ(describe(&whole), c.tree);
        }
        catch (const XMLCutShort& e)
        {
            EXPECT_TRUE(c.cut) << e.what();
            EXPECT_EQ(std::string(e.what()),
                      "The XML file '" + path + "' ends before its elements are closed (the file is cut short).");
        }
        // Ends the capture so that the next round can start its own. The text is dropped, since
        // this test does not check the warnings.
        GetCapturedStderr();
    }
}

TEST_F(XMLNodeTest, CreateXMLTreeRefusesACutFileWithAnErrorNamingIt)
{
    const std::string path = write("kart.xml", "<kart name=\"Half\"><engine power=\"1\"/><sounds");
    testing::internal::CaptureStdout();
    CaptureStderr();
    std::unique_ptr<XMLNode> refused(file_manager->createXMLTree(path));
    // Both streams are joined, so the check does not depend on which of them the error goes to.
    const std::string said = testing::internal::GetCapturedStdout() + GetCapturedStderr();
    EXPECT_EQ(refused, nullptr);
    EXPECT_NE(said.find("[error"), std::string::npos) << said;
    EXPECT_NE(said.find("'" + path + "' ends before its elements are closed"), std::string::npos) << said;

    // The player's own files ask for what was read before the cut.
    bool cut = false;
    std::unique_ptr<XMLNode> prefix(XMLCut::readPrefix(path, &cut));
    ASSERT_NE(prefix, nullptr);
    EXPECT_TRUE(cut);
    // sounds is included although the file ends inside its tag: what was begun counts as an
    // element. The attributes name and power do not show because describe() prints only a, b and
    // d.
    EXPECT_EQ(describe(prefix.get()), "kart(engine sounds)");
    std::unique_ptr<XMLNode> whole(XMLCut::readPrefix(write("ok.xml", "<ok><a/></ok>"), &cut));
    ASSERT_NE(whole, nullptr);
    EXPECT_FALSE(cut);
    // Set to true first to prove that a missing file resets it: null with false means that nothing
    // could be read, not that the file was cut.
    cut = true;
    EXPECT_EQ(XMLCut::readPrefix(tmp() + "missing.xml", &cut), nullptr);
    EXPECT_FALSE(cut);
}

TEST_F(XMLNodeTest, DeepNestingStopsAtTheLimitWithOneWarning)
{
    const unsigned int levels = 5000;
    std::string xml;
    for (unsigned int i = 0; i < levels; i++)
        xml += "<n>";
    for (unsigned int i = 0; i < levels; i++)
        xml += "</n>";
    // The element after the deep chain shows whether the skipped levels were counted correctly on
    // the way out. With a wrong count it would be lost or land at another level.
    xml = "<top>" + xml + "<after/></top>";

    CaptureStderr();
    auto root = parse(xml);
    const std::string err = GetCapturedStderr();

    // Starts at 1 because the top element counts as a level, so the limit includes the root and
    // not only the elements named n.
    unsigned int depth = 1;
    const XMLNode* node = root.get();
    while (node->getNumNodes() > 0 && node->getNode(0u)->getName() == "n")
    {
        node = node->getNode(0u);
        depth++;
    }
    EXPECT_EQ(depth, XMLNode::MAX_DEPTH);
    EXPECT_EQ(node->getNumNodes(), 0u);
    // Reading goes on after the skipped elements.
    ASSERT_EQ(root->getNumNodes(), 2u);
    EXPECT_EQ(root->getNode(1u)->getName(), "after");
    // The limit is written out in this text, whereas the depth check above uses the constant.
    EXPECT_NE(err.find("nested deeper than 256 levels"), std::string::npos) << err;
    // Searches again from one place behind the first hit, so a second warning would be found. One
    // is enough for thousands of skipped elements.
    EXPECT_EQ(err.find("nested", err.find("nested") + 1), std::string::npos) << "warned more than once";
}

TEST_F(XMLNodeTest, ReaderConstructorReadsOneElementAsUnknownFile)
{
    const std::string path = write("r.xml", "<!-- c --><a x=\"1\"><b/></a><z/>");
    irr::io::IXMLReader* reader = file_manager->createXMLReader(path);
    ASSERT_NE(reader, nullptr);
    XMLNode first(reader);
    // The first constructor skips the comment and reads up to the end tag of a, which leaves the
    // reader right before z. Several elements can thus be taken from one reader in turn.
    XMLNode second(reader);
    reader->drop();
    EXPECT_EQ(first.getName(), "a");
    EXPECT_EQ(first.getNumNodes(), 1u);
    EXPECT_EQ(first.getFilename(), "[unknown]");
    EXPECT_EQ(first.getNode(0u)->getFilename(), "[unknown]");
    EXPECT_EQ(second.getName(), "z");
}

// ---- encodings ------------------------------------------------------------------------------

TEST_F(XMLNodeTest, Utf8FileReadsAsBytes)
{
    // The engine widens each byte on its own (without its sign), with or without the mark.
    for (const std::string mark : {"\xEF\xBB\xBF", ""})
    {
        auto root = parse(mark + "<e name=\"\xC3\xA4\"/>");
        EXPECT_EQ(root->getName(), "e");
        std::string narrow;
        irr::core::stringw wide;
        ASSERT_EQ(root->get("name", &narrow), 1);
        ASSERT_EQ(root->get("name", &wide), 1);
        EXPECT_EQ(narrow, "\xC3\xA4");
        ASSERT_EQ(wide.size(), 2u);
        // A byte widened with its sign would give a negative number here instead of 0xC3.
        EXPECT_EQ((int)wide[0], 0xC3);
        EXPECT_EQ((int)wide[1], 0xA4);
    }
}

TEST_F(XMLNodeTest, Utf32FileReadsCharacterForCharacter)
{
    auto root = parse(utf32(U"<e name=\"\u00E4\u0101\U0001F600\"/>"));
    EXPECT_EQ(root->getName(), "e");
    irr::core::stringw wide;
    std::string narrow;
    ASSERT_EQ(root->get("name", &wide), 1);
    ASSERT_EQ(wide.size(), 3u);
    EXPECT_EQ(wide[0], (wchar_t)0xE4);
    EXPECT_EQ(wide[1], (wchar_t)0x101);
    // Needs a wchar_t of 32 bits, as on Linux; in 16 bits this character would not fit into one
    // element.
    EXPECT_EQ(wide[2], (wchar_t)0x1F600);
    root->get("name", &narrow);
    // The literal ends at its zero byte as well, so the comparison is with the two bytes E4 and
    // 01.
    EXPECT_EQ(narrow, "\xE4\x01\x00"); // low bytes; U+1F600 ends in a zero byte, which ends the text
}

TEST_F(XMLNodeTest, Utf16FileWithByteOrderMarkReads)
{
    const std::u16string text = u"<e name=\"\u00E4x\"><f/></e>";
    std::string le = "\xFF\xFE", be = "\xFE\xFF";
    for (char16_t c : text)
    {
        // Both files get the same units with their bytes swapped: U+00E4 is stored as E4 00 in the
        // first and as 00 E4 in the second, each matching its mark.
        le.push_back((char)(c & 0xFF));
        le.push_back((char)(c >> 8));
        be.push_back((char)(c >> 8));
        be.push_back((char)(c & 0xFF));
    }
    for (const std::string& bytes : {le, be})
    {
        auto root = parse(bytes);
        EXPECT_EQ(root->getName(), "e");
        EXPECT_EQ(root->getNumNodes(), 1u);
        irr::core::stringw wide;
        ASSERT_EQ(root->get("name", &wide), 1);
        EXPECT_TRUE(wide == L"\u00E4x");
    }
}

TEST_F(XMLNodeTest, WriterOutputReadsBackIdentically)
{
    // Holds the characters that escape() has to protect and letters that need one, two and more
    // than two bytes, so a loss in escaping, writing or reading breaks the comparison.
    const irr::core::stringw name = L"A&B <\"q\"> \u00E4\u20AC\U0001F600";
    const std::string path = tmp() + "written.xml";
    {
        XMLWriter out(path.c_str());
        out << L"<?xml version=\"1.0\"?>\n<players>\n  <player name=\"" << XMLWriter::escape(name)
            << L"\" id=\"7\"/>\n</players>\n";
        // Has to succeed before the file is opened again; otherwise the read could meet an
        // incomplete document.
        ASSERT_TRUE(out.close());
    }
    XMLNode root(path);
    EXPECT_EQ(root.getName(), "players");
    ASSERT_EQ(root.getNumNodes(), 1u);
    irr::core::stringw read;
    ASSERT_EQ(root.getNode(0u)->get("name", &read), 1);
    EXPECT_TRUE(read == name) << irr::core::stringc(read).c_str();
    int id = 0;
    root.getNode(0u)->get("id", &id);
    EXPECT_EQ(id, 7);
}

// ---- typed reads ----------------------------------------------------------------------------

TEST_F(XMLNodeTest, MissingAttributeLeavesEveryTypeUntouchedSilently)
{
    auto root = parse("<e other=\"1\"/>");
    CaptureStderr();
    std::string s = "s";
    irr::core::stringw w = L"w";
    bool b = true;
    int i = 3;
    unsigned int u = 4;
    long long ll = 5;
    float f = 6;
    irr::core::vector2df v2(1, 2);
    irr::core::vector3df v3(1, 2, 3);
    Vec3 vec(1, 2, 3, 4);
    irr::video::SColor color(1, 2, 3, 4);
    irr::video::SColorf colorf(0.1f, 0.2f, 0.3f, 0.4f);
    std::vector<std::string> vs{"a"};
    std::vector<float> vf{1};
    std::vector<int> vi{1};
    InterpolationArray ia;
    // One sum covers all the reads. The results seen in these tests are counts, flags or 0, never
    // negative, so a single read that found something would make it differ from 0.
    EXPECT_EQ(root->get("v", &s) + root->get("v", &w) + root->get("v", &b) + root->get("v", &i) +
                  root->get("v", &u) + root->get("v", &ll) + root->get("v", &f) + root->get("v", &v2) +
                  root->get("v", &v3) + root->get("v", &vec) + root->get("v", &color) +
                  root->get("v", &colorf) + root->get("v", &vs) + root->get("v", &vf) + root->get("v", &vi) +
                  root->get("v", &ia) + root->getXYZ(&v3) + root->getHPR(&vec) + root->get(&v3),
              0);
    EXPECT_EQ(GetCapturedStderr(), "");
    EXPECT_EQ(s, "s");
    EXPECT_TRUE(w == L"w");
    EXPECT_TRUE(b);
    EXPECT_EQ(i, 3);
    EXPECT_EQ(u, 4u);
    EXPECT_EQ(ll, 5);
    EXPECT_EQ(f, 6);
    EXPECT_EQ(v2, irr::core::vector2df(1, 2));
    EXPECT_EQ(v3, irr::core::vector3df(1, 2, 3));
    EXPECT_TRUE(sameXYZ(vec, 1, 2, 3));
    EXPECT_EQ(color.color, irr::video::SColor(1, 2, 3, 4).color);
    EXPECT_EQ(colorf.a, 0.4f);
    // The lists keep their old entry here. An attribute that is present but empty clears them
    // instead, as ListReads shows.
    EXPECT_EQ(vs.size(), 1u);
    EXPECT_EQ(vf.size(), 1u);
    EXPECT_EQ(vi.size(), 1u);
    EXPECT_EQ(ia.size(), 0u);
    // Lookup is case-sensitive.
    EXPECT_EQ(root->get("OTHER", &i), 0);
}

TEST_F(XMLNodeTest, IntReads)
{
    // Blanks before the number and a sign are accepted, but anything behind it makes the read
    // fail. The digits up to that point are still stored: "0x10" gives 0 and "1.5" gives 1, each
    // with result 0 and a warning.
    checkNumbers<int>({{"42", 1, 42, false},
                       {"  42", 1, 42, false},
                       {"-5", 1, -5, false},
                       {"+5", 1, 5, false},
                       {"2147483647", 1, 2147483647, false},
                       {"42 ", 0, 42, true}, // the leading number is kept
                       {"12abc", 0, 12, true},
                       {"0x10", 0, 0, true},
                       {"1.5", 0, 1, true},
                       {"", 0, 7, true}, // no number: the preset stays
                       {"abc", 0, 7, true},
                       {" ", 0, 7, true},
                       {"99999999999", 0, 7, true}, // out of range: a failed read, not INT_MAX
                       {"-99999999999", 0, 7, true}},
                      "int");
}

TEST_F(XMLNodeTest, UnsignedReads)
{
    // 4294967295 is the largest 32-bit value; one more is out of range and leaves the preset.
    checkNumbers<unsigned int>({{"42", 1, 42u, false},
                                {"4294967295", 1, 4294967295u, false},
                                {"4294967296", 0, 7u, true},
                                {"-1", 0, 7u, true}, // never wrapped round to the largest value
                                {"abc", 0, 7u, true},
                                {"3 ", 0, 3u, true}},
                               "uint");
}

TEST_F(XMLNodeTest, LongLongReads)
{
    // The two long numbers are the smallest possible value, which is accepted, and one more than
    // the largest, which is not. The warning says "int" for this type too.
    checkNumbers<long long>({{"99999999999", 1, 99999999999LL, false},
                             {"-9223372036854775808", 1, INT64_MIN, false},
                             {"9223372036854775808", 0, 7, true},
                             {"x", 0, 7, true}},
                            "int");
}

TEST_F(XMLNodeTest, FloatReads)
{
    // 1e39 is beyond the largest float, about 3.4e38, and counts as a failed read instead of
    // becoming infinity. In "1,5" the number ends at the comma, so 1 is stored.
    checkNumbers<float>({{"1.5", 1, 1.5f, false},
                         {"-0.25", 1, -0.25f, false},
                         {"1e3", 1, 1000.0f, false},
                         {" 2", 1, 2.0f, false},
                         {"3", 1, 3.0f, false},
                         {"1.5 ", 0, 1.5f, true},
                         {"1,5", 0, 1.0f, true}, // classic conventions whatever the locale
                         {"", 0, 7.0f, true},
                         {"abc", 0, 7.0f, true},
                         {"1e39", 0, 7.0f, true}},
                        "float");
}

TEST_F(XMLNodeTest, BoolReads)
{
    // Only the spellings listed as true count, in upper or lower case. Everything else is false,
    // including "10", "on" and " true", whose leading blank is not skipped as it is for numbers.
    const std::vector<std::pair<const char*, bool>> cases = {
        {"true", true}, {"Yes", true},    {"t", true},      {"1", true},   {"#t", true}, {"#T", true},
        {"y", true},    {"TRUE", true},   {"false", false}, {"no", false}, {"0", false}, {"10", false},
        {"", false},    {" true", false}, {"#f", false},    {"on", false}};
    for (const auto& [text, expected] : cases)
    {
        SCOPED_TRACE(text);
        // Set to the opposite of the expected value, so the read must really store something. The
        // result is 1 even for texts that are no truth value, so a caller cannot detect a typing
        // error by it.
        bool value = !expected;
        EXPECT_EQ(element(text)->get("v", &value), 1);
        EXPECT_EQ(value, expected);
    }
}

TEST_F(XMLNodeTest, StringReads)
{
    auto root = parse("<e v=\"a &amp; b &lt;c&gt; &quot;d&quot;\" empty=\"\"/>");
    std::string s = "preset";
    irr::core::stringw w = L"preset";
    EXPECT_EQ(root->get("v", &s), 1);
    EXPECT_EQ(s, "a & b <c> \"d\"");
    // An empty value counts as present: the result is 1 and the preset is overwritten. Only a
    // missing attribute leaves it.
    EXPECT_EQ(root->get("empty", &w), 1);
    EXPECT_TRUE(w == L"");
}

TEST_F(XMLNodeTest, EntitiesDecodeWithoutLosingCharacters)
{
    struct Case
    {
        const char* text;     // as written between the quotes
        const char* expected; // the value read back
    };
    const std::vector<Case> cases = {
        {"Tom&amp;J", "Tom&J"}, // one character after the last entity
        {"a&lt;b", "a<b"},
        {"a&gt;b", "a>b"},
        {"&quot;x", "\"x"},
        {"&apos;x", "'x"},
        {"&amp;&amp;x", "&&x"},
        {"x&amp;", "x&"},
        {"&amp;", "&"},
        {"Tom&amp;Jo", "Tom&Jo"},
        {"&amp;lt;!", "&lt;!"}, // decoded once, left to right
        // A '&' that starts no known entity stays as it is, with what follows it.
        {"a&b", "a&b"},
        {"&x", "&x"},
        {"&", "&"},
        {"a&amp;b&c", "a&b&c"},
        {"&amp;&x", "&&x"},
        {"&nbsp;x", "&nbsp;x"},
        {"&#38;x", "&#38;x"},
        {"&amp", "&amp"},
        {"&AMP;x", "&AMP;x"},
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.text);
        // Both kinds of quotes enclose the same text. The cases can be used in either because they
        // contain quotes only as entities.
        for (const char quote : {'"', '\''})
        {
            auto root = parse(std::string("<e v=") + quote + c.text + quote + "/>");
            std::string narrow;
            irr::core::stringw wide;
            ASSERT_EQ(root->get("v", &narrow), 1);
            EXPECT_EQ(narrow, c.expected);
            ASSERT_EQ(root->get("v", &wide), 1);
            EXPECT_EQ(irr::core::stringc(wide).c_str(), std::string(c.expected));
        }
    }
}

TEST_F(XMLNodeTest, EntitiesDecodeInUtf16AndUtf32Files)
{
    const std::u32string xml = U"<e v=\"\u00e9&amp;\U0001F600\" w=\"a&lt;b\"/>";
    std::string utf16 = "\xFF\xFE";
    // The copy into a string leaves out the literal's closing zero, which a loop over the literal
    // itself would append to the file. U+20AC replaces U+1F600 because the latter takes two units
    // in UTF-16, and the reader does not join them.
    for (char32_t c : std::u16string(u"<e v=\"\u00e9&amp;\u20AC\" w=\"a&lt;b\"/>"))
    {
        utf16.push_back((char)(c & 0xFF));
        utf16.push_back((char)(c >> 8));
    }
    struct Case
    {
        std::string bytes;
        std::wstring v;
    };
    for (const Case& c : {Case{utf32(xml), L"\u00e9&\U0001F600"}, Case{utf16, L"\u00e9&\u20AC"}})
    {
        auto root = parse(c.bytes);
        irr::core::stringw v, w;
        ASSERT_EQ(root->get("v", &v), 1);
        EXPECT_TRUE(v == c.v.c_str());
        ASSERT_EQ(root->get("w", &w), 1);
        EXPECT_TRUE(w == L"a<b");
    }
}

TEST_F(XMLNodeTest, ColourReads)
{
    struct Case
    {
        const char* text;
        int result;
        irr::u32 argb;
    };
    // An alpha that is neither 0 nor 255 shows whether a read with three numbers keeps it: "1 2 3"
    // turns 80000000 into 80010203.
    const irr::u32 preset = 0x80000000; // alpha 128, black
    // Three or four parts are accepted, any other number leaves the colour alone. In "256 -1 0"
    // the channels become 00, FF and 00; in "10 20 x" the unreadable part counts as 0, which gives
    // 0A, 14 and 00.
    const std::vector<Case> cases = {{"255 0 0", 1, 0x80FF0000},
                                     {"255 0 0 200", 1, 0xC8FF0000},
                                     {"1 2 3", 1, 0x80010203},
                                     {"256 -1 0", 1, 0x8000FF00}, // low 8 bits of each channel
                                     {"10 20 x", 1, 0x800A1400},
                                     {"1 2", 0, preset},
                                     {"1", 0, preset},
                                     {"1 2 3 4 5", 0, preset},
                                     {"", 0, preset}};
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.text);
        irr::video::SColor colour(preset);
        CaptureStderr();
        EXPECT_EQ(element(c.text)->get("v", &colour), c.result);
        // Colour reads are silent even when they refuse a value, so the result is the only sign of
        // it.
        EXPECT_EQ(GetCapturedStderr(), "");
        EXPECT_EQ(colour.color, c.argb);
    }

    irr::video::SColorf colourf(0.5f, 0.5f, 0.5f, 0.5f);
    // The floating-point colour needs exactly its four parts here: three are refused, where SColor
    // would keep its alpha and accept them.
    EXPECT_EQ(element("0.1 0.2 0.3")->get("v", &colourf), 0);
    EXPECT_EQ(colourf.r, 0.5f);
    EXPECT_EQ(element("0.1 2 0.3 0.4")->get("v", &colourf), 1);
    EXPECT_EQ(colourf.r, 0.1f);
    // Values above 1 are stored as written, not limited.
    EXPECT_EQ(colourf.g, 2.0f);
    EXPECT_EQ(colourf.a, 0.4f);
}

TEST_F(XMLNodeTest, Vector2Reads)
{
    irr::core::vector2df v(9, 9);
    // An unreadable part becomes 0 and the read still succeeds, in contrast to the three-value
    // reads below, which refuse such a text.
    EXPECT_EQ(element("1.5 x")->get("v", &v), 1);
    EXPECT_EQ(v, irr::core::vector2df(1.5f, 0));
    EXPECT_EQ(element("1 2 3")->get("v", &v), 0);
    // Still the vector from the read before: a wrong number of parts changes nothing.
    EXPECT_EQ(v, irr::core::vector2df(1.5f, 0));
}

TEST_F(XMLNodeTest, ThreeValueReads)
{
    struct Case
    {
        const char* text;
        bool accepted;
    };
    // Each blank separates two parts, while one at the end adds none. So "1 2 3 " is accepted, but
    // " 1 2 3" and "1  2 3" contain an empty fourth part and are refused.
    const std::vector<Case> cases = {{"1 2 3", true},   {"1 2 3 ", true},  {" 1 2 3", false},
                                     {"1  2 3", false}, {"1 2", false},    {"1 2 3 4", false},
                                     {"1 x 3", false},  {"1 2 3a", false}, {"", false}};
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.text);
        auto node = element(c.text);
        Vec3 vec(9, 9, 9, 5);
        irr::core::vector3df v3(9, 9, 9);
        CaptureStderr();
        EXPECT_EQ(node->get("v", &vec), c.accepted ? 1 : 0);
        EXPECT_EQ(node->get("v", &v3), c.accepted ? 1 : 0);
        const std::string err = GetCapturedStderr();
        if (c.accepted)
        {
            EXPECT_TRUE(sameXYZ(vec, 1, 2, 3));
            EXPECT_EQ(vec.getW(), 5) << "the spare component is kept";
            EXPECT_EQ(v3, irr::core::vector3df(1, 2, 3));
            EXPECT_EQ(err, "");
        }
        else
        {
            // All or nothing: even in "1 x 3", where the first number is readable, no component
            // changes.
            EXPECT_TRUE(sameXYZ(vec, 9, 9, 9));
            EXPECT_EQ(v3, irr::core::vector3df(9, 9, 9));
            const std::string warning =
                std::string("[XMLNode] WARNING: Expected 3 floating-point values, but found '") + c.text +
                "' in file " + node->getFilename() + "\n";
            // Twice, because both vector types were read from the same attribute and each read
            // warns once.
            EXPECT_EQ(err, warning + warning);
        }
    }
}

TEST_F(XMLNodeTest, ListReads)
{
    std::vector<std::string> strings{"old"};
    // The result is the number of parts, and the old content is replaced. The double blank gives
    // an empty entry, the blank at the end none.
    EXPECT_EQ(element("a b  c ")->get("v", &strings), 4);
    EXPECT_EQ(strings, (std::vector<std::string>{"a", "b", "", "c"}));
    // 0 also stands for a missing attribute and, in number lists, for a bad entry. The result
    // alone does not tell these apart.
    EXPECT_EQ(element("")->get("v", &strings), 0);
    EXPECT_TRUE(strings.empty());

    std::vector<float> floats{9};
    EXPECT_EQ(element("1 2.5 -3")->get("v", &floats), 3);
    EXPECT_EQ(floats, (std::vector<float>{1, 2.5f, -3}));

    auto bad = element("1 2 x 4");
    CaptureStderr();
    EXPECT_EQ(bad->get("v", &floats), 0);
    EXPECT_EQ(GetCapturedStderr(),
              "[XMLNode] WARNING: Expected float but found 'x' for attribute 'v' of node 'e' in file " +
                  bad->getFilename() + "\n");
    // Reading stops at the bad entry: 1 and 2 remain and the 4 is never reached. A caller that
    // ignores the result 0 works with a shortened list.
    EXPECT_EQ(floats, (std::vector<float>{1, 2}));

    std::vector<int> ints{9};
    EXPECT_EQ(element("4 5")->get("v", &ints), 2);
    EXPECT_EQ(ints, (std::vector<int>{4, 5}));
    CaptureStderr();
    EXPECT_EQ(element("4 5.5")->get("v", &ints), 0);
    // Unlike the warning for float lists, this one does not name the file.
    EXPECT_EQ(GetCapturedStderr(),
              "[XMLNode] WARNING: Expected int but found '5.5' for attribute 'v' of node 'e'\n");
    EXPECT_EQ(ints, (std::vector<int>{4}));
    EXPECT_EQ(element("")->get("v", &ints), 0);
    EXPECT_TRUE(ints.empty());
}

TEST_F(XMLNodeTest, InterpolationReads)
{
    InterpolationArray a;
    EXPECT_EQ(element("0:1 10:2")->get("v", &a), 1);
    ASSERT_EQ(a.size(), 2u);
    EXPECT_FLOAT_EQ(a.get(5), 1.5f); // slope 0.1
    // Beyond the last point its y value is kept; the line is not continued.
    EXPECT_FLOAT_EQ(a.get(20), 2.0f);

    InterpolationArray equal_x;
    // Equal x values are allowed and both points are kept; only a decreasing x is refused.
    EXPECT_EQ(element("0:1 0:3")->get("v", &equal_x), 1);
    EXPECT_EQ(equal_x.size(), 2u);

    InterpolationArray lenient;
    // Text behind a number is ignored here without a warning or an exception, while the plain
    // float read rejects it.
    EXPECT_EQ(element("0:1.5abc")->get("v", &lenient), 1);
    ASSERT_EQ(lenient.size(), 1u);
    EXPECT_EQ(lenient.getY(0), 1.5f);

    InterpolationArray empty;
    // An empty value succeeds without adding a point, so a result of 1 does not mean that the
    // array can be evaluated.
    EXPECT_EQ(element("")->get("v", &empty), 1);
    EXPECT_EQ(empty.size(), 0u);

    // Appends to what the array already holds.
    EXPECT_EQ(element("20:4")->get("v", &a), 1);
    EXPECT_EQ(a.size(), 3u);
}

TEST_F(XMLNodeTest, BadInterpolationPairsThrow)
{
    struct Case
    {
        const char* text;
        const char* message;
    };
    // In "0:1  2:3" the double blank creates an empty pair. In the last case the step from 2 to 2
    // passes and only the one from 2 to 1 fails. The message for a bad y quotes just the part
    // behind the colon.
    const std::vector<Case> cases = {
        {"0:1  2:3", "Incorrect interpolation pair '' in 'v'. Must be x:y."},
        {"0:1 2", "Incorrect interpolation pair '2' in 'v'. Must be x:y."},
        {"0:1:2", "Incorrect interpolation pair '0:1:2' in 'v'. Must be x:y."},
        {"a:1", "Incorrect x in pair 'a:1' of 'v'."},
        {"1:b", "Incorrect y in pair 'b' in 'v'."},
        {"5:1 3:2", "Incorrect interpolation pair '3:2' in 'v': the x values must not decrease."},
        {"0:1 2:2 2:3 1:0", "Incorrect interpolation pair '1:0' in 'v': the x values must not decrease."},
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.text);
        // A new array for each case, because reads append and points from an earlier text would
        // otherwise remain.
        InterpolationArray a;
        try
        {
            element(c.text)->get("v", &a);
            // Records the failure without leaving the loop, so the remaining cases still run.
            ADD_FAILURE() << "no exception";
        }
        catch (const std::runtime_error& e)
        {
            EXPECT_EQ(std::string(e.what()), c.message);
        }
    }
}

TEST_F(XMLNodeTest, NamedAttributeGroups)
{
    auto node = parse("<e x=\"1\" h=\"2\" r=\"3\" y=\"bad\"/>");
    irr::core::vector3df v(7, 8, 9);
    CaptureStderr();
    // The result is a set of bits, 1 for X, 2 for Y and 4 for Z. h gives X and r gives Z, so 1 + 4
    // = 5; the unreadable y sets no bit and leaves the 8.
    EXPECT_EQ(node->get(&v), 5);
    EXPECT_NE(GetCapturedStderr().find("Expected float but found 'bad' for attribute 'y'"),
              std::string::npos);
    // X is 2, taken from h, although the element also has x = 1: in this combined read h wins over
    // x.
    EXPECT_EQ(v, irr::core::vector3df(2, 8, 3));

    irr::core::vector3df xyz(7, 8, 9);
    CaptureStderr();
    // Reads only x, y and z. x sets bit 1, y is unreadable and z is missing, so Y and Z keep their
    // presets.
    EXPECT_EQ(node->getXYZ(&xyz), 1);
    GetCapturedStderr();
    EXPECT_EQ(xyz, irr::core::vector3df(1, 8, 9));

    Vec3 hpr(7, 8, 9, 4);
    // Takes h and r but neither x nor y: Y keeps its 8 and the fourth component its 4.
    EXPECT_EQ(node->getHPR(&hpr), 5);
    EXPECT_TRUE(sameXYZ(hpr, 2, 8, 3));
    EXPECT_EQ(hpr.getW(), 4);

    Vec3 vxyz(0, 0, 0);
    // y and z give 2 + 4 = 6, and the missing x leaves the 0 it was set to.
    EXPECT_EQ(parse("<e y=\"2\" z=\"3\"/>")->getXYZ(&vxyz), 6);
    EXPECT_TRUE(sameXYZ(vxyz, 0, 2, 3));
}
