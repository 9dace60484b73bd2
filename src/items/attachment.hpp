// Attachment: what hangs on a kart (parachute, bomb, anvil, swatter, bubble-gum shield).
#pragma once

#include "utils/no_copy.hpp"
#include "utils/random_generator.hpp"

#include <irrlicht.h>

class AbstractKart;
class AttachmentPlugin;
class Item;
class SFXBase;

/** Every kart has exactly one attachment; its type says what, if anything, is attached. The kart
 *  updates it every frame and asks it for the shield rules. */
class Attachment : public NoCopy, public irr::scene::IAnimationEndCallBack
{
public:
    enum AttachmentType
    {
        ATTACH_PARACHUTE = 0,
        ATTACH_BOMB = 1,
        ATTACH_ANVIL = 2,
        ATTACH_SWATTER = 3,
        ATTACH_ZORVEK_SWATTER = 4,
        ATTACH_RESET = 5,
        ATTACH_BUBBLEGUM_SHIELD = 6,
        ATTACH_ZORVEK_BUBBLEGUM_SHIELD = 7,
        ATTACH_MAX = 8,
        ATTACH_NOTHING = 9
    };

    explicit Attachment(AbstractKart* kart);
    ~Attachment() override;

    /** Attaches `type` for `time` seconds (replacing whatever is attached). */
    void set(AttachmentType type, float time, AbstractKart* previous_owner = nullptr);
    /** Removes the attachment. */
    void clear();
    void update(float dt);
    /** The kart drove over a banana; `new_attachment` is -1 or the server's choice (0..2). */
    void hitBanana(Item* item, int new_attachment = -1);
    /** This kart bumped into `other`: bomb passing. */
    void handleCollisionWithKart(AbstractKart* other);
    void OnAnimationEnd(irr::scene::IAnimatedMeshSceneNode* node) override;

    AttachmentType getType() const { return m_type; }
    float getTimeLeft() const { return m_time_left; }
    void setTimeLeft(float t) { m_time_left = t; }
    AbstractKart* getPreviousOwner() const { return m_previous_owner; }
    irr::scene::IAnimatedMeshSceneNode* getNode() const { return m_node; }
    AttachmentPlugin* getPlugin() const { return m_plugin; }
    float getNodeScale() const { return m_node_scale; }
    float getStartSpeed() const { return m_start_speed; }
    /** A bomb going off: an `Explosion` with the sound "explosion" and the given particles at
     *  `effect_kart`'s position (marked as hitting a player when a player drives that kart),
     *  handed to the projectile manager, and an explosion animation for `exploding_kart`. The
     *  bomb's own explosion uses the carrier for both; a swatted bomb puts the effect at the
     *  swatter's holder. */
    static void explodeBomb(const AbstractKart* effect_kart, const char* particle_file,
                            AbstractKart* exploding_kart);
    /** The type is one of the two bubble-gum shields. */
    bool isShield() const
    {
        return m_type == ATTACH_BUBBLEGUM_SHIELD || m_type == ATTACH_ZORVEK_BUBBLEGUM_SHIELD;
    }

private:
    /** A new hidden node showing the bomb mesh, child of the kart's node. */
    void makeNode();

    AttachmentType m_type = ATTACH_NOTHING;
    AbstractKart* m_kart;
    float m_time_left = 0.0f;
    float m_start_speed = 0.0f;
    float m_node_scale = 1.0f;
    irr::scene::IAnimatedMeshSceneNode* m_node = nullptr;
    AbstractKart* m_previous_owner = nullptr;
    AttachmentPlugin* m_plugin = nullptr;
    RandomGenerator m_random;
    SFXBase* m_tick_sound = nullptr;
    SFXBase* m_pop_sound = nullptr;
};
