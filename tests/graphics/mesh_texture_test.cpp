// Tests of the graphics driver's meshes, ".b3dz" archives, textures, quad meshes and scene-node wrappers on the window-less device.
#include "graphics/irr_driver.hpp"
#include "graphics/mesh_formats.hpp"
#include "graphics/per_camera_node.hpp"
#include "utils/string_utils.hpp"

#include "graphics_test_env.hpp"
#include "support/test_env.hpp"

#include <gtest/gtest.h>

#include <sys/resource.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <string>
#include <vector>

using namespace irr;
using GraphicsTest::contains;
using GraphicsTest::makeB3D;
using GraphicsTest::makeZip;
using testing::internal::CaptureStdout;
using testing::internal::GetCapturedStdout;

namespace
{
class MeshTextureTest : public GraphicsTest::NullDeviceTest
{
protected:
    u32 archiveCount() const { return irr_driver->getDevice()->getFileSystem()->getFileArchiveCount(); }
    static u32 vertexCount(scene::IMesh* mesh)
    {
        u32 n = 0;
        for (u32 i = 0; i < mesh->getMeshBufferCount(); i++)
            n += mesh->getMeshBuffer(i)->getVertexCount();
        return n;
    }
};
} // namespace

// ---- meshes ------------------------------------------------------------------------------------

TEST_F(MeshTextureTest, LoadsAModelWithItsTexture)
{
    ASSERT_TRUE(GraphicsTest::writePng(tmp() + "models/wood.png", 1, 1, {video::SColor(255, 9, 9, 9)}));
    const std::string path = write("models/crate.b3d", makeB3D("wood.png", 4.0f, 2));
    scene::IMesh* mesh = irr_driver->getMesh(path);
    ASSERT_NE(mesh, nullptr);
    EXPECT_EQ(vertexCount(mesh), 8u);
    video::ITexture* t = mesh->getMeshBuffer(0)->getMaterial().getTexture(0);
    ASSERT_NE(t, nullptr);
    EXPECT_EQ(StringUtils::getBasename(t->getName().getPath().c_str()), "wood.png");
    // The engine caches meshes by name.
    EXPECT_EQ(irr_driver->getMesh(path), mesh);
    irr_driver->removeMeshFromCache(mesh);
    EXPECT_EQ(irr_driver->getSceneManager()->getMeshCache()->getMeshIndex(mesh), -1);
}

TEST_F(MeshTextureTest, ACachedModelKeepsTheTexturesOfAllItsLayers)
{
    // A model left in the cache (as the reward scene leaves its chest) whose second layer, a
    // lightmap, paints a track's crate too.
    const std::string models = tmp() + "models/";
    ASSERT_TRUE(GraphicsTest::writePng(models + "wood.png", 1, 1, {video::SColor(255, 120, 80, 40)}));
    ASSERT_TRUE(GraphicsTest::writePng(models + "shade.png", 1, 1, {video::SColor(255, 60, 60, 60)}));
    const std::string chest_path = write("models/chest.b3d", makeB3D("wood.png", 4.0f, 1, "shade.png"));
    const std::string crate_path = write("models/crate.b3d", makeB3D("shade.png", 1.0f));
    video::IVideoDriver* driver = irr_driver->getVideoDriver();

    scene::IAnimatedMesh* chest = irr_driver->getAnimatedMesh(chest_path);
    ASSERT_NE(chest, nullptr);
    video::ITexture* wood = chest->getMeshBuffer(0)->getMaterial().getTexture(0);
    video::ITexture* shade = chest->getMeshBuffer(0)->getMaterial().getTexture(1);
    ASSERT_NE(wood, nullptr);
    ASSERT_NE(shade, nullptr);
    const io::path wood_name = wood->getName().getPath();
    const io::path shade_name = shade->getName().getPath();

    // The track's crate holds its textures while the track is loaded; the track's cleanup
    // releases them and takes the crate out of the cache.
    scene::IMesh* crate = irr_driver->getMesh(crate_path);
    ASSERT_NE(crate, nullptr);
    ASSERT_EQ(crate->getMeshBuffer(0)->getMaterial().getTexture(0), shade);
    irr_driver->grabAllTextures(crate);
    irr_driver->dropAllTextures(crate);
    irr_driver->removeMeshFromCache(crate);

    // The chest's lightmap is still the driver's, and the chest can be fetched and drawn again.
    EXPECT_EQ(driver->findTexture(shade_name), shade);
    EXPECT_EQ(irr_driver->getAnimatedMesh(chest_path), chest);
    ASSERT_EQ(chest->getMeshBuffer(0)->getMaterial().getTexture(1), shade);
    EXPECT_EQ(shade->getName().getPath(), shade_name);

    // Once the chest leaves the cache, nothing uses either texture: both leave the driver.
    irr_driver->removeMeshFromCache(chest);
    EXPECT_EQ(driver->findTexture(wood_name), nullptr);
    EXPECT_EQ(driver->findTexture(shade_name), nullptr);
}

TEST_F(MeshTextureTest, MissingOrBrokenModelGivesNullAndAMessage)
{
    using namespace std::string_literals;
    const struct
    {
        const char* name;
        bool exists;
        std::string content;
    } cases[] = {
        {"missing.b3d", false, ""},
        {"empty.b3d", true, ""},
        {"garbage.b3d", true, "BB3D\x10\0\0\0not a model at all"s},
        {"truncated.b3d", true, "BB3D\xff\xff\xff\x7f\x01\0\0\0NODE\xff\xff\0\0"s},
        // The engine's own loader would read these out of bounds.
        {"far_corner.obj", true, "v 0 0 0\nv 1 0 0\nv 0 1 0\nf 1 2 40000\n"},
        {"empty_face.obj", true, "v 0 0 0\nv 1 0 0\nv 0 1 0\nf 1 2 3\nf\n"},
        // Checked formats: whole files without any geometry.
        {"model.3ds", true, "MM\x06\0\0\0"s},
        {"model.x", true, "xof 0302txt 0032\n"},
        // A format whose engine loader a small file crashes never reaches the engine.
        {"model.md3", true, "IDP3"},
        // A format no loader of the engine knows.
        {"model.qvrmodel", true, "nothing"},
    };
    for (const auto& c : cases)
    {
        const std::string path = c.exists ? write(c.name, c.content) : tmp() + c.name;
        CaptureStdout();
        EXPECT_EQ(irr_driver->getMesh(path), nullptr) << c.name;
        const std::string out = GetCapturedStdout();
        EXPECT_TRUE(contains(out, "Cannot load mesh <" + path + ">")) << c.name << ": " << out;
    }
}

TEST_F(MeshTextureTest, CheckedObjModelsLoad)
{
    // Negative numbers count back from the last entry read.
    const std::string path =
        write("models/tri.OBJ", "v 0 0 0\nv 1 0 0\nv 0 1 0\nvt 0 0\nvn 0 0 1\nf 1/1/1 2//1 -1/-1/-1\n");
    scene::IMesh* mesh = irr_driver->getMesh(path);
    ASSERT_NE(mesh, nullptr);
    EXPECT_EQ(vertexCount(mesh), 3u);
    EXPECT_EQ(irr_driver->getMesh(path), mesh);
    irr_driver->removeMeshFromCache(mesh);
}

TEST_F(MeshTextureTest, ModelsOfTheEnginesOtherFormatsLoad)
{
    // A triangle in two formats the engine reads with its own loaders (the first after a check),
    // any case of extension.
    for (const char* name : {"triangle.ms3d", "triangle.stl"})
    {
        SCOPED_TRACE(name);
        const std::string upper = StringUtils::toUpperCase(name);
        for (const std::string& as : {std::string(name), upper})
        {
            const std::string path =
                write("models/" + as, TestEnv::readFile(TestEnv::fixturesDir() + "/models/" + name));
            scene::IMesh* mesh = irr_driver->getMesh(path);
            ASSERT_NE(mesh, nullptr) << as;
            EXPECT_EQ(vertexCount(mesh), 3u) << as;
            irr_driver->removeMeshFromCache(mesh);
        }
    }
}

namespace
{
/** Files that crash or stall the engine's own loader: each is refused, by its format or by the
 *  check its format passes first. */
std::vector<std::string> refusedModels()
{
    std::vector<std::string> files;
    for (const auto& entry :
         std::filesystem::directory_iterator(TestEnv::fixturesDir() + "/models/refused"))
        files.push_back(entry.path().string());
    std::sort(files.begin(), files.end());
    return files;
}
} // namespace

TEST_F(MeshTextureTest, EachRefusedFileIsRefusedWithItsReason)
{
    const std::vector<std::string> files = refusedModels();
    ASSERT_FALSE(files.empty());
    for (const std::string& file : files)
    {
        SCOPED_TRACE(file);
        const std::string extension = StringUtils::toLowerCase(StringUtils::getExtension(file));
        const bool format_refused = refusedMeshFormat(extension) != nullptr;
        ASSERT_TRUE(format_refused || checkedMeshFormat(extension))
            << "a crash file kept for a format the engine reads unchecked";
        EXPECT_FALSE(format_refused && checkedMeshFormat(extension)) << "a format both checked and refused";
        const std::string path = write("models/" + StringUtils::getBasename(file), TestEnv::readFile(file));
        CaptureStdout();
        EXPECT_EQ(irr_driver->getMesh(path), nullptr);
        const std::string out = GetCapturedStdout();
        EXPECT_TRUE(contains(out, format_refused ? "the engine's ." + extension + " loader" : "Mesh <" + path + "> is broken: "))
            << out;
    }
}

TEST(MeshFormatEvidence, TheEnginesOwnLoaderStillFailsOnEveryRefusedFile)
{
    // Each file goes to the bare engine in a process of its own (a small program without the
    // game). A run that loads it and ends normally means the engine was mended: a refused format
    // can be loaded again, a check can be eased. The probe itself must work: it loads a model the
    // engine reads well. A sanitizer's report in the probe stays unnamed: naming its frames only
    // takes time. The files of checked formats must fail their check: the check is what keeps
    // them from that loader.
    const std::string program = TestEnv::engineMeshProbe();
    const auto probe = [&program](const std::string& file)
    {
        const pid_t child = fork();
        if (child == 0)
        {
            std::freopen("/dev/null", "w", stderr);
            std::freopen("/dev/null", "w", stdout);
            setenv("ASAN_OPTIONS", "symbolize=0:detect_leaks=0", 1);
            setenv("UBSAN_OPTIONS", "symbolize=0", 1);
            execl(program.c_str(), program.c_str(), file.c_str(), (char*)nullptr);
            _exit(127);
        }
        int status = 0;
        if (child < 0 || waitpid(child, &status, 0) != child)
            return std::string("no probe run");
        if (WIFEXITED(status))
            return "status " + std::to_string(WEXITSTATUS(status));
        return "signal " + std::to_string(WTERMSIG(status));
    };
    ASSERT_EQ("status 0", probe(TestEnv::fixturesDir() + "/models/triangle.stl"));
    for (const std::string& file : refusedModels())
    {
        SCOPED_TRACE(file);
        const std::string result = probe(file);
        EXPECT_NE("status 0", result) << "the engine's loader now survives this file";
        const std::string extension = StringUtils::toLowerCase(StringUtils::getExtension(file));
        if (const MeshCheck check = checkedMeshFormat(extension))
        {
            const std::string bytes = TestEnv::readFile(file);
            std::string error;
            EXPECT_FALSE(check(reinterpret_cast<const unsigned char*>(bytes.data()), bytes.size(), error))
                << "the check lets through a file that crashes the engine's loader";
        }
    }
}

TEST_F(MeshTextureTest, CompressedModelsComeFromTheFirstEntryAndTheArchiveIsRemoved)
{
    const u32 archives = archiveCount();
    // The first entry counts, whatever its name.
    const std::string path = write("karts/pim.b3dz", makeZip({{"anything.b3d", makeB3D("", 2.0f, 2)},
                                                              {"pim.b3d", makeB3D("", 2.0f, 1)}}));
    scene::IMesh* mesh = irr_driver->getMesh(path);
    ASSERT_NE(mesh, nullptr);
    EXPECT_EQ(vertexCount(mesh), 8u);
    EXPECT_EQ(archiveCount(), archives);
    EXPECT_FALSE(irr_driver->getDevice()->getFileSystem()->existFile("anything.b3d"));
}

TEST_F(MeshTextureTest, TwoArchivesWithTheSameEntryNameGiveTheirOwnMeshes)
{
    const std::string a = write("a/kart.b3dz", makeZip({{"kart.b3d", makeB3D("", 2.0f, 1)}}));
    const std::string b = write("b/kart.b3dz", makeZip({{"kart.b3d", makeB3D("", 2.0f, 3)}}));
    scene::IMesh* mesh_a = irr_driver->getMesh(a);
    scene::IMesh* mesh_b = irr_driver->getMesh(b);
    ASSERT_NE(mesh_a, nullptr);
    ASSERT_NE(mesh_b, nullptr);
    EXPECT_NE(mesh_a, mesh_b);
    EXPECT_EQ(vertexCount(mesh_a), 4u);
    EXPECT_EQ(vertexCount(mesh_b), 12u);
}

TEST_F(MeshTextureTest, BrokenArchivesGiveNullAndAMessage)
{
    const struct
    {
        const char* name;
        std::string content;
        const char* message;
    } cases[] = {
        {"empty_zip.b3dz", makeZip({}), "getMesh: Failed to open zip file <"},
        {"zero.b3dz", "", "getMesh: Failed to open zip file <"},
        {"text.b3dz", "this is no zip file at all", "getMesh: Failed to open zip file <"},
        {"no_mesh.b3dz", makeZip({{"no_mesh.b3d", "hello"}}), "Cannot load mesh <"},
        {"empty_entry.b3dz", makeZip({{"empty_entry.b3d", ""}}), "Cannot load mesh <"},
        {"cut.b3dz", makeZip({{"cut.b3d", makeB3D("")}}).substr(0, 60), ""},
    };
    const u32 archives = archiveCount();
    for (const auto& c : cases)
    {
        const std::string path = write(c.name, c.content);
        CaptureStdout();
        EXPECT_EQ(irr_driver->getMesh(path), nullptr) << c.name;
        const std::string out = GetCapturedStdout();
        EXPECT_TRUE(contains(out, std::string(c.message))) << c.name << ": " << out;
        EXPECT_TRUE(contains(out, "Cannot load mesh <" + path + ">")) << c.name << ": " << out;
        EXPECT_EQ(archiveCount(), archives) << c.name;
    }
}

// ---- textures ----------------------------------------------------------------------------------

TEST_F(MeshTextureTest, MissingTextureIsLoggedWithTheErrorMessageAsText)
{
    // Folder and file names may hold '%': they are logged as they are, never used as formats.
    const std::string path = tmp() + "100%s%n%d/tex%s.png";
    CaptureStdout();
    EXPECT_EQ(irr_driver->getTexture(path, "Kart '%s' lacks a texture.", "odd%s%nkart"), nullptr);
    std::string out = GetCapturedStdout();
    EXPECT_TRUE(contains(out, "Kart 'odd%s%nkart' lacks a texture.")) << out;
    EXPECT_TRUE(contains(out, "Texture '" + path + "' not found.")) << out;
    EXPECT_LT(out.find("lacks a texture"), out.find("not found")) << out;
    EXPECT_EQ(irr_driver->getTextureErrorMessage(), "");

    // Without an error message only the file is named; without complaints nothing is said.
    CaptureStdout();
    EXPECT_EQ(irr_driver->getTexture(path), nullptr);
    out = GetCapturedStdout();
    EXPECT_TRUE(contains(out, "Texture '" + path + "' not found.")) << out;
    EXPECT_FALSE(contains(out, "lacks")) << out;
    // The engine's logger is muted for the quiet loads only: its level is put back afterwards.
    irr::ILogger* logger = irr_driver->getDevice()->getLogger();
    logger->setLogLevel(irr::ELL_INFORMATION);
    CaptureStdout();
    EXPECT_EQ(irr_driver->getTexture(path, false, false, false), nullptr);
    EXPECT_EQ(irr_driver->getTexture(path, true, true, false), nullptr);
    out = GetCapturedStdout();
    EXPECT_FALSE(contains(out, "tex%s.png")) << out;
    EXPECT_EQ(irr::ELL_INFORMATION, logger->getLogLevel());
}

TEST_F(MeshTextureTest, CorruptImagesGiveNullWithAMessage)
{
    const std::string png_signature("\x89PNG\r\n\x1a\n", 8);
    const std::string files[] = {
        write("corrupt.png", png_signature + "\0\0\0\x0dIHDR garbage garbage garbage"),
        write("empty.png", ""),
        write("text.png", "not an image"),
    };
    for (const std::string& path : files)
    {
        for (bool premul : {false, true})
        {
            CaptureStdout();
            EXPECT_EQ(irr_driver->getTexture(path, premul), nullptr) << path;
            const std::string out = GetCapturedStdout();
            EXPECT_TRUE(contains(out, "Texture '" + path + "' not found.")) << out;
        }
    }
}

TEST_F(MeshTextureTest, TextureErrorMessageFillsTheDetail)
{
    irr_driver->setTextureErrorMessage("Track '%s' is broken.", "sandy");
    EXPECT_EQ(irr_driver->getTextureErrorMessage(), "Track 'sandy' is broken.");
    irr_driver->setTextureErrorMessage("No detail: %s stays.");
    EXPECT_EQ(irr_driver->getTextureErrorMessage(), "No detail: %s stays.");
    irr_driver->unsetTextureErrorMessage();
    EXPECT_EQ(irr_driver->getTextureErrorMessage(), "");
}

TEST_F(MeshTextureTest, PremultiplyAndPreDivideArithmetic)
{
    video::IVideoDriver* driver = irr_driver->getVideoDriver();
    // Three columns and two rows, so that a mix-up of rows and columns shows.
    const video::SColor pixels[6] = {
        video::SColor(255, 200, 100, 50), video::SColor(128, 200, 100, 50), video::SColor(0, 200, 100, 50),
        video::SColor(64, 255, 64, 1),    video::SColor(1, 1, 0, 0),        video::SColor(128, 64, 64, 64),
    };
    auto make = [&]() {
        video::IImage* img = driver->createImage(video::ECF_A8R8G8B8, core::dimension2du(3, 2));
        for (u32 i = 0; i < 6; i++)
            img->setPixel(i % 3, i / 3, pixels[i]);
        return img;
    };

    video::IImage* pre = make();
    ASSERT_TRUE(IrrDriver::premultiplyAlpha(pre));
    const video::SColor premultiplied[6] = {
        video::SColor(255, 200, 100, 50), video::SColor(128, 100, 50, 25), video::SColor(0, 0, 0, 0),
        video::SColor(64, 64, 16, 0),     video::SColor(1, 0, 0, 0),       video::SColor(128, 32, 32, 32),
    };
    for (u32 i = 0; i < 6; i++)
        EXPECT_EQ(pre->getPixel(i % 3, i / 3).color, premultiplied[i].color) << i;
    pre->drop();

    video::IImage* div = make();
    ASSERT_TRUE(IrrDriver::preDivideAlpha(div));
    const video::SColor divided[6] = {
        // 200 * 255 / 128 = 398, of which the low 8 bits (142) stay.
        video::SColor(255, 200, 100, 50), video::SColor(128, 142, 199, 99), video::SColor(0, 200, 100, 50),
        video::SColor(64, 1016 & 0xFF, 255, 3), video::SColor(1, 255, 0, 0), video::SColor(128, 127, 127, 127),
    };
    for (u32 i = 0; i < 6; i++)
        EXPECT_EQ(div->getPixel(i % 3, i / 3).color, divided[i].color) << i;
    div->drop();

    // Only 32-bit ARGB images are converted.
    video::IImage* rgb = driver->createImage(video::ECF_R8G8B8, core::dimension2du(1, 1));
    rgb->setPixel(0, 0, video::SColor(255, 10, 20, 30));
    EXPECT_FALSE(IrrDriver::premultiplyAlpha(rgb));
    EXPECT_FALSE(IrrDriver::preDivideAlpha(rgb));
    EXPECT_EQ(rgb->getPixel(0, 0).color, video::SColor(255, 10, 20, 30).color);
    rgb->drop();
    EXPECT_FALSE(IrrDriver::premultiplyAlpha(nullptr));
}

TEST_F(MeshTextureTest, DroppingTexturesKeepsThoseOtherMeshesStillHold)
{
    const std::string path = tmp() + "shared.png";
    ASSERT_TRUE(GraphicsTest::writePng(path, 1, 1, {video::SColor(255, 1, 1, 1)}));
    video::ITexture* t = irr_driver->getTexture(path);
    ASSERT_NE(t, nullptr);
    video::SMaterial material;
    material.setTexture(0, t);
    material.setTexture(3, t);
    scene::SMesh* kart = irr_driver->createQuadMesh(&material, true);
    scene::SMesh* track = irr_driver->createQuadMesh(&material, true);
    video::IVideoDriver* driver = irr_driver->getVideoDriver();

    irr_driver->grabAllTextures(kart);
    irr_driver->grabAllTextures(track);
    EXPECT_EQ(t->getReferenceCount(), 5);
    irr_driver->dropAllTextures(kart);
    EXPECT_EQ(t->getReferenceCount(), 3);
    EXPECT_EQ(driver->findTexture(path.c_str()), t);
    irr_driver->dropAllTextures(track);
    EXPECT_EQ(driver->findTexture(path.c_str()), nullptr);

    // A mesh whose textures were never grabbed releases nothing that is not its own.
    video::ITexture* u = irr_driver->getTexture(path);
    material.setTexture(0, u);
    material.setTexture(3, nullptr);
    scene::SMesh* ungrabbed = irr_driver->createQuadMesh(&material, true);
    CaptureStdout();
    irr_driver->dropAllTextures(ungrabbed);
    const std::string out = GetCapturedStdout();
    EXPECT_TRUE(contains(out, "was not grabbed")) << out;
    EXPECT_EQ(driver->findTexture(path.c_str()), u);
    EXPECT_EQ(u->getReferenceCount(), 1);

    kart->drop();
    track->drop();
    ungrabbed->drop();
}

// ---- quad meshes ---------------------------------------------------------------------------------

TEST_F(MeshTextureTest, QuadMeshes)
{
    video::SMaterial material;
    material.MaterialType = video::EMT_TRANSPARENT_ADD_COLOR;
    material.Shininess = 7.0f;

    scene::SMesh* empty = irr_driver->createQuadMesh();
    ASSERT_EQ(empty->getMeshBufferCount(), 1u);
    EXPECT_EQ(empty->getMeshBuffer(0)->getVertexCount(), 0u);
    EXPECT_EQ(empty->getMeshBuffer(0)->getIndexCount(), 0u);
    EXPECT_EQ(empty->getMeshBuffer(0)->getReferenceCount(), 1);
    empty->drop();

    scene::SMesh* quad = irr_driver->createQuadMesh(&material, true);
    scene::IMeshBuffer* mb = quad->getMeshBuffer(0);
    EXPECT_EQ(mb->getMaterial().MaterialType, video::EMT_TRANSPARENT_ADD_COLOR);
    EXPECT_EQ(mb->getMaterial().Shininess, 7.0f);
    ASSERT_EQ(mb->getVertexCount(), 4u);
    const video::S3DVertex* v = static_cast<const video::S3DVertex*>(mb->getVertices());
    for (u32 i = 0; i < 4; i++)
    {
        EXPECT_EQ(v[i].Pos, core::vector3df(0, 0, 0));
        EXPECT_NEAR(v[i].Normal.X, 0.70710677f, 1e-6);
        EXPECT_NEAR(v[i].Normal.Y, 0.70710677f, 1e-6);
        EXPECT_EQ(v[i].Normal.Z, 0.0f);
    }
    const std::vector<u16> indices(mb->getIndices(), mb->getIndices() + mb->getIndexCount());
    EXPECT_EQ(indices, (std::vector<u16>{0, 1, 2, 0, 2, 3}));
    quad->drop();

    scene::SMesh* textured = irr_driver->createTexturedQuadMesh(nullptr, 3.0, 5.0);
    mb = textured->getMeshBuffer(0);
    ASSERT_EQ(mb->getVertexCount(), 4u);
    v = static_cast<const video::S3DVertex*>(mb->getVertices());
    const core::vector3df positions[4] = {{-1.5f, -2.5f, 0}, {1.5f, -2.5f, 0}, {1.5f, 2.5f, 0}, {-1.5f, 2.5f, 0}};
    const core::vector2df tcoords[4] = {{1, 1}, {0, 1}, {0, 0}, {1, 0}};
    for (u32 i = 0; i < 4; i++)
    {
        EXPECT_EQ(v[i].Pos, positions[i]) << i;
        EXPECT_EQ(v[i].TCoords, tcoords[i]) << i;
        EXPECT_EQ(v[i].Normal, core::vector3df(0, 0, -1)) << i;
    }
    const std::vector<u16> tindices(mb->getIndices(), mb->getIndices() + mb->getIndexCount());
    EXPECT_EQ(tindices, (std::vector<u16>{0, 1, 2, 0, 2, 3}));
    EXPECT_EQ(textured->getBoundingBox().MinEdge, core::vector3df(-1.5f, -2.5f, 0));
    EXPECT_EQ(textured->getBoundingBox().MaxEdge, core::vector3df(1.5f, 2.5f, 0));
    textured->drop();
}

// ---- scene nodes ---------------------------------------------------------------------------------

TEST_F(MeshTextureTest, NodeWrappers)
{
    scene::ISceneManager* smgr = irr_driver->getSceneManager();
    EXPECT_EQ(irr_driver->addMesh(nullptr), nullptr);
    scene::IAnimatedMeshSceneNode* empty = irr_driver->addAnimatedMesh(nullptr);
    ASSERT_NE(empty, nullptr);
    EXPECT_EQ(empty->getMesh(), nullptr);
    EXPECT_EQ(empty->getParent(), smgr->getRootSceneNode());

    scene::SMesh* mesh = irr_driver->createTexturedQuadMesh(nullptr, 1, 1);
    scene::IMeshSceneNode* parent = irr_driver->addMesh(mesh);
    scene::IMeshSceneNode* child = irr_driver->addMesh(mesh, parent);
    EXPECT_EQ(child->getParent(), parent);
    parent->grab();
    irr_driver->removeNode(parent);
    EXPECT_EQ(parent->getParent(), nullptr);
    parent->drop();

    scene::ICameraSceneNode* camera = irr_driver->addCameraSceneNode();
    EXPECT_EQ(smgr->getActiveCamera(), camera);
    EXPECT_EQ(camera->getTarget(), core::vector3df(0, 0, 100));
    scene::ICameraSceneNode* other = irr_driver->addCameraSceneNode();
    irr_driver->removeCameraSceneNode(camera);
    EXPECT_EQ(smgr->getActiveCamera(), other);
    irr_driver->removeCameraSceneNode(other);
    EXPECT_EQ(smgr->getActiveCamera(), nullptr);

    scene::ISceneNode* per_camera = irr_driver->addPerCameraMesh(mesh, nullptr);
    EXPECT_EQ(u32(per_camera->getType()), 0x6D616370u);
    EXPECT_EQ(per_camera->getParent(), smgr->getRootSceneNode());
    ASSERT_EQ(per_camera->getChildren().size(), 1u);
    EXPECT_EQ(static_cast<scene::IMeshSceneNode*>(*per_camera->getChildren().begin())->getMesh(), mesh);

    irr_driver->setAmbientLight(video::SColor(255, 51, 102, 255));
    EXPECT_FLOAT_EQ(smgr->getAmbientLight().r, 0.2f);
    EXPECT_FLOAT_EQ(smgr->getAmbientLight().g, 0.4f);
    EXPECT_FLOAT_EQ(smgr->getAmbientLight().b, 1.0f);

    scene::IMeshSceneNode* sphere = irr_driver->addSphere(2.0f, video::SColor(255, 10, 20, 30));
    EXPECT_EQ(sphere->getMaterial(0).DiffuseColor, video::SColor(255, 10, 20, 30));
    EXPECT_EQ(sphere->getMesh()->getMeshBuffer(0)->getMaterial().EmissiveColor, video::SColor(255, 10, 20, 30));

    CaptureStdout();
    EXPECT_EQ(irr_driver->addSkyBox(std::vector<video::ITexture*>(5, nullptr)), nullptr);
    const std::string out = GetCapturedStdout();
    EXPECT_TRUE(contains(out, "A sky box needs 6 textures, 5 given.")) << out;

    scene::IBillboardSceneNode* board =
        irr_driver->addBillboard(core::dimension2df(2, 3), nullptr, nullptr, /*alpha_testing*/ true);
    EXPECT_EQ(board->getSize(), core::dimension2df(2, 3));
    EXPECT_EQ(board->getMaterial(0).MaterialType, video::EMT_TRANSPARENT_ALPHA_CHANNEL_REF);
    mesh->drop();
}
