// Swatter: the attachment plug-in that turns towards the nearest kart and squashes it.
#pragma once

#include "items/attachment_plugin.hpp"
#include "utils/no_copy.hpp"
#include "utils/vec3.hpp"

#include <irrlicht.h>

class SFXBase;

/** Aims at the nearest kart and, once one is within reach, swings and squashes every kart near
 *  its head; given to a kart with a bomb it swats the bomb away instead and then ends. */
class Swatter : public NoCopy, public AttachmentPlugin
{
public:
    enum Phase
    {
        SWAT_AIMING = 0,
        SWAT_DOWN = 1,
        SWAT_UP = 2
    };
    Swatter(AbstractKart* kart, bool removing_bomb, irr::scene::ISceneNode* bomb_scene_node);
    ~Swatter() override;

    bool updateAndTestFinished(float dt) override;
    void onAnimationEnd() override { m_phase = SWAT_AIMING; }

    int getPhase() const { return m_phase; }
    AbstractKart* getTarget() const { return m_target; }
    bool isRemovingBomb() const { return m_removing_bomb; }
    irr::scene::ISceneNode* getBombNode() const { return m_bomb_scene_node; }
    /** One of the three hit messages ("%0"/"%s" squashed, "%1" holder). */
    irr::core::stringw getHitString(const AbstractKart* kart) const;

private:
    void chooseTarget();
    void pointToTarget();
    void squashThingsAround();
    /** The world position of the swatter's head ("Swatter" joint, else the node). */
    Vec3 headPosition() const;
    /** The holder's swatter reach, squared. */
    float reach2() const;
    /** Whether `kart` may be aimed at or squashed. */
    bool isCandidate(const AbstractKart* kart) const;

    int m_phase = SWAT_AIMING;
    AbstractKart* m_target = nullptr;
    SFXBase* m_swat_sound = nullptr;
    bool m_removing_bomb;
    irr::scene::IAnimatedMeshSceneNode* m_scene_node = nullptr;
    irr::scene::ISceneNode* m_bomb_scene_node = nullptr;
    float m_bomb_frame = 0.0f;
};
