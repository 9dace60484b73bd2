// Tests of turning a material into engine render state on the null device (no shaders): the
// material type of every mode, the mode diagnostic, filtering, clamping, culling and lighting.
#include "graphics/material.hpp"

#include "graphics/material_test_env.hpp"

#include <gtest/gtest.h>

#include <functional>
#include <string>
#include <vector>

using MaterialTestEnv::stderrOf;
using MaterialTestEnv::stdoutOf;
using namespace irr;

namespace
{
const video::SColor WHITE(255, 255, 255, 255);

// One row of the table behind the parameterised test. The attributes are spliced into a material
// element, the resulting material is applied to a fresh engine material, and check then inspects
// that engine material.
struct PropertiesCase
{
    // Becomes the suffix of the test's name, so it must be unique in the table and hold only
    // letters, digits and underscores.
    const char* label;
    // Raw XML attribute text, including its own quotes; empty leaves an entry that has just a
    // name.
    const char* attributes;
    /** Whether the "More than one main mode" line is expected. */
    bool diagnostic;
    std::function<void(const video::SMaterial&)> check;
};

// The expected MaterialTypeParam of a blended material. The engine packs source factor,
// destination factor, modulation and alpha source into this one float; only the destination factor
// differs between the modes tested here.
float blend(video::E_BLEND_FACTOR dst)
{
    return video::pack_textureBlendFunc(video::EBF_SRC_ALPHA, dst, video::EMFN_MODULATE_1X,
                                        video::EAS_TEXTURE | video::EAS_VERTEX_COLOR);
}

// The table is a function-local static, built on the first call, so the returned reference stays
// valid until the program ends.
const std::vector<PropertiesCase>& propertiesCases()
{
    static const std::vector<PropertiesCase> cases = {
        {"plain", "", false,
         [](const video::SMaterial& m) {
             EXPECT_EQ(video::EMT_SOLID, m.MaterialType);
             EXPECT_EQ(video::ECM_DIFFUSE_AND_AMBIENT, m.ColorMaterial);
             EXPECT_TRUE(m.BackfaceCulling);
             EXPECT_TRUE(m.ZWriteEnable);
             EXPECT_EQ(video::ETC_REPEAT, m.TextureLayer[0].TextureWrapU);
         }},
        {"alpha_test", "transparency=\"Y\"", false,
         [](const video::SMaterial& m) { EXPECT_EQ(video::EMT_TRANSPARENT_ALPHA_CHANNEL_REF, m.MaterialType); }},
        {"coverage", "compositing=\"coverage\"", false,
         [](const video::SMaterial& m) {
             EXPECT_EQ(video::EMT_TRANSPARENT_ALPHA_CHANNEL_REF, m.MaterialType);
             // The null driver has no alpha-to-coverage: the anti-aliasing mode stays.
             EXPECT_EQ(video::EAAM_SIMPLE, m.AntiAliasing);
         }},
        {"alpha_blend", "alpha=\"Y\"", false,
         [](const video::SMaterial& m) {
             EXPECT_EQ(video::EMT_ONETEXTURE_BLEND, m.MaterialType);
             // Ordinary blending: with a source alpha of 0.25 the result is 0.25 of the source
             // plus 0.75 of the background.
             EXPECT_FLOAT_EQ(blend(video::EBF_ONE_MINUS_SRC_ALPHA), m.MaterialTypeParam);
         }},
        {"additive", "additive=\"Y\"", false,
         [](const video::SMaterial& m) {
             EXPECT_EQ(video::EMT_ONETEXTURE_BLEND, m.MaterialType);
             // The destination factor of one keeps the whole background: a source alpha of 0.25
             // adds a quarter of the source on top and darkens nothing.
             EXPECT_FLOAT_EQ(blend(video::EBF_ONE), m.MaterialTypeParam);
         }},
        {"smooth_reflection_without_shaders", "smooth-reflection=\"Y\"", false,
         [](const video::SMaterial& m) {
             EXPECT_EQ(video::EMT_SPHERE_MAP, m.MaterialType);
             EXPECT_NE(video::EBO_ADD, m.BlendOperation);
         }},
        {"smooth_reflection_with_alpha_adds", "smooth-reflection=\"Y\" alpha=\"Y\"", false,
         [](const video::SMaterial& m) {
             EXPECT_EQ(video::EMT_SPHERE_MAP, m.MaterialType);
             // Adding alpha to the reflection changes the blend operation and not the material
             // type. The row expects no diagnostic, so the pair does not count as two main modes.
             EXPECT_EQ(video::EBO_ADD, m.BlendOperation);
         }},
        {"sphere_map", "sphere=\"Y\"", false,
         [](const video::SMaterial& m) { EXPECT_EQ(video::EMT_SPHERE_MAP, m.MaterialType); }},
        {"sphere_map_with_alpha_adds_without_diagnostic", "graphical-effect=\"spheremap\" alpha=\"Y\"", false,
         [](const video::SMaterial& m) {
             EXPECT_EQ(video::EMT_SPHERE_MAP, m.MaterialType);
             EXPECT_EQ(video::EBO_ADD, m.BlendOperation);
         }},
        {"lightmap_becomes_lit_and_white", "lightmap=\"Y\"", false,
         [](const video::SMaterial& m) {
             EXPECT_EQ(video::EMT_LIGHTMAP_LIGHTING, m.MaterialType);
             EXPECT_EQ(WHITE, m.AmbientColor);
             EXPECT_EQ(WHITE, m.DiffuseColor);
             // A new SMaterial already has white ambient, diffuse and specular colours but a black
             // emissive one, so this is the check that fails if the colours are not set.
             EXPECT_EQ(WHITE, m.EmissiveColor);
             EXPECT_EQ(WHITE, m.SpecularColor);
         }},
        {"additive_lightmap_stays", "additive-lightmap=\"Y\"", false,
         [](const video::SMaterial& m) { EXPECT_EQ(video::EMT_LIGHTMAP_ADD, m.MaterialType); }},
        {"alpha_test_and_additive_last_wins", "transparency=\"Y\" additive=\"Y\"", true,
         [](const video::SMaterial& m) { EXPECT_EQ(video::EMT_ONETEXTURE_BLEND, m.MaterialType); }},
        {"normal_map_without_shaders_clears_layer_1", "graphical-effect=\"normal_map\" normal-map=\"n.png\"", false,
         [](const video::SMaterial& m) {
             // The test body puts a texture in layer 1 beforehand, so null here means that the
             // layer was actively cleared.
             EXPECT_EQ(nullptr, m.getTexture(1));
             EXPECT_EQ(video::EMT_SOLID, m.MaterialType);
         }},
        {"splatting_without_shaders_is_solid", "graphical-effect=\"splatting\" transparency=\"Y\"", false,
         [](const video::SMaterial& m) { EXPECT_EQ(video::EMT_SOLID, m.MaterialType); }},
        {"water_shader_without_shaders_counts_a_mode", "water-shader=\"Y\" transparency=\"Y\"", true,
         [](const video::SMaterial& m) { EXPECT_EQ(video::EMT_TRANSPARENT_ALPHA_CHANNEL_REF, m.MaterialType); }},
        {"grass_without_shaders_unchanged", "graphical-effect=\"grass\"", false,
         [](const video::SMaterial& m) { EXPECT_EQ(video::EMT_SOLID, m.MaterialType); }},
        {"bubble_without_shaders_unchanged", "graphical-effect=\"bubble\"", false,
         [](const video::SMaterial& m) { EXPECT_EQ(video::EMT_SOLID, m.MaterialType); }},
        {"unlit_is_white", "light=\"N\"", false,
         [](const video::SMaterial& m) {
             EXPECT_EQ(WHITE, m.AmbientColor);
             EXPECT_EQ(WHITE, m.DiffuseColor);
             // As with the lightmap, emissive is the colour that does not start out white.
             EXPECT_EQ(WHITE, m.EmissiveColor);
             EXPECT_EQ(WHITE, m.SpecularColor);
         }},
        {"no_depth_write_no_culling", "disable-z-write=\"Y\" backface-culling=\"N\"", false,
         [](const video::SMaterial& m) {
             EXPECT_FALSE(m.ZWriteEnable);
             EXPECT_FALSE(m.BackfaceCulling);
         }},
        {"clamping", "clampU=\"Y\" clampv=\"Y\"", false,
         [](const video::SMaterial& m) {
             // Clamping has to reach every layer, not just the first; the streamed index names the
             // layer that failed.
             for (unsigned i = 0; i < video::MATERIAL_MAX_TEXTURES; i++)
             {
                 EXPECT_EQ(video::ETC_CLAMP_TO_EDGE, m.TextureLayer[i].TextureWrapU) << i;
                 EXPECT_EQ(video::ETC_CLAMP_TO_EDGE, m.TextureLayer[i].TextureWrapV) << i;
             }
         }},
    };
    return cases;
}

// Serves both kinds of test: TEST_P runs once per table row, while the TEST_F tests run once and
// must not call GetParam().
class MaterialPropertiesTest : public MaterialTestEnv::MaterialTest,
                               public ::testing::WithParamInterface<PropertiesCase>
{
protected:
    // Builds a material from a one-entry document. The name t.png is also the one the expected
    // diagnostic contains, so the two must change together.
    std::unique_ptr<Material> entry(const std::string& attributes)
    {
        auto root = parse("<materials><material name=\"t.png\" " + attributes + "/></materials>");
        EXPECT_NE(root, nullptr);
        std::unique_ptr<Material> m;
        // Whatever the constructor prints is captured and dropped. The last argument is the
        // deprecated flag, which DeprecatedMaterialIsReported sets to true.
        stdoutOf([&] { m = std::make_unique<Material>(root->getNode(0u), 0, false); });
        return m;
    }
};
} // namespace

TEST_P(MaterialPropertiesTest, ModeGivesTheEngineMaterial)
{
    const PropertiesCase& c = GetParam();
    // These settings are global and FilteringFollowsTheSettings changes them, so each case sets
    // its own values and does not depend on test order.
    UserConfigParams::m_anisotropic = 0;
    UserConfigParams::m_trilinear = false;
    auto m = entry(c.attributes);
    video::SMaterial em;
    // Fills layer 1 so that the normal map case can tell a cleared layer from one that was never
    // set.
    em.setTexture(1, irr_driver->getVideoDriver()->getTexture(writeTexture("layer1.png").c_str()));
    irr::scene::SMeshBuffer mb;
    const std::string err = stderrOf([&] { m->setMaterialProperties(&em, &mb); });
    // Compares two booleans, so a case fails both when an expected diagnostic is missing and when
    // an unexpected one appears.
    EXPECT_EQ(c.diagnostic, err.find("[Material::setMaterialProperties] More than one main mode set for t.png\n") !=
                                std::string::npos)
        << err;
    c.check(em);
}

// The label names each instance, as in
// Modes/MaterialPropertiesTest.ModeGivesTheEngineMaterial/plain.
INSTANTIATE_TEST_SUITE_P(Modes, MaterialPropertiesTest, ::testing::ValuesIn(propertiesCases()),
                         [](const ::testing::TestParamInfo<PropertiesCase>& info) { return info.param.label; });

TEST_F(MaterialPropertiesTest, FilteringFollowsTheSettings)
{
    auto m = entry("");
    // Set after the material is built: the settings must be read on each setMaterialProperties
    // call, since the same material is reused below with other values. With both filters
    // requested, anisotropic wins and trilinear stays off.
    UserConfigParams::m_anisotropic = 4;
    UserConfigParams::m_trilinear = true;
    video::SMaterial aniso;
    m->setMaterialProperties(&aniso, nullptr);
    for (unsigned i = 0; i < video::MATERIAL_MAX_TEXTURES; i++)
    {
        EXPECT_EQ(4, aniso.TextureLayer[i].AnisotropicFilter) << i;
        EXPECT_FALSE(aniso.TextureLayer[i].TrilinearFilter) << i;
    }

    // Trilinear is still on from above, so dropping anisotropy to 0 must let it through.
    UserConfigParams::m_anisotropic = 0;
    video::SMaterial trilinear;
    m->setMaterialProperties(&trilinear, nullptr);
    for (unsigned i = 0; i < video::MATERIAL_MAX_TEXTURES; i++)
        EXPECT_TRUE(trilinear.TextureLayer[i].TrilinearFilter) << i;

    UserConfigParams::m_trilinear = false;
    video::SMaterial untouched;
    // Bilinear filtering starts enabled in a new SMaterial. Turning it off in one layer exposes
    // any write to it when both settings are off.
    untouched.TextureLayer[3].BilinearFilter = false;
    m->setMaterialProperties(&untouched, nullptr);
    const video::SMaterial reference;
    for (unsigned i = 0; i < video::MATERIAL_MAX_TEXTURES; i++)
    {
        EXPECT_EQ(0, untouched.TextureLayer[i].AnisotropicFilter) << i;
        EXPECT_EQ(reference.TextureLayer[i].TrilinearFilter, untouched.TextureLayer[i].TrilinearFilter) << i;
    }
    EXPECT_FALSE(untouched.TextureLayer[3].BilinearFilter);
}

// The warning belongs to applying the material, not to building it: the constructor's output is
// captured separately and ignored.
TEST_F(MaterialPropertiesTest, DeprecatedMaterialIsReported)
{
    auto root = parse("<materials><material name=\"old.png\"/></materials>");
    std::unique_ptr<Material> m;
    stdoutOf([&] { m = std::make_unique<Material>(root->getNode(0u), 0, true); });
    video::SMaterial em;
    const std::string log = stdoutOf([&] { m->setMaterialProperties(&em, nullptr); });
    EXPECT_NE(log.find("Track uses deprecated texture 'old.png'"), std::string::npos) << log;
    // The counterpart without the deprecated flag must print nothing at all, not merely omit the
    // warning.
    auto fresh = entry("");
    EXPECT_EQ("", stdoutOf([&] { fresh->setMaterialProperties(&em, nullptr); }));
}

// Without shaders the bubble effect registers no callback for the buffer. The visibility hooks
// must still return normally, and the lookup must give null; the result of isInitiallyHidden is
// not checked.
TEST_F(MaterialPropertiesTest, BubbleHooksWithoutCallbackDoNothing)
{
    auto m = entry("graphical-effect=\"bubble\"");
    irr::scene::SMeshBuffer mb;
    video::SMaterial em;
    m->setMaterialProperties(&em, &mb);
    m->onMadeVisible(&mb);
    m->onHidden(&mb);
    m->isInitiallyHidden(&mb);
    EXPECT_EQ(nullptr, m->getBubbleCallback(&mb));
}
