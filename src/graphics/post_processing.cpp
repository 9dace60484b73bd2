// PostProcessing: capture of boosted frames, the per-camera quads and the motion-blur constants.
#include "graphics/post_processing.hpp"

#include "config/user_config.hpp"
#include "graphics/camera.hpp"
#include "io/file_manager.hpp"
#include "utils/log.hpp"

#include <algorithm>
#include <fstream>

using namespace irr;

// Blurs the view of each boosted camera. The constructor makes the frame texture and the shader
// material, and reset() lays out one quad, blur centre and direction per viewport. giveBoost()
// starts a camera's timer and update() runs it down. In each frame beginCapture() decides whether
// the scene goes into the texture, endCapture() returns drawing to the window, and render() draws
// the quads. While they are drawn, the driver calls OnSetConstants(), which finds its camera
// through m_current_camera.
PostProcessing::PostProcessing(video::IVideoDriver* video_driver, bool glsl)
    : m_video_driver(video_driver), m_supported(glsl)
{

    const bool npot = video_driver->queryFeature(video::EVDF_TEXTURE_NPOT);
    const bool non_square = video_driver->queryFeature(video::EVDF_TEXTURE_NSQUARE);
    if (!npot)
        Log::warn("PostProcessing", "Only power of two textures are supported.");
    if (!non_square)
        Log::warn("PostProcessing", "Only square textures are supported.");
    if (!m_supported)
        return;

    core::dimension2du size = video_driver->getScreenSize();
    // Both sides take the longer one, so an 800 by 600 window gets an 800 by 800 texture.
    if (!non_square)
        size.Width = size.Height = std::max(size.Width, size.Height);
    m_render_target =
        video_driver->addRenderTargetTexture(size, "postprocess", video_driver->getColorFormat());
    if (!m_render_target)
    {
        Log::warn("PostProcessing", "Couldn't create the render target for post-processing, disabling it.");
        // Construction goes on from here, but isActive() also tests the texture pointer, so
        // switching the setting back on later starts no capture with this object.
        UserConfigParams::m_postprocess_enabled = false;
    }

    s32 type = -1;
    video::IGPUProgrammingServices* gpu = video_driver->getGPUProgrammingServices();
    const std::string dir = file_manager ? file_manager->getShaderDir() : std::string();
    const std::string vertex = dir + "motion_blur.vert", pixel = dir + "motion_blur.frag";
    // The engine makes a material even when the program files are missing; it would draw the
    // quads through the fixed pipeline, in the wrong place.
    if (gpu && file_manager && std::ifstream(vertex).good() && std::ifstream(pixel).good())
    {
        // Passing this registers the object as the program's constant callback, which is how
        // OnSetConstants() gets called. A negative result means no material was made.
        type = gpu->addHighLevelShaderMaterialFromFiles(vertex.c_str(), "main", video::EVST_VS_2_0,
                                                        pixel.c_str(), "main", video::EPST_PS_2_0, this,
                                                        video::EMT_SOLID);
    }
    if (type < 0)
    {
        // Without the program the quads would copy the frame unblurred at best: stay off.
        Log::warn("PostProcessing", "The motion blur program could not be built; motion blur is off.");
        m_supported = false;
        return;
    }
    m_material.MaterialType = video::E_MATERIAL_TYPE(type);
    m_material.Wireframe = false;
    m_material.Lighting = false;
    m_material.ZWriteEnable = false;
    // The quads must show whatever their winding; they cover the window exactly once.
    m_material.BackfaceCulling = false;
    // Texture layer 0 must match the sampler number given as color_buffer in OnSetConstants().
    m_material.setTexture(0, m_render_target);
}

// ----------------------------------------------------------------------------
PostProcessing::~PostProcessing() = default;

// ----------------------------------------------------------------------------
void PostProcessing::reset()
{
    std::vector<core::recti> viewports;
    // A camera's place in this list becomes its index in giveBoost() and in all the per-camera
    // lists.
    for (const Camera* camera : Camera::m_all_cameras)
        viewports.push_back(camera->getViewport());
    reset(viewports, UserConfigParams::m_width, UserConfigParams::m_height);
}

// ----------------------------------------------------------------------------
void PostProcessing::reset(const std::vector<core::recti>& viewports, int width, int height)
{
    const size_t n = viewports.size();
    // assign() also overwrites existing entries, so a boost still running ends at a reset. The
    // four lists get the same length here, and OnSetConstants() relies on that when it checks only
    // the quad list.
    m_boost_times.assign(n, 0.0f);
    m_quads.resize(n);
    m_centers.resize(n);
    m_directions.resize(n);
    m_current_camera = 0;

    for (size_t i = 0; i < n; i++)
    {
        const core::recti& vp = viewports[i];
        // The split-screen layouts only cut the window in halves, so every edge is either the
        // window's edge or its middle.
        const float left = vp.UpperLeftCorner.X <= 0 ? -1.0f : 0.0f;
        const float right = vp.LowerRightCorner.X >= width ? 1.0f : 0.0f;
        const float top = vp.UpperLeftCorner.Y <= 0 ? 1.0f : 0.0f;
        const float bottom = vp.LowerRightCorner.Y >= height ? -1.0f : 0.0f;

        // Comparing floats exactly works because the edges were just set to the literals -1, 0 or
        // 1. Texture v grows upwards like screen y, while viewport pixels grow downwards. In a
        // window 600 high, a viewport from y 300 to 600 gets top 0 and bottom -1, hence v from 0
        // to 0.5.
        const float u_left = left == -1.0f ? 0.0f : 0.5f;
        const float u_right = right == 1.0f ? 1.0f : 0.5f;
        const float v_bottom = bottom == -1.0f ? 0.0f : 0.5f;
        const float v_top = top == 1.0f ? 1.0f : 0.5f;

        const video::SColor white(255, 255, 255, 255);
        Quad& q = m_quads[i];
        q.v0 = video::S3DVertex(left, bottom, 0, 0, 0, 1, white, u_left, v_bottom);
        q.v1 = video::S3DVertex(left, top, 0, 0, 0, 1, white, u_left, v_top);
        q.v2 = video::S3DVertex(right, top, 0, 0, 0, 1, white, u_right, v_top);
        q.v3 = video::S3DVertex(right, bottom, 0, 0, 0, 1, white, u_right, v_bottom);

        const float u_mid = (u_left + u_right) / 2;
        // The centre lies 20% up the view and the direction point 70% up, both in texture
        // coordinates. For the lower half view, with v from 0 to 0.5, that gives 0.1 and 0.35.
        m_centers[i] = core::vector2df(u_mid, v_bottom + 0.2f * (v_top - v_bottom));
        m_directions[i] = core::vector2df(u_mid, v_bottom + 0.7f * (v_top - v_bottom));
    }
}

// ----------------------------------------------------------------------------
void PostProcessing::giveBoost(unsigned int camera_index)
{
    // A boost before the first reset of the race, or for a camera that no longer exists, would
    // write past the list.
    if (camera_index >= m_boost_times.size())
    {
        Log::warn("PostProcessing", "No camera %u to give a boost to.", camera_index);
        return;
    }
    // The time is set, not added, so a second boost during the first brings the timer back to 0.75
    // and never beyond.
    m_boost_times[camera_index] = BOOST_TIME;
}

// ----------------------------------------------------------------------------
void PostProcessing::update(float dt)
{
    for (float& t : m_boost_times)
    {
        // Clamping keeps timers from going negative, as they scale the blur directly: 0.25 left
        // with a dt of 0.5 ends at 0.
        if (t > 0.0f)
            t = std::max(0.0f, t - dt);
    }
}

// ----------------------------------------------------------------------------
bool PostProcessing::isActive() const
{
    return m_supported && m_render_target && UserConfigParams::m_postprocess_enabled;
}

// ----------------------------------------------------------------------------
void PostProcessing::beginCapture()
{
    if (!isActive())
    {
        m_used_this_frame = false;
        return;
    }
    // One boosted camera is enough to capture the frame for all of them. The answer is kept for
    // endCapture() and render(), so a timer that starts or runs out in between cannot split the
    // frame between texture and window.
    m_used_this_frame =
        std::any_of(m_boost_times.begin(), m_boost_times.end(), [](float t) { return t > 0.0f; });
    if (m_used_this_frame)
        m_video_driver->setRenderTarget(m_render_target, true, true, video::SColor(0, 0, 0, 0));
}

// ----------------------------------------------------------------------------
void PostProcessing::endCapture()
{
    if (!isActive() || !m_used_this_frame)
        return;
    // A null target selects the window again, and both its colour and depth are cleared before the
    // quads arrive.
    m_video_driver->setRenderTarget(static_cast<video::ITexture*>(nullptr), true, true,
                                    video::SColor(0, 0, 0, 0));
}

// ----------------------------------------------------------------------------
void PostProcessing::render()
{
    if (!isActive() || !m_used_this_frame)
        return;
    // The quads are given for the whole window; the last camera left its own viewport set.
    const core::dimension2du size = m_video_driver->getScreenSize();
    m_video_driver->setViewPort(core::recti(0, 0, int(size.Width), int(size.Height)));
    // Two triangles share the diagonal from bottom-left to top-right: corners 0, 1, 2 and corners
    // 3, 0, 2.
    const u16 indices[6] = {0, 1, 2, 3, 0, 2};
    for (unsigned int i = 0; i < m_quads.size(); i++)
    {
        // Must be set before the draw call, since the constant callback runs during it and reads
        // this index. Cameras without a boost are drawn too, with a blur amount of 0, because
        // their view also exists only in the texture.
        m_current_camera = i;
        m_video_driver->setMaterial(m_material);
        const Quad& q = m_quads[i];
        const video::S3DVertex vertices[4] = {q.v0, q.v1, q.v2, q.v3};
        m_video_driver->drawIndexedTriangleList(vertices, 4, indices, 2);
    }
}

// ----------------------------------------------------------------------------
void PostProcessing::OnSetConstants(video::IMaterialRendererServices* services, s32 /*user_data*/)
{
    if (m_current_camera >= m_quads.size())
        return;
    const unsigned int i = m_current_camera;
    // The top edge of this camera's part of the texture: 1 for a view touching the window's top,
    // 0.5 for one in the lower half.
    const float max_tex_height = m_quads[i].v1.TCoords.Y;
    services->setPixelShaderConstant("max_tex_height", &max_tex_height, 1);

    // A split view is smaller, so its blur is made stronger.
    float boost_amount = 0.7f * m_boost_times[i];
    if (m_boost_times.size() > 1)
        boost_amount *= 2.0f;
    services->setPixelShaderConstant("boost_amount", &boost_amount, 1);

    const float center[2] = {m_centers[i].X, m_centers[i].Y};
    services->setPixelShaderConstant("center", center, 2);
    const float direction[2] = {m_directions[i].X, m_directions[i].Y};
    services->setPixelShaderConstant("direction", direction, 2);

    const float mask_radius = m_quads.size() == 1 ? 0.15f : 0.075f;
    services->setPixelShaderConstant("mask_radius", &mask_radius, 1);

    const s32 color_buffer = 0;
    services->setPixelShaderConstant("color_buffer", &color_buffer, 1);
}
