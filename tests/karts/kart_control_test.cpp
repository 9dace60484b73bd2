// Tests of the kart control record: its reset state and the one-byte packing of its buttons.
#include "karts/controllers/controller.hpp"
#include "karts/controllers/kart_control.hpp"
#include "tests/support/test_world.hpp"

#include <gtest/gtest.h>

// Checks that the control record starts and resets to no input, and that its five flags and
// two-bit skid value survive packing into one byte and unpacking again. Steering and acceleration
// are not part of that byte. The last test covers a controller, which works on the kart's own
// record through a pointer.
TEST(KartControlTest, StartsWithNoInput)
{
    const KartControl c;
    EXPECT_EQ(0.0f, c.m_steer);
    EXPECT_EQ(0.0f, c.m_accel);
    EXPECT_FALSE(c.m_brake || c.m_nitro || c.m_rescue || c.m_fire || c.m_look_back);
    EXPECT_EQ(KartControl::SC_NONE, c.m_skid);
    EXPECT_EQ(0, c.getButtonsCompressed());
}

TEST(KartControlTest, BrakeFireAndSkidRightPackTo105)
{
    KartControl c;
    c.m_brake = true;
    c.m_fire = true;
    // The skid value sits above the five flag bits, so right, being 3, adds 3 * 32 = 96 to brake 1
    // and fire 8, giving 105.
    c.m_skid = KartControl::SC_RIGHT;
    EXPECT_EQ(105, c.getButtonsCompressed());

    KartControl d;
    // Set beforehand so that unpacking has to clear buttons whose bits are 0, not just set the
    // others.
    d.m_nitro = d.m_rescue = d.m_look_back = true;
    d.setButtonsCompressed(105);
    EXPECT_TRUE(d.m_brake);
    EXPECT_TRUE(d.m_fire);
    EXPECT_EQ(KartControl::SC_RIGHT, d.m_skid);
    EXPECT_FALSE(d.m_nitro);
    EXPECT_FALSE(d.m_rescue);
    EXPECT_FALSE(d.m_look_back);
}

TEST(KartControlTest, EveryButtonCombinationRoundTrips)
{
    // Five flags and two skid bits give 128 combinations; bits >> 5 yields skid values 0 to 3.
    for (int bits = 0; bits < 128; bits++)
    {
        KartControl c;
        c.m_brake = bits & 1;
        c.m_nitro = bits & 2;
        c.m_rescue = bits & 4;
        c.m_fire = bits & 8;
        c.m_look_back = bits & 16;
        c.m_skid = (KartControl::SkidControl)(bits >> 5);
        const uint8_t packed = c.getButtonsCompressed();
        EXPECT_EQ(bits, packed) << "the byte is brake + 2 nitro + 4 rescue + 8 fire + 16 look back + 32 skid";
        EXPECT_LT(packed, 128);
        KartControl d;
        d.m_steer = 0.25f;
        d.setButtonsCompressed(packed);
        d.m_steer = c.m_steer;
        EXPECT_EQ(c, d) << "combination " << bits;
    }
}

TEST(KartControlTest, TheTopBitOfAByteIsIgnored)
{
    KartControl c;
    // The byte is 131; only brake 1 and nitro 2 may survive, so packing again gives 3.
    c.setButtonsCompressed(0x80 | 3);
    EXPECT_TRUE(c.m_brake);
    EXPECT_TRUE(c.m_nitro);
    EXPECT_EQ(3, c.getButtonsCompressed());
}

TEST(KartControlTest, ResetClearsEverything)
{
    KartControl c;
    c.m_steer = -1;
    c.m_accel = 1;
    // 127 sets all five flags (31) and skid 3 (96).
    c.setButtonsCompressed(127);
    c.reset();
    EXPECT_EQ(KartControl(), c);
}

TEST(ControllerTest, PointsAtItsKartsControlRecordAndIsNamedController)
{
    TestDoubles::StillKart kart;
    kart.getControls().m_accel = 0.5f;
    Controller controller(&kart, nullptr);
    EXPECT_EQ(&kart, controller.getKart());
    // Compares addresses, and stops here on a mismatch because the next check reads through the
    // pointer.
    ASSERT_EQ(&kart.getControls(), controller.getControls());
    EXPECT_EQ(0.5f, controller.getControls()->m_accel) << "the constructor leaves the record as it is";
    EXPECT_EQ("Controller", controller.getControllerName());
    controller.setControllerName("Skidding");
    EXPECT_EQ("Skidding", controller.getControllerName());
    EXPECT_FALSE(controller.isPlayerController());
    EXPECT_FALSE(controller.isNetworkController());
}
