// Tests of the add-on record: reading server and installed entries, writing and reading back,
// the refused folder names, the version range, the word search and the sort orders.
#include "addons/addon.hpp"

#include "support/driveline_text.hpp"
#include "utils/constants.hpp"

#include <gtest/gtest.h>

#include <algorithm>
#include <sstream>
#include <string>
#include <vector>

namespace
{
// Builds a record from the text of a single XML element. The tag name matters as much as the
// attributes, because it decides the type: the same attributes give "kart" under a kart tag and
// "track" or "arena" under a track tag.
Addon fromXml(const std::string& element)
{
    return Addon(*TestEnv::parseXmlText(element, "addons.xml"));
}
} // namespace

// One element and what the record read from it must report. The text fields are checked for
// refused records too, so a row with valid false still needs its exact id, folder and icon name.
struct RecordCase
{
    const char* xml;
    const char* type;
    const char* id;
    const char* dir;
    const char* icon;
    bool valid;
};

// Empty fixture that only ties RecordCase to the parameterised test below.
class AddonRecord : public ::testing::TestWithParam<RecordCase>
{
};

// Runs once for each row of the table below. Each check prints the row's XML, since the generated
// test name carries just an index.
TEST_P(AddonRecord, ReadsTypeIdFolderAndIconName)
{
    const RecordCase& c = GetParam();
    const Addon a = fromXml(c.xml);
    EXPECT_EQ(c.type, a.getType()) << c.xml;
    EXPECT_EQ(c.id, a.getId()) << c.xml;
    EXPECT_EQ(c.dir, a.getDirectoryName()) << c.xml;
    EXPECT_EQ(c.icon, a.getIconBasename()) << c.xml;
    EXPECT_EQ(c.valid, a.isValid()) << c.xml;
}

// The arena attribute turns a track into an arena but leaves a kart a kart. An explicit id keeps
// its case ("MyKart"), while a folder taken from the name is lower-cased ("Sand" gives "sand").
// GoogleTest numbers the rows by position, so a row inserted in the middle shifts the test names
// after it.
INSTANTIATE_TEST_SUITE_P(
    Cases, AddonRecord,
    ::testing::Values(
        RecordCase{"<track name=\"Sand\" arena=\"1\"/>", "arena", "addon_sand", "sand", "", true},
        RecordCase{"<kart name=\"Sand\" arena=\"1\"/>", "kart", "addon_sand", "sand", "", true},
        // Without "id" the folder is the lower-cased name; a blank in it makes the record unusable.
        RecordCase{"<kart name=\"Big Wheel\"/>", "kart", "addon_big wheel", "big wheel", "", false},
        RecordCase{"<kart name=\"x\" id=\"MyKart\" image=\"http://h/i/pic.JPG\"/>", "kart", "addon_MyKart", "MyKart",
                   "addon_MyKart.jpg", true},
        // The icon file is named after the id whatever the URL or the installed file say.
        RecordCase{"<kart id=\"k\" image=\"http://h/../../config.xml\" icon-name=\"x.png\"/>", "kart", "addon_k", "k",
                   "addon_k.png", true},
        RecordCase{"<kart id=\"k\" icon-name=\"../../../settings.png\"/>", "kart", "addon_k", "k", "addon_k.png", true},
        RecordCase{"<kart id=\"k\"/>", "kart", "addon_k", "k", "", true},
        // Folder names that would leave the add-ons folder are refused.
        RecordCase{"<kart id=\"..\"/>", "kart", "addon_..", "..", "", false},
        RecordCase{"<kart id=\".\"/>", "kart", "addon_.", ".", "", false},
        RecordCase{"<kart id=\"../../config\"/>", "kart", "addon_../../config", "../../config", "", false},
        RecordCase{"<kart id=\"a/b\"/>", "kart", "addon_a/b", "a/b", "", false},
        RecordCase{"<kart id=\"a\\b\"/>", "kart", "addon_a\\b", "a\\b", "", false},
        RecordCase{"<kart id=\"/etc\"/>", "kart", "addon_/etc", "/etc", "", false},
        RecordCase{"<kart name=\"\"/>", "kart", "addon_", "", "", false},
        RecordCase{"<track id=\"ok-name_1.2\"/>", "track", "addon_ok-name_1.2", "ok-name_1.2", "", true}));

TEST(Addon, ReadsEveryServerAttribute)
{
    // Status 129 is 128 + 1, so two status bits are set at once. The date is 2^32 + 1, whose low
    // 32 bits are the 1 expected below.
    const Addon a = fromXml("<kart name=\"Caf&#xE9;\" id=\"cafe\" designer=\"A &#x26; B\" status=\"129\" "
                            "date=\"4294967297\" installed=\"true\" installed-revision=\"2\" revision=\"5\" "
                            "file=\"http://h/f.zip\" description=\"Fast\" image=\"http://h/c.png\" icon-revision=\"4\" "
                            "size=\"1234\" min-include-version=\"0.7\" max-include-version=\"0.8\" rating=\"2.5\"/>");
    EXPECT_EQ(irr::core::stringw(L"Caf\u00e9"), a.getName());
    EXPECT_EQ(irr::core::stringw(L"A & B"), a.getDesigner());
    EXPECT_TRUE(a.testStatus(Addon::STATUS_APPROVED));
    EXPECT_TRUE(a.testStatus(Addon::STATUS_FEATURED));
    EXPECT_FALSE(a.testStatus(Addon::STATUS_ALPHA | Addon::STATUS_BETA));
    EXPECT_EQ(1, a.getDate()); // 64-bit text, 32-bit time value
    EXPECT_TRUE(a.isInstalled());
    EXPECT_EQ(2, a.getInstalledRevision());
    EXPECT_EQ(5, a.getRevision());
    // The server's revision 5 is ahead of the installed revision 2.
    EXPECT_TRUE(a.isUpdateAvailable());
    EXPECT_EQ("http://h/f.zip", a.getZipFileName());
    EXPECT_EQ("http://h/c.png", a.getIconURL());
    EXPECT_EQ(4, a.getIconRevision());
    EXPECT_EQ(1234, a.getSize());
    EXPECT_EQ("0.7", a.getMinIncludeVer());
    EXPECT_FLOAT_EQ(2.5f, a.getRating());
    EXPECT_EQ("tmp/addon_cafe.zip", a.getZipSaveName());
}

TEST(Addon, AWrittenLineReadsBackWithEscapedTexts)
{
    // The designer is a literal closing tag: written unescaped, it would end the element early and
    // the line would not read back.
    Addon a = fromXml("<track name=\"Caf&#xE9; &quot;&lt;x&gt;&quot; &amp; co\" id=\"cafe\" designer=\"&lt;/track&gt;\" "
                      "status=\"3\" date=\"1000\" installed-revision=\"3\" revision=\"7\" size=\"99\" "
                      "image=\"http://h/i.png\" icon-revision=\"6\" installed=\"true\" file=\"f.zip\"/>");
    std::ostringstream out;
    a.writeXML(out);
    const std::string line = out.str();
    // The writer turns quotes, angle brackets, ampersands and non-ASCII letters into upper-case
    // hexadecimal references, whatever form the input used: &quot; comes back as &#x22;. Position
    // 0 also pins the two-space indent.
    EXPECT_EQ(0u, line.find("  <track name=\"Caf&#xE9; &#x22;&#x3C;x&#x3E;&#x22; &#x26; co\" id=\"cafe\""))
        << line;
    EXPECT_EQ('\n', line.back());
    const Addon b = fromXml(line);
    EXPECT_EQ(a.getName(), b.getName());
    EXPECT_EQ(a.getDesigner(), b.getDesigner());
    EXPECT_EQ(a.getId(), b.getId());
    EXPECT_EQ(a.getStatus(), b.getStatus());
    EXPECT_EQ(a.getDate(), b.getDate());
    EXPECT_TRUE(b.isInstalled());
    EXPECT_EQ(3, b.getInstalledRevision());
    EXPECT_EQ(99, b.getSize());
    EXPECT_EQ(6, b.getIconRevision());
    EXPECT_EQ("addon_cafe.png", b.getIconBasename());
    // Revision and download address belong to the server's list and are not written, so revision 7
    // reads back as 0 and "f.zip" as an empty string.
    EXPECT_EQ(0, b.getRevision());
    EXPECT_EQ("", b.getZipFileName());
}

TEST(Addon, CopyInstallDataTakesTheServersDataAndKeepsTheInstallation)
{
    Addon installed = fromXml("<kart name=\"Old\" id=\"k\" installed=\"true\" installed-revision=\"3\" size=\"10\"/>");
    const Addon server = fromXml("<kart name=\"New\" id=\"k\" revision=\"5\" icon-revision=\"1\" file=\"z.zip\" "
                                 "image=\"i.png\" description=\"d\" status=\"1\" size=\"20\"/>");
    installed.copyInstallData(server);
    EXPECT_EQ(5, installed.getRevision());
    // The icon revision follows the server's add-on revision, 5, and not its icon-revision
    // attribute, 1.
    EXPECT_EQ(5, installed.getIconRevision());
    EXPECT_EQ("z.zip", installed.getZipFileName());
    EXPECT_EQ(irr::core::stringw(L"d"), installed.getDescription());
    // Name, installed revision and size keep describing the copy on disk, although the server's
    // entry says "New" and 20.
    EXPECT_EQ(irr::core::stringw(L"Old"), installed.getName());
    EXPECT_EQ(3, installed.getInstalledRevision());
    EXPECT_EQ(10, installed.getSize());
    EXPECT_TRUE(installed.isUpdateAvailable());
}

TEST(Addon, TestIncludedNeedsBothBoundsAroundTheProgramVersion)
{
    // Rows using v follow the program's version; those with literal 0.8.x bounds do not. At 0.8.2,
    // for instance, the range 0.8.0 to 0.8.1 would stop matching and 0.8.2 to 99 would start to.
    // Both bounds are inclusive, as v to v shows, and an empty bound on either side refuses the
    // add-on.
    const std::string v = Constants::GAME_VERSION;
    struct Case
    {
        std::string min, max;
        bool included;
    } cases[] = {{"", "99", false},      {"0.0.1", "", false}, {"0.0.1", "99", true},  {v, v, true},
                 {v, "99", true},        {"0.0.1", v, true},   {"98", "99", false},    {"0.0.0", "0.0.1", false},
                 // The program is 0.8.1: what the add-on server and news files are written for.
                 {"0.8.0", "0.8.1", true}, {"0.8.1", "0.9", true},  {"0.1.0", "0.8.0", false}, {"0.8.2", "99", false}};
    for (const Case& c : cases)
        EXPECT_EQ(c.included, Addon::testIncluded(c.min, c.max)) << c.min << ".." << c.max;
}

TEST(Addon, FilterByWordsMatchesAnyWordWithoutAsciiCase)
{
    // Name, designer and description each supply a matching word. The type does not, so "kart"
    // finds nothing.
    const Addon a = fromXml("<kart id=\"k\" name=\"Red Racer\" designer=\"Jo\" description=\"A FAST &#xC9;clair\"/>");
    struct Case
    {
        // An empty search matches everything, but one of blanks alone matches nothing. "blue fast"
        // matches through its second word. Case folding stops at ASCII, so a small e-acute does
        // not find the capital one.
        const wchar_t* words;
        bool match;
    } cases[] = {{L"", true},          {L"   ", false},   {L"racer", true},         {L"FAST", true},
                 {L"jo", true},        {L"blue fast", true}, {L"blue green", false}, {L"\u00e9clair", false},
                 {L"\u00c9clair", true}, {L"kart", false}};
    for (const Case& c : cases)
        EXPECT_EQ(c.match, a.filterByWords(c.words)) << irr::core::stringc(c.words).c_str();
}

TEST(Addon, SortOrders)
{
    // Ids and dates run in different orders (a 10, c 20, b 30), so sorting by one cannot pass for
    // sorting by the other.
    const std::vector<Addon> records = {fromXml("<kart id=\"b\" status=\"128\" date=\"30\"/>"),
                                        fromXml("<kart id=\"a\" date=\"10\"/>"),
                                        fromXml("<kart id=\"c\" status=\"128\" date=\"20\"/>")};
    // Sorts pointers to the records and returns their one-letter folder names joined, so "bca"
    // reads as b, c, a. The sort order is a static member that the comparison operators depend on,
    // so it must be set before sorting.
    auto order = [&](int sort, bool descending) {
        Addon::m_sort_order = sort;
        std::vector<const Addon*> p;
        for (const Addon& a : records)
            p.push_back(&a);
        // Descending uses the record's own > instead of swapping the operands of <, so both
        // operators are tested.
        std::sort(p.begin(), p.end(), [&](const Addon* x, const Addon* y) { return descending ? *x > *y : *x < *y; });
        std::string ids;
        for (const Addon* a : p)
            ids += a->getDirectoryName();
        return ids;
    };
    EXPECT_EQ("bca", order(Addon::SORT_DEFAULT, false));
    // Not the reverse of "bca": the two records with status 128 stay ahead of a in both
    // directions, and only b and c change places.
    EXPECT_EQ("cba", order(Addon::SORT_DEFAULT, true));
    EXPECT_EQ("abc", order(Addon::SORT_BY_ID, false));
    EXPECT_EQ("cba", order(Addon::SORT_BY_ID, true));
    // Ascending by date means newest first: 30, 20, 10.
    EXPECT_EQ("bca", order(Addon::SORT_BY_DATE, false));
    EXPECT_EQ("acb", order(Addon::SORT_BY_DATE, true));
    // The static order outlives this test, so it is put back for whatever compares records later
    // in the same process.
    Addon::m_sort_order = Addon::SORT_DEFAULT;
}
