// PlayerController: the driver of a kart that a person on this machine steers with keys or a gamepad.
#pragma once

#include "karts/controllers/controller.hpp"

class Camera;
class SFXBase;

/** Turns the player's game actions (from the input manager) into the kart's control record:
 *  keys steer along a ramp over time, sticks steer in proportion; accelerating before the start
 *  earns a penalty; the player's camera looks back on request or when driving backwards; a rescue
 *  starts on request; the player hears feedback for zippers, items, the start penalty and kart
 *  animations. The constructor creates the player's camera (owned by the camera list) and makes
 *  the kart the player's kart. */
class PlayerController : public Controller
{
public:
    /** Drives `kart` for `player`; `player_index` is not used (the camera takes the next index). */
    PlayerController(AbstractKart* kart, StateManager::ActivePlayer* player, unsigned int player_index);
    /** Deletes the sounds; the camera stays with the camera list. */
    ~PlayerController() override;

    /** Forgets held keys and the start penalty. */
    void reset() override;
    /** Forgets held keys and clears the whole control record (not the start penalty): keys held
     *  while the race was paused do not stick. */
    void resetInputState();
    void update(float dt) override;
    /** A game action from the player's device. A press of fire, rescue or nitro that is released
     *  before the kart's next update still counts once: the release waits until a frame has
     *  seen the press (a key tap can fall between two frames). */
    void action(PlayerAction action, int value) override;
    void handleZipper(bool play_sound) override;
    void collectedItem(const Item& item, int add_info, float previous_energy) override;
    /** Beeps the kart behind when this kart lost a place. */
    void setPosition(int position) override;
    bool isPlayerController() const override { return true; }
    bool isNetworkController() const override { return false; }
    bool disableSlipstreamBonus() const override { return false; }
    void crashed(const AbstractKart* /*other*/) override {}
    void crashed(const Material* /*material*/) override {}
    void newLap(int /*lap*/) override {}
    /** The skid bonus straightens the steering. */
    void skidBonusTriggered() override;
    /** The camera switches to the track's end cameras. */
    void finishedRace(float time) override;

    Camera* getCamera() const { return m_camera; }
    /** The steering request in raw units: positive left, negative right. */
    int getSteerValue() const { return m_steer_val; }
    /** Seconds of the early-start penalty still to serve. */
    float getStartPenaltyTime() const { return m_start_penalty_time; }

protected:
    /** Moves the kart's steering towards the request `steer_val` (ramp for keys and sticks at
     *  their end, proportional otherwise). */
    void steer(float dt, int steer_val);
    /** Plays a sound if there is one (no sound manager, or sound off: none). */
    static void play(SFXBase* sound);
    /** Turns one action into the control record, at once. */
    void applyAction(PlayerAction action, int value);
    /** Once the start and its penalty are over: a throttle still held drives the kart, unless the
     *  brake is held too. */
    void resumeHeldThrottle();
    /** The bit of an action whose press must be seen by a frame (fire, rescue, nitro), else 0. */
    static unsigned int tapBit(PlayerAction action);

    /** Pressed actions (tapBit) that no update has seen yet. */
    unsigned int m_taps_unseen = 0;
    /** Actions released before any update saw their press: released after the next update. */
    unsigned int m_taps_release_pending = 0;

    int m_steer_val = 0;
    int m_steer_left_val = 0;
    int m_steer_right_val = 0;
    int m_accel_held_val = 0;
    bool m_brake_held = false;
    bool m_nitro_held = false;
    float m_start_penalty_time = 0.0f;
    /** The start (or its penalty) has been keeping the throttle at 0. */
    bool m_throttle_blocked = false;
    Camera* m_camera = nullptr;
    SFXBase* m_penalty_sound = nullptr;     // "bzzt": start penalty, kart animations
    SFXBase* m_zipper_sound = nullptr;      // "wee"
    SFXBase* m_bad_item_sound = nullptr;    // "ugh": banana, bubble gum
    SFXBase* m_collect_sound = nullptr;     // "grab_collectable"
    SFXBase* m_energy_full_sound = nullptr; // "energy_bar_full"
};
