// Tests of the material record: reading an entry, attribute precedence, children, texture and mask,
// surface sound and bad input.
#include "graphics/material.hpp"

#include "audio/sfx_base.hpp"
#include "graphics/material_test_env.hpp"
#include "graphics/particle_kind.hpp"
#include "graphics/particle_kind_manager.hpp"
#include "graphics/particle_test_env.hpp"

#include <gtest/gtest.h>

#include <functional>
#include <stdexcept>
#include <string>
#include <vector>

using MaterialTestEnv::stdoutOf;

namespace
{
// Builds a Material straight from a parsed entry instead of going through the material manager.
// The base fixture sets up fresh folders and the null driver for each test, so a test that needs
// an image must write it before calling entry(); without one the material is built with no texture
// and a message in the log.
class MaterialEntryTest : public MaterialTestEnv::MaterialTest
{
protected:
    /** A material from one entry (the attributes and children given) of a materials file. */
    std::unique_ptr<Material> entry(const std::string& attributes, const std::string& children = "")
    {
        // The attributes are pasted in as raw XML, so a caller passes them with their quotes, name
        // included. The entry is child 0 of the wrapping materials element.
        m_root = parse("<materials><material " + attributes + ">" + children + "</material></materials>");
        // A non-fatal check, because ASSERT_NE returns without a value and cannot be used in a
        // function that returns a pointer.
        EXPECT_NE(m_root, nullptr);
        // The index 7 is what EntryWithOnlyNameHasEveryDefault expects back from getIndex().
        return std::make_unique<Material>(m_root->getNode(0u), 7, false);
    }

    // The tree of the latest entry. A second entry() call frees the tree before it while the
    // earlier material may still be in use, as in the fog test, so a Material must not go back to
    // its node once it is constructed.
    std::unique_ptr<XMLNode> m_root;
};
} // namespace

TEST_F(MaterialEntryTest, EntryWithOnlyNameHasEveryDefault)
{
    auto m = entry("name=\"plain.png\"");
    EXPECT_EQ("plain.png", m->getTexFname());
    EXPECT_EQ(7u, m->getIndex());
    EXPECT_TRUE(m->isLighting());
    EXPECT_TRUE(m->isBackfaceCulling());
    EXPECT_TRUE(m->isFogEnabled());
    EXPECT_FALSE(m->isAlphaTesting());
    EXPECT_FALSE(m->isAlphaBlending());
    EXPECT_FALSE(m->isAdditive());
    EXPECT_FALSE(m->isDriveReset());
    EXPECT_FALSE(m->isZipper());
    EXPECT_FALSE(m->isDeprecated());
    EXPECT_EQ(Material::NORMAL, m->getCollisionReaction());
    EXPECT_EQ(Material::GE_NONE, m->getGraphicalEffect());
    EXPECT_EQ(Material::ADJ_NONE, m->getAdjustImage());
    // Clamping is a bit set: 1 for u, 2 for v, so 3 means both and 0 neither. The clamp rows of
    // the precedence table cover the other values.
    EXPECT_EQ(0, m->getClamp());
    EXPECT_FLOAT_EQ(1.0f, m->getMaxSpeedFraction());
    EXPECT_FLOAT_EQ(1.0f, m->getSlowDownTime());
    // The zipper values stay at -1 while the entry has no zipper child. An empty child replaces
    // them with real defaults, see ZipperChildGivesDefaultsAndReadsItsValues.
    EXPECT_FLOAT_EQ(-1.0f, m->getZipperDuration());
    EXPECT_FLOAT_EQ(-1.0f, m->getZipperFadeOutTime());
    EXPECT_FLOAT_EQ(-1.0f, m->getZipperMaxSpeedIncrease());
    EXPECT_FLOAT_EQ(-1.0f, m->getZipperSpeedGain());
    EXPECT_FLOAT_EQ(-1.0f, m->getZipperEngineForce());
    // The water speeds have their defaults even though the effect is GE_NONE.
    EXPECT_FLOAT_EQ(6.6667f, m->getWaterSpeed1());
    EXPECT_FLOAT_EQ(4.0f, m->getWaterSpeed2());
    EXPECT_EQ("", m->getSFXName());
    EXPECT_EQ(nullptr, m->getTexture()); // no such texture in the data folder
}

namespace
{
/** One row of the precedence table: the entry's attributes and what must hold of the result. */
struct PrecedenceCase
{
    // Becomes part of the test's name, so it must be unique in the table and hold only letters,
    // digits and underscores.
    const char* label;
    // Raw XML that is put after the name attribute, so a row must not give a name again.
    const char* attributes;
    // Runs inside the test body, so a failed EXPECT in it counts against the test of that row.
    std::function<void(const Material&)> check;
};

// The table is a local static, built on the first call, so it is ready whenever the instantiation
// asks for its rows, whatever the order of static initialization.
const std::vector<PrecedenceCase>& precedenceCases()
{
    static const std::vector<PrecedenceCase> cases = {
        {"crash_reset_sets_reset_and_drive_reset", "crash-reset=\"Y\"",
         [](const Material& m) {
             EXPECT_EQ(Material::RESET, m.getCollisionReaction());
             EXPECT_TRUE(m.isDriveReset());
         }},
        {"collision_reaction_after_crash_reset_keeps_drive_reset",
         "crash-reset=\"Y\" collision-reaction=\"push\"",
         [](const Material& m) {
             // The later attribute replaces the reaction but does not undo the drive reset that
             // crash-reset switched on: the two are separate settings, and one attribute may touch
             // both.
             EXPECT_EQ(Material::PUSH_BACK, m.getCollisionReaction());
             EXPECT_TRUE(m.isDriveReset());
         }},
        {"push_soccer", "collision-reaction=\"push-soccer\"",
         [](const Material& m) { EXPECT_EQ(Material::PUSH_SOCCER_BALL, m.getCollisionReaction()); }},
        {"collision_particles_read_only_with_a_reaction",
         "collision-particles=\"smoke.xml\"",
         [](const Material& m) { EXPECT_EQ("", m.getCrashResetParticles()); }},
        {"crash_reset_particles_stand_in_for_collision_particles",
         "collision-reaction=\"reset\" crash-reset-particles=\"sparks.xml\"",
         [](const Material& m) { EXPECT_EQ("sparks.xml", m.getCrashResetParticles()); }},
        {"collision_particles_win_over_crash_reset_particles",
         "collision-reaction=\"reset\" collision-particles=\"a.xml\" crash-reset-particles=\"b.xml\"",
         [](const Material& m) { EXPECT_EQ("a.xml", m.getCrashResetParticles()); }},
        {"falling_effect_sets_drive_reset", "falling-effect=\"Y\"",
         [](const Material& m) {
             EXPECT_TRUE(m.hasFallingEffect());
             EXPECT_TRUE(m.isDriveReset());
         }},
        {"grass_defaults", "graphical-effect=\"grass\"",
         [](const Material& m) {
             EXPECT_EQ(Material::GE_GRASS, m.getGraphicalEffect());
             // The values used when the entry asks for grass without a speed or amplitude; the
             // next row overrides both.
             EXPECT_FLOAT_EQ(1.5f, m.getGrassSpeed());
             EXPECT_FLOAT_EQ(0.25f, m.getGrassAmplitude());
         }},
        {"grass_values", "graphical-effect=\"grass\" grass-speed=\"0.5\" grass-amplitude=\"2\"",
         [](const Material& m) {
             EXPECT_FLOAT_EQ(0.5f, m.getGrassSpeed());
             EXPECT_FLOAT_EQ(2.0f, m.getGrassAmplitude());
         }},
        {"sphere_overrides_grass", "graphical-effect=\"grass\" sphere=\"Y\"",
         [](const Material& m) { EXPECT_EQ(Material::GE_SPHERE_MAP, m.getGraphicalEffect()); }},
        {"water_effect_means_splash_only", "graphical-effect=\"water\"",
         [](const Material& m) {
             // The value "water" selects no graphical effect at all, it just turns the splash on.
             // The shader needs "water_shader" or the water-shader attribute, as the following
             // rows show.
             EXPECT_EQ(Material::GE_NONE, m.getGraphicalEffect());
             EXPECT_TRUE(m.hasWaterSplash());
         }},
        {"water_shader_effect_with_speeds",
         "graphical-effect=\"water_shader\" water-shader-speed-1=\"3\" water-shader-speed-2=\"1\"",
         [](const Material& m) {
             EXPECT_EQ(Material::GE_WATER_SHADER, m.getGraphicalEffect());
             EXPECT_FLOAT_EQ(3.0f, m.getWaterSpeed1());
             EXPECT_FLOAT_EQ(1.0f, m.getWaterSpeed2());
         }},
        {"water_shader_attribute_overrides_the_effect", "graphical-effect=\"bubble\" water-shader=\"Y\"",
         [](const Material& m) { EXPECT_EQ(Material::GE_WATER_SHADER, m.getGraphicalEffect()); }},
        {"use_normal_map_with_image", "graphical-effect=\"bubble\" use-normal-map=\"Y\" normal-map=\"n.png\" "
                                      "normal-light-map=\"l.png\"",
         [](const Material& m) {
             // The normal map replaces the bubble effect because the entry names an image as well;
             // the flag alone is not enough, see the next row.
             EXPECT_EQ(Material::GE_NORMAL_MAP, m.getGraphicalEffect());
             EXPECT_EQ("n.png", m.getNormalMap());
             EXPECT_EQ("l.png", m.getNormalLightMap());
         }},
        {"use_normal_map_without_image_keeps_the_effect",
         "graphical-effect=\"bubble\" use-normal-map=\"Y\" normal-light-map=\"l.png\"",
         [](const Material& m) {
             // Without a normal-map image the flag does not change the effect, so bubble stays.
             // The light map is read all the same. The message logged for the missing image is
             // checked in MaterialBadInputTest.
             EXPECT_EQ(Material::GE_BUBBLE, m.getGraphicalEffect());
             EXPECT_EQ("l.png", m.getNormalLightMap());
         }},
        {"splatting_textures",
         "graphical-effect=\"splatting\" splatting-texture-1=\"a.png\" splatting-texture-3=\"c.png\" "
         "splatting-lightmap=\"l.png\"",
         [](const Material& m) {
             EXPECT_EQ(Material::GE_SPLATTING, m.getGraphicalEffect());
             // The attributes count from 1 and the getter from 0: splatting-texture-3 is found at
             // index 2. The lightmap sits at index 4, and a texture that is not given reads as an
             // empty string.
             EXPECT_EQ("a.png", m.getSplattingTexture(0));
             EXPECT_EQ("", m.getSplattingTexture(1));
             EXPECT_EQ("c.png", m.getSplattingTexture(2));
             EXPECT_EQ("l.png", m.getSplattingTexture(4));
         }},
        {"compositing_blend_overrides_alpha_false", "alpha=\"N\" compositing=\"blend\"",
         [](const Material& m) { EXPECT_TRUE(m.isAlphaBlending()); }},
        {"compositing_test", "compositing=\"test\"", [](const Material& m) { EXPECT_TRUE(m.isAlphaTesting()); }},
        {"compositing_additive", "compositing=\"additive\"",
         [](const Material& m) { EXPECT_TRUE(m.isAdditive()); }},
        {"compositing_coverage", "compositing=\"coverage\"",
         [](const Material& m) { EXPECT_TRUE(m.isAlphaToCoverage()); }},
        {"compositing_none_keeps_earlier_flags", "transparency=\"Y\" compositing=\"none\"",
         [](const Material& m) {
             // Here transparency is what switches alpha testing on. The mode "none" adds no flag
             // and clears none, so the test flag survives it.
             EXPECT_TRUE(m.isAlphaTesting());
             EXPECT_FALSE(m.isAlphaBlending());
         }},
        {"clamp_lower_case", "clampu=\"Y\"", [](const Material& m) { EXPECT_EQ(1, m.getClamp()); }},
        {"clamp_upper_case", "clampV=\"Y\"", [](const Material& m) { EXPECT_EQ(2, m.getClamp()); }},
        {"clamp_both_spellings_false_does_not_clear", "clampU=\"Y\" clampu=\"N\" clampv=\"Y\"",
         [](const Material& m) { EXPECT_EQ(3, m.getClamp()); }},
        {"adjust_image_premultiply", "adjust-image=\"premultiply\"",
         [](const Material& m) { EXPECT_EQ(Material::ADJ_PREMUL, m.getAdjustImage()); }},
        {"adjust_image_divide", "adjust-image=\"divide\"",
         [](const Material& m) { EXPECT_EQ(Material::ADJ_DIV, m.getAdjustImage()); }},
        {"gameplay_values",
         "max-speed=\"0.5\" slowdown-time=\"2\" high-adhesion=\"Y\" below-surface=\"Y\" surface=\"Y\" "
         "ignore=\"Y\" jump=\"Y\" fog=\"N\" light=\"N\" backface-culling=\"N\" disable-z-write=\"Y\"",
         [](const Material& m) {
             // The expected values differ from the defaults checked in
             // EntryWithOnlyNameHasEveryDefault, such as 1.0 for the speed fraction and true for
             // fog, light and culling, so an attribute that is not read makes the row fail.
             EXPECT_FLOAT_EQ(0.5f, m.getMaxSpeedFraction());
             EXPECT_FLOAT_EQ(2.0f, m.getSlowDownTime());
             EXPECT_TRUE(m.highTireAdhesion());
             EXPECT_TRUE(m.isBelowSurface());
             EXPECT_TRUE(m.isSurface());
             EXPECT_TRUE(m.isIgnore());
             EXPECT_TRUE(m.isJumpTexture());
             EXPECT_FALSE(m.isFogEnabled());
             EXPECT_FALSE(m.isLighting());
             EXPECT_FALSE(m.isBackfaceCulling());
             EXPECT_TRUE(m.isDisableZWrite());
         }},
    };
    return cases;
}

// Takes entry() from the fixture and GetParam() from the parameter interface. TestWithParam would
// not do here, since it brings in a second testing::Test base beside the one the fixture already
// has.
class MaterialPrecedenceTest : public MaterialEntryTest, public ::testing::WithParamInterface<PrecedenceCase>
{
};
} // namespace

TEST_P(MaterialPrecedenceTest, AttributesCombineInReadingOrder)
{
    const PrecedenceCase& c = GetParam();
    auto m = entry(std::string("name=\"t.png\" ") + c.attributes);
    c.check(*m);
}

// The last argument names the tests after their labels, so a failure shows the row's meaning and
// not its position.
INSTANTIATE_TEST_SUITE_P(Attributes, MaterialPrecedenceTest, ::testing::ValuesIn(precedenceCases()),
                         [](const ::testing::TestParamInfo<PrecedenceCase>& info) { return info.param.label; });

TEST_F(MaterialEntryTest, ZipperChildGivesDefaultsAndReadsItsValues)
{
    // An empty child is enough to make the material a zipper and to replace each -1 with a usable
    // default.
    auto plain = entry("name=\"z.png\"", "<zipper/>");
    EXPECT_TRUE(plain->isZipper());
    EXPECT_FLOAT_EQ(3.5f, plain->getZipperDuration());
    EXPECT_FLOAT_EQ(3.0f, plain->getZipperFadeOutTime());
    EXPECT_FLOAT_EQ(15.0f, plain->getZipperMaxSpeedIncrease());
    EXPECT_FLOAT_EQ(4.5f, plain->getZipperSpeedGain());
    EXPECT_FLOAT_EQ(250.0f, plain->getZipperEngineForce());

    // Attributes override the defaults one by one: duration, gain and force change here, while the
    // fade-out time keeps its 3.0.
    auto custom = entry("name=\"z.png\"", "<zipper duration=\"1\" speed-gain=\"2\" sengine-force=\"9\"/>");
    EXPECT_FLOAT_EQ(1.0f, custom->getZipperDuration());
    EXPECT_FLOAT_EQ(2.0f, custom->getZipperSpeedGain());
    EXPECT_FLOAT_EQ(9.0f, custom->getZipperEngineForce());
    EXPECT_FLOAT_EQ(3.0f, custom->getZipperFadeOutTime());
}

TEST_F(MaterialEntryTest, SfxChildReadsBothSpellingsUnderscoreWinning)
{
    // The minimum speed comes in both spellings and the underscore one wins, 5 over 2. The maximum
    // speed has just the hyphen and the maximum pitch just the underscore, which shows that either
    // spelling works alone.
    auto m = entry("name=\"sand.png\"",
                   "<sfx filename=\"sand.ogg\" min-speed=\"2\" min_speed=\"5\" max-speed=\"25\" min-pitch=\"0.5\" "
                   "max_pitch=\"2\"/>");
    // The sound's name is the file name without its extension.
    EXPECT_EQ("sand", m->getSFXName());
    EXPECT_FLOAT_EQ(5.0f, m->getSFXMinSpeed());
    EXPECT_FLOAT_EQ(25.0f, m->getSFXMaxSpeed());
    EXPECT_FLOAT_EQ(0.5f, m->getSFXMinPitch());
    EXPECT_FLOAT_EQ(2.0f, m->getSFXMaxPitch());
    // (15 - 5) * 1.5 / 20 + 0.5
    EXPECT_FLOAT_EQ(1.25f, m->getSFXPitch(15.0f));
    // Above the maximum speed the pitch is capped. Without the cap, speed 40 would give (40 - 5) *
    // 1.5 / 20 + 0.5 = 3.125 instead of 2.
    EXPECT_FLOAT_EQ(2.0f, m->getSFXPitch(40.0f));
}

TEST_F(MaterialEntryTest, SfxPitchUsesTheAbsoluteSpeed)
{
    auto m = entry("name=\"g.png\"", "<sfx filename=\"g.ogg\" max-pitch=\"2\"/>");
    // No speeds are given, and the results fit a default range of 0 to 30 with a minimum pitch of
    // 1: 15 / 30 * (2 - 1) + 1 = 1.5. Taken with its sign, -15 would give 0.5.
    EXPECT_FLOAT_EQ(1.5f, m->getSFXPitch(-15.0f));
    EXPECT_FLOAT_EQ(1.0f, m->getSFXPitch(0.0f));
}

TEST_F(MaterialEntryTest, SfxWithEqualSpeedsPlaysAtMaximumPitch)
{
    // Declared outside the lambda because stdoutOf() returns only the text. The construction
    // itself has to run inside the capture, since the material logs its messages while it reads
    // the entry.
    std::unique_ptr<Material> m;
    const std::string log = stdoutOf([&] {
        m = entry("name=\"g.png\"", "<sfx filename=\"g.ogg\" min-speed=\"10\" max-speed=\"10\" max-pitch=\"1.8\"/>");
    });
    EXPECT_NE(log.find("equal minimum and maximum speed"), std::string::npos) << log;
    // With equal speeds the usual formula would divide by 10 - 10 = 0. The maximum pitch is used
    // instead, whether the speed is below, at or above 10.
    for (float speed : {0.0f, 10.0f, 20.0f})
    {
        const float pitch = m->getSFXPitch(speed);
        EXPECT_FLOAT_EQ(1.8f, pitch) << speed;
    }
}

TEST_F(MaterialEntryTest, ParticlesChildFillsTheNamedConditions)
{
    // The condition attribute is a list separated by spaces, and the file is entered under each
    // name in it. No particle file is written here, so the test looks at the recorded names and
    // not at the loaded kinds.
    auto both = entry("name=\"p.png\"", "<particles base=\"dust.xml\" condition=\"drive skid\"/>");
    EXPECT_EQ("dust.xml", both->getParticlesFileWhen(Material::EMIT_ON_DRIVE));
    EXPECT_EQ("dust.xml", both->getParticlesFileWhen(Material::EMIT_ON_SKID));

    std::unique_ptr<Material> later;
    const std::string log = stdoutOf([&] {
        // A later child overwrites just the conditions it names: skid changes to mud.xml and drive
        // keeps dust.xml. The unknown "fly" is reported without discarding the "skid" beside it.
        later = entry("name=\"p.png\"", "<particles base=\"dust.xml\" condition=\"drive skid\"/>"
                                        "<particles base=\"mud.xml\" condition=\"skid fly\"/>");
    });
    EXPECT_EQ("dust.xml", later->getParticlesFileWhen(Material::EMIT_ON_DRIVE));
    EXPECT_EQ("mud.xml", later->getParticlesFileWhen(Material::EMIT_ON_SKID));
    EXPECT_NE(log.find("Unknown condition 'fly' for material 'p.png'"), std::string::npos) << log;
}

namespace
{
/** Materials whose "particles" children name real particle files (graphics folder, track folder). */
class MaterialParticlesTest : public ParticleTestEnv::ParticleTest
{
protected:
    std::unique_ptr<Material> entry(const std::string& children)
    {
        // The name is fixed because the error messages quote it, see
        // MissingOrBrokenParticleFileIsReportedAndLeavesTheSlotEmpty.
        m_root = parse("<materials><material name=\"ground.png\">" + children + "</material></materials>");
        EXPECT_NE(m_root, nullptr);
        return std::make_unique<Material>(m_root->getNode(0u), 0, false);
    }

    std::unique_ptr<XMLNode> m_root;
};
} // namespace

TEST_F(MaterialParticlesTest, SurfaceParticlesAreTheCachedKindsOfTheirFiles)
{
    // The two files differ in their minimum rate, 4 and 11, so the rate tells which file a slot
    // was filled from.
    writeData("gfx/dust.xml", ParticleTestEnv::particleFile("<rate min=\"4\" max=\"9\"/>"));
    writeData("gfx/spray.xml", ParticleTestEnv::particleFile("<rate min=\"11\" max=\"12\"/>"));
    auto m = entry("<particles base=\"dust.xml\" condition=\"drive\"/><particles base=\"spray.xml\" "
                   "condition=\"skid\"/>");

    ParticleKind* dust = m->getParticlesWhen(Material::EMIT_ON_DRIVE);
    ASSERT_NE(dust, nullptr);
    // The kind is named by its full path, while getParticlesFileWhen() returns the name as written
    // in the entry.
    EXPECT_EQ(dataDir() + "gfx/dust.xml", dust->getName());
    EXPECT_EQ(4, dust->getMinRate());
    // The material holds the cache's kind, not a copy: every user of the file shares it.
    EXPECT_EQ(ParticleKindManager::get()->getParticles("dust.xml"), dust);
    ParticleKind* spray = m->getParticlesWhen(Material::EMIT_ON_SKID);
    ASSERT_NE(spray, nullptr);
    EXPECT_EQ(11, spray->getMinRate());
    EXPECT_EQ("spray.xml", m->getParticlesFileWhen(Material::EMIT_ON_SKID));
}

TEST_F(MaterialParticlesTest, TrackMaterialsUseTheTracksOwnParticleFile)
{
    writeData("gfx/dust.xml", ParticleTestEnv::particleFile("<rate min=\"1\" max=\"1\"/>"));
    // Same file name as in the graphics folder but another rate, so a minimum rate of 6 proves
    // that the track's file was taken.
    m_dirs.tmp().write("tracks/dunes/dust.xml", ParticleTestEnv::particleFile("<rate min=\"6\" max=\"6\"/>"));
    // Must come before entry(): the material looks up its particle files while it is being
    // constructed.
    loadTrack(m_dirs.tmp().str() + "tracks/dunes/");
    auto m = entry("<particles base=\"dust.xml\" condition=\"drive skid\"/>");
    ASSERT_NE(m->getParticlesWhen(Material::EMIT_ON_DRIVE), nullptr);
    EXPECT_EQ(6, m->getParticlesWhen(Material::EMIT_ON_DRIVE)->getMinRate());
    EXPECT_EQ(m->getParticlesWhen(Material::EMIT_ON_DRIVE), m->getParticlesWhen(Material::EMIT_ON_SKID));
}

TEST_F(MaterialParticlesTest, MissingOrBrokenParticleFileIsReportedAndLeavesTheSlotEmpty)
{
    // Well-formed XML that is refused as a particle file. It must end in the same message and the
    // same empty slot as a file that does not exist.
    writeData("gfx/broken.xml", "<particles><spreading angle=\"3\"/></particles>");
    writeData("gfx/dust.xml", ParticleTestEnv::particleFile(""));
    for (const char* file : {"nowhere.xml", "broken.xml"})
    {
        SCOPED_TRACE(file);
        std::unique_ptr<Material> m;
        // The good file comes first and under another condition, which shows that a failure
        // affects only the slot of the failing child.
        const std::string children = std::string("<particles base=\"dust.xml\" condition=\"drive\"/>") +
                                     "<particles base=\"" + file + "\" condition=\"skid\"/>";
        const std::string log = stdoutOf([&] { m = entry(children); });
        EXPECT_NE(log.find(std::string("Error loading particles '") + file + "' for material 'ground.png'"),
                  std::string::npos)
            << log;
        ASSERT_NE(m, nullptr);
        EXPECT_EQ(nullptr, m->getParticlesWhen(Material::EMIT_ON_SKID));
        // The file name is still recorded; the other slot keeps its kind.
        EXPECT_EQ(file, m->getParticlesFileWhen(Material::EMIT_ON_SKID));
        EXPECT_NE(nullptr, m->getParticlesWhen(Material::EMIT_ON_DRIVE));
    }
}

TEST_F(MaterialEntryTest, TextureLoadsFromTheTextureFolderAndKeepsItsBaseName)
{
    // The image has to exist before entry(), because the constructor loads the texture.
    writeTexture("road.png");
    auto m = entry("name=\"road.png\"");
    ASSERT_NE(m->getTexture(), nullptr);
    EXPECT_EQ("road.png", m->getTexFname());
    // The material holds a reference besides the driver's cache.
    EXPECT_EQ(2, m->getTexture()->getReferenceCount());
}

TEST_F(MaterialEntryTest, ReleasingTheLastUserRemovesTheTextureFromTheDriver)
{
    writeTexture("road.png");
    auto m = entry("name=\"road.png\"");
    irr::video::IVideoDriver* driver = irr_driver->getVideoDriver();
    // Counted while the material is alive, so road.png is included and the count must fall by
    // exactly one after the reset.
    const irr::u32 before = driver->getTextureCount();
    m.reset();
    EXPECT_EQ(before - 1, driver->getTextureCount());

    // A material whose texture has left the driver already (a track's cleanup removed it) holds
    // its last reference: releasing the material frees the texture, and nothing of the texture
    // is read after that (the sanitizer would report it).
    auto n = entry("name=\"road.png\"");
    irr::video::ITexture* texture = n->getTexture();
    ASSERT_NE(texture, nullptr);
    // A copy of the path, taken while the texture still exists. After n.reset() the texture is
    // freed, and its name could not be read for the lookup at the end.
    const irr::io::path name = texture->getName().getPath();
    // Drops the driver's reference, so of the two references just the material's is left.
    irr_driver->removeTexture(texture);
    ASSERT_EQ(1, texture->getReferenceCount());
    // Counted after the removal: releasing the material now must free the texture without taking
    // another one out of the driver.
    const irr::u32 left = driver->getTextureCount();
    n.reset();
    EXPECT_EQ(left, driver->getTextureCount());
    EXPECT_EQ(nullptr, driver->findTexture(name));
}

// A mask that applies is checked with the OpenGL driver (material_render_test.cpp): the null
// driver keeps no pixels to mask.
TEST_F(MaterialEntryTest, MissingMaskKeepsTheUnmaskedTextureWithAWarning)
{
    // The texture itself exists, so the mask is the one thing that can fail.
    writeTexture("leaf.png");
    std::unique_ptr<Material> m;
    const std::string log = stdoutOf([&] { m = entry("name=\"leaf.png\" mask=\"nothing.png\""); });
    ASSERT_NE(m->getTexture(), nullptr);
    EXPECT_NE(log.find("Applying mask failed for 'leaf.png'!"), std::string::npos) << log;
}

TEST_F(MaterialEntryTest, MissingTextureIsReportedAndTheMaterialStaysUsable)
{
    std::unique_ptr<Material> m;
    // The speed limit and the zipper child are there to show that attributes and children are
    // still read when the texture is missing.
    const std::string log = stdoutOf([&] { m = entry("name=\"ghost.png\" max-speed=\"0.3\"", "<zipper/>"); });
    EXPECT_NE(log.find("Cannot find texture 'ghost.png'."), std::string::npos) << log;
    EXPECT_EQ(nullptr, m->getTexture());
    EXPECT_FLOAT_EQ(0.3f, m->getMaxSpeedFraction());
    EXPECT_TRUE(m->isZipper());
}

TEST_F(MaterialEntryTest, EntryWithoutNameThrows)
{
    // A missing name and an empty one must be refused in the same way.
    for (const char* attributes : {"", "name=\"\""})
    {
        m_root = parse(std::string("<materials><material ") + attributes + " alpha=\"Y\"/></materials>");
        ASSERT_NE(m_root, nullptr);
        // Written out instead of using EXPECT_THROW so that the text can be compared as well,
        // including its closing newline. An exception of another type leaves the test body and is
        // reported by the test framework.
        try
        {
            Material m(m_root->getNode(0u), 0, false);
            ADD_FAILURE() << "no exception for '" << attributes << "'";
        }
        catch (const std::runtime_error& e)
        {
            EXPECT_STREQ("[Material] No texture name specified in file\n", e.what());
        }
    }
}

namespace
{
// One faulty entry. The fault is in the attributes or in the children, and the message is a part
// of the log to look for, not the whole of it.
struct BadInputCase
{
    const char* label;
    const char* attributes;
    const char* children;
    const char* message;
};

class MaterialBadInputTest : public MaterialEntryTest, public ::testing::WithParamInterface<BadInputCase>
{
};
} // namespace

TEST_P(MaterialBadInputTest, IsReportedAndTheEntryStillLoads)
{
    const BadInputCase& c = GetParam();
    std::unique_ptr<Material> m;
    const std::string log =
        stdoutOf([&] { m = entry(std::string("name=\"bad.png\" max-speed=\"0.7\" ") + c.attributes, c.children); });
    // A search and not a comparison, since no bad.png is written and the log therefore also
    // reports the missing texture.
    EXPECT_NE(log.find(c.message), std::string::npos) << log;
    ASSERT_NE(m, nullptr);
    EXPECT_FLOAT_EQ(0.7f, m->getMaxSpeedFraction());
}

INSTANTIATE_TEST_SUITE_P(
    Messages, MaterialBadInputTest,
    ::testing::Values(
        BadInputCase{"compositing", "compositing=\"glow\"", "", "Unknown compositing mode 'glow'"},
        BadInputCase{"effect", "graphical-effect=\"sparkle\"", "",
                     "Invalid graphical effect specification: 'sparkle' - ignored."},
        BadInputCase{"adjust_image", "adjust-image=\"invert\"", "",
                     "Incorrect adjust-image specification: 'invert' - ignored."},
        BadInputCase{"collision_reaction", "collision-reaction=\"bounce\"", "", "Unknown collision reaction 'bounce'"},
        BadInputCase{"unknown_child", "", "<decal/>", "Unknown node type 'decal' for texture 'bad.png' - ignored."},
        BadInputCase{"sfx_without_filename", "", "<sfx min-speed=\"3\"/>",
                     "Sfx node has no 'filename' attribute, sound effect will be ignored."},
        BadInputCase{"particles_without_base", "", "<particles condition=\"drive\"/>",
                     "Invalid particle settings for material 'bad.png'"},
        BadInputCase{"particles_without_condition", "", "<particles base=\"dust.xml\"/>",
                     "are declared but not used (no emission condition set)"},
        BadInputCase{"normal_map_missing", "use-normal-map=\"Y\"", "",
                     "Could not find normal map image in materials.xml"}),
    [](const ::testing::TestParamInfo<BadInputCase>& info) { return info.param.label; });

TEST_F(MaterialEntryTest, UnknownEffectKeepsTheEffectBeforeIt)
{
    std::unique_ptr<Material> m;
    // The returned log is dropped; the capture just keeps the expected message out of the test
    // output. The effect before the unknown value is the default, GE_NONE, and sphere="N" does not
    // change it either.
    stdoutOf([&] { m = entry("name=\"x.png\" graphical-effect=\"sparkle\" sphere=\"N\""); });
    EXPECT_EQ(Material::GE_NONE, m->getGraphicalEffect());
}

namespace
{
/** A sound that records what the material does to it. */
class RecordingSFX : public SFXBase
{
public:
    explicit RecordingSFX(SFXStatus status) : m_status(status) {}
    bool init() override { return true; }
    // The overrides with empty bodies leave no trace in m_calls, so the expected lists say nothing
    // about position, looping, volume or rolloff.
    void position(const Vec3&) override {}
    void setLoop(bool) override {}
    void play() override { m_calls.push_back("play"); }
    void stop() override { m_calls.push_back("stop"); }
    // Pausing and resuming also change the status, so a caller that asks getStatus() afterwards
    // gets the new state, as with a real sound.
    void pause() override
    {
        m_calls.push_back("pause");
        m_status = SFX_PAUSED;
    }
    void resume() override
    {
        m_calls.push_back("resume");
        m_status = SFX_PLAYING;
    }
    void speed(float factor) override
    {
        m_calls.push_back("speed");
        m_speed = factor;
    }
    void volume(float) override {}
    void masterVolume(float) override {}
    SFXStatus getStatus() override { return m_status; }
    void onSoundEnabledBack() override {}
    void setRolloff(float) override {}
    SFXBuffer* getBuffer() const override { return nullptr; }

    SFXStatus m_status;
    std::vector<std::string> m_calls;
    // Lies outside the pitches expected in the test, so finding it unchanged means that speed()
    // was not called.
    float m_speed = -1.0f;
};

struct SoundCase
{
    SFXBase::SFXStatus status;
    float speed;
    bool pause_flag;
    // The exact calls in their order; an empty list means that the sound must be left alone.
    std::vector<std::string> calls;
    float pitch; // -1: not set
};
} // namespace

TEST_F(MaterialEntryTest, SurfaceSoundFollowsSpeedAndPauseFlag)
{
    // Minimum speed 5, maximum 25, pitch 1 to 2.
    auto m = entry("name=\"s.png\"", "<sfx filename=\"s.ogg\" min-speed=\"5\" max-speed=\"25\" max-pitch=\"2\"/>");
    // A paused sound resumes once the absolute speed reaches the range and the flag is off: -15
    // gives (15 - 5) / 20 + 1 = 1.5. A playing one is paused below speed 5 or by the flag. The
    // stopped and initial rows get just a new pitch, despite the low speed or the flag. There is
    // no lower limit, so speed 3 gives (3 - 5) / 20 + 1 = 0.9, while 30 is capped at 2.
    const std::vector<SoundCase> cases = {
        {SFXBase::SFX_PAUSED, 3.0f, false, {}, -1.0f},
        {SFXBase::SFX_PAUSED, 15.0f, true, {}, -1.0f},
        {SFXBase::SFX_PAUSED, -15.0f, false, {"resume", "speed"}, 1.5f},
        {SFXBase::SFX_PLAYING, 3.0f, false, {"pause"}, -1.0f},
        {SFXBase::SFX_PLAYING, 15.0f, true, {"pause"}, -1.0f},
        {SFXBase::SFX_PLAYING, 30.0f, false, {"speed"}, 2.0f},
        {SFXBase::SFX_STOPPED, 3.0f, false, {"speed"}, 0.9f},
        {SFXBase::SFX_INITIAL, 25.0f, true, {"speed"}, 2.0f},
    };
    for (const SoundCase& c : cases)
    {
        // A new sound for each row, so the call list starts empty and the status is the row's own.
        RecordingSFX sfx(c.status);
        m->setSFXSpeed(&sfx, c.speed, c.pause_flag);
        EXPECT_EQ(c.calls, sfx.m_calls) << "status " << c.status << " speed " << c.speed;
        EXPECT_FLOAT_EQ(c.pitch, sfx.m_speed) << "status " << c.status << " speed " << c.speed;
    }
}

TEST_F(MaterialEntryTest, FogNeedsBothTheMaterialAndTheWish)
{
    auto fogged = entry("name=\"a.png\"");
    auto unfogged = entry("name=\"b.png\" fog=\"N\"");
    // The same engine material goes through all the calls, so the second one has to clear the flag
    // that the first one set.
    irr::video::SMaterial em;
    // The node may be null; then the engine material is the one thing adjusted.
    fogged->adjustForFog(nullptr, &em, true);
    EXPECT_TRUE(em.FogEnable);
    fogged->adjustForFog(nullptr, &em, false);
    EXPECT_FALSE(em.FogEnable);
    unfogged->adjustForFog(nullptr, &em, true);
    EXPECT_FALSE(em.FogEnable);

    // The scene manager owns the node, so it is not dropped here; remove() takes it out of the
    // scene and it must not be used after that.
    irr::scene::ISceneNode* node = irr_driver->getSceneManager()->addCubeSceneNode();
    fogged->adjustForFog(node, &em, true);
    // Given a node, the call also sets the fog flag on the node's own material.
    EXPECT_TRUE(node->getMaterial(0).FogEnable);
    node->remove();
}
