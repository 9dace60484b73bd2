// Attachment: what hangs on a kart, and the bomb, banana and shield rules.
#include "items/attachment.hpp"

#include "audio/sfx_base.hpp"
#include "audio/sfx_manager.hpp"
#include "config/qvr_config.hpp"
#include "config/user_config.hpp"
#include "graphics/explosion.hpp"
#include "graphics/irr_driver.hpp"
#include "items/attachment_manager.hpp"
#include "items/attachment_plugin.hpp"
#include "items/item.hpp"
#include "items/item_manager.hpp"
#include "items/projectile_manager.hpp"
#include "items/swatter.hpp"
#include "karts/abstract_kart.hpp"
#include "karts/controllers/controller.hpp"
#include "karts/explosion_animation.hpp"
#include "karts/kart_properties.hpp"
#include "network/network_manager.hpp"
#include "network/race_state.hpp"
#include "physics/triangle_mesh.hpp"
#include "race/race_manager.hpp"
#include "race/world.hpp"
#include "tracks/track.hpp"

#include <algorithm>
#include <cstdlib>

namespace
{
// Runs the life of the one thing a kart carries at a time. set() replaces the current attachment,
// update() counts its time down and acts when it ends, and clear() returns to the empty state;
// banana hits and kart collisions choose between these calls. Other methods often end an
// attachment just by setting m_time_left to zero, and the next update() then does the exploding or
// popping. One scene node is reused for the successive attachments, and it, the sounds and the
// managers may be null, so uses are guarded.
irr::scene::IAnimatedMesh* meshOf(Attachment::AttachmentType type)
{
    return attachment_manager ? attachment_manager->getMesh(type) : nullptr;
}

bool graphicalEffects()
{
    return UserConfigParams::m_graphical_effects;
}
} // namespace

// ----------------------------------------------------------------------------------------------
Attachment::Attachment(AbstractKart* kart) : m_kart(kart)
{
    makeNode();
}

// Also called by set() when the swatter takes the old node over. The bomb mesh only gives the node
// something to start with; set() puts in the right one, and the node stays hidden until then.
void Attachment::makeNode()
{
    // Cleared first so that an early return leaves no pointer to the former node.
    m_node = nullptr;
    irr::scene::IAnimatedMesh* bomb = meshOf(ATTACH_BOMB);
    if (!irr_driver || !bomb)
        return;
    m_node = irr_driver->addAnimatedMesh(bomb);
    if (!m_node)
        return;
    m_node->setAnimationEndCallback(this);
    if (m_kart->getNode())
        m_node->setParent(m_kart->getNode());
    m_node->setVisible(false);
}

Attachment::~Attachment()
{
    if (m_node && irr_driver)
    {
        // The node must not keep a callback to an object that is going away.
        m_node->setAnimationEndCallback(nullptr);
        irr_driver->removeNode(m_node);
    }
    delete m_plugin;
    if (sfx_manager)
    {
        if (m_tick_sound)
            sfx_manager->deleteSFX(m_tick_sound);
        if (m_pop_sound)
            sfx_manager->deleteSFX(m_pop_sound);
    }
}

// ----------------------------------------------------------------------------------------------
void Attachment::set(AttachmentType type, float time, AbstractKart* previous_owner)
{
    bool was_bomb = false;
    irr::scene::ISceneNode* bomb_node = nullptr;
    // This has to come before clear(): makeNode() swaps in a fresh node, so clear() hides that one
    // and the bomb stays visible for the swatter to hit.
    if (type == ATTACH_SWATTER && m_type == ATTACH_BOMB)
    {
        // The old node keeps showing the bomb; the swatter swats it away.
        was_bomb = true;
        bomb_node = m_node;
        if (m_node)
            m_node->setAnimationEndCallback(nullptr);
        makeNode();
    }
    clear();
    // Attachments start small and update() grows them by 1.5 per second, so reaching full size 1.0
    // takes about half a second.
    m_node_scale = 0.3f;

    switch (type)
    {
    case ATTACH_BOMB:
        if (m_node && meshOf(ATTACH_BOMB))
            m_node->setMesh(meshOf(ATTACH_BOMB));
        if (m_tick_sound && sfx_manager)
            sfx_manager->deleteSFX(m_tick_sound);
        m_tick_sound = sfx_manager ? sfx_manager->createSoundSource("clock") : nullptr;
        if (m_tick_sound)
        {
            m_tick_sound->setLoop(true);
            m_tick_sound->position(m_kart->getXYZ());
            m_tick_sound->play();
        }
        break;
    case ATTACH_SWATTER:
    {
        // Only the mesh depends on the kart; m_type stays the type passed in.
        const AttachmentType look = m_kart->getIdent() == "zorvek" ? ATTACH_ZORVEK_SWATTER : ATTACH_SWATTER;
        if (m_node && meshOf(look))
            m_node->setMesh(meshOf(look));
        m_plugin = new Swatter(m_kart, was_bomb, bomb_node);
        bomb_node = nullptr; // the swatter owns it now
        break;
    }
    default:
        if (m_node && meshOf(type))
            m_node->setMesh(meshOf(type));
        break;
    }
    // Without a swatter to take it, a handed-over bomb node would be lost.
    if (bomb_node && irr_driver)
        irr_driver->removeNode(bomb_node);

    // Without graphical effects the mesh stands still on its first frame.
    if (m_node && !graphicalEffects())
    {
        m_node->setAnimationSpeed(0);
        m_node->setCurrentFrame(0);
    }
    if (m_node)
    {
        m_node->setScale(irr::core::vector3df(0.3f, 0.3f, 0.3f));
        m_node->setRotation(irr::core::vector3df(0, 0, 0));
    }
    // Stored after clear(), which would reset the type and the time again.
    m_type = type;
    m_time_left = time;
    m_previous_owner = previous_owner;

    if (type == ATTACH_PARACHUTE)
    {
        // The floor of 1.5 keeps the release speed in update() above zero, so a kart that is
        // standing still also loses its parachute. With a fraction of 0.5, a start at 20 releases
        // at 10 and a start at rest at 0.75.
        m_start_speed = std::max(m_kart->getSpeed(), 1.5f);
        if (m_node && graphicalEffects())
            m_node->setAnimationSpeed(50);
    }
    if (m_node)
        m_node->setVisible(true);
}

// ----------------------------------------------------------------------------------------------
void Attachment::clear()
{
    // Forget the plug-in and the tick sound first, so that nothing can reach them twice.
    AttachmentPlugin* plugin = m_plugin;
    m_plugin = nullptr;
    delete plugin;
    // Does nothing when update() has already stopped the sound of an exploded bomb.
    if (m_tick_sound)
    {
        SFXBase* tick = m_tick_sound;
        m_tick_sound = nullptr;
        tick->stop();
        if (sfx_manager)
            sfx_manager->deleteSFX(tick);
    }
    const bool had_anvil = m_type == ATTACH_ANVIL;
    m_type = ATTACH_NOTHING;
    m_time_left = 0.0f;
    if (m_node)
    {
        // The node is kept for the next attachment, so its place and rotation go back to neutral.
        m_node->setVisible(false);
        m_node->setPosition(irr::core::vector3df(0, 0, 0));
        m_node->setRotation(irr::core::vector3df(0, 0, 0));
    }
    (void)had_anvil;
    // Comes after m_type is reset, so the kart works out its weight with no attachment.
    m_kart->updateWeight();
}

// ----------------------------------------------------------------------------------------------
void Attachment::explodeBomb(const AbstractKart* effect_kart, const char* particle_file,
                             AbstractKart* exploding_kart)
{
    // The effect appears at effect_kart while exploding_kart gets the explosion animation. The
    // projectile manager takes the effect over; without one it is deleted here.
    Explosion* explosion = new Explosion(effect_kart->getXYZ(), "explosion", particle_file);
    if (effect_kart->getController() && effect_kart->getController()->isPlayerController())
        explosion->setPlayerKartHit();
    if (projectile_manager)
        projectile_manager->addHitEffect(explosion);
    else
        delete explosion;
    ExplosionAnimation::create(exploding_kart);
}

void Attachment::update(float dt)
{
    if (m_type == ATTACH_NOTHING)
        return;
    m_time_left -= dt;

    // A shield must enclose the kart, so it grows to 1.1 times the kart's highest point but at
    // least to 1.0: a height of 1.5 gives 1.65, a height of 0.8 gives 1.0.
    const float target = isShield() ? std::max(1.0f, 1.1f * m_kart->getHighestPoint()) : 1.0f;
    if (m_node_scale < target)
    {
        m_node_scale = std::min(target, m_node_scale + 1.5f * dt);
        if (m_node)
            m_node->setScale(irr::core::vector3df(m_node_scale, m_node_scale, m_node_scale));
    }

    // The plug-in can end the attachment before its time. clear() deletes it, so nothing below may
    // run for it.
    if (m_plugin && m_plugin->updateAndTestFinished(dt))
    {
        clear();
        return;
    }

    switch (m_type)
    {
    case ATTACH_PARACHUTE:
    {
        const float done = qvr_config ? qvr_config->m_parachute_done_fraction : 0.5f;
        if (m_kart->getSpeed() <= m_start_speed * done)
        {
            m_time_left = -1.0f;
            clear();
            return;
        }
        break;
    }
    case ATTACH_BOMB:
    {
        if (m_tick_sound)
            m_tick_sound->position(m_kart->getXYZ());
        if (m_node)
        {
            // Ties the picture to the countdown, one frame per second, so that the last frames
            // coincide with the explosion. With frames 0 to 61, m is 60: 10 seconds left shows
            // frame 50, and no time left shows frame 60. While more than m seconds remain the
            // frame is left alone.
            const float m = (float)(m_node->getEndFrame() - m_node->getStartFrame() - 1);
            if (m >= m_time_left && m_time_left >= 0.0f)
                m_node->setCurrentFrame(m - m_time_left);
        }
        // Only the explosion and the silence happen here; the check at the end of the method
        // removes the bomb.
        if (m_time_left <= 0.0f)
        {
            explodeBomb(m_kart, "explosion_bomb.xml", m_kart);
            if (m_tick_sound)
            {
                SFXBase* tick = m_tick_sound;
                m_tick_sound = nullptr;
                tick->stop();
                if (sfx_manager)
                    sfx_manager->deleteSFX(tick);
            }
        }
        break;
    }
    case ATTACH_BUBBLEGUM_SHIELD:
    case ATTACH_ZORVEK_BUBBLEGUM_SHIELD:
        // A shield hit by a banana gets here too: hitBanana() sets the time to zero and the next
        // step takes it below.
        if (m_time_left < 0.0f)
        {
            m_time_left = 0.0f;
            if (sfx_manager)
            {
                // The pop sound outlives the shield, as clear() leaves it alone; it is freed at
                // the next pop or in the destructor.
                if (m_pop_sound)
                    sfx_manager->deleteSFX(m_pop_sound);
                m_pop_sound = sfx_manager->createSoundSource("bubblegum_explode");
                if (m_pop_sound)
                {
                    m_pop_sound->position(m_kart->getXYZ());
                    m_pop_sound->play();
                }
            }
            // The popped shield leaves a bubble gum on the ground under the kart.
            const Track* track = World::m_world ? World::m_world->getTrack() : nullptr;
            const TriangleMesh* mesh = track ? track->getTriangleMesh() : nullptr;
            if (mesh && ItemManager::get())
            {
                const Vec3 xyz = m_kart->getXYZ();
                btVector3 hit, normal;
                const Material* material = nullptr;
                // Looks straight down for the ground. Where the ray hits nothing, no bubble gum is
                // dropped.
                if (mesh->castRay(xyz, xyz + btVector3(0, -10000.0f, 0), &hit, &material, &normal))
                {
                    // A zero normal has no direction and cannot be normalized.
                    Vec3 n(normal);
                    if (n.length2() > 0.0f)
                        n.normalize();
                    // Keeps the kart's X and Z but takes the height from the ground, sunk
                    // slightly: ground at 2.0 puts the item at 1.95.
                    ItemManager::get()->newItem(Item::ITEM_BUBBLEGUM,
                                                Vec3(xyz.getX(), hit.getY() - 0.05f, xyz.getZ()), n, m_kart);
                }
            }
        }
        break;
    default:
        break;
    }

    // Shared end for every type, including a bomb or shield handled just above.
    if (m_time_left <= 0.0f)
        clear();
}

// ----------------------------------------------------------------------------------------------
void Attachment::hitBanana(Item* item, int new_attachment)
{
    // On the LAN server every banana is recorded for the clients, with the attachment chosen
    // here (-1 when the banana gives none), so that they do not choose their own.
    const auto record = [&](int outcome)
    {
        if (item && network_manager && network_manager->getMode() == NetworkManager::NW_SERVER && race_state)
            race_state->recordItemEvent((int)m_kart->getWorldKartId(), item->getIndex(), outcome);
    };
    // The shield absorbs the banana at the cost of its remaining time; update() then pops it.
    if (isShield())
    {
        record(-1);
        m_time_left = 0.0f;
        return;
    }
    // In battle mode a banana counts as a hit and explodes the kart instead of attaching
    // something.
    if (race_manager && race_manager->isBattleMode())
    {
        record(-1);
        if (World::m_world)
            World::m_world->kartHit(m_kart->getWorldKartId());
        ExplosionAnimation::create(m_kart);
        return;
    }

    float leftover = 0.0f;
    bool add_new = true;
    switch (m_type)
    {
    case ATTACH_BOMB:
    {
        explodeBomb(m_kart, "explosion_bomb.xml", m_kart);
        clear();
        if (new_attachment == -1)
            new_attachment = rand() % 3;
        // The banana stays away until the kart has landed after its explosion, so that it cannot
        // drive over it again straight away.
        const KartProperties* kp = m_kart->getKartProperties();
        // Taking the larger value never shortens a wait already running: an explosion time of 1.5
        // asks for at least 3.5.
        if (item && kp)
            item->setReturnTime(std::max(item->getReturnTime(), kp->getExplosionTime() + 2.0f));
        add_new = false;
        break;
    }
    case ATTACH_PARACHUTE:
    case ATTACH_ANVIL:
        // A kart already slowed gets the anvil whatever number was passed in. The time left must
        // be saved now, since set() clears it, and is added to the anvil's own time.
        new_attachment = 2;
        leftover = m_time_left;
        break;
    default:
        m_kart->playCustomSFX(8);
        // Minus one asks for a draw from 0, 1 or 2: parachute, bomb or anvil in the switch below.
        // A number given by the caller is kept.
        if (new_attachment == -1)
            new_attachment = rand() % 3;
        break;
    }
    record(new_attachment);
    if (!add_new || !qvr_config)
        return;
    switch (new_attachment)
    {
    case 0:
        set(ATTACH_PARACHUTE, qvr_config->m_parachute_time + leftover);
        m_start_speed = std::max(m_kart->getSpeed(), 1.5f);
        break;
    case 1:
        set(ATTACH_BOMB, qvr_config->m_bomb_time + leftover);
        break;
    case 2:
        set(ATTACH_ANVIL, qvr_config->m_anvil_time + leftover);
        m_kart->adjustSpeed(qvr_config->m_anvil_speed_factor);
        // Needed again after set(), whose own weight update ran inside clear(), before the anvil
        // was in m_type.
        m_kart->updateWeight();
        break;
    default:
        break;
    }
}

// ----------------------------------------------------------------------------------------------
void Attachment::handleCollisionWithKart(AbstractKart* other)
{
    Attachment* theirs = other->getAttachment();
    if (!theirs)
        return;
    const float increase = qvr_config ? qvr_config->m_bomb_time_increase : 0.0f;
    // With more than two karts a bomb cannot go straight back to the kart it came from; with only
    // two it may, as there is no one else to take it.
    const bool many_karts = World::m_world && World::m_world->getNumKarts() > 2;

    if (m_type == ATTACH_BOMB)
    {
        if (other->isShielded())
        {
            other->decreaseShieldTime();
            return;
        }
        // Two bombs do not change hands: both timers drop to zero and each kart explodes in its
        // own update.
        if (theirs->getType() == ATTACH_BOMB)
        {
            m_time_left = 0.0f;
            theirs->setTimeLeft(0.0f);
            return;
        }
        if (other == m_previous_owner && many_karts)
            return;
        // The time is read before clear() resets it. The bomb continues its countdown with a small
        // extension, and this kart is noted as the previous owner.
        theirs->set(ATTACH_BOMB, m_time_left + increase, m_kart);
        other->playCustomSFX(8);
        clear();
        return;
    }
    // The same exchange seen from the receiving side, so it does not matter which of the two karts
    // handles the collision.
    if (theirs->getType() == ATTACH_BOMB)
    {
        if (m_kart == theirs->getPreviousOwner() && many_karts)
        {
            m_kart->playCustomSFX(1);
            other->playCustomSFX(1);
            return;
        }
        if (m_kart->isShielded())
        {
            m_kart->decreaseShieldTime();
            return;
        }
        set(ATTACH_BOMB, theirs->getTimeLeft() + increase, other);
        // Must follow set(), which needed the bomb's remaining time.
        theirs->clear();
        m_kart->playCustomSFX(8);
        return;
    }
    // No bomb on either side, so the contact only makes a sound.
    m_kart->playCustomSFX(1);
    other->playCustomSFX(1);
}

// ----------------------------------------------------------------------------------------------
void Attachment::OnAnimationEnd(irr::scene::IAnimatedMeshSceneNode* /*node*/)
{
    // The node reports the end of its animation here; attachments without a plug-in ignore it.
    if (m_plugin)
        m_plugin->onAnimationEnd();
}
