// Swatter: aiming, the swing, squashing, and swatting a bomb away.
#include "items/swatter.hpp"

#include "audio/sfx_base.hpp"
#include "audio/sfx_manager.hpp"
#include "graphics/irr_driver.hpp"
#include "io/file_manager.hpp"
#include "items/attachment.hpp"
#include "karts/abstract_kart.hpp"
#include "karts/kart_properties.hpp"
#include "race/world.hpp"
#include "states_screens/race_gui_base.hpp"
#include "utils/string_utils.hpp"
#include "utils/translation.hpp"

#include <cmath>
#include <cstdlib>
#include <vector>

// Drives a swatter held by a kart, in one of two modes fixed at construction. Normally each update
// picks the nearest candidate, turns the model to it and starts a swing once it is within reach;
// half way through the animation the karts around the head are squashed, and onAnimationEnd
// returns the phase to aiming. In bomb mode a frame counter advanced by dt drives the animation
// and moves the bomb node aside, and only this mode reports itself finished. The model node is
// borrowed from the kart's attachment and may be null; the bomb node and the sound are released
// here.
Swatter::Swatter(AbstractKart* kart, bool removing_bomb, irr::scene::ISceneNode* bomb_scene_node)
    : AttachmentPlugin(kart), m_removing_bomb(removing_bomb), m_bomb_scene_node(bomb_scene_node)
{
    m_scene_node = kart->getAttachment() ? kart->getAttachment()->getNode() : nullptr;
    if (m_scene_node)
        m_scene_node->setPosition(irr::core::vector3df(0.0f, 0.2f, -0.4f));
    // Bomb mode swaps in its own mesh and plays it once without looping; otherwise speed 0 holds
    // the model still until a swing starts.
    if (removing_bomb)
    {
        if (m_scene_node && irr_driver && file_manager)
        {
            const std::string file = file_manager->getModelFile("swatter_anim2.b3d");
            irr::scene::IAnimatedMesh* mesh = file.empty() ? nullptr : irr_driver->getAnimatedMesh(file);
            if (mesh)
                m_scene_node->setMesh(mesh);
            m_scene_node->setRotation(irr::core::vector3df(0.0f, -180.0f, 0.0f));
            m_scene_node->setAnimationSpeed(0.9f);
            m_scene_node->setCurrentFrame(0.0f);
            m_scene_node->setLoopMode(false);
        }
    }
    else if (m_scene_node)
        m_scene_node->setAnimationSpeed(0);

    if (sfx_manager)
        m_swat_sound =
            sfx_manager->createSoundSource(kart->getIdent() == "zorvek" ? "hammer" : "swatter", true);
}

Swatter::~Swatter()
{
    // The bomb node is still set here if the swatter goes away before frame 35 or the animation
    // ends earlier than that.
    if (m_bomb_scene_node && irr_driver)
        irr_driver->removeNode(m_bomb_scene_node);
    if (m_swat_sound && sfx_manager)
        sfx_manager->deleteSFX(m_swat_sound);
}

// ----------------------------------------------------------------------------------------------
float Swatter::reach2() const
{
    const KartProperties* kp = m_kart->getKartProperties();
    // Without properties the reach is 0, and since callers compare with a strict less-than, no
    // kart is ever in reach.
    return kp ? kp->getSwatterDistance2() : 0.0f;
}

bool Swatter::isCandidate(const AbstractKart* kart) const
{
    // Karts that are already squashed are left out, so aiming moves on to another kart and a
    // second swing does not flatten the same one again.
    return kart != m_kart && !kart->isEliminated() && !kart->isInvulnerable() && !kart->isSquashed();
}

namespace
{
/** Brings the absolute transforms of `node` and all its parents up to date, from the root down:
 *  joint nodes made on first use and a kart that moved since the last drawn frame are current. */
void updateAbsoluteChain(irr::scene::ISceneNode* node)
{
    std::vector<irr::scene::ISceneNode*> chain;
    for (irr::scene::ISceneNode* n = node; n; n = n->getParent())
        chain.push_back(n);
    // The list runs from the node up to the root, so it is walked backwards: each absolute
    // transform is built from its parent's, which must be current first.
    for (auto it = chain.rbegin(); it != chain.rend(); ++it)
        (*it)->updateAbsolutePosition();
}
} // namespace

Vec3 Swatter::headPosition() const
{
    if (!m_scene_node)
        return m_kart->getXYZ();
    // A model without the head joint swings from the node itself.
    irr::scene::ISceneNode* head = m_scene_node->getJointNode("Swatter");
    if (!head)
        head = m_scene_node;
    updateAbsoluteChain(head);
    return Vec3(head->getAbsolutePosition());
}

void Swatter::chooseTarget()
{
    m_target = nullptr;
    World* world = World::m_world;
    if (!world)
        return;
    float best = 0.0f;
    for (unsigned int i = 0; i < world->getNumKarts(); i++)
    {
        AbstractKart* kart = world->getKart(i);
        if (!isCandidate(kart))
            continue;
        const float d2 = (kart->getXYZ() - m_kart->getXYZ()).length2();
        // The first candidate is taken whatever its distance, so the initial 0 in best never
        // counts. On equal distances the kart with the lower index stays the target.
        if (!m_target || d2 < best)
        {
            m_target = kart;
            best = d2;
        }
    }
}

void Swatter::pointToTarget()
{
    if (!m_scene_node)
        return;
    if (!m_target)
    {
        m_scene_node->setRotation(irr::core::vector3df(0, 0, 0));
        return;
    }
    // The angle is taken from the node's world position, which may be stale after the kart moved.
    // The aiming phase also relies on this refresh when it measures the reach.
    updateAbsoluteChain(m_scene_node);
    const Vec3 p(m_scene_node->getAbsolutePosition());
    const Vec3 t = m_target->getXYZ();
    const double a = std::atan2(-(double)(t.getZ() - p.getZ()), (double)(t.getX() - p.getX()));
    // The world angle is made relative to the kart's heading, because the node turns with its
    // parent. With heading 0, a target straight along +X gives 0 + 105 = 105 degrees, and one
    // along +Z gives -90 + 105 = 15 degrees.
    const float y = (float)((a - m_kart->getHeading()) * 180.0 / M_PI + 105.0);
    m_scene_node->setRotation(irr::core::vector3df(0.0f, y, 0.0f));
}

// ----------------------------------------------------------------------------------------------
bool Swatter::updateAndTestFinished(float dt)
{
    if (m_removing_bomb)
    {
        // The counter runs at 25 frames per second of game time: the bomb starts moving at frame
        // 32.5, after about 1.3 s, and its node is removed at frame 35, after about 1.4 s.
        m_bomb_frame += 25.0f * dt;
        if (m_scene_node)
        {
            m_scene_node->setRotation(irr::core::vector3df(0.0f, -180.0f, 0.0f));
            m_scene_node->setCurrentFrame(m_bomb_frame);
        }
        if (m_bomb_frame >= 32.5f && m_bomb_scene_node)
        {
            irr::core::vector3df pos = m_bomb_scene_node->getPosition();
            pos.X -= 15.0f * dt;
            m_bomb_scene_node->setPosition(pos);
            irr::core::vector3df rot = m_bomb_scene_node->getRotation();
            rot.X -= 15.0f * dt;
            m_bomb_scene_node->setRotation(rot);
        }
        // Without a node the animation counts as over at once.
        const float end = m_scene_node ? (float)m_scene_node->getEndFrame() : 0.0f;
        // Tested before the removal below, so an animation that ends by frame 35 leaves the bomb
        // node to the destructor.
        if (m_bomb_frame >= end)
            return true;
        if (m_bomb_frame >= 35.0f && m_bomb_scene_node)
        {
            if (irr_driver)
                irr_driver->removeNode(m_bomb_scene_node);
            // Cleared so that neither a later update nor the destructor touches the removed node.
            m_bomb_scene_node = nullptr;
        }
        return false;
    }

    switch (m_phase)
    {
    case SWAT_AIMING:
    {
        chooseTarget();
        pointToTarget();
        if (!m_target)
            break;
        const Vec3 from = m_scene_node ? Vec3(m_scene_node->getAbsolutePosition()) : m_kart->getXYZ();
        // Distances stay squared on both sides, which avoids a square root. The reach is measured
        // from the swatter's node here, but from its head when the blow lands.
        if ((m_target->getXYZ() - from).length2() < reach2())
        {
            m_phase = SWAT_DOWN;
            if (m_scene_node)
            {
                m_scene_node->setCurrentFrame(0.0f);
                // The animation must not loop, because its end is what brings the phase back to
                // aiming through onAnimationEnd.
                m_scene_node->setLoopMode(false);
                m_scene_node->setAnimationSpeed(100.0f);
            }
        }
        break;
    }
    case SWAT_DOWN:
    {
        // The target chosen while aiming is kept during the downswing, so the model follows that
        // kart even if another comes closer.
        pointToTarget();
        const float end = m_scene_node ? (float)m_scene_node->getEndFrame() : 0.0f;
        const float frame = m_scene_node ? m_scene_node->getFrameNr() : 0.0f;
        // The blow lands at half the animation: with an end frame of 20, at frame 10. Without a
        // node both values are 0, so it lands on the first update of this phase.
        if (frame >= 0.5f * end)
        {
            squashThingsAround();
            // Leaving the phase right after the blow limits each swing to one squash.
            m_phase = SWAT_UP;
            // A model without frames never reports the end of its animation: aim again now.
            if (end <= (m_scene_node ? (float)m_scene_node->getStartFrame() : 0.0f))
                m_phase = SWAT_AIMING;
        }
        break;
    }
    // The upswing has nothing to do per update; it waits for onAnimationEnd.
    default:
        break;
    }
    return false;
}

// ----------------------------------------------------------------------------------------------
void Swatter::squashThingsAround()
{
    // Everything is measured from the head, not from the chosen target: several karts can be hit
    // by one blow, and a target that got away is missed.
    const Vec3 head = headPosition();
    if (m_swat_sound)
    {
        m_swat_sound->position(head);
        m_swat_sound->play();
    }
    World* world = World::m_world;
    if (!world)
        return;
    const KartProperties* kp = m_kart->getKartProperties();
    for (unsigned int i = 0; i < world->getNumKarts(); i++)
    {
        AbstractKart* kart = world->getKart(i);
        if (!isCandidate(kart) || (kart->getXYZ() - head).length2() >= reach2())
            continue;
        if (kp)
            kart->setSquash(kp->getSquashDuration(), kp->getSquashSlowdown());

        const irr::core::stringw message =
            StringUtils::insertValues(getHitString(kart), {kart->getName(), m_kart->getName()});
        if (!message.empty() && world->getRaceGUI())
            world->getRaceGUI()->addMessage(TranslationCalls::reorder(message), nullptr, 3.0f,
                                            irr::video::SColor(255, 255, 255, 255), false, false);

        Attachment* attachment = kart->getAttachment();
        // A bomb carried by the squashed kart goes off as well, with the swatter's holder passed
        // along as the first kart.
        if (attachment && attachment->getType() == Attachment::ATTACH_BOMB)
        {
            attachment->update(10000.0f);
            Attachment::explodeBomb(m_kart, "explosion.xml", kart);
        }
        world->kartHit(kart->getWorldKartId());
    }
}

irr::core::stringw Swatter::getHitString(const AbstractKart* /*kart*/) const
{
    // The text is picked at random on each call and does not depend on the kart, so two calls for
    // the same hit can differ.
    switch (rand() % 3)
    {
    case 0:
        // I18N: a swatter flattened a kart; %0 is the name of the kart that was hit, %1 the kart whose item hit it
        return _LTR("%1 thinks %0 is a big fly");
    case 1:
        // I18N: a swatter flattened a kart; %0 is the name of the kart that was hit, %1 the kart whose item hit it
        return _LTR("%1 flattens %0");
    default:
        // I18N: a swatter flattened a kart; %s is its name
        return _LTR("%s feels flat today");
    }
}
