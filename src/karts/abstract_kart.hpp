// AbstractKart: the kart interface the other subsystems use (tracks, items, physics, world, GUI).
#pragma once

#include "items/powerup_manager.hpp"
#include "karts/controllers/kart_control.hpp"
#include "karts/moveable.hpp"
#include "race/race_manager.hpp"

#include <irrlicht.h>

#include <string>

class AbstractKartAnimation;
class Attachment;
class Controller;
class btKart;
class btUprightConstraint;
class Item;
class KartModel;
class KartProperties;
class Material;
class Powerup;
class Skidding;
class SlipStream;

/** The kart as the rest of the game sees it. `Kart` is the full implementation; stand-ins (tests,
 *  tools) derive from this class directly. Apart from the collision reactions and the few
 *  queries the physics dispatch needs, every operation has a neutral body here (nothing happens,
 *  zero, null, false), so that a stand-in only overrides what it uses. */
class AbstractKart : public Moveable
{
public:
    /** Looks the properties of kart type `ident` up in the kart properties manager and makes the
     *  kart's copy of its model; `position` and `init_transform` are the start position and
     *  transform, used by Kart. */
    AbstractKart(const std::string& ident, unsigned int world_kart_id, int position,
                 const btTransform& init_transform);
    /** A kart without model (stand-ins): given properties (may be null), length 1. */
    AbstractKart(unsigned int world_kart_id, const KartProperties* properties);
    /** Deletes the model copy and a running kart animation. */
    ~AbstractKart() override;

    /** Moveable::reset, then a running kart animation is deleted. */
    void reset() override;

    // ---- the kart interface ----
    /** Completes construction (model node, physics, effects, skidding), then resets. */
    virtual void init(RaceManager::KartType /*type*/) {}
    /** The translated display name of the kart. */
    virtual irr::core::stringw getName() const;
    /** The maximum steering angle at the current speed (radians). */
    virtual float getMaxSteerAngle() const { return 0.0f; }
    /** The time to reach full steering from `steer`. */
    virtual float getTimeFullSteer(float /*steer*/) const { return 0.0f; }
    /** Stores the animation without deleting a previous one (the animation base does that). */
    virtual void setKartAnimation(AbstractKartAnimation* animation) { m_kart_animation = animation; }
    /** Replaces the controller. A stand-in only stores it (not owned); Kart owns its controllers
     *  and keeps the replaced one for reset. */
    virtual void setController(Controller* controller) { m_controller = controller; }
    virtual Controller* getController() { return m_controller; }
    virtual const Controller* getController() const { return m_controller; }
    /** The kart's skidding (null for stand-ins without one). */
    virtual Skidding* getSkidding() { return nullptr; }
    virtual const Skidding* getSkidding() const { return nullptr; }
    virtual bool isEliminated() const = 0;
    /** Out of the race: out of the physics and hidden. */
    virtual void eliminate() {}
    /** The race ended for the kart at `time`. */
    virtual void finishedRace(float /*time*/) {}
    virtual float getFinishTime() const { return 0.0f; }
    virtual float getBlockedByPlungerTime() const { return 0.0f; }
    virtual void blockViewWithPlunger() {}
    virtual bool isSquashed() const { return false; }
    /** Flattens the kart for `time` seconds at the given slowdown. */
    virtual void setSquash(float time, float slowdown) = 0;
    /** The signed speed along the kart's heading in metres per second. */
    virtual float getSpeed() const = 0;
    virtual float getCurrentMaxSpeed() const { return 0.0f; }
    /** Seconds left of speed-increase category `category` (MaxSpeed). */
    virtual float getSpeedIncreaseTimeLeft(unsigned int /*category*/) const { return 0.0f; }
    virtual void increaseMaxSpeed(unsigned int /*category*/, float /*add_speed*/, float /*engine_force*/,
                                  float /*duration*/, float /*fade_out_time*/)
    {
    }
    /** A slowdown of `category` to `max_speed_fraction` of the cap, faded in over `fade_in_time`,
     *  until set again. */
    virtual void setSlowdown(unsigned int /*category*/, float /*max_speed_fraction*/, float /*fade_in_time*/)
    {
    }
    /** The collected nitro. */
    virtual float getEnergy() const { return 0.0f; }
    /** The kart drove over an item. */
    virtual void collectedItem(Item* /*item*/, int /*add_info*/) {}
    /** Race position, 1 being first. */
    virtual int getPosition() const { return 0; }
    virtual void setPosition(int /*position*/) {}
    virtual int getInitialPosition() const { return 0; }
    /** All wheels touch the ground and no kart animation runs. */
    virtual bool isOnGround() const { return false; }
    virtual SlipStream* getSlipstream() { return nullptr; }
    virtual const SlipStream* getSlipstream() const { return nullptr; }
    virtual void setSlipstreamEffect(float /*rate*/) {}
    virtual void beep() {}
    virtual bool playCustomSFX(unsigned int /*type*/) { return false; }
    virtual void showZipperFire() {}
    /** A zipper boost from a material (or an item when null); `play_sound` asks for the sound. */
    virtual void handleZipper(const Material* /*material*/ = nullptr, bool /*play_sound*/ = false) {}
    virtual bool hasFinishedRace() const { return false; }
    /** Sets the collected nitro. */
    virtual void setEnergy(float /*energy*/) {}
    /** 1 while the minimum nitro burn time runs, else 0. */
    virtual float isOnMinNitroTime() const { return 0.0f; }
    /** The material under the kart, null off the track. */
    virtual const Material* getMaterial() const { return nullptr; }
    virtual const Material* getLastMaterial() const { return nullptr; }
    virtual Powerup* getPowerup() { return nullptr; }
    virtual const Powerup* getPowerup() const { return nullptr; }
    /** Replaces the powerup (or adds to its count when it is the same kind). */
    virtual void setPowerup(PowerupManager::PowerupType /*type*/, int /*count*/) {}
    /** The kart's ray-cast vehicle and upright constraint (none before its physics exists). */
    virtual btKart* getVehicle() const = 0;
    virtual btUprightConstraint* getUprightConstraint() const = 0;
    /** The body's rotation with the skid rotation shown on the kart. */
    virtual btQuaternion getVisualRotation() const { return getTrans().getRotation(); }
    /** The vertical velocity is below 0.2. */
    virtual bool isInRest() const { return false; }
    virtual void startEngineSFX() {}
    /** Mass from the properties plus an attached anvil. */
    virtual void updateWeight() {}
    /** Scales linear and angular velocity by `f`. */
    virtual void adjustSpeed(float /*f*/) {}
    /** Overwrites the stored speed only. */
    virtual void setSpeed(float /*speed*/) {}
    virtual bool isInvulnerable() const = 0;
    virtual void setInvulnerableTime(float /*t*/) {}
    virtual bool isShielded() const { return false; }
    virtual void setShieldTime(float /*t*/) {}
    virtual float getShieldTime() const { return 0.0f; }
    virtual void decreaseShieldTime() {}
    virtual void showStarEffect(float /*t*/) {}
    /** The reaction to touching another kart; exactly one of the two karts handles attachments. */
    virtual void crashed(AbstractKart* other, bool handle_attachments) = 0;
    /** The reaction to touching the track: its material (or none) and the normal pointing from
     *  the track towards the kart. */
    virtual void crashed(const Material* material, const Vec3& normal) = 0;
    /** The height of the terrain under the kart (Track::NOHIT when none). */
    virtual float getHoT() const;
    /** The slope of the terrain under the kart along `heading`. */
    virtual float getTerrainPitch(float /*heading*/) const { return 0.0f; }
    /** The transform without roll, pitched by `custom_pitch` (-1: the terrain's pitch). */
    virtual btTransform getAlignedTransform(float /*custom_pitch*/ = -1.0f) { return getTrans(); }
    /** Floating text over the kart. */
    virtual void setOnScreenText(const wchar_t* /*text*/) {}

    // ---- plain accessors ----
    /** The kart's index in the world's kart list. */
    unsigned int getWorldKartId() const { return m_world_kart_id; }
    const KartProperties* getKartProperties() const { return m_kart_properties; }
    /** The identifier of the kart's kind (empty without properties). */
    const std::string& getIdent() const;
    AbstractKartAnimation* getKartAnimation() const { return m_kart_animation; }
    KartControl& getControls() { return m_controls; }
    const KartControl& getControls() const { return m_controls; }
    /** Replaces the whole control record (a replayed history, a remote machine). */
    void setControls(const KartControl& c) { m_controls = c; }
    KartModel* getKartModel() const { return m_kart_model; }
    Attachment* getAttachment() const { return m_attachment; }
    /** The position of wheel `i` (0 to 3) in the kart model, in model coordinates. */
    const Vec3& getWheelGraphicsPosition(int i) const { return m_wheel_graphics_position[i]; }
    /** The extents of the kart's model: along its forward axis, sideways, upwards. */
    float getKartLength() const { return m_kart_length; }
    float getKartWidth() const { return m_kart_width; }
    float getKartHeight() const { return m_kart_height; }
    float getHighestPoint() const { return m_kart_highest_point; }
    /** The model has no wheel meshes. */
    bool isWheeless() const;

protected:
    float m_kart_length = 1.0f;
    float m_kart_width = 1.0f;
    float m_kart_height = 1.0f;
    float m_kart_highest_point = 1.0f;
    /** The model's wheel positions (front right, front left, rear right, rear left). */
    Vec3 m_wheel_graphics_position[4];
    unsigned int m_world_kart_id;
    const KartProperties* m_kart_properties;
    /** Owned copy of the kart type's model (null for stand-ins). */
    KartModel* m_kart_model = nullptr;
    /** Owned, made by Kart::loadData (null until then). */
    Attachment* m_attachment = nullptr;
    KartControl m_controls;
    AbstractKartAnimation* m_kart_animation = nullptr;
    /** The current controller. Kart owns it; a stand-in does not. */
    Controller* m_controller = nullptr;
};
