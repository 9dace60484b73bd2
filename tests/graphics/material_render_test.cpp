// Pictures drawn with the materials' shader effects on the real OpenGL driver (Mesa under Xvfb):
// water, grass and splatting quads, and the mask applied while a material's texture loads.
#include "graphics/material.hpp"
#include "graphics/material_manager.hpp"
#include "graphics/shaders.hpp"

#include "graphics/graphics_test_env.hpp"

#include <gtest/gtest.h>

#include <cmath>
#include <cstdlib>
#include <filesystem>
#include <functional>
#include <string>
#include <vector>

using namespace irr;
namespace fs = std::filesystem;

namespace
{
constexpr u32 kSize = 128;
const video::SColor kClear(255, 20, 20, 60);

/** Pixels of a picture, row by row, with the region statistics the checks need. */
struct Picture
{
    std::vector<video::SColor> pixels;

    const video::SColor& at(u32 x, u32 y) const { return pixels[y * kSize + x]; }

    /** Mean red, green and blue over the rectangle [x0, x1) × [y0, y1). */
    core::vector3df mean(u32 x0, u32 y0, u32 x1, u32 y1) const
    {
        core::vector3df sum;
        for (u32 y = y0; y < y1; y++)
            for (u32 x = x0; x < x1; x++)
                sum += core::vector3df(f32(at(x, y).getRed()), f32(at(x, y).getGreen()),
                                       f32(at(x, y).getBlue()));
        return sum / f32((x1 - x0) * (y1 - y0));
    }

    /** The number of pixels of the rectangle that differ from `other` by more than 8 in a channel. */
    int differing(const Picture& other, u32 x0, u32 y0, u32 x1, u32 y1) const
    {
        int n = 0;
        for (u32 y = y0; y < y1; y++)
        {
            for (u32 x = x0; x < x1; x++)
            {
                const video::SColor a = at(x, y), b = other.at(x, y);
                if (std::abs(int(a.getRed()) - int(b.getRed())) > 8 ||
                    std::abs(int(a.getGreen()) - int(b.getGreen())) > 8 ||
                    std::abs(int(a.getBlue()) - int(b.getBlue())) > 8)
                    n++;
            }
        }
        return n;
    }

    /** The number of distinct colours in the rectangle (ignoring the two lowest bits). */
    int colours(u32 x0, u32 y0, u32 x1, u32 y1) const
    {
        std::vector<bool> seen(1 << 18);
        int n = 0;
        for (u32 y = y0; y < y1; y++)
        {
            for (u32 x = x0; x < x1; x++)
            {
                const video::SColor c = at(x, y);
                const u32 key = ((c.getRed() >> 2) << 12) | ((c.getGreen() >> 2) << 6) | (c.getBlue() >> 2);
                if (!seen[key])
                    n++;
                seen[key] = true;
            }
        }
        return n;
    }
};

class MaterialRenderTest : public GraphicsTest::OpenGLTest
{
protected:
    void SetUp() override
    {
        OpenGLTest::SetUp();
        if (IsSkipped() || HasFatalFailure())
            return;
        // The shipped programs and water normal maps, as the game finds them in its data folder.
        const std::string repo = TestEnv::repositoryDataDir();
        fs::copy(repo + "/shaders", dataDir() + "shaders", fs::copy_options::recursive);
        fs::create_directories(dataDir() + "textures");
        for (const char* name : {"waternormals.jpg", "waternormals2.jpg"})
            fs::copy_file(repo + "/textures/" + name, dataDir() + "textures/" + name);
        file_manager->reInit();
        m_pixel_shaders = UserConfigParams::m_pixel_shaders;
        UserConfigParams::m_pixel_shaders = true;
        material_manager = new MaterialManager();
    }

    void TearDown() override
    {
        if (m_camera)
            irr_driver->removeCameraSceneNode(m_camera);
        for (scene::ISceneNode* node : m_nodes)
            irr_driver->removeNode(node);
        delete material_manager;
        material_manager = nullptr;
        UserConfigParams::m_pixel_shaders = m_pixel_shaders;
        OpenGLTest::TearDown();
    }

    /** A texture file of w × h pixels in the data texture folder; `color` gives each pixel. */
    void texture(const std::string& name, u32 w, u32 h, const std::function<video::SColor(u32, u32)>& color)
    {
        std::vector<video::SColor> pixels;
        for (u32 y = 0; y < h; y++)
            for (u32 x = 0; x < w; x++)
                pixels.push_back(color(x, y));
        ASSERT_TRUE(GraphicsTest::writePng(dataDir() + "textures/" + name, w, h, pixels));
    }

    /** Reads the entries as the track's materials. */
    void materials(const std::string& entries)
    {
        const std::string path =
            write("data/data/textures/test_materials.xml", "<materials>" + entries + "</materials>");
        material_manager->pushTempMaterial(path);
    }

    /** A 10 × 10 quad facing the camera, 14 units in front of it, with white vertices, the named
     *  texture in layer 0 (and `layer1` in layer 1 when given) and the game's material applied. */
    scene::IMeshBuffer* quad(const std::string& texture_name, const std::string& layer1 = "")
    {
        scene::SMesh* mesh = irr_driver->createTexturedQuadMesh(nullptr, 10, 10);
        scene::IMeshBuffer* mb = mesh->getMeshBuffer(0);
        video::S3DVertex* v = static_cast<video::S3DVertex*>(mb->getVertices());
        for (int i = 0; i < 4; i++)
            v[i].Color = video::SColor(255, 255, 255, 255);
        video::ITexture* t = irr_driver->getTexture(dataDir() + "textures/" + texture_name);
        EXPECT_NE(t, nullptr) << texture_name;
        mb->getMaterial().setTexture(0, t);
        if (!layer1.empty())
            mb->getMaterial().setTexture(1, irr_driver->getTexture(dataDir() + "textures/" + layer1));
        material_manager->setAllMaterialFlags(t, mb);

        scene::IMeshSceneNode* node = irr_driver->addMesh(mesh);
        node->setPosition(core::vector3df(0, 0, 14));
        // The node draws with the buffer's own material, the one the game configured.
        node->setReadOnlyMaterials(true);
        m_nodes.push_back(node);
        mesh->drop();
        return mb;
    }

    /** Draws the scene into a 128 × 128 target, keeps the picture for a person to look at (in the
     *  system's temporary folder) and returns its pixels. */
    Picture draw(const std::string& name)
    {
        if (!m_camera)
        {
            m_camera = irr_driver->addCameraSceneNode();
            m_camera->setAspectRatio(1.0f);
        }
        Picture out;
        out.pixels = GraphicsTest::drawSceneToTarget(kSize, kClear, name);
        return out;
    }

    /** The quad covers about [38, 90) in both directions; these stay inside it or outside it. */
    static constexpr u32 kIn0 = 44, kIn1 = 84;

    static void expectBackgroundCorners(const Picture& p)
    {
        for (const auto& corner :
             {p.at(2, 2), p.at(kSize - 3, 2), p.at(2, kSize - 3), p.at(kSize - 3, kSize - 3)})
        {
            EXPECT_EQ(corner.getRed(), kClear.getRed());
            EXPECT_EQ(corner.getGreen(), kClear.getGreen());
            EXPECT_EQ(corner.getBlue(), kClear.getBlue());
        }
    }

    scene::ICameraSceneNode* m_camera = nullptr;
    std::vector<scene::ISceneNode*> m_nodes;
    bool m_pixel_shaders = true;
};
} // namespace

TEST_F(MaterialRenderTest, WaterRipplesAFlatTextureWithTheScrollingNormalMaps)
{
    texture("lake.png", 64, 64, [](u32, u32) { return video::SColor(255, 40, 90, 200); });
    materials("<material name=\"lake.png\" graphical-effect=\"water_shader\" backface-culling=\"N\"/>");
    scene::IMeshBuffer* mb = quad("lake.png");
    // Both normal maps are in the layers the program samples.
    ASSERT_NE(mb->getMaterial().getTexture(1), nullptr);
    ASSERT_NE(mb->getMaterial().getTexture(2), nullptr);
    Material* water = material_manager->getMaterial("lake.png");
    auto* callback = static_cast<WaterShaderProvider*>(water->getShaderCallback(Material::SHADER_WATER));
    ASSERT_NE(callback, nullptr);

    const Picture still = draw("water");
    expectBackgroundCorners(still);
    // The decal is one flat colour; the ripples light it unevenly, and it stays blue water.
    EXPECT_GT(still.colours(kIn0, kIn0, kIn1, kIn1), 20);
    const core::vector3df mean = still.mean(kIn0, kIn0, kIn1, kIn1);
    EXPECT_GT(mean.Z, mean.X + 40) << mean.X << " " << mean.Y << " " << mean.Z;

    // Only the normal maps are sampled at the scrolled coordinates: moving them moves the ripples.
    callback->setDeltas(0.5f, 0.25f, 0.3f, 0.7f);
    const Picture moved = draw("water_moved");
    EXPECT_GT(moved.differing(still, kIn0, kIn0, kIn1, kIn1), int((kIn1 - kIn0) * (kIn1 - kIn0) / 4));
}

TEST_F(MaterialRenderTest, GrassShowsTheBladesOverTheBackgroundAndSwaysAtTheTop)
{
    // Blades 8 pixels wide with transparent gaps between them.
    texture("reeds.png", 64, 64,
            [](u32 x, u32)
            { return (x / 8) % 2 == 0 ? video::SColor(255, 30, 170, 40) : video::SColor(0, 30, 170, 40); });
    materials("<material name=\"reeds.png\" graphical-effect=\"grass\" grass-amplitude=\"3\" "
              "backface-culling=\"N\"/>");
    const int index = grass_shaders_times_index;
    quad("reeds.png");
    ASSERT_EQ(index + 1, grass_shaders_times_index);

    grass_shaders_times[index] = 0.0f; // no sideways sway at angle 0
    const Picture calm = draw("grass");
    expectBackgroundCorners(calm);
    int blade = 0, gap = 0;
    const u32 row = (kIn0 + kIn1) / 2;
    for (u32 x = kIn0; x < kIn1; x++)
    {
        const video::SColor c = calm.at(x, row);
        if (c.getGreen() > 120 && c.getRed() < 80 && c.getBlue() < 80)
            blade++;
        else if (c.getRed() == kClear.getRed() && c.getGreen() == kClear.getGreen() &&
                 c.getBlue() == kClear.getBlue())
            gap++;
    }
    EXPECT_GT(blade, 8) << "the blades are drawn";
    EXPECT_GT(gap, 8) << "the background shows between the blades";

    // A quarter turn moves the top of the blades sideways by the amplitude; their roots stay.
    grass_shaders_times[index] = 1.5707964f;
    const Picture windy = draw("grass_windy");
    auto isBlade = [](const video::SColor& c) { return c.getGreen() > 120 && c.getRed() < 80; };
    // The left edge of the first whole blade: the filtering may leave a sliver of the blade the
    // texture wraps to at the quad's edge, which says nothing about the sway.
    auto firstBlade = [&](const Picture& p, u32 y)
    {
        for (u32 x = 0; x + 2 < kSize; x++)
            if (isBlade(p.at(x, y)) && isBlade(p.at(x + 1, y)) && isBlade(p.at(x + 2, y)))
                return int(x);
        return -1;
    };
    // The rows the calm blades cover, a little inside.
    int top = -1, bottom = -1;
    for (u32 y = 0; y < kSize; y++)
    {
        if (firstBlade(calm, y) < 0)
            continue;
        if (top < 0)
            top = int(y);
        bottom = int(y);
    }
    ASSERT_GT(bottom - top, 20);
    top += 2;
    bottom -= 2;
    ASSERT_GE(firstBlade(windy, u32(top)), 0);
    ASSERT_GE(firstBlade(windy, u32(bottom)), 0);
    EXPECT_GT(std::abs(firstBlade(windy, u32(top)) - firstBlade(calm, u32(top))), 6);
    EXPECT_LE(std::abs(firstBlade(windy, u32(bottom)) - firstBlade(calm, u32(bottom))), 2);
}

TEST_F(MaterialRenderTest, SplattingMixesTheDetailTexturesByTheLayout)
{
    texture("field.png", 16, 16, [](u32, u32) { return video::SColor(255, 128, 128, 128); });
    // Red weighs the first detail texture, green the second; opaque alpha gives the fourth none.
    texture("field_layout.png", 16, 16,
            [](u32, u32 y) { return y < 8 ? video::SColor(255, 255, 0, 0) : video::SColor(255, 0, 255, 0); });
    texture("sand_detail.png", 16, 16, [](u32, u32) { return video::SColor(255, 230, 200, 40); });
    texture("sea_detail.png", 16, 16, [](u32, u32) { return video::SColor(255, 30, 60, 230); });
    materials("<material name=\"field.png\" graphical-effect=\"splatting\" backface-culling=\"N\" "
              "splatting-texture-1=\"sand_detail.png\" splatting-texture-2=\"sea_detail.png\" "
              "splatting-texture-3=\"sand_detail.png\" splatting-texture-4=\"sand_detail.png\"/>");
    scene::IMeshBuffer* mb = quad("field.png", "field_layout.png");
    ASSERT_NE(mb->getMaterial().getTexture(2), nullptr);
    ASSERT_NE(mb->getMaterial().getTexture(3), nullptr);

    const Picture p = draw("splatting");
    expectBackgroundCorners(p);
    // The layout's top half (first texture coordinate v below 0.5) is sand, the bottom half sea;
    // the grey of the base texture shows nowhere.
    const core::vector3df top = p.mean(kIn0, kIn0, kIn1, 58);
    const core::vector3df bottom = p.mean(kIn0, 70, kIn1, kIn1);
    EXPECT_GT(top.X, top.Z * 2) << top.X << " " << top.Y << " " << top.Z;
    EXPECT_GT(bottom.Z, bottom.X * 2) << bottom.X << " " << bottom.Y << " " << bottom.Z;
}

TEST_F(MaterialRenderTest, SplattingLightDoesNotFollowTheCamera)
{
    texture("field.png", 16, 16, [](u32, u32) { return video::SColor(255, 128, 128, 128); });
    texture("field_layout.png", 16, 16, [](u32, u32) { return video::SColor(255, 255, 0, 0); });
    texture("sand_detail.png", 16, 16, [](u32, u32) { return video::SColor(255, 230, 200, 40); });
    materials("<material name=\"field.png\" graphical-effect=\"splatting\" backface-culling=\"N\" "
              "splatting-texture-1=\"sand_detail.png\"/>");
    quad("field.png", "field_layout.png");

    // The same quad from in front and from behind: the light and the quad stay where they are,
    // so the lit colour must stay too.
    const Picture front = draw("splatting_front");
    m_camera->setPosition(core::vector3df(0, 0, 28));
    m_camera->setTarget(core::vector3df(0, 0, 14));
    const Picture behind = draw("splatting_behind");
    const core::vector3df a = front.mean(54, 54, 74, 74);
    const core::vector3df b = behind.mean(54, 54, 74, 74);
    EXPECT_GT(a.X, a.Z * 2) << a.X << " " << a.Y << " " << a.Z;
    EXPECT_NEAR(a.X, b.X, 4.0f);
    EXPECT_NEAR(a.Y, b.Y, 4.0f);
    EXPECT_NEAR(a.Z, b.Z, 4.0f);
}

TEST_F(MaterialRenderTest, MaskGivesTheMaterialTextureItsAlpha)
{
    texture("leaf.png", 4, 4, [](u32, u32) { return video::SColor(255, 10, 200, 30); });
    texture("leaf_mask.png", 4, 4, [](u32 x, u32) { return video::SColor(255, x < 2 ? 0 : 255, 7, 7); });
    const std::string unmasked = dataDir() + "textures/leaf.png";
    materials("<material name=\"leaf.png\" mask=\"leaf_mask.png\"/>");
    Material* m = material_manager->getMaterial("leaf.png");
    video::ITexture* t = m->getTexture();
    ASSERT_NE(t, nullptr);
    // The copy is named after the base name, and the unmasked texture left the driver.
    EXPECT_EQ(std::string("leaf.png"), t->getName().getPath().c_str());
    EXPECT_EQ(nullptr, irr_driver->getVideoDriver()->findTexture(unmasked.c_str()));

    const u32* pixels = static_cast<const u32*>(t->lock(video::ETLM_READ_ONLY));
    ASSERT_NE(pixels, nullptr);
    ASSERT_EQ(t->getColorFormat(), video::ECF_A8R8G8B8);
    const u32 pitch = t->getPitch() / 4;
    for (u32 y = 0; y < 4; y++)
    {
        for (u32 x = 0; x < 4; x++)
        {
            const video::SColor c(pixels[y * pitch + x]);
            EXPECT_EQ(c.getAlpha(), x < 2 ? 0u : 255u) << x << "," << y;
            EXPECT_EQ(c.getGreen(), 200u);
        }
    }
    t->unlock();
}

TEST_F(MaterialRenderTest, MaskThatCannotBeReadKeepsTheUnmaskedTexture)
{
    texture("bark.png", 4, 4, [](u32, u32) { return video::SColor(255, 90, 60, 30); });
    const std::string unmasked = dataDir() + "textures/bark.png";
    testing::internal::CaptureStdout();
    materials("<material name=\"bark.png\" mask=\"no_such_mask.png\"/>");
    Material* m = material_manager->getMaterial("bark.png");
    const std::string log = testing::internal::GetCapturedStdout();
    EXPECT_NE(log.find("Applying mask failed for 'bark.png'!"), std::string::npos) << log;
    ASSERT_NE(m->getTexture(), nullptr);
    EXPECT_EQ(m->getTexture(), irr_driver->getVideoDriver()->findTexture(unmasked.c_str()));
}

TEST_F(MaterialRenderTest, ProgramThatCannotBeBuiltLeavesTheFixedPipeline)
{
    texture("pond.png", 4, 4, [](u32, u32) { return video::SColor(255, 40, 90, 200); });
    const struct
    {
        const char* name;
        const char* file;    // the program file to damage
        const char* content; // null: the file is removed
    } cases[] = {
        {"missing fragment program", "water.frag", nullptr},
        {"missing vertex program", "water.vert", nullptr},
        {"fragment program that does not compile", "water.frag",
         "#version 120\nvoid main() { gl_FragColor = ; }\n"},
        {"vertex program that does not compile", "water.vert", "#version 120\nvoid main() { nonsense(); }\n"},
    };
    const std::string shaders = dataDir() + "shaders/";
    // The fixed pipeline lights the quad; a white ambient light shows its texture as it is.
    irr_driver->setAmbientLight(video::SColor(255, 255, 255, 255));
    for (const auto& c : cases)
    {
        SCOPED_TRACE(c.name);
        const std::string original = TestEnv::readFile(shaders + c.file);
        if (c.content)
            write("data/data/shaders/" + std::string(c.file), c.content);
        else
            fs::remove(shaders + c.file);

        delete material_manager;
        material_manager = new MaterialManager();
        testing::internal::CaptureStdout();
        materials("<material name=\"pond.png\" graphical-effect=\"water_shader\" backface-culling=\"N\"/>");
        scene::IMeshBuffer* mb = quad("pond.png");
        const std::string log = testing::internal::GetCapturedStdout();
        EXPECT_NE(
            log.find("Shader 'water' could not be built for texture 'pond.png'; using the fixed pipeline."),
            std::string::npos)
            << log;
        EXPECT_EQ(mb->getMaterial().MaterialType, video::EMT_TRANSPARENT_ALPHA_CHANNEL);
        // The quad still draws, with the decal texture.
        const Picture p = draw("water_fixed_pipeline");
        const core::vector3df mean = p.mean(kIn0, kIn0, kIn1, kIn1);
        EXPECT_GT(mean.Z, mean.X + 40) << mean.X << " " << mean.Y << " " << mean.Z;

        write("data/data/shaders/" + std::string(c.file), original);
        for (scene::ISceneNode* node : m_nodes)
            irr_driver->removeNode(node);
        m_nodes.clear();
    }
}

TEST_F(MaterialRenderTest, ShaderProgramIsBuiltOnceAndReusedForEveryMeshBuffer)
{
    texture("surface.png", 4, 4, [](u32, u32) { return video::SColor(255, 90, 120, 160); });
    texture("bumps.png", 4, 4, [](u32, u32) { return video::SColor(255, 128, 128, 255); });
    texture("other.png", 4, 4, [](u32, u32) { return video::SColor(255, 160, 120, 90); });
    const struct
    {
        const char* name;
        const char* attributes;
    } cases[] = {
        {"water", "graphical-effect=\"water_shader\""},
        {"smooth reflection", "smooth-reflection=\"Y\""},
        {"normal map", "graphical-effect=\"normal_map\" normal-map=\"bumps.png\""},
    };
    video::IVideoDriver* driver = irr_driver->getVideoDriver();
    for (const auto& c : cases)
    {
        SCOPED_TRACE(c.name);
        delete material_manager;
        material_manager = new MaterialManager();
        materials(std::string("<material name=\"surface.png\" ") + c.attributes +
                  "/><material name=\"other.png\" " + c.attributes + "/>");

        // Each program built adds one renderer to the driver.
        const u32 before = driver->getMaterialRendererCount();
        scene::IMeshBuffer* first = quad("surface.png");
        const u32 after_first = driver->getMaterialRendererCount();
        ASSERT_EQ(before + 1, after_first);
        const video::E_MATERIAL_TYPE type = first->getMaterial().MaterialType;
        EXPECT_GE(u32(type), before) << "the buffer did not get the program";

        // A second buffer with the same texture, and the first one configured again, reuse it.
        scene::IMeshBuffer* second = quad("surface.png");
        material_manager->setAllMaterialFlags(first->getMaterial().getTexture(0), first);
        EXPECT_EQ(after_first, driver->getMaterialRendererCount());
        EXPECT_EQ(type, second->getMaterial().MaterialType);
        EXPECT_EQ(type, first->getMaterial().MaterialType);

        // Another material with the same effect has its own callback state, hence its own program.
        scene::IMeshBuffer* other = quad("other.png");
        EXPECT_EQ(after_first + 1, driver->getMaterialRendererCount());
        EXPECT_NE(type, other->getMaterial().MaterialType);

        for (scene::ISceneNode* node : m_nodes)
            irr_driver->removeNode(node);
        m_nodes.clear();
    }
}
