// Tests of the material manager: reading files, newest-first look-up, temporary materials and
// configuring mesh buffers.
#include "graphics/material_manager.hpp"

#include "graphics/material.hpp"
#include "graphics/material_test_env.hpp"

#include <gtest/gtest.h>

#include <stdexcept>
#include <string>

using MaterialTestEnv::stderrOf;
using MaterialTestEnv::stdoutOf;

namespace
{
class MaterialManagerTest : public MaterialTestEnv::MaterialTest
{
protected:
    /** Writes a materials file below the data folder and returns its path. */
    std::string writeMaterials(const std::string& relative, const std::string& entries)
    {
        // Callers pass only the material elements. The root's name matters: BrokenFilesAddNothing
        // shows that a file with another root adds no materials.
        return writeData(relative, "<?xml version=\"1.0\"?>\n<materials>\n" + entries + "</materials>\n");
    }

    // Looks up with the optional flags off. Since getMaterial() can create a material for an
    // unknown name, the tests check for absence with hasMaterial() instead.
    Material* find(const std::string& name) { return material_manager->getMaterial(name, false, false, false); }
};
} // namespace

TEST_F(MaterialManagerTest, LoadMaterialReadsTheSharedAndDeprecatedFiles)
{
    writeMaterials("textures/materials.xml", "<material name=\"a.png\"/><material name=\"b.png\"/>");
    // The deprecated file is read after the shared one, so its single entry lands at position 2,
    // behind a.png and b.png.
    writeMaterials("textures/deprecated/materials.xml", "<material name=\"old.png\"/>");
    material_manager->loadMaterial();
    ASSERT_EQ(3u, material_manager->getNumMaterials());
    // Deprecated materials count as shared too, so popping temporary materials would keep all
    // three.
    EXPECT_EQ(3, material_manager->getSharedMaterialCount());
    EXPECT_FALSE(material_manager->getMaterialAt(0)->isDeprecated());
    EXPECT_TRUE(material_manager->getMaterialAt(2)->isDeprecated());
    // A material's index equals its position in the manager's list.
    EXPECT_EQ(2u, material_manager->getMaterialAt(2)->getIndex());
}

TEST_F(MaterialManagerTest, LaterFileWinsForTheSameName)
{
    const std::string first = writeMaterials("one.xml", "<material name=\"sand.png\" max-speed=\"0.5\"/>");
    const std::string second = writeMaterials("two.xml", "<material name=\"sand.png\" max-speed=\"0.2\"/>");
    material_manager->addSharedMaterial(first);
    // The order of these two calls decides the result: look-up starts at the newest entry, so 0.2
    // is found before 0.5.
    material_manager->addSharedMaterial(second);
    EXPECT_FLOAT_EQ(0.2f, find("sand.png")->getMaxSpeedFraction());
}

TEST_F(MaterialManagerTest, TemporaryMaterialsShadowSharedOnesUntilPopped)
{
    material_manager->addSharedMaterial(writeMaterials("shared.xml", "<material name=\"sand.png\" max-speed=\"0.5\"/>"));
    // The list now holds the shared sand.png, then the track's sand.png and mud.png. The newer
    // sand.png is found first and hides the shared one without changing it.
    EXPECT_TRUE(material_manager->pushTempMaterial(
        writeMaterials("track.xml", "<material name=\"sand.png\" max-speed=\"0.9\"/><material name=\"mud.png\"/>")));
    // The shared count marks where the temporary materials begin, so pushing must leave it at 1
    // although the list has grown to 3.
    EXPECT_EQ(1, material_manager->getSharedMaterialCount());
    EXPECT_FLOAT_EQ(0.9f, find("sand.png")->getMaxSpeedFraction());
    EXPECT_TRUE(material_manager->hasMaterial("mud.png"));

    // Cuts the list back to the shared count, from 3 entries to 1, which brings the hidden 0.5
    // entry back into view.
    material_manager->popTempMaterial();
    EXPECT_EQ(1u, material_manager->getNumMaterials());
    EXPECT_FLOAT_EQ(0.5f, find("sand.png")->getMaxSpeedFraction());
    EXPECT_FALSE(material_manager->hasMaterial("mud.png"));
}

TEST_F(MaterialManagerTest, AddingSharedAfterTemporaryMakesEverythingShared)
{
    material_manager->pushTempMaterial(writeMaterials("track.xml", "<material name=\"t.png\"/>"));
    // There is a single boundary between shared and temporary entries. Adding k.png behind the
    // temporary t.png moves the boundary to 2, past both, so the pop below removes neither.
    material_manager->addSharedMaterial(writeMaterials("kart.xml", "<material name=\"k.png\"/>"));
    EXPECT_EQ(2, material_manager->getSharedMaterialCount());
    material_manager->popTempMaterial();
    EXPECT_TRUE(material_manager->hasMaterial("t.png"));

    material_manager->pushTempMaterial(writeMaterials("next.xml", "<material name=\"n.png\"/>"));
    // Moves the boundary to the end of the list without adding a file, so n.png at position 2
    // survives the pop.
    material_manager->makeMaterialsPermanent();
    material_manager->popTempMaterial();
    EXPECT_TRUE(material_manager->hasMaterial("n.png"));
}

TEST_F(MaterialManagerTest, GetMaterialOfEmptyNameIsTheFirstOrNone)
{
    EXPECT_EQ(nullptr, material_manager->getMaterial(""));
    material_manager->addSharedMaterial(writeMaterials("m.xml", "<material name=\"a.png\"/><material name=\"b.png\"/>"));
    // Two materials are loaded so that the first can be told apart from the newest, which an
    // ordinary look-up would try first.
    EXPECT_EQ(material_manager->getMaterialAt(0), material_manager->getMaterial(""));
    // The count is still 2, so the look-up created no material.
    EXPECT_EQ(2u, material_manager->getNumMaterials());
}

TEST_F(MaterialManagerTest, GetMaterialCreatesOnceAndStripsThePath)
{
    // The image must exist before the look-up, because the material created on demand is expected
    // to have loaded its texture.
    writeTexture("stone.png");
    Material* created = material_manager->getMaterial("stone.png");
    ASSERT_NE(created, nullptr);
    EXPECT_EQ("stone.png", created->getTexFname());
    EXPECT_NE(created->getTexture(), nullptr);
    // A material created on demand is temporary by default, so popTempMaterial() would remove it.
    EXPECT_EQ(0, material_manager->getSharedMaterialCount());
    EXPECT_EQ(created, material_manager->getMaterial("stone.png"));
    // The folder part is stripped before the search, so this finds the existing entry and the
    // count stays at 1.
    EXPECT_EQ(created, material_manager->getMaterial("some/dir/stone.png"));
    EXPECT_EQ(1u, material_manager->getNumMaterials());

    // Without stripping, a path is its own key and makes another material.
    Material* second = material_manager->getMaterial(textureDir() + "stone.png", true, true, true, false);
    EXPECT_NE(created, second);
    // The count goes from 0 to 2, not to 1: making the new material permanent also takes in the
    // temporary stone.png that stands before it in the list.
    EXPECT_EQ(2, material_manager->getSharedMaterialCount());
}

TEST_F(MaterialManagerTest, MissingTextureStillGivesAMaterial)
{
    Material* m = nullptr;
    const std::string log = stdoutOf([&] { m = material_manager->getMaterial("nowhere.png"); });
    ASSERT_NE(m, nullptr);
    // A missing image does not make the look-up fail, so callers get a material whose texture may
    // be null.
    EXPECT_EQ(nullptr, m->getTexture());
    EXPECT_NE(log.find("Cannot find texture 'nowhere.png'."), std::string::npos) << log;
    // A fresh name is needed: nowhere.png already has a material after the first call, so asking
    // for it again would not try to load its texture.
    const std::string quiet = stdoutOf([&] { material_manager->getMaterial("silent.png", false, false, false); });
    EXPECT_EQ("", quiet);
}

TEST_F(MaterialManagerTest, MaterialForTextureMatchesTheExactBaseName)
{
    writeTexture("sand.png");
    // The first two names are near misses, one in letter case and one without the extension. Only
    // the exact name has the jump property, so that property shows which entry was matched.
    material_manager->addSharedMaterial(writeMaterials(
        "m.xml", "<material name=\"Sand.png\"/><material name=\"sand\"/><material name=\"sand.png\" jump=\"Y\"/>"));
    // The texture is loaded by its full path, while the entry holds only the file name, so the
    // match has to use the base name.
    irr::video::ITexture* t = irr_driver->getVideoDriver()->getTexture((textureDir() + "sand.png").c_str());
    ASSERT_NE(t, nullptr);
    Material* m = material_manager->getMaterialFor(t, nullptr);
    ASSERT_NE(m, nullptr);
    EXPECT_TRUE(m->isJumpTexture());
    EXPECT_EQ(nullptr, material_manager->getMaterialFor(nullptr, nullptr));
}

TEST_F(MaterialManagerTest, BrokenFilesAddNothing)
{
    const std::string other_root = writeData("other.xml", "<textures><material name=\"a.png\"/></textures>");
    const std::string broken = writeData("empty.xml", "");
    // Among the cases are a file with the wrong root element and a path that does not exist. Each
    // goes through both the temporary and the shared route.
    for (const std::string& file : {other_root, broken, dataDir() + "missing.xml"})
    {
        // True is returned even though nothing was added, so the result does not tell a caller
        // whether any material was read.
        EXPECT_TRUE(material_manager->pushTempMaterial(file)) << file;
        material_manager->addSharedMaterial(file);
        EXPECT_EQ(0u, material_manager->getNumMaterials()) << file;
    }
    // This call throws, unlike those in the loop, which pass over a file they cannot use.
    EXPECT_THROW(material_manager->addSharedMaterial(""), std::runtime_error);
}

TEST_F(MaterialManagerTest, EntryWithoutNameIsSkippedWithItsMessage)
{
    // The entry without a name stands between two good ones, to show that reading goes on after
    // it.
    const std::string file =
        writeMaterials("m.xml", "<material name=\"a.png\"/><material alpha=\"Y\"/><material name=\"c.png\"/>");
    const std::string err = stderrOf([&] { material_manager->addSharedMaterial(file); });
    EXPECT_NE(err.find("[Material] No texture name specified in file"), std::string::npos) << err;
    ASSERT_EQ(2u, material_manager->getNumMaterials());
    EXPECT_EQ("c.png", material_manager->getMaterialAt(1)->getTexFname());
    // The skipped entry uses up no index: c.png is third in the file but gets index 1, so indices
    // still match list positions.
    EXPECT_EQ(1u, material_manager->getMaterialAt(1)->getIndex());
}

TEST_F(MaterialManagerTest, TexturedBufferWithoutMaterialGetsFilteringAndLitLightMap)
{
    // Both settings are written before setAllMaterialFlags() runs, because the filter is chosen
    // from them during that call. With anisotropic filtering at 0, the trilinear setting takes
    // effect.
    UserConfigParams::m_anisotropic = 0;
    UserConfigParams::m_trilinear = true;
    irr::scene::SMeshBuffer mb;
    mb.Material.MaterialType = irr::video::EMT_LIGHTMAP;
    irr::video::ITexture* t = irr_driver->getVideoDriver()->getTexture(writeTexture("plain.png").c_str());
    mb.Material.setTexture(0, t);
    // No materials file was loaded, so plain.png has no entry and the manager applies its own
    // defaults, replacing the light map type by its lit variant.
    material_manager->setAllMaterialFlags(t, &mb);
    EXPECT_EQ(irr::video::EMT_LIGHTMAP_LIGHTING, mb.Material.MaterialType);
    EXPECT_EQ(irr::video::SColor(255, 255, 255, 255), mb.Material.EmissiveColor);
    EXPECT_EQ(irr::video::ECM_DIFFUSE_AND_AMBIENT, mb.Material.ColorMaterial);
    // Filtering is expected on every layer, not only on layer 0, which holds the texture.
    for (unsigned i = 0; i < irr::video::MATERIAL_MAX_TEXTURES; i++)
        EXPECT_TRUE(mb.Material.TextureLayer[i].TrilinearFilter) << i;
}

TEST_F(MaterialManagerTest, TexturedBufferWithMaterialGetsItsProperties)
{
    writeTexture("glass.png");
    material_manager->addSharedMaterial(writeMaterials("m.xml", "<material name=\"glass.png\" alpha=\"Y\"/>"));
    irr::scene::SMeshBuffer mb;
    irr::video::ITexture* t = irr_driver->getVideoDriver()->getTexture((textureDir() + "glass.png").c_str());
    mb.Material.setTexture(0, t);
    // The manager finds the entry through the texture and applies its properties. A new buffer
    // starts as solid, so the blend type checked below can only come from alpha="Y".
    material_manager->setAllMaterialFlags(t, &mb);
    EXPECT_EQ(irr::video::EMT_ONETEXTURE_BLEND, mb.Material.MaterialType);
}

TEST_F(MaterialManagerTest, UntexturedBufferBecomesSolidWithBlackEmission)
{
    irr::scene::SMeshBuffer mb;
    // The type and emissive colour start at values other than the expected ones, so the checks
    // fail if the call leaves them alone.
    mb.Material.MaterialType = irr::video::EMT_TRANSPARENT_ADD_COLOR;
    mb.Material.EmissiveColor = irr::video::SColor(255, 9, 9, 9);
    material_manager->setAllUntexturedMaterialFlags(&mb);
    EXPECT_EQ(irr::video::EMT_SOLID, mb.Material.MaterialType);
    EXPECT_EQ(irr::video::SColor(255, 0, 0, 0), mb.Material.EmissiveColor);
    EXPECT_EQ(irr::video::SColor(255, 0, 0, 0), mb.Material.SpecularColor);

    // A buffer with a texture is left alone.
    irr::scene::SMeshBuffer textured;
    textured.Material.MaterialType = irr::video::EMT_TRANSPARENT_ADD_COLOR;
    textured.Material.setTexture(0, irr_driver->getVideoDriver()->getTexture(writeTexture("t.png").c_str()));
    material_manager->setAllUntexturedMaterialFlags(&textured);
    // The type set above would have become solid if the texture in layer 0 had not been noticed.
    EXPECT_EQ(irr::video::EMT_TRANSPARENT_ADD_COLOR, textured.Material.MaterialType);
}

TEST_F(MaterialManagerTest, AdjustForFogUsesTheTexturesMaterial)
{
    writeTexture("mist.png");
    writeTexture("clear.png");
    // Only clear.png turns fog off; mist.png says nothing about it and so shows the default, which
    // is to accept fog.
    material_manager->addSharedMaterial(writeMaterials("m.xml", "<material name=\"clear.png\" fog=\"N\"/>"
                                                                 "<material name=\"mist.png\"/>"));
    irr::video::IVideoDriver* driver = irr_driver->getVideoDriver();
    irr::scene::SMeshBuffer mb;
    material_manager->adjustForFog(driver->getTexture((textureDir() + "mist.png").c_str()), &mb, nullptr, true);
    EXPECT_TRUE(mb.Material.FogEnable);
    // The same buffer is reused with fog still enabled from the call before, so this shows that
    // the flag is also cleared, not just set.
    material_manager->adjustForFog(driver->getTexture((textureDir() + "clear.png").c_str()), &mb, nullptr, true);
    EXPECT_FALSE(mb.Material.FogEnable);
    // No material: nothing changes.
    mb.Material.FogEnable = true;
    // Passes false while the buffer's flag is true. If the argument were applied without a
    // material, the flag would be cleared and the check below would fail.
    material_manager->adjustForFog(driver->getTexture(writeTexture("other.png").c_str()), &mb, nullptr, false);
    EXPECT_TRUE(mb.Material.FogEnable);
}
