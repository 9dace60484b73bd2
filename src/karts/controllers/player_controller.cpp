// PlayerController: the driver of a kart that a person on this machine steers.
#include "karts/controllers/player_controller.hpp"

#include "audio/sfx_base.hpp"
#include "audio/sfx_manager.hpp"
#include "config/qvr_config.hpp"
#include "config/user_config.hpp"
#include "graphics/camera.hpp"
#include "graphics/irr_driver.hpp"
#include "graphics/post_processing.hpp"
#include "items/attachment.hpp"
#include "items/item.hpp"
#include "karts/abstract_kart.hpp"
#include "karts/controllers/kart_control.hpp"
#include "karts/kart_properties.hpp"
#include "karts/rescue_animation.hpp"
#include "karts/skidding.hpp"
#include "race/history.hpp"
#include "race/linear_world.hpp"
#include "race/race_manager.hpp"
#include "race/world.hpp"
#include "states_screens/race_gui_base.hpp"
#include "states_screens/state_manager.hpp"
#include "tracks/graph_node.hpp"
#include "tracks/quad_graph.hpp"
#include "utils/log.hpp"
#include "utils/translation.hpp"

#include <algorithm>
#include <cmath>

namespace
{
/** Raw values beyond this are a key or a stick at its very end: they steer along the ramp. */
constexpr int RAMP_THRESHOLD = 32766;
/** A brake value above this brakes (half of the full scale). */
constexpr int BRAKE_THRESHOLD = 16384;
constexpr float FULL_SCALE = 32768.0f;

SFXBase* createSound(const char* name)
{
    return sfx_manager ? sfx_manager->createSoundSource(name, true) : nullptr;
}

void deleteSound(SFXBase* sound)
{
    if (sound && sfx_manager)
        sfx_manager->deleteSFX(sound);
}
} // namespace

PlayerController::PlayerController(AbstractKart* kart, StateManager::ActivePlayer* player,
                                   unsigned int /*player_index*/)
    : Controller(kart, player)
{
    if (m_player)
        m_player->setKart(kart);
    m_camera = new Camera((int)Camera::m_all_cameras.size(), kart);
    Camera::m_all_cameras.push_back(m_camera);
    m_penalty_sound = createSound("bzzt");
    m_zipper_sound = createSound("wee");
    m_bad_item_sound = createSound("ugh");
    m_collect_sound = createSound("grab_collectable");
    m_energy_full_sound = createSound("energy_bar_full");
    reset();
}

PlayerController::~PlayerController()
{
    deleteSound(m_penalty_sound);
    deleteSound(m_zipper_sound);
    deleteSound(m_bad_item_sound);
    deleteSound(m_collect_sound);
    deleteSound(m_energy_full_sound);
}

void PlayerController::play(SFXBase* sound)
{
    if (sound)
        sound->play();
}

void PlayerController::reset()
{
    m_steer_val = 0;
    m_steer_left_val = 0;
    m_steer_right_val = 0;
    m_accel_held_val = 0;
    m_brake_held = false;
    m_nitro_held = false;
    m_start_penalty_time = 0.0f;
    m_throttle_blocked = false;
    m_taps_unseen = 0;
    m_taps_release_pending = 0;
}

void PlayerController::resetInputState()
{
    m_steer_val = 0;
    m_steer_left_val = 0;
    m_steer_right_val = 0;
    m_accel_held_val = 0;
    m_brake_held = false;
    m_nitro_held = false;
    m_taps_unseen = 0;
    m_taps_release_pending = 0;
    if (m_controls)
        m_controls->reset();
}

unsigned int PlayerController::tapBit(PlayerAction action)
{
    switch (action)
    {
    case PA_FIRE:
        return 1u;
    case PA_RESCUE:
        return 2u;
    case PA_NITRO:
        return 4u;
    default:
        return 0u;
    }
}

void PlayerController::action(PlayerAction action, int value)
{
    if (!m_controls)
        return;
    const unsigned int bit = tapBit(action);
    if (bit && value != 0)
    {
        m_taps_unseen |= bit;
        m_taps_release_pending &= ~bit;
    }
    else if (bit && (m_taps_unseen & bit))
    {
        // Released before a frame saw the press: the next update sees it pressed, the one after
        // released.
        m_taps_release_pending |= bit;
        return;
    }
    applyAction(action, value);
}

void PlayerController::applyAction(PlayerAction action, int value)
{
    KartControl& c = *m_controls;
    switch (action)
    {
    case PA_STEER_LEFT:
        m_steer_left_val = value;
        if (value != 0)
        {
            m_steer_val = value;
            if (c.m_skid == KartControl::SC_NO_DIRECTION)
                c.m_skid = KartControl::SC_LEFT;
        }
        else
            m_steer_val = m_steer_right_val; // a right key still held takes over
        break;
    case PA_STEER_RIGHT:
        m_steer_right_val = -value;
        if (value != 0)
        {
            m_steer_val = -value;
            if (c.m_skid == KartControl::SC_NO_DIRECTION)
                c.m_skid = KartControl::SC_RIGHT;
        }
        else
            m_steer_val = m_steer_left_val;
        break;
    case PA_ACCEL:
        m_accel_held_val = value;
        if (value != 0 && !(m_start_penalty_time > 0.0f))
        {
            c.m_accel = value / FULL_SCALE;
            c.m_brake = false;
            c.m_nitro = m_nitro_held;
        }
        else
        {
            c.m_accel = 0.0f;
            c.m_brake = m_brake_held;
            c.m_nitro = false;
        }
        break;
    case PA_BRAKE:
        m_brake_held = value != 0;
        if (value > BRAKE_THRESHOLD)
        {
            c.m_brake = true;
            c.m_accel = 0.0f;
            c.m_nitro = false;
        }
        else if (m_start_penalty_time > 0.0f)
        {
            // The early-start penalty still runs: the held throttle waits for its end like a
            // throttle pressed now would (the end of the penalty resumes it).
            c.m_brake = false;
            c.m_accel = 0.0f;
            c.m_nitro = false;
        }
        else
        {
            // Releasing the brake brings back the throttle that is still held.
            c.m_brake = false;
            c.m_accel = m_accel_held_val / FULL_SCALE;
            c.m_nitro = m_nitro_held && m_accel_held_val != 0;
        }
        break;
    case PA_NITRO:
        m_nitro_held = value != 0;
        c.m_nitro = value != 0 && c.m_accel != 0.0f;
        break;
    case PA_DRIFT:
        if (value == 0)
            c.m_skid = KartControl::SC_NONE;
        else if (m_steer_val > 0)
            c.m_skid = KartControl::SC_LEFT;
        else if (m_steer_val < 0)
            c.m_skid = KartControl::SC_RIGHT;
        else
            c.m_skid = KartControl::SC_NO_DIRECTION;
        break;
    case PA_RESCUE:
        c.m_rescue = value != 0;
        break;
    case PA_FIRE:
        c.m_fire = value != 0;
        break;
    case PA_LOOK_BACK:
        c.m_look_back = value != 0;
        break;
    case PA_PAUSE_RACE:
        if (value != 0)
            StateManager::get()->escapePressed();
        break;
    default:
        // Menu actions and anything beyond the game actions do not drive the kart.
        break;
    }
}

void PlayerController::resumeHeldThrottle()
{
    if (!m_throttle_blocked)
        return;
    m_throttle_blocked = false;
    // Until now every frame cleared the throttle, and a key held since then sends no new press: a
    // desktop repeats only the last key pressed, a gamepad's trigger never repeats. The start (or
    // its penalty) is over, so the throttle the player still holds drives the kart now, unless
    // the brake is held too: the frames before the start cleared the brake as well, and a held
    // brake wins over a throttle that sent no new press.
    if (m_accel_held_val != 0 && m_controls->m_accel == 0.0f && !m_controls->m_brake && !m_brake_held)
        applyAction(PA_ACCEL, m_accel_held_val);
}

void PlayerController::steer(float dt, int steer_val)
{
    KartControl& c = *m_controls;
    if (UserConfigParams::m_gamepad_debug)
    {
        Log::debug("PlayerController", "steering: steer_val %d ", steer_val);
        if (World::m_world && World::m_world->getRaceGUI())
        {
            RaceGUIBase* gui = World::m_world->getRaceGUI();
            gui->clearAllMessages();
            gui->addMessage(irr::core::stringw(L"steer_val ") + irr::core::stringw(steer_val), m_kart, 1.0f,
                            irr::video::SColor(255, 255, 0, 255), false, false);
        }
    }

    float s = c.m_steer;
    // A kart that is still turning back out of a drift does not steer until it is straight.
    const Skidding* skidding = m_kart->getSkidding();
    if (qvr_config && qvr_config->m_disable_steer_while_unskid && c.m_skid == KartControl::SC_NONE &&
        skidding && skidding->getVisualSkidRotation() != 0.0f)
        s = 0.0f;

    float step;
    const bool back_to_centre =
        s != 0.0f && (steer_val == 0 || (s > 0.0f && steer_val > 0) || (s < 0.0f && steer_val < 0));
    if (back_to_centre)
        step = dt / m_kart->getKartProperties()->getTimeResetSteer();
    else
        step = dt / m_kart->getTimeFullSteer(std::fabs(s));

    if (steer_val > 0)
    {
        if (steer_val > RAMP_THRESHOLD)
            s -= step;
        else
            s = -steer_val / 32767.0f;
    }
    else if (steer_val < 0)
    {
        if (steer_val < -RAMP_THRESHOLD)
            s += step;
        else
            s = -steer_val / 32767.0f;
    }
    else if (s > 0.0f)
        s = std::max(0.0f, s - step);
    else if (s < 0.0f)
        s = std::min(0.0f, s + step);

    if (UserConfigParams::m_gamepad_debug)
        Log::debug("PlayerController", "  set to: %f\n", s);
    c.m_steer = std::clamp(s, -1.0f, 1.0f);
}

namespace
{
/** In a race along a drive line: the angle in radians from the kart's heading to the middle of the
 *  road 15 m further along the line than the kart's own place on it (positive: the road ahead lies
 *  to the kart's right, the side the "steer right" key turns to). The point ahead slides smoothly
 *  along the line as the kart moves, also when the kart passes from one quad to the next, so that
 *  the angle has no jumps a driver reading it would answer. False in worlds without a drive line. */
bool angleToRoadAhead(const AbstractKart& kart, float* angle)
{
    const LinearWorld* world = dynamic_cast<const LinearWorld*>(World::m_world);
    const QuadGraph* graph = QuadGraph::m_quad_graph;
    if (!world || !graph || graph->getNumNodes() == 0)
        return false;
    int node = world->getSectorForKart(&kart);
    if (node < 0 || (unsigned int)node >= graph->getNumNodes())
        return false;
    const unsigned int count = graph->getNumNodes();
    // How far the kart is past the centre of its quad, along the way to the next one.
    const GraphNode& first = graph->getNode((unsigned int)node);
    float ahead = 15.0f;
    if (first.getNumberOfSuccessors() > 0)
    {
        const Vec3& from = first.getCenter();
        const Vec3 along = graph->getNode(first.getSuccessor(0)).getCenter() - from;
        const float length = along.length();
        if (length > 0.001f)
            ahead += std::clamp((kart.getXYZ() - from).dot(along) / length, 0.0f, length);
    }
    Vec3 target = first.getCenter();
    for (unsigned int steps = 0; steps < count; steps++)
    {
        const GraphNode& current = graph->getNode((unsigned int)node);
        if (current.getNumberOfSuccessors() == 0)
            break;
        const unsigned int next = current.getSuccessor(0);
        const float step = current.getDistanceToSuccessor(0);
        if (step >= ahead && step > 0.0f)
        {
            // The point ahead lies between this quad's centre and the next one's.
            const Vec3& a = current.getCenter();
            target = a + (graph->getNode(next).getCenter() - a) * (ahead / step);
            break;
        }
        ahead -= step;
        node = (int)next;
        target = graph->getNode(next).getCenter();
    }
    const btVector3 local = kart.getTrans().inverse()(target);
    *angle = std::atan2(local.getX(), local.getZ());
    return true;
}
} // namespace

void PlayerController::update(float dt)
{
    if (!m_controls || !m_kart)
        return;
    // Taps whose press an earlier frame saw are released now; the presses not seen yet are seen
    // by this frame (the kart reads its controls after this update).
    for (PlayerAction a : {PA_FIRE, PA_RESCUE, PA_NITRO})
    {
        const unsigned int bit = tapBit(a);
        if ((m_taps_release_pending & bit) && !(m_taps_unseen & bit))
        {
            m_taps_release_pending &= ~bit;
            applyAction(a, 0);
        }
    }
    m_taps_unseen = 0;
    KartControl& c = *m_controls;
    if (UserConfigParams::m_gamepad_debug)
    {
        Log::debug("PlayerController", "irr_driver");
        // Where the keys took the kart (read back by tests that drive the game's window).
        const Vec3 xyz = m_kart->getXYZ();
        float angle = 0.0f;
        if (angleToRoadAhead(*m_kart, &angle))
            Log::debug("PlayerController", "kart %u at %.2f %.2f %.2f speed %.2f road ahead %.3f",
                       m_kart->getWorldKartId(), xyz.getX(), xyz.getY(), xyz.getZ(), m_kart->getSpeed(), angle);
        else
            Log::debug("PlayerController", "kart %u at %.2f %.2f %.2f speed %.2f", m_kart->getWorldKartId(),
                       xyz.getX(), xyz.getY(), xyz.getZ(), m_kart->getSpeed());
    }

    if (!history || history->replayHistory() == 0)
        steer(dt, m_steer_val);

    World* world = World::m_world;
    const WorldStatus::Phase phase = world ? world->getPhase() : WorldStatus::PHASE_RACE;
    if (phase <= WorldStatus::PHASE_SET)
    {
        // Every frame before the start clears the throttle, and a key or trigger held since an
        // earlier frame need not send its press again (a desktop repeats only the last key pressed,
        // a trigger never repeats): a throttle still held is accelerating as much as a repeated one.
        const bool accelerating = c.m_accel != 0.0f || m_accel_held_val != 0;
        if (accelerating || c.m_brake || c.m_fire || c.m_nitro)
        {
            if (phase == WorldStatus::PHASE_SET && m_start_penalty_time == 0.0f)
            {
                if (RaceGUIBase* gui = world ? world->getRaceGUI() : nullptr)
                {
                    gui->addMessage(_("Penalty time!!"), m_kart, 2.0f, irr::video::SColor(255, 255, 128, 0),
                                    true, false);
                    gui->addMessage(_("Don't accelerate before go"), m_kart, 2.0f,
                                    irr::video::SColor(255, 210, 100, 50), true, false);
                }
                play(m_penalty_sound);
                m_start_penalty_time = qvr_config ? qvr_config->m_penalty_time : 0.0f;
            }
            c.m_brake = false;
            c.m_accel = 0.0f;
        }
        m_throttle_blocked = true;
        return;
    }

    if (m_start_penalty_time > 0.0f)
    {
        m_start_penalty_time -= dt;
        if (m_start_penalty_time > 0.0f)
            return;
        m_start_penalty_time = 0.0f;
        resumeHeldThrottle();
        return;
    }
    resumeHeldThrottle();

    if (m_camera && m_camera->getMode() != Camera::CM_FINAL)
    {
        const int threshold = UserConfigParams::m_reverse_look_threshold;
        const bool backwards = threshold > 0 && m_kart->getSpeed() < -(float)threshold;
        if (c.m_look_back || backwards)
            m_camera->setMode(Camera::CM_REVERSE);
        else if (m_camera->getMode() == Camera::CM_REVERSE)
            m_camera->setMode(Camera::CM_NORMAL);
    }

    if (c.m_rescue && !m_kart->getKartAnimation())
    {
        new RescueAnimation(m_kart, false); // the kart owns its animation
        c.m_rescue = false;
    }

    // The buzz while the kart is being rescued, thrown or shot; not while it is being reset.
    const Attachment* attachment = m_kart->getAttachment();
    if (m_kart->getKartAnimation() && !(attachment && attachment->getType() == Attachment::ATTACH_RESET))
        play(m_penalty_sound);
}

void PlayerController::skidBonusTriggered()
{
    if (m_controls)
        m_controls->m_steer = 0.0f;
}

void PlayerController::finishedRace(float /*time*/)
{
    if (m_camera)
        m_camera->setMode(Camera::CM_FINAL);
}

void PlayerController::handleZipper(bool play_sound)
{
    if (play_sound)
        play(m_zipper_sound);
    else if (m_zipper_sound && m_zipper_sound->getStatus() != SFXBase::SFX_PLAYING &&
             m_kart->getMaterial() != m_kart->getLastMaterial())
        play(m_zipper_sound); // a new zipper surface
    if (irr_driver && irr_driver->getPostProcessing() && m_camera)
        irr_driver->getPostProcessing()->giveBoost((unsigned int)m_camera->getIndex());
    m_kart->showZipperFire();
}

void PlayerController::collectedItem(const Item& item, int /*add_info*/, float previous_energy)
{
    const float energy = m_kart->getEnergy();
    const float max = m_kart->getKartProperties() ? m_kart->getKartProperties()->getNitroMax() : 0.0f;
    const float target = race_manager ? (float)race_manager->getEnergyTarget() : 0.0f;
    if (previous_energy < max && energy == max)
        play(m_energy_full_sound);
    else if (target > 0.0f && previous_energy < target && energy == target)
        play(m_energy_full_sound);
    else
    {
        switch (item.getType())
        {
        case Item::ITEM_BANANA:
        case Item::ITEM_BUBBLEGUM:
            play(m_bad_item_sound);
            break;
        case Item::ITEM_TRIGGER:
            break;
        default:
            play(m_collect_sound);
            break;
        }
    }
}

void PlayerController::setPosition(int position)
{
    World* world = World::m_world;
    if (!world || m_kart->getPosition() >= position)
        return;
    // This kart was overtaken.
    for (unsigned int i = 0; i < world->getNumKarts(); i++)
    {
        AbstractKart* kart = world->getKart(i);
        if (kart->getPosition() == position + 1)
        {
            kart->beep();
            break;
        }
    }
}
