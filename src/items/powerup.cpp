// Powerup: the kind of powerup a kart carries, how many, and what using one does.
#include "items/powerup.hpp"

#include "audio/sfx_base.hpp"
#include "audio/sfx_manager.hpp"
#include "config/qvr_config.hpp"
#include "items/attachment.hpp"
#include "items/item_manager.hpp"
#include "items/projectile_manager.hpp"
#include "items/rubber_ball.hpp"
#include "karts/abstract_kart.hpp"
#include "karts/controllers/controller.hpp"
#include "karts/kart_properties.hpp"
#include "network/network_manager.hpp"
#include "network/race_state.hpp"
#include "physics/triangle_mesh.hpp"
#include "race/race_manager.hpp"
#include "race/world.hpp"
#include "states_screens/race_gui_base.hpp"
#include "tracks/track.hpp"
#include "utils/translation.hpp"

#include <algorithm>
#include <cstdlib>

namespace
{
// N_ only marks the texts for translation; showMessage() translates the chosen one when it is
// shown.
const char* const kSwitchMessages[3] = {N_("Magic, son. Nothing else in the world smells like that."),
                                        N_("A wizard did it!"), N_("Banana? Box? Banana? Box? Banana? Box?")};
const char* const kParachuteMessages[3] = {N_("Geronimo!!!"), N_("The Space Shuttle has landed!"),
                                           N_("Do you want to fly kites?")};
// I18N: shown when a kart uses the anchor; %s is the name of the kart ahead that it slows down
const char* const kAnchorMessages[3] = {N_("Arrr, the %s dropped anchor, Captain!"),
                                        N_("%s pays the next round of grog!"), N_("%s is a mighty pirate!")};

/** The custom sound a kart plays when it uses a powerup. */
constexpr unsigned int kShootCustomSound = 9;
/** How many times a rubber ball drawn too soon after the last is drawn again. */
constexpr int kMaxBallDraws = 20;

// Null means that the powerup has no sound source of its own. The default covers the cake, the
// plunger and the rubber ball.
const char* soundOf(PowerupManager::PowerupType type)
{
    switch (type)
    {
    case PowerupManager::POWERUP_BUBBLEGUM:
        return "goo";
    case PowerupManager::POWERUP_BOWLING:
        return "bowling_shoot";
    case PowerupManager::POWERUP_SWITCH:
        return "swap";
    case PowerupManager::POWERUP_PARACHUTE:
        return "parachute";
    case PowerupManager::POWERUP_ANCHOR:
        return "anvil";
    case PowerupManager::POWERUP_ZIPPER:
    case PowerupManager::POWERUP_SWATTER:
        return nullptr;
    default:
        return "shoot";
    }
}

// A null kart or one without a controller does not count as a player's.
bool isPlayerKart(const AbstractKart* kart)
{
    const Controller* c = kart ? kart->getController() : nullptr;
    return c && c->isPlayerController();
}

// Accepts null, so callers can pass m_sound without testing it.
void playAt(SFXBase* sound, const Vec3& xyz)
{
    if (!sound)
        return;
    sound->position(xyz);
    sound->play();
}
} // namespace

// ----------------------------------------------------------------------------------------------
Powerup::Powerup(AbstractKart* kart)
    : m_sound(nullptr), m_type(PowerupManager::POWERUP_NOTHING), m_number(0), m_owner(kart)
{
    reset();
}

// ----------------------------------------------------------------------------------------------
Powerup::~Powerup()
{
    if (m_sound && sfx_manager)
        sfx_manager->deleteSFX(m_sound);
    m_sound = nullptr;
}

// ----------------------------------------------------------------------------------------------
void Powerup::reset()
{
    // Cleared by hand and not through set(), which adds to the count when the kind is the same.
    // After this the default powerup below replaces whatever the kart held.
    m_type = PowerupManager::POWERUP_NOTHING;
    m_number = 0;
    int type = 0, amount = 0;
    // Both values start at zero, so without a world the kart begins with nothing.
    if (World::m_world)
        World::m_world->getDefaultCollectibles(&type, &amount);
    // The plain integer is checked against the range of kinds before it is cast to one.
    if (type > PowerupManager::POWERUP_NOTHING && type < PowerupManager::POWERUP_MAX && amount > 0)
        set((PowerupManager::PowerupType)type, amount);
}

// ----------------------------------------------------------------------------------------------
void Powerup::set(PowerupManager::PowerupType type, int n)
{
    // More of the same kind adds up and keeps the sound source: 2 and then 3 give 5.
    if (type == m_type)
    {
        m_number += n;
        return;
    }
    m_number = n;
    m_type = type;
    // The old source goes first, because the pointer to it is overwritten below.
    if (m_sound && sfx_manager)
        sfx_manager->deleteSFX(m_sound);
    m_sound = nullptr;
    const char* sound = soundOf(type);
    if (sound && sfx_manager)
        m_sound = sfx_manager->createSoundSource(sound, true);
}

// ----------------------------------------------------------------------------------------------
Material* Powerup::getIcon() const
{
    return powerup_manager ? powerup_manager->getIcon(m_type) : nullptr;
}

// ----------------------------------------------------------------------------------------------
void Powerup::adjustSound()
{
    if (!m_sound || !m_owner)
        return;
    m_sound->position(m_owner->getXYZ());
    // Volumes are adjusted only when several local players share the speakers; otherwise just the
    // position is set.
    if (race_manager && race_manager->getNumLocalPlayers() > 1)
    {
        const unsigned int karts = World::m_world ? World::m_world->getNumKarts() : 1;
        // Karts not driven by a player get quieter the more karts there are: 8 karts give 0.125,
        // while a single one is capped at 0.5. The inner maximum prevents a division by zero.
        const float volume = isPlayerKart(m_owner) ? 1.0f : std::min(0.5f, 1.0f / std::max(1u, karts));
        m_sound->volume(volume);
    }
}

// ----------------------------------------------------------------------------------------------
void Powerup::showMessage(const char* const texts[3], const irr::core::stringw* name)
{
    // The random number is drawn before the display is checked, so the rand() sequence advances
    // alike with and without a race display.
    const char* text = texts[rand() % 3];
    if (!World::m_world || !World::m_world->getRaceGUI())
        return;
    const irr::core::stringw message = name ? _(text, *name) : _(text);
    World::m_world->getRaceGUI()->addMessage(message, nullptr, 3.0f, irr::video::SColor(255, 255, 255, 255),
                                             false, false);
}

// ----------------------------------------------------------------------------------------------
int Powerup::encodeBoxOutcome(PowerupManager::PowerupType type, unsigned int n)
{
    // Zero stands for no powerup, and decodeBoxOutcome() rejects it.
    if (type <= PowerupManager::POWERUP_NOTHING || type >= PowerupManager::POWERUP_MAX || n == 0)
        return 0;
    // The low four bits hold the kind and the three above them the count. Kind 3 with count 2
    // gives 0x23, or 35; a count of 9 is stored as 7. A kind above 15 would run into the count.
    return (int)(std::min(n, 7u) << 4) | (int)type;
}

// Reverses encodeBoxOutcome(). Both outputs are cleared first, so a rejected value leaves no
// powerup and a count of zero.
bool Powerup::decodeBoxOutcome(int extra, PowerupManager::PowerupType* type, unsigned int* n)
{
    *type = PowerupManager::POWERUP_NOTHING;
    *n = 0;
    // 0x7f is the largest value with a count of 7 and all four kind bits set; anything above it
    // cannot come from the encoder.
    if (extra <= 0 || extra > 0x7f)
        return false;
    // For 35 the mask gives kind 3 and the shift gives count 2.
    const int kind = extra & 0x0f;
    const unsigned int count = (unsigned int)(extra >> 4);
    // A value in range can still be invalid: 0x03 has a kind but a count of zero.
    if (kind <= PowerupManager::POWERUP_NOTHING || kind >= PowerupManager::POWERUP_MAX || count == 0)
        return false;
    *type = (PowerupManager::PowerupType)kind;
    *n = count;
    return true;
}

// Settles the kind and count first, from the server's outcome or by a draw of its own, and only
// then combines them with what the kart carries.
void Powerup::hitBonusBox(const Item& item, int add_info)
{
    if (!m_owner || !powerup_manager)
        return;
    const int position = m_owner->getPosition();
    unsigned int n = 1;
    // Happens before the draw, so the wait for the next ball is then measured from time zero: at
    // 40 s it counts as 40 s long.
    if (m_type == PowerupManager::POWERUP_RUBBERBALL)
        powerup_manager->setBallCollectTime(0.0f);

    const float now = World::m_world ? World::m_world->getTime() : 0.0f;
    PowerupManager::PowerupType type = PowerupManager::POWERUP_NOTHING;
    // Zero also takes this path. It decodes to no powerup, so a client whose server drew nothing
    // keeps what it has.
    if (add_info >= 0)
    {
        // The LAN server's draw: every machine gives the kart the same powerup.
        decodeBoxOutcome(add_info, &type, &n);
        if (type == PowerupManager::POWERUP_RUBBERBALL)
            powerup_manager->setBallCollectTime(now);
    }
    else
    {
        // A ball that comes too soon is drawn again. If the last came at 50 s and the gap is 20 s,
        // a ball at 60 s is rejected and one at 71 s accepted. The last draw is taken whatever it
        // is, so the loop ends even if the list holds nothing but balls.
        for (int draw = 1; draw <= kMaxBallDraws; draw++)
        {
            // A position below 1 is raised to 1 before the lookup. Each draw also passes the
            // count, so the count kept belongs to the last draw.
            type = powerup_manager->getRandomPowerup((unsigned int)std::max(position, 1), &n);
            if (type != PowerupManager::POWERUP_RUBBERBALL)
                break;
            if (draw == kMaxBallDraws ||
                now - powerup_manager->getBallCollectTime() > RubberBall::m_time_between_balls)
            {
                powerup_manager->setBallCollectTime(now);
                break;
            }
        }
        // Recorded after the loop, so clients learn the final draw and not the rejected ones.
        // ItemManager::collect() leaves this event out for bonus boxes.
        if (network_manager && network_manager->getMode() == NetworkManager::NW_SERVER && race_state)
        {
            n = std::min(n, 7u); // the most the outcome byte carries: every machine gets the same
            race_state->recordItemEvent((int)m_owner->getWorldKartId(), item.getIndex(), encodeBoxOutcome(type, n));
        }
    }
    // An empty draw list gives nothing: the kart keeps what it has.
    if (type == PowerupManager::POWERUP_NOTHING || n == 0)
        return;

    if (m_type != PowerupManager::POWERUP_NOTHING)
    {
        // In the first mode below, the kart keeps its kind and gains the count whatever was drawn.
        // In the second it gains only if the kinds match, and otherwise the box gives nothing. In
        // any other mode set() replaces a different kind and adds to the same one.
        const int mode = qvr_config ? qvr_config->m_powerup_collect_mode : QVRConfig::POWERUP_MODE_NEW;
        if (mode == QVRConfig::POWERUP_MODE_SAME)
        {
            m_number = std::min(m_number + (int)n, MAX_STACK);
            return;
        }
        if (mode == QVRConfig::POWERUP_MODE_ONLY_IF_SAME)
        {
            if (type == m_type)
                m_number = std::min(m_number + (int)n, MAX_STACK);
            return;
        }
    }
    set(type, (int)n);
}

// ----------------------------------------------------------------------------------------------
void Powerup::use()
{
    if (!m_owner)
        return;
    // An empty hand, the zipper and the swatter play no custom kart sound.
    if (m_type != PowerupManager::POWERUP_NOTHING && m_type != PowerupManager::POWERUP_ZIPPER &&
        m_type != PowerupManager::POWERUP_SWATTER)
        m_owner->playCustomSFX(kShootCustomSound);
    // Kinds without a sound source of their own arrive here with null and get the general one.
    if (!m_sound && sfx_manager)
        m_sound = sfx_manager->createSoundSource("shoot", true);
    // Counted before the effect runs, so a use that ends early is still spent. With an empty hand
    // this gives -1, which is put back to 0 at the end.
    m_number--;

    switch (m_type)
    {
    case PowerupManager::POWERUP_NOTHING:
        // The horn stays silent while a kart animation is running.
        if (!m_owner->getKartAnimation())
            m_owner->beep();
        break;
    case PowerupManager::POWERUP_BUBBLEGUM:
        useBubblegum();
        break;
    case PowerupManager::POWERUP_CAKE:
    case PowerupManager::POWERUP_BOWLING:
    case PowerupManager::POWERUP_PLUNGER:
    case PowerupManager::POWERUP_RUBBERBALL:
        // With this setting, firing a weapon costs the kart its shield.
        if (qvr_config && qvr_config->m_bubblegum_restrict_weapons)
            m_owner->setShieldTime(0.0f);
        adjustSound();
        if (m_sound)
            m_sound->play();
        if (projectile_manager)
            projectile_manager->newProjectile(m_owner, m_type);
        break;
    case PowerupManager::POWERUP_ZIPPER:
        m_owner->handleZipper(nullptr, true);
        break;
    case PowerupManager::POWERUP_SWITCH:
        if (ItemManager::get())
            ItemManager::get()->switchItems();
        playAt(m_sound, m_owner->getXYZ());
        showMessage(kSwitchMessages);
        break;
    case PowerupManager::POWERUP_SWATTER:
        if (Attachment* attachment = m_owner->getAttachment())
            attachment->set(Attachment::ATTACH_SWATTER,
                            m_owner->getKartProperties() ? m_owner->getKartProperties()->getSwatterDuration()
                                                         : 0.0f);
        break;
    case PowerupManager::POWERUP_PARACHUTE:
        useParachute();
        break;
    case PowerupManager::POWERUP_ANCHOR:
        useAnchor();
        break;
    default:
        break;
    }

    // The sound source is left in place, because deleting it here would cut off the sound that has
    // just started.
    if (m_number <= 0)
    {
        m_number = 0;
        m_type = PowerupManager::POWERUP_NOTHING;
    }
}

// ----------------------------------------------------------------------------------------------
void Powerup::useBubblegum()
{
    if (m_owner->getControls().m_look_back)
    {
        // Dropped behind: onto the ground straight below the kart.
        const Track* track = World::m_world ? World::m_world->getTrack() : nullptr;
        const TriangleMesh* mesh = track ? track->getTriangleMesh() : nullptr;
        // Without a track mesh there is no ground to find, and no gum is placed.
        if (!mesh || !ItemManager::get())
            return;
        const Vec3 xyz = m_owner->getXYZ();
        btVector3 hit, normal;
        const Material* material = nullptr;
        // The ray goes from the kart 10000 units straight down; if it meets nothing, no gum is
        // dropped.
        if (!mesh->castRay(xyz, xyz + btVector3(0.0f, -10000.0f, 0.0f), &hit, &material, &normal))
            return;
        Vec3 n(normal);
        // A normal of zero length cannot be normalized, so straight up is used in its place.
        if (n.length2() > 0.0f)
            n.normalize();
        else
            n = Vec3(0.0f, 1.0f, 0.0f);
        adjustSound();
        if (m_sound)
            m_sound->play();
        // Takes x and z from the kart and the height from the ground, slightly sunk in: ground at
        // 2.00 puts the gum at 1.95.
        const Vec3 at(xyz.getX(), hit.getY() - 0.05f, xyz.getZ());
        ItemManager::get()->newItem(Item::ITEM_BUBBLEGUM, at, n, m_owner);
        return;
    }

    // Worn as a shield; a shield still worn adds its remaining time.
    float t = qvr_config ? qvr_config->m_bubblegum_shield_time : 10.0f;
    // With 10 s for a new shield and 4 s left on the old one, the new one lasts 14 s.
    if (m_owner->isShielded())
        t += m_owner->getShieldTime();
    if (Attachment* attachment = m_owner->getAttachment())
        attachment->set(m_owner->getIdent() == "zorvek" ? Attachment::ATTACH_ZORVEK_BUBBLEGUM_SHIELD
                                                        : Attachment::ATTACH_BUBBLEGUM_SHIELD,
                        t, nullptr);
    if (sfx_manager)
    {
        // The source made for the powerup is released before its pointer is overwritten with the
        // shield sound.
        if (m_sound)
            sfx_manager->deleteSFX(m_sound);
        m_sound = sfx_manager->createSoundSource("inflate", true);
    }
    adjustSound();
    if (m_sound)
        m_sound->play();
}

// ----------------------------------------------------------------------------------------------
void Powerup::useParachute()
{
    World* world = World::m_world;
    const AbstractKart* player_kart = nullptr;
    if (world)
    {
        const int own_position = m_owner->getPosition();
        const float time = qvr_config ? qvr_config->m_parachute_time_other : 0.0f;
        for (unsigned int i = 0; i < world->getNumKarts(); i++)
        {
            AbstractKart* kart = world->getKart(i);
            // Only karts ahead are hit: an owner in third place reaches the first and second, and
            // a leader reaches nobody.
            if (!kart || kart == m_owner || kart->isEliminated() || kart->getPosition() >= own_position)
                continue;
            // A shield stops the parachute but loses some of its time for it.
            if (kart->isShielded())
            {
                kart->decreaseShieldTime();
                continue;
            }
            if (Attachment* attachment = kart->getAttachment())
                attachment->set(Attachment::ATTACH_PARACHUTE, time, nullptr);
            // With several players hit, the last one in kart order decides where the sound is
            // heard.
            if (isPlayerKart(kart))
                player_kart = kart;
        }
    }
    if (m_sound)
    {
        // The owner's position is used if a player drives it, else that of a player who was hit.
        // With neither, the source keeps its position.
        if (isPlayerKart(m_owner))
            m_sound->position(m_owner->getXYZ());
        else if (player_kart)
            m_sound->position(player_kart->getXYZ());
        m_sound->play();
    }
    showMessage(kParachuteMessages);
}

// ----------------------------------------------------------------------------------------------
void Powerup::useAnchor()
{
    World* world = World::m_world;
    if (!world)
        return;
    AbstractKart* leader = nullptr;
    for (unsigned int i = 0; i < world->getNumKarts(); i++)
    {
        AbstractKart* kart = world->getKart(i);
        // An eliminated kart is passed over even if it still holds first place.
        if (kart && kart != m_owner && !kart->isEliminated() && kart->getPosition() == 1)
        {
            leader = kart;
            break;
        }
    }
    // The owner leads: the anchor is gone without effect.
    if (!leader)
        return;
    if (Attachment* attachment = leader->getAttachment())
        attachment->set(Attachment::ATTACH_ANVIL, qvr_config ? qvr_config->m_anvil_time : 0.0f, nullptr);
    // Follows the new attachment, so that the weight is worked out with the anvil in place.
    leader->updateWeight();
    // The factor is halved on top of the setting: 0.4 becomes 0.2, and without a configuration it
    // is 0.5.
    leader->adjustSpeed(0.5f * (qvr_config ? qvr_config->m_anvil_speed_factor : 1.0f));
    // Heard at the leader if a player drives it, so that the victim notices, and otherwise at the
    // owner.
    playAt(m_sound, isPlayerKart(leader) ? leader->getXYZ() : m_owner->getXYZ());
    // Kept in a local variable because showMessage() takes a pointer to the name.
    const irr::core::stringw name = leader->getName();
    showMessage(kAnchorMessages, &name);
}
