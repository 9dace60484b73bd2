// Tests of the particle emitter on the null device: the engine emitter and affectors it builds,
// rates and decay, the distance-fading table and the height-map affector.
#include "graphics/particle_emitter.hpp"

#include "graphics/particle_kind.hpp"
#include "graphics/particle_test_env.hpp"

#include <gtest/gtest.h>

#include <cstdlib>
#include <string>
#include <vector>

using ParticleTestEnv::particleFile;
using namespace irr;

namespace
{
// Adds two helpers to the shared fixture: one turns XML snippets into a kind through a real file
// in the data folder, the other lists what the emitter has attached to the engine node. Each test
// therefore covers the whole path from file to kind to engine objects.
class ParticleEmitterTest : public ParticleTestEnv::ParticleTest
{
protected:
    // The caller owns the returned kind, while the emitter is given a raw pointer. The tests keep
    // the kind in a local declared before the emitter, so that it is destroyed after it.
    // particleFile() already adds the spreading and velocity elements, so children holds just what
    // a test varies.
    std::unique_ptr<ParticleKind> kind(const std::string& name, const std::string& children,
                                       const std::string& attributes = "")
    {
        return std::make_unique<ParticleKind>(writeData("gfx/" + name, particleFile(children, attributes)));
    }

    // Keeps the order and the duplicates of the node's list, so a comparison also fails when an
    // affector is added twice or in another order.
    static std::vector<scene::E_PARTICLE_AFFECTOR_TYPE> affectors(scene::IParticleSystemSceneNode* node)
    {
        std::vector<scene::E_PARTICLE_AFFECTOR_TYPE> types;
        for (scene::IParticleAffector* a : node->getAffectors())
            types.push_back(a->getType());
        return types;
    }
};
} // namespace

TEST_F(ParticleEmitterTest, NewKindBuildsEmitterAndAffectors)
{
    auto box = kind("box.xml",
                    "<rate min=\"10\" max=\"30\"/><lifetime min=\"100\" max=\"200\"/><size min=\"0.2\" max=\"0.4\"/>"
                    "<gravity strength=\"-1\"/><fade-away start=\"10\" end=\"20\"/><size x-increase-factor=\"1\"/>",
                    "emitter=\"box\" box_x=\"2\" box_y=\"1\" box_z=\"3\"");
    ParticleEmitter emitter(box.get(), Vec3(1, 2, 3));
    scene::IParticleSystemSceneNode* node = emitter.getNode();
    ASSERT_NE(node, nullptr);
    EXPECT_EQ(core::vector3df(1, 2, 3), node->getPosition());
    ASSERT_EQ(emitter.getEmitter(), node->getEmitter());
    EXPECT_EQ(scene::EPET_BOX, node->getEmitter()->getType());
    const core::aabbox3df b = static_cast<scene::IParticleBoxEmitter*>(node->getEmitter())->getBox();
    // The box is centred in x and y but not in z. Its size is 2 × 1 × 3, which gives x from -1 to
    // 1 and y from -0.5 to 0.5, while z starts at -0.6 and runs backwards to -0.6 - 3 = -3.6. In z
    // the "max" edge is therefore smaller than the "min" edge.
    EXPECT_FLOAT_EQ(-1.0f, b.MinEdge.X);
    EXPECT_FLOAT_EQ(0.5f, b.MaxEdge.Y);
    EXPECT_FLOAT_EQ(-0.6f, b.MinEdge.Z);
    EXPECT_FLOAT_EQ(-3.6f, b.MaxEdge.Z);
    EXPECT_EQ(10u, node->getEmitter()->getMinParticlesPerSecond());
    EXPECT_EQ(30u, node->getEmitter()->getMaxParticlesPerSecond());
    // A kind has one number per size limit, used for both width and height of the particle.
    EXPECT_EQ(core::dimension2df(0.2f, 0.2f), node->getEmitter()->getMinStartSize());
    EXPECT_EQ(core::dimension2df(0.4f, 0.4f), node->getEmitter()->getMaxStartSize());
    // Fade-out, gravity and distance fading; the second "size" element is ignored.
    EXPECT_EQ((std::vector<scene::E_PARTICLE_AFFECTOR_TYPE>{scene::EPAT_FADE_OUT, scene::EPAT_GRAVITY,
                                                            scene::EPAT_FADE_OUT}),
              affectors(node));
    // The distance fading reports the same type as the ordinary fade-out, EPAT_FADE_OUT, so the
    // type list cannot tell them apart. The cast on the last entry does, and it also fixes the
    // place of the distance fading at the end of the list.
    auto* fade_away = dynamic_cast<FadeAwayAffector*>(*node->getAffectors().getLast());
    ASSERT_NE(fade_away, nullptr);
    // The affector holds squared distances: 10 from the file becomes 100 and 20 becomes 400.
    EXPECT_FLOAT_EQ(100.0f, fade_away->getStart());
    EXPECT_FLOAT_EQ(400.0f, fade_away->getEnd());

    // Resizing replaces the length in z but keeps the offset: -0.6 - 5 = -5.6.
    emitter.resizeBox(5.0f);
    EXPECT_FLOAT_EQ(-5.6f, static_cast<scene::IParticleBoxEmitter*>(node->getEmitter())->getBox().MaxEdge.Z);
}

TEST_F(ParticleEmitterTest, FadeAwayNeedsBothDistancesAndScaleNeedsAFactor)
{
    // An end of 0 counts as not given, so a start of 5 alone adds no distance fading. For scaling
    // one factor is enough, here y without x.
    auto only_start = kind("a.xml", "<fade-away start=\"5\" end=\"0\"/><size y-increase-factor=\"2\"/>",
                           "emitter=\"sphere\" radius=\"2\"");
    ParticleEmitter emitter(only_start.get(), Vec3());
    EXPECT_EQ(scene::EPET_SPHERE, emitter.getNode()->getEmitter()->getType());
    EXPECT_EQ((std::vector<scene::E_PARTICLE_AFFECTOR_TYPE>{scene::EPAT_FADE_OUT, scene::EPAT_SCALE}),
              affectors(emitter.getNode()));
}

TEST_F(ParticleEmitterTest, RatesAbsoluteRelativeAndOff)
{
    auto k = kind("r.xml", "<rate min=\"10\" max=\"30\"/>");
    ParticleEmitter emitter(k.get(), Vec3());
    // The relative rate interpolates from the kind's minimum to its maximum: 10 + 0.5 × (30 - 10)
    // = 20. The result becomes the engine's upper rate too, so the range collapses to one value.
    emitter.setCreationRateRelative(0.5f);
    EXPECT_EQ(20, emitter.getCreationRate());
    EXPECT_EQ(20u, emitter.getEmitter()->getMaxParticlesPerSecond());
    // Factors above 1 are not clamped and extrapolate past the maximum: 10 + 2 × 20 = 50.
    emitter.setCreationRateRelative(2.0f);
    EXPECT_EQ(50, emitter.getCreationRate());

    // The fraction is kept in getMinRate(), while getCreationRate() cuts it off: 2.7 is reported
    // as 2.
    emitter.setCreationRateAbsolute(2.7f);
    EXPECT_EQ(2, emitter.getCreationRate());
    EXPECT_FLOAT_EQ(2.7f, emitter.getMinRate());

    // A rate of zero takes the engine emitter off the node. The wrapper keeps hold of it, which is
    // why getEmitter() can still be used below while the node has none.
    emitter.setCreationRateAbsolute(0.0f);
    EXPECT_EQ(nullptr, emitter.getNode()->getEmitter());
    EXPECT_EQ(0, emitter.getCreationRate());
    // A negative rate must reach the engine as 0, because its rates are unsigned and -3 would wrap
    // to a huge number.
    emitter.setCreationRateAbsolute(-3.0f);
    EXPECT_EQ(0u, emitter.getEmitter()->getMinParticlesPerSecond());
    // A positive rate puts the same engine emitter back on the node, so switching off and on loses
    // none of its settings.
    emitter.setCreationRateAbsolute(4.0f);
    EXPECT_EQ(emitter.getEmitter(), emitter.getNode()->getEmitter());
    EXPECT_EQ(4, emitter.getCreationRate());
}

TEST_F(ParticleEmitterTest, DecayEndsEmissionAfterTwoSeconds)
{
    auto k = kind("d.xml", "<rate min=\"100\" max=\"100\" decay_rate=\"50\"/>");
    ParticleEmitter emitter(k.get(), Vec3());
    // 20 steps of 0.1 s at a decay of 50 per second take away 100, the whole starting rate.
    for (int i = 0; i < 20; i++)
        emitter.update(0.1f);
    EXPECT_EQ(0, emitter.getCreationRate());
    EXPECT_EQ(nullptr, emitter.getNode()->getEmitter());
    // One more step after the end checks that the rate rests at 0 instead of going on to -5.
    emitter.update(0.1f);
    EXPECT_FLOAT_EQ(0.0f, emitter.getMinRate());
}

TEST_F(ParticleEmitterTest, DecayLowersTheRateByItsRateTimesTheStep)
{
    auto k = kind("d.xml", "<rate min=\"100\" max=\"100\" decay_rate=\"50\"/>");
    ParticleEmitter emitter(k.get(), Vec3());
    // 100 - 50 × 0.1 per update: 95, 90, 85 after three, 60 after eight.
    const struct
    {
        // Counted from the previous entry, not from the start, as the emitter keeps its state
        // between entries: 1, then 3, then 8 updates in all.
        int updates;
        float rate;
    } steps[] = {{1, 95.0f}, {2, 85.0f}, {5, 60.0f}};
    for (const auto& step : steps)
    {
        for (int i = 0; i < step.updates; i++)
            emitter.update(0.1f);
        // 0.1 has no exact binary form and the error adds up over the updates, hence the
        // tolerance.
        EXPECT_NEAR(step.rate, emitter.getMinRate(), 1e-3);
        // The engine takes whole particles, so the expected rate is rounded to the nearest integer
        // before comparing.
        EXPECT_EQ(int(step.rate + 0.5f), int(emitter.getEmitter()->getMinParticlesPerSecond()));
        EXPECT_EQ(emitter.getEmitter(), emitter.getNode()->getEmitter());
    }
}

TEST_F(ParticleEmitterTest, UpdateTurnsTheDirectionWithTheNode)
{
    auto k = kind("v.xml", "", "");
    ParticleEmitter emitter(k.get(), Vec3());
    emitter.getNode()->setRotation(core::vector3df(0.0f, 0.0f, 90.0f));
    // setRotation() changes just the relative rotation. No scene is drawn here, so the absolute
    // transformation has to be brought up to date by hand before update() can see the turn.
    emitter.getNode()->updateAbsolutePosition();
    emitter.update(0.01f);
    // (0, 0.002, 0) turned a quarter about z points along -x.
    const core::vector3df d = emitter.getEmitter()->getDirection();
    // The tolerance has to stay far below the speed of 0.002 itself; a usual 1e-3 would hide a
    // large part of an error.
    EXPECT_NEAR(-0.002f, d.X, 1e-6);
    EXPECT_NEAR(0.0f, d.Y, 1e-6);
}

TEST_F(ParticleEmitterTest, SameKindKeepsAffectorsNewKindRebuildsThem)
{
    auto first = kind("first.xml", "<rate min=\"5\" max=\"8\"/><gravity strength=\"1\"/>");
    auto second = kind("second.xml", "<rate min=\"1\" max=\"2\"/>");
    ParticleEmitter emitter(first.get(), Vec3(0, 1, 0));
    // Remembered to tell later whether setting a kind again built a new engine emitter.
    scene::IParticleEmitter* engine_emitter = emitter.getEmitter();
    // Rate and position are moved away from their starting values, so the checks below show which
    // of them a repeated or a new kind resets.
    emitter.setCreationRateAbsolute(40.0f);
    emitter.setPosition(Vec3(5, 5, 5));

    // Setting the current kind again restores its rate of 5 but leaves the engine emitter, the
    // affectors and the moved position as they are. A second set of affectors would make the count
    // 4 instead of 2.
    emitter.setParticleType(first.get());
    EXPECT_EQ(engine_emitter, emitter.getEmitter());
    EXPECT_EQ(2u, emitter.getNode()->getAffectors().size());
    EXPECT_EQ(5u, engine_emitter->getMinParticlesPerSecond());
    EXPECT_EQ(core::vector3df(5, 5, 5), emitter.getNode()->getPosition());

    // Another kind replaces the old affectors, leaving just the fade-out since this file has no
    // gravity. It also puts the node back at the position given to the constructor, not the one
    // set later.
    emitter.setParticleType(second.get());
    EXPECT_EQ(1u, emitter.getNode()->getAffectors().size());
    EXPECT_EQ(1u, emitter.getNode()->getEmitter()->getMinParticlesPerSecond());
    EXPECT_EQ(core::vector3df(0, 1, 0), emitter.getNode()->getPosition());
}

TEST_F(ParticleEmitterTest, EmitterOutlivesADeletedKind)
{
    auto k = kind("gone.xml", "<rate min=\"10\" max=\"30\"/>");
    ParticleEmitter emitter(k.get(), Vec3());
    // From here the emitter must work from what it copied: the last check needs both limits, 10 +
    // 1 × (30 - 10) = 30.
    k.reset();
    emitter.update(0.1f);
    emitter.setCreationRateRelative(1.0f);
    EXPECT_EQ(30, emitter.getCreationRate());
}

TEST_F(ParticleEmitterTest, KindWithMaterialUsesItsTextureAndBlending)
{
    // The image has to exist before the kind's material is used, because a known material without
    // its texture file throws.
    writeTexture("glow.png");
    auto k = kind("glow.xml", "<materials><material name=\"glow.png\" additive=\"Y\"/></materials>");
    ParticleEmitter emitter(k.get(), Vec3());
    const video::SMaterial& m = emitter.getNode()->getMaterial(0);
    ASSERT_NE(m.getTexture(0), nullptr);
    EXPECT_NE(std::string(m.getTexture(0)->getName().getPath().c_str()).find("glow.png"), std::string::npos);
    EXPECT_EQ(video::EMT_ONETEXTURE_BLEND, m.MaterialType);
    // An additive particle that wrote depth would cut out those drawn after it from behind.
    EXPECT_FALSE(m.ZWriteEnable);
}

namespace
{
/** A fade-away affector measured from a fixed camera position. */
class FixedCameraFade : public FadeAwayAffector
{
public:
    using FadeAwayAffector::FadeAwayAffector;
    // With the camera at the origin, a particle's squared distance is simply the sum of its
    // squared coordinates.
    core::vector3df getCameraPosition() const override { return core::vector3df(0, 0, 0); }
};

// The starting alpha of 77 differs from each alpha the fading test expects, so an untouched
// particle is noticed. The life from 100 to 900 lets the height-map tests tell a killed particle
// from a living one.
scene::SParticle particleAt(float x, float y, float z)
{
    scene::SParticle p{};
    p.pos.set(x, y, z);
    p.color = video::SColor(77, 10, 20, 30);
    p.startTime = 100;
    p.endTime = 900;
    return p;
}
} // namespace

TEST_F(ParticleEmitterTest, FadeAwayAlphaFollowsTheSquaredDistance)
{
    // The fading needs an active camera.
    irr_driver->getSceneManager()->addCameraSceneNode();
    // Built with squared distances, so the fading runs from 10 to 20 units.
    FixedCameraFade fade(100.0f, 400.0f);
    // Square roots are used so that the squared distances come out as 250, 99 and 401: halfway,
    // just before the start and just past the end, each along another axis.
    std::vector<scene::SParticle> particles = {particleAt(std::sqrt(250.0f), 0, 0), particleAt(0, std::sqrt(99.0f), 0),
                                               particleAt(0, 0, std::sqrt(401.0f))};
    fade.affect(0, particles.data(), (u32)particles.size());
    // (400 - 250) / (400 - 100) = 0.5, and half of 255 is 127.5, which is cut to 127.
    EXPECT_EQ(127u, particles[0].color.getAlpha());
    EXPECT_EQ(255u, particles[1].color.getAlpha());
    EXPECT_EQ(0u, particles[2].color.getAlpha());
    EXPECT_EQ(10u, particles[0].color.getRed());
}

TEST_F(ParticleEmitterTest, HeightMapDropsParticlesThenKillsThoseBelowTheGround)
{
    const unsigned seed = 1234;
    // A fixed seed makes random drop heights repeatable, and the trace prints it with a failure.
    std::srand(seed);
    SCOPED_TRACE("rand seed " + std::to_string(seed));
    std::vector<std::vector<float>> heights(256, std::vector<float>(256, 2.0f));
    // One cell differs from the rest so that a wrong index shows. The first index is x: the box is
    // 256 wide, 1 unit per cell, so x = 0.5 gives 128. The second is z: 512 over 256 cells is 2
    // units each, so z = -127 gives 129 / 2, cell 64.
    heights[128][64] = 5.0f;
    HeightMapCollisionAffector affector(heights, Vec3(-128, 0, -256), Vec3(128, 50, 256));
    // The second particle leaves the box along x, the third along z. The third is also lower than
    // the ground height of 2, so it would be removed if the box were not checked.
    std::vector<scene::SParticle> particles = {particleAt(0.5f, 10.0f, -127.0f), particleAt(-200.0f, 10.0f, 0.0f),
                                               particleAt(0.0f, 1.0f, 300.0f)};
    affector.affect(0, particles.data(), (u32)particles.size());
    // Cell [128][64] has height 5: the particle drops to between 5 and 10.
    EXPECT_GE(particles[0].pos.Y, 5.0f);
    EXPECT_LE(particles[0].pos.Y, 10.0f);
    // Outside the box along x or z: untouched.
    EXPECT_FLOAT_EQ(10.0f, particles[1].pos.Y);
    EXPECT_FLOAT_EQ(1.0f, particles[2].pos.Y);

    // The first call spread the particles over the height; the second one compares them with the
    // ground. 4 is below the 5 of its own cell, though above the 2 found everywhere else.
    particles[0].pos.Y = 4.0f; // below its ground now
    scene::SParticle above = particleAt(0.0f, 3.0f, 0.0f);
    particles.push_back(above);
    // push_back() may have moved the particles, so data() has to be read again.
    affector.affect(0, particles.data(), (u32)particles.size());
    // A particle is removed by making its life empty, with start and end equal; the engine then
    // discards it.
    EXPECT_EQ(particles[0].startTime, particles[0].endTime);
    EXPECT_EQ(900u, particles[3].endTime);
    EXPECT_EQ(900u, particles[2].endTime); // outside: never removed
}

TEST_F(ParticleEmitterTest, FlatBoxLeavesParticlesAlone)
{
    std::vector<std::vector<float>> heights(256, std::vector<float>(256, 100.0f));
    // Both x edges are 3, so mapping x to a cell would divide by a width of zero. The ground of
    // 100 lies far above the particle, so any lookup that went through would show in its height or
    // its life.
    HeightMapCollisionAffector flat(heights, Vec3(3, 0, -5), Vec3(3, 0, 5));
    std::vector<scene::SParticle> particles = {particleAt(3.0f, 1.0f, 0.0f)};
    flat.affect(0, particles.data(), 1);
    // Called twice because the first call does the dropping and later ones the removing; neither
    // may act here.
    flat.affect(0, particles.data(), 1);
    EXPECT_FLOAT_EQ(1.0f, particles[0].pos.Y);
    EXPECT_EQ(900u, particles[0].endTime);
}
