// Kart: the full kart of a race: its physics vehicle, driving, speed caps, skidding and sounds.
#pragma once

#include "karts/abstract_kart.hpp"

#include <BulletCollision/CollisionShapes/btCompoundShape.h>

class btKartRaycaster;
class KartGFX;
class MaxSpeed;
class ParticleEmitter;
class Powerup;
class SFXBase;
class Shadow;
class SkidMarks;
class SlipStream;
class Stars;
class TerrainInfo;

/** The one full implementation of the kart interface. The world creates one per participant,
 *  hands it a controller (owned from then on) and calls `init`; `reset` runs at every race
 *  (re)start and `update` once per frame while the kart is not eliminated. */
class Kart : public AbstractKart
{
public:
    /** `ident`: the kart type; `position`: the start position; `init_transform`: the start. */
    Kart(const std::string& ident, unsigned int world_kart_id, int position,
         const btTransform& init_transform);
    ~Kart() override;

    void init(RaceManager::KartType type) override;
    void reset() override;
    void update(float dt) override;
    void updateGraphics(float dt, const Vec3& offset_xyz, const btQuaternion& rotation) override;
    void flyUp() override;
    void flyDown() override;

    float getMaxSteerAngle() const override;
    float getTimeFullSteer(float steer) const override;
    void setController(Controller* controller) override;
    Controller* getController() override { return m_controller; }
    const Controller* getController() const override { return m_controller; }
    Skidding* getSkidding() override { return m_skidding; }
    const Skidding* getSkidding() const override { return m_skidding; }
    bool isEliminated() const override { return m_eliminated; }
    void eliminate() override;
    void finishedRace(float time) override;
    float getFinishTime() const override { return m_finish_time; }
    float getBlockedByPlungerTime() const override { return m_view_blocked_by_plunger; }
    void blockViewWithPlunger() override;
    bool isSquashed() const override { return m_squash_time > 0.0f; }
    void setSquash(float time, float slowdown) override;
    float getSpeed() const override { return m_speed; }
    float getCurrentMaxSpeed() const override;
    float getSpeedIncreaseTimeLeft(unsigned int category) const override;
    void increaseMaxSpeed(unsigned int category, float add_speed, float engine_force, float duration,
                          float fade_out_time) override;
    void setSlowdown(unsigned int category, float max_speed_fraction, float fade_in_time) override;
    float getEnergy() const override { return m_collected_energy; }
    void setEnergy(float energy) override { m_collected_energy = energy; }
    int getPosition() const override { return m_race_position; }
    void setPosition(int position) override;
    int getInitialPosition() const override { return m_initial_position; }
    bool isOnGround() const override;
    void showZipperFire() override;
    void setSlipstreamEffect(float rate) override;
    void showStarEffect(float t) override;
    SlipStream* getSlipstream() override { return m_slipstream; }
    const SlipStream* getSlipstream() const override { return m_slipstream; }
    void beep() override;
    void handleZipper(const Material* material = nullptr, bool play_sound = false) override;
    bool hasFinishedRace() const override { return m_finished_race; }
    float isOnMinNitroTime() const override { return m_min_nitro_time > 0.0f ? 1.0f : 0.0f; }
    const Material* getMaterial() const override;
    const Material* getLastMaterial() const override;
    btKart* getVehicle() const override { return m_vehicle; }
    btUprightConstraint* getUprightConstraint() const override { return m_uprightConstraint; }
    btQuaternion getVisualRotation() const override;
    bool isInRest() const override;
    void startEngineSFX() override;
    void updateWeight() override;
    void adjustSpeed(float f) override;
    void setSpeed(float speed) override { m_speed = speed; }
    bool isInvulnerable() const override { return m_invulnerable_time > 0.0f; }
    void setInvulnerableTime(float t) override { m_invulnerable_time = t; }
    bool isShielded() const override;
    void setShieldTime(float t) override;
    float getShieldTime() const override;
    void decreaseShieldTime() override;
    void crashed(AbstractKart* other, bool handle_attachments) override;
    void crashed(const Material* material, const Vec3& normal) override;
    void collectedItem(Item* item, int add_info) override;
    void setOnScreenText(const wchar_t* text) override;
    float getHoT() const override;
    float getTerrainPitch(float heading) const override;
    btTransform getAlignedTransform(float custom_pitch = -1.0f) override;

    /** Builds the collision shape, body, vehicle and upright constraint and adds them to physics. */
    virtual void createPhysics();
    /** Front wheels 0.4 of the force each, rear wheels 0.6 each. */
    virtual void applyEngineForce(float force);
    /** How many of its powerup the kart has. */
    virtual int getNumPowerup() const;
    Powerup* getPowerup() override { return m_powerup; }
    const Powerup* getPowerup() const override { return m_powerup; }
    /** Forwards to Powerup::set. */
    void setPowerup(PowerupManager::PowerupType type, int count) override;

    // ---- the steps of the update, public for tests and benchmarks ----
    void updatePhysics(float dt);
    void updateEnginePowerAndBrakes(float dt);
    void updateNitro(float dt);
    void updateSliding();
    void updateFlying();
    void updateEngineSFX();
    /** The engine force of the gear for the current speed plus the boosts' force. */
    float getActualWheelForce();
    /** The terrain under the kart is near (below the near-ground distance). */
    bool isNearGround() const;

    // ---- events (kart_events.cpp) ----
    /** The crash sound rule: at most one decision per 0.5 s of race time, none while bouncing
     *  back; "boing" when either kart is shielded, else "crash"; then 0.1 s of bounce-back. */
    void playCrashSFX(const Material* material, AbstractKart* other);
    /** The surface sound of the material under the kart (the old one plays out). */
    void handleMaterialSFX(const Material* material);
    /** The terrain particles, and the falling camera off the ground. */
    void handleMaterialGFX();
    /** How often the crash rule played a sound since the kart was made. */
    int getCrashSoundsPlayed() const { return m_crash_sounds_played; }
    /** The end animation chosen at the finish (KartModel frame), -1 when none. */
    int getEndAnimation() const { return m_end_animation; }

    MaxSpeed* getMaxSpeed() const { return m_max_speed; }
    TerrainInfo* getTerrainInfo() const { return m_terrain_info; }
    KartGFX* getKartGFX() const { return m_kart_gfx; }
    Stars* getStars() const { return m_stars; }
    Shadow* getShadow() const { return m_shadow; }
    /** The weather particles falling around a local player's kart; null for other karts and on
     *  tracks without weather particles. */
    ParticleEmitter* getSkyParticles() const { return m_sky_particles_emitter; }
    bool isShadowEnabled() const { return m_shadow_enabled; }
    /** Null when the kart leaves no skid marks. */
    SkidMarks* getSkidMarks() const { return m_skidmarks; }
    bool isFlying() const { return m_flying; }
    bool hasStarted() const { return m_has_started; }
    float getMinNitroTime() const { return m_min_nitro_time; }
    float getBounceBackTime() const { return m_bounce_back_time; }
    float getWheelRotation() const { return m_wheel_rotation; }
    float getTimeInAir() const { return m_time_in_air; }
    bool isJumping() const { return m_is_jumping; }
    const btTransform& getResetTransform() const { return m_reset_transform; }
    SFXBase* getEngineSound() const { return m_engine_sound; }

protected:
    /** A kart of the given properties without a model (tools and tests): the derived class sets
     *  the kart's extents and wheel positions before init. */
    Kart(const KartProperties* properties, unsigned int world_kart_id, int position,
         const btTransform& init_transform);
    /** The part of construction both constructors share. */
    void construct();
    /** Node, attachment, physics; tells the world about the kart. */
    void loadData(RaceManager::KartType type, bool animated);
    /** The kart's race difficulty index into per-difficulty lists. */
    static size_t difficulty(size_t list_size);
    /** Starts an automatic (upside-down) or ordinary rescue. */
    void startRescue(bool is_auto_rescue);
    /** The push away from the track of a track crash, by the kart's impulse type. */
    void pushBackFromTerrain(const Vec3& normal);
    /** The finish: the end-of-race controller takes over. */
    void installEndController();
    /** The model's win or lose animation at the finish. */
    void setEndAnimation(int frame);

    MaxSpeed* m_max_speed = nullptr;
    TerrainInfo* m_terrain_info = nullptr;
    /** Owned. */
    Powerup* m_powerup = nullptr;
    bool m_flying = false;
    bool m_has_caught_villain_bubblegum = false;
    btTransform m_reset_transform;
    Skidding* m_skidding = nullptr;
    /** The controller replaced by setController, put back by reset. */
    Controller* m_saved_controller = nullptr;
    int m_initial_position;
    int m_race_position;
    bool m_eliminated = false;
    bool m_has_started = false;
    float m_bounce_back_time = 0.0f;
    float m_invulnerable_time = 0.0f;
    float m_squash_time = 0.0f;
    float m_current_lean = 0.0f;
    float m_bubblegum_time = 0.0f;
    float m_bubblegum_torque = 0.0f;
    bool m_fire_clicked = false;
    btCompoundShape m_kart_chassis;
    btKartRaycaster* m_vehicle_raycaster = nullptr;
    btKart* m_vehicle = nullptr;
    btUprightConstraint* m_uprightConstraint = nullptr;
    float m_collected_energy = 0.0f;
    float m_time_in_air = 0.0f;
    bool m_is_jumping = false;
    KartGFX* m_kart_gfx = nullptr;
    /** The stars circling over the kart after a hit; owned. */
    Stars* m_stars = nullptr;
    /** Owned; created with the model. */
    Shadow* m_shadow = nullptr;
    bool m_shadow_enabled = false;
    SlipStream* m_slipstream = nullptr;
    /** Owned; null when the kart's skidding leaves no marks. */
    SkidMarks* m_skidmarks = nullptr;
    /** Updates the kart's skid marks (with the bubble-gum colour while stuck in gum). */
    void updateSkidMarks(float dt);
    ParticleEmitter* m_collision_particles = nullptr;
    /** Owned; the track's weather particles around a local player's kart, else null. */
    ParticleEmitter* m_sky_particles_emitter = nullptr;
    float m_wheel_rotation = 0.0f;
    float m_wheel_rotation_dt = 0.0f;
    float m_finish_time = 0.0f;
    bool m_finished_race = false;
    float m_view_blocked_by_plunger = 0.0f;
    float m_speed = 0.0f;
    SFXBase* m_horn_sound = nullptr;
    SFXBase* m_engine_sound = nullptr;
    SFXBase* m_crash_sound = nullptr;
    SFXBase* m_terrain_sound = nullptr;
    SFXBase* m_previous_terrain_sound = nullptr;
    SFXBase* m_skid_sound = nullptr;
    SFXBase* m_goo_sound = nullptr;
    SFXBase* m_boing_sound = nullptr;
    float m_time_last_crash = 0.0f;
    int m_crash_sounds_played = 0;
    int m_end_animation = -1;
    /** The material whose surface sound is the current one. */
    const Material* m_last_sound_material = nullptr;
    float m_min_nitro_time = 0.0f;
    /** The body lowering of the last drawn frame (suspension). */
    float m_graphical_y_offset = 0.0f;
};
