// Material: reading an entry of a materials file, its texture, surface sound and particles, and
// turning it into the render state of an engine material.
#include "graphics/material.hpp"

#include "audio/sfx_base.hpp"
#include "audio/sfx_buffer.hpp"
#include "audio/sfx_manager.hpp"
#include "config/user_config.hpp"
#include "graphics/irr_driver.hpp"
#include "graphics/particle_kind_manager.hpp"
#include "graphics/shaders.hpp"
#include "graphics/texture_filtering.hpp"
#include "io/file_manager.hpp"
#include "io/xml_node.hpp"
#include "race/world.hpp"
#include "tracks/track.hpp"
#include "utils/log.hpp"
#include "utils/string_utils.hpp"

#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <stdexcept>

using namespace irr;
using video::E_MATERIAL_TYPE;

namespace
{
const Track* currentTrack()
{
    // Null whenever no world exists, so callers have to test the result.
    return World::m_world ? World::m_world->getTrack() : nullptr;
}

bool trackUsesFog()
{
    // False without a world or a track, so the water and grass branches of setMaterialProperties
    // can ask at any time.
    const Track* track = currentTrack();
    return track && track->isFogEnabled();
}

/** Reads a float given under either of two spellings; the second wins when both are present. */
void getEither(const XMLNode* node, const char* first, const char* second, float* value)
{
    node->get(first, value);
    node->get(second, value);
}
} // namespace

// ----------------------------------------------------------------------------
Material::Material(const XMLNode* node, int index, bool deprecated)
{
    // The slots must start out null: setMaterialProperties creates a provider only in a null slot,
    // and the destructor drops whatever is not null.
    m_shaders.fill(nullptr);
    node->get("name", &m_texname);
    // An exception leaving a constructor means the destructor does not run. That costs nothing
    // here, because no texture or provider is held yet.
    if (m_texname.empty())
        throw std::runtime_error("[Material] No texture name specified in file\n");
    init(index);

    // Either spelling sets the bit, 1 for U and 2 for V, so an entry that asks for both ends up
    // with 3. The variable goes back to false before each read so that an earlier hit is not
    // carried over to the next attribute.
    bool b = false;
    node->get("clampu", &b);
    if (b)
        m_clamp_tex |= 1;
    b = false;
    node->get("clampU", &b);
    if (b)
        m_clamp_tex |= 1;
    b = false;
    node->get("clampv", &b);
    if (b)
        m_clamp_tex |= 2;
    b = false;
    node->get("clampV", &b);
    if (b)
        m_clamp_tex |= 2;

    // The attribute names mislead: "transparency" switches on alpha testing (pixels are kept or
    // discarded), while "alpha" further down switches on real blending.
    node->get("transparency", &m_alpha_testing);
    node->get("lightmap", &m_lightmap);
    node->get("additive-lightmap", &m_additive_lightmap);

    // Has to be known before install() at the end of the constructor, which passes the choice on
    // when the texture is loaded.
    std::string s;
    node->get("adjust-image", &s);
    if (s == "premultiply")
        m_adjust_image = ADJ_PREMUL;
    else if (s == "divide")
        m_adjust_image = ADJ_DIV;
    else if (s == "none" || s.empty())
        m_adjust_image = ADJ_NONE;
    else
        Log::warn("material", "Incorrect adjust-image specification: '%s' - ignored.", s.c_str());

    node->get("alpha", &m_alpha_blending);
    node->get("light", &m_lighting);
    node->get("smooth-reflection", &m_smooth_reflection_shader);
    node->get("high-adhesion", &m_high_tire_adhesion);
    node->get("reset", &m_drive_reset);

    // Read after "reset", so it turns the drive reset on even if that attribute said no. The
    // "collision-reaction" read next may still replace the reaction, but not the flag: crash-reset
    // together with "push" gives PUSH_BACK with m_drive_reset true.
    bool crash_reset = false;
    node->get("crash-reset", &crash_reset);
    if (crash_reset)
    {
        m_collision_reaction = RESET;
        m_drive_reset = true;
    }

    // Cleared because the string may still hold the adjust-image word. An unknown word only warns
    // and keeps the reaction chosen so far.
    s.clear();
    node->get("collision-reaction", &s);
    if (s == "reset")
        m_collision_reaction = RESET;
    else if (s == "push")
        m_collision_reaction = PUSH_BACK;
    else if (s == "push-soccer")
        m_collision_reaction = PUSH_SOCCER_BALL;
    else if (!s.empty())
        Log::warn("Material", "Unknown collision reaction '%s'", s.c_str());

    node->get("below-surface", &m_below_surface);
    node->get("falling-effect", &m_falling_effect);
    // A falling surface implies a drive reset, whatever "reset" said.
    if (m_falling_effect)
        m_drive_reset = true;
    node->get("surface", &m_surface);
    node->get("ignore", &m_ignore);
    node->get("additive", &m_add);
    node->get("max-speed", &m_max_speed_fraction);
    node->get("slowdown-time", &m_slowdown_time);
    node->get("backface-culling", &m_backface_culling);
    node->get("disable-z-write", &m_disable_z_write);
    node->get("fog", &m_fog);
    node->get("mask", &m_mask);
    node->get("water-splash", &m_water_splash);
    node->get("jump", &m_is_jump_texture);

    // Particles are looked up only for surfaces that react to a collision. "crash-reset-particles"
    // is a fallback, read only when the first attribute gave nothing.
    if (m_collision_reaction != NORMAL)
    {
        node->get("collision-particles", &m_collision_particles);
        if (m_collision_particles.empty())
            node->get("crash-reset-particles", &m_collision_particles);
    }

    s.clear();
    node->get("graphical-effect", &s);
    if (s == "water")
    {
        // Water is no render effect of its own: it only switches the splash on, even if
        // "water-splash" was read as false above.
        m_graphical_effect = GE_NONE;
        m_water_splash = true;
    }
    else if (s == "bubble")
    {
        m_graphical_effect = GE_BUBBLE;
    }
    else if (s == "grass")
    {
        m_graphical_effect = GE_GRASS;
        // Set before the reads, so they hold when the entry gives no values. Both numbers reach
        // the shader when setMaterialProperties first creates the grass provider.
        m_grass_speed = 1.5f;
        m_grass_amplitude = 0.25f;
        node->get("grass-speed", &m_grass_speed);
        node->get("grass-amplitude", &m_grass_amplitude);
    }
    else if (s == "water_shader")
    {
        m_graphical_effect = GE_WATER_SHADER;
        // Given in hundredths: setMaterialProperties divides both speeds by 100 when it creates
        // the water provider, so 5 becomes 0.05.
        node->get("water-shader-speed-1", &m_water_shader_speed_1);
        node->get("water-shader-speed-2", &m_water_shader_speed_2);
    }
    else if (s == "normal_map")
    {
        m_graphical_effect = GE_NORMAL_MAP;
        node->get("normal-map", &m_normal_map_tex);
        // Optional. Whether this name is empty decides later which provider is used and whether
        // texture layer 2 is filled.
        node->get("normal-light-map", &m_normal_map_shader_lightmap);
    }
    else if (s == "spheremap")
    {
        m_graphical_effect = GE_SPHERE_MAP;
    }
    else if (s == "splatting")
    {
        m_graphical_effect = GE_SPLATTING;
        // Indices 0 to 3 are the detail textures and index 4 is the light map. Index i goes to
        // texture layer 2 + i, and a named light map selects the other splatting shader.
        node->get("splatting-texture-1", &m_splatting_textures[0]);
        node->get("splatting-texture-2", &m_splatting_textures[1]);
        node->get("splatting-texture-3", &m_splatting_textures[2]);
        node->get("splatting-texture-4", &m_splatting_textures[3]);
        node->get("splatting-lightmap", &m_splatting_textures[4]);
    }
    else if (s == "none" || s.empty())
    {
        m_graphical_effect = GE_NONE;
    }
    else
    {
        Log::warn("material", "Invalid graphical effect specification: '%s' - ignored.", s.c_str());
    }

    // These three are read after "graphical-effect" and override it.
    bool use_normal_map = false;
    node->get("use-normal-map", &use_normal_map);
    if (use_normal_map)
    {
        // Without the image the effect chosen above stays in force.
        if (node->get("normal-map", &m_normal_map_tex))
            m_graphical_effect = GE_NORMAL_MAP;
        else
            Log::warn("material", "Could not find normal map image in materials.xml");
        node->get("normal-light-map", &m_normal_map_shader_lightmap);
    }

    bool sphere_map = false;
    node->get("sphere", &sphere_map);
    if (sphere_map)
        m_graphical_effect = GE_SPHERE_MAP;

    // This only switches flags on, in addition to those read earlier, and "none" clears nothing.
    // With "alpha" on and "test" given here, both flags are set; setMaterialProperties then counts
    // two main modes, and blending, the later branch, decides the material type.
    if (node->get("compositing", &s))
    {
        if (s == "blend")
            m_alpha_blending = true;
        else if (s == "test")
            m_alpha_testing = true;
        else if (s == "additive")
            m_add = true;
        else if (s == "coverage")
            m_alpha_to_coverage = true;
        else if (s != "none")
            Log::warn("material", "Unknown compositing mode '%s'", s.c_str());
    }

    // The last of the three overrides, so it wins over a normal map or a sphere map requested in
    // the same entry.
    bool water_shader = false;
    node->get("water-shader", &water_shader);
    if (water_shader)
    {
        m_graphical_effect = GE_WATER_SHADER;
        node->get("water-shader-speed-1", &m_water_shader_speed_1);
        node->get("water-shader-speed-2", &m_water_shader_speed_2);
    }

    // The children are read before install() shortens m_texname, so their warnings show the
    // texture name as the entry spells it.
    for (unsigned int i = 0; i < node->getNumNodes(); i++)
    {
        const XMLNode* child = node->getNode(i);
        if (child->getName() == "sfx")
        {
            initCustomSFX(child);
        }
        else if (child->getName() == "particles")
        {
            initParticlesEffect(child);
        }
        else if (child->getName() == "zipper")
        {
            // The element's presence alone makes the surface a zipper. The figures set first stand
            // for whatever the reads after them do not find.
            m_zipper = true;
            m_zipper_duration = 3.5f;
            m_zipper_fade_out_time = 3.0f;
            m_zipper_max_speed_increase = 15.0f;
            m_zipper_speed_gain = 4.5f;
            m_zipper_engine_force = 250.0f;
            child->get("duration", &m_zipper_duration);
            child->get("fade-out-time", &m_zipper_fade_out_time);
            child->get("max-speed-increase", &m_zipper_max_speed_increase);
            child->get("speed-gain", &m_zipper_speed_gain);
            child->get("sengine-force", &m_zipper_engine_force);
        }
        else
        {
            Log::warn("material", "Unknown node type '%s' for texture '%s' - ignored.", child->getName().c_str(),
                      m_texname.c_str());
        }
    }

    m_deprecated = deprecated;
    // Has to come last: it uses m_adjust_image and m_mask, which are read from the entry above.
    install(false, true);
}

// ----------------------------------------------------------------------------
Material::Material(const std::string& fname, int index, bool is_full_path, bool complain_if_not_found)
{
    m_shaders.fill(nullptr);
    // No attributes are read here, so apart from the name, the index and the texture everything
    // keeps its initial member value.
    m_texname = fname;
    init(index);
    install(is_full_path, complain_if_not_found);
}

// ----------------------------------------------------------------------------
void Material::init(unsigned int index)
{
    m_index = index;
}

// ----------------------------------------------------------------------------
void Material::install(bool is_full_path, bool complain_if_not_found)
{
    // A full path is taken as it stands; otherwise the file manager searches for the name, and an
    // empty result counts as not found.
    const std::string full_path = is_full_path ? m_texname : file_manager->getTextureFile(m_texname);
    if (complain_if_not_found && full_path.empty())
    {
        Log::error("material", "Cannot find texture '%s'.", m_texname.c_str());
        m_texture = nullptr;
        return;
    }

    // An empty path (not found, no complaint wanted) loads nothing; asking the engine would only
    // log its own message.
    if (!full_path.empty())
        m_texture = irr_driver->getTexture(full_path, m_adjust_image == ADJ_PREMUL, m_adjust_image == ADJ_DIV,
                                           complain_if_not_found);
    // Without a texture the name keeps its path and no reference is taken, which is why the
    // destructor tests the pointer first.
    if (!m_texture)
        return;

    // Shortened only now, because the search above needs the name as it was given.
    m_texname = StringUtils::getBasename(m_texname);

    if (!m_mask.empty())
    {
        // If the search finds nothing, the mask name itself is tried as a path.
        std::string mask_path = file_manager->getTextureFile(m_mask);
        video::ITexture* masked = irr_driver->applyMask(m_texture, mask_path.empty() ? m_mask : mask_path);
        if (masked)
        {
            // The unmasked texture has to be given up before the pointer is overwritten, as the
            // pointer is the only handle on it here. When masking fails, the plain texture stays
            // in use.
            irr_driver->removeTexture(m_texture);
            m_texture = masked;
        }
        else
        {
            Log::warn("material", "Applying mask failed for '%s'!", m_texname.c_str());
        }
    }
    // Taken last, so that the one reference this material owns is on the final texture, masked or
    // not. The destructor gives it back.
    m_texture->grab();
}

// ----------------------------------------------------------------------------
Material::~Material()
{
    if (m_texture)
    {
        // Only the driver's texture cache is left after the drop: nobody else uses the texture.
        // The count is read before: a drop of the last reference frees the texture.
        const bool only_driver_left = m_texture->getReferenceCount() == 2;
        // At a count of 2 the holders are this material and the cache, so the texture can leave
        // the cache too. At 3 somebody else still uses it, and only our own reference goes.
        m_texture->drop();
        if (only_driver_left && irr_driver)
            irr_driver->removeTexture(m_texture);
    }
    // The providers were made with new in setMaterialProperties, so that first reference belongs
    // to the material. The engine's shader renderers hold references of their own, so a provider
    // still in use there outlives this drop.
    for (video::IShaderConstantSetCallBack* callback : m_shaders)
    {
        if (callback)
            callback->drop();
    }
    // One provider for each mesh buffer with the bubble effect, owned in the same way as the slots
    // above.
    for (auto& entry : m_bubble_provider)
        entry.second->drop();

    if (!m_sfx_name.empty() && m_sfx_name == m_texname && sfx_manager)
        sfx_manager->deleteSFXMapping(m_sfx_name);
}

// ----------------------------------------------------------------------------
void Material::initCustomSFX(const XMLNode* sfx)
{
    std::string filename;
    sfx->get("filename", &filename);
    if (filename.empty())
    {
        Log::warn("material", "Sfx node has no 'filename' attribute, sound effect will be ignored.");
        return;
    }

    // The name without its extension is the key under which the sound manager is asked for the
    // sound.
    m_sfx_name = StringUtils::removeExtension(filename);
    getEither(sfx, "min-speed", "min_speed", &m_sfx_min_speed);
    getEither(sfx, "max-speed", "max_speed", &m_sfx_max_speed);
    getEither(sfx, "min-pitch", "min_pitch", &m_sfx_min_pitch);
    getEither(sfx, "max-pitch", "max_pitch", &m_sfx_max_pitch);

    if (m_sfx_max_speed == m_sfx_min_speed)
    {
        // No range to spread the pitch over: the sound plays at its maximum pitch.
        Log::warn("material", "Sfx '%s' of texture '%s' has equal minimum and maximum speed; it plays at its "
                              "maximum pitch.",
                  filename.c_str(), m_texname.c_str());
        m_sfx_pitch_per_speed = 0.0f;
    }
    else
    {
        // The slope of a straight line from minimum to maximum pitch. Speeds 5 to 25 with pitches
        // 0.5 to 1.5 give 1.0 / 20 = 0.05 per unit of speed.
        m_sfx_pitch_per_speed = (m_sfx_max_pitch - m_sfx_min_pitch) / (m_sfx_max_speed - m_sfx_min_speed);
    }

    // A sound that is already known is shared, so several materials can name the same file and it
    // is loaded once. Without a sound manager only the settings are kept.
    if (sfx_manager && !sfx_manager->soundExist(m_sfx_name))
    {
        SFXBuffer* buffer = sfx_manager->loadSingleSfx(sfx, file_manager->getModelFile(filename), true);
        if (buffer)
            buffer->setPositional(true);
    }
}

// ----------------------------------------------------------------------------
void Material::initParticlesEffect(const XMLNode* node)
{
    std::string base;
    node->get("base", &base);
    if (base.empty())
    {
        Log::warn("Material::initParticlesEffect", "Invalid particle settings for material '%s'\n",
                  m_texname.c_str());
        return;
    }

    ParticleKind* kind = nullptr;
    try
    {
        // The two kinds of failure differ: a null result is warned about and still goes into the
        // slots below, while an exception leaves the slots untouched. Readers of
        // m_particles_effects must therefore expect null.
        kind = ParticleKindManager::get()->getParticles(base);
        if (!kind)
            Log::warn("Material::initParticlesEffect", "Error loading particles '%s' for material '%s'\n",
                      base.c_str(), m_texname.c_str());
    }
    catch (std::runtime_error&)
    {
        Log::warn("Material::initParticlesEffect", "Cannot find particles '%s' for material '%s'\n", base.c_str(),
                  m_texname.c_str());
        return;
    }

    std::vector<std::string> conditions;
    node->get("condition", &conditions);
    if (conditions.empty())
    {
        Log::warn("material",
                  "initParticlesEffect: Particles '%s' for material '%s' are declared but not used "
                  "(no emission condition set).",
                  base.c_str(), m_texname.c_str());
    }

    // One element can fill both slots with the same kind. A later element with the same condition
    // replaces the earlier one, and an unknown condition is skipped without affecting the rest.
    for (const std::string& condition : conditions)
    {
        ParticleConditions slot;
        if (condition == "skid")
            slot = EMIT_ON_SKID;
        else if (condition == "drive")
            slot = EMIT_ON_DRIVE;
        else
        {
            Log::warn("material", "initParticlesEffect: Unknown condition '%s' for material '%s'",
                      condition.c_str(), m_texname.c_str());
            continue;
        }
        m_particles_effects[slot] = kind;
        m_particles_files[slot] = base;
    }
}

// ----------------------------------------------------------------------------
float Material::getSFXPitch(float speed) const
{
    // Driving backwards sounds like driving forwards. Only the upper end is clamped; below the
    // minimum speed the line simply continues. With speeds 5 to 25 and pitches 0.5 to 1.5, speed
    // 15 gives 10 * 0.05 + 0.5 = 1.0, and speed 30 gives 1.5.
    speed = std::fabs(speed);
    if (speed > m_sfx_max_speed || m_sfx_max_speed == m_sfx_min_speed)
        return m_sfx_max_pitch;
    return (speed - m_sfx_min_speed) * m_sfx_pitch_per_speed + m_sfx_min_pitch;
}

// ----------------------------------------------------------------------------
void Material::setSFXSpeed(SFXBase* sfx, float speed, bool should_be_paused) const
{
    // The sound must not be null. Below the minimum speed, or when the caller wants silence, a
    // playing sound is paused and a paused one is left alone; once neither holds, a paused sound
    // resumes and gets its new pitch in the same call.
    speed = std::fabs(speed);
    const SFXBase::SFXStatus status = sfx->getStatus();
    if (status == SFXBase::SFX_PAUSED)
    {
        if (speed < m_sfx_min_speed || should_be_paused)
            return;
        sfx->resume();
    }
    else if (status == SFXBase::SFX_PLAYING && (speed < m_sfx_min_speed || should_be_paused))
    {
        sfx->pause();
        return;
    }
    // Also reached by a sound that is neither playing nor paused: its pitch is set, but this
    // method does not start it.
    sfx->speed(getSFXPitch(speed));
}

// ----------------------------------------------------------------------------
void Material::adjustForFog(scene::ISceneNode* parent, video::SMaterial* m, bool use_fog) const
{
    // Both sides must agree: a material with fog turned off stays clear even on a foggy track.
    const bool fog = m_fog && use_fog;
    m->FogEnable = fog;
    // The node flag applies to all materials of the node, not just to m, so the other mesh buffers
    // of that node follow this one.
    if (parent)
        parent->setMaterialFlag(video::EMF_FOG_ENABLE, fog);
}

// ----------------------------------------------------------------------------
BubbleEffectProvider* Material::getBubbleCallback(scene::IMeshBuffer* mb) const
{
    // Found by the buffer's address, so it must be the same buffer object that was given to
    // setMaterialProperties.
    auto it = m_bubble_provider.find(mb);
    return it == m_bubble_provider.end() ? nullptr : it->second;
}

void Material::onMadeVisible(scene::IMeshBuffer* who)
{
    // LODNode::notifyMaterials calls this and the two hooks below for the mesh buffers of a
    // single-level node. A buffer without a bubble provider is passed over, so callers need not
    // know the effect.
    if (BubbleEffectProvider* bubble = getBubbleCallback(who))
        bubble->onMadeVisible();
}

void Material::onHidden(scene::IMeshBuffer* who)
{
    if (BubbleEffectProvider* bubble = getBubbleCallback(who))
        bubble->onHidden();
}

void Material::isInitiallyHidden(scene::IMeshBuffer* who)
{
    if (BubbleEffectProvider* bubble = getBubbleCallback(who))
        bubble->isInitiallyHidden();
}

// ----------------------------------------------------------------------------
E_MATERIAL_TYPE Material::registerShader(const std::string& program, video::IShaderConstantSetCallBack* callback,
                                         E_MATERIAL_TYPE base, int user_data)
{
    // The callback and the user data are part of the key, because the engine ties both to the
    // material type it creates. The same program with another callback therefore gets a type of
    // its own.
    const auto key = std::make_tuple(program, callback, int(base), user_data);
    auto it = m_registered_shaders.find(key);
    if (it != m_registered_shaders.end())
        return it->second;

    video::IGPUProgrammingServices* gpu = irr_driver->getVideoDriver()->getGPUProgrammingServices();
    const std::string vert = file_manager->getShaderDir() + program + ".vert";
    const std::string frag = file_manager->getShaderDir() + program + ".frag";
    // The engine builds a program from whichever half it finds; with the other half missing the
    // effect would silently draw wrong, so both must exist.
    io::IFileSystem* fs = irr_driver->getDevice()->getFileSystem();
    const bool both = fs->existFile(vert.c_str()) && fs->existFile(frag.c_str());
    // A missing GPU interface or shader file gives the same -1 the engine returns for a failed
    // build, so one test below covers all cases.
    const s32 type = gpu && both ? gpu->addHighLevelShaderMaterialFromFiles(vert.c_str(), "main", video::EVST_VS_2_0,
                                                                            frag.c_str(), "main", video::EPST_PS_2_0,
                                                                            callback, base, user_data)
                                 : -1;
    E_MATERIAL_TYPE result = base;
    if (type < 0)
        Log::warn("material", "Shader '%s' could not be built for texture '%s'; using the fixed pipeline.",
                  program.c_str(), m_texname.c_str());
    else
        result = E_MATERIAL_TYPE(type);
    // The fallback is remembered as well, so a program that failed is not built again and warns
    // once for each key.
    m_registered_shaders[key] = result;
    return result;
}

// ----------------------------------------------------------------------------
video::ITexture* Material::loadLayerTexture(const std::string& name) const
{
    // If the search finds nothing, the bare name is tried, and the driver is told to complain when
    // that fails too.
    const std::string path = file_manager->getTextureFile(name);
    return irr_driver->getTexture(path.empty() ? name : path, false, false, true);
}

// ----------------------------------------------------------------------------
void Material::setMaterialProperties(video::SMaterial* m, scene::IMeshBuffer* mb)
{
    // The word counts anywhere in the path, a folder name included, just like the flag given to
    // the constructor. Either way there is only a warning, and the properties are set as usual.
    video::ITexture* first = m->getTexture(0);
    if (m_deprecated ||
        (first && std::string(first->getName().getPath().c_str()).find("deprecated") != std::string::npos))
    {
        Log::warn("material", "Track uses deprecated texture '%s'\n", m_texname.c_str());
    }

    // Shaders are used when the player allows them and the driver runs GLSL with textures of any
    // size: the same test as for splatting.
    const bool shaders = irr_driver && irr_driver->supportsSplatting();
    // Counts the main modes requested. The branches below write the same MaterialType, so their
    // order matters: the last one that applies decides. Blending plus additive, for example, ends
    // up additive with a count of 2, which triggers the message further down.
    int modes = 0;

    if (m_alpha_testing)
    {
        m->MaterialType = video::EMT_TRANSPARENT_ALPHA_CHANNEL_REF;
        modes++;
    }

    if (m_alpha_to_coverage)
    {
        // The same cut-out type as alpha testing, so without the driver feature or with effects
        // turned off the surface still has its holes, only with harder edges.
        m->MaterialType = video::EMT_TRANSPARENT_ALPHA_CHANNEL_REF;
        if (UserConfigParams::m_graphical_effects &&
            irr_driver->getVideoDriver()->queryFeature(video::EVDF_ALPHA_TO_COVERAGE))
        {
            m->AntiAliasing = video::EAAM_ALPHA_TO_COVERAGE | video::EAAM_QUALITY;
        }
        modes++;
    }

    if (m_alpha_blending)
    {
        m->MaterialType = video::EMT_ONETEXTURE_BLEND;
        // Alpha is the texture's alpha times the vertex alpha. At 0.25 the result is a quarter of
        // the surface colour plus three quarters of what lies behind it.
        m->MaterialTypeParam =
            video::pack_textureBlendFunc(video::EBF_SRC_ALPHA, video::EBF_ONE_MINUS_SRC_ALPHA,
                                         video::EMFN_MODULATE_1X, video::EAS_TEXTURE | video::EAS_VERTEX_COLOR);
        modes++;
    }

    if (m_smooth_reflection_shader)
    {
        if (shaders)
        {
            if (!m_shaders[SHADER_SPHERE_MAP])
                m_shaders[SHADER_SPHERE_MAP] = new SphereMapProvider();
            // Layered on whichever mode was set before, so it is not counted as a main mode.
            m->MaterialType = registerShader("spheremap", m_shaders[SHADER_SPHERE_MAP], video::EMT_SOLID_2_LAYER, 0);
        }
        else
        {
            // Blending was already counted above, so the combination sets a blend operation
            // instead of counting a second main mode.
            m->MaterialType = video::EMT_SPHERE_MAP;
            if (m_alpha_blending)
                m->BlendOperation = video::EBO_ADD;
            else
                modes++;
        }
    }

    if (m_graphical_effect == GE_SPHERE_MAP)
    {
        // Uses the engine's fixed sphere map even where shaders run. If smooth reflection is
        // requested too, this later branch replaces its shader type.
        m->MaterialType = video::EMT_SPHERE_MAP;
        if (m_alpha_blending)
            m->BlendOperation = video::EBO_ADD;
        else
            modes++;
    }

    if (m_lightmap)
    {
        // Provisional: unless a later branch replaces it, the check after splatting turns it into
        // the lit variant.
        m->MaterialType = video::EMT_LIGHTMAP;
        modes++;
    }

    if (m_additive_lightmap)
    {
        m->MaterialType = video::EMT_LIGHTMAP_ADD;
        modes++;
    }

    if (m_add)
    {
        m->MaterialType = video::EMT_ONETEXTURE_BLEND;
        // The background keeps its full weight and the surface is added to it. At alpha 0.25 a
        // quarter of the surface colour goes on top, so the result can only get brighter.
        m->MaterialTypeParam =
            video::pack_textureBlendFunc(video::EBF_SRC_ALPHA, video::EBF_ONE, video::EMFN_MODULATE_1X,
                                         video::EAS_TEXTURE | video::EAS_VERTEX_COLOR);
        modes++;
    }

    if (m_graphical_effect == GE_NORMAL_MAP)
    {
        if (shaders)
        {
            m->setTexture(1, loadLayerTexture(m_normal_map_tex));
            video::IShaderConstantSetCallBack* callback = nullptr;
            if (m_normal_map_shader_lightmap.empty())
            {
                // Created once and reused for further mesh buffers, so registerShader finds the
                // same key again instead of building another program.
                if (!m_shaders[SHADER_NORMAL_MAP])
                    m_shaders[SHADER_NORMAL_MAP] = new NormalMapProvider(false);
                callback = m_shaders[SHADER_NORMAL_MAP];
            }
            else
            {
                m->setTexture(2, loadLayerTexture(m_normal_map_shader_lightmap));
                if (!m_shaders[SHADER_NORMAL_MAP_WITH_LIGHTMAP])
                    m_shaders[SHADER_NORMAL_MAP_WITH_LIGHTMAP] = new NormalMapProvider(true);
                callback = m_shaders[SHADER_NORMAL_MAP_WITH_LIGHTMAP];
            }
            // Both variants use the same program; the different callbacks keep their registrations
            // apart.
            m->MaterialType = registerShader("normalmap", callback, video::EMT_SOLID_2_LAYER, 0);
            m->Lighting = false;
            // Not final: m_disable_z_write below can turn depth writing off again.
            m->ZWriteEnable = true;
            modes++;
        }
        else
        {
            // Without shaders the second layer is emptied, and the material type stays as the
            // branches above left it.
            m->setTexture(1, nullptr);
        }
    }

    if (m_graphical_effect == GE_SPLATTING)
    {
        if (irr_driver->supportsSplatting())
        {
            // Layers 2 to 5 hold the detail textures, layer 6 the light map; an unnamed layer
            // repeats the texture of the layer before it.
            m->setTexture(2, loadLayerTexture(m_splatting_textures[0]));
            // Must run upwards, as an empty name copies the layer just filled. With only textures
            // 1 and 2 named, layer 2 holds the first, and layers 3 to 6 all hold the second.
            for (int i = 1; i < 5; i++)
            {
                if (m_splatting_textures[i].empty())
                    m->setTexture(2 + i, m->getTexture(1 + i));
                else
                    m->setTexture(2 + i, loadLayerTexture(m_splatting_textures[i]));
            }
            const bool with_lightmap = !m_splatting_textures[4].empty();
            const ShaderSlot slot = with_lightmap ? SHADER_SPLATTING_LIGHTMAP : SHADER_SPLATTING;
            if (!m_shaders[slot])
                m_shaders[slot] = new SplattingProvider(with_lightmap);
            m->MaterialType = registerShader(with_lightmap ? "splatting_lightmap" : "splatting", m_shaders[slot],
                                             video::EMT_SOLID, 0);
        }
        else
        {
            // Plain solid, which also discards a blending or light map type set further up.
            m->MaterialType = video::EMT_SOLID;
        }
    }

    // Tests the type rather than m_lightmap, so a light map replaced by a later branch is left
    // alone. White material colours keep the lighting from tinting the surface.
    if (m->MaterialType == video::EMT_LIGHTMAP)
    {
        m->MaterialType = video::EMT_LIGHTMAP_LIGHTING;
        m->AmbientColor = m->DiffuseColor = m->EmissiveColor = m->SpecularColor = video::SColor(255, 255, 255, 255);
    }

    if (m_graphical_effect == GE_BUBBLE && mb && shaders)
    {
        // Each buffer needs its own provider because visibility is reported buffer by buffer. An
        // existing one is reused, so setting the properties again does not restart the effect with
        // a new start time.
        BubbleEffectProvider* bubble = getBubbleCallback(mb);
        if (!bubble)
        {
            bubble = new BubbleEffectProvider(irr_driver->getDevice()->getTimer()->getRealTime());
            m_bubble_provider[mb] = bubble;
        }
        m->MaterialType =
            registerShader("bubble", bubble,
                           m_alpha_blending ? video::EMT_TRANSPARENT_ALPHA_CHANNEL : video::EMT_SOLID, 0);
        if (!m_alpha_blending)
            modes++;
    }

    if (m_graphical_effect == GE_WATER_SHADER)
    {
        if (shaders)
        {
            if (!m_shaders[SHADER_WATER])
                m_shaders[SHADER_WATER] =
                    new WaterShaderProvider(m_water_shader_speed_1 / 100.0f, m_water_shader_speed_2 / 100.0f);
            m->setTexture(1, loadLayerTexture("waternormals.jpg"));
            m->setTexture(2, loadLayerTexture("waternormals2.jpg"));
            const bool fog = trackUsesFog();
            auto* water = static_cast<WaterShaderProvider*>(m_shaders[SHADER_WATER]);
            // Set on every call because the provider outlives a single call while the fog answer
            // may change. The answer also selects the program, and each program is registered
            // under its own key.
            water->enableFog(fog);
            m->MaterialType =
                registerShader(fog ? "water_fog" : "water", water, video::EMT_TRANSPARENT_ALPHA_CHANNEL, 0);
        }
        modes++;
    }

    if (m_graphical_effect == GE_GRASS && shaders)
    {
        if (!m_shaders[SHADER_GRASS])
            m_shaders[SHADER_GRASS] = new GrassShaderProvider(m_grass_amplitude, m_grass_speed);
        auto* grass = static_cast<GrassShaderProvider*>(m_shaders[SHADER_GRASS]);
        grass->enableFog(trackUsesFog());
        // All grass of this material shares one provider, so the index travels as user data to
        // tell the provider which entry of the time table to use. As part of the key, a new index
        // also gives a new material type.
        const int index = grass_shaders_times_index;
        // A random start phase within one full turn, so that separate patches do not sway in step.
        // A remainder of 250 gives 0.5 * 6.283 = 3.14, half a turn; the largest, 499, stays just
        // below a full one.
        grass_shaders_times[index] = (std::rand() % 500) / 500.0f * 6.283185307179586f;
        m->MaterialType = registerShader("grass", grass, video::EMT_TRANSPARENT_ALPHA_CHANNEL, index);
        grass_shaders_times_index++;
    }

    // Only a message: the material keeps the type set by the last branch that applied.
    if (modes > 1)
    {
        std::fprintf(stderr, "[Material::setMaterialProperties] More than one main mode set for %s\n",
                     m_texname.c_str());
    }

    // Has to follow the normal map branch, which turns depth writing on.
    if (m_disable_z_write)
        m->ZWriteEnable = false;

    // The engine's lighting flag is not touched here; white colours merely keep the material from
    // adding a tint of its own.
    if (!m_lighting)
        m->AmbientColor = m->DiffuseColor = m->EmissiveColor = m->SpecularColor = video::SColor(255, 255, 255, 255);

    TextureFiltering::applyPlayerFiltering(m);

    // Applied to every layer, so detail textures and light maps are clamped along with the main
    // texture. A value of 3 passes both tests and clamps both directions.
    if (m_clamp_tex & 1)
    {
        for (u32 i = 0; i < video::MATERIAL_MAX_TEXTURES; i++)
            m->TextureLayer[i].TextureWrapU = video::ETC_CLAMP_TO_EDGE;
    }
    if (m_clamp_tex & 2)
    {
        for (u32 i = 0; i < video::MATERIAL_MAX_TEXTURES; i++)
            m->TextureLayer[i].TextureWrapV = video::ETC_CLAMP_TO_EDGE;
    }

    // Culling is only ever turned off here; otherwise the value already in the engine material
    // stays.
    if (!m_backface_culling)
        m->BackfaceCulling = false;

    // Lets the vertex colours stand in for the diffuse and ambient colours, so colours painted on
    // the mesh show under engine lighting.
    m->ColorMaterial = video::ECM_DIFFUSE_AND_AMBIENT;
}
