// Motion blur: the per-camera quads, the shader constants for one and two players, the boost's
// decay, and the object staying off without shaders.
#include "config/user_config.hpp"
#include "graphics/graphics_test_env.hpp"
#include "graphics/post_processing.hpp"

#include <gtest/gtest.h>

#include <map>
#include <set>
#include <string>
#include <vector>

namespace
{
using irr::video::IMaterialRendererServices;

/** Keeps the last value of every named constant. */
class RecordingServices : public IMaterialRendererServices
{
public:
    void setBasicRenderStates(const irr::video::SMaterial&, const irr::video::SMaterial&, bool) override {}
    // Notes the name as a vertex constant and then forwards to the pixel version, so the values
    // are found in m_floats whichever call was used.
    bool setVertexShaderConstant(const irr::c8* name, const irr::f32* floats, int count) override
    {
        m_vertex.insert(name);
        return setPixelShaderConstant(name, floats, count);
    }
    // Just the name is kept, enough to notice that a vertex constant was set at all.
    bool setVertexShaderConstant(const irr::c8* name, const bool*, int) override
    {
        m_vertex.insert(name);
        return true;
    }
    bool setVertexShaderConstant(const irr::c8* name, const irr::s32*, int) override
    {
        m_vertex.insert(name);
        return true;
    }
    void setVertexShaderConstant(const irr::f32*, irr::s32, irr::s32) override {}
    bool setPixelShaderConstant(const irr::c8* name, const irr::f32* floats, int count) override
    {
        // Copies the values, since the caller's array need not outlive the call.
        m_floats[name] = std::vector<float>(floats, floats + count);
        return true;
    }
    bool setPixelShaderConstant(const irr::c8*, const bool*, int) override { return true; }
    bool setPixelShaderConstant(const irr::c8* name, const irr::s32* ints, int count) override
    {
        m_ints[name] = std::vector<int>(ints, ints + count);
        return true;
    }
    void setPixelShaderConstant(const irr::f32*, irr::s32, irr::s32) override {}
    irr::video::IVideoDriver* getVideoDriver() override { return nullptr; }

    std::map<std::string, std::vector<float>> m_floats;
    std::map<std::string, std::vector<int>> m_ints;
    std::set<std::string> m_vertex;
};

/** The window-less driver: no shaders, so the object stays off, but its lists and constants work. */
class PostProcessingTest : public GraphicsTest::NullDeviceTest
{
protected:
    void SetUp() override
    {
        NullDeviceTest::SetUp();
        // Needs the video driver, so the base set-up has to run before it.
        m_pp = new PostProcessing(irr_driver->getVideoDriver(), irr_driver->isGLSL());
    }
    void TearDown() override
    {
        // The object is reference counted and is released with drop() while the driver still
        // exists.
        m_pp->drop();
        // The setting is static and would carry over into later tests after the one that switches
        // it on.
        UserConfigParams::m_postprocess_enabled.revertToDefaults();
        NullDeviceTest::TearDown();
    }

    /** The constants set for one camera. */
    RecordingServices constantsFor(unsigned int camera)
    {
        RecordingServices services;
        // Selects whose boost and centre the callback sends; without it the constants would belong
        // to the camera chosen last.
        m_pp->setCurrentCamera(camera);
        m_pp->OnSetConstants(&services, 0);
        return services;
    }

    PostProcessing* m_pp = nullptr;
};

// Position runs from -1 to 1 with y upwards, the texture coordinates from 0 to 1. Depth, colour
// and normal are the same for each corner and so are not parameters.
void expectVertex(const irr::video::S3DVertex& v, float x, float y, float u, float tv)
{
    EXPECT_FLOAT_EQ(x, v.Pos.X);
    EXPECT_FLOAT_EQ(y, v.Pos.Y);
    EXPECT_FLOAT_EQ(0.0f, v.Pos.Z);
    EXPECT_FLOAT_EQ(u, v.TCoords.X);
    EXPECT_FLOAT_EQ(tv, v.TCoords.Y);
    EXPECT_EQ(irr::video::SColor(255, 255, 255, 255), v.Color);
    EXPECT_FLOAT_EQ(1.0f, v.Normal.Z);
}

TEST_F(PostProcessingTest, OnePlayerBlursTheWholeWindow)
{
    EXPECT_FALSE(m_pp->isSupported());
    m_pp->reset({irr::core::recti(0, 0, 1024, 768)}, 1024, 768);
    // Stops the test if there is no camera, because getQuad(0) would then have nothing to return.
    ASSERT_EQ(1u, m_pp->getNumCameras());
    const PostProcessing::Quad& q = m_pp->getQuad(0);
    // The corners run bottom left, top left, top right, bottom right. For the whole window each
    // texture coordinate is (position + 1) / 2, so -1 gives 0 and 1 gives 1.
    expectVertex(q.v0, -1, -1, 0, 0);
    expectVertex(q.v1, -1, 1, 0, 1);
    expectVertex(q.v2, 1, 1, 1, 1);
    expectVertex(q.v3, 1, -1, 1, 0);

    m_pp->giveBoost(0);
    const RecordingServices s = constantsFor(0);
    EXPECT_FLOAT_EQ(1.0f, s.m_floats.at("max_tex_height")[0]);
    // A fresh boost lasts 0.75 s and one camera uses a factor of 0.7: 0.7 × 0.75 = 0.525.
    EXPECT_FLOAT_EQ(0.525f, s.m_floats.at("boost_amount")[0]);
    EXPECT_EQ((std::vector<float>{0.5f, 0.2f}), s.m_floats.at("center"));
    EXPECT_EQ((std::vector<float>{0.5f, 0.7f}), s.m_floats.at("direction"));
    EXPECT_FLOAT_EQ(0.15f, s.m_floats.at("mask_radius")[0]);
    EXPECT_EQ(std::vector<int>{0}, s.m_ints.at("color_buffer"));
    EXPECT_TRUE(s.m_vertex.empty());
}

TEST_F(PostProcessingTest, TwoPlayersGetTheTopAndBottomHalves)
{
    // An odd height: the halves still map onto the texture's halves.
    m_pp->reset({irr::core::recti(0, 0, 1024, 383), irr::core::recti(0, 383, 1024, 767)}, 1024, 767);
    ASSERT_EQ(2u, m_pp->getNumCameras());
    // The first viewport is the upper one, since pixels count from the top, while y and the
    // texture coordinate count from the bottom. Row 383 of 767 would give about 0.4993; the edge
    // still has to be exactly 0 in position and 0.5 in the texture.
    expectVertex(m_pp->getQuad(0).v0, -1, 0, 0, 0.5f);
    expectVertex(m_pp->getQuad(0).v2, 1, 1, 1, 1);
    expectVertex(m_pp->getQuad(1).v0, -1, -1, 0, 0);
    expectVertex(m_pp->getQuad(1).v2, 1, 0, 1, 0.5f);

    m_pp->giveBoost(1);
    m_pp->update(0.25f);
    const RecordingServices top = constantsFor(0);
    EXPECT_FLOAT_EQ(1.0f, top.m_floats.at("max_tex_height")[0]);
    // The boost was given to camera 1, so camera 0 stays at zero.
    EXPECT_FLOAT_EQ(0.0f, top.m_floats.at("boost_amount")[0]);
    // Half of the 0.15 used for a full window, as each player has half the height.
    EXPECT_FLOAT_EQ(0.075f, top.m_floats.at("mask_radius")[0]);
    EXPECT_FLOAT_EQ(0.5f, top.m_floats.at("center")[0]);
    // The full-window values are scaled into the upper half: 0.5 + 0.2 × 0.5 = 0.6 for the centre
    // and 0.5 + 0.7 × 0.5 = 0.85 for the direction.
    EXPECT_FLOAT_EQ(0.6f, top.m_floats.at("center")[1]);
    EXPECT_FLOAT_EQ(0.85f, top.m_floats.at("direction")[1]);

    const RecordingServices bottom = constantsFor(1);
    // The top edge of the lower half in texture coordinates; the upper player's limit is 1.
    EXPECT_FLOAT_EQ(0.5f, bottom.m_floats.at("max_tex_height")[0]);
    // Doubled with more than one camera: 1.4 × the 0.5 s left.
    EXPECT_FLOAT_EQ(0.7f, bottom.m_floats.at("boost_amount")[0]);
    // The lower half starts at 0, so the values are just halved: 0.2 × 0.5 = 0.1 and 0.7 × 0.5 =
    // 0.35.
    EXPECT_FLOAT_EQ(0.1f, bottom.m_floats.at("center")[1]);
    EXPECT_FLOAT_EQ(0.35f, bottom.m_floats.at("direction")[1]);
}

TEST_F(PostProcessingTest, FourPlayersGetTheQuarters)
{
    m_pp->reset({irr::core::recti(0, 0, 512, 384), irr::core::recti(512, 0, 1024, 384),
                 irr::core::recti(0, 384, 512, 768), irr::core::recti(512, 384, 1024, 768)},
                1024, 768);
    // Camera 1 is the top right quarter and camera 2 the bottom left one. Both touch the middle of
    // the window, at position 0 and texture coordinate 0.5.
    expectVertex(m_pp->getQuad(1).v0, 0, 0, 0.5f, 0.5f);
    expectVertex(m_pp->getQuad(1).v2, 1, 1, 1, 1);
    expectVertex(m_pp->getQuad(2).v0, -1, -1, 0, 0);
    expectVertex(m_pp->getQuad(2).v2, 0, 0, 0.5f, 0.5f);
    // The middle of the left half is 0.5 × 0.5 = 0.25, that of the right half 0.5 + 0.25 = 0.75.
    EXPECT_FLOAT_EQ(0.25f, m_pp->getCenter(2).X);
    EXPECT_FLOAT_EQ(0.75f, m_pp->getCenter(3).X);
}

TEST_F(PostProcessingTest, TheBoostDecaysLinearlyAndARenewalRestartsIt)
{
    m_pp->reset({irr::core::recti(0, 0, 800, 600)}, 800, 600);
    m_pp->giveBoost(0);
    EXPECT_FLOAT_EQ(0.75f, m_pp->getBoostTime(0));
    m_pp->update(0.5f);
    EXPECT_FLOAT_EQ(0.25f, m_pp->getBoostTime(0));
    EXPECT_FLOAT_EQ(0.7f * 0.25f, constantsFor(0).m_floats.at("boost_amount")[0]);
    // A new boost sets the time back to 0.75; adding to the 0.25 still left would give 1.
    m_pp->giveBoost(0);
    EXPECT_FLOAT_EQ(0.75f, m_pp->getBoostTime(0));
    // The step is longer than the time left, so the result must stop at 0 instead of reaching
    // -0.25. The next update checks that it stays there.
    m_pp->update(1.0f);
    EXPECT_FLOAT_EQ(0.0f, m_pp->getBoostTime(0));
    m_pp->update(1.0f);
    EXPECT_FLOAT_EQ(0.0f, m_pp->getBoostTime(0));
}

TEST_F(PostProcessingTest, BoostsForCamerasThatDoNotExistAreIgnored)
{
    // Before the first reset of a race there is no camera at all.
    m_pp->giveBoost(0);
    m_pp->reset({irr::core::recti(0, 0, 800, 600)}, 800, 600);
    // With one viewport the valid index is 0; a boost for camera 1 must neither write past the
    // list nor reach camera 0.
    m_pp->giveBoost(1);
    EXPECT_FLOAT_EQ(0.0f, m_pp->getBoostTime(0));
    // A reset ends running boosts.
    m_pp->giveBoost(0);
    m_pp->reset({irr::core::recti(0, 0, 800, 600)}, 800, 600);
    EXPECT_FLOAT_EQ(0.0f, m_pp->getBoostTime(0));
}

TEST_F(PostProcessingTest, WithoutShadersNothingIsCapturedEvenWhenSwitchedOn)
{
    // With the setting on, the missing shader support is what keeps the effect off.
    UserConfigParams::m_postprocess_enabled = true;
    m_pp->reset({irr::core::recti(0, 0, 800, 600)}, 800, 600);
    m_pp->giveBoost(0);
    m_pp->beginCapture();
    EXPECT_FALSE(m_pp->isUsedThisFrame());
    EXPECT_EQ(nullptr, m_pp->getRenderTarget());
    // The calls of a whole frame are made in order although nothing was captured, so each has to
    // cope without a render target.
    m_pp->endCapture();
    m_pp->render();
    // The boost still counts down.
    m_pp->update(0.25f);
    EXPECT_FLOAT_EQ(0.5f, m_pp->getBoostTime(0));
}
} // namespace
