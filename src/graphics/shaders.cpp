// The shader callbacks of the materials: uniforms, animation phases and fog values per draw.
#include "graphics/shaders.hpp"

#include "graphics/irr_driver.hpp"
#include "guiengine/engine.hpp"
#include "race/world.hpp"
#include "tracks/track.hpp"

#include <algorithm>

// Feeds the materials' shader programs with their uniforms. The engine's callback passes the
// latest GUI frame time to the provider's setConstants, which advances its animation, if it has
// one, and then uploads the values through the shared setInt, setFloats and setFog helpers. Water
// and bubble keep their animation state in the provider object, while grass keeps its angle in
// this global map, keyed by user data. Fog and the splatting light read the running world's track
// and use fixed defaults when there is none.
std::map<int, float> grass_shaders_times;
int grass_shaders_times_index = 0;

using irr::video::IMaterialRendererServices;

namespace
{
const float TWO_PI = 6.283185307179586f;

// The result is null when no world exists, so callers have to handle a missing track.
const Track* currentTrack()
{
    return World::m_world ? World::m_world->getTrack() : nullptr;
}
} // namespace

void MaterialShaderCallback::OnSetConstants(IMaterialRendererServices* services, irr::s32 user_data)
{
    setConstants(services, user_data, GUIEngine::getLatestDt());
}

void MaterialShaderCallback::setInt(IMaterialRendererServices* services, const char* name, int value)
{
    // The s32 copy gives the call an address to read from and selects the integer overload, which
    // sampler and flag uniforms need.
    const irr::s32 v = value;
    services->setPixelShaderConstant(name, &v, 1);
}

void MaterialShaderCallback::setFloats(IMaterialRendererServices* services, const char* name, const float* values,
                                       int count)
{
    services->setPixelShaderConstant(name, values, count);
}

void MaterialShaderCallback::setFog(IMaterialRendererServices* services)
{
    // Without a track (which a fogged material never sees in a race) the track defaults stand in,
    // so that the program still gets every uniform it declares.
    const Track* track = currentTrack();
    const float from = track ? track->getFogStart() : 0.0f;
    const float to = track ? track->getFogEnd() : 1000.0f;
    const irr::video::SColor c = track ? track->getFogColor() : irr::video::SColor(255, 77, 179, 230);
    // Colour bytes are scaled to 0..1, so the default 77, 179, 230 becomes about 0.30, 0.70, 0.90.
    // Alpha is fixed at 1 whatever the track's colour holds.
    const float color[4] = {c.getRed() / 255.0f, c.getGreen() / 255.0f, c.getBlue() / 255.0f, 1.0f};
    setFloats(services, "fogFrom", &from, 1);
    setFloats(services, "fogTo", &to, 1);
    setFloats(services, "fogColor", color, 4);
}

void NormalMapProvider::setConstants(IMaterialRendererServices* services, int, float)
{
    setInt(services, "DecalTex", 0);
    setInt(services, "BumpTex", 1);
    // Without a light map the sampler points at unit 0, the decal's unit, and HasLightMap is 0.
    setInt(services, "LightMapTex", m_with_lightmap ? 2 : 0);
    setInt(services, "HasLightMap", m_with_lightmap ? 1 : 0);
    const float lightdir[3] = {0.1852f, -0.1852f, -0.9259f};
    setFloats(services, "lightdir", lightdir, 3);
}

void SphereMapProvider::setConstants(IMaterialRendererServices* services, int, float)
{
    setInt(services, "texture", 0);
    setFloats(services, "lightdir", m_light_direction, 3);
}

void SplattingProvider::setConstants(IMaterialRendererServices* services, int, float)
{
    // The direction is worked out at draw time because a track may not exist yet when the provider
    // is built. Until one does, the rotation stays the identity, the light direction is (0, 0,
    // -1), and each draw tries again.
    if (!m_light_dir_calculated)
    {
        // The light comes from the track's sun: the sun node's forward axis, reversed.
        const Track* track = currentTrack();
        irr::core::matrix4 rotation;
        if (track)
            rotation.setRotationDegrees(track->getSunRotation());
        irr::core::vector3df dir(0.0f, 0.0f, 1.0f);
        rotation.rotateVect(dir);
        m_light_direction[0] = -dir.X;
        m_light_direction[1] = -dir.Y;
        m_light_direction[2] = -dir.Z;
        // Only a real track fixes the direction for good.
        m_light_dir_calculated = track != nullptr;
    }
    setInt(services, "tex_layout", 1);
    setInt(services, "tex_detail0", 2);
    setInt(services, "tex_detail1", 3);
    setInt(services, "tex_detail2", 4);
    setInt(services, "tex_detail3", 5);
    if (m_with_lightmap)
        setInt(services, "tex_lightmap", 6);
    setFloats(services, "lightdir", m_light_direction, 3);
}

void WaterShaderProvider::setConstants(IMaterialRendererServices* services, int, float dt)
{
    // The first map scrolls along +x and +y, the second along +x and -y.
    m_dx_1[0] += dt * m_water_shader_speed_1;
    m_dx_1[1] += dt * m_water_shader_speed_1;
    m_dx_2[0] += dt * m_water_shader_speed_2;
    m_dx_2[1] -= dt * m_water_shader_speed_2;
    // Wrapping by a whole texture repeat keeps the offsets small without a visible jump: 0.98 plus
    // a step of 0.04 gives 1.02, then 0.02. One subtraction is enough as long as a step is no
    // longer than 1.
    if (m_dx_1[0] > 1.0f)
        m_dx_1[0] -= 1.0f;
    if (m_dx_1[1] > 1.0f)
        m_dx_1[1] -= 1.0f;
    if (m_dx_2[0] > 1.0f)
        m_dx_2[0] -= 1.0f;
    // This offset runs downwards, so it wraps at 0 instead: 0.01 minus 0.04 gives -0.03, then
    // 0.97.
    if (m_dx_2[1] < 0.0f)
        m_dx_2[1] += 1.0f;

    setInt(services, "DecalTex", 0);
    setInt(services, "BumpTex1", 1);
    setInt(services, "BumpTex2", 2);
    const float lightdir[3] = {-0.315f, 0.91f, -0.3f};
    setFloats(services, "lightdir", lightdir, 3);
    setFloats(services, "delta1", m_dx_1, 2);
    setFloats(services, "delta2", m_dx_2, 2);
    if (m_fog)
        setFog(services);
}

void GrassShaderProvider::setConstants(IMaterialRendererServices* services, int user_data, float dt)
{
    // An index seen for the first time starts at angle 0. The reference points into the map, so
    // the advance is stored there and shared by every provider drawn with the same index.
    float& angle = grass_shaders_times[user_data];
    angle += dt * m_speed;
    if (angle > TWO_PI)
        angle -= TWO_PI;

    setFloats(services, "angle", &angle, 1);
    setInt(services, "fog", m_fog ? 1 : 0);
    setInt(services, "tex", 0);
    setFloats(services, "amplitude", &m_amplitude, 1);
    if (m_fog)
        setFog(services);
}

void BubbleEffectProvider::setConstants(IMaterialRendererServices* services, int, float dt)
{
    setConstantsAt(services, dt, irr_driver->getDevice()->getTimer()->getRealTime());
}

void BubbleEffectProvider::setConstantsAt(IMaterialRendererServices* services, float dt, irr::u32 now)
{
    // A full fade from 0 to 1 takes about 3.3 seconds at 0.3 per second, and the clamp stops it
    // exactly at the end value.
    if (m_visible && m_transparency < 1.0f)
        m_transparency = std::min(1.0f, m_transparency + 0.3f * dt);
    else if (!m_visible && m_transparency > 0.0f)
        m_transparency = std::max(0.0f, m_transparency - 0.3f * dt);

    // The subtraction is unsigned, so the elapsed time stays right even if the millisecond timer
    // wraps past its 32-bit limit.
    const float time = (now - m_initial_time) / 1000.0f;
    setFloats(services, "time", &time, 1);
    setFloats(services, "transparency", &m_transparency, 1);
}
