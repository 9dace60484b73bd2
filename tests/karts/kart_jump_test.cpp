// A kart's jumps on a small generated track: a road platform 2 m above a grass field. Driving off
// its edge is a jump (the ground below changes while the kart is in the air); the landing puffs up
// the jump explosion, once, and driving from road onto grass on the level is no jump.
#include "karts/kart.hpp"

#include "graphics/explosion.hpp"
#include "items/projectile_manager.hpp"
#include "karts/kart_test_env.hpp"

#include <BulletDynamics/Dynamics/btRigidBody.h>

#include <gtest/gtest.h>

#include <string>
#include <vector>

using namespace KartTestEnv;

namespace
{
class JumpTest : public KartTest
{
protected:
    void SetUp() override
    {
        KartTest::SetUp();
        projectile_manager = new ProjectileManager();
    }
    void TearDown() override
    {
        // The explosions go before the world and its track.
        delete projectile_manager;
        projectile_manager = nullptr;
        KartTest::TearDown();
    }

    /** A flat quad from (x0, z0) to (x1, z1) at height y in the given group. */
    static void quad(std::vector<B3dFixture::Vertex>& vertices, B3dFixture::Group& group, float x0,
                     float z0, float x1, float z1, float y)
    {
        const int first = (int)vertices.size();
        for (auto [x, z] : {std::pair{x0, z0}, {x0, z1}, {x1, z1}, {x1, z0}})
            vertices.push_back({x, y, z});
        for (int k : {0, 1, 2, 0, 2, 3})
            group.indices.push_back(first + k);
    }

    /** Road ("road.tga") on z < 0 at the height `platform`, grass ("grass.tga") on z >= 0 at
     *  height 0; 40 m wide. */
    void makeStepTrack(float platform)
    {
        const std::string dir = m_dirs.tmp().str() + "tracks/step/";
        m_dirs.tmp().write("tracks/step/track.xml", "<track name=\"Step\"/>");
        B3dFixture::writeTexture(dir + "road.tga");
        B3dFixture::writeTexture(dir + "grass.tga");
        const std::unique_ptr<XMLNode> materials = parse(
            "<materials><material name=\"road.tga\"/><material name=\"grass.tga\"/></materials>");
        material_manager->pushTempMaterial(materials.get(), "materials.xml");

        std::vector<B3dFixture::Vertex> vertices;
        std::vector<B3dFixture::Group> groups{{"road.tga", {}}, {"grass.tga", {}}};
        for (int j = -6; j < 0; j++)
            quad(vertices, groups[0], -20, j * 10.0f, 20, j * 10.0f + 10, platform);
        for (int j = 0; j < 20; j++)
            quad(vertices, groups[1], -20, j * 10.0f, 20, j * 10.0f + 10, 0.0f);
        B3dFixture::writeMesh(dir + "main.b3d", vertices, groups);

        m_track = std::make_unique<Track>(dir + "track.xml");
        m_world = std::make_unique<KartWorld>(m_track.get());
        m_scene = parse("<scene><track model=\"main.b3d\"/></scene>");
        ASSERT_TRUE(m_track->loadMainTrack(*m_scene));
        m_track->createPhysicsModel(m_track->getNumberOfSceneNodes());
    }

    /** The explosions among the hit effects. */
    static std::vector<const Explosion*> explosions()
    {
        std::vector<const Explosion*> out;
        for (const HitEffect* e : projectile_manager->getHitEffects())
            if (const auto* explosion = dynamic_cast<const Explosion*>(e))
                out.push_back(explosion);
        return out;
    }

    /** Runs frames (hit effects are only added, never updated here) at full throttle straight
     *  ahead until `done` or the time is up. Returns whether `done` was reached. */
    template <typename Done> bool driveUntil(Kart* kart, float seconds, Done done)
    {
        for (int i = 0; i < (int)std::lround(seconds / kStep); i++)
        {
            kart->getControls().m_accel = 1.0f;
            step();
            if (done())
                return true;
        }
        return false;
    }
};
} // namespace

TEST_F(JumpTest, DrivingOffALedgeIsAJumpAndTheLandingAddsOneJumpExplosion)
{
    makeStepTrack(2.0f);
    Kart* kart = addKart(at(btVector3(0, 2.5f, -12)));
    run(0.5f);
    ASSERT_TRUE(kart->isOnGround()) << "settled on the platform";
    ASSERT_TRUE(explosions().empty());

    kart->getBody()->setLinearVelocity(btVector3(0, 0, 15));
    // The kart notices the jump once the ground under it is grass while its wheels are in the air.
    ASSERT_TRUE(driveUntil(kart, 5.0f, [&] { return kart->isJumping(); })) << "the kart never jumped";
    EXPECT_FALSE(kart->isOnGround());
    EXPECT_GT(kart->getXYZ().getZ(), 0.0f) << "past the edge";
    EXPECT_TRUE(explosions().empty()) << "no explosion while the kart is in the air";

    // The physics puts the wheels down; the kart's next update is the landing.
    ASSERT_TRUE(driveUntil(kart, 5.0f, [&] { return !kart->isJumping(); })) << "the kart never landed";
    EXPECT_TRUE(kart->isOnGround());
    const std::vector<const Explosion*> landed = explosions();
    ASSERT_EQ(1u, landed.size()) << "the landing adds the jump explosion";
    EXPECT_GT(landed[0]->getRemainingTime(), 0.0f);

    // Rolling on afterwards adds no more (a bouncing kart may touch down once more within a
    // moment, but it does not jump: the ground under it stays grass).
    run(2.0f);
    EXPECT_EQ(1u, explosions().size());
    EXPECT_LT(kart->getXYZ().getY(), 1.0f) << "on the grass field below";
}

TEST_F(JumpTest, DrivingFromRoadOntoGrassOnTheLevelIsNoJump)
{
    makeStepTrack(0.0f);
    Kart* kart = addKart(at(btVector3(0, 0.5f, -12)));
    run(0.5f);
    ASSERT_TRUE(kart->isOnGround());
    kart->getBody()->setLinearVelocity(btVector3(0, 0, 15));
    ASSERT_TRUE(driveUntil(kart, 5.0f, [&] { return kart->getXYZ().getZ() > 10; }))
        << "the kart never crossed onto the grass";
    run(1.0f);
    EXPECT_FALSE(kart->isJumping());
    EXPECT_TRUE(explosions().empty());
}
