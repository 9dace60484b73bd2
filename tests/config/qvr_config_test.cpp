// Tests of the game constants: loading "qvr_config.xml", its mandatory checks, the grand-prix
// points and the kart defaults.
#include "config/qvr_config.hpp"

#include "karts/constants_env.hpp"
#include "karts/controllers/ai_properties.hpp"
#include "karts/kart_properties.hpp"
#include "karts/skidding_properties.hpp"

#include <gtest/gtest.h>

#include <cstdio>
#include <optional>
#include <string>
#include <unistd.h>
#include <vector>

using ConstantsEnv::literal;
using ConstantsEnv::removeElement;
using ConstantsEnv::replaceElement;
using ConstantsEnv::setAttribute;

namespace
{
/** Loads constants with the log (which writes to standard output) sent to standard error, where
 *  death tests look for messages. */
void loadToStderr(const std::string& path)
{
    // Flushing first keeps text that is already buffered from coming out on standard error after
    // the switch. The redirection is not undone, so this function belongs inside EXPECT_EXIT,
    // where it affects just the child process.
    std::fflush(stdout);
    dup2(STDERR_FILENO, STDOUT_FILENO);
    qvr_config->load(path);
}

/** The shipped file with the "karts" and "grand-prix" elements replaced. */
std::string withPoints(const std::string& karts, const std::string& grand_prix)
{
    // `karts` replaces the whole element, so an empty string leaves the file without one.
    // `grand_prix` holds only the range elements, which get their enclosing element here.
    std::string xml = replaceElement(ConstantsEnv::shippedConfig(), "karts", karts);
    return replaceElement(xml, "grand-prix", "<grand-prix>" + grand_prix + "</grand-prix>");
}
} // namespace

class QVRConfigTest : public ConstantsEnv::ManagersTest
{
};

TEST_F(QVRConfigTest, ShippedFileLoadsWithoutAnyWarning)
{
    // Both streams are captured because the log goes to standard output while other complaints may
    // go to standard error. They are read back before any check can leave the test.
    testing::internal::CaptureStdout();
    testing::internal::CaptureStderr();
    loadShipped();
    const std::string out = testing::internal::GetCapturedStdout();
    const std::string err = testing::internal::GetCapturedStderr();
    EXPECT_EQ(std::string::npos, out.find("[warn")) << out;
    EXPECT_EQ(std::string::npos, out.find("[error")) << out;
    EXPECT_EQ("", err);

    // Everything below reads loaded values, so the test stops here if there are none.
    ASSERT_TRUE(qvr_config->hasBeenLoaded());
    // The points table has exactly one entry for each possible kart, the same rule that the
    // failing points cases further down test from the other side.
    EXPECT_EQ(static_cast<size_t>(qvr_config->m_max_karts), qvr_config->m_scores.size());
    EXPECT_EQ(8u, qvr_config->m_switch_items.size());
    EXPECT_NE(nullptr, qvr_config->getTitleMusic());
    // The defaults give every difficulty a complete computer driver.
    const KartProperties* defaults = qvr_config->getDefaultKartProperties();
    for (int d = 0; d < KartProperties::DIFFICULTY_COUNT; d++)
        EXPECT_GT(defaults->getAIProperties(d)->getSpeedCap().size(), 0u);
}

TEST_F(QVRConfigTest, OnlyTheFirstLoadReads)
{
    // The two files differ only in the bomb time, 12 against 34, and have names of their own so
    // that both exist side by side.
    const std::string first = writeConfig(setAttribute(ConstantsEnv::shippedConfig(), "bomb", "time", "12"), "a.xml");
    const std::string second = writeConfig(setAttribute(ConstantsEnv::shippedConfig(), "bomb", "time", "34"), "b.xml");
    qvr_config->load(first);
    qvr_config->load(second);
    qvr_config->load(first);
    EXPECT_FLOAT_EQ(12.0f, qvr_config->m_bomb_time);
}

TEST_F(QVRConfigTest, ReplayPositionThresholdIsStoredSquared)
{
    qvr_config->load(writeConfig(setAttribute(ConstantsEnv::shippedConfig(), "replay", "delta-pos", "0.5")));
    // 0.5 * 0.5 = 0.25. Code that compares against this member therefore needs a squared distance,
    // not a plain one.
    EXPECT_FLOAT_EQ(0.25f, qvr_config->m_replay_delta_pos2);
}

TEST_F(QVRConfigTest, LimitValuesJustAboveUndefinedAreAccepted)
{
    // These are the nearest accepted neighbours of two rows in the mandatory table: -100 for the
    // news count and -99.9 for the time increase count as missing, while -99 and -99.8 are
    // ordinary values.
    std::string xml = setAttribute(ConstantsEnv::shippedConfig(), "news", "max-display", "-99");
    xml = setAttribute(xml, "bomb", "time-increase", "-99.8");
    qvr_config->load(writeConfig(xml));
    EXPECT_EQ(-99, qvr_config->m_max_display_news);
    EXPECT_FLOAT_EQ(-99.8f, qvr_config->m_bomb_time_increase);
}

TEST_F(QVRConfigTest, OnlyTheFirstOfTwoElementsIsRead)
{
    // A second "karts" element asking for 3 karts would break the 10 points ranges.
    std::string xml = replaceElement(ConstantsEnv::shippedConfig(), "karts",
                                     "<karts max-number=\"10\"/><karts max-number=\"3\"/>");
    qvr_config->load(writeConfig(xml));
    EXPECT_EQ(10, qvr_config->m_max_karts);
}

TEST_F(QVRConfigTest, OptionalElementsKeepTheirPresets)
{
    // Unlike the mandatory values, these four elements may be absent: loading carries on, and the
    // members keep what they held before the file was read. The checks below spell out those
    // presets.
    std::string xml = removeElement(ConstantsEnv::shippedConfig(), "powerup");
    xml = removeElement(xml, "networking");
    xml = replaceElement(xml, "ai", "");
    xml = removeElement(xml, "steer");
    qvr_config->load(writeConfig(xml));
    EXPECT_EQ(QVRConfig::POWERUP_MODE_ONLY_IF_SAME, qvr_config->m_powerup_collect_mode);
    EXPECT_TRUE(qvr_config->m_enable_networking);
    EXPECT_FLOAT_EQ(1.0f, qvr_config->m_ai_acceleration);
    EXPECT_FALSE(qvr_config->m_camera_follow_skid);
}

// One form of the "powerup" element with the mode it must lead to and whether the log must
// complain.
struct CollectModeCase
{
    // The complete element, so that a case can also leave out the attribute.
    std::string powerup_element;
    int mode;
    bool warns;
};

// Runs the same test body once for each CollectModeCase, with a new fixture object every time.
class QVRConfigCollectModeTest : public ConstantsEnv::ManagersTest,
                                 public testing::WithParamInterface<CollectModeCase>
{
};

TEST_P(QVRConfigCollectModeTest, ReadsTheModeOrWarns)
{
    const CollectModeCase& c = GetParam();
    testing::internal::CaptureStdout();
    qvr_config->load(writeConfig(replaceElement(ConstantsEnv::shippedConfig(), "powerup", c.powerup_element)));
    const std::string out = testing::internal::GetCapturedStdout();
    EXPECT_EQ(c.mode, qvr_config->m_powerup_collect_mode);
    // Compares two truth values, so the case fails both when an expected warning is absent and
    // when an unexpected one appears.
    EXPECT_EQ(c.warns, out.find("Invalid item mode") != std::string::npos) << out;
}

// The mode names are case-sensitive: "New" is not "new". An unknown name and a missing attribute
// both lead to the only-if-same mode with a warning, and loading still succeeds.
INSTANTIATE_TEST_SUITE_P(
    Modes, QVRConfigCollectModeTest,
    testing::Values(CollectModeCase{"<powerup collect-mode=\"new\"/>", QVRConfig::POWERUP_MODE_NEW, false},
                    CollectModeCase{"<powerup collect-mode=\"same\"/>", QVRConfig::POWERUP_MODE_SAME, false},
                    CollectModeCase{"<powerup collect-mode=\"only-if-same\"/>", QVRConfig::POWERUP_MODE_ONLY_IF_SAME,
                                    false},
                    CollectModeCase{"<powerup collect-mode=\"New\"/>", QVRConfig::POWERUP_MODE_ONLY_IF_SAME, true},
                    CollectModeCase{"<powerup/>", QVRConfig::POWERUP_MODE_ONLY_IF_SAME, true}));

// ---- mandatory values ----

struct MandatoryCase
{
    // Element and attribute to change in the shipped file; the rest of the file stays valid, so
    // the load fails for this one reason.
    std::string element;
    std::string attribute;
    std::optional<std::string> value; // none: the attribute is removed
    // Text expected on standard error. "%f" stands for the path of the file, which is known only
    // once the test has written it.
    std::string message;
};

// GoogleTest finds this overload through the type's namespace and uses it to show the case in its
// output. It has to stay in the same namespace as MandatoryCase.
void PrintTo(const MandatoryCase& c, std::ostream* os)
{
    *os << c.element << " " << c.attribute << "=" << c.value.value_or("(removed)");
}

class QVRConfigMandatoryTest : public ConstantsEnv::ManagersTest,
                               public testing::WithParamInterface<MandatoryCase>
{
};

TEST_P(QVRConfigMandatoryTest, EndsTheProgramNamingTheValue)
{
    const MandatoryCase& c = GetParam();
    const std::string path = writeConfig(setAttribute(ConstantsEnv::shippedConfig(), c.element, c.attribute, c.value));
    std::string message = c.message;
    // Replaces the two characters of the first "%f" by the path. Messages without the mark, such
    // as "No speed cap defined.", are used unchanged.
    const size_t file_mark = message.find("%f");
    if (file_mark != std::string::npos)
        message.replace(file_mark, 2, path);
    // The load runs in a child process, which must exit with code 1, so the test program itself
    // survives. The expected text is a regular expression, hence literal(): the parentheses in
    // "interval(s)" must match as characters.
    EXPECT_EXIT(loadToStderr(path), testing::ExitedWithCode(1), literal(message));
}

// Empty braces remove the attribute; a string replaces its value. Besides missing values, the rows
// cover numbers that count as undefined, lists of the wrong length (7 and 9 switch items where 8
// are needed) and lists in the wrong order (x falling from 10 to 0). The messages are compared
// character by character, so their spacing, as in "'bubblegum  torque'", has to follow what the
// loader prints.
const MandatoryCase kMandatoryCases[] = {
    {"parachute", "friction", {}, "Missing default value for 'parachute-friction' in '%f'."},
    {"parachute", "done-fraction", {}, "Missing default value for 'parachute-done-fraction' in '%f'."},
    {"parachute", "time", {}, "Missing default value for 'parachute-time' in '%f'."},
    {"parachute", "time-other", {}, "Missing default value for 'parachute-time-other' in '%f'."},
    {"bomb", "time", {}, "Missing default value for 'bomb-time' in '%f'."},
    {"bomb", "time-increase", {}, "Missing default value for 'bomb-time-increase' in '%f'."},
    {"bomb", "time-increase", "-99.9", "Missing default value for 'bomb-time-increase' in '%f'."},
    {"anvil", "time", {}, "Missing default value for 'anvil-time' in '%f'."},
    {"anvil", "weight", {}, "Missing default value for 'anvil-weight' in '%f'."},
    {"anvil", "speed-factor", {}, "Missing default value for 'anvil-speed-factor' in '%f'."},
    {"switch", "time", {}, "Missing default value for 'item-switch-time' in '%f'."},
    {"bubblegum", "disappear-counter", {}, "Missing default value for 'bubblegum disappear counter' in '%f'."},
    {"bubblegum", "shield-time", {}, "Missing default value for 'bubblegum shield-time' in '%f'."},
    {"explosion", "impulse-objects", {}, "Missing default value for 'explosion-impulse-objects' in '%f'."},
    {"history", "max-frames", {}, "Missing default value for 'max-history' in '%f'."},
    {"skid-marks", "max-number", {}, "Missing default value for 'max-skidmarks' in '%f'."},
    {"kart-version", "min", {}, "Missing default value for '<kart-version min...>' in '%f'."},
    {"kart-version", "max", {}, "Missing default value for '<kart-version max=...>' in '%f'."},
    {"track-version", "min", {}, "Missing default value for 'min-track-version' in '%f'."},
    {"track-version", "max", {}, "Missing default value for 'max-track-version' in '%f'."},
    {"skid-marks", "fadeout-time", {}, "Missing default value for 'skid-fadeout-time' in '%f'."},
    {"near-ground", "distance", {}, "Missing default value for 'near-ground' in '%f'."},
    {"delay-finish", "time", {}, "Missing default value for 'delay-finish-time' in '%f'."},
    {"credits", "music", {}, "Missing default value for 'music-credit-time' in '%f'."},
    {"follow-the-leader", "time-per-kart", {}, "Missing default value for 'leader time-per-kart' in '%f'."},
    {"startup", "penalty", {}, "Missing default value for 'penalty-time' in '%f'."},
    {"news", "max-display", {}, "Missing default value for 'max-display-news' in '%f'."},
    {"news", "max-display", "-100", "Missing default value for 'max-display-news' in '%f'."},
    {"replay", "delta-angle", {}, "Missing default value for 'replay delta-angle' in '%f'."},
    {"replay", "delta-pos", {}, "Missing default value for 'replay delta-position' in '%f'."},
    {"replay", "delta-t", {}, "Missing default value for 'replay delta-t' in '%f'."},
    {"physics", "smooth-angle-limit", {}, "Missing default value for 'physics smooth-angle-limit' in '%f'."},
    // Without a number of karts the open points range has no end.
    {"karts", "max-number", {}, "from: 3  to: -100  points: 1"},
    // The lists.
    {"follow-the-leader", "intervals", {}, "No follow leader interval(s) defined in qvr_config"},
    {"switch", "items", "1 0 4 4 2 3 6", "Wrong number of item switches defined in qvr_config"},
    {"switch", "items", "1 0 4 4 2 3 6 7 0", "Wrong number of item switches defined in qvr_config"},
    // The kart defaults.
    {"mass", "value", {}, "Missing default value for 'mass' in '%f'."},
    {"nitro", "max", {}, "Missing default value for 'nitro max' in '%f'."},
    {"bubblegum", "torque", {}, "Missing default value for 'bubblegum  torque' in '%f'."},
    {"collision", "bevel-factor", {}, "Missing default value for 'collision bevel-factor' in '%f'."},
    {"explosion", "radius", {}, "Missing default value for 'explosion radius' in '%f'."},
    {"swatter", "distance", {}, "Missing default value for 'swatter distance' in '%f'."},
    {"engine", "power", {}, "Missing default value for 'engine power' in '%f'."},
    {"engine", "max-speed", {}, "Missing default value for 'engine maximum-speed[0]' in '%f'."},
    {"engine", "power", "450 475", "Incorrect engine-power specifications for kart 'NONAME'"},
    {"plunger", "in-face-time", "4 4 4", "Invalid plunger in-face-time specification."},
    {"collision", "impulse-type", {}, "Missing or incorrect value for impulse-type: ''."},
    {"gear", "switch-ratio", {}, "Missing default value for 'gear-switch-ratio' in '%f'."},
    {"gear", "power-increase", "2.2 1.7 1.3 1.1", "in '%f' must be equal."},
    {"startup", "boost", "8", "must be identical."},
    {"turn", "turn-radius", "0:2.0  10:4.5", "Incorrect interpolation pair"},
    {"turn", "time-full-steer", "10:0.2 0:0.1", "the x values must not decrease"},
    {"speed-weighted-objects", "strength-factor", {}, "Missing default value for 'speed-weighted strength-factor'."},
    {"skid", "increase", {}, "Missing default value for 'skid increase'in '%f'."},
    {"skid", "bonus-speed", "4.5", "skid time-till-bonusand bonus-speed\n must have same number of elements"},
    {"skid", "time-till-bonus", "3.0 3.0", "Warning: skid time-till-bonusnot sorted."},
    {"easy", "speed-cap", {}, "No speed cap defined."},
    {"best", "max-start-delay", {}, "Missing default value for 'max-start-delay' in '%f' 'for AI 'best'."},
    {"hard", "nitro-usage", {}, "Incorrect nitro-usage '' in AI 'hard'."},
};

// No name generator is given, so the tests are numbered by their row from 0. Inserting a row
// shifts the numbers of those after it.
INSTANTIATE_TEST_SUITE_P(Values, QVRConfigMandatoryTest, testing::ValuesIn(kMandatoryCases));

TEST_F(QVRConfigTest, MissingOrBrokenFilesEndTheProgram)
{
    const std::string missing = m_tmp.str() + "nowhere.xml";
    // Each of the three loads in this test happens in its own child process. The parent's
    // qvr_config stays unloaded, so the rule that only the first load reads does not get in the
    // way. The "(.|\n)*" lets other text, line breaks included, stand between the two messages but
    // fixes their order.
    EXPECT_EXIT(loadToStderr(missing), testing::ExitedWithCode(1),
                literal("FATAL ERROR while reading '" + missing + "':") + "(.|\n)*" +
                    literal("    Cannot find file " + missing));

    // Well-formed XML with a different root element: the file can be read, but it is not a
    // configuration.
    const std::string foreign = writeConfig("<settings/>", "foreign.xml");
    EXPECT_EXIT(loadToStderr(foreign), testing::ExitedWithCode(1),
                literal("Couldn't load config '" + foreign + "': no config node."));

    // The root is intact here, so loading gets past the previous check and fails at the kart
    // defaults.
    const std::string no_defaults =
        writeConfig(removeElement(ConstantsEnv::shippedConfig(), "general-kart-defaults"), "no_defaults.xml");
    EXPECT_EXIT(loadToStderr(no_defaults), testing::ExitedWithCode(1),
                literal("Couldn't load general-kart-defaults: no node."));
}

// ---- grand-prix points ----

struct PointsCase
{
    // Becomes the last part of the test's name, so it must be unique in the list and consist of
    // letters, digits and underscores.
    const char* name;
    // The whole "karts" element, or empty for a file without one.
    std::string karts;
    // The range elements only; withPoints() puts them into "grand-prix".
    std::string grand_prix;
    std::vector<int> scores; // empty: the load must fail with `message`
    std::string message;
};

void PrintTo(const PointsCase& c, std::ostream* os)
{
    *os << c.name;
}

// Each PointsCase either loads and is compared with its table, or must end the program with its
// message.
class QVRConfigPointsTest : public ConstantsEnv::ManagersTest, public testing::WithParamInterface<PointsCase>
{
};

TEST_P(QVRConfigPointsTest, RangesFollowEachOtherFromTheFirstPosition)
{
    const PointsCase& c = GetParam();
    const std::string path = writeConfig(withPoints(c.karts, c.grand_prix));
    // An empty table can mark the failing cases because it is not a valid result: even zero karts
    // with no ranges is refused.
    if (c.scores.empty())
    {
        EXPECT_EXIT(loadToStderr(path), testing::ExitedWithCode(1), literal(c.message));
        return;
    }
    // Called directly, not through loadToStderr(), since this runs in the test process, whose
    // standard output must stay where it is.
    qvr_config->load(path);
    EXPECT_EQ(c.scores, qvr_config->m_scores);
}

// Ten karts also give a range without "to" its end, which is why several messages below say "to:
// 10".
const std::string kTenKarts = "<karts max-number=\"10\"/>";

// Each range must begin right after the previous one. In the first case 1 to 3 gives three fives
// and the open range from 4 to 10 seven ones, ten entries in all. After a range 1 to 1 the next
// must start at 2, so 3 is a gap; after 1 to 2, starting at 2 overlaps. Zero points are allowed,
// negative ones are not. A range ending at the largest 32-bit int gets the same message as one
// ending at 11.
INSTANTIATE_TEST_SUITE_P(
    Ranges, QVRConfigPointsTest,
    testing::Values(
        PointsCase{"OpenRangeReachesTheLastKart", kTenKarts,
                   "<r from=\"1\" to=\"3\" points=\"5\"/><r from=\"4\" points=\"1\"/>",
                   {5, 5, 5, 1, 1, 1, 1, 1, 1, 1},
                   ""},
        PointsCase{"ChildNamesAreNotExamined", "<karts max-number=\"3\"/>",
                   "<a from=\"1\" to=\"1\" points=\"3\"/><b from=\"2\" to=\"3\" points=\"0\"/>",
                   {3, 0, 0},
                   ""},
        PointsCase{"Gap", kTenKarts, "<r from=\"1\" to=\"1\" points=\"3\"/><r from=\"3\" points=\"1\"/>", {},
                   "from: 3  to: 10  points: 1"},
        PointsCase{"Overlap", kTenKarts, "<r from=\"1\" to=\"2\" points=\"3\"/><r from=\"2\" points=\"1\"/>", {},
                   "from: 2  to: 10  points: 1"},
        PointsCase{"FirstRangeStartsAtTwo", kTenKarts, "<r from=\"2\" points=\"1\"/>", {},
                   "from: 2  to: 10  points: 1"},
        PointsCase{"FromAfterTo", kTenKarts, "<r from=\"1\" to=\"1\" points=\"3\"/><r from=\"3\" to=\"2\" points=\"1\"/>",
                   {}, "from: 3  to: 2  points: 1"},
        PointsCase{"NegativePoints", kTenKarts, "<r from=\"1\" points=\"-1\"/>", {}, "from: 1  to: 10  points: -1"},
        PointsCase{"MissingToWithoutKarts", "", "<r from=\"1\" points=\"1\"/>", {}, "from: 1  to: -100  points: 1"},
        PointsCase{"FewerPositionsThanKarts", kTenKarts, "<r from=\"1\" to=\"5\" points=\"1\"/>", {},
                   "Not or not enough scores defined in qvr_config"},
        PointsCase{"MorePositionsThanKarts", kTenKarts, "<r from=\"1\" to=\"11\" points=\"1\"/>", {},
                   "Not or not enough scores defined in qvr_config"},
        PointsCase{"HugeRange", kTenKarts, "<r from=\"1\" to=\"2147483647\" points=\"1\"/>", {},
                   "Not or not enough scores defined in qvr_config"},
        PointsCase{"NoRanges", kTenKarts, "", {}, "Not or not enough scores defined in qvr_config"},
        PointsCase{"NoRangesAndNoKarts", "<karts max-number=\"0\"/>", "", {},
                   "Not or not enough scores defined in qvr_config"}),
    [](const testing::TestParamInfo<PointsCase>& info) { return std::string(info.param.name); });

// A number of karts and the complete list that getAllScores() must leave behind for it.
struct AllScoresCase
{
    // May be smaller or larger than the four entries of the points table.
    int num_karts;
    std::vector<int> expected;
};

void PrintTo(const AllScoresCase& c, std::ostream* os)
{
    *os << c.num_karts << " karts";
}

class QVRConfigAllScoresTest : public ConstantsEnv::ManagersTest, public testing::WithParamInterface<AllScoresCase>
{
};

TEST_P(QVRConfigAllScoresTest, AddsTheStepsOfTheBetterPositions)
{
    // Steps 3, 2, 1, 1 for four karts.
    qvr_config->load(writeConfig(withPoints("<karts max-number=\"4\"/>",
                                            "<r from=\"1\" to=\"1\" points=\"3\"/><r from=\"2\" to=\"2\" "
                                            "points=\"2\"/><r from=\"3\" points=\"1\"/>")));
    ASSERT_EQ((std::vector<int>{3, 2, 1, 1}), qvr_config->m_scores);
    // Starts with a foreign value to show what happens to old content: it is replaced, except for
    // zero karts, where the list stays {42}.
    std::vector<int> scores = {42};
    // The totals build up from the last kart. With four karts the last has 1, the third 1 + 1 = 2,
    // the second 2 + 2 = 4 and the first 4 + 3 = 7. With two karts the last again has 1, not its
    // own step of 2, and the first 1 + 3 = 4.
    qvr_config->getAllScores(&scores, GetParam().num_karts);
    EXPECT_EQ(GetParam().expected, scores);
}

INSTANTIATE_TEST_SUITE_P(Karts, QVRConfigAllScoresTest,
                         testing::Values(AllScoresCase{0, {42}}, AllScoresCase{1, {1}}, AllScoresCase{2, {4, 1}},
                                         AllScoresCase{4, {7, 4, 2, 1}},
                                         // Positions beyond the table get nothing.
                                         AllScoresCase{6, {7, 4, 2, 1, 0, 0}}));

TEST_F(QVRConfigTest, DefaultsWithoutSkidBonusLevelsOnlyLogAnError)
{
    std::string xml = ConstantsEnv::shippedConfig();
    // All four lists go together because their lengths must agree: shortening just one ends the
    // program, as the "skid" rows of the mandatory table show. With none of them there are zero
    // bonus levels, which is consistent.
    for (const char* list : {"time-till-bonus", "bonus-speed", "bonus-time", "bonus-force"})
        xml = setAttribute(xml, "skid", list, std::nullopt);
    testing::internal::CaptureStdout();
    qvr_config->load(writeConfig(xml));
    const std::string out = testing::internal::GetCapturedStdout();
    // The message is looked for in the captured standard output, and the load returns normally, so
    // no child process is needed.
    EXPECT_NE(std::string::npos, out.find("Warning: no skid time declared,can be ignored.")) << out;
    EXPECT_TRUE(qvr_config->getDefaultKartProperties()->getSkiddingProperties()->getSkidTimeTillBonus().empty());
}

TEST_F(QVRConfigTest, ShippedValuesAreConsistent)
{
    // The checks below compare shipped values with each other or with natural limits, so the
    // numbers can be tuned freely as long as these relations hold.
    loadShipped();
    const QVRConfig& c = *qvr_config;
    EXPECT_LE(c.m_min_kart_version, c.m_max_kart_version);
    EXPECT_LE(c.m_min_track_version, c.m_max_track_version);
    EXPECT_GT(c.m_anvil_speed_factor, 0.0f);
    EXPECT_LE(c.m_anvil_speed_factor, 1.0f);
    EXPECT_GT(c.m_parachute_done_fraction, 0.0f);
    EXPECT_LT(c.m_parachute_done_fraction, 1.0f);
    for (float interval : c.m_leader_intervals)
        EXPECT_GT(interval, 0.0f);
    // Valid kinds run from 0 to 7, the same range as the indexes of the eight-entry list.
    for (int kind : c.m_switch_items)
        EXPECT_TRUE(kind >= 0 && kind < 8) << kind;
    // Every better position earns at least as many points as the one behind it.
    std::vector<int> scores;
    // Asking for the maximum number of karts covers the table exactly, so no zeros are appended
    // for positions beyond it.
    c.getAllScores(&scores, c.m_max_karts);
    for (size_t i = 1; i < scores.size(); i++)
        EXPECT_GE(scores[i - 1], scores[i]);

    const KartProperties& k = *c.getDefaultKartProperties();
    // Starts at 1 because each difficulty is compared with the one below it. Equal values pass.
    for (int d = 1; d < KartProperties::DIFFICULTY_COUNT; d++)
    {
        // Harder difficulties are never slower or weaker.
        EXPECT_GE(k.getMaxSpeed()[d], k.getMaxSpeed()[d - 1]);
        EXPECT_GE(k.getMaxPower()[d], k.getMaxPower()[d - 1]);
    }
    const std::vector<float>& gears = k.getGearSwitchRatio();
    // Switch ratios must rise strictly; two equal neighbours fail.
    for (size_t i = 1; i < gears.size(); i++)
        EXPECT_LT(gears[i - 1], gears[i]);
    EXPECT_GE(gears.back(), 1.0f) << "the last gear must reach the maximum speed";
    for (size_t i = 1; i < k.getStartupTimes().size(); i++)
        EXPECT_LT(k.getStartupTimes()[i - 1], k.getStartupTimes()[i]);
    // Together these two lines mean that a small container gives less than a big one, and a big
    // one still fits into an empty tank.
    EXPECT_LT(k.getNitroSmallContainer(), k.getNitroBigContainer());
    EXPECT_LE(k.getNitroBigContainer(), k.getNitroMax());
    EXPECT_GT(k.getWheelRadius(), 0.0f);
    EXPECT_GT(k.getMass(), 0.0f);
    // The steering curves need at least one point each to have a value at all.
    EXPECT_GT(k.getTurnRadius().size(), 0u);
    EXPECT_GT(k.getTimeFullSteer().size(), 0u);
    const SkiddingProperties& skid = *k.getSkiddingProperties();
    EXPECT_LE(skid.getSkidReduceTurnMin(), skid.getSkidReduceTurnMax());

    for (int d = 0; d < KartProperties::DIFFICULTY_COUNT; d++)
    {
        const AIProperties& ai = *k.getAIProperties(d);
        // Adds the driver's identifier to each failure in this round, as the same checks run for
        // every difficulty.
        SCOPED_TRACE(ai.getIdent());
        EXPECT_LE(ai.getMinStartDelay(), ai.getMaxStartDelay());
        EXPECT_GE(ai.getFalseStartProbability(), 0.0f);
        EXPECT_LE(ai.getFalseStartProbability(), 1.0f);
        // Holds addresses, not copies, so it relies on the getters returning references into `ai`.
        for (const InterpolationArray* a : {&ai.getSpeedCap(), &ai.getSkiddingProbability(), &ai.getCollectItemProbability()})
        {
            for (unsigned int i = 0; i < a->size(); i++)
            {
                // The y values are shares of a whole, so both 0 and 1 are allowed. Only y is
                // checked here, not the x positions of the points.
                EXPECT_GE(a->getY(i), 0.0f);
                EXPECT_LE(a->getY(i), 1.0f);
            }
        }
    }
}
