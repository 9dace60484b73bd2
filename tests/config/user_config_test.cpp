// Tests of the debug verbosity switches set from the command line.
#include "config/user_config.hpp"

#include <gtest/gtest.h>

namespace
{
// m_verbosity is static and outlives each test, so it is cleared on both sides: before, against
// what other tests left, and after, so that no bit reaches them.
struct VerbosityGuard : testing::Test
{
    void SetUp() override { UserConfigParams::m_verbosity = 0; }
    void TearDown() override { UserConfigParams::m_verbosity = 0; }
};

struct Tests
{
    // The order matters: the braced lists below and in current() fill these by position.
    bool memory, gui, addons, misc, flyable;
    bool operator==(const Tests& o) const
    {
        return memory == o.memory && gui == o.gui && addons == o.addons && misc == o.misc &&
               flyable == o.flyable;
    }
};

// googletest finds this through the namespace of Tests and uses it to print both sides when a
// comparison fails.
std::ostream& operator<<(std::ostream& out, const Tests& t)
{
    return out << "memory " << t.memory << " gui " << t.gui << " addons " << t.addons << " misc " << t.misc
               << " flyable " << t.flyable;
}

Tests current()
{
    return {UserConfigParams::logMemory(), UserConfigParams::logGUI(), UserConfigParams::logAddons(),
            UserConfigParams::logMisc(), UserConfigParams::logFlyable()};
}
} // namespace

using VerbositySwitches = VerbosityGuard;

TEST_F(VerbositySwitches, EachSwitchSetsItsOwnTest)
{
    struct Case
    {
        const char* argument;
        int mask;
        Tests expected;
    };
    // Each switch owns one bit, while "all" sets sixteen, more than the five tested here.
    const Case cases[] = {
        {"--debug=memory", 1, {true, false, false, false, false}},
        {"--debug=gui", 2, {false, true, false, false, false}},
        {"--debug=addons", 4, {false, false, true, false, false}},
        {"--debug=misc", 8, {false, false, false, true, false}},
        {"--debug=flyable", 16, {false, false, false, false, true}},
        {"--debug=all", 0xffff, {true, true, true, true, true}},
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.argument);
        // Switches add up, so without this reset "gui" after "memory" would give 3 instead of 2.
        UserConfigParams::m_verbosity = 0;
        EXPECT_TRUE(UserConfigParams::applyDebugSwitch(c.argument));
        EXPECT_EQ(c.mask, UserConfigParams::m_verbosity);
        EXPECT_EQ(c.expected, current());
    }
}

TEST_F(VerbositySwitches, AllOffWithoutSwitches)
{
    EXPECT_EQ((Tests{false, false, false, false, false}), current());
}

TEST_F(VerbositySwitches, SwitchesAccumulate)
{
    EXPECT_TRUE(UserConfigParams::applyDebugSwitch("--debug=gui"));
    EXPECT_TRUE(UserConfigParams::applyDebugSwitch("--debug=flyable"));
    // The two switches leave 2 | 16 = 18, so exactly these two tests answer true.
    EXPECT_EQ((Tests{false, true, false, false, true}), current());
}

TEST_F(VerbositySwitches, UnknownSwitchesChangeNothing)
{
    // Starting from a bit that is set shows both a switch wrongly added and a value wrongly
    // cleared.
    UserConfigParams::m_verbosity = UserConfigParams::LOG_MISC;
    // The match is exact: letter case, a trailing space, a single dash or extra characters all
    // make a switch unknown.
    for (const char* argument : {"--debug=", "--debug=Memory", "--debug=memory2", "-debug=gui", "--debug", "",
                                 "--debug=all ", "--log=0"})
    {
        SCOPED_TRACE(argument);
        EXPECT_FALSE(UserConfigParams::applyDebugSwitch(argument));
        EXPECT_EQ(UserConfigParams::LOG_MISC, UserConfigParams::m_verbosity);
    }
}
