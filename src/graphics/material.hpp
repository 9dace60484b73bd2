// Material: what the game knows about one texture, read from an entry of a "materials.xml" file.
#pragma once

#include "utils/no_copy.hpp"

#include <irrlicht.h>

#include <array>
#include <map>
#include <string>
#include <tuple>

class BubbleEffectProvider;
class ParticleKind;
class SFXBase;
class XMLNode;

/** The surface of one texture: how meshes that use it are drawn (blending, lighting, culling,
 *  clamping, one GPU effect) and what it means for driving (reactions, slowdown, zipper, reset,
 *  sound and particles). The material manager creates and owns every material. */
class Material : public NoCopy
{
public:
    enum GraphicalEffect
    {
        GE_NONE = 0,
        /** Fades in when its level-of-detail level comes into view. */
        GE_BUBBLE = 1,
        /** Waves in the wind. */
        GE_GRASS = 2,
        GE_WATER_SHADER = 3,
        GE_SPHERE_MAP = 4,
        GE_SPLATTING = 5,
        GE_NORMAL_MAP = 6
    };

    enum ParticleConditions
    {
        EMIT_ON_DRIVE = 0,
        EMIT_ON_SKID = 1,
        EMIT_KINDS_COUNT = 2
    };

    enum CollisionReaction
    {
        NORMAL = 0,
        RESET = 1,
        PUSH_BACK = 2,
        PUSH_SOCCER_BALL = 3
    };

    enum AdjustImage
    {
        ADJ_NONE = 0,
        ADJ_PREMUL = 1,
        ADJ_DIV = 2
    };

    /** The slots of the shader callbacks a material may own. */
    enum ShaderSlot
    {
        SHADER_NORMAL_MAP = 0,
        SHADER_NORMAL_MAP_WITH_LIGHTMAP,
        SHADER_SPLATTING,
        SHADER_WATER,
        SHADER_SPHERE_MAP,
        SHADER_SPLATTING_LIGHTMAP,
        SHADER_GRASS,
        SHADER_COUNT
    };

    /** Reads one entry of a materials file and loads its texture (complaining when it is missing).
     *  @throws std::runtime_error when the entry has no "name". */
    Material(const XMLNode* node, int index, bool deprecated);
    /** A material with every default for a texture without entry; loads the texture. */
    Material(const std::string& fname, int index, bool is_full_path = false, bool complain_if_not_found = true);
    ~Material();

    /** Loads the texture from the texture search path (or from the name itself as a full path),
     *  applies the mask and keeps one reference to the result. */
    void install(bool is_full_path = false, bool complain_if_not_found = true);
    /** Reads an "sfx" child: the surface sound. */
    void initCustomSFX(const XMLNode* sfx);
    /** Reads a "particles" child: particles emitted while driving or skidding. */
    void initParticlesEffect(const XMLNode* node);

    /** Plays, pauses and pitches the surface sound for a kart driving at `speed`. */
    void setSFXSpeed(SFXBase* sfx, float speed, bool should_be_paused) const;
    /** The pitch of the surface sound at an absolute speed. */
    float getSFXPitch(float speed) const;
    /** Turns the fog flag of an engine material (and of every material of the node) on when the
     *  material may be fogged and fog is wanted. */
    void adjustForFog(irr::scene::ISceneNode* parent, irr::video::SMaterial* m, bool use_fog) const;

    /** Bubble visibility hooks, called by the level-of-detail node for its mesh buffers. */
    void onMadeVisible(irr::scene::IMeshBuffer* who);
    void onHidden(irr::scene::IMeshBuffer* who);
    void isInitiallyHidden(irr::scene::IMeshBuffer* who);

    /** Turns this material into the render state of an engine material; `mb` is the mesh buffer
     *  that uses it, or null for effects that have no buffer. */
    void setMaterialProperties(irr::video::SMaterial* m, irr::scene::IMeshBuffer* mb);

    // ---- read access ----
    irr::video::ITexture* getTexture() const { return m_texture; }
    unsigned int getIndex() const { return m_index; }
    const std::string& getTexFname() const { return m_texname; }
    const std::string& getSFXName() const { return m_sfx_name; }
    int getGraphicalEffect() const { return m_graphical_effect; }
    bool isBelowSurface() const { return m_below_surface; }
    bool hasWaterSplash() const { return m_water_splash; }
    bool hasFallingEffect() const { return m_falling_effect; }
    bool isSurface() const { return m_surface; }
    bool isZipper() const { return m_zipper; }
    bool isDriveReset() const { return m_drive_reset; }
    bool isJumpTexture() const { return m_is_jump_texture; }
    CollisionReaction getCollisionReaction() const { return m_collision_reaction; }
    const std::string& getCrashResetParticles() const { return m_collision_particles; }
    bool isIgnore() const { return m_ignore; }
    bool isAdditive() const { return m_add; }
    bool isFogEnabled() const { return m_fog; }
    bool isTransparent() const { return m_alpha_testing || m_alpha_blending || m_add; }
    bool isAlphaTesting() const { return m_alpha_testing; }
    bool isAlphaBlending() const { return m_alpha_blending; }
    bool isAlphaToCoverage() const { return m_alpha_to_coverage; }
    bool isLighting() const { return m_lighting; }
    bool isSmoothReflection() const { return m_smooth_reflection_shader; }
    bool isBackfaceCulling() const { return m_backface_culling; }
    bool isDisableZWrite() const { return m_disable_z_write; }
    bool isLightmap() const { return m_lightmap; }
    bool isAdditiveLightmap() const { return m_additive_lightmap; }
    bool highTireAdhesion() const { return m_high_tire_adhesion; }
    int getAdjustImage() const { return m_adjust_image; }
    /** Bit 0: clamp U; bit 1: clamp V. */
    int getClamp() const { return m_clamp_tex; }
    float getSlowDownTime() const { return m_slowdown_time; }
    float getMaxSpeedFraction() const { return m_max_speed_fraction; }
    /** The zipper values; a negative value means the kart uses its own. */
    float getZipperMaxSpeedIncrease() const { return m_zipper_max_speed_increase; }
    float getZipperDuration() const { return m_zipper_duration; }
    float getZipperSpeedGain() const { return m_zipper_speed_gain; }
    float getZipperFadeOutTime() const { return m_zipper_fade_out_time; }
    float getZipperEngineForce() const { return m_zipper_engine_force; }
    float getWaterSpeed1() const { return m_water_shader_speed_1; }
    float getWaterSpeed2() const { return m_water_shader_speed_2; }
    float getGrassSpeed() const { return m_grass_speed; }
    float getGrassAmplitude() const { return m_grass_amplitude; }
    const std::string& getNormalMap() const { return m_normal_map_tex; }
    const std::string& getNormalLightMap() const { return m_normal_map_shader_lightmap; }
    const std::string& getMask() const { return m_mask; }
    /** Splatting texture 1 to 4 (index 0 to 3) and, at index 4, the splatting light map. */
    const std::string& getSplattingTexture(int i) const { return m_splatting_textures[i]; }
    float getSFXMinSpeed() const { return m_sfx_min_speed; }
    float getSFXMaxSpeed() const { return m_sfx_max_speed; }
    float getSFXMinPitch() const { return m_sfx_min_pitch; }
    float getSFXMaxPitch() const { return m_sfx_max_pitch; }
    bool isDeprecated() const { return m_deprecated; }
    /** The particle kind emitted under a condition, or null. */
    ParticleKind* getParticlesWhen(ParticleConditions cond) const { return m_particles_effects[cond]; }
    /** The particle file named for a condition (empty when none). */
    const std::string& getParticlesFileWhen(ParticleConditions cond) const { return m_particles_files[cond]; }
    /** The shader callback of a slot, or null when none was made yet. */
    irr::video::IShaderConstantSetCallBack* getShaderCallback(ShaderSlot slot) const { return m_shaders[slot]; }
    /** The bubble callback of a mesh buffer, or null. */
    BubbleEffectProvider* getBubbleCallback(irr::scene::IMeshBuffer* mb) const;

private:
    void init(unsigned int index);
    /** Registers a shader program for this material once per callback, base type and user data
     *  and returns the engine material type; the base type when the program does not build. */
    irr::video::E_MATERIAL_TYPE registerShader(const std::string& program,
                                               irr::video::IShaderConstantSetCallBack* callback,
                                               irr::video::E_MATERIAL_TYPE base, int user_data);
    irr::video::ITexture* loadLayerTexture(const std::string& name) const;

    irr::video::ITexture* m_texture = nullptr;
    unsigned int m_index = 0;
    std::string m_texname;
    std::string m_sfx_name;
    int m_graphical_effect = GE_NONE;
    bool m_below_surface = false;
    bool m_water_splash = false;
    bool m_falling_effect = false;
    bool m_surface = false;
    bool m_zipper = false;
    bool m_drive_reset = false;
    bool m_is_jump_texture = false;
    float m_water_shader_speed_1 = 6.6667f;
    float m_water_shader_speed_2 = 4.0f;
    CollisionReaction m_collision_reaction = NORMAL;
    std::string m_collision_particles;
    float m_grass_speed = 0.0f;
    float m_grass_amplitude = 0.0f;
    bool m_ignore = false;
    bool m_add = false;
    bool m_fog = true;
    std::array<ParticleKind*, EMIT_KINDS_COUNT> m_particles_effects{};
    /** The particle file names of the "particles" children, by condition. */
    std::array<std::string, EMIT_KINDS_COUNT> m_particles_files;
    std::string m_normal_map_tex;
    std::string m_normal_map_shader_lightmap;
    int m_clamp_tex = 0;
    bool m_lighting = true;
    bool m_smooth_reflection_shader = false;
    bool m_alpha_testing = false;
    bool m_alpha_blending = false;
    bool m_alpha_to_coverage = false;
    bool m_backface_culling = true;
    bool m_disable_z_write = false;
    int m_adjust_image = ADJ_NONE;
    bool m_lightmap = false;
    bool m_additive_lightmap = false;
    bool m_high_tire_adhesion = false;
    float m_slowdown_time = 1.0f;
    float m_max_speed_fraction = 1.0f;
    float m_sfx_min_speed = 0.0f;
    float m_sfx_max_speed = 30.0f;
    float m_sfx_min_pitch = 1.0f;
    float m_sfx_max_pitch = 1.0f;
    float m_sfx_pitch_per_speed = 0.0f;
    float m_zipper_max_speed_increase = -1.0f;
    float m_zipper_duration = -1.0f;
    float m_zipper_speed_gain = -1.0f;
    float m_zipper_fade_out_time = -1.0f;
    float m_zipper_engine_force = -1.0f;
    std::string m_mask;
    /** Splatting textures 1 to 4, then the splatting light map. */
    std::array<std::string, 5> m_splatting_textures;
    std::array<irr::video::IShaderConstantSetCallBack*, SHADER_COUNT> m_shaders{};
    std::map<irr::scene::IMeshBuffer*, BubbleEffectProvider*> m_bubble_provider;
    bool m_deprecated = false;
    /** Shader materials this material registered: (program, callback, base type, user data) to
     *  the engine material type. A track applies one material to many buffers; compiling the
     *  program once per buffer would make a load compile hundreds of identical programs. */
    std::map<std::tuple<std::string, irr::video::IShaderConstantSetCallBack*, int, int>, irr::video::E_MATERIAL_TYPE>
        m_registered_shaders;
};
