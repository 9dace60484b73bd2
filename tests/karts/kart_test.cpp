// Tests of building karts in a physics world on a generated track: every shipped kind settles on
// its wheels; reset puts everything back; eliminating takes a kart out of the physics.
#include "karts/kart.hpp"

#include "karts/abstract_kart_animation.hpp"
#include "karts/controllers/controller.hpp"
#include "karts/kart_model.hpp"
#include "karts/kart_properties_manager.hpp"
#include "karts/kart_test_env.hpp"
#include "karts/max_speed.hpp"
#include "karts/rescue_animation.hpp"
#include "karts/skidding.hpp"
#include "physics/bt_kart.hpp"
#include "physics/qvr_dynamics_world.hpp"

#include <BulletCollision/CollisionShapes/btBoxShape.h>
#include <BulletCollision/CollisionShapes/btCompoundShape.h>
#include <BulletCollision/CollisionShapes/btConvexHullShape.h>
#include <BulletDynamics/Dynamics/btRigidBody.h>

#include <gtest/gtest.h>

#include <filesystem>

using namespace KartTestEnv;

namespace
{
bool inPhysics(const Kart* kart)
{
    // findLinearSearch() returns the size of the array when the body is not in it, so any other
    // result means that the kart takes part in the simulation.
    const btCollisionObjectArray& objects =
        World::m_world->getPhysics()->getDynamicsWorld()->getCollisionObjectArray();
    return objects.findLinearSearch(kart->getBody()) != objects.size();
}

/** A controller that counts its resets and presses the throttle. */
class CountingController : public Controller
{
public:
    // The counter belongs to the test and not to the controller, so it can still be read after the
    // kart has deleted the controller.
    CountingController(AbstractKart* kart, int* resets) : Controller(kart), m_resets(resets) {}
    void reset() override { (*m_resets)++; }
    // Full throttle on every update; without it the kart would not gain the speed that the reset
    // test has to see removed.
    void update(float) override { m_controls->m_accel = 1.0f; }

private:
    int* m_resets;
};

} // namespace

TEST_F(ShippedKartTest, EveryShippedKartSettlesLevelOnAllFourWheelsWithinTwoSeconds)
{
    ASSERT_GE(kart_properties_manager->getNumberOfKarts(), 6u);
    // All karts stand in the world together. The x position is 5 * id - 20, so kart 0 is at -20
    // and kart 6 at 10; the generated ground reaches 200 m to either side.
    for (unsigned int id = 0; id < kart_properties_manager->getNumberOfKarts(); id++)
    {
        const std::string ident = kart_properties_manager->getKartById(id)->getIdent();
        SCOPED_TRACE(ident);
        // Each kart on its own lane, dropped from half a metre.
        Kart* kart = shippedKart(ident, at(btVector3(5.0f * id - 20.0f, 0.5f, 0.0f)));
        EXPECT_NEAR(kart->getKartModel()->getLength(), kart->getKartLength(), 1e-6f);
        EXPECT_FALSE(kart->isWheeless());
        ASSERT_NE(nullptr, kart->getVehicle());
        EXPECT_EQ(4, kart->getVehicle()->getNumWheels());
        EXPECT_TRUE(inPhysics(kart));
    }
    // 90 steps of 1/60 s to settle. The positions are then noted, and another 30 steps show
    // whether anything still moves.
    runShipped(1.5f);
    std::vector<Vec3> before;
    for (auto& kart : m_shipped)
        before.push_back(kart->getXYZ());
    runShipped(0.5f);
    for (auto& kart : m_shipped)
    {
        // The world id works as an index into `before` because shippedKart() numbers the karts in
        // the order in which it stores them.
        EXPECT_LT((kart->getXYZ() - before[kart->getWorldKartId()]).length(), 0.005f) << "at rest";
        SCOPED_TRACE(kart->getIdent());
        EXPECT_EQ(4, kart->getVehicle()->getWheelsOnGroundCount());
        EXPECT_TRUE(kart->isOnGround());
        // Column 1 of the basis is the kart's own up axis in world space. Its y component is the
        // cosine of the tilt, so the check below allows about 0.05 radians, or 2.9 degrees.
        const btVector3 up = kart->getBody()->getWorldTransform().getBasis().getColumn(1);
        EXPECT_GT(up.getY(), std::cos(0.05f)) << "rests level";
        EXPECT_GT(kart->getXYZ().getY(), 0.0f) << "above the ground, on its suspension";
        EXPECT_LT(kart->getXYZ().getY(), 0.6f);
        EXPECT_TRUE(kart->isInRest());
    }
}

TEST_F(ShippedKartTest, ResetPutsPositionSpeedControlsEnergyAndAnimationBack)
{
    // Both the position and the heading differ from the identity, so a reset to the origin would
    // not pass for a reset to the start.
    const btTransform start = at(btVector3(3, 0.5f, 4), btQuaternion(btVector3(0, 1, 0), 0.5f));
    Kart* kart = shippedKart("pim", start);
    int resets = 0;
    // The kart takes ownership. shippedKart() has already called init(), so the count starts at 0
    // and the single reset expected below comes from the explicit call.
    kart->setController(new CountingController(kart, &resets));
    EXPECT_EQ(0, resets) << "init reset before the controller was set";
    runShipped(3.0f);
    ASSERT_GT(kart->getSpeed(), 5.0f) << "the controller drove the kart";
    // From here on each kind of state that reset() has to clear is set to something else first;
    // otherwise the checks after it would hold without any reset.
    kart->setEnergy(5.0f);
    kart->getControls().m_nitro = true;
    kart->getControls().m_skid = KartControl::SC_LEFT;
    kart->increaseMaxSpeed(MaxSpeed::SPEED_UP_NITRO, 5, 100, 10, 1);
    kart->setSquash(5.0f, 0.5f);
    // Not leaked: the animation attaches itself to the kart, and reset() deletes it.
    new RescueAnimation(kart);
    ASSERT_NE(nullptr, kart->getKartAnimation());

    kart->reset();
    EXPECT_EQ(1, resets);
    EXPECT_EQ(nullptr, kart->getKartAnimation()) << "the animation is deleted";
    EXPECT_TRUE(inPhysics(kart)) << "back in the physics the animation took it out of";
    EXPECT_TRUE(kart->getXYZ().sameXYZ(start.getOrigin()));
    EXPECT_NEAR(0.5f, kart->getHeading(), 1e-5f);
    // Compared with exactly zero, because the velocities are set and not braked down.
    EXPECT_EQ(0.0f, kart->getBody()->getLinearVelocity().length());
    EXPECT_EQ(0.0f, kart->getBody()->getAngularVelocity().length());
    EXPECT_EQ(0.0f, kart->getSpeed());
    EXPECT_EQ(KartControl(), kart->getControls());
    EXPECT_EQ(0.0f, kart->getEnergy());
    EXPECT_FALSE(kart->isSquashed());
    EXPECT_FALSE(kart->hasStarted());
    // The time left must lie far below zero, so the speed increase counts as long expired and not
    // as ending just now.
    EXPECT_LT(kart->getSpeedIncreaseTimeLeft(MaxSpeed::SPEED_UP_NITRO), -1000.0f);
    EXPECT_FLOAT_EQ(kart->getKartProperties()->getMaxSpeed()[RaceManager::DIFFICULTY_HARD],
                    kart->getCurrentMaxSpeed());
    EXPECT_EQ(Skidding::SKID_STATE_IDLE, kart->getSkidding()->getSkidState());

    // And it drives and settles again from there.
    runShipped(1.0f);
    EXPECT_TRUE(kart->isOnGround());
}

TEST_F(ShippedKartTest, AReplacedControllerComesBackOnResetAndBothAreOwned)
{
    Kart* kart = shippedKart("tilly", at(btVector3(0, 0.5f, 0)));
    int first = 0, second = 0;
    // The pointer stays valid after the replacement, because the kart keeps the first controller
    // to return to it on reset().
    Controller* driver = new CountingController(kart, &first);
    kart->setController(driver);
    kart->setController(new CountingController(kart, &second));
    kart->reset();
    EXPECT_EQ(driver, kart->getController());
    // The first controller is put back before the reset is passed on, so the call reaches it and
    // not its replacement.
    EXPECT_EQ(1, first);
    EXPECT_EQ(0, second) << "the replacing controller was deleted, not reset";
}

TEST_F(ShippedKartTest, EliminateTakesTheKartOutOfPhysicsAndResetBringsItBack)
{
    Kart* kart = shippedKart("bruno", at(btVector3(0, 0.5f, 0)));
    runShipped(0.5f);
    kart->eliminate();
    EXPECT_TRUE(kart->isEliminated());
    EXPECT_FALSE(inPhysics(kart));
    EXPECT_FALSE(kart->getNode()->isVisible());
    // A copy taken after the elimination, so the kart's later position is compared with a fixed
    // value.
    const Vec3 where = kart->getXYZ();
    // runShipped() still calls update() on an eliminated kart, unlike step() of the base fixture,
    // which skips it. The position must hold in spite of these updates.
    runShipped(1.0f);
    EXPECT_TRUE(kart->getXYZ().sameXYZ(where)) << "out of the physics nothing moves it";
    kart->reset();
    EXPECT_FALSE(kart->isEliminated());
    EXPECT_TRUE(inPhysics(kart));
    EXPECT_TRUE(kart->getNode()->isVisible());
}

TEST_F(ShippedKartTest, AnUnknownKartIsRefused)
{
    // The constructor itself throws, so no half-built kart is left behind to clean up.
    EXPECT_THROW(Kart("no-such-kart", 0, 1, btTransform::getIdentity()), std::runtime_error);
}

TEST_F(ShippedKartTest, ABevelledKartGetsASixteenPointHullAroundItsCentreOfMass)
{
    Kart* kart = shippedKart("pim", at(btVector3(0, 0.5f, 0)));
    const Vec3& bevel = kart->getKartProperties()->getBevelFactor();
    // The test depends on "pim" having a bevel in its kart file. If that data changes, it stops
    // here with a clear cause.
    ASSERT_FALSE(bevel.getX() == 0 && bevel.getY() == 0 && bevel.getZ() == 0);
    const btCompoundShape* chassis =
        static_cast<const btCompoundShape*>(kart->getBody()->getCollisionShape());
    ASSERT_EQ(1, chassis->getNumChildShapes());
    // The dynamic_cast gives null for any other shape, such as a plain box, and the next line
    // reports that.
    const btConvexHullShape* hull = dynamic_cast<const btConvexHullShape*>(chassis->getChildShape(0));
    ASSERT_NE(nullptr, hull);
    EXPECT_EQ(16, hull->getNumPoints());
    btVector3 min, max;
    // Measured with the identity transform, so the extents do not depend on where the kart stands
    // or how far the hull is shifted inside the chassis.
    hull->getAabb(btTransform::getIdentity(), min, max);
    EXPECT_NEAR(kart->getKartHeight(), max.getY() - min.getY(), 0.2f) << "not capped at 0.6 of the length";
    EXPECT_NEAR(kart->getKartLength(), max.getZ() - min.getZ(), 0.2f) << "with the collision margin";
    // The origin of the body is the centre of mass, so the hull is moved by the gravity centre
    // shift to surround it correctly.
    EXPECT_TRUE(Vec3(chassis->getChildTransform(0).getOrigin())
                    .sameXYZ(kart->getKartProperties()->getGravityCenterShift()));
}
