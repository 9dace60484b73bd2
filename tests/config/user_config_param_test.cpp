// Tests of the typed user settings: their text in the settings file and how they read it back.
#include "config_test_fixture.hpp"

#include <cmath>
#include <type_traits>

namespace
{
// The class adds nothing to ConfigTestBase, which supplies m_tmp. Each case builds its own
// settings on the stack, so a value changed in one case cannot reach the next.
// CatalogueStartsWithDefaults is the exception: it reads the static members of UserConfigParams.
class UserConfigParamTest : public ConfigTestBase
{
};

TEST_F(UserConfigParamTest, TopLevelSettingsWriteOneElementWithOptionalComment)
{
    // A comment given to a setting outside any group goes on a line of its own above the element,
    // and a blank line closes the entry.
    IntUserConfigParam port(2305, "server_port", "Information about last server used");
    EXPECT_EQ(writeToText([&](XMLWriter& w) { port.write(w); }),
              "    <!-- Information about last server used -->\n"
              "    <server_port value=\"2305\" />\n\n");

    // Without the third argument no comment line is written at all, not even an empty one.
    BoolUserConfigParam crashed(false, "crashed");
    EXPECT_EQ(writeToText([&](XMLWriter& w) { crashed.write(w); }),
              "    <crashed value=\"false\" />\n\n");
}

TEST_F(UserConfigParamTest, ValueTextsOfEveryKind)
{
    // The group is declared before its settings because each of them takes its address on
    // construction.
    GroupUserConfigParam group("G", "g");
    IntUserConfigParam negative(-1, "i", &group);
    IntUserConfigParam zero(0, "z", &group);
    // Floats are written with six decimals. 0.7f is stored as about 0.69999999, which rounds to
    // 0.700000.
    FloatUserConfigParam volume(0.7f, "f", &group);
    FloatUserConfigParam twenty(20.0f, "f2", &group);
    TimeUserConfigParam time(1700000000L, "t", &group);
    TimeUserConfigParam before(-5L, "t2", &group);
    BoolUserConfigParam yes(true, "b", &group);
    StringUserConfigParam empty("", "s", &group);
    // Both characters lie outside ASCII. toString hands them back as they are; any escaping or
    // encoding belongs to writing the file.
    WStringUserConfigParam wide(L"\u00e9\u4e2d", "w", &group);

    EXPECT_EQ(negative.toString(), L"-1");
    EXPECT_EQ(zero.toString(), L"0");
    EXPECT_EQ(volume.toString(), L"0.700000");
    EXPECT_EQ(twenty.toString(), L"20.000000");
    EXPECT_EQ(time.toString(), L"1700000000");
    EXPECT_EQ(before.toString(), L"-5");
    EXPECT_EQ(yes.toString(), L"true");
    EXPECT_EQ(empty.toString(), L"");
    EXPECT_EQ(wide.toString(), irr::core::stringw(L"\u00e9\u4e2d"));
    // A group has no value of its own, so its text is empty even though nine settings belong to
    // it.
    EXPECT_EQ(group.toString(), L"");
}

TEST_F(UserConfigParamTest, GroupWritesCommentBlockAttributesAndChildGroups)
{
    GroupUserConfigParam group("Audio", "Audio Settings");
    BoolUserConfigParam sfx(true, "sfx_on", &group, "Sound on");
    // With no comment, this setting is left out of the comment block but still written as an
    // attribute.
    BoolUserConfigParam quiet(false, "quiet", &group);
    FloatUserConfigParam volume(0.5f, "volume", &group, "Volume");
    // A child group is built with its parent as second argument. Its own comment and those of its
    // settings do not reach the file; only the outer group's block does.
    GroupUserConfigParam child("Kart", &group, "not written");
    StringUserConfigParam ident("pim", "ident", &child, "not written either");
    IntUserConfigParam score(3, "score", &child);

    // Attributes come in order of declaration and before any child group, since XML only allows
    // them inside the start tag. The child ends with "/>", while the outer group gets a separate
    // end tag.
    EXPECT_EQ(writeToText([&](XMLWriter& w) { group.write(w); }),
              "    <!-- Audio Settings\n"
              "             sfx_on : Sound on\n"
              "             volume : Volume -->\n"
              "    <Audio\n"
              "        sfx_on=\"true\"\n"
              "        quiet=\"false\"\n"
              "        volume=\"0.500000\"\n"
              "    >\n"
              "        <Kart\n"
              "            ident=\"pim\"\n"
              "            score=\"3\"\n"
              "        />\n"
              "    </Audio>\n\n");
}

TEST_F(UserConfigParamTest, GroupWithoutAttributeCommentsHasOneLineComment)
{
    GroupUserConfigParam group("Player", "Represents one human player");
    IntUserConfigParam uses(0, "use_frequency", &group);
    // With no attribute comment to list, the block closes on its first line. A top-level group
    // without children still gets ">" and an end tag instead of "/>".
    EXPECT_EQ(writeToText([&](XMLWriter& w) { group.write(w); }),
              "    <!-- Represents one human player -->\n"
              "    <Player\n"
              "        use_frequency=\"0\"\n"
              "    >\n"
              "    </Player>\n\n");
}

TEST_F(UserConfigParamTest, TextValuesEscapeMarkupAndReadBackUnchanged)
{
    GroupUserConfigParam group("P", "p");
    WStringUserConfigParam name(L"a\"b<c&d \u00e9>", "name", &group);
    // The hex escape ends at z, which is no hex digit, so this is the single byte 0xE9. It must
    // come out as the character U+00E9, the same one the wide string above holds.
    StringUserConfigParam narrow("x&\"<>\xe9z", "id", &group);
    const std::string text = writeToText([&](XMLWriter& w) { group.write(w); });
    EXPECT_NE(text.find("name=\"a&quot;b&lt;c&amp;d \u00e9&gt;\""), std::string::npos) << text;
    EXPECT_NE(text.find("id=\"x&amp;&quot;&lt;&gt;\u00e9z\""), std::string::npos) << text;

    // No line here creates out.xml: the test relies on writeToText having left its output under
    // that name in m_tmp.
    const std::string path = (m_tmp.path() / "out.xml").string();
    XMLNode root(path);
    // The expected values are copied before the settings are cleared. Without the clearing, a read
    // that did nothing would pass.
    const irr::core::stringw original_name = name;
    const std::string original_narrow = narrow;
    name = L"";
    narrow = "";
    ASSERT_EQ(root.getName(), "P"); // the group element is the document's root here
    // The attributes sit on the root itself, so they are read from it directly. Searching the
    // children of the root for the group would find nothing.
    name.findYourDataInAnAttributeOf(&root);
    narrow.findYourDataInAnAttributeOf(&root);
    EXPECT_EQ(name.getValue(), original_name);
    EXPECT_EQ(narrow.getValue(), original_narrow);
}

TEST_F(UserConfigParamTest, EveryKindReadsBackWhatItWrote)
{
    GroupUserConfigParam group("All", "every kind");
    IntUserConfigParam i(-42, "i", &group);
    // 4102444800 is above 2147483647, the largest signed 32-bit value, so reading it through an
    // int would not give it back.
    TimeUserConfigParam t(4102444800L, "t", &group); // beyond 32 bits
    BoolUserConfigParam b(true, "b", &group);
    FloatUserConfigParam f(3.1415927f, "f", &group);
    StringUserConfigParam s("jungle", "s", &group);
    WStringUserConfigParam w(L"J\u00fcrgen", "w", &group);

    const std::string path = (m_tmp.path() / "out.xml").string();
    {
        // The inner block makes sure the writer is closed and gone before XMLNode opens the same
        // path. The group is wrapped in a root element because findYourDataInAChildOf looks for it
        // among the children of the node it is given.
        XMLWriter writer(path.c_str());
        writer << L"<root>\n";
        group.write(writer);
        writer << L"</root>\n";
        ASSERT_TRUE(writer.close());
    }
    // Every value is replaced by a different one, so that only a real read can restore it.
    i = 0;
    t = 0L;
    b = false;
    f = 0.0f;
    s = "";
    w = L"";
    XMLNode root(path);
    // One call on the group reads all six settings that belong to it.
    group.findYourDataInAChildOf(&root);
    EXPECT_EQ(int(i), -42);
    EXPECT_EQ(long(t), 4102444800L);
    EXPECT_TRUE(bool(b));
    // The file holds 3.141593, the value cut to six decimals, so the last digits of 3.1415927f are
    // lost and the comparison needs a tolerance.
    EXPECT_NEAR(float(f), 3.141593f, 1e-6f);
    EXPECT_EQ(s.getValue(), "jungle");
    EXPECT_EQ(w.getValue(), irr::core::stringw(L"J\u00fcrgen"));
}

TEST_F(UserConfigParamTest, TopLevelReadTakesFirstElementAndKeepsValueWhenMissing)
{
    // The two n elements hold different values, which shows that the first one wins: 1, not 2 and
    // not the default 7.
    auto root = parse("<r><n value=\"1\"/><n value=\"2\"/><b value=\"true\"/></r>");
    IntUserConfigParam n(7, "n");
    IntUserConfigParam absent(9, "absent");
    BoolUserConfigParam absent_bool(true, "absent_bool");
    // A missing element is silent even for a boolean. A missing boolean attribute does produce a
    // message, as the group test further down shows.
    testing::internal::CaptureStderr();
    n.findYourDataInAChildOf(root.get());
    absent.findYourDataInAChildOf(root.get());
    absent_bool.findYourDataInAChildOf(root.get());
    EXPECT_EQ(testing::internal::GetCapturedStderr(), "");
    EXPECT_EQ(int(n), 1);
    EXPECT_EQ(int(absent), 9);
    EXPECT_TRUE(bool(absent_bool));
}

TEST_F(UserConfigParamTest, BooleanAcceptsOnlyTheExactWords)
{
    struct Case
    {
        // A null here is different from an empty string: "" gives flag="" and null gives an
        // element without the attribute.
        const char* attribute; // null: no attribute at all
        bool start;
        bool expected;
        bool complains;
    };
    // Rejected texts leave the start value alone. "True" starts at false and would turn true if
    // case were ignored; "TRUE", "" and the missing attribute start at true and would turn false
    // if a bad text counted as false.
    const Case cases[] = {
        {"true", false, true, false},  {"false", true, false, false}, {"True", false, false, true},
        {"TRUE", true, true, true},    {"1", false, false, true},     {"yes", false, false, true},
        {"", true, true, true},        {" true", false, false, true}, {nullptr, true, true, true},
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.attribute ? c.attribute : "(missing)");
        const std::string xml =
            c.attribute ? std::string("<G flag=\"") + c.attribute + "\"/>" : std::string("<G/>");
        auto node = parse(xml);
        BoolUserConfigParam flag(c.start, "flag");
        // GetCapturedStderr ends the capture, so each row starts a new one and sees only its own
        // message.
        testing::internal::CaptureStderr();
        flag.findYourDataInAnAttributeOf(node.get());
        const std::string err = testing::internal::GetCapturedStderr();
        EXPECT_EQ(bool(flag), c.expected);
        // The message names the setting but not the text found, so it is the same for a wrong word
        // and for a missing attribute.
        EXPECT_EQ(err, c.complains ? "Unknown value for flag; expected true or false\n" : "");
    }
}

TEST_F(UserConfigParamTest, GroupReadKeepsMissingAttributesAndReportsOnlyBooleans)
{
    auto root = parse("<r><Video width=\"800\"/></r>");
    GroupUserConfigParam video("Video", "v");
    IntUserConfigParam width(1024, "width", &video);
    IntUserConfigParam height(768, "height", &video);
    FloatUserConfigParam gamma(1.5f, "gamma", &video);
    BoolUserConfigParam full(true, "fullscreen", &video);
    testing::internal::CaptureStderr();
    video.findYourDataInAChildOf(root.get());
    // Comparing the whole output shows that height and gamma, which are missing too, stay silent.
    EXPECT_EQ(testing::internal::GetCapturedStderr(),
              "Unknown value for fullscreen; expected true or false\n");
    EXPECT_EQ(int(width), 800);
    EXPECT_EQ(int(height), 768);
    EXPECT_EQ(float(gamma), 1.5f);
    EXPECT_TRUE(bool(full));
}

TEST_F(UserConfigParamTest, AssigningOneSettingToAnotherCopiesOnlyTheValue)
{
    IntUserConfigParam width(1024, "width", "current");
    IntUserConfigParam prev(640, "prev_width", "previous");
    width = 1920;
    // This copies 1920, the current value of width, and not its default of 1024.
    prev = width;
    EXPECT_EQ(int(prev), 1920);
    EXPECT_EQ(prev.getName(), "prev_width");
    EXPECT_EQ(prev.getComment(), "previous");
    EXPECT_EQ(prev.getDefaultValue(), 640);

    // The default is still the 640 given on construction, so neither assignment above has moved
    // it.
    prev.revertToDefaults();
    EXPECT_EQ(int(prev), 640);
    StringUserConfigParam lang("system", "language");
    lang = "fr";
    lang.revertToDefaults();
    EXPECT_EQ(lang.getValue(), "system");
}

/** Assigns `from` to `to` and checks that only the value moved: `to` keeps its name, comment,
 *  default and place in its group, and writes itself under its own name. */
template <typename Param, typename Value>
void expectValueOnlyCopy(Param& to, const Param& from, const Value& to_default,
                         const GroupUserConfigParam& group)
{
    // Both forms of assignment, from a setting and from a plain value, must yield the setting's
    // own type. decltype does not evaluate its operand, so nothing is assigned yet.
    static_assert(std::is_same_v<decltype(to = from), Param&>);
    static_assert(std::is_same_v<decltype(to = from.getValue()), Param&>);
    to = from;
    EXPECT_EQ(to.getValue(), from.getValue());
    EXPECT_EQ(to.getName(), "to");
    EXPECT_EQ(to.getComment(), "to comment");
    EXPECT_EQ(to.getDefaultValue(), to_default);
    EXPECT_EQ(from.getName(), "from");
    // Two entries mean that the assignment did not enter the setting again. The check is fatal
    // because the next line indexes the list, and it requires callers to declare `to` before
    // `from` in a group of their own.
    ASSERT_EQ(group.getAttributes().size(), 2u);
    EXPECT_EQ(group.getAttributes()[0], &to);
    // This leaves `to` at its default, so a caller that still needs the copied value has to assign
    // it again.
    to.revertToDefaults();
    EXPECT_EQ(to.getValue(), to_default);
}

TEST_F(UserConfigParamTest, EveryKindCopiesOnlyTheValue)
{
    {
        // Each kind gets a fresh group, since expectValueOnlyCopy expects exactly two settings in
        // it.
        GroupUserConfigParam group("G");
        IntUserConfigParam to(1024, "to", &group, "to comment");
        IntUserConfigParam from(1920, "from", &group, "from comment");
        expectValueOnlyCopy(to, from, 1024, group);
    }
    {
        GroupUserConfigParam group("G");
        TimeUserConfigParam to(5, "to", &group, "to comment");
        TimeUserConfigParam from(1700000000L, "from", &group, "from comment");
        expectValueOnlyCopy(to, from, 5L, group);
    }
    {
        GroupUserConfigParam group("G");
        BoolUserConfigParam to(false, "to", &group, "to comment");
        BoolUserConfigParam from(true, "from", &group, "from comment");
        expectValueOnlyCopy(to, from, false, group);
    }
    {
        GroupUserConfigParam group("G");
        // 0.5 and 2.25 have exact binary forms, so the float comparisons can be exact.
        FloatUserConfigParam to(0.5f, "to", &group, "to comment");
        FloatUserConfigParam from(2.25f, "from", &group, "from comment");
        expectValueOnlyCopy(to, from, 0.5f, group);
    }
    {
        GroupUserConfigParam group("G");
        StringUserConfigParam to("a", "to", &group, "to comment");
        StringUserConfigParam from("b", "from", &group, "from comment");
        expectValueOnlyCopy(to, from, std::string("a"), group);
    }
    {
        GroupUserConfigParam group("G");
        WStringUserConfigParam to(L"a", "to", &group, "to comment");
        WStringUserConfigParam from(L"\u00e9t\u00e9", "from", &group, "from comment");
        expectValueOnlyCopy(to, from, irr::core::stringw(L"a"), group);
        // expectValueOnlyCopy has reverted the value, so it is copied once more before the text is
        // checked. The text must carry the name "to" with the value of `from`.
        to = from;
        EXPECT_EQ(writeToText([&](XMLWriter& w) { to.writeInner(w, 0); }),
                  "    to=\"\u00e9t\u00e9\"\n");
    }
}

TEST_F(UserConfigParamTest, CatalogueStartsWithDefaults)
{
    // These are static members shared by the whole test program, so the checks of current values
    // hold only while no earlier test leaves them changed.
    EXPECT_TRUE(bool(UserConfigParams::m_sfx));
    EXPECT_TRUE(bool(UserConfigParams::m_music));
    EXPECT_EQ(float(UserConfigParams::m_sfx_volume), 1.0f);
    EXPECT_EQ(float(UserConfigParams::m_music_volume), 0.7f);
    EXPECT_EQ(UserConfigParams::m_sfx.getName(), "sfx_on");
    EXPECT_EQ(UserConfigParams::m_music.getName(), "music_on");
    EXPECT_EQ(UserConfigParams::m_gp_start_order.getName(), "GpStartOrder");
    EXPECT_EQ(UserConfigParams::m_log_errors_to_console.getName(), "log_errors");
    EXPECT_TRUE(bool(UserConfigParams::m_log_errors_to_console));
    EXPECT_EQ(UserConfigParams::m_reverse_look_threshold.getComment(),
              "If the kart is driving backwards faster than this value,\n"
              "switch automatically to reverse camera (set to 0 to disable).");
    // This reads the default rather than the current value, so a port changed elsewhere would not
    // matter.
    EXPECT_EQ(UserConfigParams::m_server_port.getDefaultValue(), 2305);
}
} // namespace
