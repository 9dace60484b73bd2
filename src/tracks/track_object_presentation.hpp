// TrackObjectPresentation: what makes a track object visible or audible, one class per kind.
#pragma once

#include "items/item.hpp"
#include "utils/no_copy.hpp"

#include <irrlicht.h>

#include <string>

class LODNode;
class ParticleEmitter;
class SFXBase;
class XMLNode;

/** The base of every presentation: the initial transform read from the object's element
 *  ("xyz", or "x", "y", "z"; "hpr" in degrees; "scale"). The base does nothing with the calls a
 *  track object forwards and reports the initial transform. */
class TrackObjectPresentation : public NoCopy
{
public:
    explicit TrackObjectPresentation(const XMLNode& xml_node);
    TrackObjectPresentation(const irr::core::vector3df& xyz, const irr::core::vector3df& hpr,
                            const irr::core::vector3df& scale)
        : m_init_xyz(xyz), m_init_hpr(hpr), m_init_scale(scale)
    {
    }
    virtual ~TrackObjectPresentation() = default;

    virtual void reset() {}
    virtual void setEnable(bool /*enabled*/) {}
    virtual void update(float /*dt*/) {}
    virtual void move(const irr::core::vector3df& /*xyz*/, const irr::core::vector3df& /*hpr*/,
                      const irr::core::vector3df& /*scale*/)
    {
    }
    virtual const irr::core::vector3df& getPosition() const { return m_init_xyz; }
    virtual const irr::core::vector3df& getRotation() const { return m_init_hpr; }
    virtual const irr::core::vector3df& getScale() const { return m_init_scale; }

protected:
    irr::core::vector3df m_init_xyz;
    irr::core::vector3df m_init_hpr;
    irr::core::vector3df m_init_scale{1.0f, 1.0f, 1.0f};
};

/** A presentation with a scene node (which may be missing): moving, enabling and resetting act
 *  on the node, and the position queries report the node's transform. */
class TrackObjectPresentationSceneNode : public TrackObjectPresentation
{
public:
    using TrackObjectPresentation::TrackObjectPresentation;

    void reset() override;
    void setEnable(bool enabled) override;
    void move(const irr::core::vector3df& xyz, const irr::core::vector3df& hpr,
              const irr::core::vector3df& scale) override;
    const irr::core::vector3df& getPosition() const override;
    const irr::core::vector3df& getRotation() const override;
    const irr::core::vector3df& getScale() const override;
    irr::scene::ISceneNode* getNode() const { return m_node; }

protected:
    irr::scene::ISceneNode* m_node = nullptr;
};

/** An empty scene node that only carries a transform (the cutscene camera). */
class TrackObjectPresentationEmpty : public TrackObjectPresentationSceneNode
{
public:
    explicit TrackObjectPresentationEmpty(const XMLNode& xml_node);
    ~TrackObjectPresentationEmpty() override;
};

/** A level-of-detail node made by the track loader for one instance of a group. */
class TrackObjectPresentationLOD : public TrackObjectPresentationSceneNode
{
public:
    /** Takes the node (which the scene graph owns) and places it at the element's transform. */
    TrackObjectPresentationLOD(const XMLNode& xml_node, LODNode* lod_node);
    ~TrackObjectPresentationLOD() override;
};

/** A model: an animated mesh node when scenery animations are on (or in a cutscene), otherwise a
 *  static mesh node. */
class TrackObjectPresentationMesh : public TrackObjectPresentationSceneNode
{
public:
    /** The model named by "model", looked for in the current track's folder and then in the
     *  model folders.
     *  @throws std::runtime_error "Model '<name>' cannot be found" when it cannot be loaded. */
    TrackObjectPresentationMesh(const XMLNode& xml_node, bool enabled);
    /** A model file for an object made while racing; the name is used as it is.
     *  @throws std::runtime_error "Model '<name>' cannot be found" when it cannot be loaded. */
    TrackObjectPresentationMesh(const std::string& model_file, const irr::core::vector3df& xyz,
                                const irr::core::vector3df& hpr, const irr::core::vector3df& scale);
    ~TrackObjectPresentationMesh() override;

    /** An animated node returns to its initial transform and restarts its animation. */
    void reset() override;
    irr::scene::IMesh* getMesh() const { return m_mesh; }
    bool isLooped() const { return m_is_looped; }
    int getFrameStart() const { return m_frame_start; }
    int getFrameEnd() const { return m_frame_end; }

private:
    void init(const XMLNode* xml_node, bool enabled);

    irr::scene::IMesh* m_mesh = nullptr;
    bool m_is_looped = false;
    int m_frame_start = 0;
    int m_frame_end = 0;
};

/** A billboard that may fade in with the distance to the camera. */
class TrackObjectPresentationBillboard : public TrackObjectPresentationSceneNode
{
public:
    /** @throws std::runtime_error when "width" or "height" is missing or not above 0. */
    explicit TrackObjectPresentationBillboard(const XMLNode& xml_node);
    ~TrackObjectPresentationBillboard() override;
    /** Transparent nearer than the fade start, opaque beyond the fade end, in between linear. */
    void update(float dt) override;
    /** The alpha of the billboard at a camera distance (always opaque without fading). */
    int alphaAt(float distance) const;

private:
    bool m_fade_out_when_close = false;
    float m_fade_out_start = 50.0f;
    float m_fade_out_end = 150.0f;
};

/** A particle emitter, drawn only within its clip distance when it has one; an emitter with a
 *  cutscene condition stays off until it is triggered. */
class TrackObjectPresentationParticles : public TrackObjectPresentationSceneNode
{
public:
    /** A kind that cannot be loaded is reported; the presentation then has no emitter. */
    explicit TrackObjectPresentationParticles(const XMLNode& xml_node);
    ~TrackObjectPresentationParticles() override;
    void update(float dt) override;
    /** Starts the emission at the kind's own rates. */
    void triggerParticles();
    ParticleEmitter* getEmitter() const { return m_emitter; }
    /** The level-of-detail node that hides the emitter beyond its clip distance, or null. */
    LODNode* getLODNode() const { return m_lod_emitter_node; }
    const std::string& getTriggerCondition() const { return m_trigger_condition; }

private:
    ParticleEmitter* m_emitter = nullptr;
    LODNode* m_lod_emitter_node = nullptr;
    std::string m_trigger_condition;
};

/** A positional sound that plays from the start, when a kart comes near, or when a cutscene
 *  asks for it. */
class TrackObjectPresentationSound : public TrackObjectPresentation, public TriggerItemListener
{
public:
    explicit TrackObjectPresentationSound(const XMLNode& xml_node);
    ~TrackObjectPresentationSound() override;
    void update(float dt) override;
    /** The sound follows the position; rotation and scale are ignored, and the position queries
     *  keep reporting the initial position. */
    void move(const irr::core::vector3df& xyz, const irr::core::vector3df& hpr,
              const irr::core::vector3df& scale) override;
    void onTriggerItemApproached(Item* item) override;
    void triggerSound(bool loop);
    void stopSound();
    /** The sound source, or null when it could not be created. */
    SFXBase* getSound() const { return m_sound; }
    const std::string& getTriggerCondition() const { return m_trigger_condition; }

private:
    SFXBase* m_sound = nullptr;
    std::string m_trigger_condition;
    irr::core::vector3df m_xyz;
};

/** An invisible trigger that performs a named action (tutorial messages, the pause menu, the end of
 *  the tutorial) when a kart reaches it. One-shot actions fire once per race. */
class TrackObjectPresentationActionTrigger : public TrackObjectPresentation, public TriggerItemListener
{
public:
    /** Creates the trigger item at the element's position with its "distance". */
    explicit TrackObjectPresentationActionTrigger(const XMLNode& xml_node);
    ~TrackObjectPresentationActionTrigger() override = default;
    /** One-shot actions may fire again. */
    void reset() override { m_action_active = true; }
    void onTriggerItemApproached(Item* item) override;

    const std::string& getAction() const { return m_action; }
    bool isActionActive() const { return m_action_active; }

private:
    std::string m_action;
    bool m_action_active = true;
};
