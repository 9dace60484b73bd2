// Tests of particle files and the particle kind cache: defaults, every element, the cache order
// (track folder over graphics folder) and keeping the global kinds' materials across track clean-ups.
#include "graphics/particle_kind.hpp"

#include "graphics/material.hpp"
#include "graphics/material_test_env.hpp"
#include "graphics/particle_kind_manager.hpp"
#include "graphics/particle_test_env.hpp"

#include <gtest/gtest.h>

#include <stdexcept>
#include <string>

using MaterialTestEnv::stderrOf;
using ParticleTestEnv::particleFile;

namespace
{
// Adds nothing to the shared fixture; the separate type gives these tests a suite name of their
// own.
class ParticleKindTest : public ParticleTestEnv::ParticleTest
{
};
} // namespace

TEST_F(ParticleKindTest, RequiredElementsOnlyGiveEveryDefault)
{
    // particleFile() with no children writes just the spreading and velocity elements, so each
    // value below except angle and velocity is a default.
    const std::string path = writeData("gfx/plain.xml", particleFile(""));
    ParticleKind kind(path);
    EXPECT_EQ(EMIT_POINT, kind.getShape());
    EXPECT_EQ(10, kind.getMinRate());
    EXPECT_EQ(10, kind.getMaxRate());
    EXPECT_EQ(400, kind.getMinLifetime());
    EXPECT_EQ(400, kind.getMaxLifetime());
    EXPECT_EQ(400, kind.getFadeoutTime());
    EXPECT_FLOAT_EQ(0.5f, kind.getMinSize());
    EXPECT_FLOAT_EQ(0.5f, kind.getMaxSize());
    EXPECT_EQ(irr::video::SColor(255, 255, 255, 255), kind.getMinColor());
    EXPECT_EQ(irr::video::SColor(255, 255, 255, 255), kind.getMaxColor());
    EXPECT_FLOAT_EQ(0.0f, kind.getGravityStrength());
    EXPECT_EQ(1000, kind.getForceLostToGravityTime());
    // A negative start marks distance fading as not set.
    EXPECT_FLOAT_EQ(-1.0f, kind.getFadeAwayStart());
    EXPECT_FALSE(kind.hasScaleAffector());
    EXPECT_EQ(0, kind.getEmissionDecayRate());
    EXPECT_EQ("", kind.getMaterialFile());
    // The name is the full path of the file, not the short name a kind is asked for by.
    EXPECT_EQ(path, kind.getName());
    EXPECT_EQ(30, kind.getAngleSpread()); // from the required element
    EXPECT_FLOAT_EQ(0.002f, kind.getVelocityY());
}

TEST_F(ParticleKindTest, EveryElementIsRead)
{
    const std::string path = writeData(
        "gfx/full.xml",
        particleFile("<material file=\"dust.png\"/><rate min=\"5\" max=\"20\" decay_rate=\"3\"/>"
                     "<lifetime min=\"100\" max=\"900\"/><size min=\"0.2\" max=\"1\" y-increase-factor=\"2\"/>"
                     "<color min=\"10 20 30\" max=\"40 50 60 70\"/><fadeout time=\"250\"/>"
                     "<gravity strength=\"-0.5\" only-force-time=\"600\"/><fade-away start=\"10\" end=\"20\"/>",
                     "emitter=\"box\" box_x=\"2\" box_y=\"3\" box_z=\"4\" radius=\"9\""));
    // The file sets values that differ from the defaults, so an element that is skipped cannot
    // pass by chance. The radius is there although the shape is a box, to check that it is
    // ignored.
    ParticleKind kind(path);
    EXPECT_EQ(EMIT_BOX, kind.getShape());
    EXPECT_FLOAT_EQ(2.0f, kind.getBoxSizeX());
    EXPECT_FLOAT_EQ(3.0f, kind.getBoxSizeY());
    EXPECT_FLOAT_EQ(4.0f, kind.getBoxSizeZ());
    EXPECT_FLOAT_EQ(0.5f, kind.getSphereRadius()); // only read for spheres
    EXPECT_EQ("dust.png", kind.getMaterialFile());
    EXPECT_EQ(5, kind.getMinRate());
    EXPECT_EQ(20, kind.getMaxRate());
    EXPECT_EQ(3, kind.getEmissionDecayRate());
    EXPECT_EQ(100, kind.getMinLifetime());
    EXPECT_EQ(900, kind.getMaxLifetime());
    EXPECT_FLOAT_EQ(0.2f, kind.getMinSize());
    EXPECT_FLOAT_EQ(1.0f, kind.getMaxSize());
    // One of the two factors switches scaling on; the x factor missing from the file stays 0.
    EXPECT_TRUE(kind.hasScaleAffector());
    EXPECT_FLOAT_EQ(0.0f, kind.getScaleAffectorFactorX());
    EXPECT_FLOAT_EQ(2.0f, kind.getScaleAffectorFactorY());
    // The file lists red, green, blue and optionally alpha, while SColor takes alpha first. "10 20
    // 30" becomes (255, 10, 20, 30) with full alpha, and "40 50 60 70" becomes (70, 40, 50, 60).
    EXPECT_EQ(irr::video::SColor(255, 10, 20, 30), kind.getMinColor());
    EXPECT_EQ(irr::video::SColor(70, 40, 50, 60), kind.getMaxColor());
    EXPECT_EQ(250, kind.getFadeoutTime());
    EXPECT_FLOAT_EQ(-0.5f, kind.getGravityStrength());
    EXPECT_EQ(600, kind.getForceLostToGravityTime());
    // The kind keeps the plain distances; squaring them is left to the affector.
    EXPECT_FLOAT_EQ(10.0f, kind.getFadeAwayStart());
    EXPECT_FLOAT_EQ(20.0f, kind.getFadeAwayEnd());

    // The reverse of the box: here box_x is the attribute that does not belong to the shape, so it
    // keeps its default of 0.5.
    ParticleKind sphere(writeData("gfx/sphere.xml", particleFile("", "emitter=\"sphere\" radius=\"3\" box_x=\"7\"")));
    EXPECT_EQ(EMIT_SPHERE, sphere.getShape());
    EXPECT_FLOAT_EQ(3.0f, sphere.getSphereRadius());
    EXPECT_FLOAT_EQ(0.5f, sphere.getBoxSizeX());
}

TEST_F(ParticleKindTest, UnknownEmitterIsAPointWithOneWarning)
{
    const std::string path = writeData("gfx/cone.xml", particleFile("", "emitter=\"cone\""));
    // Declared outside the lambda so that the kind outlives the captured call and its shape can be
    // checked.
    std::unique_ptr<ParticleKind> kind;
    const std::string err = stderrOf([&] { kind = std::make_unique<ParticleKind>(path); });
    // The whole output is compared, so a second warning would fail the test as well.
    EXPECT_EQ("[ParticleKind] <particles> main node has unknown value for attribute 'emitter'\n", err);
    EXPECT_EQ(EMIT_POINT, kind->getShape());
}

TEST_F(ParticleKindTest, BrokenFilesAreRefusedWithTheirReason)
{
    struct Case
    {
        // The complete file text. particleFile() cannot be used here, as it would add the very
        // elements that some cases leave out.
        const char* content;
        std::string message;
    };
    // Each case overwrites this one file, so the path inside the expected messages can be built
    // once.
    const std::string path = dataDir() + "gfx/bad.xml";
    // Each entry breaks one thing and is otherwise complete, so the reason reported can be tied to
    // it. An empty file attribute and a missing one must give the same message.
    const std::vector<Case> cases = {
        {"<emitters><spreading angle=\"1\"/><velocity y=\"1\"/></emitters>",
         "[ParticleKind] No <particles> main node in " + path},
        {"<particles><velocity y=\"1\"/></particles>", "[ParticleKind] No <spreading> node in " + path},
        {"<particles><spreading angle=\"1\"/></particles>", "[ParticleKind] No <velocity> node in " + path},
        {"<particles><spreading angle=\"1\"/><velocity y=\"1\"/><material file=\"\"/></particles>",
         "[ParticleKind] <material> tag has invalid 'file' attribute"},
        {"<particles><spreading angle=\"1\"/><velocity y=\"1\"/><material/></particles>",
         "[ParticleKind] <material> tag has invalid 'file' attribute"},
    };
    for (const Case& c : cases)
    {
        writeData("gfx/bad.xml", c.content);
        try
        {
            ParticleKind kind(path);
            // Reached when the constructor did not throw. It records a failure without leaving the
            // loop, so the remaining cases still run.
            ADD_FAILURE() << "accepted: " << c.content;
        }
        catch (const std::runtime_error& e)
        {
            EXPECT_EQ(c.message, e.what());
        }
    }
    // A file that cannot be found has its own message, distinct from one with a wrong root node.
    try
    {
        ParticleKind kind(dataDir() + "gfx/none.xml");
        ADD_FAILURE() << "a missing file was accepted";
    }
    catch (const std::runtime_error& e)
    {
        EXPECT_EQ("[ParticleKind] Cannot find file " + dataDir() + "gfx/none.xml", std::string(e.what()));
    }
}

TEST_F(ParticleKindTest, MaterialsBlockWinsOverTheMaterialElement)
{
    // Both images exist, so the choice between them cannot come from a missing texture.
    writeTexture("spark.png");
    writeTexture("glow.png");
    const std::string path = writeData(
        "gfx/glow.xml",
        particleFile("<material file=\"spark.png\"/><materials><material name=\"spark.png\"/>"
                     "<material name=\"glow.png\" additive=\"Y\"/></materials>"));
    ParticleKind kind(path);
    // spark.png is named by the single element and also comes first in the block, so glow.png can
    // come from nowhere but the block's last entry.
    EXPECT_EQ("glow.png", kind.getMaterialFile());
    Material* m = kind.getMaterial();
    ASSERT_NE(m, nullptr);
    // The flag stands on the block's entry, which shows that the material was read with its
    // attributes and not just by name.
    EXPECT_TRUE(m->isAdditive());
}

TEST_F(ParticleKindTest, UnknownImageWarnsAndMissingTextureThrows)
{
    // Without a material element the kind looks up the empty name, which warns and gives null
    // rather than throwing.
    ParticleKind none(writeData("gfx/none.xml", particleFile("")));
    std::string err = stderrOf([&] { EXPECT_EQ(nullptr, none.getMaterial()); });
    EXPECT_NE(err.find("particle image '' does not appear in the list of currently known materials"),
              std::string::npos)
        << err;

    ParticleKind unknown(writeData("gfx/unknown.xml", particleFile("<material file=\"ghost.png\"/>")));
    err = stderrOf([&] { EXPECT_EQ(nullptr, unknown.getMaterial()); });
    EXPECT_NE(err.find("'ghost.png'"), std::string::npos) << err;

    // Known to the manager, but its texture file is missing.
    material_manager->addSharedMaterial(writeData("m.xml", "<materials><material name=\"lost.png\"/></materials>"));
    // Building the kind must succeed, since it stands outside the expectation below. The missing
    // image is noticed when the material is asked for.
    ParticleKind lost(writeData("gfx/lost.xml", particleFile("<material file=\"lost.png\"/>")));
    EXPECT_THROW(lost.getMaterial(), std::runtime_error);
}

TEST_F(ParticleKindTest, CacheReturnsTheSameKindAndNullForMissingFiles)
{
    writeData("gfx/dust.xml", particleFile(""));
    ParticleKindManager* manager = ParticleKindManager::get();
    ParticleKind* first = manager->getParticles("dust.xml");
    ASSERT_NE(first, nullptr);
    // Pointers are compared: the second request has to give the cached object, not an equal copy.
    // The manager owns it, so the test does not delete it.
    EXPECT_EQ(first, manager->getParticles("dust.xml"));
    EXPECT_EQ(dataDir() + "gfx/dust.xml", first->getName());
    // A name found in no folder is an ordinary answer of null and prints nothing to standard
    // output, unlike a broken file.
    const std::string out = MaterialTestEnv::stdoutOf([&] { EXPECT_EQ(nullptr, manager->getParticles("nowhere.xml")); });
    EXPECT_EQ("", out);
}

TEST_F(ParticleKindTest, BrokenGraphicsFileIsReportedOnce)
{
    writeData("gfx/broken.xml", "<particles><spreading angle=\"3\"/></particles>");
    // The constructor throws on this file; the manager turns that into null and prints the reason,
    // so a caller needs to check for null but not to catch.
    const std::string out =
        MaterialTestEnv::stdoutOf([&] { EXPECT_EQ(nullptr, ParticleKindManager::get()->getParticles("broken.xml")); });
    EXPECT_NE(out.find("No <velocity> node"), std::string::npos) << out;
}

TEST_F(ParticleKindTest, TrackFolderComesFirstWhileATrackIsLoaded)
{
    // The rates 1, 2 and 7 tell which file a kind was read from.
    writeData("gfx/dust.xml", particleFile("<rate min=\"1\" max=\"1\"/>"));
    writeData("gfx/smoke.xml", particleFile("<rate min=\"2\" max=\"2\"/>"));
    const std::string track_dir = m_dirs.tmp().str() + "tracks/meadow/";
    m_dirs.tmp().write("tracks/meadow/dust.xml", particleFile("<rate min=\"7\" max=\"7\"/>"));
    ParticleKindManager* manager = ParticleKindManager::get();

    // In the menus the track folder is not searched.
    EXPECT_EQ(1, manager->getParticles("dust.xml")->getMinRate());

    loadTrack(track_dir);
    // dust.xml is already cached from the graphics folder with rate 1, yet the track's file has to
    // win. Searching the global cache first would give the wrong kind here.
    ParticleKind* track_dust = manager->getParticles("dust.xml");
    EXPECT_EQ(7, track_dust->getMinRate());
    // The track has no smoke.xml, so the search falls back to the graphics folder.
    EXPECT_EQ(2, manager->getParticles("smoke.xml")->getMinRate());

    // The clean-up runs while the track is still loaded, the same order as at the end of the race
    // in the next test. track_dust is not used after it.
    manager->cleanUpTrackSpecificGfx();
    unloadTrack();
    // Asking again has to give the graphics file's rate of 1; a track kind left in the cache would
    // still say 7.
    EXPECT_EQ(1, manager->getParticles("dust.xml")->getMinRate());
    EXPECT_EQ(2, manager->getParticles("smoke.xml")->getMinRate());
}

TEST_F(ParticleKindTest, GlobalKindsKeepTheirMaterialsAcrossTrackCleanUps)
{
    writeTexture("flame.png");
    writeTexture("track_flame.png");
    writeData("gfx/flame.xml",
              particleFile("<materials><material name=\"flame.png\" additive=\"Y\"/></materials>"));
    material_manager->addSharedMaterial(writeData("m.xml", "<materials><material name=\"a.png\"/></materials>"));

    // A race: the track's materials are pushed, then a global kind is first asked for.
    const std::string track_dir = m_dirs.tmp().str() + "tracks/meadow/";
    // The order matters from here on: the kind must be loaded while the track's temporary
    // materials are on top. If its own material were put among them, the pop below would take it
    // away.
    loadTrack(track_dir);
    material_manager->pushTempMaterial(
        m_dirs.tmp().write("tracks/meadow/materials.xml",
                           "<materials><material name=\"track_flame.png\"/></materials>"));
    ParticleKind* flame = ParticleKindManager::get()->getParticles("flame.xml");
    ASSERT_NE(flame, nullptr);
    // The material is fetched once during the race, so the later request covers a kind that has
    // already been used.
    ASSERT_NE(flame->getMaterial(), nullptr);

    // The race ends: the track's own materials go, the kind's image stays.
    ParticleKindManager::get()->cleanUpTrackSpecificGfx();
    material_manager->popTempMaterial();
    unloadTrack();
    // Shows that the pop really removed the track's layer; without this the checks below would
    // prove little.
    EXPECT_FALSE(material_manager->hasMaterial("track_flame.png"));
    // The same kind object is asked again, as a second race would do. Null here would mean that
    // its material went with the track's.
    Material* second_race = flame->getMaterial();
    ASSERT_NE(second_race, nullptr);
    EXPECT_TRUE(second_race->isAdditive());
    EXPECT_EQ("flame.png", second_race->getTexFname());
}
