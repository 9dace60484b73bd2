// The cake and the bowling ball in flight on real karts: an aimed cake hits the kart it was
// thrown at, the ball rolls and homes within its angle and ends after its lifespan; projectiles
// removed in the frame they were made, and a long run of 50 projectiles with their hit effects.
#include "items/bowling.hpp"
#include "items/cake.hpp"

#include "graphics/explosion.hpp"
#include "graphics/hit_sfx.hpp"
#include "graphics/particle_kind_manager.hpp"
#include "io/file_manager.hpp"
#include "items/projectile_test_env.hpp"

#include <BulletDynamics/Dynamics/btRigidBody.h>

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <fstream>
#include <sstream>

using namespace ProjectileTestEnv;

namespace
{
/** The projectile fixture with the shipped explosion particles, so that hit effects emit. */
class FlightTest : public ProjectileTest
{
protected:
    void SetUp() override
    {
        ProjectileTest::SetUp();
        for (const char* name : {"explosion.xml", "explosion_bomb.xml", "explosion_cake.xml"})
        {
            std::ifstream in(TestEnv::repositoryDataDir() + "/gfx/" + name);
            std::stringstream text;
            text << in.rdbuf();
            m_dirs.tmp().write(std::string("data/data/gfx/") + name, text.str());
        }
        // Their particle image, as the shipped materials know it.
        file_manager->pushTextureSearchPath(TestEnv::repositoryDataDir() + "/textures/");
        m_materials = parse("<materials><material name=\"spark.png\"/></materials>");
        material_manager->pushTempMaterial(m_materials.get(), "materials.xml");
    }
    void TearDown() override
    {
        ProjectileTest::TearDown();
        ParticleKindManager::destroy();
    }
    std::unique_ptr<XMLNode> m_materials;

    template <typename T> T* fire(Kart* kart, PowerupManager::PowerupType type)
    {
        return dynamic_cast<T*>(projectile_manager->newProjectile(kart, type));
    }
    bool inFlight(const Flyable* f) const
    {
        const auto& all = projectile_manager->getProjectiles();
        return std::find(all.begin(), all.end(), f) != all.end();
    }
    /** Frames until `done` holds, at most `seconds`; whether it came true. */
    template <typename F> bool runUntil(F done, float seconds)
    {
        for (int i = 0; i < (int)std::lround(seconds / kStep); i++)
        {
            if (done())
                return true;
            frame();
        }
        return done();
    }
};
} // namespace

// ----------------------------------------------------------------------------------------------
TEST_F(FlightTest, ACakeAimedAtAKartAheadHitsIt)
{
    // Too far for a straight lob, off to the side: only an aimed throw reaches it.
    Kart* owner = kartAt(0, -20);
    Kart* target = kartAt(4, 5);
    Kart* bystander = kartAt(-30, -20);
    run(0.3f);
    Cake* cake = fire<Cake>(owner, PowerupManager::POWERUP_CAKE);
    ASSERT_NE(cake, nullptr);
    EXPECT_TRUE(cake->isAimed());
    ASSERT_TRUE(runUntil([&] { return exploded(target); }, 3.0f));
    EXPECT_FALSE(inFlight(cake));
    EXPECT_FALSE(exploded(owner));
    EXPECT_FALSE(exploded(bystander));
    // It left its explosion.
    ASSERT_FALSE(projectile_manager->getHitEffects().empty());
    EXPECT_NE(dynamic_cast<Explosion*>(projectile_manager->getHitEffects().back()), nullptr);
}

TEST_F(FlightTest, ACakeLobbedStraightLandsShortAndThrowsOnlyKartsNearIt)
{
    // The kart ahead is outside the aiming cone: the cake is lobbed straight and lands a few
    // units ahead, where nobody is.
    Kart* owner = kartAt(0, -20);
    Kart* aside = kartAt(25, -5);
    run(0.3f);
    Cake* cake = fire<Cake>(owner, PowerupManager::POWERUP_CAKE);
    ASSERT_NE(cake, nullptr);
    EXPECT_FALSE(cake->isAimed());
    Vec3 last = cake->getXYZ();
    ASSERT_TRUE(runUntil(
        [&]
        {
            if (!inFlight(cake))
                return true;
            last = cake->getXYZ();
            return false;
        },
        3.0f));
    EXPECT_GT(last.getZ() - owner->getXYZ().getZ(), 3.0f);
    EXPECT_LT(last.getZ() - owner->getXYZ().getZ(), 20.0f);
    EXPECT_FALSE(exploded(aside));
    EXPECT_FALSE(exploded(owner));
}

// ----------------------------------------------------------------------------------------------
TEST_F(FlightTest, ABowlingBallRollsAndHomesOnlyTowardsKartsWithinItsAngleAndRange)
{
    // The ball rolls along +z; the candidate stands to its right, ahead, behind or out of range.
    const struct
    {
        const char* what;
        float x, z; // of the candidate, relative to the owner
        int pull;   // expected sign of the sideways speed the ball picks up
    } cases[] = {
        {"ahead to the right", 6, 12, 1},
        {"ahead to the left", -6, 12, -1},
        {"beside and behind the ball (beyond 1.3 radians)", 4, -3, 0},
        {"ahead, beyond the range", 3, 30, 0},
        {"nobody", 0, 0, 0},
    };
    float x0 = -120;
    for (const auto& c : cases)
    {
        SCOPED_TRACE(c.what);
        x0 += 50;
        Kart* owner = kartAt(x0, -100);
        Kart* candidate = c.x == 0 && c.z == 0 ? nullptr : kartAt(x0 + c.x, -100 + c.z);
        run(0.2f);
        Bowling* ball = fire<Bowling>(owner, PowerupManager::POWERUP_BOWLING);
        ASSERT_NE(ball, nullptr);
        const Vec3 start = ball->getXYZ();
        // A quarter of a second: the ball has not reached the candidate.
        for (int i = 0; i < 15; i++)
            frame();
        ASSERT_TRUE(inFlight(ball));
        const btVector3 v = ball->getBody()->getLinearVelocity();
        EXPECT_GT(ball->getXYZ().getZ() - start.getZ(), 5.0f) << "it rolls forward";
        EXPECT_GT(v.z(), 20.0f);
        // The homing force over 0.25 s gives a few hundredths of a unit per second sideways.
        const float expected = Bowling::m_st_force_to_target / 50.0f * 0.25f;
        // Within a fifth and three times what the force alone gives a free body: the ball also
        // bounces and spins on the ground.
        if (c.pull == 0)
        {
            EXPECT_NEAR(v.x(), 0.0f, 0.05f * expected);
        }
        else
        {
            EXPECT_GT(v.x() * c.pull, 0.2f * expected);
            EXPECT_LT(v.x() * c.pull, 3.0f * expected);
        }
        EXPECT_FALSE(candidate && exploded(candidate));
        projectile_manager->cleanup();
    }
}

TEST_F(FlightTest, ABowlingBallEndsAfterItsLifespanWithTheCrashSound)
{
    Kart* owner = kartAt(0, -150);
    run(0.2f);
    Bowling* ball = fire<Bowling>(owner, PowerupManager::POWERUP_BOWLING);
    ASSERT_NE(ball, nullptr);
    for (int i = 0; i < 10; i++)
        frame();
    // Its clock moves on to just before the end of its 20 seconds, still rolling on the track.
    ASSERT_FALSE(ball->updateAndDelete(19.7f - ball->getFlightTime()));
    EXPECT_FALSE(ball->hasHit());
    ASSERT_TRUE(runUntil([&] { return !inFlight(ball); }, 0.5f));
    EXPECT_FALSE(exploded(owner));
    // The hit effect is the ball's sound, not an explosion.
    const auto& effects = projectile_manager->getHitEffects();
    for (const HitEffect* e : effects)
        EXPECT_EQ(dynamic_cast<const Explosion*>(e), nullptr);
}

TEST_F(FlightTest, ABowlingBallThatComesToRestEnds)
{
    Kart* owner = kartAt(0, 0);
    run(0.2f);
    Bowling* ball = fire<Bowling>(owner, PowerupManager::POWERUP_BOWLING);
    ASSERT_NE(ball, nullptr);
    frame();
    ASSERT_TRUE(inFlight(ball));
    // Stopped on the flat ground, it stays at rest.
    ball->getBody()->setLinearVelocity(btVector3(0, 0, 0));
    ball->getBody()->setAngularVelocity(btVector3(0, 0, 0));
    EXPECT_TRUE(runUntil([&] { return !inFlight(ball); }, 0.5f));
}

// ----------------------------------------------------------------------------------------------
TEST_F(FlightTest, ProjectilesRemovedInTheFrameTheyWereMadeLeaveTheirEffectsOnly)
{
    Kart* owner = kartAt(0, 0);
    // A kart right in front of the owner: the ball touches it in the first physics step.
    Kart* blocker = kartAt(0, 1.6f);
    run(0.3f);
    Flyable* ball = projectile_manager->newProjectile(owner, PowerupManager::POWERUP_BOWLING);
    frame();
    EXPECT_FALSE(inFlight(ball));
    EXPECT_TRUE(exploded(blocker));

    // Two cakes thrown in one frame meet where they start and end each other at once.
    Kart* thrower = kartAt(40, 0);
    run(0.2f);
    projectile_manager->cleanup();
    Flyable* first = projectile_manager->newProjectile(thrower, PowerupManager::POWERUP_CAKE);
    Flyable* second = projectile_manager->newProjectile(thrower, PowerupManager::POWERUP_CAKE);
    frame();
    EXPECT_FALSE(inFlight(first));
    EXPECT_FALSE(inFlight(second));
    EXPECT_EQ(projectile_manager->getHitEffects().size(), 2u);

    // Made and hit before any update, or made and cleared away by a world reset in that frame.
    for (PowerupManager::PowerupType type : {PowerupManager::POWERUP_CAKE, PowerupManager::POWERUP_BOWLING})
    {
        SCOPED_TRACE(type);
        projectile_manager->cleanup();
        Flyable* hit_at_once = projectile_manager->newProjectile(thrower, type);
        hit_at_once->hit(nullptr, nullptr);
        projectile_manager->update(kStep);
        EXPECT_FALSE(inFlight(hit_at_once));
        EXPECT_EQ(projectile_manager->getHitEffects().size(), type == PowerupManager::POWERUP_CAKE ? 1u : 0u)
            << "an explosion lasts, the ball's silent sound ends at once";
        projectile_manager->newProjectile(thrower, type);
        projectile_manager->cleanup();
        EXPECT_TRUE(projectile_manager->getProjectiles().empty());
        frame();
    }
}

// ----------------------------------------------------------------------------------------------
TEST_F(FlightTest, FiftyProjectilesWithTheirHitEffectsForAThousandFrames)
{
    // Four karts on a square, turned so that they fire past and at each other: cakes are aimed
    // or lobbed, balls roll and home; hits throw karts about while their own projectiles fly.
    Kart* karts[4] = {kartAt(-15, -15, 0.6f), kartAt(15, -15, -0.6f), kartAt(15, 15, 3.7f),
                      kartAt(-15, 15, 2.5f)};
    run(0.3f);
    int fired = 0, most_effects = 0;
    size_t most_in_flight = 0;
    for (int frame_nr = 0; frame_nr < 1000; frame_nr++)
    {
        // One shot per frame, the karts in turn: projectiles fired together from one kart would
        // touch and end each other at once.
        if (projectile_manager->getProjectiles().size() < 50)
        {
            const PowerupManager::PowerupType type =
                fired % 3 == 2 ? PowerupManager::POWERUP_BOWLING : PowerupManager::POWERUP_CAKE;
            ASSERT_NE(projectile_manager->newProjectile(karts[fired % 4], type), nullptr);
            fired++;
        }
        frame();
        most_in_flight = std::max(most_in_flight, projectile_manager->getProjectiles().size());
        most_effects = std::max(most_effects, (int)projectile_manager->getHitEffects().size());
    }
    // Projectiles kept ending (and being replaced) all along, each leaving its effect.
    EXPECT_GT(fired, 200);
    EXPECT_EQ(most_in_flight, 50u);
    EXPECT_GT(most_effects, 10);
    for (Kart* k : karts)
        EXPECT_TRUE(std::isfinite(k->getXYZ().getX()) && std::isfinite(k->getXYZ().getZ()));
    projectile_manager->cleanup();
}
