// The shader callbacks of the materials' GPU effects: each sets the uniforms of one GLSL program per draw.
#pragma once

#include <irrlicht.h>

#include <map>

/** Start angles (radians) of the grass materials, by grass index; the grass program's user data
 *  is the index, so that several grass materials wave out of phase. Lives for the whole run. */
extern std::map<int, float> grass_shaders_times;
/** The next free grass index. */
extern int grass_shaders_times_index;

/** The base of the material callbacks: the engine calls OnSetConstants each time it draws with the
 *  shader material; it hands the frame time of the GUI to setConstants, which does the work (and
 *  which tests call with a time of their own). */
class MaterialShaderCallback : public irr::video::IShaderConstantSetCallBack
{
public:
    void OnSetConstants(irr::video::IMaterialRendererServices* services, irr::s32 user_data) override;
    /** Advances the animation by `dt` seconds and sets every uniform of the program. */
    virtual void setConstants(irr::video::IMaterialRendererServices* services, int user_data, float dt) = 0;

protected:
    static void setInt(irr::video::IMaterialRendererServices* services, const char* name, int value);
    static void setFloats(irr::video::IMaterialRendererServices* services, const char* name, const float* values,
                          int count);
    /** "fogFrom", "fogTo" and "fogColor" from the running world's track. */
    static void setFog(irr::video::IMaterialRendererServices* services);
};

/** "normalmap": the decal texture lit through a normal map, optionally with a light map. */
class NormalMapProvider : public MaterialShaderCallback
{
public:
    explicit NormalMapProvider(bool with_lightmap) : m_with_lightmap(with_lightmap) {}
    void setConstants(irr::video::IMaterialRendererServices* services, int user_data, float dt) override;

private:
    bool m_with_lightmap;
};

/** "spheremap": a reflection lit from a fixed direction. */
class SphereMapProvider : public MaterialShaderCallback
{
public:
    void setConstants(irr::video::IMaterialRendererServices* services, int user_data, float dt) override;

private:
    float m_light_direction[3] = {-0.6f, -0.5f, -0.63f};
};

/** "splatting" and "splatting_lightmap": four detail textures mixed by a layout texture, lit
 *  from the track's sun. */
class SplattingProvider : public MaterialShaderCallback
{
public:
    explicit SplattingProvider(bool with_lightmap) : m_with_lightmap(with_lightmap) {}
    void setConstants(irr::video::IMaterialRendererServices* services, int user_data, float dt) override;
    const float* getLightDirection() const { return m_light_direction; }

private:
    float m_light_direction[3] = {0.0f, 0.0f, 0.0f};
    bool m_light_dir_calculated = false;
    bool m_with_lightmap;
};

/** "water" and "water_fog": two normal maps scrolling in different directions. */
class WaterShaderProvider : public MaterialShaderCallback
{
public:
    /** The speeds are texture coordinates per second. */
    WaterShaderProvider(float speed1, float speed2) : m_water_shader_speed_1(speed1), m_water_shader_speed_2(speed2) {}
    void setConstants(irr::video::IMaterialRendererServices* services, int user_data, float dt) override;
    void enableFog(bool enable) { m_fog = enable; }
    bool isFogEnabled() const { return m_fog; }
    const float* getDelta1() const { return m_dx_1; }
    const float* getDelta2() const { return m_dx_2; }
    void setDeltas(float x1, float y1, float x2, float y2)
    {
        m_dx_1[0] = x1, m_dx_1[1] = y1, m_dx_2[0] = x2, m_dx_2[1] = y2;
    }
    float getSpeed1() const { return m_water_shader_speed_1; }
    float getSpeed2() const { return m_water_shader_speed_2; }

private:
    float m_dx_1[2] = {0.0f, 0.0f};
    float m_dx_2[2] = {0.0f, 0.0f};
    float m_water_shader_speed_1;
    float m_water_shader_speed_2;
    bool m_fog = false;
};

/** "grass": vertices waving with an angle that advances per grass index. */
class GrassShaderProvider : public MaterialShaderCallback
{
public:
    GrassShaderProvider(float amplitude, float speed) : m_amplitude(amplitude), m_speed(speed) {}
    void setConstants(irr::video::IMaterialRendererServices* services, int user_data, float dt) override;
    void enableFog(bool enable) { m_fog = enable; }
    bool isFogEnabled() const { return m_fog; }
    float getAmplitude() const { return m_amplitude; }
    float getSpeed() const { return m_speed; }

private:
    bool m_fog = false;
    float m_amplitude;
    float m_speed;
};

/** "bubble": an object that fades in when it comes into view. */
class BubbleEffectProvider : public MaterialShaderCallback
{
public:
    /** `start_time` is the device timer's real time in milliseconds. */
    explicit BubbleEffectProvider(irr::u32 start_time) : m_initial_time(start_time) {}
    void setConstants(irr::video::IMaterialRendererServices* services, int user_data, float dt) override;
    /** As setConstants, with the timer's real time given. */
    void setConstantsAt(irr::video::IMaterialRendererServices* services, float dt, irr::u32 now);

    void onMadeVisible() { m_visible = true; }
    void onHidden()
    {
        m_visible = false;
        m_transparency = 0.0f;
    }
    void isInitiallyHidden() { onHidden(); }
    bool isVisible() const { return m_visible; }
    float getTransparency() const { return m_transparency; }

private:
    irr::u32 m_initial_time;
    float m_transparency = 1.0f;
    bool m_visible = true;
};
