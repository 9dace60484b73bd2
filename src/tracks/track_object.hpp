// TrackObject: one object of a track's scene with its presentation, physical body and animation.
#pragma once

#include "physics/physical_object.hpp"
#include "utils/no_copy.hpp"
#include "utils/vec3.hpp"

#include <irrlicht.h>

#include <string>

class LODNode;
class ThreeDAnimation;
class TrackObjectPresentation;
class XMLNode;

/** An object of the loaded track's scene besides the main model: a prop, a movable or animated
 *  object, a particle or sound emitter, a billboard, the cutscene camera or an action trigger.
 *  It combines a presentation that shows it (or plays it), and may have a physical body and an
 *  animation; it owns all three. */
class TrackObject : public NoCopy
{
public:
    /** Reads an "object" (or "particle-emitter") element of the scene file.
     *  @throws std::runtime_error when its presentation cannot be built (a model that is not
     *  there, a billboard without a size). */
    explicit TrackObject(const XMLNode& xml_node, LODNode* lod_node = nullptr);
    /** An object made while racing; it takes over the presentation (which may be null). With
     *  physics settings and an interaction other than "ghost" or "none" it gets a body (which
     *  needs the running world's physics). */
    TrackObject(const irr::core::vector3df& xyz, const irr::core::vector3df& hpr,
                const irr::core::vector3df& scale, const std::string& interaction,
                TrackObjectPresentation* presentation, bool is_dynamic = false,
                const PhysicalObject::Settings* physics_settings = nullptr);
    virtual ~TrackObject();

    /** Presentation, then body, then animation. */
    virtual void update(float dt);
    /** Presentation, then animation; the body is not reset here. */
    virtual void reset();
    virtual void init() {}
    /** Explosions have no effect on track objects. */
    virtual void handleExplosion(const Vec3& /*pos*/, bool /*direct_hit*/) {}

    void setEnable(bool enabled);
    bool isEnabled() const { return m_enabled; }
    /** Moves the presentation (and, when asked and there is one, the body). */
    void move(const irr::core::vector3df& xyz, const irr::core::vector3df& hpr,
              const irr::core::vector3df& scale, bool update_rigid_body);

    /** The presentation's transform, or the initial one without presentation. */
    const irr::core::vector3df& getPosition() const;
    const irr::core::vector3df& getRotation() const;
    const irr::core::vector3df& getScale() const;
    const irr::core::vector3df& getInitXYZ() const { return m_init_xyz; }
    const irr::core::vector3df& getInitRotation() const { return m_init_hpr; }
    const irr::core::vector3df& getInitScale() const { return m_init_scale; }

    /** The kind of object: "mesh", "lod", "billboard", "sfx-emitter", "particle-emitter",
     *  "action-trigger" or "cutscene_camera". */
    const std::string& getType() const { return m_type; }
    const std::string& getLodGroup() const { return m_lod_group; }
    const std::string& getInteraction() const { return m_interaction; }
    bool isSoccerBall() const { return m_soccer_ball; }

    TrackObjectPresentation* getPresentation() const { return m_presentation; }
    /** The presentation as the given kind, or null when it is of another kind. */
    template <typename T> T* getPresentation() const { return dynamic_cast<T*>(m_presentation); }
    /** The curve animation, or null. */
    ThreeDAnimation* getAnimator() const { return m_animator; }
    /** The physical body, or null. */
    PhysicalObject* getPhysicalObject() const { return m_rigid_body; }

protected:
    void init(const XMLNode& xml_node, LODNode* lod_node);

    bool m_enabled = true;
    TrackObjectPresentation* m_presentation = nullptr;
    irr::core::vector3df m_init_xyz;
    irr::core::vector3df m_init_hpr;
    irr::core::vector3df m_init_scale{1.0f, 1.0f, 1.0f};
    std::string m_lod_group;
    std::string m_interaction = "static";
    std::string m_type;
    bool m_soccer_ball = false;
    PhysicalObject* m_rigid_body = nullptr;
    ThreeDAnimation* m_animator = nullptr;
};
