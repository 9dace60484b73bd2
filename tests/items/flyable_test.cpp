// The projectile base: target choice, the interception maths, owner immunity, the track's box,
// the explosion radius, and the projectile manager's lists.
#include "items/flyable.hpp"

#include "graphics/hit_effect.hpp"
#include "items/projectile_test_env.hpp"
#include "support/test_world.hpp"

#include <gtest/gtest.h>

#include <cmath>

using namespace ProjectileTestEnv;

namespace
{
/** A kart stand-in at a transform with a speed along its heading. */
class MovingKart : public TestDoubles::StillKart
{
public:
    // The heading turns about +y in radians, so 0 faces +z and pi/2 faces +x. closestApproach
    // builds its velocities from the same sin/cos convention.
    MovingKart(const Vec3& xyz, float heading, float speed) : m_speed(speed)
    {
        m_transform = btTransform(btQuaternion(btVector3(0, 1, 0), heading), xyz);
    }
    float getSpeed() const override { return m_speed; }

private:
    float m_speed;
};

/** Where a projectile thrown with the computed angle at horizontal speed v meets the target:
 *  the largest miss over the flight (the closest approach of the two straight paths). */
float closestApproach(const Vec3& origin, const MovingKart& target, float v, float fire_angle)
{
    const Vec3 p_vel(std::sin(fire_angle) * v, 0, std::cos(fire_angle) * v);
    const float h = target.getHeading();
    const Vec3 t_vel(std::sin(h) * target.getSpeed(), 0, std::cos(h) * target.getSpeed());
    Vec3 d = target.getXYZ() - origin;
    // Height is dropped because only the horizontal paths are compared here; the vertical part of
    // the throw is the separate up speed.
    d.setY(0);
    const Vec3 rel = t_vel - p_vel;
    // The squared gap |d + rel * t|^2 is smallest where its derivative is zero, which gives this
    // t. For a target 30 ahead driving away at 10 and a throw at 25, rel is -15 along z and t is
    // 2. Equal velocities never close the gap, so t stays 0 instead of dividing by zero.
    const float t = rel.length2() > 0 ? -d.dot(rel) / rel.length2() : 0.0f;
    // A closest approach in the past would mean the throw points away from the target, yet the
    // returned distance could still be tiny. This check catches that.
    EXPECT_GT(t, 0.0f);
    return (d + rel * t).length();
}
} // namespace

// ----------------------------------------------------------------------------------------------
TEST(FlyableInterception, AStandingTargetIsAimedAtDirectlyWithTheBallisticUpSpeed)
{
    const struct
    {
        float x, y, z;
    } cases[] = {{0, 0, 20}, {20, 0, 0}, {-15, 0, 15}, {0, 0, -30}, {5, 2, 12}};
    for (const auto& c : cases)
    {
        const MovingKart target(Vec3(c.x, c.y, c.z), 0.0f, 0.0f);
        // -99 is no possible angle, so an output that was never written fails the checks below.
        float angle = -99, up = -99;
        ASSERT_TRUE(
            Flyable::getLinearKartItemIntersection(Vec3(0, 0, 0), &target, 20.0f, 9.8f, 0.0f, &angle, &up))
            << c.x << " " << c.z;
        const float len = std::sqrt(c.x * c.x + c.z * c.z);
        // Sine and cosine are compared rather than the angle itself, because the target straight
        // behind may be reported as pi or as -pi.
        EXPECT_NEAR(std::sin(angle), c.x / len, 1e-4) << c.x << " " << c.z;
        EXPECT_NEAR(std::cos(angle), c.z / len, 1e-4) << c.x << " " << c.z;
        const float t = len / 20.0f;
        // Solving y = up * t - g * t^2 / 2 for the up speed. The target 20 ahead is reached after
        // 1 s and needs 4.9; the one at (5, 2, 12) is 13 away, takes 0.65 s and needs about 6.26.
        EXPECT_NEAR(up, c.y / t + 0.5f * t * 9.8f, 1e-3) << c.x << " " << c.z;
    }
}

TEST(FlyableInterception, AMovingTargetIsMetWhereItWillBe)
{
    // The targets drive straight away, across the line of fire, away at a slant and almost back at
    // the thrower, since heading 3.0 is close to pi.
    const struct
    {
        float x, z, heading, speed;
    } cases[] = {
        {0, 30, 0.0f, 10.0f}, {10, 30, 1.5707963f, 8.0f}, {-20, 25, -0.7f, 12.0f}, {5, 40, 3.0f, 5.0f}};
    for (const auto& c : cases)
    {
        const MovingKart target(Vec3(c.x, 0, c.z), c.heading, c.speed);
        float angle = 0, up = 0;
        ASSERT_TRUE(
            Flyable::getLinearKartItemIntersection(Vec3(0, 0, 0), &target, 25.0f, 9.8f, 0.0f, &angle, &up));
        // The angle is judged by following both straight paths, not by repeating the formula under
        // test, so any correct solution passes.
        EXPECT_LT(closestApproach(Vec3(0, 0, 0), target, 25.0f, angle), 0.05f) << c.x << " " << c.z;
        EXPECT_TRUE(std::isfinite(up));
    }
}

TEST(FlyableInterception, DegenerateThrowsAreRefusedAndLeaveTheOutputsAlone)
{
    // For the sideways case a meeting at time t needs 100 + 3600 * t^2 = 400 * t^2, which no real
    // t satisfies. In the offset case the throw would start 5 ahead although the target stands
    // only 2 away.
    const struct
    {
        const char* what;
        Vec3 xyz;
        float heading, speed, item_speed, forward_offset;
    } cases[] = {
        {"target on the origin", Vec3(0, 0, 0), 0.0f, 0.0f, 20.0f, 0.0f},
        {"target straight above", Vec3(0, 5, 0), 0.0f, 3.0f, 20.0f, 0.0f},
        {"target driving away sideways faster than the throw", Vec3(0, 0, 10), 1.5707963f, 60.0f, 20.0f,
         0.0f},
        {"no throw speed", Vec3(0, 0, 10), 0.0f, 0.0f, 0.0f, 0.0f},
        {"start offset beyond the meeting point", Vec3(0, 0, 2), 0.0f, 0.0f, 20.0f, 5.0f},
    };
    for (const auto& c : cases)
    {
        const MovingKart target(c.xyz, c.heading, c.speed);
        // Marker values: the exact comparisons below prove that a refused throw writes neither
        // output, so a caller keeps what it had.
        float angle = 123.0f, up = 456.0f;
        EXPECT_FALSE(Flyable::getLinearKartItemIntersection(Vec3(0, 0, 0), &target, c.item_speed, 9.8f,
                                                            c.forward_offset, &angle, &up))
            << c.what;
        EXPECT_EQ(angle, 123.0f) << c.what;
        EXPECT_EQ(up, 456.0f) << c.what;
    }
}

// ----------------------------------------------------------------------------------------------
TEST_F(ProjectileTest, ClosestKartScoresDistanceAndWholeHeightAndKeepsToTheCone)
{
    Kart* owner = kartAt(0, 0);
    run(0.3f);
    // Read after the run, because the case offsets must be relative to where the kart is now, not
    // to where it was placed.
    const Vec3 o = owner->getXYZ();
    struct Case
    {
        const char* what;
        float x, dy, z;
        bool backwards;
        bool chosen;
    };
    // The accepted 50 degrees and the refused 60 degrees enclose the edge of the cone. The pair at
    // 20 behind differs only in the flag, which turns the cone round.
    const Case cases[] = {
        {"straight ahead", 0, 0, 20, false, true},
        {"0.9 above: no height penalty", 0, 0.9f, 20, false, true},
        {"1.5 above: 2 added", 0, 1.5f, 20, false, true},
        {"51 away", 0, 0, 51, false, false},
        {"60 degrees off the axis", 20 * 0.8660254f, 0, 20 * 0.5f, false, false},
        {"50 degrees off the axis", 20 * 0.7660444f, 0, 20 * 0.6427876f, false, true},
        {"behind", 0, 0, -20, false, false},
        {"behind, looking back", 0, 0, -20, true, true},
    };
    for (const Case& c : cases)
    {
        // The candidate is a stand-in placed exactly; the projectile is the owner's cake.
        MovingKart other(Vec3(o.getX() + c.x, o.getY() + c.dy, o.getZ() + c.z), 0.0f, 0.0f);
        m_world->addKart(&other);
        Cake cake(owner);
        const AbstractKart* found = nullptr;
        float score = 0;
        Vec3 delta;
        cake.getClosestKart(&found, &score, &delta, owner, c.backwards);
        EXPECT_EQ(found == &other, c.chosen) << c.what;
        if (c.chosen)
        {
            // The score is the squared distance plus 2 for each whole unit of height. At 0.9 up it
            // is 400 + 0.81 + 0, at 1.5 up it is 400 + 2.25 + 2 = 404.25.
            const float d2 = c.x * c.x + c.dy * c.dy + c.z * c.z;
            EXPECT_NEAR(score, d2 + 2.0f * std::trunc(c.dy), 1e-2) << c.what;
        }
        // Emptying the list drops the fixture's own karts as well, so they are put back for the
        // next case.
        m_world->clearKarts();
        for (auto& k : m_karts)
            m_world->addKart(k.get());
    }
}

TEST_F(ProjectileTest, ClosestKartWithoutReferenceSkipsOwnerInvulnerableAndAnimatedKarts)
{
    Kart* owner = kartAt(0, 0);
    // The squared distances from the owner are 34 for this kart and 244 for the far one, so each
    // exclusion below moves the choice one kart further out.
    Kart* near = kartAt(3, 5);
    Kart* far = kartAt(-10, 12);
    run(0.3f);
    Cake cake(owner);
    const AbstractKart* found = nullptr;
    float score = 0;
    Vec3 delta;
    cake.getClosestKart(&found, &score, &delta);
    EXPECT_EQ(found, near);
    // No time passes in this test, so the invulnerability still holds at the last search.
    near->setInvulnerableTime(1.0f);
    cake.getClosestKart(&found, &score, &delta);
    EXPECT_EQ(found, far);
    new AbstractKartAnimation(far, "RescueAnimation"); // owned by the kart
    // `found` still points to the far kart here; the null below shows that a search without a
    // candidate overwrites the old result.
    cake.getClosestKart(&found, &score, &delta);
    EXPECT_EQ(found, nullptr);
}

// ----------------------------------------------------------------------------------------------
TEST_F(ProjectileTest, TheOwnerIsImmuneForTwoSecondsThenHitLikeAnyKart)
{
    Kart* owner = kartAt(0, 0);
    run(0.3f);
    Cake cake(owner);
    // A refused hit must leave no trace: the projectile is not marked as having hit and the owner
    // is not thrown.
    EXPECT_FALSE(cake.hit(owner, nullptr));
    EXPECT_FALSE(cake.hasHit());
    EXPECT_FALSE(exploded(owner));
    // The updates add up to 1.9 s and then 2.1 s, one on each side of the two-second limit.
    cake.updateAndDelete(1.9f);
    EXPECT_FALSE(cake.hit(owner, nullptr));
    cake.updateAndDelete(0.2f);
    EXPECT_TRUE(cake.hit(owner, nullptr));
    EXPECT_TRUE(cake.hasHit());
    EXPECT_TRUE(exploded(owner));
}

TEST_F(ProjectileTest, AProjectileLeavingTheTracksBoxIsRemoved)
{
    Kart* owner = kartAt(0, 0);
    run(0.3f);
    const Vec3 min = m_track->getAABBMin(), max = m_track->getAABBMax();
    // The pairs at 0.05 and 0.2 from a side enclose the margin within which a projectile already
    // counts as outside. The limits come from the track, so the cases follow its size.
    const struct
    {
        const char* what;
        Vec3 xyz;
        bool removed;
    } cases[] = {
        {"inside", Vec3(0, 5, 0), false},
        {"0.2 inside the low x side", Vec3(min.getX() + 0.2f, 5, 0), false},
        {"0.05 inside the low x side", Vec3(min.getX() + 0.05f, 5, 0), true},
        {"0.05 inside the high z side", Vec3(0, 5, max.getZ() - 0.05f), true},
        {"below the ground's box", Vec3(0, min.getY() + 0.05f, 0), true},
        {"0.05 below the top", Vec3(0, max.getY() - 0.05f, 0), true},
        {"0.2 below the top", Vec3(0, max.getY() - 0.2f, 0), false},
    };
    for (const auto& c : cases)
    {
        // Each case needs a new cake, because a removed one stays marked as having hit.
        Cake cake(owner);
        cake.setXYZ(c.xyz);
        // The step is so short that the cake hardly moves, and the position set above decides the
        // outcome.
        EXPECT_EQ(cake.updateAndDelete(0.001f), c.removed) << c.what;
        EXPECT_EQ(cake.hasHit(), c.removed) << c.what;
    }
}

TEST_F(ProjectileTest, AnExplosionThrowsKartsWithinTheirRadiusButNeverTheOwner)
{
    Kart* owner = kartAt(0, -1.5f);
    const float r = m_kart_type->getExplosionRadius();
    // Keeps the inside kart, placed at r - 0.6, clear of the centre. With a radius of 5 the two
    // karts would stand at 4.4 and 5.6 on opposite sides.
    ASSERT_GT(r, 1.0f);
    Kart* inside = kartAt(r - 0.6f, 0);
    Kart* outside = kartAt(-(r + 0.6f), 0);
    run(0.3f);
    Cake cake(owner);
    // The explosion happens where the projectile is, level with the karts.
    cake.setXYZ(Vec3(0, inside->getXYZ().getY(), 0));
    // No kart and no object is named as hit, so whatever happens to the karts comes from the
    // radius alone.
    EXPECT_TRUE(cake.hit(nullptr, nullptr));
    EXPECT_TRUE(exploded(inside));
    EXPECT_FALSE(exploded(outside));
    EXPECT_FALSE(exploded(owner));
}

TEST_F(ProjectileTest, ADirectHitExplodesTheKartHitWhereverItIs)
{
    Kart* owner = kartAt(0, 0);
    Kart* target = kartAt(50, 50);
    Kart* bystander = kartAt(60, 60);
    run(0.3f);
    Bowling ball(owner);
    // The target is about 70 from the owner, but hit() is told which kart was struck and does not
    // check the distance.
    ASSERT_TRUE(ball.hit(target, nullptr));
    EXPECT_TRUE(exploded(target));
    // The bowling ball has no secondary hits.
    EXPECT_FALSE(exploded(bystander));
}

// ----------------------------------------------------------------------------------------------
namespace
{
class CountingEffect : public HitEffect
{
public:
    // The counter belongs to the test, which can read it after the manager has removed the effect.
    explicit CountingEffect(int* updates) : m_updates(updates) {}
    bool updateAndDelete(float) override
    {
        (*m_updates)++;
        // Never finished, so the effect stays in the manager's list and goes on counting until
        // cleanup.
        return false;
    }

private:
    int* m_updates;
};

/** A projectile that finishes at its first update and leaves a counting effect. */
class OneFrameFlyable : public Flyable
{
public:
    OneFrameFlyable(AbstractKart* owner, int* effect_updates, int* deleted)
        : Flyable(owner, PowerupManager::POWERUP_CAKE), m_effect_updates(effect_updates), m_deleted(deleted)
    {
    }
    // Counting in the destructor lets the test see deletions without touching a projectile that is
    // gone.
    ~OneFrameFlyable() override { (*m_deleted)++; }
    bool updateAndDelete(float) override { return m_done; }
    irr::core::stringw getHitString(const AbstractKart*) const override { return L""; }
    // Each call makes a new effect, so two finished projectiles leave two entries in the effects
    // list.
    HitEffect* getHitEffect() const override { return new CountingEffect(m_effect_updates); }
    bool m_done = true;

private:
    int* m_effect_updates;
    int* m_deleted;
};
} // namespace

TEST_F(ProjectileTest, ManagerCreatesOnlyProjectileKinds)
{
    Kart* owner = kartAt(0, 0);
    run(0.2f);
    for (PowerupManager::PowerupType t :
         {PowerupManager::POWERUP_NOTHING, PowerupManager::POWERUP_BUBBLEGUM, PowerupManager::POWERUP_ZIPPER,
          PowerupManager::POWERUP_SWITCH, PowerupManager::POWERUP_SWATTER, PowerupManager::POWERUP_PARACHUTE,
          PowerupManager::POWERUP_ANCHOR})
    {
        // A refused kind gives null and must not leave an entry in the list either.
        EXPECT_EQ(projectile_manager->newProjectile(owner, t), nullptr) << t;
        EXPECT_TRUE(projectile_manager->getProjectiles().empty()) << t;
    }
    for (PowerupManager::PowerupType t :
         {PowerupManager::POWERUP_CAKE, PowerupManager::POWERUP_BOWLING, PowerupManager::POWERUP_PLUNGER})
    {
        Flyable* f = projectile_manager->newProjectile(owner, t);
        ASSERT_NE(f, nullptr) << t;
        EXPECT_EQ(f->getType(), t);
        // New projectiles are appended, so the latest one is last.
        EXPECT_EQ(projectile_manager->getProjectiles().back(), f);
    }
    projectile_manager->cleanup();
    EXPECT_TRUE(projectile_manager->getProjectiles().empty());
    EXPECT_TRUE(projectile_manager->getHitEffects().empty());
}

TEST_F(ProjectileTest, ManagerRemovesFinishedProjectilesInTheirFrameWithoutSkippingAny)
{
    Kart* owner = kartAt(0, 0);
    int effect_updates = 0, deleted = 0;
    // Two finished projectiles stand side by side ahead of a live one. A loop that erased the
    // first and then stepped on would pass over the second.
    auto* a = new OneFrameFlyable(owner, &effect_updates, &deleted);
    auto* b = new OneFrameFlyable(owner, &effect_updates, &deleted);
    auto* c = new OneFrameFlyable(owner, &effect_updates, &deleted);
    c->m_done = false;
    projectile_manager->addProjectile(a);
    projectile_manager->addProjectile(b);
    projectile_manager->addProjectile(c);
    projectile_manager->update(kStep);
    // Both finished ones went in the frame they finished; their effects ran in that frame too.
    EXPECT_EQ(deleted, 2);
    ASSERT_EQ(projectile_manager->getProjectiles().size(), 1u);
    EXPECT_EQ(projectile_manager->getProjectiles()[0], c);
    EXPECT_EQ(projectile_manager->getHitEffects().size(), 2u);
    // One update per effect: they join the list early enough to be run by the same manager update
    // that removed their projectiles.
    EXPECT_EQ(effect_updates, 2);
    EXPECT_TRUE(projectile_manager->projectileIsClose(owner, 100.0f));
    // Even the surviving projectile is not within a range of zero.
    EXPECT_FALSE(projectile_manager->projectileIsClose(owner, 0.0f));

    // Cleanup deletes the projectile still in flight, which makes three, and drops the effects.
    // The next update therefore leaves their counter at 2.
    projectile_manager->cleanup();
    EXPECT_EQ(deleted, 3);
    projectile_manager->update(kStep);
    EXPECT_EQ(effect_updates, 2);
    EXPECT_FALSE(projectile_manager->projectileIsClose(owner, 100.0f));
}
