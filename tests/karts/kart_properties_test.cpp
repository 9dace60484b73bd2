// Tests of the kart characteristics: reading a kart file over the game's defaults, the
// conversions of the kart file vocabulary and the rejection of broken kart files.
#include "karts/kart_properties.hpp"

#include "config/qvr_config.hpp"
#include "graphics/material_manager.hpp"
#include "io/file_manager.hpp"
#include "karts/constants_env.hpp"
#include "karts/controllers/ai_properties.hpp"
#include "karts/kart_fixture.hpp"
#include "karts/kart_model.hpp"
#include "karts/skidding_properties.hpp"
#include "support/test_env.hpp"

#include <gtest/gtest.h>

#include <cmath>
#include <filesystem>
#include <fstream>
#include <memory>
#include <stdexcept>
#include <string>
#include <tuple>

namespace
{
// Initialised before main() runs, so fixturesDir() has to work without any set-up by a test.
const std::string kFixtures = TestEnv::fixturesDir();
const float kPi = 3.14159265358979f;

/** The smallest kart file the game accepts; `inner` goes inside the root element. */
std::string kartFile(const std::string& inner,
                     const std::string& root_attributes = "version=\"1\" model-file=\"kart.b3d\"")
{
    // A caller that passes its own root attributes replaces both the version and the model file,
    // so it has to repeat them, as the "Quiet" kart further down does.
    return "<?xml version=\"1.0\"?>\n<kart " + root_attributes + ">\n" + inner + "\n</kart>\n";
}
} // namespace

// Gives every test the defaults held by `qvr_config`, a fresh material manager and a temporary
// folder for kart files. The tests build KartProperties from a written file and compare the result
// with `defaults`.
class KartPropertiesTest : public ConstantsEnv::ManagersTest
{
protected:
    void SetUp() override
    {
        ConstantsEnv::ManagersTest::SetUp();
        loadShipped();
        // Taken only after loadShipped(), because the pointer leads to the properties that
        // `qvr_config` holds at this moment.
        defaults = qvr_config->getDefaultKartProperties();
        material_manager = new MaterialManager();
    }

    void TearDown() override
    {
        // Torn down in the reverse order of SetUp(): the material manager goes while the
        // environment of the base class still stands. The global is cleared so that no later test
        // sees a dangling pointer.
        delete material_manager;
        material_manager = nullptr;
        ConstantsEnv::ManagersTest::TearDown();
    }

    /** Writes a kart folder <tmp>/karts/<ident>/ (model, materials, icon) with this kart file and
     *  returns the kart file's path. */
    std::string writeKart(const std::string& ident, const std::string& content)
    {
        // The fixture call also writes a kart.xml of its own, so it has to come first: the second
        // write then replaces that file with `content` and leaves the model, materials and icon in
        // place.
        KartFixture::writeKart(m_tmp.str() + "karts/" + ident, "", "version=\"1\" model-file=\"kart.b3d\"");
        return m_tmp.write("karts/" + ident + "/kart.xml", content);
    }

    /** The fixture kart "zephyr" (a kart file only) in a folder with a 1 x 1 x 2 box model. */
    std::string zephyr()
    {
        std::string xml = TestEnv::readFile(kFixtures + "/karts/zephyr/kart.xml");
        // The six characters replaced are "<kart " with the space, so the new attribute lands in
        // front of the existing ones. If the fixture no longer contained that text, find() would
        // return npos and replace() would throw std::out_of_range.
        xml.replace(xml.find("<kart "), 6, "<kart model-file=\"kart.b3d\" ");
        return writeKart("zephyr", xml);
    }

    // Not owned: the object belongs to `qvr_config`, so TearDown() does not delete it.
    const KartProperties* defaults = nullptr;
};

TEST_F(KartPropertiesTest, KartFileOverridesSomeDefaultsAndKeepsTheRest)
{
    // The literal numbers expected below are those of the zephyr fixture file; a change to that
    // file has to be repeated here.
    KartProperties kart(zephyr());

    EXPECT_EQ("zephyr", kart.getIdent());
    EXPECT_EQ("Zephyr", kart.getName());
    EXPECT_EQ(1, kart.getVersion());
    EXPECT_EQ(m_tmp.str() + "karts/zephyr/", kart.getKartDir());
    EXPECT_EQ(m_tmp.str() + "karts/zephyr/zephyr-icon.png", kart.getIconFile());
    EXPECT_EQ((std::vector<std::string>{"standard", "racers"}), kart.getGroups());

    // Overridden.
    EXPECT_FLOAT_EQ(20.0f, kart.getNitroMax());
    EXPECT_FLOAT_EQ(500.0f, kart.getNitroEngineForce());
    EXPECT_FLOAT_EQ(9.5f, kart.getBrakeFactor());
    EXPECT_EQ(KartProperties::IMPULSE_TO_DRIVELINE, kart.getTerrainImpulseType());
    EXPECT_EQ("engine_large", kart.getEngineSfxType());
    EXPECT_FALSE(kart.getSkiddingProperties()->hasSkidmarks());
    EXPECT_EQ(AIProperties::NITRO_SOME, kart.getAIProperties(2)->getNitroUsage());
    // The turning radii became steering angles: sin(wheel base / radius), not the arc sine.
    ASSERT_EQ(2u, kart.getTurnRadius().size());
    // The second point of the curve has radius 12 at x = 30. Only y is converted and x stays as
    // given: with a wheel base of 1.2, for example, y would become sin(1.2 / 12) = 0.0998.
    EXPECT_FLOAT_EQ(30.0f, kart.getTurnRadius().getX(1));
    // With a wheel base of zero both sides of the next checks would be sin(0) = 0, and they would
    // pass whatever the radius.
    ASSERT_GT(kart.getWheelBase(), 0.0f);
    EXPECT_FLOAT_EQ(std::sin(kart.getWheelBase() / 12.0f), kart.getTurnRadius().getY(1));
    // Looking the curve up at x = 0 gives the angle made from a radius of 3, the sharpest turn
    // checked here.
    EXPECT_FLOAT_EQ(std::sin(kart.getWheelBase() / 3.0f), kart.getMaxSteerAngle(0.0f));

    // From the defaults, including the parts of an element the kart file only partly gives.
    EXPECT_FLOAT_EQ(defaults->getMass(), kart.getMass());
    // Nitro max was overridden above while the consumption is inherited, so the merge works value
    // by value and not by whole groups.
    EXPECT_FLOAT_EQ(defaults->getNitroConsumption(), kart.getNitroConsumption());
    EXPECT_EQ(defaults->getMaxPower(), kart.getMaxPower());
    EXPECT_EQ(defaults->getMaxSpeed(), kart.getMaxSpeed());
    EXPECT_EQ(defaults->getGearSwitchRatio(), kart.getGearSwitchRatio());
    EXPECT_FLOAT_EQ(defaults->getSkiddingProperties()->getSkidMax(),
                    kart.getSkiddingProperties()->getSkidMax());
    EXPECT_EQ(defaults->getSkiddingProperties()->getSkidBonusSpeed(),
              kart.getSkiddingProperties()->getSkidBonusSpeed());
    // Compares only the number of points in the speed cap curve, not their values.
    EXPECT_EQ(defaults->getAIProperties(2)->getSpeedCap().size(),
              kart.getAIProperties(2)->getSpeedCap().size());
    EXPECT_EQ(defaults->getAIProperties(3)->getNitroUsage(), kart.getAIProperties(3)->getNitroUsage());
    EXPECT_FLOAT_EQ(defaults->getLeanSpeed(), kart.getLeanSpeed());
    EXPECT_FLOAT_EQ(defaults->getCameraForwardUpAngle(), kart.getCameraForwardUpAngle());
}

TEST_F(KartPropertiesTest, LoadingAKartLeavesTheDefaultsUnchanged)
{
    // The values are copied before the kart is loaded. Reading them through `defaults` only
    // afterwards would compare the object with itself and prove nothing.
    const float nitro_max = defaults->getNitroMax();
    const bool skidmarks = defaults->getSkiddingProperties()->hasSkidmarks();
    const AIProperties::NitroUsage hard_nitro = defaults->getAIProperties(2)->getNitroUsage();
    const float hard_closeness = defaults->getAIProperties(2)->getBadItemClosenessSquared();
    {
        // The kart lives only in this block, so the checks after it cover its destruction as well
        // as its loading.
        KartProperties kart(zephyr());
        // The skidding and AI properties are reached through pointers. If a kart shared them with
        // the defaults, its file would write through to the defaults and so to every kart loaded
        // later; hence the addresses must differ.
        EXPECT_NE(defaults->getSkiddingProperties(), kart.getSkiddingProperties());
        EXPECT_NE(defaults->getAIProperties(2), kart.getAIProperties(2));
    }
    EXPECT_FLOAT_EQ(nitro_max, defaults->getNitroMax());
    EXPECT_EQ(skidmarks, defaults->getSkiddingProperties()->hasSkidmarks());
    EXPECT_EQ(hard_nitro, defaults->getAIProperties(2)->getNitroUsage());
    EXPECT_FLOAT_EQ(hard_closeness, defaults->getAIProperties(2)->getBadItemClosenessSquared());
}

TEST_F(KartPropertiesTest, ConvertsUnitsOnlyForValuesTheFileGives)
{
    KartProperties kart(zephyr());
    // Degrees to radians; the inherited lean speed is already in radians.
    EXPECT_NEAR(kPi / 2, kart.getMaxLean(), 1e-6);
    EXPECT_FLOAT_EQ(defaults->getLeanSpeed(), kart.getLeanSpeed());
    // Shows that the default really is in radians. Converting an inherited value a second time
    // would shrink it by a factor of about 57 and break the comparison above.
    EXPECT_LT(defaults->getLeanSpeed(), 1.0f);
    // Squared distances.
    EXPECT_FLOAT_EQ(9.0f, kart.getSwatterDistance2());
    EXPECT_FLOAT_EQ(16.0f, kart.getAIProperties(2)->getBadItemClosenessSquared());
    // The inherited value is already squared; squaring it again for each kart would make it differ
    // from the default.
    EXPECT_FLOAT_EQ(defaults->getAIProperties(1)->getBadItemClosenessSquared(),
                    kart.getAIProperties(1)->getBadItemClosenessSquared());
    // Colour: alpha 255, each component truncated.
    EXPECT_EQ(irr::video::SColor(255, 255, 127, 0), kart.getColor());
}

TEST_F(KartPropertiesTest, StartupBoostOfTheFirstTimeNotYetPassed)
{
    KartProperties kart(zephyr());
    // The boost belongs to the first listed time that the argument has not passed. Here 0.2 and
    // 0.3 both earn 8, 0.4 is past the first time and earns 4, and 0.6 is past the last one and
    // earns nothing.
    EXPECT_FLOAT_EQ(8.0f, kart.getStartupBoost(0.2f));
    EXPECT_FLOAT_EQ(8.0f, kart.getStartupBoost(0.3f));
    EXPECT_FLOAT_EQ(4.0f, kart.getStartupBoost(0.4f));
    EXPECT_FLOAT_EQ(0.0f, kart.getStartupBoost(0.6f));

    // Two empty lists have equal lengths and are accepted, unlike empty gear lists, which the
    // bad-file cases reject. The lookup then finds no time at all and gives 0, even at time 0.
    KartProperties no_boost(writeKart("plain", kartFile("<startup time=\"\" boost=\"\"/>")));
    EXPECT_FLOAT_EQ(0.0f, no_boost.getStartupBoost(0.0f));
}

TEST_F(KartPropertiesTest, GroupsAndIdent)
{
    // The file names no groups, which puts the kart in "standard". Its ident comes from the
    // folder, since the file holds no such name.
    KartProperties plain(writeKart("plain", kartFile("")));
    EXPECT_EQ("plain", plain.getIdent());
    EXPECT_EQ((std::vector<std::string>{"standard"}), plain.getGroups());

    // Written by KartFixture directly, since writeKart() of this class puts karts under the
    // temporary "karts/" folder. A kart below the add-ons folder gets the prefix "addon_", so it
    // can't share an ident with an ordinary kart in a folder of the same name.
    const std::string addon_dir = file_manager->getAddonsDir() + "karts/fancy";
    KartFixture::writeKart(addon_dir, "", "version=\"1\" model-file=\"kart.b3d\"");
    KartProperties addon(addon_dir + "/kart.xml");
    EXPECT_EQ("addon_fancy", addon.getIdent());
}

TEST_F(KartPropertiesTest, EngineSoundFallsBackToSmall)
{
    // Capturing has to start before the constructor runs, because the message is printed while the
    // file is read.
    testing::internal::CaptureStdout();
    KartProperties kart(
        writeKart("quiet", kartFile("<sounds/>", "version=\"1\" name=\"Quiet\" model-file=\"kart.b3d\"")));
    const std::string out = testing::internal::GetCapturedStdout();
    EXPECT_EQ("engine_small", kart.getEngineSfxType());
    // An empty `<sounds/>` gives the engine type '', which is reported and replaced instead of
    // refused.
    EXPECT_NE(std::string::npos, out.find("Kart 'Quiet' has invalid engine ''.")) << out;
}

TEST_F(KartPropertiesTest, UnreadableFileKeepsTheDefaultsWithoutEndingTheProgram)
{
    testing::internal::CaptureStdout();
    // The root element is `karts` and not `kart`. This is logged and the constructor returns
    // normally, in contrast to a bad value inside a proper root, which throws std::runtime_error.
    const std::string path = writeKart("wrongroot", "<karts version=\"1\"><nitro max=\"99\"/></karts>");
    KartProperties kart(path);
    const std::string out = testing::internal::GetCapturedStdout();
    EXPECT_NE(std::string::npos, out.find("Error while parsing KartProperties '" + path + "':")) << out;
    EXPECT_NE(std::string::npos, out.find("Couldn't load kart properties '" + path + "': no kart node."))
        << out;
    // The defaults carry no version, so the kart manager rejects this kart.
    EXPECT_EQ(0, kart.getVersion());
    EXPECT_FLOAT_EQ(defaults->getNitroMax(), kart.getNitroMax());
    EXPECT_EQ((std::vector<std::string>{"standard"}), kart.getGroups());

    // A path with no file behind it ends the same way: an object with version 0 and no exception.
    KartProperties missing(m_tmp.str() + "karts/missing/kart.xml");
    EXPECT_EQ(0, missing.getVersion());
}

struct BadKartCase
{
    // Becomes the suffix of the test name, so it must be unique in the list and hold only
    // characters that GoogleTest accepts there.
    const char* name;
    // Goes inside an otherwise valid `kart` element, so the rejection can only come from this
    // part.
    std::string content;
    // A part of the expected exception text, not the whole message.
    std::string problem;
};

// GoogleTest finds this function by argument-dependent lookup, so it has to stay in the namespace
// of BadKartCase. Without it, failures would show the parameter as raw bytes.
void PrintTo(const BadKartCase& c, std::ostream* os)
{
    *os << c.name;
}

class KartPropertiesBadFileTest : public KartPropertiesTest, public testing::WithParamInterface<BadKartCase>
{
};

TEST_P(KartPropertiesBadFileTest, IsRejectedWithAnErrorNamingTheFile)
{
    const std::string path = writeKart("broken", kartFile(GetParam().content));
    testing::internal::CaptureStdout();
    try
    {
        // Construction has to throw. The capture is ended on both ways out, here and in the
        // handler, because GoogleTest allows one stdout capture at a time and the next case starts
        // its own.
        KartProperties kart(path);
        testing::internal::GetCapturedStdout();
        FAIL() << "the kart file was accepted";
    }
    catch (const std::runtime_error& e)
    {
        const std::string out = testing::internal::GetCapturedStdout();
        const std::string what = e.what();
        EXPECT_NE(std::string::npos, what.find(path)) << what;
        EXPECT_NE(std::string::npos, what.find(GetParam().problem)) << what;
        EXPECT_NE(std::string::npos, out.find(path)) << out;
    }
}

// Several cases give only one list of a pair. The other list then comes from the defaults and the
// lengths differ: `switch-ratio="0.5"` has one entry against the default power increases.
// "EmptyGearList" gives both lists with equal length 0, so it needs the separate check for
// emptiness. "MalformedPowerList" has four entries, yet one is no number. The lambda at the end
// builds the test names from `name`.
INSTANTIATE_TEST_SUITE_P(
    Values, KartPropertiesBadFileTest,
    testing::Values(
        BadKartCase{"EnginePowerOfTwo", "<engine power=\"1 2\"/>",
                    "Incorrect engine-power specifications for kart 'broken'"},
        BadKartCase{"MaxSpeedOfFive", "<engine max-speed=\"1 2 3 4 5\"/>",
                    "Incorrect max-speed specifications"},
        BadKartCase{"MalformedPowerList", "<engine power=\"1 2 x 4\"/>",
                    "Incorrect engine-power specifications"},
        BadKartCase{"PlungerList", "<plunger in-face-time=\"1 2 3\"/>",
                    "Invalid plunger in-face-time specification."},
        BadKartCase{"ImpulseTypeMissing", "<collision impulse=\"5\"/>",
                    "Missing or incorrect value for impulse-type: ''."},
        BadKartCase{"ImpulseTypeUnknown", "<collision impulse-type=\"sideways\"/>",
                    "impulse-type: 'sideways'"},
        BadKartCase{"NitroUsageMissing", "<ai><easy max-item-angle=\"1\"/></ai>",
                    "Incorrect nitro-usage '' in AI 'easy'."},
        BadKartCase{"InterpolationPair", "<turn turn-radius=\"0:1  2:3\"/>", "Incorrect interpolation pair"},
        BadKartCase{"InterpolationNotANumber", "<turn time-full-steer=\"0:x\"/>", "Incorrect y"},
        BadKartCase{"InterpolationNotAscending", "<turn turn-radius=\"5:1 3:2\"/>",
                    "the x values must not decrease"},
        BadKartCase{"GearListsOfUnequalLength", "<gear switch-ratio=\"0.5\"/>",
                    "gear switch-ratio and power-increase"},
        BadKartCase{"EmptyGearList", "<gear switch-ratio=\"\" power-increase=\"\"/>", "must not be empty"},
        BadKartCase{"StartupListsOfUnequalLength", "<startup time=\"0.3\"/>", "startup time and boost"},
        BadKartCase{"SkidBonusListsOfUnequalLength", "<skid bonus-speed=\"4\"/>", "bonus-speed"},
        BadKartCase{"SkidBonusForce", "<skid bonus-force=\"1 2 3\"/>", "bonus-force"},
        BadKartCase{"SkidBonusTimesNotAscending", "<skid time-till-bonus=\"3 1\"/>", "not sorted"}),
    [](const testing::TestParamInfo<BadKartCase>& info) { return std::string(info.param.name); });

TEST_F(KartPropertiesTest, EmptyInterpolationAttributesKeepTheDefaultCurves)
{
    // The `hard` element also states its nitro usage, since an AI element without a valid one is
    // rejected, as the case "NitroUsageMissing" shows.
    KartProperties kart(writeKart("blank", kartFile("<turn turn-radius=\"\" time-full-steer=\"\"/>"
                                                    "<ai><hard speed-cap=\"\" nitro-usage=\"some\"/></ai>")));
    // The default turning radii, turned into steering angles.
    const InterpolationArray& radius = defaults->getTurnRadius();
    // With an empty default curve the loop would check nothing and the test would pass.
    ASSERT_GT(radius.size(), 0u);
    ASSERT_EQ(radius.size(), kart.getTurnRadius().size());
    for (unsigned int i = 0; i < radius.size(); i++)
    {
        EXPECT_FLOAT_EQ(radius.getX(i), kart.getTurnRadius().getX(i));
        // Inherited radii are converted too, with the wheel base of this kart. The defaults
        // therefore keep plain radii, unlike the lean speed, which they hold already converted.
        EXPECT_FLOAT_EQ(std::sin(kart.getWheelBase() / radius.getY(i)), kart.getTurnRadius().getY(i));
    }
    // These two curves need no conversion and must match point by point. The tuples hold addresses
    // so that no curve is copied.
    for (const auto& [name, kept, original] :
         {std::make_tuple("time-full-steer", &kart.getTimeFullSteer(), &defaults->getTimeFullSteer()),
          std::make_tuple("speed-cap", &kart.getAIProperties(2)->getSpeedCap(),
                          &defaults->getAIProperties(2)->getSpeedCap())})
    {
        SCOPED_TRACE(name);
        ASSERT_GT(original->size(), 0u);
        ASSERT_EQ(original->size(), kept->size());
        for (unsigned int i = 0; i < kept->size(); i++)
        {
            EXPECT_FLOAT_EQ(original->getX(i), kept->getX(i));
            EXPECT_FLOAT_EQ(original->getY(i), kept->getY(i));
        }
    }
}

TEST_F(KartPropertiesTest, ValuesThatOnlyWarnLeaveTheDefaultInPlace)
{
    // The warnings are captured only to keep them out of the test output; their text is not
    // checked. A single value that is no number, or is empty, does not throw, unlike a malformed
    // list.
    testing::internal::CaptureStderr();
    KartProperties kart(writeKart("sloppy", kartFile("<mass value=\"heavy\"/><nitro max=\"\"/>")));
    testing::internal::GetCapturedStderr();
    EXPECT_FLOAT_EQ(defaults->getMass(), kart.getMass());
    EXPECT_FLOAT_EQ(defaults->getNitroMax(), kart.getNitroMax());
}
