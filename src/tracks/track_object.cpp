// TrackObject: reading a scene object and choosing its presentation, body and animation.
#include "tracks/track_object.hpp"

#include "audio/sfx_manager.hpp"
#include "io/xml_node.hpp"
#include "tracks/three_d_animation.hpp"
#include "tracks/track_object_presentation.hpp"

// Builds a scene object from an XML element or from ready-made parts, then forwards updates,
// resets and moves to those parts. Reading goes in a fixed order: attributes, presentation, body,
// animation and a final reset. Presentation, body and animator may each be missing, so calls check
// the pointer first, and the transform getters fall back to the initial values when nothing
// presents the object.
TrackObject::TrackObject(const XMLNode& xml_node, LODNode* lod_node)
{
    init(xml_node, lod_node);
}

TrackObject::TrackObject(const irr::core::vector3df& xyz, const irr::core::vector3df& hpr,
                         const irr::core::vector3df& scale, const std::string& interaction,
                         TrackObjectPresentation* presentation, bool is_dynamic,
                         const PhysicalObject::Settings* physics_settings)
    : m_presentation(presentation), m_init_xyz(xyz), m_init_hpr(hpr), m_init_scale(scale),
      m_interaction(interaction)
{
    // The initializer list has already stored the presentation and transform, so they are in place
    // when the body receives this object. Without settings there is no body, whatever the
    // interaction.
    if (m_interaction != "ghost" && m_interaction != "none" && physics_settings)
        m_rigid_body = new PhysicalObject(is_dynamic, *physics_settings, this);
    if (m_presentation)
        m_presentation->reset();
}

TrackObject::~TrackObject()
{
    delete m_presentation;
    delete m_animator;
    delete m_rigid_body;
}

void TrackObject::init(const XMLNode& xml_node, LODNode* lod_node)
{
    // These are read before any part is built, since the enabled flag goes to the mesh
    // presentation and the interaction decides whether there is a body.
    xml_node.get("xyz", &m_init_xyz);
    xml_node.get("hpr", &m_init_hpr);
    xml_node.get("scale", &m_init_scale);
    xml_node.get("enabled", &m_enabled);
    xml_node.get("interaction", &m_interaction);
    xml_node.get("lod_group", &m_lod_group);
    xml_node.get("soccer_ball", &m_soccer_ball);
    std::string type;
    xml_node.get("type", &type);
    // The local copy keeps the word from the file while m_type may be replaced below. An object of
    // type "movable" without a LOD node ends up as "mesh", yet its body is still created as
    // movable.
    m_type = type;

    // The element's name is tested first, so a particle emitter is recognised whatever its type
    // attribute says.
    if (xml_node.getName() == "particle-emitter")
    {
        m_type = "particle-emitter";
        m_presentation = new TrackObjectPresentationParticles(xml_node);
    }
    else if (type == "sfx-emitter")
    {
        // In split screen positional sounds cannot be placed for every player: no emitters.
        if (SFXManager::getNumLocalPlayers() <= 1)
            m_presentation = new TrackObjectPresentationSound(xml_node);
    }
    else if (type == "action-trigger")
    {
        m_presentation = new TrackObjectPresentationActionTrigger(xml_node);
    }
    else if (type == "billboard")
    {
        m_presentation = new TrackObjectPresentationBillboard(xml_node);
    }
    else if (type == "cutscene_camera")
    {
        m_presentation = new TrackObjectPresentationEmpty(xml_node);
    }
    else
    {
        if (lod_node)
        {
            m_type = "lod";
            m_presentation = new TrackObjectPresentationLOD(xml_node, lod_node);
        }
        else
        {
            m_type = "mesh";
            m_presentation = new TrackObjectPresentationMesh(xml_node, m_enabled);
        }
        // A body is built, and then it is in the physics world: from here on a failure must
        // take it out again.
        if (m_interaction != "ghost" && m_interaction != "none")
            m_rigid_body = PhysicalObject::fromXML(type == "movable", xml_node, this);
    }

    // Either condition is enough, so a movable object or a billboard with a curve is animated too.
    // The animation comes last because it is given this object, whose presentation and body should
    // exist by then.
    if (type == "animation" || xml_node.hasChildNamed("curve"))
    {
        try
        {
            m_animator = new ThreeDAnimation(xml_node, this);
        }
        catch (...)
        {
            // A broken curve leaves no half-built object behind: the destructor does not run for
            // a constructor that throws.
            delete m_rigid_body;
            m_rigid_body = nullptr;
            delete m_presentation;
            m_presentation = nullptr;
            throw;
        }
    }
    // During construction a virtual call resolves to this class, so an override of reset in a
    // derived class is not run here.
    reset();
}

void TrackObject::update(float dt)
{
    if (m_presentation)
        m_presentation->update(dt);
    if (m_rigid_body)
        m_rigid_body->update(dt);
    if (m_animator)
        m_animator->update(dt);
}

void TrackObject::reset()
{
    if (m_presentation)
        m_presentation->reset();
    if (m_animator)
        m_animator->reset();
}

void TrackObject::setEnable(bool enabled)
{
    // The flag is kept even without a presentation. Body and animator are not told, and update
    // does not consult the flag.
    m_enabled = enabled;
    if (m_presentation)
        m_presentation->setEnable(enabled);
}

void TrackObject::move(const irr::core::vector3df& xyz, const irr::core::vector3df& hpr,
                       const irr::core::vector3df& scale, bool update_rigid_body)
{
    if (m_presentation)
        m_presentation->move(xyz, hpr, scale);
    // Leaving the flag off moves what is shown while the body stays where it is.
    if (update_rigid_body && m_rigid_body)
        m_rigid_body->move(Vec3(xyz), hpr);
}

const irr::core::vector3df& TrackObject::getPosition() const
{
    return m_presentation ? m_presentation->getPosition() : m_init_xyz;
}

const irr::core::vector3df& TrackObject::getRotation() const
{
    return m_presentation ? m_presentation->getRotation() : m_init_hpr;
}

const irr::core::vector3df& TrackObject::getScale() const
{
    return m_presentation ? m_presentation->getScale() : m_init_scale;
}
