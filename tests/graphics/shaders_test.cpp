// Tests of the materials' shader callbacks with a recording double of the engine's shader services:
// the uniforms each callback sets and the animation of water, grass and bubble.
#include "graphics/shaders.hpp"

#include "support/test_env.hpp"

#include <gtest/gtest.h>

#include <map>
#include <regex>
#include <set>
#include <string>
#include <vector>

using irr::video::IMaterialRendererServices;

namespace
{
/** Records every uniform set by name; the last value of each wins. */
class RecordingServices : public IMaterialRendererServices
{
public:
    void setBasicRenderStates(const irr::video::SMaterial&, const irr::video::SMaterial&, bool) override {}
    // Forwards to the pixel variant, so the tests find a uniform by name whichever of the two
    // setters the callback used.
    bool setVertexShaderConstant(const irr::c8* name, const irr::f32* floats, int count) override
    {
        return setPixelShaderConstant(name, floats, count);
    }
    bool setVertexShaderConstant(const irr::c8* name, const bool*, int) override
    {
        // Only the name of a bool uniform is kept, not its value, so it counts in names() but
        // cannot be checked further.
        m_bools.insert(name);
        return true;
    }
    bool setVertexShaderConstant(const irr::c8* name, const irr::s32* ints, int count) override
    {
        return setPixelShaderConstant(name, ints, count);
    }
    // The overloads without a name cannot be matched to a uniform, so they only raise a flag that
    // the tests expect to stay false.
    void setVertexShaderConstant(const irr::f32*, irr::s32, irr::s32) override { m_by_register = true; }
    bool setPixelShaderConstant(const irr::c8* name, const irr::f32* floats, int count) override
    {
        // Copies the values, as the caller's array may be gone by the time a test looks at them.
        m_floats[name] = std::vector<float>(floats, floats + count);
        return true;
    }
    bool setPixelShaderConstant(const irr::c8* name, const bool*, int) override
    {
        m_bools.insert(name);
        return true;
    }
    bool setPixelShaderConstant(const irr::c8* name, const irr::s32* ints, int count) override
    {
        m_ints[name] = std::vector<int>(ints, ints + count);
        return true;
    }
    void setPixelShaderConstant(const irr::f32*, irr::s32, irr::s32) override { m_by_register = true; }
    // There is no driver behind this double, so a callback under test must manage without one.
    irr::video::IVideoDriver* getVideoDriver() override { return nullptr; }

    /** Every uniform name that was set. */
    std::set<std::string> names() const
    {
        // Merges the three stores into one set, so a name recorded under more than one type still
        // counts once.
        std::set<std::string> all(m_bools);
        for (const auto& f : m_floats)
            all.insert(f.first);
        for (const auto& i : m_ints)
            all.insert(i.first);
        return all;
    }
    // Throws if the uniform was never set, so a missing one fails the test instead of reading as
    // 0. Indexing m_floats with an unknown name gives an empty vector instead.
    int intOf(const std::string& name) const { return m_ints.at(name).at(0); }

    std::map<std::string, std::vector<float>> m_floats;
    std::map<std::string, std::vector<int>> m_ints;
    std::set<std::string> m_bools;
    bool m_by_register = false;
};

using Names = std::set<std::string>;

/** The uniforms declared by a shipped program's vertex and fragment texts. */
Names declaredUniforms(const std::string& program)
{
    Names names;
    // Captures the name from a plain declaration: "uniform vec3 lightdir;" gives "lightdir".
    // Arrays, lists separated by commas and precision qualifiers do not match, so a shader using
    // them would need a wider pattern.
    const std::regex declaration(R"(uniform\s+\w+\s+(\w+)\s*;)");
    for (const char* extension : {".vert", ".frag"})
    {
        const std::string path = TestEnv::repositoryDataDir() + "/shaders/" + program + extension;
        const std::string text = TestEnv::readFile(path);
        EXPECT_FALSE(text.empty()) << path;
        for (auto it = std::sregex_iterator(text.begin(), text.end(), declaration); it != std::sregex_iterator(); ++it)
            names.insert((*it)[1]);
    }
    return names;
}
} // namespace

TEST(ShaderCallbackTest, EachCallbackSetsExactlyItsProgramsUniforms)
{
    // One program with its callback and the exact set of uniforms that callback has to set, no
    // more and no fewer.
    struct Case
    {
        const char* program;
        MaterialShaderCallback* callback;
        Names uniforms;
    };
    // The fog variants are built ahead of the table because fog has to be switched on before their
    // constants are set.
    auto* water_fog = new WaterShaderProvider(0.1f, 0.1f);
    water_fog->enableFog(true);
    auto* grass_fog = new GrassShaderProvider(0.25f, 1.5f);
    grass_fog->enableFog(true);
    const std::vector<Case> cases = {
        {"spheremap", new SphereMapProvider(), {"texture", "lightdir"}},
        {"normalmap", new NormalMapProvider(false), {"DecalTex", "BumpTex", "LightMapTex", "HasLightMap", "lightdir"}},
        {"splatting",
         new SplattingProvider(false),
         {"tex_layout", "tex_detail0", "tex_detail1", "tex_detail2", "tex_detail3", "lightdir"}},
        {"splatting_lightmap",
         new SplattingProvider(true),
         {"tex_layout", "tex_detail0", "tex_detail1", "tex_detail2", "tex_detail3", "tex_lightmap", "lightdir"}},
        {"water", new WaterShaderProvider(0.1f, 0.1f), {"DecalTex", "BumpTex1", "BumpTex2", "lightdir", "delta1", "delta2"}},
        {"water_fog",
         water_fog,
         {"DecalTex", "BumpTex1", "BumpTex2", "lightdir", "delta1", "delta2", "fogFrom", "fogTo", "fogColor"}},
        {"grass", new GrassShaderProvider(0.25f, 1.5f), {"angle", "fog", "tex", "amplitude"}},
        {"grass_fog", grass_fog, {"angle", "fog", "tex", "amplitude", "fogFrom", "fogTo", "fogColor"}},
        {"bubble", new BubbleEffectProvider(0), {"time", "transparency"}},
    };
    for (const Case& c : cases)
    {
        // A fresh recorder for each case, so names from one callback cannot hide a gap in the
        // next.
        RecordingServices services;
        // The bubble is given its time, 2500 ms, as an argument, which keeps the case independent
        // of a running clock.
        if (auto* bubble = dynamic_cast<BubbleEffectProvider*>(c.callback))
            bubble->setConstantsAt(&services, 0.1f, 2500);
        else
            c.callback->setConstants(&services, 0, 0.1f);
        // Compared twice: with the list above, and below with the shader texts. A uniform renamed
        // only in the shader or only in the callback thus fails.
        EXPECT_EQ(c.uniforms, services.names()) << c.program;
        // The fog variant of the grass is checked against the texts of the plain grass program.
        Names declared = declaredUniforms(c.program == std::string("grass_fog") ? "grass" : c.program);
        if (c.program == std::string("grass"))
        {
            // The grass program declares its fog uniforms always; they are set only with fog on.
            for (const char* fog : {"fogFrom", "fogTo", "fogColor"})
                declared.erase(fog);
        }
        if (c.program == std::string("bubble"))
            declared.erase("main_texture"); // the object's texture, at the sampler's default unit 0
        EXPECT_EQ(declared, services.names()) << c.program;
        EXPECT_FALSE(services.m_by_register) << c.program;
        // Releases the only reference, which deletes the callback; it must not be used after this.
        c.callback->drop();
    }
}

TEST(ShaderCallbackTest, TextureUnitsAndFlags)
{
    RecordingServices lit;
    // These providers live on the stack, so they must not be dropped: the last drop() would delete
    // an object that did not come from new.
    NormalMapProvider with_lightmap(true);
    with_lightmap.setConstants(&lit, 0, 0.0f);
    EXPECT_EQ(2, lit.intOf("LightMapTex"));
    EXPECT_EQ(1, lit.intOf("HasLightMap"));
    EXPECT_EQ(1, lit.intOf("BumpTex"));

    RecordingServices plain;
    NormalMapProvider without(false);
    without.setConstants(&plain, 0, 0.0f);
    // Without a light map its sampler is set to unit 0 and the flag is 0, but both uniforms are
    // still set.
    EXPECT_EQ(0, plain.intOf("LightMapTex"));
    EXPECT_EQ(0, plain.intOf("HasLightMap"));

    RecordingServices splat;
    SplattingProvider splatting(true);
    splatting.setConstants(&splat, 0, 0.0f);
    // The layout takes unit 1, the four detail textures units 2 to 5 and the light map unit 6.
    EXPECT_EQ(1, splat.intOf("tex_layout"));
    EXPECT_EQ(2, splat.intOf("tex_detail0"));
    EXPECT_EQ(5, splat.intOf("tex_detail3"));
    EXPECT_EQ(6, splat.intOf("tex_lightmap"));
    // Without a track the sun stands at rotation 0: the light comes down the -z axis.
    EXPECT_EQ((std::vector<float>{0.0f, 0.0f, -1.0f}), splat.m_floats["lightdir"]);

    RecordingServices sphere;
    SphereMapProvider sphere_map;
    sphere_map.setConstants(&sphere, 0, 0.0f);
    EXPECT_EQ((std::vector<float>{-0.6f, -0.5f, -0.63f}), sphere.m_floats["lightdir"]);
}

TEST(ShaderCallbackTest, WaterDeltasMoveAndWrap)
{
    // Speed attributes 6.6667 and 4.0 become 0.066667 and 0.04 per second.
    WaterShaderProvider water(0.066667f, 0.04f);
    RecordingServices services;
    // A step of one second makes each change equal to the speed. The first delta grows in both
    // components, while the second grows in x and shrinks in y.
    water.setConstants(&services, 0, 1.0f);
    EXPECT_NEAR(0.066667f, water.getDelta1()[0], 1e-6);
    EXPECT_NEAR(0.066667f, water.getDelta1()[1], 1e-6);
    EXPECT_NEAR(0.04f, water.getDelta2()[0], 1e-6);
    EXPECT_NEAR(0.96f, water.getDelta2()[1], 1e-6); // 0 - 0.04 wraps to 0.96

    WaterShaderProvider wrap(0.05f, 0.05f);
    // The order is x and y of the first delta, then x and y of the second. Two values sit near a
    // border: 0.99 + 0.05 = 1.04 wraps to 0.04, and 0.01 - 0.05 = -0.04 wraps to 0.96.
    wrap.setDeltas(0.99f, 0.5f, 0.3f, 0.01f);
    wrap.setConstants(&services, 0, 1.0f);
    EXPECT_NEAR(0.04f, wrap.getDelta1()[0], 1e-6);
    EXPECT_NEAR(0.55f, wrap.getDelta1()[1], 1e-6);
    EXPECT_NEAR(0.35f, wrap.getDelta2()[0], 1e-6);
    EXPECT_NEAR(0.96f, wrap.getDelta2()[1], 1e-6);
    // The recorder is shared with the first provider, but the last value wins, so these are the
    // wrapped deltas as the shader gets them.
    EXPECT_NEAR(0.04f, services.m_floats["delta1"][0], 1e-6);
    EXPECT_NEAR(0.96f, services.m_floats["delta2"][1], 1e-6);
}

TEST(ShaderCallbackTest, GrassAnglesAdvancePerIndex)
{
    const int a = 100000, b = 100001; // indices no material of this run uses
    // The angles are kept outside the provider, by index, so one provider can serve several
    // materials that sway independently.
    grass_shaders_times[b] = 6.2f;
    GrassShaderProvider grass(0.25f, 1.5f);
    RecordingServices services;
    // An index that was never seeded starts at 0.
    grass.setConstants(&services, a, 0.5f);
    // Half a second at speed 1.5 gives 0.75; the provider's first argument arrives unchanged as
    // the amplitude.
    EXPECT_FLOAT_EQ(0.75f, services.m_floats["angle"][0]);
    EXPECT_FLOAT_EQ(0.25f, services.m_floats["amplitude"][0]);
    EXPECT_EQ(0, services.intOf("fog"));
    EXPECT_EQ(0, services.intOf("tex"));
    // Past a whole turn the angle comes round.
    grass.setConstants(&services, b, 0.1f);
    // 6.2 + 0.1 * 1.5 = 6.35, which is past 2 pi and comes round to about 0.067.
    EXPECT_NEAR(6.35f - 6.283185307f, services.m_floats["angle"][0], 1e-5);
    // The call for the other index has left this angle alone.
    EXPECT_FLOAT_EQ(0.75f, grass_shaders_times[a]);
}

TEST(ShaderCallbackTest, BubbleFadesInOnlyAfterBeingHidden)
{
    BubbleEffectProvider bubble(1000);
    RecordingServices services;
    // The shader's time counts in seconds from the constructor's value: (3500 - 1000) / 1000 =
    // 2.5. A bubble that was never hidden is fully opaque at once.
    bubble.setConstantsAt(&services, 1.0f, 3500);
    EXPECT_FLOAT_EQ(2.5f, services.m_floats["time"][0]);
    EXPECT_FLOAT_EQ(1.0f, services.m_floats["transparency"][0]);

    bubble.onHidden();
    EXPECT_FALSE(bubble.isVisible());
    EXPECT_FLOAT_EQ(0.0f, bubble.getTransparency());
    // While hidden, a passing second does not start the fade.
    bubble.setConstantsAt(&services, 1.0f, 3500);
    EXPECT_FLOAT_EQ(0.0f, bubble.getTransparency());

    bubble.onMadeVisible();
    // The fade adds 0.3 per second, starting from 0 when the bubble is made visible.
    bubble.setConstantsAt(&services, 1.0f, 3500);
    EXPECT_FLOAT_EQ(0.3f, bubble.getTransparency());
    // A whole fade takes 1 / 0.3 seconds.
    bubble.setConstantsAt(&services, 3.0f, 3500);
    // 0.3 + 3 * 0.3 would be 1.2, so the value is held at 1.
    EXPECT_FLOAT_EQ(1.0f, bubble.getTransparency());
    EXPECT_FLOAT_EQ(1.0f, services.m_floats["transparency"][0]);

    // Despite its name this is no query: it puts the bubble into the hidden state with
    // transparency 0, as onHidden() does.
    bubble.isInitiallyHidden();
    EXPECT_FALSE(bubble.isVisible());
    EXPECT_FLOAT_EQ(0.0f, bubble.getTransparency());
}
