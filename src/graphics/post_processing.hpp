// PostProcessing: the motion blur of a boosted player's view, drawn from a captured frame through a shader.
#pragma once

#include <irrlicht.h>

#include <vector>

/** While any camera has an active boost, the whole 3-D frame is drawn into a render-target texture
 *  instead of the window; the texture is then drawn back as one quad per camera through the
 *  "motion_blur" program, whose strength follows that camera's remaining boost time. Frames
 *  without a boost are drawn straight into the window and cost nothing extra.
 *
 *  Without GLSL and non-power-of-two textures the object exists but stays off; without a render
 *  target it switches the user setting off. The graphics driver creates one per device. The engine
 *  counts references to it (it is the program's constant callback). */
class PostProcessing : public irr::video::IShaderConstantSetCallBack
{
public:
    /** The screen quad of one camera: bottom-left, top-left, top-right, bottom-right. */
    struct Quad
    {
        irr::video::S3DVertex v0, v1, v2, v3;
    };

    /** Seconds a boost lasts. */
    static constexpr float BOOST_TIME = 0.75f;

    /** `glsl`: the graphics driver's flag for GLSL with non-power-of-two textures
     *  (`IrrDriver::isGLSL`); without it the object stays off. */
    PostProcessing(irr::video::IVideoDriver* video_driver, bool glsl);
    ~PostProcessing() override;

    /** Sizes the per-camera lists to the race's cameras and computes each camera's quad, blur
     *  centre and direction from its viewport; called when the world resets. */
    void reset();
    /** The same for the given viewports in a window of `width` × `height` pixels. */
    void reset(const std::vector<irr::core::recti>& viewports, int width, int height);
    /** Starts (or restarts) the blur of a camera; an index without a camera is ignored. */
    void giveBoost(unsigned int camera_index);
    /** Counts the boosts down. */
    void update(float dt);

    /** Redirects the frame into the render target when some camera is boosted. Call before the
     *  frame begins. */
    void beginCapture();
    /** Draws into the window again. */
    void endCapture();
    /** Draws every camera's quad from the captured frame through the blur. */
    void render();

    void OnSetConstants(irr::video::IMaterialRendererServices* services, irr::s32 user_data) override;

    bool isSupported() const { return m_supported; }
    /** Whether the last frame was captured into the render target. */
    bool isUsedThisFrame() const { return m_used_this_frame; }
    irr::video::ITexture* getRenderTarget() const { return m_render_target; }
    unsigned int getNumCameras() const { return (unsigned int)m_boost_times.size(); }
    float getBoostTime(unsigned int camera) const { return m_boost_times[camera]; }
    const Quad& getQuad(unsigned int camera) const { return m_quads[camera]; }
    const irr::core::vector2df& getCenter(unsigned int camera) const { return m_centers[camera]; }
    const irr::core::vector2df& getDirection(unsigned int camera) const { return m_directions[camera]; }
    /** The camera whose quad the shader constants are set for. */
    void setCurrentCamera(unsigned int camera) { m_current_camera = camera; }

private:
    /** Whether this frame goes through the render target: supported, switched on, and boosted. */
    bool isActive() const;

    irr::video::IVideoDriver* m_video_driver;
    irr::video::ITexture* m_render_target = nullptr;
    irr::video::SMaterial m_material;
    bool m_supported;
    std::vector<float> m_boost_times;
    std::vector<irr::core::vector2df> m_centers;
    std::vector<irr::core::vector2df> m_directions;
    bool m_used_this_frame = false;
    unsigned int m_current_camera = 0;
    std::vector<Quad> m_quads;
};
