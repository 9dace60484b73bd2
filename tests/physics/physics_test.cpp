// Tests of the physics world: pair collection and de-duplication, the collision dispatch by kind,
// deferred kart removal, the kart-kart push and the replay of network collisions.
#include "physics/physics.hpp"

#include "karts/explosion_animation.hpp"
#include "karts/rescue_animation.hpp"
#include "network/race_state.hpp"
#include "physics/physics_doubles.hpp"

#include <BulletCollision/CollisionShapes/btSphereShape.h>

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>

using namespace PhysicsTest;

namespace
{
// Counts the log lines that equal the text in full; a line that merely contains it is not counted,
// so expectations have to spell out the whole event.
int count(const EventLog& log, const std::string& text)
{
    return (int)std::count(log.begin(), log.end(), text);
}

// Puts the whole log on one line for failure messages, so a wrong count shows which events did
// arrive.
std::string joined(const EventLog& log)
{
    std::string all;
    for (const std::string& line : log)
        all += line + "; ";
    return all;
}

// findLinearSearch() returns the array's size when the body is absent, hence the comparison. The
// array holds non-const pointers, so the cast is needed for the lookup, which compares addresses
// and leaves the body alone.
bool inWorld(Physics* physics, const btCollisionObject* body)
{
    const btCollisionObjectArray& objects = physics->getDynamicsWorld()->getCollisionObjectArray();
    return objects.findLinearSearch(const_cast<btCollisionObject*>(body)) != objects.size();
}

/** A race state for the test, restored afterwards. */
struct ScopedRaceState
{
    // Points the global race_state at the member below. The destructor sets it back to null, not
    // to an earlier value, so two of these must not be alive at once. Its body runs before the
    // member is destroyed, so the global does not outlive the state it refers to.
    ScopedRaceState() { race_state = &state; }
    ~ScopedRaceState() { race_state = nullptr; }
    RaceState state;
};

/** Counts the library's solver calls. */
class CountingPhysics : public Physics
{
public:
    // Counts the call and forwards it unchanged, so the physics behaves as usual while a test
    // compares the number of solver runs with the number of sub-steps.
    btScalar solveGroup(btCollisionObject** bodies, int num_bodies, btPersistentManifold** manifold, int num_manifolds,
                        btTypedConstraint** constraints, int num_constraints, const btContactSolverInfo& info,
                        btIDebugDraw* debug_drawer, btDispatcher* dispatcher) override
    {
        m_solver_calls++;
        return Physics::solveGroup(bodies, num_bodies, manifold, num_manifolds, constraints, num_constraints, info,
                                   debug_drawer, dispatcher);
    }
    int m_solver_calls = 0;
};
} // namespace

// ----------------------------------------------------------------------------------------------
TEST(PhysicsCollisionList, KeepsEachPairOnceAndOrdersTwoKartsByAddress)
{
    // Elements of one array have ascending addresses, which gives the test a known order. Tags 0
    // and 1 share an owner, yet they count as two different partners below: the list identifies a
    // pair by its tags.
    UserPointer tags[4];
    // Karts in the two lower-addressed tags, so the address order is known.
    AbstractKart* kart = reinterpret_cast<AbstractKart*>(&tags[0]);
    // These owners are just distinct addresses of the wanted pointer types. No such objects exist
    // there, so the test must not call anything on them.
    Flyable* flyable = reinterpret_cast<Flyable*>(&tags[2]);
    PhysicalObject* object = reinterpret_cast<PhysicalObject*>(&tags[3]);
    tags[0].setOwner(kart);
    tags[1].setOwner(kart);
    tags[2].setOwner(flyable);
    tags[3].setOwner(object);
    const Vec3 c0(1, 0, 0), c1(2, 0, 0);

    Physics::CollisionList list;
    list.push_back(&tags[1], c1, &tags[0], c0); // higher address first: swapped
    ASSERT_EQ(list.size(), 1);
    EXPECT_EQ(list[0].m_first, &tags[0]);
    EXPECT_EQ(list[0].m_second, &tags[1]);
    EXPECT_TRUE(list[0].m_first_contact.sameXYZ(c0)) << "the contacts move with their karts";
    EXPECT_TRUE(list[0].m_second_contact.sameXYZ(c1));
    list.push_back(&tags[0], c0, &tags[1], c1); // the same pair the other way round
    // This repeat carries the contact points the other way round from the stored entry, and the
    // size still stays 1: contacts play no part in deciding whether a pair is already known.
    list.push_back(&tags[1], c0, &tags[0], c1);
    EXPECT_EQ(list.size(), 1);

    // Other kinds keep the order they are given in, and repeat pairs are dropped.
    list.push_back(&tags[2], c0, &tags[1], c1);
    // The object has the higher address and still stays first, unlike the two karts above. The
    // push after it repeats the projectile pair with other contacts and is dropped, which leaves
    // three entries.
    list.push_back(&tags[3], c0, &tags[0], c1);
    list.push_back(&tags[2], c1, &tags[1], c0);
    ASSERT_EQ(list.size(), 3);
    EXPECT_EQ(list[1].m_first, &tags[2]);
    EXPECT_EQ(list[2].m_first, &tags[3]);
    EXPECT_EQ(list[2].m_second, &tags[0]);
    list.clear();
    EXPECT_EQ(list.size(), 0);
}

// ----------------------------------------------------------------------------------------------
TEST(PhysicsPushFactors, FactorTable)
{
    // One row of inputs for karts P and Q with the factors expected for each. The text in `what`
    // is printed on failure to tell the rows apart.
    struct Case
    {
        const char* what;
        float mass_p, mass_q, speed_p, speed_q, side_p, side_q;
        float expected_p, expected_q;
    };
    // Expected values are squares of the clamped factor: masses 200 and 220 give 1.1 and so 1.21,
    // while a ratio of 3 is clamped to 1.25 and gives 1.5625. The sideways rows use the sum of
    // both side speeds: 1 and -5 give 4, so Q gets (1 + 4/5) squared, or 3.24. For -5 and -10 the
    // sum is 15, and 1 + 15/10 = 2.5 is capped at 2, giving 4.
    const Case cases[] = {
        {"equal karts, no side motion", 200, 200, 10, 10, 0, 0, 1.0f, 1.0f},
        {"heavier Q pushes P harder (within the clamp)", 200, 220, 10, 10, 0, 0, 1.21f, 1.0f / 1.21f},
        {"much heavier Q: clamped to 1.25 / 0.8", 100, 300, 10, 10, 0, 0, 1.5625f, 0.64f},
        {"much lighter Q: clamped to 0.8 / 1.25", 300, 100, 10, 10, 0, 0, 0.64f, 1.5625f},
        {"faster Q", 200, 200, 10, 11, 0, 0, 1.21f, 1.0f / 1.21f},
        {"P standing: speed factor 1.5, clamped", 200, 200, 0, 10, 0, 0, 1.5625f, 0.64f},
        {"P reversing: speed factor 1.5", 200, 200, -3, 10, 0, 0, 1.5625f, 0.64f},
        {"P of mass 0: mass factor 1.5", 0, 200, 10, 10, 0, 0, 1.5625f, 0.64f},
        {"both stand: 1.5 * 1.5 clamped", 200, 200, 0, 0, 0, 0, 1.5625f, 0.64f},
        {"closing sideways slowly (|v| <= 2): no boost", 200, 200, 10, 10, -1, -0.5f, 1.0f, 1.0f},
        {"Q slides into P: fQ grows", 200, 200, 10, 10, 1, -5, 1.0f, (1.0f + 4.0f / 5.0f) * (1.0f + 4.0f / 5.0f)},
        {"both slide towards -x, Q faster: kQ capped at 4", 200, 200, 10, 10, -5, -10, 1.0f, 4.0f},
        {"P slides into Q: fP grows", 200, 200, 10, 10, 5, -1, (1.0f + 4.0f / 5.0f) * (1.0f + 4.0f / 5.0f), 1.0f},
        {"both slide towards +x, P faster: kP capped at 4", 200, 200, 10, 10, 10, 5, 4.0f, 1.0f},
    };
    for (const Case& c : cases)
    {
        const Physics::PushFactors f =
            Physics::computePushFactors(c.mass_p, c.mass_q, c.speed_p, c.speed_q, c.side_p, c.side_q);
        EXPECT_NEAR(f.m_p, c.expected_p, 1e-4f) << c.what;
        EXPECT_NEAR(f.m_q, c.expected_q, 1e-4f) << c.what;
    }
}

// ----------------------------------------------------------------------------------------------
class PhysicsTestF : public PhysicsFixture
{
protected:
    void SetUp() override
    {
        PhysicsFixture::SetUp();
        // Later expectations depend on these numbers: the push test uses mass 200, impulse 3000
        // and time 0.1, and the squash log line shows 4 and 0.25. Change them together.
        kart_properties = properties("<mass value=\"200\"/>\n"
                                     "<collision impulse=\"3000\" impulse-time=\"0.1\" impulse-type=\"normal\"/>\n"
                                     "<swatter squash-duration=\"4\" squash-slowdown=\"0.25\"/>");
    }

    /** A world without gravity, so bodies stay where they are put. */
    std::unique_ptr<TestWorld> makeWorld(Physics* physics = nullptr)
    {
        // A test that needs its own Physics passes it in here. Gravity is switched off after
        // construction, so a test that wants it must set it again on the returned world.
        auto world = std::make_unique<TestWorld>(physics);
        world->getPhysics()->getDynamicsWorld()->setGravity(btVector3(0, 0, 0));
        return world;
    }

    // The kart is created but not yet part of the physics; the test adds it with addKart() or adds
    // its bare body. It writes its events to the fixture's log.
    std::unique_ptr<TestKart> makeKart(unsigned int id, const btVector3& position)
    {
        return std::make_unique<TestKart>(id, kart_properties, position, &log);
    }

    /** A track mesh whose floor lies at height 0 (the top face of the doubles' bodies starts
     *  at their centre minus 0.5). */
    std::unique_ptr<TriangleMesh> makeTrack()
    {
        // createPhysicalBody() puts the body into the running world, so makeWorld() has to come
        // first.
        auto mesh = std::make_unique<TriangleMesh>(0.6f);
        addQuad(mesh.get(), 0, 20, fakeMaterial(5));
        mesh->createPhysicalBody();
        return mesh;
    }

    const KartProperties* kart_properties = nullptr;
    // Shared by the karts, projectiles and objects of a test, which hold a pointer to it. Its size
    // therefore gives the total number of events, which is how the tests notice unexpected ones.
    EventLog log;
};

TEST_F(PhysicsTestF, KartsTouchingForSeveralSubStepsCollideOncePerFrame)
{
    ScopedRaceState state;
    auto world = makeWorld();
    auto kart0 = makeKart(0, btVector3(0, 5, 0));
    auto kart1 = makeKart(1, btVector3(0.9f, 5, 0)); // overlapping sideways
    world->addKart(kart0.get());
    world->addKart(kart1.get());

    // The extra millisecond keeps rounding from losing the third step of 1/60 s; it is far too
    // short to start a fourth.
    world->getPhysics()->update(3.0f / 60.0f + 0.001f); // three sub-steps
    // The last digit tells whether this kart handles the attachments. Which of the two gets the 1
    // depends on the order of the pair, so both spellings are added up and must give one event.
    EXPECT_EQ(count(log, "kart0 crashed kart1 1") + count(log, "kart0 crashed kart1 0"), 1) << joined(log);
    EXPECT_EQ(count(log, "kart1 crashed kart0 1") + count(log, "kart1 crashed kart0 0"), 1) << joined(log);
    // Exactly one of the two handles the attachments.
    EXPECT_EQ(count(log, "kart0 crashed kart1 1") + count(log, "kart1 crashed kart0 1"), 1) << joined(log);
    // A collision is recorded as two bytes, so two entries mean a single pair for three sub-steps.
    // The minimum and maximum make the check independent of which kart comes first.
    ASSERT_EQ(state.state.getCollisions().size(), 2u);
    EXPECT_EQ(std::min(state.state.getCollisions()[0], state.state.getCollisions()[1]), 0);
    EXPECT_EQ(std::max(state.state.getCollisions()[0], state.state.getCollisions()[1]), 1);

    // The next frame reports the contact again, once.
    log.clear();
    // The millisecond left from the previous update plus 1/60 s is enough for one sub-step. The
    // two lines expected are one crash event for each kart.
    world->getPhysics()->update(1.0f / 60.0f);
    EXPECT_EQ(log.size(), 2u) << joined(log);
}

TEST_F(PhysicsTestF, KartOnTheTrackReportsOneCrashPerSubStepHoweverOftenTheSolverRuns)
{
    ScopedRaceState state;
    // The plain pointer is kept because the counter exists in the derived class and cannot be
    // reached through getPhysics(). The world is handed the object, and the test does not delete
    // it.
    auto* physics = new CountingPhysics();
    auto world = makeWorld(physics);
    world->getPhysics()->getDynamicsWorld()->setGravity(btVector3(0, -9.81f, 0));
    // Every island gets its own solver call.
    world->getPhysics()->getDynamicsWorld()->getSolverInfo().m_minimumSolverBatchSize = 1;
    auto track = makeTrack();
    // At height 0.45 the bottom of the body, 0.5 below its centre, lies 0.05 inside the floor, so
    // there is contact from the first sub-step. The karts are 10 apart and the static track does
    // not join islands, so they form two islands and need two solver calls.
    auto kart0 = makeKart(0, btVector3(-5, 0.45f, 0));
    auto kart1 = makeKart(1, btVector3(5, 0.45f, 0));
    world->addKart(kart0.get());
    world->addKart(kart1.get());

    // The counter runs on over the life of the world, so the steps of this update are a
    // difference.
    const unsigned long steps_before = physics->getDynamicsWorld()->getSubStepCount();
    physics->update(3.0f / 60.0f + 0.001f);
    const int sub_steps = (int)(physics->getDynamicsWorld()->getSubStepCount() - steps_before);
    ASSERT_EQ(sub_steps, 3);
    // Guards the scenario itself: with one solver call per sub-step, the crash counts below would
    // match even if crashes were reported per solver call.
    ASSERT_GT(physics->m_solver_calls, sub_steps) << "the scenario must run the solver more than once per sub-step";

    EXPECT_EQ(kart0->m_track_crashes, sub_steps);
    EXPECT_EQ(kart1->m_track_crashes, sub_steps);
    EXPECT_EQ(kart0->m_last_material, fakeMaterial(5));
    // The normal points from the track up towards the kart.
    EXPECT_NEAR(kart0->m_last_normal.getY(), 1.0f, 1e-3f);
    const std::vector<signed char>& collisions = state.state.getCollisions();
    // Two karts with two bytes each make 4 bytes per sub-step, 12 in all. The kart's id comes
    // first in a pair, and -1 in second place stands for the track.
    ASSERT_EQ(collisions.size(), 4u * sub_steps);
    for (size_t i = 0; i < collisions.size(); i += 2)
        EXPECT_EQ(collisions[i + 1], -1);
    world->getPhysics()->removeKart(kart0.get());
    world->getPhysics()->removeKart(kart1.get());
    track.reset();
}

/** Every pair of kinds, in both orders of adding the bodies (which decides which body the
 *  library reports first). */
class PhysicsDispatchTest : public PhysicsTestF, public ::testing::WithParamInterface<bool>
{
protected:
    /** Adds two bodies in the order of the test parameter. */
    void addPair(btRigidBody* a, btRigidBody* b)
    {
        // Adds the bodies directly rather than through Physics::addKart(), because the order of
        // the two calls is what the parameter varies.
        QVRDynamicsWorld* dynamics = world->getPhysics()->getDynamicsWorld();
        if (GetParam())
            std::swap(a, b);
        dynamics->addRigidBody(a);
        dynamics->addRigidBody(b);
    }
    void SetUp() override
    {
        PhysicsTestF::SetUp();
        world = makeWorld();
    }
    void TearDown() override
    {
        // The mesh takes its body out of the running world when it is destroyed, so it has to go
        // before the world does.
        track.reset();
        world.reset();
        PhysicsTestF::TearDown();
    }
    std::unique_ptr<TestWorld> world;
    std::unique_ptr<TriangleMesh> track;
};

// Sets up four encounters 10 units apart, so each body meets just its intended partner and a
// single update covers them all. A hit is logged as the projectile's name, then the kart and the
// object it met, with "none" for whichever is missing.
TEST_P(PhysicsDispatchTest, ProjectileAgainstEachKind)
{
    auto owner = makeKart(3, btVector3(50, 50, 50)); // not in the world
    // Against the track.
    track = makeTrack();
    TestFlyable on_track("cake", owner.get(), PowerupManager::POWERUP_CAKE, btVector3(-10, 0.4f, 0), &log);
    // The track's body is already in the world, so there is no order to vary here and addPair() is
    // not used.
    world->getPhysics()->getDynamicsWorld()->addRigidBody(on_track.getBody());
    // Against a kart.
    auto kart = makeKart(0, btVector3(0, 10, 0));
    TestFlyable at_kart("plunger", owner.get(), PowerupManager::POWERUP_PLUNGER, btVector3(0, 10, 1.3f), &log);
    addPair(kart->getBody(), at_kart.getBody());
    // Against a soccer ball.
    TestObject ball("ball", PhysicalObject::Settings(), true, 1.0f, btVector3(10, 10, 0), &log);
    TestFlyable at_ball("bowling", owner.get(), PowerupManager::POWERUP_BOWLING, btVector3(10, 10, 0.9f), &log);
    addPair(ball.body(), at_ball.getBody());
    // Two projectiles.
    TestFlyable first("gum1", owner.get(), PowerupManager::POWERUP_BUBBLEGUM, btVector3(20, 10, 0), &log);
    TestFlyable second("gum2", owner.get(), PowerupManager::POWERUP_BUBBLEGUM, btVector3(20, 10, 0.9f), &log);
    addPair(first.getBody(), second.getBody());

    world->getPhysics()->update(1.0f / 60.0f);
    EXPECT_EQ(count(log, "cake hitTrack"), 1) << joined(log);
    EXPECT_EQ(count(log, "plunger hit kart0 none"), 1) << joined(log);
    EXPECT_EQ(count(log, "bowling hit none object"), 1) << joined(log);
    EXPECT_EQ(count(log, "gum1 hit none none"), 1) << joined(log);
    EXPECT_EQ(count(log, "gum2 hit none none"), 1) << joined(log);
    // One line each for the cake, plunger and bowling ball plus two for the pair of bubble gums. A
    // sixth line would mean that something was reported twice or to the wrong party.
    EXPECT_EQ(log.size(), 5u) << joined(log);
    EXPECT_EQ(world->getLastKartTohitBall(), 3) << "the projectile's owner touched the ball last";
}

// Varies one condition at a time: shielded kart with bowling ball, shielded kart with cake, and
// unshielded kart with bowling ball. The projectiles have no owner here.
TEST_P(PhysicsDispatchTest, BowlingBallIgnoresInvulnerableKartsOnly)
{
    auto shielded = makeKart(0, btVector3(0, 10, 0));
    shielded->m_invulnerable = true;
    TestFlyable bowling("bowling", nullptr, PowerupManager::POWERUP_BOWLING, btVector3(0, 10, 1.3f), &log);
    addPair(shielded->getBody(), bowling.getBody());
    auto shielded2 = makeKart(1, btVector3(10, 10, 0));
    shielded2->m_invulnerable = true;
    TestFlyable cake("cake", nullptr, PowerupManager::POWERUP_CAKE, btVector3(10, 10, 1.3f), &log);
    addPair(shielded2->getBody(), cake.getBody());
    auto plain = makeKart(2, btVector3(20, 10, 0));
    TestFlyable bowling2("bowling2", nullptr, PowerupManager::POWERUP_BOWLING, btVector3(20, 10, 1.3f), &log);
    addPair(plain->getBody(), bowling2.getBody());

    world->getPhysics()->update(1.0f / 60.0f);
    EXPECT_EQ(count(log, "cake hit kart1 none"), 1) << joined(log);
    EXPECT_EQ(count(log, "bowling2 hit kart2 none"), 1) << joined(log);
    // This total is what proves that the first bowling ball was ignored, since no line of its own
    // is checked for.
    EXPECT_EQ(log.size(), 2u) << joined(log);
}

TEST_P(PhysicsDispatchTest, KartAgainstPhysicalObjects)
{
    PhysicalObject::Settings reset, explode, flatten, reset_and_flatten;
    reset.m_crash_reset = true;
    explode.m_explode_kart = true;
    flatten.m_flatten_kart = true;
    reset_and_flatten.m_crash_reset = true;
    reset_and_flatten.m_flatten_kart = true;
    struct Place
    {
        PhysicalObject::Settings settings;
        bool soccer;
    };
    // The index in this table is also the kart's id and the number in the object's name: 0 resets,
    // 1 explodes, 2 flattens, 3 resets and flattens, 4 is the soccer ball and 5 has no reaction.
    const Place places[] = {{reset, false}, {explode, false}, {flatten, false}, {reset_and_flatten, false},
                            {PhysicalObject::Settings(), true}, {PhysicalObject::Settings(), false}};
    std::vector<std::unique_ptr<TestKart>> karts;
    std::vector<std::unique_ptr<TestObject>> objects;
    for (int i = 0; i < 6; i++)
    {
        const btVector3 at(10.0f * i, 10, 0);
        karts.push_back(makeKart(i, at));
        objects.push_back(std::make_unique<TestObject>("object" + std::to_string(i), places[i].settings,
                                                       places[i].soccer, 0.0f, at + btVector3(0, 0, 1.4f), &log));
        world->addKart(karts[i].get());
        // Outside a step the removal takes effect at once, so the body is out of the world again
        // and addPair() can insert it in the order under test.
        world->getPhysics()->removeKart(karts[i].get());
        addPair(karts[i]->getBody(), objects[i]->body());
    }

    world->getPhysics()->update(1.0f / 60.0f);
    Physics* physics = world->getPhysics();
    ASSERT_NE(karts[0]->getKartAnimation(), nullptr);
    EXPECT_EQ(karts[0]->getKartAnimation()->getName(), "RescueAnimation");
    EXPECT_FALSE(static_cast<RescueAnimation*>(karts[0]->getKartAnimation())->isAutoRescue());
    EXPECT_FALSE(inWorld(physics, karts[0]->getBody())) << "a rescued kart leaves the physics";
    ASSERT_NE(karts[1]->getKartAnimation(), nullptr);
    EXPECT_EQ(karts[1]->getKartAnimation()->getName(), "ExplosionAnimation");
    EXPECT_FALSE(inWorld(physics, karts[1]->getBody()));
    EXPECT_EQ(karts[2]->getKartAnimation(), nullptr);
    // The numbers are the squash duration and slowdown from the swatter element in SetUp(),
    // printed with six decimals.
    EXPECT_EQ(count(log, "kart2 squash 4.000000 0.250000"), 1) << joined(log);
    // The first matching reaction wins: reset before flatten.
    ASSERT_NE(karts[3]->getKartAnimation(), nullptr);
    EXPECT_EQ(karts[3]->getKartAnimation()->getName(), "RescueAnimation");
    EXPECT_EQ(count(log, "kart3 squash 4.000000 0.250000"), 0);
    // Kart 4 is the one placed at the soccer ball, so touching the ball directly records the
    // kart's own id.
    EXPECT_EQ(world->getLastKartTohitBall(), 4);
    EXPECT_TRUE(inWorld(physics, karts[5]->getBody()));
    // The squash of kart 2 is the single logged event. Rescue and explosion show up as kart
    // animations instead, and the plain object next to kart 5 causes nothing.
    EXPECT_EQ(log.size(), 1u) << joined(log);
}

TEST_P(PhysicsDispatchTest, ObjectsAgainstTheTrackAndEachOtherAndUntaggedBodies)
{
    track = makeTrack();
    TestObject on_track("rock", PhysicalObject::Settings(), false, 1.0f, btVector3(0, 0.4f, 0), &log);
    world->getPhysics()->getDynamicsWorld()->addRigidBody(on_track.body());
    TestObject a("a", PhysicalObject::Settings(), false, 1.0f, btVector3(10, 10, 0), &log);
    TestObject b("b", PhysicalObject::Settings(), false, 1.0f, btVector3(10, 10, 0.9f), &log);
    // Two ordinary objects touching each other get no callback, which the sum of zero hits below
    // confirms.
    addPair(a.body(), b.body());
    // An untagged body touching a kart and a tagged one of no kind touching another.
    OwnBody untagged(new btSphereShape(0.5f), 1.0f, btVector3(20, 10, 1.2f));
    auto kart = makeKart(0, btVector3(20, 10, 0));
    addPair(untagged.body(), kart->getBody());
    // A tag without an owner, so the body has a user pointer but matches none of the kinds. It is
    // declared before the body that points to it and so outlives it.
    UserPointer none;
    OwnBody no_kind(new btSphereShape(0.5f), 1.0f, btVector3(30, 10, 1.2f));
    no_kind.body()->setUserPointer(&none);
    auto kart2 = makeKart(1, btVector3(30, 10, 0));
    addPair(no_kind.body(), kart2->getBody());

    world->getPhysics()->update(1.0f / 60.0f);
    EXPECT_EQ(on_track.m_hits, 1);
    EXPECT_EQ(on_track.m_last_material, fakeMaterial(5));
    EXPECT_NEAR(on_track.m_last_normal.getY(), 1.0f, 1e-3f) << "the normal points away from the track";
    EXPECT_EQ(a.m_hits + b.m_hits, 0);
    // The single line is the rock's track hit. Both karts are in contact with a body, yet neither
    // unknown partner may produce an event.
    EXPECT_EQ(log.size(), 1u) << joined(log);
}

// Runs each TEST_P above twice, with false and true, so every pair is added in both orders.
INSTANTIATE_TEST_SUITE_P(BothOrders, PhysicsDispatchTest, ::testing::Bool());

TEST_F(PhysicsTestF, KartTrackContactNormalPointsFromTheTrackTowardsTheKartInBothBodyOrders)
{
    auto world = makeWorld();
    auto track = makeTrack();
    // On the track: the library names the kart first (a box against a triangle mesh).
    auto kart = makeKart(0, btVector3(0, 0.45f, 0));
    world->addKart(kart.get());
    world->getPhysics()->update(1.0f / 60.0f);
    btDispatcher* dispatcher = world->getPhysics()->getDynamicsWorld()->getDispatcher();
    // Makes sure index 0 below is the contact between kart and track; with more manifolds the
    // check of the body order could look at the wrong one.
    ASSERT_EQ(dispatcher->getNumManifolds(), 1);
    EXPECT_EQ(dispatcher->getManifoldByIndexInternal(0)->getBody0(), kart->getBody());
    ASSERT_GE(kart->m_track_crashes, 1);
    EXPECT_EQ(kart->m_last_material, fakeMaterial(5));
    EXPECT_NEAR(kart->m_last_normal.getY(), 1.0f, 1e-3f) << "kart first";

    // The other order, as the library reports it for other shapes: the track first. The
    // library's normal points from the second body (the kart) towards the first (down here).
    auto other = makeKart(1, btVector3(50, 10, 0));
    world->addKart(other.get());
    // The second kart hangs at x = 50 and height 10, away from the floor, so collision detection
    // does not produce this contact. The manifold is made by hand to force the track into first
    // place.
    btPersistentManifold* manifold = dispatcher->getNewManifold(track->getBody(), other->getBody());
    // The arguments are the contact in the track's frame, the contact in the kart's frame (0.5
    // below its centre), the normal on the second body, and a distance that is negative because
    // the bodies overlap by 0.01.
    btManifoldPoint point(btVector3(50, 0, 0), btVector3(0, -0.5f, 0), btVector3(0, -1, 0), -0.01f);
    // The track is the first body, so its triangle number belongs in m_index0. Triangle 0 is what
    // the expected material 5 is looked up from.
    point.m_index0 = 0;
    manifold->addManifoldPoint(point);
    world->getPhysics()->update(1.0f / 60.0f);
    // No collision algorithm owns a manifold requested by hand, so the test has to return it to
    // the dispatcher itself.
    dispatcher->releaseManifold(manifold);
    ASSERT_GE(other->m_track_crashes, 1);
    EXPECT_EQ(other->m_last_material, fakeMaterial(5));
    // The manifold's normal has y = -1 and the kart must be told +1, so with the track first the
    // direction has to be reversed. In the kart-first case above it is passed on as it is.
    EXPECT_NEAR(other->m_last_normal.getY(), 1.0f, 1e-3f) << "track first";

    world->getPhysics()->removeKart(kart.get());
    world->getPhysics()->removeKart(other.get());
    track.reset();
}

// ----------------------------------------------------------------------------------------------
TEST_F(PhysicsTestF, RemovalDuringTheStepWaitsForTheEndOfTheDispatch)
{
    auto world = makeWorld();
    auto kart = makeKart(0, btVector3(0, 10, 0));
    world->addKart(kart.get());
    world->addKart(kart.get()); // a second add does nothing
    Physics* physics = world->getPhysics();
    EXPECT_EQ(physics->getDynamicsWorld()->getNumCollisionObjects(), 1);
    // The kart's vehicle is registered as an action next to its body. Both counts stay at 1, so
    // the second addKart() duplicated neither.
    EXPECT_EQ(physics->getDynamicsWorld()->getNumActions(), 1);

    // A reset object rescues the kart in the first pair; a projectile meets the kart afterwards.
    PhysicalObject::Settings reset;
    reset.m_crash_reset = true;
    TestObject object("object", reset, false, 0.0f, btVector3(0, 10, 1.4f), &log);
    // The object goes in before the cake so that the rescue starts first and the cake then meets a
    // kart whose removal is already requested.
    physics->getDynamicsWorld()->addRigidBody(object.body());
    TestFlyable cake("cake", nullptr, PowerupManager::POWERUP_CAKE, btVector3(0, 10, -1.3f), &log);
    physics->getDynamicsWorld()->addRigidBody(cake.getBody());
    bool kart_in_world_during_dispatch = false;
    // Takes the sample from inside the dispatch, as the state after update() could not show
    // whether the body was removed early or late. The lambda refers to locals, which are still
    // alive because it runs within update() below.
    cake.m_on_hit = [&]() { kart_in_world_during_dispatch = inWorld(physics, kart->getBody()); };

    physics->update(1.0f / 60.0f);
    EXPECT_EQ(count(log, "cake hit kart0 none"), 1) << joined(log);
    EXPECT_TRUE(kart_in_world_during_dispatch);
    EXPECT_FALSE(inWorld(physics, kart->getBody()));
    EXPECT_EQ(physics->getDynamicsWorld()->getNumActions(), 0) << "the vehicle leaves with the body";

    // Outside the step a removal happens at once, and adding brings everything back.
    physics->addKart(kart.get());
    EXPECT_TRUE(inWorld(physics, kart->getBody()));
    physics->removeKart(kart.get());
    EXPECT_FALSE(inWorld(physics, kart->getBody()));
    // These two bodies were added directly to the dynamics world, so they are taken out the same
    // way.
    physics->getDynamicsWorld()->removeRigidBody(object.body());
    physics->getDynamicsWorld()->removeRigidBody(cake.getBody());
}

TEST_F(PhysicsTestF, AFrameRunsAtMostThreeFixedSubSteps)
{
    auto world = makeWorld();
    QVRDynamicsWorld* dynamics = world->getPhysics()->getDynamicsWorld();
    struct Case
    {
        float dt;
        int sub_steps;
    };
    // With steps of 1/60 s, 0.1 s would need six and is cut to three; 0.001 s is too short for
    // one; 2.5/60 s runs two and leaves half a step over.
    for (const Case& c : {Case{0.1f, 3}, Case{1.0f / 60.0f + 0.001f, 1}, Case{0.001f, 0}, Case{2.5f / 60.0f, 2}})
    {
        // Without this, time left over from one case would be added to the next and could change
        // its number of sub-steps.
        dynamics->resetLocalTime();
        const unsigned long before = dynamics->getSubStepCount();
        world->getPhysics()->update(c.dt);
        EXPECT_EQ((int)(dynamics->getSubStepCount() - before), c.sub_steps) << "dt " << c.dt;
        EXPECT_LT(dynamics->getLocalTime(), 1.0f / 60.0f) << "time beyond three sub-steps is dropped";
    }
    // The remainder of a frame carries over until it is reset.
    dynamics->resetLocalTime();
    world->getPhysics()->update(0.5f / 60.0f);
    EXPECT_NEAR(dynamics->getLocalTime(), 0.5f / 60.0f, 1e-5f);
    dynamics->resetLocalTime();
    EXPECT_EQ(dynamics->getLocalTime(), 0.0f);
}

TEST_F(PhysicsTestF, KartKartPushUsesTheOtherKartsImpulseAndNeverStacks)
{
    // Differs from the default properties in mass, impulse and impulse time, so a mix-up of the
    // two karts' values shows in each of the checks below.
    const KartProperties* heavy = properties("<mass value=\"400\"/>\n<collision impulse=\"5000\" impulse-time=\"0.2\" impulse-type=\"normal\"/>");
    auto world = makeWorld();
    auto light_kart = makeKart(0, btVector3(0, 10, 0));
    TestKart heavy_kart(1, heavy, btVector3(10, 10, 0), &log);
    // The light kart is turned by 90 degrees: its own +x axis is the world's -z axis.
    btTransform turned(btQuaternion(btVector3(0, 1, 0), 1.5707963f), btVector3(0, 10, 0));
    light_kart->getBody()->setWorldTransform(turned);
    light_kart->getBody()->setAngularVelocity(btVector3(0, 3, 0));
    // Equal speeds give a speed factor of 1, and neither kart moves sideways, so the masses alone
    // decide the push.
    light_kart->m_speed = 10;
    heavy_kart.m_speed = 10;

    // The light kart is touched on its left side (smaller local x): it is P, pushed along its +x.
    world->getPhysics()->KartKartCollision(light_kart.get(), Vec3(-0.5f, 0, 0), &heavy_kart, Vec3(0.5f, 0, 0));
    EXPECT_EQ(count(log, "kart0 crashed kart1 1"), 1) << joined(log);
    EXPECT_EQ(count(log, "kart1 crashed kart0 0"), 1) << joined(log);
    // Mass factor 2 clamps to fP = 1.25, fQ = 0.8.
    btKart* p = light_kart->getVehicle();
    btKart* q = heavy_kart.getVehicle();
    EXPECT_NEAR(p->getTimedImpulseTimeLeft(), 0.2f, 1e-6f) << "P gets Q's impulse time";
    EXPECT_NEAR(q->getTimedImpulseTimeLeft(), 0.1f, 1e-6f);
    // P is pushed with Q's impulse: 5000 * 1.25 squared = 7812.5, along the world's -z because the
    // light kart is turned. Q gets P's impulse in return: 3000 * 0.8 squared = 1920, along -x.
    const btVector3 expected_p = btVector3(0, 0, -1) * (5000 * 1.5625f);
    EXPECT_NEAR((p->getTimedImpulse() - expected_p).length(), 0.0f, 0.5f);
    const btVector3 expected_q = btVector3(-1, 0, 0) * (3000 * 0.64f);
    EXPECT_NEAR((q->getTimedImpulse() - expected_q).length(), 0.0f, 0.5f);
    // The push stops the spin of 3 that was set before the collision.
    EXPECT_EQ(light_kart->getBody()->getAngularVelocity().length(), 0.0f);

    // While the pushes run, a second contact crashes both karts again but pushes neither.
    light_kart->getBody()->setAngularVelocity(btVector3(0, 3, 0));
    // Karts and touched sides are swapped, which makes the heavy kart P. A push let through here
    // would replace or add to the stored impulse, so the unchanged value below shows that it was
    // held back.
    world->getPhysics()->KartKartCollision(&heavy_kart, Vec3(-0.5f, 0, 0), light_kart.get(), Vec3(0.5f, 0, 0));
    EXPECT_EQ(log.size(), 4u) << joined(log);
    EXPECT_NEAR((p->getTimedImpulse() - expected_p).length(), 0.0f, 0.5f);
    EXPECT_EQ(light_kart->getBody()->getAngularVelocity().getY(), 3.0f) << "a kart left alone keeps its spin";
}

TEST_F(PhysicsTestF, ReplayedNetworkCollisionsAreRangeChecked)
{
    auto world = makeWorld();
    auto kart0 = makeKart(0, btVector3(0, 10, 0));
    auto kart1 = makeKart(1, btVector3(10, 10, 0));
    world->addKart(kart0.get());
    world->addKart(kart1.get());

    RaceState state;
    // Read as pairs, {0, -1} and {1, 0} are the two valid ones. The rest must be skipped: kart 2
    // does not exist, -1 may not come first, a kart cannot hit itself, 5 and the pair -128, 127
    // are out of range, and the last byte has no partner.
    const std::vector<signed char> bytes = {0, -1, 1, 0, 2, -1, -1, 0, 0, 0, 1, 5, -128, 127, 1};
    EXPECT_EQ(state.replayCollisions(bytes), 2);
    EXPECT_EQ(kart0->m_track_crashes, 1);
    // The bytes carry kart ids alone, so a replayed track crash comes without a material and with
    // a normal pointing straight up.
    EXPECT_EQ(kart0->m_last_material, nullptr);
    EXPECT_NEAR(kart0->m_last_normal.getY(), 1.0f, 1e-6f);
    EXPECT_EQ(count(log, "kart1 crashed kart0 1"), 1) << joined(log);
    EXPECT_EQ(count(log, "kart0 crashed kart1 0"), 1) << joined(log);
    // One line for the track crash of kart 0 and two for the kart pair, so none of the skipped
    // pairs reached a kart.
    EXPECT_EQ(log.size(), 3u) << joined(log);

    // Keeps the pointer so that it can be put back at the end: the world object itself still
    // exists and is destroyed after this test body. EXPECT_EQ does not leave the function on
    // failure, so the restoring line is reached either way.
    World* running = World::m_world;
    World::m_world = nullptr;
    EXPECT_EQ(state.replayCollisions({0, -1}), 0) << "nothing to replay on without a world";
    World::m_world = running;
}
