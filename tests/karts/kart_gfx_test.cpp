// Tests of a kart's effects: KartGFX emitters (placement, rates, boxes, skid levels, terrain, the
// graphical-effects setting) and the kart's shadow and stars.
#include "graphics/material_test_env.hpp"
#include "graphics/particle_emitter.hpp"
#include "graphics/particle_kind_manager.hpp"
#include "graphics/shadow.hpp"
#include "graphics/stars.hpp"
#include "karts/kart_gfx.hpp"
#include "karts/kart_model.hpp"
#include "karts/kart_test_env.hpp"
#include "physics/bt_kart.hpp"

#include <gtest/gtest.h>

#include <cmath>

namespace
{
using G = KartGFX;

/** A particle file: `shape` "point" or "box", rates 10 to 110. */
std::string particles(const std::string& texture, const std::string& shape = "point")
{
    return "<?xml version=\"1.0\"?>\n<particles emitter=\"" + shape +
           "\" box_x=\"0.2\" box_y=\"0.1\" box_z=\"0.1\">\n"
           "<spreading angle=\"10\"/>\n<velocity x=\"0\" y=\"0\" z=\"-0.004\"/>\n<material file=\"" +
           texture +
           "\"/>\n<rate min=\"10\" max=\"110\"/>\n<lifetime min=\"100\" max=\"200\"/>\n<size min=\"0.2\" "
           "max=\"0.3\"/>\n"
           "</particles>\n";
}

/** The kart effects' particle files (with textures missing: the kinds do without). */
void writeEffectData(const TestEnv::TempDir& tmp)
{
    tmp.write("data/data/gfx/nitro.xml", particles("nitro.png", "box"));
    tmp.write("data/data/gfx/nitro-smoke.xml", particles("smoke.png"));
    tmp.write("data/data/gfx/zipper_fire.xml", particles("fire.png", "box"));
    tmp.write("data/data/gfx/smoke.xml", particles("smoke.png"));
    tmp.write("data/data/gfx/skid1.xml", particles("spark.png"));
    tmp.write("data/data/gfx/skid2.xml", particles("spark2.png"));
}

/** The kart fixture with the kart effects' particle files in the data folder. */
class KartGFXTest : public KartTestEnv::KartTest
{
protected:
    void SetUp() override
    {
        KartTest::SetUp();
        writeEffectData(m_dirs.tmp());
    }
    void TearDown() override
    {
        KartTest::TearDown();
        ParticleKindManager::destroy();
    }
    static irr::core::vector3df pos(const KartGFX& gfx, G::KartGFXType t)
    {
        return gfx.getEmitter(t)->getNode()->getPosition();
    }
};

void expectNear(const irr::core::vector3df& a, const irr::core::vector3df& b)
{
    EXPECT_NEAR(a.X, b.X, 1e-5f);
    EXPECT_NEAR(a.Y, b.Y, 1e-5f);
    EXPECT_NEAR(a.Z, b.Z, 1e-5f);
}

TEST_F(KartGFXTest, EmittersSitAtTheirPlacesOfTheKart)
{
    makeTrack();
    // The model-free kart: height 0.5, length 1.4, rear wheels at x ±0.5, z -0.7; no nitro emitters.
    Kart* kart = addKart(at(btVector3(0, 1, 0)));
    const KartGFX& gfx = *kart->getKartGFX();
    const irr::core::vector3df nitro(0.0f, 0.1f, -0.14f);
    struct Place
    {
        G::KartGFXType type;
        irr::core::vector3df position;
    };
    const Place places[] = {{G::GFX_NITRO_1, nitro},
                            {G::GFX_NITRO_2, nitro},
                            {G::GFX_NITRO_SMOKE_1, nitro},
                            {G::GFX_NITRO_SMOKE_2, nitro},
                            {G::GFX_ZIPPER, {0.0f, 0.175f, -0.49f}},
                            {G::GFX_SKID_1_LEFT, {-0.5f, 0.05f, -0.8f}},
                            {G::GFX_SKID_1_RIGHT, {0.5f, 0.05f, -0.8f}}};
    for (const Place& p : places)
    {
        SCOPED_TRACE(p.type);
        ASSERT_NE(gfx.getEmitter(p.type), nullptr);
        expectNear(pos(gfx, p.type), p.position);
    }
    // The terrain emitter lives in world space; the second skid level has no emitters of its own.
    EXPECT_NE(gfx.getEmitter(G::GFX_TERRAIN), nullptr);
    EXPECT_EQ(gfx.getEmitter(G::GFX_SKID_2_LEFT), nullptr);
    EXPECT_EQ(gfx.getEmitter(G::GFX_SKID_2_RIGHT), nullptr);
    EXPECT_NE(gfx.getSkidKind(1), nullptr);
    EXPECT_NE(gfx.getSkidKind(2), nullptr);
    EXPECT_NE(gfx.getSkidKind(1), gfx.getSkidKind(2));
}

TEST_F(KartGFXTest, RatesBoxesAndSkidLevels)
{
    makeTrack();
    Kart* kart = addKart(at(btVector3(0, 1, 0)));
    KartGFX& gfx = *kart->getKartGFX();

    // Relative rates: the kind's 10 to 110 particles per second; a negative fraction is off.
    struct Rate
    {
        float f;
        int expected;
    };
    for (const Rate& r : {Rate{-0.5f, 0}, Rate{0.0f, 10}, Rate{0.5f, 60}, Rate{1.0f, 110}})
    {
        gfx.setCreationRateRelative(G::GFX_NITRO_1, r.f);
        EXPECT_EQ(gfx.getEmitter(G::GFX_NITRO_1)->getCreationRate(), r.expected) << r.f;
    }
    gfx.setCreationRateAbsolute(G::GFX_ZIPPER, 800.0f);
    EXPECT_EQ(gfx.getEmitter(G::GFX_ZIPPER)->getCreationRate(), 800);

    // The box reaches max(0.25, speed × dt) behind the emitter.
    struct Box
    {
        float speed, dt, size;
    };
    for (const Box& b : {Box{10.0f, 0.01f, 0.25f}, Box{30.0f, 0.02f, 0.6f}, Box{-50.0f, 0.02f, 0.25f}})
    {
        gfx.resizeBox(G::GFX_NITRO_1, b.speed, b.dt);
        auto* box =
            static_cast<irr::scene::IParticleBoxEmitter*>(gfx.getEmitter(G::GFX_NITRO_1)->getEmitter());
        EXPECT_NEAR(std::fabs(box->getBox().MaxEdge.Z - box->getBox().MinEdge.Z), b.size, 1e-5f) << b.speed;
    }

    // Level 1 shows the first skid kind on both rear emitters, any other level the second.
    for (unsigned level : {1u, 2u, 1u, 7u})
    {
        gfx.setCreationRateRelative(G::GFX_SKID_1_LEFT, 1.0f);
        gfx.setSkidLevel(level);
        const ParticleKind* want = gfx.getSkidKind(level == 1 ? 1 : 2);
        for (G::KartGFXType t : {G::GFX_SKID_1_LEFT, G::GFX_SKID_1_RIGHT})
        {
            EXPECT_EQ(gfx.getEmitter(t)->getParticlesInfo(), want) << level;
            EXPECT_EQ(gfx.getEmitter(t)->getCreationRate(), 10) << level; // relative rate 0: the minimum
        }
    }

    // Reset switches everything off; each update flips the terrain wheel.
    gfx.setCreationRateAbsolute(G::GFX_NITRO_2, 50.0f);
    gfx.update(0.01f);
    gfx.reset();
    EXPECT_EQ(gfx.getWheelToggle(), 1);
    for (int t = 0; t < G::GFX_COUNT; t++)
    {
        if (gfx.getEmitter((G::KartGFXType)t))
        {
            EXPECT_EQ(gfx.getEmitter((G::KartGFXType)t)->getCreationRate(), 0) << t;
        }
    }
    gfx.update(0.01f);
    EXPECT_EQ(gfx.getWheelToggle(), 0);
    gfx.update(0.01f);
    EXPECT_EQ(gfx.getWheelToggle(), 1);
}

TEST_F(KartGFXTest, GraphicalEffectsOffGiveNoEmittersAndTheKartStillDrives)
{
    makeTrack();
    UserConfigParams::m_graphical_effects = false;
    Kart* kart = addKart(at(btVector3(0, 0.6f, 0)));
    KartGFX& gfx = *kart->getKartGFX();
    for (int t = 0; t < G::GFX_COUNT; t++)
        EXPECT_EQ(gfx.getEmitter((G::KartGFXType)t), nullptr) << t;
    // Every call is accepted and does nothing.
    gfx.setCreationRateRelative(G::GFX_NITRO_1, 1.0f);
    gfx.setSkidLevel(2);
    gfx.resizeBox(G::GFX_ZIPPER, 10.0f, 0.1f);
    gfx.updateTerrain(nullptr);
    kart->showStarEffect(2.0f);

    run(0.5f);
    kart->getControls().m_accel = 1.0f;
    run(1.0f);
    EXPECT_GT(kart->getSpeed(), 1.0f);
    EXPECT_GT(kart->getXYZ().getZ(), 0.3f);
}

TEST_F(KartGFXTest, AParticleFileThatCannotBeReadLeavesOnlyThatEffectOut)
{
    makeTrack();
    writeData("gfx/skid2.xml", "<particles");
    std::string err;
    Kart* kart = nullptr;
    err = MaterialTestEnv::stderrOf([&] { kart = addKart(at(btVector3(0, 1, 0))); });
    EXPECT_NE(err.find("skid2.xml"), std::string::npos) << err;
    KartGFX& gfx = *kart->getKartGFX();
    EXPECT_EQ(gfx.getSkidKind(2), nullptr);
    ASSERT_NE(gfx.getEmitter(G::GFX_SKID_1_LEFT), nullptr);
    // The second level keeps showing the kind the emitters have.
    gfx.setSkidLevel(2);
    EXPECT_EQ(gfx.getEmitter(G::GFX_SKID_1_LEFT)->getParticlesInfo(), gfx.getSkidKind(1));
    EXPECT_NE(gfx.getEmitter(G::GFX_NITRO_1), nullptr);
}

TEST_F(KartGFXTest, TerrainParticlesFollowARearWheelWhileDriving)
{
    makeTrack();
    Kart* kart = addKart(at(btVector3(0, 0.6f, 0)));
    KartGFX& gfx = *kart->getKartGFX();
    ParticleEmitter* terrain = gfx.getEmitter(G::GFX_TERRAIN);
    ASSERT_NE(terrain, nullptr);
    const ParticleKind* dust = ParticleKindManager::get()->getParticles("smoke.xml");
    run(0.5f);
    ASSERT_TRUE(kart->isOnGround());
    gfx.updateTerrain(dust);
    EXPECT_EQ(terrain->getCreationRate(), 0); // standing still

    kart->getControls().m_accel = 1.0f;
    run(1.0f);
    ASSERT_GT(kart->getSpeed(), 0.5f);
    for (int frame = 0; frame < 2; frame++)
    {
        gfx.update(0.0f);
        gfx.updateTerrain(dust);
        EXPECT_GT(terrain->getCreationRate(), 10) << frame;
        // At the contact point of the rear wheel of this frame (2 right, 3 left), shifted a little.
        const int toggle = gfx.getWheelToggle();
        const Vec3 contact(kart->getVehicle()->getWheelInfo(2 + toggle).m_raycastInfo.m_contactPointWS);
        const irr::core::vector3df p = terrain->getNode()->getPosition();
        EXPECT_NEAR(p.X, contact.getX() + (toggle ? 0.06f : -0.06f), 1e-4f);
        EXPECT_NEAR(p.Z, contact.getZ() + 0.06f, 1e-4f);
    }

    // In the air: no terrain particles.
    kart->setXYZ(Vec3(0, 20, 0));
    run(0.1f);
    gfx.updateTerrain(dust);
    EXPECT_EQ(terrain->getCreationRate(), 0);
}

/** Shipped karts with their models: nitro emitters of the kart file, shadow and stars. */
class KartEffectsShippedTest : public KartTestEnv::ShippedKartTest
{
protected:
    void SetUp() override
    {
        writeEffectData(m_dirs.tmp());
        ShippedKartTest::SetUp();
    }
    void TearDown() override
    {
        ShippedKartTest::TearDown();
        ParticleKindManager::destroy();
    }
};

TEST_F(KartEffectsShippedTest, NitroEmittersOfTheKartFileShadowAndStars)
{
    Kart* kart = shippedKart("bruno", at(btVector3(0, 1.0f, 0)));
    const KartGFX& gfx = *kart->getKartGFX();
    ASSERT_TRUE(kart->getKartModel()->hasNitroEmitters());
    // "nitro-emitter-a" (-0.18, 0.88, -0.88) and "-b" (0.18, ...), each moved 0.6 forward.
    for (auto [t, x] : {std::pair{G::GFX_NITRO_1, -0.18f},
                        {G::GFX_NITRO_SMOKE_2, -0.18f},
                        {G::GFX_NITRO_2, 0.18f},
                        {G::GFX_NITRO_SMOKE_1, 0.18f}})
    {
        ASSERT_NE(gfx.getEmitter(t), nullptr);
        expectNear(gfx.getEmitter(t)->getNode()->getPosition(), {x, 0.88f, -0.28f});
        EXPECT_EQ(gfx.getEmitter(t)->getNode()->getParent(), kart->getNode());
    }

    // The shadow shows on the ground and hides in the air.
    ASSERT_NE(kart->getShadow(), nullptr);
    EXPECT_EQ(kart->getShadow()->getNode()->getParent(), kart->getNode());
    runShipped(1.0f);
    ASSERT_TRUE(kart->isOnGround());
    EXPECT_TRUE(kart->isShadowEnabled());
    EXPECT_TRUE(kart->getShadow()->getNode()->isVisible());
    kart->setXYZ(Vec3(0, 30, 0));
    runShipped(0.1f);
    EXPECT_FALSE(kart->isShadowEnabled());
    EXPECT_FALSE(kart->getShadow()->getNode()->isVisible());

    // Stars over the top of the model, for the time asked.
    Stars* stars = kart->getStars();
    ASSERT_NE(stars, nullptr);
    const float top = kart->getKartModel()->getMesh()->getBoundingBox().MaxEdge.Y;
    kart->showStarEffect(1.0f);
    EXPECT_TRUE(stars->isEnabled());
    EXPECT_NEAR(stars->getNodes()[0]->getPosition().Y, top, 0.01f);
    EXPECT_EQ(stars->getNodes()[0]->getParent(), kart->getNode());
    runShipped(0.9f);
    EXPECT_TRUE(stars->isEnabled());
    runShipped(0.2f);
    EXPECT_FALSE(stars->isEnabled());

    // Reset and elimination end the stars at once.
    kart->showStarEffect(5.0f);
    kart->eliminate();
    EXPECT_FALSE(stars->isEnabled());
    kart->reset();
    kart->showStarEffect(5.0f);
    kart->reset();
    runShipped(KartTestEnv::kStep);
    EXPECT_FALSE(stars->isEnabled());
}
} // namespace
