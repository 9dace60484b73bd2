// Kart: what happens to a kart: crashes, surfaces, items, the finish and the floating text.
#include "karts/kart.hpp"

#include "audio/sfx_base.hpp"
#include "audio/sfx_manager.hpp"
#include "config/user_config.hpp"
#include "graphics/camera.hpp"
#include "graphics/irr_driver.hpp"
#include "graphics/material.hpp"
#include "graphics/particle_emitter.hpp"
#include "graphics/particle_kind_manager.hpp"
#include "guiengine/engine.hpp"
#include "items/attachment.hpp"
#include "items/item.hpp"
#include "items/powerup.hpp"
#include "karts/controllers/controller.hpp"
#include "karts/controllers/end_controller.hpp"
#include "karts/kart_gfx.hpp"
#include "karts/kart_model.hpp"
#include "karts/kart_properties.hpp"
#include "karts/max_speed.hpp"
#include "karts/rescue_animation.hpp"
#include "karts/skidding.hpp"
#include "physics/bt_kart.hpp"
#include "progression/challenge.hpp"
#include "progression/challenge_data.hpp"
#include "progression/game_slot.hpp"
#include "progression/unlock_manager.hpp"
#include "race/linear_world.hpp"
#include "race/race_manager.hpp"
#include "race/world.hpp"
#include "states_screens/race_gui_base.hpp"
#include "tracks/graph_node.hpp"
#include "tracks/quad.hpp"
#include "tracks/quad_graph.hpp"
#include "tracks/terrain_info.hpp"
#include "tracks/track.hpp"
#include "utils/log.hpp"
#include "utils/string_utils.hpp"
#include "utils/translation.hpp"

#include <BulletDynamics/Dynamics/btRigidBody.h>

#include <cmath>
#include <cstdlib>

namespace
{
// The pointer comes in by reference so that the caller's member is cleared too and no later call
// can touch a deleted sound. Without a sound manager the pointer is only dropped.
void deleteSFX(SFXBase*& sfx)
{
    if (sfx && sfx_manager)
        sfx_manager->deleteSFX(sfx);
    sfx = nullptr;
}

// A null sound counts as not playing, and so does a paused one.
bool isPlaying(SFXBase* sfx)
{
    return sfx && sfx->getStatus() == SFXBase::SFX_PLAYING;
}

/** `v` normalised; (0, 0, -1) when it has no horizontal part. */
Vec3 pushDirection(Vec3 v)
{
    // Normalising a zero vector would divide by zero, so a fixed direction stands in. Otherwise
    // the height part is kept, and callers who want a level push must remove it first.
    if (v.getX() == 0.0f && v.getZ() == 0.0f)
        return Vec3(0.0f, 0.0f, -1.0f);
    v.normalize();
    return v;
}

/** Below this length of the contact normal's part across gravity, a contact with the track is the
 *  floor under the kart (flat or sloped less than about 15 degrees), not a wall. */
constexpr float kMinWallSideways = 0.25f;

/** The contact normal without its part along the body's gravity. */
Vec3 sidewaysPart(const btRigidBody* body, const Vec3& normal)
{
    // Gravity is taken from the body, so floor and wall are told apart relative to the kart's own
    // down direction; without a body, world down is used. With zero gravity nothing is subtracted
    // and the whole normal counts as sideways.
    btVector3 g = body ? body->getGravity() : btVector3(0.0f, -1.0f, 0.0f);
    if (g.length2() > 0.0f)
        g.normalize();
    // With gravity (0, -1, 0), a floor normal (0, 1, 0) gives the zero vector, a wall normal (1,
    // 0, 0) stays as it is, and (0.6, 0.8, 0) becomes (0.6, 0, 0). For a unit normal the length is
    // the sine of the slope, which is where the 15 degrees of kMinWallSideways come from.
    return Vec3(normal - g * normal.dot(g));
}
} // namespace

// ---- crashes ---------------------------------------------------------------------------------
void Kart::crashed(AbstractKart* other, bool handle_attachments)
{
    // The caller decides through the flag whether attachments react to this collision; the
    // controller and the crash sound below are handled either way.
    if (handle_attachments && m_attachment && other)
        m_attachment->handleCollisionWithKart(other);
    if (m_controller)
        m_controller->crashed(other);
    playCrashSFX(nullptr, other);
}

void Kart::crashed(const Material* material, const Vec3& normal)
{
    // The push comes first and does its own floor test. It may set m_bounce_back_time to 0.2,
    // which the push-back condition and playCrashSFX below both read, so moving this call changes
    // what they do.
    pushBackFromTerrain(normal);

    // A kart that is already in an animation gets neither particles nor a second rescue or push. A
    // null or NORMAL material goes straight on to the floor test.
    if (material && material->getCollisionReaction() != Material::NORMAL && !m_kart_animation)
    {
        const std::string& particles = material->getCrashResetParticles();
        if (!particles.empty() && m_node)
        {
            // An unknown kind is only logged, and the rescue or push below still happens. The
            // emitter is created at the first such crash and reused afterwards with just its kind
            // exchanged.
            ParticleKind* kind = ParticleKindManager::get()->getParticles(particles);
            if (!kind)
                Log::error("Kart", "Unknown particles kind <%s> in material crash-reset properties\n",
                           particles.c_str());
            else if (!m_collision_particles)
                m_collision_particles = new ParticleEmitter(
                    kind, Vec3(-0.35f * m_kart_width, 0.06f, 0.5f * m_kart_length), m_node);
            else
                m_collision_particles->setParticleType(kind);
        }

        if (material->getCollisionReaction() == Material::RESET)
            startRescue(false);
        else if (material->getCollisionReaction() == Material::PUSH_BACK && m_bounce_back_time <= 0.2f)
        {
            // The direction of travel is normalised, so the impulse does not grow with speed: a
            // velocity of (0, 0, 20) gives (0, -400, -4000). A kart at rest keeps the zero vector
            // and gets only the downward part.
            Vec3 v = getVelocity();
            if (v.length2() > 0.0f)
                v.normalize();
            if (m_body)
                m_body->applyCentralImpulse(btVector3(-4000.0f * v.getX(), -400.0f, -4000.0f * v.getZ()));
            // The condition above admits a remaining time of exactly 0.2 because
            // pushBackFromTerrain may have just set it; a longer one, such as this 2.0, does not
            // pass.
            m_bounce_back_time = 2.0f;
            if (race_manager && race_manager->getMinorMode() == RaceManager::MINOR_MODE_OVERWORLD)
            {
                if (sfx_manager)
                    sfx_manager->quickSound("forcefield");
                RaceGUIBase* gui = World::m_world ? World::m_world->getRaceGUI() : nullptr;
                // The text is split after translation, so the translator decides where the lines
                // break, and each line is added as a message of its own.
                const std::vector<irr::core::stringw> lines =
                    StringUtils::split(_("You need more points\nto enter this challenge!"), L'\n');
                if (gui)
                    for (const irr::core::stringw& line : lines)
                        gui->addMessage(line, nullptr, 4.0f, irr::video::SColor(255, 255, 255, 255), true,
                                        true);
            }
        }
        // A soccer push only shows the particles.
    }

    // The chassis scraping the floor (landing from a jump, a bump) is no crash: the computer
    // driver counts crashes to find out that it is stuck and would rescue a kart driving at full
    // speed, and the crash sound would play on every landing.
    if (sidewaysPart(m_body, normal).length() < kMinWallSideways)
        return;
    // Only contacts with enough sideways part get here. The material's reaction above has already
    // run by then, so a floor can also trigger a rescue or a push.
    if (m_controller)
        m_controller->crashed(material);
    playCrashSFX(material, nullptr);
}

void Kart::pushBackFromTerrain(const Vec3& normal)
{
    // While an earlier timed impulse is still running no new one starts, so lasting contact with a
    // wall does not keep restarting the push. Every early return in this method leaves
    // m_bounce_back_time unchanged.
    if (!m_vehicle || !m_body || m_vehicle->getTimedImpulseTimeLeft() > 0.0f)
        return;
    Vec3 direction;
    switch (m_kart_properties->getTerrainImpulseType())
    {
    case KartProperties::IMPULSE_NORMAL:
    {
        // The normal without its part along gravity: the kart is pushed away sideways only.
        const Vec3 sideways = sidewaysPart(m_body, normal);
        // A floor is no wall: scraping the chassis on flat or gently sloped ground (less than
        // about 15°) pushes nothing, instead of throwing the kart in one fixed direction.
        if (sideways.length() < kMinWallSideways)
            return;
        // Normalising makes the push equally strong for every wall steep enough to pass the test:
        // a sideways part of (0.6, 0, 0) becomes (1, 0, 0).
        direction = pushDirection(sideways);
        break;
    }
    case KartProperties::IMPULSE_TO_DRIVELINE:
    {
        // This type needs a world with a driveline and a track that allows the push. The cast
        // yields null for any other kind of world, and for no world at all.
        const LinearWorld* lw = dynamic_cast<const LinearWorld*>(World::m_world);
        const Track* track = World::m_world ? World::m_world->getTrack() : nullptr;
        if (!lw || !track || !track->isPushBackEnabled() || !QuadGraph::m_quad_graph)
            return;
        const int sector = lw->getSectorForKart(this);
        // The sector indexes the quad graph below, so a kart without a known sector, or with one
        // outside the graph, is not pushed.
        if (sector == QuadGraph::UNKNOWN_SECTOR || sector < 0 ||
            (unsigned int)sector >= QuadGraph::m_quad_graph->getNumNodes())
            return;
        const Quad& quad = QuadGraph::m_quad_graph->getQuadOfNode((unsigned int)sector);
        // The target is the point halfway between corners 0 and 2: (0, 0, 0) and (10, 0, 20) give
        // (5, 0, 10).
        const Vec3 middle = Vec3((quad[0] + quad[2]) * 0.5f);
        Vec3 d = Vec3(middle - getXYZ());
        // Dropping the height keeps the push level even when the kart is above or below the quad.
        // A kart exactly over the middle gets the fixed direction of pushDirection.
        d.setY(0.0f);
        direction = pushDirection(d);
        break;
    }
    default:
        return;
    }
    // The bounce-back time outlasts the impulse itself, which runs for 0.1 s.
    m_bounce_back_time = 0.2f;
    m_vehicle->startTimedImpulse(0.1f, direction * m_kart_properties->getCollisionTerrainImpulse());
}

void Kart::playCrashSFX(const Material* /*material*/, AbstractKart* other)
{
    // At most one decision every 0.5 s of race time (the clock may count down).
    const float now = World::m_world ? World::m_world->getTime() : 0.0f;
    // The absolute difference works for both clock directions: with a last crash at 12.3 and a
    // countdown now at 12.0, the gap is 0.3 and the call ends here.
    if (std::fabs(now - m_time_last_crash) < 0.5f)
        return;
    // The time is stored before the remaining tests, so a contact that stays silent also starts
    // the 0.5 s wait: a slow bump at 10.0 keeps a hard one at 10.3 quiet.
    m_time_last_crash = now;
    if (m_bounce_back_time > 0.0f)
        return;
    if (getVelocity().length() > 0.555f)
    {
        SFXBase* sound = (isShielded() || (other && other->isShielded())) ? m_boing_sound : m_crash_sound;
        if (sound && !isPlaying(sound))
        {
            sound->position(getXYZ());
            sound->play();
        }
        // This counts the decisions for a sound, including those where the sound is null or still
        // playing from before.
        m_crash_sounds_played++;
    }
    // Also keeps the engine off for a moment.
    m_bounce_back_time = 0.1f;
}

// ---- items -----------------------------------------------------------------------------------
void Kart::collectedItem(Item* item, int add_info)
{
    const KartProperties& kp = *m_kart_properties;
    // The energy before the pickup is kept for the controller, which can then tell how much the
    // item really added after the cap.
    const float old_energy = m_collected_energy;
    switch (item->getType())
    {
    case Item::ITEM_BONUS_BOX:
        if (Powerup* powerup = getPowerup())
            powerup->hitBonusBox(*item, add_info);
        break;
    case Item::ITEM_BANANA:
        if (m_attachment)
            m_attachment->hitBanana(item, add_info);
        break;
    case Item::ITEM_NITRO_BIG:
        // The sum may exceed the maximum for a moment; the cap after the switch corrects it for
        // both nitro sizes.
        m_collected_energy += kp.getNitroBigContainer();
        break;
    case Item::ITEM_NITRO_SMALL:
        m_collected_energy += kp.getNitroSmallContainer();
        break;
    case Item::ITEM_BUBBLEGUM:
    {
        // The flag is rewritten with each gum, so it describes the latest one; gum that nobody
        // dropped clears it.
        m_has_caught_villain_bubblegum =
            item->getDroppedBy() && item->getDroppedBy()->getIdent() == "zorvek";
        // A second gum restarts the time instead of adding to it. The same value is passed to the
        // slowdown below, so both get the same duration.
        m_bubblegum_time = kp.getBubblegumTime();
        // The sign is drawn at random, so the kart is turned to one side or the other with equal
        // strength.
        m_bubblegum_torque = (std::rand() % 2) ? kp.getBubblegumTorque() : -kp.getBubblegumTorque();
        m_max_speed->setSlowdown(MaxSpeed::SLOW_DOWN_BUBBLE_GUM, kp.getBubblegumSpeedFraction(),
                                 kp.getBubblegumFadeInTime(), m_bubblegum_time);
        if (m_goo_sound)
        {
            m_goo_sound->position(getXYZ());
            m_goo_sound->play();
        }
        playCustomSFX(4);
        break;
    }
    default:
        break;
    }
    // Capping must come before the controller is told, so that it sees the final energy. With a
    // maximum of 20, say, 18 plus 5 ends at 20.
    if (m_collected_energy > kp.getNitroMax())
        m_collected_energy = kp.getNitroMax();
    if (m_controller)
        m_controller->collectedItem(*item, add_info, old_energy);
}

// ---- the finish ------------------------------------------------------------------------------
namespace
{
/** The single-race challenge the current player is playing, or null (none, or a grand prix). */
const ChallengeData* currentRaceChallenge()
{
    const GameSlot* slot = unlock_manager ? unlock_manager->getCurrentGameSlot() : nullptr;
    if (!slot)
        return nullptr;
    const Challenge* challenge = slot->getCurrentChallenge();
    const ChallengeData* data = challenge ? challenge->getData() : nullptr;
    return data && !data->isGrandPrix() ? data : nullptr;
}
} // namespace

void Kart::finishedRace(float time)
{
    // A repeated call changes nothing: the first time stands and the race manager is told once.
    if (m_finished_race)
        return;
    m_finished_race = true;
    m_finish_time = time;
    // This still reaches the controller that drove the race; the end controller is installed
    // further down, depending on the mode.
    if (m_controller)
        m_controller->finishedRace(time);
    if (m_kart_model)
        m_kart_model->finishedRace();
    if (race_manager)
        race_manager->kartFinishedRace(this, time);
    // Without a race manager there is no mode to choose by, so the kart is marked as finished but
    // keeps its controller and gets no end animation.
    if (!race_manager)
        return;

    RaceGUIBase* gui = World::m_world ? World::m_world->getRaceGUI() : nullptr;
    const unsigned int num_karts =
        World::m_world ? World::m_world->getNumKarts() : race_manager->getNumberOfKarts();
    const irr::video::SColor magenta(255, 255, 0, 255);
    switch (race_manager->getMinorMode())
    {
    case RaceManager::MINOR_MODE_NORMAL_RACE:
    case RaceManager::MINOR_MODE_TIME_TRIAL:
    {
        installEndController();
        // In a single-race challenge the kart cheers when the challenge is met; otherwise when
        // it finished in the better half.
        const ChallengeData* challenge = currentRaceChallenge();
        // The division rounds down: of 5 karts, places 1 and 2 win. The separate test for place 1
        // matters for a kart racing alone, where 1 / 2 gives 0.
        const bool won = challenge ? challenge->isChallengeFulfilled()
                                   : m_race_position == 1 || m_race_position <= (int)num_karts / 2;
        setEndAnimation(won ? KartModel::FRAME_WIN_START : KartModel::FRAME_LOSE_START);
        if (gui)
            gui->addMessage(m_race_position == 1 ? _("You won the race!") : _("You finished the race!"), this,
                            2.0f, magenta, true, false);
        break;
    }
    case RaceManager::MINOR_MODE_FOLLOW_LEADER:
        installEndController();
        // Some places in the middle get no animation: with 8 karts the limit is 5.6, so places 1
        // and 2 cheer, 6 to 8 lose, and 3 to 5 leave m_end_animation as it was.
        if (m_race_position < 3)
            setEndAnimation(KartModel::FRAME_WIN_START);
        else if (m_race_position >= 0.7f * num_karts)
            setEndAnimation(KartModel::FRAME_LOSE_START);
        if (gui && m_race_position == 2)
            gui->addMessage(_("You won the race!"), this, 2.0f, magenta, true, false);
        break;
    case RaceManager::MINOR_MODE_3_STRIKES:
    case RaceManager::MINOR_MODE_SOCCER:
        installEndController();
        break;
    case RaceManager::MINOR_MODE_EASTER_EGG:
        setEndAnimation(KartModel::FRAME_WIN_START);
        installEndController();
        break;
    default:
        break;
    }
}

void Kart::setEndAnimation(int frame)
{
    // The frame is remembered even without a model, so getEndAnimation also works for karts that
    // have none.
    m_end_animation = frame;
    if (m_kart_model)
        m_kart_model->setAnimation((KartModel::AnimationFrameType)frame);
}

void Kart::installEndController()
{
    // The end-of-race driver takes over; the kart keeps the old controller for a restart.
    Controller* previous = m_controller;
    // The new controller takes over the player of the old one, or null if there was no controller.
    setController(new EndController(this, previous ? previous->getPlayer() : nullptr, previous));
}

// ---- surfaces --------------------------------------------------------------------------------
void Kart::handleMaterialSFX(const Material* material)
{
    // Materials are compared by pointer, so two different ones with the same sound name still
    // restart the sound. Leaving for no material is a change too and lets the current sound run
    // out.
    if (material != m_last_sound_material)
    {
        m_last_sound_material = material;
        // The old surface sound plays out; the new one loops while the kart is on the surface.
        deleteSFX(m_previous_terrain_sound);
        // At most two surface sounds exist per kart. If the surface changes again before the old
        // sound has ended, that one is cut off to make room.
        m_previous_terrain_sound = m_terrain_sound;
        if (m_previous_terrain_sound)
            m_previous_terrain_sound->setLoop(false);
        m_terrain_sound = nullptr;
        // The conditional yields a temporary string, which the const reference keeps alive until
        // the end of the block.
        const std::string& name = material ? material->getSFXName() : std::string();
        if (!name.empty() && sfx_manager)
        {
            m_terrain_sound = sfx_manager->createSoundSource(name);
            if (m_terrain_sound)
            {
                const bool is_player = m_controller && m_controller->isPlayerController();
                // With several local players, the surface sounds of karts not driven by a player
                // are created muted.
                if (race_manager && race_manager->getNumLocalPlayers() > 1 && !is_player)
                    m_terrain_sound->volume(0.0f);
                m_terrain_sound->play();
                m_terrain_sound->setLoop(true);
            }
        }
    }
    // This runs on every call, not just on a change, because the old sound ends some time after
    // the kart has left its surface.
    if (m_previous_terrain_sound && m_previous_terrain_sound->getStatus() == SFXBase::SFX_STOPPED)
        deleteSFX(m_previous_terrain_sound);
    if (m_terrain_sound && material)
    {
        const SFXBase::SFXStatus status = m_terrain_sound->getStatus();
        if (status == SFXBase::SFX_PLAYING || status == SFXBase::SFX_PAUSED)
        {
            m_terrain_sound->position(getXYZ());
            // A flying or animated kart does not touch the surface, so its sound is reported as
            // paused; the cannon animation is the exception.
            const bool paused =
                m_flying || (m_kart_animation && m_kart_animation->getName() != "CannonAnimation");
            material->setSFXSpeed(m_terrain_sound, m_speed, paused);
        }
    }
}

void Kart::handleMaterialGFX()
{
    const Material* material = getMaterial();
    if (material && !material->isBelowSurface() && isOnGround() && !m_kart_animation &&
        UserConfigParams::m_graphical_effects)
    {
        const bool skidding = m_skidding && m_skidding->getSkidFactor() > 1.0f;
        const ParticleKind* kind =
            material->getParticlesWhen(skidding ? Material::EMIT_ON_SKID : Material::EMIT_ON_DRIVE);
        // A surface without particles for the current state must set the rate to zero, or the dust
        // of the previous surface would go on.
        if (m_kart_gfx)
        {
            if (kind)
                m_kart_gfx->updateTerrain(kind);
            else
                m_kart_gfx->setCreationRateAbsolute(KartGFX::GFX_TERRAIN, 0.0f);
        }
        return;
    }

    // Off the ground or below a surface: no dust, and a falling kart is watched from where the
    // camera is.
    if (m_kart_gfx)
        m_kart_gfx->setCreationRateAbsolute(KartGFX::GFX_TERRAIN, 0.0f);
    if (m_controller && m_controller->isPlayerController() && !m_finished_race)
    {
        for (Camera* camera : Camera::m_all_cameras)
        {
            if (camera->getKart() != this)
                continue;
            // The falling view needs a material with that effect below a kart that is not flying.
            // Otherwise the camera returns to normal, except from the reverse view, which is left
            // alone so that looking back is not interrupted.
            if (material && material->hasFallingEffect() && !m_flying)
                camera->setMode(Camera::CM_FALLING);
            else if (camera->getMode() != Camera::CM_NORMAL && camera->getMode() != Camera::CM_REVERSE)
                camera->setMode(Camera::CM_NORMAL);
        }
    }
    // (The particles of a surface above the kart, under water, come with the kart effects.)
}

// ---- floating text ---------------------------------------------------------------------------
void Kart::setOnScreenText(const wchar_t* text)
{
    // The text hangs on the kart's scene node, so without a node, a scene manager or a text there
    // is nothing to show.
    if (!m_node || !irr_driver || !irr_driver->getSceneManager() || !text)
        return;
    irr::gui::IGUIFont* font = GUIEngine::Private::g_font;
    // Irrlicht's built-in font steps in when the GUI engine has no font loaded.
    if (!font && irr_driver->getDevice() && irr_driver->getDevice()->getGUIEnvironment())
        font = irr_driver->getDevice()->getGUIEnvironment()->getBuiltInFont();
    if (!font)
        return;
    // The size in pixels is scaled to world units: a text 110 pixels wide becomes 2 units wide. As
    // a child of the kart's node it moves along with the kart, 1.5 units above the node's origin.
    const irr::core::dimension2du size = font->getDimension(text);
    irr_driver->getSceneManager()->addBillboardTextSceneNode(
        font, text, m_node, irr::core::dimension2df(size.Width / 55.0f, size.Height / 55.0f),
        irr::core::vector3df(0.0f, 1.5f, 0.0f), -1, irr::video::SColor(255, 255, 225, 0),
        irr::video::SColor(255, 255, 89, 0));
}
