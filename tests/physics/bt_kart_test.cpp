// Scenario tests of the kart vehicle on generated ground: ride height, suspension damping, engine,
// brakes, steering, sliding, zippers, timed impulses and rotations, the upright constraint, and
// refused input.
#include "physics/bt_kart.hpp"

#include "physics/bt_kart_raycaster.hpp"
#include "physics/bt_upright_constraint.hpp"
#include "physics/kart_wheel_tuning.hpp"
#include "graphics/irr_driver.hpp"
#include "physics/irr_debug_drawer.hpp"
#include "physics/physics_doubles.hpp"
#include "support/recording_video_driver.hpp"

#include <BulletDynamics/ConstraintSolver/btSolverBody.h>

#include <gtest/gtest.h>

#include <cmath>

using namespace PhysicsTest;

namespace
{
const float kStep = 1.0f / 60.0f;
const float kPi = 3.14159265f;

/** A kart with a real vehicle: a 0.8 x 0.3 x 1.4 box chassis, wheels 0.5 to the sides and 0.7
 *  to the front and back at the height of the chassis centre, built as the kart builds them. */
class VehicleKart : public AbstractKart
{
public:
    VehicleKart(const KartProperties* properties, const btTransform& start, bool with_upright = true,
                bool smooth_normals = false)
        : AbstractKart(0, properties), m_shape(btVector3(0.4f, 0.15f, 0.7f)), m_motion_state(start)
    {
        btVector3 inertia;
        m_shape.calculateLocalInertia(properties->getMass(), inertia);
        m_own_body.reset(new btRigidBody(
            btRigidBody::btRigidBodyConstructionInfo(properties->getMass(), &m_motion_state, &m_shape, inertia)));
        m_body = m_own_body.get();
        m_body->setActivationState(DISABLE_DEACTIVATION);
        m_user_pointer.setOwner(static_cast<AbstractKart*>(this));
        m_body->setUserPointer(&m_user_pointer);

        const Vec3 wheels[4] = {Vec3(0.5f, 0, 0.7f), Vec3(-0.5f, 0, 0.7f), Vec3(0.5f, 0, -0.7f), Vec3(-0.5f, 0, -0.7f)};
        for (int i = 0; i < 4; i++)
            m_wheel_graphics_position[i] = wheels[i];
        Physics* physics = World::m_world->getPhysics();
        m_raycaster.reset(new btKartRaycaster(physics->getDynamicsWorld(), smooth_normals));
        m_vehicle.reset(new btKart(m_body, m_raycaster.get(), this));
        KartWheelTuning::addWheels(m_vehicle.get(), *properties, wheels);
        if (with_upright)
        {
            m_upright.reset(new btUprightConstraint(this, btTransform::getIdentity()));
            KartWheelTuning::setupUprightConstraint(m_upright.get(), *properties);
        }
        physics->addKart(this);
    }
    ~VehicleKart() override
    {
        World::m_world->getPhysics()->removeKart(this);
        m_body = nullptr;
    }

    void crashed(AbstractKart*, bool) override {}
    void crashed(const Material*, const Vec3&) override {}
    void setSquash(float, float) override {}
    bool isInvulnerable() const override { return false; }
    bool isEliminated() const override { return false; }
    float getSpeed() const override
    {
        return m_body->getLinearVelocity().dot(m_body->getWorldTransform().getBasis().getColumn(2));
    }
    btKart* getVehicle() const override { return m_vehicle.get(); }
    btUprightConstraint* getUprightConstraint() const override { return m_upright.get(); }

    void setEngine(float force)
    {
        m_vehicle->applyEngineForce(force, 2);
        m_vehicle->applyEngineForce(force, 3);
    }
    void steer(float angle)
    {
        m_vehicle->setSteeringValue(angle, 0);
        m_vehicle->setSteeringValue(angle, 1);
    }

private:
    btBoxShape m_shape;
    btDefaultMotionState m_motion_state;
    std::unique_ptr<btRigidBody> m_own_body;
    std::unique_ptr<btKartRaycaster> m_raycaster;
    std::unique_ptr<btKart> m_vehicle;
    std::unique_ptr<btUprightConstraint> m_upright;
};

btTransform at(const btVector3& position, const btQuaternion& rotation = btQuaternion::getIdentity())
{
    return btTransform(rotation, position);
}

class BtKartTest : public PhysicsFixture
{
protected:
    void SetUp() override
    {
        PhysicsFixture::SetUp();
        world = std::make_unique<TestWorld>();
    }
    void TearDown() override
    {
        kart.reset();
        ground.reset();
        world.reset();
        PhysicsFixture::TearDown();
    }

    /** A flat square of ground, 400 m wide, at height 0, in a grid of triangles. */
    void flatGround() { slopedGround(0.0f); }

    /** Ground rising along +z by `angle` radians, through the origin, in a grid of triangles
     *  with the face normal at every vertex. */
    void slopedGround(float angle)
    {
        ground = std::make_unique<TriangleMesh>(0.6f);
        const btVector3 normal(0, std::cos(angle), -std::sin(angle));
        auto point = [&](float x, float z) { return btVector3(x, z * std::tan(angle), z); };
        for (int i = -20; i < 20; i++)
        {
            for (int j = -20; j < 20; j++)
            {
                const float x0 = i * 10.0f, z0 = j * 10.0f, x1 = x0 + 10, z1 = z0 + 10;
                ground->addTriangle(point(x0, z0), point(x0, z1), point(x1, z1), normal, normal, normal, nullptr);
                ground->addTriangle(point(x0, z0), point(x1, z1), point(x1, z0), normal, normal, normal, nullptr);
            }
        }
        ground->createPhysicalBody();
    }

    void makeKart(const std::string& properties_text, const btTransform& start, bool with_upright = true)
    {
        kart = std::make_unique<VehicleKart>(properties(properties_text), start, with_upright);
    }

    void run(float seconds)
    {
        const int steps = (int)std::lround(seconds / kStep);
        for (int i = 0; i < steps; i++)
            world->getPhysics()->update(kStep);
    }

    btRigidBody* body() { return kart->getBody(); }
    float speed() { return kart->getSpeed(); }
    float yawRate() { return body()->getAngularVelocity().getY(); }

    std::unique_ptr<TestWorld> world;
    std::unique_ptr<TriangleMesh> ground;
    std::unique_ptr<VehicleKart> kart;
};
} // namespace

TEST_F(BtKartTest, SettlesAtTheRideHeightOfItsSprings)
{
    flatGround();
    makeKart("", at(btVector3(0, 0.6f, 0)));
    const KartProperties* p = kart->getKartProperties();
    run(2.0f);
    // Four springs carry the weight: each is compressed by g / (4 stiffness).
    const float compression = 9.80665f / (4.0f * p->getSuspensionStiffness());
    const float expected = p->getWheelRadius() + p->getSuspensionRest() - compression;
    EXPECT_NEAR(body()->getCenterOfMassPosition().getY(), expected, 0.01f);
    // At rest: the height no longer changes. (The velocity read between steps holds the
    // suspension's last impulse, which the next step's gravity takes away again.)
    const float height = body()->getCenterOfMassPosition().getY();
    run(0.5f);
    EXPECT_NEAR(body()->getCenterOfMassPosition().getY(), height, 1e-4f);
    EXPECT_NEAR(body()->getLinearVelocity().getY(), 9.80665f * kStep, 1e-3f);
    EXPECT_EQ(kart->getVehicle()->getWheelsOnGroundCount(), 4);
    EXPECT_TRUE(kart->getVehicle()->visualRaysOnGround());
    // The rear visual rays start above the ground at the rear wheels and end on the ground.
    EXPECT_NEAR(kart->getVehicle()->getVisualRayPoint(0).getZ(), -0.7f * 0.9f, 1e-3f);
    EXPECT_NEAR(kart->getVehicle()->getVisualRayPoint(2).getY(), 0.0f, 1e-3f);
}

TEST_F(BtKartTest, SuspensionLengthStaysWithinTheTravelAroundTheRestLength)
{
    flatGround();
    makeKart("", at(btVector3(0, 5.0f, 0)));
    btKart* vehicle = kart->getVehicle();
    const btWheelInfo& wheel = vehicle->getWheelInfo(0);
    const btScalar rest = wheel.getSuspensionRestLength();
    const btScalar travel = wheel.m_maxSuspensionTravelCm * btScalar(0.01);
    const btScalar radius = wheel.m_wheelsRadius;
    ASSERT_GT(travel, 0);
    // The hard point's height above the chassis centre, from a first cast.
    vehicle->rayCast(0);
    const btScalar offset = wheel.m_raycastInfo.m_hardPointWS.getY() - 5.0f;

    const struct
    {
        const char* what;
        btScalar length; // hard point height above the ground minus the wheel radius
        bool contact;
        btScalar expected;
    } cases[] = {
        {"pressed in further than the travel allows", rest - travel - 0.05f, true, rest - travel},
        {"within the travel, shorter than at rest", rest - 0.5f * travel, true, rest - 0.5f * travel},
        {"within the travel, longer than at rest", rest + 0.5f * travel, true, rest + 0.5f * travel},
        {"near the end of the ray", rest + travel - 0.01f, true, rest + travel - 0.01f},
        {"beyond the ray: no contact, at rest", rest + travel + 0.05f, false, rest},
    };
    for (const auto& c : cases)
    {
        SCOPED_TRACE(c.what);
        body()->setWorldTransform(at(btVector3(0, c.length + radius - offset, 0)));
        vehicle->rayCast(0);
        EXPECT_EQ(c.contact, wheel.m_raycastInfo.m_isInContact);
        EXPECT_NEAR(c.expected, wheel.m_raycastInfo.m_suspensionLength, 1e-4f);
    }
}

TEST_F(BtKartTest, TheKartFilesCompressionDampingActsWhileCompressingAndItsRelaxationWhileExtending)
{
    flatGround();
    // The suspension force of wheel 0 of a kart whose file sets these damping values, its spring
    // half way into its travel and its chassis moving up or down at `vy`.
    auto force = [&](float relaxation, float compression, float vy) {
        makeKart("<wheels damping-relaxation=\"" + std::to_string(relaxation) + "\" damping-compression=\"" +
                     std::to_string(compression) + "\"/>",
                 at(btVector3(0, 5.0f, 0)));
        btKart* vehicle = kart->getVehicle();
        const btWheelInfo& wheel = vehicle->getWheelInfo(0);
        EXPECT_FLOAT_EQ(relaxation, wheel.m_wheelsDampingRelaxation);
        EXPECT_FLOAT_EQ(compression, wheel.m_wheelsDampingCompression);
        vehicle->rayCast(0);
        const btScalar offset = wheel.m_raycastInfo.m_hardPointWS.getY() - 5.0f;
        const btScalar length = wheel.getSuspensionRestLength() - btScalar(0.005) * wheel.m_maxSuspensionTravelCm;
        body()->setWorldTransform(at(btVector3(0, length + wheel.m_wheelsRadius - offset, 0)));
        body()->setLinearVelocity(btVector3(0, vy, 0));
        vehicle->rayCast(0);
        EXPECT_TRUE(wheel.m_raycastInfo.m_isInContact);
        vehicle->updateSuspension(kStep);
        EXPECT_GT(wheel.m_wheelsSuspensionForce, 0.0f);
        return wheel.m_wheelsSuspensionForce;
    };
    // Compressing (the chassis moving down): the kart asking for more compression damping pushes
    // back harder. Extending: the one asking for less relaxation damping does.
    EXPECT_GT(force(2, 9, -0.5f), force(9, 2, -0.5f));
    EXPECT_GT(force(2, 9, 0.5f), force(9, 2, 0.5f));
}

TEST_F(BtKartTest, SettlesOnASlopeAlignedWithTheSurface)
{
    const float slope = 0.15f;
    slopedGround(slope);
    makeKart("", at(btVector3(0, 0.4f, 0), btQuaternion(btVector3(1, 0, 0), -slope)));
    kart->getVehicle()->setAllBrakes(50.0f);
    run(1.5f);
    const KartProperties* p = kart->getKartProperties();
    const btVector3 normal(0, std::cos(slope), -std::sin(slope));
    const btVector3 up = body()->getWorldTransform().getBasis().getColumn(1);
    EXPECT_GT(up.dot(normal), std::cos(0.03f)) << "the chassis lies parallel to the slope";
    // Distance to the plane along the normal: the ride height, with the springs carrying g cos(slope).
    const float compression = 9.80665f * std::cos(slope) / (4.0f * p->getSuspensionStiffness());
    const float height = body()->getCenterOfMassPosition().dot(normal);
    EXPECT_NEAR(height, p->getWheelRadius() + p->getSuspensionRest() - compression, 0.02f);
}

TEST_F(BtKartTest, EngineBrakesAndSteering)
{
    flatGround();
    makeKart("", at(btVector3(0, 0.35f, 0)));
    body()->setDamping(0.5f, 0.0f);
    run(0.5f);
    const float force = 500.0f;
    kart->setEngine(force);
    run(8.0f);
    // Two driven wheels against the chassis damping: a = 2F/m = -ln(1 - d) v at the top speed.
    const float top_speed = 2.0f * force / (kart->getKartProperties()->getMass() * -std::log(0.5f));
    EXPECT_NEAR(speed(), top_speed, 0.03f * top_speed);
    EXPECT_NEAR(body()->getCenterOfMassPosition().getX(), 0.0f, 0.05f) << "drives straight";

    // Turning: the radius follows wheelbase / tan(steering).
    float radius[2];
    const float angles[2] = {0.15f, 0.3f};
    for (int i = 0; i < 2; i++)
    {
        kart->steer(angles[i]);
        run(3.0f);
        radius[i] = speed() / std::fabs(yawRate());
        EXPECT_NEAR(radius[i], 1.4f / std::tan(angles[i]), 0.15f * 1.4f / std::tan(angles[i]))
            << "steering " << angles[i];
    }
    EXPECT_GT(radius[0], 1.7f * radius[1]);

    // Braking brings the kart to rest.
    kart->steer(0);
    kart->setEngine(0);
    kart->getVehicle()->setAllBrakes(5.0f);
    run(4.0f);
    const btVector3 velocity = body()->getLinearVelocity();
    EXPECT_LT(btVector3(velocity.getX(), 0, velocity.getZ()).length(), 0.05f);
}

TEST_F(BtKartTest, WheelsSlideOnlyWhenSlidingIsAllowed)
{
    float side_speed[2];
    float skid[2];
    for (int sliding = 0; sliding < 2; sliding++)
    {
        flatGround();
        makeKart("<friction slip=\"0.6\"/>", at(btVector3(0, 0.35f, 0)));
        body()->setDamping(0.5f, 0.0f);
        run(0.5f);
        kart->getVehicle()->setSliding(sliding == 1);
        kart->setEngine(1500.0f);
        run(3.0f);
        kart->steer(0.5f);
        run(1.0f);
        side_speed[sliding] = std::fabs(kart->getVelocityLC().getX());
        skid[sliding] = 1.0f;
        for (int i = 0; i < 4; i++)
            skid[sliding] = std::min(skid[sliding], kart->getVehicle()->getWheelInfo(i).m_skidInfo);
        kart.reset();
        ground.reset();
    }
    EXPECT_LT(skid[0], 1.0f) << "the grip limit is exceeded in both runs";
    EXPECT_LT(skid[1], 1.0f);
    // Without sliding the wheels keep full grip; with sliding the kart drifts sideways.
    EXPECT_LT(side_speed[0], 0.5f);
    EXPECT_GT(side_speed[1], 4.0f * side_speed[0]);
}

TEST_F(BtKartTest, ZipperSetsTheSpeedAtOnceAndIsConsumed)
{
    flatGround();
    makeKart("", at(btVector3(0, 0.35f, 0)));
    run(0.5f);
    btKart* vehicle = kart->getVehicle();
    for (float target : {15.0f, 5.0f})
    {
        vehicle->instantSpeedIncreaseTo(target);
        world->getPhysics()->update(kStep);
        EXPECT_NEAR(speed(), target, 0.3f) << "a slower zipper slows the kart down";
    }
    // Consumed: the next step does not push again.
    const float before = speed();
    world->getPhysics()->update(kStep);
    EXPECT_NEAR(speed(), before, 0.2f);

    // In the air the request does nothing and is still consumed.
    body()->setWorldTransform(at(btVector3(0, 50, 0)));
    body()->setLinearVelocity(btVector3(0, 0, 3));
    vehicle->instantSpeedIncreaseTo(20.0f);
    world->getPhysics()->update(kStep);
    EXPECT_NEAR(speed(), 3.0f, 0.1f);
    body()->setWorldTransform(at(btVector3(0, 0.35f, 0)));
    world->getPhysics()->update(kStep);
    EXPECT_LT(speed(), 4.0f) << "the request did not wait for the ground";
}

TEST_F(BtKartTest, TimedImpulseAndTimedRotation)
{
    flatGround();
    makeKart("", at(btVector3(0, 0.35f, 0)));
    run(0.5f);
    btKart* vehicle = kart->getVehicle();
    const float mass = kart->getKartProperties()->getMass();

    // A sideways push of 2000 per second for 0.5 s; a second push meanwhile is ignored.
    vehicle->startTimedImpulse(0.5f, btVector3(2000, 0, 0));
    vehicle->startTimedImpulse(0.5f, btVector3(-9000, 0, 0));
    EXPECT_EQ(vehicle->getTimedImpulse().getX(), 2000.0f);
    run(0.5f);
    EXPECT_NEAR(vehicle->getTimedImpulseTimeLeft(), 0.0f, 1e-5f);
    EXPECT_NEAR(body()->getLinearVelocity().getX(), 2000 * 0.5f / mass, 0.15f * 2000 * 0.5f / mass)
        << "the wheels lose their grip while pushed";
    // Afterwards the grip returns and a new push may start.
    run(1.0f);
    EXPECT_LT(std::fabs(body()->getLinearVelocity().getX()), 0.2f);
    vehicle->startTimedImpulse(0.1f, btVector3(0, 0, 100));
    EXPECT_EQ(vehicle->getTimedImpulse().getZ(), 100.0f);
    run(0.2f);

    // A quarter turn over 0.5 s, replaced at once by an eighth turn the other way.
    const float heading = kart->getHeading();
    vehicle->startTimedRotation(0.5f, btVector3(0, kPi / 2, 0));
    vehicle->startTimedRotation(0.5f, btVector3(0, -kPi / 4, 0));
    run(0.6f);
    float turned = kart->getHeading() - heading;
    EXPECT_NEAR(std::fabs(turned), kPi / 4, 0.05f);
    EXPECT_EQ(vehicle->getTimedRotationTimeLeft(), 0.0f);

    // reset stops both and sets the brakes.
    vehicle->startTimedImpulse(1.0f, btVector3(1, 0, 0));
    vehicle->startTimedRotation(1.0f, btVector3(0, 1, 0));
    vehicle->reset();
    EXPECT_EQ(vehicle->getTimedImpulseTimeLeft(), 0.0f);
    EXPECT_EQ(vehicle->getTimedRotationTimeLeft(), 0.0f);
    for (int i = 0; i < 4; i++)
        EXPECT_EQ(vehicle->getWheelInfo(i).m_brake, 5.0f);
}

TEST_F(BtKartTest, ReversingLiftsAndDrivingForwardPressesDown)
{
    // High in the air, without the pull towards the track: only the downward impulse acts.
    makeKart("<stability downward-impulse-factor=\"5\" track-connection-accel=\"0\"/>", at(btVector3(0, 50, 0)));
    world->getPhysics()->getDynamicsWorld()->setGravity(btVector3(0, 0, 0));
    const float mass = kart->getKartProperties()->getMass();
    for (float forward : {10.0f, -10.0f})
    {
        body()->setLinearVelocity(btVector3(0, 0, forward));
        kart->getVehicle()->updateVehicle(kStep);
        EXPECT_NEAR(body()->getLinearVelocity().getY(), -forward * 5.0f / mass, 1e-4f) << "speed " << forward;
    }
}

TEST_F(BtKartTest, OneWheelOfAnAxleOnTheGroundCountsForBoth)
{
    // A strip of ground under the right-hand wheels (x > 0) only.
    ground = std::make_unique<TriangleMesh>(0.6f);
    const btVector3 up(0, 1, 0);
    ground->addTriangle(btVector3(0.3f, 0, -5), btVector3(0.3f, 0, 5), btVector3(0.7f, 0, 5), up, up, up, nullptr);
    ground->addTriangle(btVector3(0.3f, 0, -5), btVector3(0.7f, 0, 5), btVector3(0.7f, 0, -5), up, up, up, nullptr);
    ground->createPhysicalBody();
    makeKart("", at(btVector3(0, 0.3f, 0)));
    btKart* vehicle = kart->getVehicle();
    vehicle->updateVehicle(kStep);
    EXPECT_EQ(vehicle->getWheelsOnGroundCount(), 2);
    for (int pair = 0; pair < 4; pair += 2)
    {
        const btWheelInfo& touching = vehicle->getWheelInfo(pair);
        const btWheelInfo& partner = vehicle->getWheelInfo(pair + 1);
        EXPECT_TRUE(touching.m_raycastInfo.m_isInContact);
        EXPECT_TRUE(partner.m_raycastInfo.m_isInContact) << "wheel " << pair + 1;
        // Compared by coordinates: a vector's equality also compares its spare fourth value, which
        // the ray cast leaves as it found it.
        for (int axis = 0; axis < 3; axis++)
            EXPECT_EQ(partner.m_raycastInfo.m_contactPointWS[axis], touching.m_raycastInfo.m_contactPointWS[axis])
                << "wheel " << pair + 1 << ", axis " << axis;
        EXPECT_EQ(partner.m_raycastInfo.m_suspensionLength, touching.m_raycastInfo.m_suspensionLength);
    }
}

TEST_F(BtKartTest, UprightConstraintRightsATippedKart)
{
    const std::string upright = "<upright tolerance=\"0.3\" max-force=\"300\"/>";
    float roll[2];
    for (int with = 0; with < 2; with++)
    {
        flatGround();
        makeKart(upright, at(btVector3(0, 0.6f, 0), btQuaternion(btVector3(0, 0, 1), kPi / 3)), with == 1);
        run(1.0f);
        roll[with] = std::fabs(kart->getRoll());
        kart.reset();
        ground.reset();
    }
    EXPECT_GT(roll[0], 0.3f) << "without the constraint the kart stays tipped";
    EXPECT_LT(roll[1], 0.3f + 0.05f) << "with the constraint it is back within its limit";
}

TEST(BtUprightConstraintLimit, ImpulseOnlyBeyondTheLimitsAndClamped)
{
    // A solver body over a rigid body, as the solver hands it to the constraint.
    btBoxShape shape(btVector3(0.4f, 0.15f, 0.7f));
    btVector3 inertia;
    shape.calculateLocalInertia(200.0f, inertia);
    btRigidBody body(btRigidBody::btRigidBodyConstructionInfo(200.0f, nullptr, &shape, inertia));
    auto solverBody = [&]() {
        btSolverBody sb;
        sb.m_worldTransform = body.getWorldTransform();
        sb.internalGetDeltaLinearVelocity().setValue(0, 0, 0);
        sb.internalGetDeltaAngularVelocity().setValue(0, 0, 0);
        sb.internalGetPushVelocity().setValue(0, 0, 0);
        sb.internalGetTurnVelocity().setValue(0, 0, 0);
        sb.m_angularFactor = btVector3(1, 1, 1);
        sb.m_linearFactor = btVector3(1, 1, 1);
        sb.m_invMass = btVector3(1, 1, 1) * body.getInvMass();
        sb.m_linearVelocity.setValue(0, 0, 0);
        sb.m_angularVelocity.setValue(0, 0, 0);
        sb.m_originalBody = &body;
        return sb;
    };
    struct Fake : AbstractKart
    {
        explicit Fake(btRigidBody* b) : AbstractKart(0, nullptr) { m_body = b; }
        ~Fake() override { m_body = nullptr; }
        void crashed(AbstractKart*, bool) override {}
        void crashed(const Material*, const Vec3&) override {}
        void setSquash(float, float) override {}
        bool isInvulnerable() const override { return false; }
        bool isEliminated() const override { return false; }
        float getSpeed() const override { return 0; }
        btKart* getVehicle() const override { return nullptr; }
        btUprightConstraint* getUprightConstraint() const override { return nullptr; }
    } fake(&body);
    btUprightConstraint constraint(&fake, btTransform::getIdentity());
    const float dt = kStep, deg = kPi / 180;

    struct Case
    {
        float angle;
        bool acts;
    };
    for (const Case& c : {Case{70 * deg, false}, Case{-70 * deg, false}, Case{80 * deg, true}, Case{-80 * deg, true}})
    {
        btUprightConstraint::btUprightConstraintLimit limit;
        limit.m_axis = Vec3(1, 0, 0);
        limit.m_angle = c.angle;
        btSolverBody sb = solverBody();
        constraint.solveAngularLimit(&limit, dt, 100.0f, sb);
        btVector3 angular;
        sb.getAngularVelocity(angular);
        if (!c.acts)
        {
            EXPECT_EQ(angular.length(), 0.0f) << c.angle;
            continue;
        }
        EXPECT_NEAR(std::fabs(limit.m_currentLimitError), 8 * deg, 1e-4f);
        EXPECT_NEAR(std::fabs(limit.m_accumulatedImpulse), 3000 * dt, 1e-3f) << "clamped to the maximum force";
        EXPECT_LT(angular.getX() * c.angle, 0.0f) << "turns back towards upright";
    }

    // Limits of +/- pi: no correction at any angle.
    constraint.setAngleLimits(-kPi, kPi);
    btUprightConstraint::btUprightConstraintLimit free_limit;
    free_limit.m_axis = Vec3(0, 0, 1);
    free_limit.m_angle = 3.0f;
    btSolverBody sb = solverBody();
    constraint.solveAngularLimit(&free_limit, dt, 1.0f, sb);
    EXPECT_EQ(free_limit.m_accumulatedImpulse, 0.0f);

    // The accumulated impulse is reset instead of growing beyond 1e30.
    constraint.setAngleLimits(-0.1f, 0.1f);
    btUprightConstraint::btUprightConstraintLimit huge;
    huge.m_axis = Vec3(1, 0, 0);
    huge.m_angle = 1.0f;
    huge.m_accumulatedImpulse = -1.5e30f;
    sb = solverBody();
    constraint.solveAngularLimit(&huge, dt, 1.0f, sb);
    EXPECT_EQ(huge.m_accumulatedImpulse, 0.0f);
}

TEST_F(BtKartTest, BrokenVehiclesAndValuesAreRefused)
{
    flatGround();
    makeKart("", at(btVector3(0, 0.35f, 0)));
    run(0.5f);
    btKart* vehicle = kart->getVehicle();
    // Not a number: the previous values stay.
    vehicle->applyEngineForce(100.0f, 2);
    vehicle->applyEngineForce(NAN, 2);
    vehicle->setSteeringValue(INFINITY, 0);
    vehicle->setAllBrakes(NAN);
    vehicle->startTimedImpulse(NAN, btVector3(1, 0, 0));
    vehicle->startTimedImpulse(0.5f, btVector3(NAN, 0, 0));
    vehicle->instantSpeedIncreaseTo(NAN);
    EXPECT_EQ(vehicle->getWheelInfo(2).m_engineForce, 100.0f);
    EXPECT_EQ(vehicle->getWheelInfo(0).m_steering, 0.0f);
    EXPECT_EQ(vehicle->getWheelInfo(0).m_brake, 0.0f);
    EXPECT_EQ(vehicle->getTimedImpulseTimeLeft(), 0.0f);
    run(0.2f);
    EXPECT_TRUE(std::isfinite(speed()));
    EXPECT_GT(speed(), 0.0f);

    // A vehicle with fewer than four wheels is never simulated.
    btBoxShape shape(btVector3(0.4f, 0.15f, 0.7f));
    btRigidBody chassis(btRigidBody::btRigidBodyConstructionInfo(100.0f, nullptr, &shape, btVector3(1, 1, 1)));
    chassis.setLinearVelocity(btVector3(0, 0, 3));
    btKart three(&chassis, nullptr, nullptr);
    for (int i = 0; i < 3; i++)
        three.addWheel(btVector3(0, 0, 0), btVector3(0, -1, 0), btVector3(-1, 0, 0), 0.1f, 0.2f,
                       btKart::btVehicleTuning(), i < 2);
    three.updateVehicle(kStep);
    EXPECT_EQ(chassis.getLinearVelocity(), btVector3(0, 0, 3));

    // Nor one whose chassis has no mass.
    btRigidBody fixed(btRigidBody::btRigidBodyConstructionInfo(0.0f, nullptr, &shape, btVector3(0, 0, 0)));
    btKart massless(&fixed, nullptr, nullptr);
    for (int i = 0; i < 4; i++)
        massless.addWheel(btVector3(0, 0, 0), btVector3(0, -1, 0), btVector3(-1, 0, 0), 0.1f, 0.2f,
                          btKart::btVehicleTuning(), i < 2);
    massless.instantSpeedIncreaseTo(10.0f);
    massless.updateVehicle(kStep);
    EXPECT_EQ(fixed.getLinearVelocity(), btVector3(0, 0, 0));
}

TEST_F(BtKartTest, RaycasterSmoothsNormalsOnlyWhenAsked)
{
    // One triangle whose vertex normals lean outwards; the face normal is straight up.
    ground = std::make_unique<TriangleMesh>(3.0f);
    const btVector3 n0 = btVector3(-0.3f, 1, 0).normalized(), n1 = btVector3(0.3f, 1, 0).normalized(), n2(0, 1, 0);
    ground->addTriangle(btVector3(-5, 0, -5), btVector3(5, 0, -5), btVector3(0, 0, 5), n0, n1, n2, nullptr);
    ground->createPhysicalBody();
    QVRDynamicsWorld* dynamics = world->getPhysics()->getDynamicsWorld();
    const btVector3 from(-2, 5, -4), to(-2, -5, -4);
    for (bool smooth : {false, true})
    {
        btKartRaycaster raycaster(dynamics, smooth);
        btVehicleRaycaster::btVehicleRaycasterResult result;
        ASSERT_EQ(raycaster.castRay(from, to, result), ground->getBody());
        EXPECT_NEAR(result.m_hitPointInWorld.getY(), 0.0f, 1e-4f);
        EXPECT_NEAR(result.m_distFraction, 0.5f, 1e-4f);
        const Vec3 expected = smooth ? ground->getInterpolatedNormal(0, result.m_hitPointInWorld) : Vec3(0, 1, 0);
        EXPECT_NEAR((result.m_hitNormalInWorld - expected).length(), 0.0f, 1e-4f) << "smooth " << smooth;
    }
    // A miss leaves the result alone.
    btKartRaycaster raycaster(dynamics, true);
    btVehicleRaycaster::btVehicleRaycasterResult result;
    EXPECT_EQ(raycaster.castRay(btVector3(50, 5, 50), btVector3(50, -5, 50), result), nullptr);
    EXPECT_EQ(result.m_distFraction, -1.0f);
}

TEST_F(BtKartTest, DebugDrawingShowsWheelsAndVisualRays)
{
    flatGround();
    makeKart("", at(btVector3(0, 0.35f, 0)));
    run(0.5f);
    QuavaroTest::RecordingVideoDriver recorder(irr_driver->getVideoDriver());
    IrrDebugDrawer drawer(&recorder);
    kart->getVehicle()->debugDraw(&drawer);
    // Per wheel the axle and the line to the contact, then the two rear visual rays.
    ASSERT_EQ(recorder.m_lines.size(), 10u);
    const irr::video::SColor blue(255, 0, 0, 255), yellow(255, 255, 255, 0);
    for (int i = 0; i < 8; i++)
        EXPECT_EQ(recorder.m_lines[i].m_color.color, blue.color) << "wheels in contact are blue";
    EXPECT_EQ(recorder.m_lines[8].m_color.color, yellow.color);
    EXPECT_NEAR(recorder.m_lines[9].m_end.Y, 0.0f, 1e-3f) << "the visual ray ends on the ground";

    // In the air the wheels are magenta (the visual rays start from the drawn chassis).
    body()->setWorldTransform(at(btVector3(0, 30, 0)));
    body()->getMotionState()->setWorldTransform(at(btVector3(0, 30, 0)));
    world->getPhysics()->update(kStep);
    recorder.m_lines.clear();
    kart->getVehicle()->debugDraw(&drawer);
    ASSERT_EQ(recorder.m_lines.size(), 10u);
    EXPECT_EQ(recorder.m_lines[0].m_color.color, irr::video::SColor(255, 255, 0, 255).color);
    EXPECT_FALSE(kart->getVehicle()->visualRaysOnGround());
}
