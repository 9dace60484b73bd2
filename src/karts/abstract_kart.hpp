// AbstractKart: the kart interface the other subsystems use (not built yet: what the physics uses).
#pragma once

#include "items/powerup_manager.hpp"
#include "karts/moveable.hpp"

#include <memory>
#include <string>

class AbstractKartAnimation;
class Controller;
class btKart;
class btUprightConstraint;
class KartProperties;
class Material;
class Skidding;

/** The kart as the rest of the game sees it. Not built yet: the world id, the properties, the
 *  running animation and the operations the physics dispatch calls. */
class AbstractKart : public Moveable
{
public:
    AbstractKart(unsigned int world_kart_id, const KartProperties* properties);
    /** Deletes a running kart animation. */
    ~AbstractKart() override;

    /** The kart's index in the world's kart list. */
    unsigned int getWorldKartId() const { return m_world_kart_id; }
    const KartProperties* getKartProperties() const { return m_kart_properties; }
    /** The identifier of the kart's kind (empty without properties). */
    const std::string& getIdent() const;

    /** Stores the animation without deleting a previous one (the animation base does that). */
    virtual void setKartAnimation(AbstractKartAnimation* animation) { m_kart_animation = animation; }
    AbstractKartAnimation* getKartAnimation() const { return m_kart_animation; }

    /** The controller that drives the kart (a player's or the computer's), or null. Not owned
     *  here yet. */
    Controller* getController() const { return m_controller; }
    void setController(Controller* controller) { m_controller = controller; }

    /** The reaction to touching another kart; exactly one of the two karts handles attachments. */
    virtual void crashed(AbstractKart* other, bool handle_attachments) = 0;
    /** The reaction to touching the track: its material (or none) and the normal pointing from
     *  the track towards the kart. */
    virtual void crashed(const Material* material, const Vec3& normal) = 0;
    /** Flattens the kart for `time` seconds at the given slowdown. */
    virtual void setSquash(float time, float slowdown) = 0;
    virtual bool isInvulnerable() const = 0;
    virtual bool isEliminated() const = 0;
    /** The signed speed along the kart's heading in metres per second. */
    virtual float getSpeed() const = 0;
    /** The kart's ray-cast vehicle and upright constraint (none before its physics exists). */
    virtual btKart* getVehicle() const = 0;
    virtual btUprightConstraint* getUprightConstraint() const = 0;

    /** The position of wheel `i` (0 to 3) in the kart model, in model coordinates. */
    const Vec3& getWheelGraphicsPosition(int i) const { return m_wheel_graphics_position[i]; }

    // ---- the artists' debug keys (not built yet: the kart's flying, powerup and nitro do
    //      nothing here; the kart overrides them) ----
    /** Rises in the debug fly mode. */
    virtual void flyUp() {}
    /** Sinks in the debug fly mode (and leaves it near the ground). */
    virtual void flyDown() {}
    /** Replaces the powerup (or adds to its count when it is the same kind). */
    virtual void setPowerup(PowerupManager::PowerupType /*type*/, int /*count*/) {}
    /** Sets the collected nitro. */
    virtual void setEnergy(float /*energy*/) {}

    /** The length of the kart's model (its extent along its forward axis). */
    float getKartLength() const { return m_kart_length; }
    /** The kart's skidding (never null). */
    Skidding* getSkidding() const { return m_skidding.get(); }

protected:
    unsigned int m_world_kart_id;
    const KartProperties* m_kart_properties;
    AbstractKartAnimation* m_kart_animation = nullptr;
    /** The model's wheel positions (front right, front left, rear right, rear left). */
    Vec3 m_wheel_graphics_position[4];
    Controller* m_controller = nullptr;
    /** Set from the model when the kart is made; 1 until then. */
    float m_kart_length = 1.0f;
    std::unique_ptr<Skidding> m_skidding;
};
