// The characteristics of one kind of kart, read from its "kart.xml" over the game's kart defaults.
#pragma once

#include "karts/speed_weighted_object.hpp"
#include "utils/interpolation_array.hpp"
#include "utils/vec3.hpp"

#include <irrlicht.h>

#include <memory>
#include <string>
#include <vector>

class AIProperties;
class KartModel;
class Material;
class SkiddingProperties;
class XMLNode;

/** Everything that distinguishes one kind of kart from another: identity and presentation,
 *  and the tuning values read by driving, physics, items, animations, the computer drivers and
 *  the camera.
 *
 *  The game constants own one default object, filled from "general-kart-defaults" of
 *  "qvr_config.xml". A kart starts as a copy of it (copyFrom) and its own "kart.xml" overrides
 *  any subset of the values; both files share one vocabulary, read by getAllData. */
class KartProperties
{
public:
    /** Marks a value that no file has set yet; a value at or below it counts as missing. */
    static constexpr float UNDEFINED = -99.9f;

    /** How a kart that hits the terrain is pushed back. */
    enum TerrainImpulseType
    {
        IMPULSE_NONE = 0,
        IMPULSE_NORMAL = 1,
        IMPULSE_TO_DRIVELINE = 2
    };

    /** The number of difficulties, and so of AI property sets. */
    static constexpr int DIFFICULTY_COUNT = 4;

    /** With an empty file name: the default object, every value unset, no file read.
     *  With a file name: loads that kart file over the game's defaults (see load). */
    explicit KartProperties(const std::string& filename = "");
    ~KartProperties();

    /** Loads a kart file: copies the defaults of the game constants, then reads the file over
     *  them, loads the kart's materials, icons and (for a version above 0) its model. A file that
     *  cannot be read, or whose root is not `node`, is logged and leaves the defaults (the kart is
     *  then rejected by its version). A bad value, a file name that leaves the kart folder, a
     *  missing "materials.xml" or a model that cannot be loaded throw a std::runtime_error naming
     *  the file, so that the kart can be skipped. The search paths the kart pushes are popped
     *  again on every way out. */
    void load(const std::string& filename, const std::string& node = "kart");

    /** Reads every characteristic present below `root` over the current values. A value the
     *  game cannot use (engine or plunger lists of the wrong length, an unknown impulse type or
     *  nitro usage, a broken interpolation pair) throws a std::runtime_error. */
    void getAllData(const XMLNode* root);

    /** The mandatory test of the defaults: ends the program through Log::fatal naming the first
     *  missing value and `filename` (the game constants' file). */
    void checkAllSet(const std::string& filename) const;

    /** The first inconsistency between lists that are read together (gear ratios and powers,
     *  start-up times and boosts, the skid bonus levels), or an empty text. */
    std::string checkListLengths() const;

    /** The first value a loaded kart cannot drive with (empty turn-radius or full-steer curves, a
     *  turning radius, mass, wheel radius or suspension value that is not finite and positive),
     *  or an empty text. */
    std::string checkKartValues() const;

    /** Copies every value of `source`; the skid and AI properties become copies of its own. */
    void copyFrom(const KartProperties* source);

    /** The speed boost for a start at the given race time, 0 when none applies. */
    float getStartupBoost(float race_time) const;

    /** Reads an interpolation array: a present, non-empty attribute replaces the whole array;
     *  an absent or empty one leaves it as it was. */
    static void readInterpolation(const XMLNode* node, const std::string& name, InterpolationArray* array);

    // Identity and presentation.
    const std::string& getKartDir() const { return m_root; }
    const std::string& getIdent() const { return m_ident; }
    const std::string& getName() const { return m_name; }
    int getVersion() const { return m_version; }
    const std::vector<std::string>& getGroups() const { return m_groups; }
    /** The full path of the icon once the kart is loaded. */
    const std::string& getIconFile() const { return m_icon_file; }
    const std::string& getMinimapIconFile() const { return m_minimap_icon_file; }
    const std::string& getShadowFile() const { return m_shadow_file; }
    float getShadowScale() const { return m_shadow_scale; }
    float getShadowXOffset() const { return m_shadow_x_offset; }
    float getShadowYOffset() const { return m_shadow_y_offset; }
    const irr::video::SColor& getColor() const { return m_color; }
    int getShape() const { return m_shape; }
    bool hasRandomWheels() const { return m_has_rand_wheels; }
    const std::string& getEngineSfxType() const { return m_engine_sfx_type; }
    /** The icon's material (owned by the material manager); null until loaded. */
    Material* getIconMaterial() const { return m_icon_material; }
    /** The mini-map icon, null when the kart names none. */
    irr::video::ITexture* getMinimapIcon() const { return m_minimap_icon; }
    /** The shadow texture, null when it cannot be found. */
    irr::video::ITexture* getShadowTexture() const { return m_shadow_texture; }

    /** The master model (null in the default object). */
    KartModel* getMasterKartModel() const { return m_kart_model.get(); }
    /** A new copy of the master model for one shown kart; the caller owns it. */
    KartModel* getKartModelCopy() const;
    /** Gives the master model a hat (a model file found through the model search path). */
    void setHatMeshName(const std::string& name);

    // Owned parts.
    const SkiddingProperties* getSkiddingProperties() const { return m_skidding.get(); }
    /** The computer driver's values for a difficulty (0 easy, 1 medium, 2 hard, 3 best). */
    const AIProperties* getAIProperties(int difficulty) const { return m_ai[difficulty].get(); }
    const SpeedWeightedObject::Properties& getSpeedWeightedObjectProperties() const
    {
        return m_speed_weighted_object_properties;
    }

    // Characteristics.
    const Vec3& getGravityCenterShift() const { return m_gravity_center_shift; }
    float getNitroConsumption() const { return m_nitro_consumption; }
    float getNitroSmallContainer() const { return m_nitro_small_container; }
    float getNitroBigContainer() const { return m_nitro_big_container; }
    float getNitroMaxSpeedIncrease() const { return m_nitro_max_speed_increase; }
    float getNitroEngineForce() const { return m_nitro_engine_force; }
    float getNitroDuration() const { return m_nitro_duration; }
    float getNitroFadeOutTime() const { return m_nitro_fade_out_time; }
    float getNitroMax() const { return m_nitro_max; }
    float getNitroMinConsumptionTime() const { return m_nitro_min_consumption; }
    float getBubblegumTime() const { return m_bubblegum_time; }
    float getBubblegumSpeedFraction() const { return m_bubblegum_speed_fraction; }
    float getBubblegumFadeInTime() const { return m_bubblegum_fade_in_time; }
    float getBubblegumTorque() const { return m_bubblegum_torque; }
    float getRescueVertOffset() const { return m_rescue_vert_offset; }
    float getRescueTime() const { return m_rescue_time; }
    float getRescueHeight() const { return m_rescue_height; }
    float getExplosionTime() const { return m_explosion_time; }
    float getExplosionRadius() const { return m_explosion_radius; }
    float getExplosionInvulnerabilityTime() const { return m_explosion_invulnerability_time; }
    float getSlipstreamLength() const { return m_slipstream_length; }
    float getSlipstreamWidth() const { return m_slipstream_width; }
    float getSlipstreamCollectTime() const { return m_slipstream_collect_time; }
    float getSlipstreamUseTime() const { return m_slipstream_use_time; }
    float getSlipstreamAddPower() const { return m_slipstream_add_power; }
    float getSlipstreamMinSpeed() const { return m_slipstream_min_speed; }
    float getSlipstreamMaxSpeedIncrease() const { return m_slipstream_max_speed_increase; }
    float getSlipstreamDuration() const { return m_slipstream_duration; }
    float getSlipstreamFadeOutTime() const { return m_slipstream_fade_out_time; }
    const InterpolationArray& getTimeFullSteer() const { return m_time_full_steer; }
    float getTimeResetSteer() const { return m_time_reset_steer; }
    /** Turning radius by speed as read (the defaults object); a loaded kart holds the steering
     *  angle sin(wheel base / radius) instead, see getMaxSteerAngle. */
    const InterpolationArray& getTurnRadius() const { return m_turn_angle_at_speed; }
    /** The largest steering angle at a speed (a loaded kart only). */
    float getMaxSteerAngle(float speed) const { return m_turn_angle_at_speed.get(speed); }
    /** The distance along the kart's length between its front right and rear right wheels. */
    float getWheelBase() const { return m_wheel_base; }
    float getBrakeFactor() const { return m_brake_factor; }
    float getMaxSpeedReverseRatio() const { return m_max_speed_reverse_ratio; }
    /** Engine power per difficulty (four entries). */
    const std::vector<float>& getMaxPower() const { return m_engine_power; }
    /** Maximum speed per difficulty (four entries). */
    const std::vector<float>& getMaxSpeed() const { return m_max_speed; }
    const std::vector<float>& getGearSwitchRatio() const { return m_gear_switch_ratio; }
    const std::vector<float>& getGearPowerIncrease() const { return m_gear_power_increase; }
    float getMass() const { return m_mass; }
    float getSuspensionStiffness() const { return m_suspension_stiffness; }
    float getSuspensionRest() const { return m_suspension_rest; }
    float getSuspensionTravelCM() const { return m_suspension_travel_cm; }
    bool getExpSpringResponse() const { return m_exp_spring_response; }
    float getMaxSuspensionForce() const { return m_max_suspension_force; }
    float getWheelDampingRelaxation() const { return m_wheel_damping_relaxation; }
    float getWheelDampingCompression() const { return m_wheel_damping_compression; }
    float getWheelRadius() const { return m_wheel_radius; }
    float getFrictionSlip() const { return m_friction_slip; }
    float getRollInfluence() const { return m_roll_influence; }
    float getChassisLinearDamping() const { return m_chassis_linear_damping; }
    float getChassisAngularDamping() const { return m_chassis_angular_damping; }
    float getDownwardImpulseFactor() const { return m_downward_impulse_factor; }
    float getTrackConnectionAccel() const { return m_track_connection_accel; }
    float getUprightTolerance() const { return m_upright_tolerance; }
    float getUprightMaxForce() const { return m_upright_max_force; }
    float getCollisionImpulse() const { return m_collision_impulse; }
    float getCollisionImpulseTime() const { return m_collision_impulse_time; }
    float getCollisionTerrainImpulse() const { return m_collision_terrain_impulse; }
    float getRestitution() const { return m_restitution; }
    const Vec3& getBevelFactor() const { return m_bevel_factor; }
    TerrainImpulseType getTerrainImpulseType() const { return m_terrain_impulse_type; }
    float getRubberBandMaxLength() const { return m_rubber_band_max_length; }
    float getRubberBandForce() const { return m_rubber_band_force; }
    float getRubberBandDuration() const { return m_rubber_band_duration; }
    float getRubberBandSpeedIncrease() const { return m_rubber_band_speed_increase; }
    float getRubberBandFadeOutTime() const { return m_rubber_band_fade_out_time; }
    /** How long a plunger blocks the view, per difficulty (four entries). */
    const std::vector<float>& getPlungerInFaceTime() const { return m_plunger_in_face_duration; }
    float getZipperTime() const { return m_zipper_time; }
    float getZipperFadeOutTime() const { return m_zipper_fade_out_time; }
    float getZipperForce() const { return m_zipper_force; }
    float getZipperSpeedGain() const { return m_zipper_speed_gain; }
    float getZipperMaxSpeedIncrease() const { return m_zipper_max_speed_increase; }
    float getSwatterDuration() const { return m_swatter_duration; }
    float getSquashDuration() const { return m_squash_duration; }
    float getSquashSlowdown() const { return m_squash_slowdown; }
    /** The reach of the swatter, squared. */
    float getSwatterDistance2() const { return m_swatter_distance2; }
    /** Largest lean of the kart body in curves, in radians. */
    float getMaxLean() const { return m_max_lean; }
    /** Lean speed, in radians. */
    float getLeanSpeed() const { return m_lean_speed; }
    float getJumpAnimationTime() const { return m_jump_animation_time; }
    float getCameraDistance() const { return m_camera_distance; }
    /** Camera elevation looking forward, in radians. */
    float getCameraForwardUpAngle() const { return m_camera_forward_up_angle; }
    /** Camera elevation looking back, in radians. */
    float getCameraBackwardUpAngle() const { return m_camera_backward_up_angle; }
    const std::vector<float>& getStartupTimes() const { return m_startup_times; }
    const std::vector<float>& getStartupBoosts() const { return m_startup_boost; }

private:
    // Only copyFrom copies a kart's properties.
    KartProperties(const KartProperties&) = default;
    KartProperties& operator=(const KartProperties&) = default;

    /** The owning pointer of the master model. A kart's model is never copied with its
     *  properties: copying leaves the target's own model in place. */
    class ModelPtr
    {
    public:
        ModelPtr() = default;
        ~ModelPtr();
        ModelPtr(const ModelPtr&) {}
        ModelPtr& operator=(const ModelPtr&) { return *this; }
        KartModel* get() const { return m_p; }
        /** Deletes the current model and takes `p`. */
        void reset(KartModel* p = nullptr);

    private:
        KartModel* m_p = nullptr;
    };

    /** An owning pointer whose copy is a copy of the object it points to. */
    template <class T>
    class DeepPtr
    {
    public:
        DeepPtr() = default;
        explicit DeepPtr(T* p) : m_p(p) {}
        DeepPtr(const DeepPtr& o) : m_p(o.m_p ? new T(*o.m_p) : nullptr) {}
        DeepPtr& operator=(const DeepPtr& o)
        {
            if (this != &o)
                m_p.reset(o.m_p ? new T(*o.m_p) : nullptr);
            return *this;
        }
        T* get() const { return m_p.get(); }
        T* operator->() const { return m_p.get(); }

    private:
        std::unique_ptr<T> m_p;
    };

    // Identity and presentation.
    std::string m_root;
    std::string m_ident;
    std::string m_name;
    int m_version;
    std::vector<std::string> m_groups;
    std::string m_icon_file;
    std::string m_minimap_icon_file;
    std::string m_shadow_file;
    float m_shadow_scale;
    float m_shadow_x_offset;
    float m_shadow_y_offset;
    irr::video::SColor m_color;
    /** Corners of the polygon that stands for the kart on the mini-map when it has no icon. */
    int m_shape;
    bool m_has_rand_wheels;
    std::string m_engine_sfx_type;
    Material* m_icon_material = nullptr;
    irr::video::ITexture* m_minimap_icon = nullptr;
    irr::video::ITexture* m_shadow_texture = nullptr;
    float m_wheel_base = 0.0f;
    ModelPtr m_kart_model;

    // Owned parts.
    DeepPtr<SkiddingProperties> m_skidding;
    DeepPtr<AIProperties> m_ai[DIFFICULTY_COUNT];
    SpeedWeightedObject::Properties m_speed_weighted_object_properties;

    // Characteristics, in the order of the kart file.
    Vec3 m_gravity_center_shift;
    float m_nitro_consumption;
    float m_nitro_small_container;
    float m_nitro_big_container;
    float m_nitro_max_speed_increase;
    float m_nitro_engine_force;
    float m_nitro_duration;
    float m_nitro_fade_out_time;
    float m_nitro_max;
    float m_nitro_min_consumption;
    float m_bubblegum_time;
    float m_bubblegum_speed_fraction;
    float m_bubblegum_fade_in_time;
    float m_bubblegum_torque;
    float m_rescue_vert_offset;
    float m_rescue_time;
    float m_rescue_height;
    float m_explosion_time;
    float m_explosion_radius;
    float m_explosion_invulnerability_time;
    float m_slipstream_length;
    float m_slipstream_width;
    float m_slipstream_collect_time;
    float m_slipstream_use_time;
    float m_slipstream_add_power;
    float m_slipstream_min_speed;
    float m_slipstream_max_speed_increase;
    float m_slipstream_duration;
    float m_slipstream_fade_out_time;
    InterpolationArray m_time_full_steer;
    float m_time_reset_steer;
    InterpolationArray m_turn_angle_at_speed;
    float m_brake_factor;
    float m_max_speed_reverse_ratio;
    std::vector<float> m_engine_power;
    std::vector<float> m_max_speed;
    std::vector<float> m_gear_switch_ratio;
    std::vector<float> m_gear_power_increase;
    float m_mass;
    float m_suspension_stiffness;
    float m_suspension_rest;
    float m_suspension_travel_cm;
    bool m_exp_spring_response;
    float m_max_suspension_force;
    float m_wheel_damping_relaxation;
    float m_wheel_damping_compression;
    float m_wheel_radius;
    float m_friction_slip;
    float m_roll_influence;
    float m_chassis_linear_damping;
    float m_chassis_angular_damping;
    float m_downward_impulse_factor;
    float m_track_connection_accel;
    float m_upright_tolerance;
    float m_upright_max_force;
    float m_collision_impulse;
    float m_collision_impulse_time;
    float m_collision_terrain_impulse;
    float m_restitution;
    Vec3 m_bevel_factor;
    TerrainImpulseType m_terrain_impulse_type;
    float m_rubber_band_max_length;
    float m_rubber_band_force;
    float m_rubber_band_duration;
    float m_rubber_band_speed_increase;
    float m_rubber_band_fade_out_time;
    std::vector<float> m_plunger_in_face_duration;
    float m_zipper_time;
    float m_zipper_fade_out_time;
    float m_zipper_force;
    float m_zipper_speed_gain;
    float m_zipper_max_speed_increase;
    float m_swatter_duration;
    float m_squash_duration;
    float m_squash_slowdown;
    float m_swatter_distance2;
    float m_max_lean;
    float m_lean_speed;
    float m_jump_animation_time;
    float m_camera_distance;
    float m_camera_forward_up_angle;
    float m_camera_backward_up_angle;
    std::vector<float> m_startup_times;
    std::vector<float> m_startup_boost;
};
