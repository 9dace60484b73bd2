// Checks the shipped particle files, their images and the shared materials file: the generator
// rebuilds the images byte for byte, and every particle file loads with a textured material.
#include "graphics/material.hpp"
#include "graphics/material_manager.hpp"
#include "graphics/particle_kind.hpp"
#include "graphics/particle_kind_manager.hpp"
#include "graphics/irr_driver.hpp"
#include "io/file_manager.hpp"
#include "support/game_dirs.hpp"
#include "support/test_env.hpp"

#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>
#include <string>

namespace fs = std::filesystem;

TEST(ParticleDataTest, GeneratorRebuildsTheShippedImages)
{
    TestEnv::TempDir out;
    const std::string data = TestEnv::repositoryDataDir();
    const std::string command = "python3 '" + data + "/../tools/make-particles.py' '" + out.str() + "'";
    ASSERT_EQ(0, std::system(command.c_str()));
    int images = 0;
    for (const auto& entry : fs::directory_iterator(out.path()))
    {
        const std::string name = entry.path().filename().string();
        const std::string shipped = TestEnv::readFile(data + "/textures/" + name);
        EXPECT_FALSE(shipped.empty()) << name << " is not shipped";
        EXPECT_TRUE(shipped == TestEnv::readFile(entry.path())) << name << " differs from the generator's output";
        images++;
    }
    EXPECT_GT(images, 0);
}

TEST(ParticleDataTest, EveryParticleFileLoadsWithATexturedMaterial)
{
    TestEnv::GameDirs dirs(TestEnv::repositoryDataDir() + "/..");
    TestEnv::startFileManager();
    file_manager->reInit();
    material_manager = new MaterialManager();
    testing::internal::CaptureStdout();
    testing::internal::CaptureStderr();
    material_manager->loadMaterial();
    const std::string log = testing::internal::GetCapturedStdout() + testing::internal::GetCapturedStderr();
    // The engine reports each loaded texture; anything that is a warning or an error is a fault.
    for (const char* bad : {"warn", "error", "WARNING", "Cannot", "not found"})
        EXPECT_EQ(std::string::npos, log.find(bad)) << "the shared materials file reports problems:\n" << log;

    // Every shared material names a texture that loads.
    for (unsigned i = 0; i < material_manager->getNumMaterials(); i++)
    {
        const Material* m = material_manager->getMaterialAt(i);
        EXPECT_NE(nullptr, m->getTexture()) << m->getTexFname();
    }

    int files = 0;
    for (const auto& entry : fs::directory_iterator(TestEnv::repositoryDataDir() + "/gfx"))
    {
        if (entry.path().extension() != ".xml")
            continue;
        const std::string name = entry.path().filename().string();
        ParticleKind* kind = ParticleKindManager::get()->getParticles(name);
        ASSERT_NE(kind, nullptr) << name;
        Material* material = kind->getMaterial();
        ASSERT_NE(material, nullptr) << name << " names an unknown image '" << kind->getMaterialFile() << "'";
        EXPECT_NE(nullptr, material->getTexture()) << name;
        EXPECT_GT(kind->getMaxLifetime(), 0) << name;
        files++;
    }
    // The particle files the game asks for by name.
    for (const char* name : {"explosion.xml", "explosion_bomb.xml", "explosion_cake.xml", "jump_explosion.xml",
                             "nitro.xml", "nitro-smoke.xml", "smoke.xml", "zipper_fire.xml", "skid1.xml", "skid2.xml"})
        EXPECT_NE(nullptr, ParticleKindManager::get()->getParticles(name)) << name;
    EXPECT_GT(files, 0);

    ParticleKindManager::destroy();
    delete material_manager;
    material_manager = nullptr;
}
