// PhysicalObject: building the body of a track object from its model, following and moving it.
#include "physics/physical_object.hpp"

#include "config/qvr_config.hpp"
#include "graphics/lod_node.hpp"
#include "graphics/material.hpp"
#include "graphics/material_manager.hpp"
#include "graphics/mesh_tools.hpp"
#include "io/xml_node.hpp"
#include "physics/physics.hpp"
#include "physics/qvr_dynamics_world.hpp"
#include "physics/triangle_mesh.hpp"
#include "race/world.hpp"
#include "tracks/track_object.hpp"
#include "tracks/track_object_presentation.hpp"
#include "utils/log.hpp"
#include "utils/string_utils.hpp"

#include <BulletCollision/CollisionShapes/btBoxShape.h>
#include <BulletCollision/CollisionShapes/btBvhTriangleMeshShape.h>
#include <BulletCollision/CollisionShapes/btConeShape.h>
#include <BulletCollision/CollisionShapes/btCylinderShape.h>
#include <BulletCollision/CollisionShapes/btSphereShape.h>
#include <BulletDynamics/Dynamics/btRigidBody.h>
#include <LinearMath/btDefaultMotionState.h>

#include <algorithm>
#include <cmath>
#include <cstdio>

namespace
{
// This is pi/180, so 90 degrees become about 1.5708. The constructor needs it because Bullet's
// setEuler() takes radians while the track object's rotation is in degrees.
const float DEGREE_TO_RAD = 0.017453292f;
// The inverse factor, 180/pi: update() reads the body's rotation in radians and hands it to the
// track object in degrees.
const float RAD_TO_DEGREE = 57.2957802f;

/** The physics world of the running race, or null. */
btDiscreteDynamicsWorld* runningPhysicsWorld()
{
    // Null is a normal answer that both callers handle: init() then builds a body without adding
    // it to a world, and the destructor's comparison with m_physics_world fails, so it does not
    // touch a world that is no longer the running one.
    if (!World::m_world || !World::m_world->getPhysics())
        return nullptr;
    return (btDiscreteDynamicsWorld*)World::m_world->getPhysics()->getDynamicsWorld();
}

/** The mesh a scene node shows, for measuring it: the animated mesh of an animated node, the
 *  mesh of a mesh node, the first level of a level-of-detail node; null for other nodes. */
irr::scene::IMesh* meshOfNode(irr::scene::ISceneNode* node)
{
    // A null node is allowed, because init() passes one when the track object has no scene node
    // presentation.
    if (!node)
        return nullptr;
    switch (node->getType())
    {
    case irr::scene::ESNT_ANIMATED_MESH:
        return static_cast<irr::scene::IAnimatedMeshSceneNode*>(node)->getMesh();
    case irr::scene::ESNT_MESH:
        return static_cast<irr::scene::IMeshSceneNode*>(node)->getMesh();
    default:
        break;
    }
    // A level-of-detail node matches no type in the switch, so it is recognised by its class. The
    // empty check has to come before the access to element 0.
    if (LODNode* lod = dynamic_cast<LODNode*>(node))
    {
        if (lod->getAllNodes().empty())
            return nullptr;
        irr::scene::ISceneNode* first = lod->getAllNodes()[0];
        // The recursion goes one level deep at most, since it is entered only for the two types
        // the switch answers directly. A first level of another type ends in null, and init() then
        // falls back to a unit box.
        if (first->getType() == irr::scene::ESNT_ANIMATED_MESH || first->getType() == irr::scene::ESNT_MESH)
            return meshOfNode(first);
    }
    return nullptr;
}
} // namespace

// ----------------------------------------------------------------------------------------------
PhysicalObject::ShapeKind PhysicalObject::shapeFromName(const std::string& shape)
{
    // The comparison is exact and case-sensitive. A bare "cone" or "cylinder" means the upright Y
    // variant; the X and Z variants must be named in full. Any other text falls through to
    // SHAPE_NONE, for which init() builds a box.
    if (shape == "cone" || shape == "coneY")
        return SHAPE_CONE_Y;
    if (shape == "coneX")
        return SHAPE_CONE_X;
    if (shape == "coneZ")
        return SHAPE_CONE_Z;
    if (shape == "cylinder" || shape == "cylinderY")
        return SHAPE_CYLINDER_Y;
    if (shape == "cylinderX")
        return SHAPE_CYLINDER_X;
    if (shape == "cylinderZ")
        return SHAPE_CYLINDER_Z;
    if (shape == "box")
        return SHAPE_BOX;
    if (shape == "sphere")
        return SHAPE_SPHERE;
    if (shape == "exact")
        return SHAPE_EXACT;
    return SHAPE_NONE;
}

PhysicalObject::Settings::Settings(const XMLNode& xml_node)
{
    std::string shape;
    xml_node.get("mass", &m_mass);
    xml_node.get("radius", &m_radius);
    xml_node.get("shape", &shape);
    xml_node.get("reset", &m_crash_reset);
    xml_node.get("explode", &m_explode_kart);
    xml_node.get("flatten", &m_flatten_kart);
    // The attribute is value and switch in one: reading it fills the height, and a non-zero result
    // of that read turns the height check in update() on.
    m_reset_when_too_low = xml_node.get("reset-when-below", &m_reset_height) != 0;
    m_body_type = shapeFromName(shape);
    if (m_body_type == SHAPE_NONE)
        fprintf(stderr, "Unknown shape type : %s\n", shape.c_str());
}

PhysicalObject* PhysicalObject::fromXML(bool is_dynamic, const XMLNode& xml_node, TrackObject* object)
{
    // The caller receives the new object and has to delete it. The temporary settings may die
    // after this statement, because the constructor copies each value.
    return new PhysicalObject(is_dynamic, Settings(xml_node), object);
}

// ----------------------------------------------------------------------------------------------
PhysicalObject::PhysicalObject(const Settings& settings)
{
    // Neither init() nor a track object is involved, so m_object, m_body and m_motion_state stay
    // null. The methods that use them test for that: reset(), handleExplosion(), move(), update()
    // and hit() return at once, and isSoccerBall() is false.
    copySettings(settings);
    m_init_scale = Vec3(1.0f);
    m_user_pointer.setOwner(this);
}

PhysicalObject::PhysicalObject(bool is_dynamic, const Settings& settings, TrackObject* object)
    : m_object(object), m_is_dynamic(is_dynamic)
{
    // The settings have to be in place before init(), which picks the shape by m_body_type and
    // uses m_radius and m_mass to build the body.
    copySettings(settings);
    m_init_xyz = Vec3(object->getPosition());
    m_init_hpr = Vec3(object->getRotation());
    m_init_scale = Vec3(object->getScale());

    // Bullet's setEuler() expects yaw, pitch and roll in that order, which is why the heading
    // comes first.
    btQuaternion q;
    q.setEuler(m_init_hpr.getHeading() * DEGREE_TO_RAD, m_init_hpr.getPitch() * DEGREE_TO_RAD,
               m_init_hpr.getRoll() * DEGREE_TO_RAD);
    // At this point the transform holds the object's own position and rotation. init() raises its
    // origin to the body's centre, so it must be filled before that call and init() must run only
    // once.
    m_init_pos.setIdentity();
    m_init_pos.setRotation(q);
    m_init_pos.setOrigin(m_init_xyz);
    init();
}

void PhysicalObject::copySettings(const Settings& settings)
{
    // Both constructors come through here, so a new field of Settings must be added to this list
    // as well. m_radius may still be negative afterwards; init() replaces it for the shapes that
    // have a radius.
    m_body_type = settings.m_body_type;
    m_mass = settings.m_mass;
    m_radius = settings.m_radius;
    m_crash_reset = settings.m_crash_reset;
    m_explode_kart = settings.m_explode_kart;
    m_flatten_kart = settings.m_flatten_kart;
    m_reset_when_too_low = settings.m_reset_when_too_low;
    m_reset_height = settings.m_reset_height;
}

PhysicalObject::~PhysicalObject()
{
    // Only the world the body joined can take it out, and only while it still runs.
    if (m_body && m_physics_world && runningPhysicsWorld() == m_physics_world)
        m_physics_world->removeRigidBody(m_body);
    // The body holds plain pointers to its motion state and shape and owns neither, so it goes
    // first and the two are freed after it. After a failed exact shape these pointers are null,
    // and deleting null does nothing.
    delete m_body;
    delete m_motion_state;
    // An exact shape belongs to its triangle mesh.
    if (m_triangle_mesh)
        delete m_triangle_mesh;
    else
        delete m_shape;
}

// ----------------------------------------------------------------------------------------------
void PhysicalObject::init()
{
    // The presentation may be missing or of another kind, which gives a null node. Shapes other
    // than the exact one can still be built then, from the unit box below.
    TrackObjectPresentationSceneNode* presentation =
        m_object->getPresentation<TrackObjectPresentationSceneNode>();
    irr::scene::ISceneNode* node = presentation ? presentation->getNode() : nullptr;

    Vec3 min, max;
    irr::scene::IMesh* mesh = meshOfNode(node);
    if (!mesh)
    {
        fprintf(stderr, "[PhysicalObject] Unknown node type\n");
        min = Vec3(0.0f);
        max = Vec3(1.0f);
    }
    else
    {
        // The bounds come from the mesh itself, in model coordinates; the node's position and
        // rotation play no part.
        MeshTools::minMax3D(mesh, &min, &max);
        // A mesh without usable vertices leaves min above max; measured as a point, every shape
        // would be degenerate.
        if (min.getX() > max.getX() || min.getY() > max.getY() || min.getZ() > max.getZ())
        {
            Log::warn("PhysicalObject", "The model has no usable vertices: a unit box is used.");
            min = Vec3(0.0f);
            max = Vec3(1.0f);
        }
    }

    // Full edge lengths of the bounding box. For a model from (-1, 0, -2) to (1, 3, 2) this is (2,
    // 3, 4), and the graphical offset below becomes (0, -1.5, 0).
    const Vec3 extend = max - min;
    m_graphical_offset = -0.5f * (max + min);

    switch (m_body_type)
    {
    // A negative radius is replaced by half the diagonal of the box face across the shape's axis,
    // so that the circle encloses the whole face. With the box (2, 3, 4) and the Y axis that is
    // 0.5 * sqrt(4 + 16), about 2.24. A radius of zero or more from the settings is kept.
    case SHAPE_CONE_Y:
        if (m_radius < 0)
            m_radius = 0.5f * std::sqrt(extend.getX() * extend.getX() + extend.getZ() * extend.getZ());
        m_shape = new btConeShape(m_radius, extend.getY());
        break;
    case SHAPE_CONE_X:
        if (m_radius < 0)
            m_radius = 0.5f * std::sqrt(extend.getY() * extend.getY() + extend.getZ() * extend.getZ());
        m_shape = new btConeShapeX(m_radius, extend.getY());
        break;
    case SHAPE_CONE_Z:
        if (m_radius < 0)
            m_radius = 0.5f * std::sqrt(extend.getX() * extend.getX() + extend.getY() * extend.getY());
        m_shape = new btConeShapeZ(m_radius, extend.getY());
        break;
    case SHAPE_CYLINDER_Y:
        if (m_radius < 0)
            m_radius = 0.5f * std::sqrt(extend.getX() * extend.getX() + extend.getZ() * extend.getZ());
        // Bullet sizes cylinders by half extents, so the box decides the dimensions. The radius
        // computed above is not passed on; it is what getRadius() reports.
        m_shape = new btCylinderShape(0.5f * extend);
        break;
    case SHAPE_CYLINDER_X:
        if (m_radius < 0)
            m_radius = 0.5f * std::sqrt(extend.getY() * extend.getY() + extend.getZ() * extend.getZ());
        m_shape = new btCylinderShapeX(0.5f * extend);
        break;
    case SHAPE_CYLINDER_Z:
        if (m_radius < 0)
            m_radius = 0.5f * std::sqrt(extend.getX() * extend.getX() + extend.getY() * extend.getY());
        m_shape = new btCylinderShapeZ(0.5f * extend);
        break;
    case SHAPE_BOX:
        m_shape = new btBoxShape(0.5f * extend);
        break;
    case SHAPE_SPHERE:
        // Half the longest edge: the box (2, 3, 4) gives a radius of 2. The corners of the box
        // reach outside such a sphere.
        if (m_radius < 0)
            m_radius = 0.5f * std::max(extend.getX(), std::max(extend.getY(), extend.getZ()));
        m_shape = new btSphereShape(m_radius);
        break;
    case SHAPE_EXACT:
        // On failure m_body, m_motion_state and m_physics_world all stay null. The object itself
        // lives on without physics, which is why the other methods check these pointers.
        if (!createExactShape(node))
            return; // no shape, no body
        break;
    default:
        // SHAPE_NONE ends here. The object still gets a body, a box around the model, but
        // getBodyType() goes on reporting SHAPE_NONE.
        fprintf(stderr, "WARNING: Uninitialised moving shape\n");
        m_shape = new btBoxShape(0.5f * extend);
        break;
    }

    // The body's centre is the centre of the model's height above the object's position.
    m_init_pos.setOrigin(m_init_pos.getOrigin() + btVector3(0.0f, 0.5f * extend.getY(), 0.0f));
    // The motion state copies the transform, so it must be created after the origin was raised. An
    // object at height 5 with a model 3 high starts with its body's centre at 6.5, and reset()
    // returns it to the same place.
    m_motion_state = new btDefaultMotionState(m_init_pos);

    // For an exact shape this stays zero, which Bullet turns into a zero inverse inertia: contacts
    // cannot make such a body spin.
    btVector3 inertia(0.0f, 0.0f, 0.0f);
    // A triangle mesh shape has no inertia of its own; the library would assert.
    if (m_body_type != SHAPE_EXACT)
        m_shape->calculateLocalInertia(m_mass, inertia);
    btRigidBody::btRigidBodyConstructionInfo info(m_mass, m_motion_state, m_shape, inertia);
    info.m_angularDamping = 0.5f;
    m_body = new btRigidBody(info);
    // This pointer is the only way back from a body to its object: Physics::collectCollisions()
    // reads it from both bodies of a contact and ignores the contact when one is null. It points
    // at a member, so the object must stay where it is while the body exists.
    m_user_pointer.setOwner(this);
    m_body->setUserPointer(&m_user_pointer);
    // Contacts with an exact shape pass through the triangle mesh's internal-edge correction.
    if (m_body_type == SHAPE_EXACT)
        m_body->setCollisionFlags(m_body->getCollisionFlags() | btCollisionObject::CF_CUSTOM_MATERIAL_CALLBACK);

    // Bullet takes the pose of a kinematic body from its motion state, where move() writes it, but
    // not while the body sleeps; hence deactivation is switched off. The flag has to be set before
    // addRigidBody(), which chooses the collision group by it.
    if (!m_is_dynamic)
    {
        m_body->setCollisionFlags(m_body->getCollisionFlags() | btCollisionObject::CF_KINEMATIC_OBJECT);
        m_body->setActivationState(DISABLE_DEACTIVATION);
    }

    // The world is remembered because the destructor may run when another race, or none, is
    // active.
    m_physics_world = runningPhysicsWorld();
    if (m_physics_world)
        m_physics_world->addRigidBody(m_body);
    else
        Log::error("PhysicalObject", "No physics world: the object's body takes no part in the race.");
}

// ----------------------------------------------------------------------------------------------
bool PhysicalObject::createExactShape(irr::scene::ISceneNode* node)
{
    // The node types accepted here differ from those of meshOfNode(): water surfaces and octree
    // nodes are included, level-of-detail nodes are not. An object can therefore have been
    // measured by its mesh and still fail here, or the reverse.
    irr::scene::IMesh* mesh = nullptr;
    bool read_only_materials = false;
    if (node)
    {
        switch (node->getType())
        {
        case irr::scene::ESNT_MESH:
        case irr::scene::ESNT_WATER_SURFACE:
        case irr::scene::ESNT_OCTREE:
        {
            auto* mesh_node = static_cast<irr::scene::IMeshSceneNode*>(node);
            mesh = mesh_node->getMesh();
            read_only_materials = mesh_node->isReadOnlyMaterials();
            break;
        }
        case irr::scene::ESNT_ANIMATED_MESH:
        {
            auto* animated = static_cast<irr::scene::IAnimatedMeshSceneNode*>(node);
            // An animated model contributes the triangles of its frame 0; the collision shape does
            // not follow the animation.
            mesh = animated->getMesh() ? animated->getMesh()->getMesh(0) : nullptr;
            read_only_materials = animated->isReadOnlyMaterials();
            break;
        }
        default:
            break;
        }
    }
    if (!mesh)
    {
        Log::warn("PhysicalObject", "Unknown object type, cannot create exact collision body!");
        return false;
    }

    m_triangle_mesh = new TriangleMesh();
    // Each buffer is judged by itself. One that is skipped only leaves its own triangles out, and
    // the remaining buffers still form the shape.
    for (irr::u32 i = 0; i < mesh->getMeshBufferCount(); i++)
    {
        irr::scene::IMeshBuffer* mb = mesh->getMeshBuffer(i);
        if (mb->getVertexType() != irr::video::EVT_STANDARD &&
            mb->getVertexType() != irr::video::EVT_2TCOORDS)
        {
            Log::warn("PhysicalObject", "createPhysicsBody: Ignoring type '%d'!", (int)mb->getVertexType());
            continue;
        }
        // The indices are read as 16-bit values below; a 32-bit buffer read that way would give
        // wrong vertices.
        if (mb->getIndexType() != irr::video::EIT_16BIT)
        {
            Log::warn("PhysicalObject", "createPhysicsBody: Ignoring a buffer with 32-bit indices.");
            continue;
        }

        // A node normally has one material of its own per mesh buffer, at the same index, and it
        // may differ from the mesh's. The buffer's material is used when the node's materials are
        // read-only or the index is beyond the node's list.
        const irr::video::SMaterial& irr_material =
            read_only_materials || i >= node->getMaterialCount() ? mb->getMaterial() : node->getMaterial(i);
        const Material* material = nullptr;
        // A buffer without a texture, or whose texture has no known material, still adds its
        // triangles, with a null material. hit() has to accept that null. Only a material marked
        // as ignored drops the buffer.
        if (irr::video::ITexture* t = irr_material.getTexture(0))
        {
            if (material_manager)
            {
                const std::string name = StringUtils::getBasename(t->getName().getPath().c_str());
                material =
                    material_manager->getMaterial(name, /*is_full_path*/ false, /*make_permanent*/ false,
                                                  /*complain_if_not_found*/ true, /*strip_path*/ true);
            }
            if (material && material->isIgnore())
                continue;
        }

        const irr::u16* indices = mb->getIndices();
        const irr::u32 vertex_count = mb->getVertexCount();
        // The test on j + 2 drops an incomplete triangle at the end: with 7 indices the loop runs
        // for j = 0 and j = 3 and leaves the last index out. Writing it as a sum also avoids an
        // unsigned underflow for an empty buffer.
        for (irr::u32 j = 0; j + 2 < mb->getIndexCount(); j += 3)
        {
            btVector3 vertex[3], normal[3];
            // One index beyond the vertex buffer discards the whole triangle, before its vertex is
            // read.
            bool valid = true;
            for (int k = 0; k < 3; k++)
            {
                const irr::u16 index = indices[j + k];
                if (index >= vertex_count)
                {
                    valid = false;
                    break;
                }
                const irr::core::vector3df& pos = mb->getPosition(index);
                const irr::core::vector3df& n = mb->getNormal(index);
                vertex[k] = btVector3(pos.X, pos.Y, pos.Z);
                normal[k] = btVector3(n.X, n.Y, n.Z);
            }
            if (valid)
                m_triangle_mesh->addTriangle(vertex[0], vertex[1], vertex[2], normal[0], normal[1], normal[2],
                                             material);
        }
    }
    // The shape must be built before it can be fetched. m_shape is only borrowed from the triangle
    // mesh, and the destructor relies on m_triangle_mesh being set to know that.
    m_triangle_mesh->createCollisionShape(/*create_collision_object*/ true);
    m_triangle_mesh->generateInternalEdgeInfo();
    m_shape = (btCollisionShape*)m_triangle_mesh->getCollisionShape();
    if (!m_shape)
    {
        Log::warn("PhysicalObject", "The exact shape has no triangles: the object gets no body.");
        // Clearing the pointer keeps the destructor from deleting the mesh a second time.
        delete m_triangle_mesh;
        m_triangle_mesh = nullptr;
        return false;
    }
    return true;
}

// ----------------------------------------------------------------------------------------------
void PhysicalObject::reset()
{
    if (!m_body)
        return;
    // m_init_pos holds the raised centre, not the track object's position, so it fits the body
    // directly. Without activate() a body that had fallen asleep would hang at its start instead
    // of being simulated.
    m_body->setCenterOfMassTransform(m_init_pos);
    m_body->setAngularVelocity(btVector3(0, 0, 0));
    m_body->setLinearVelocity(btVector3(0, 0, 0));
    m_body->activate();
}

void PhysicalObject::handleExplosion(const Vec3& pos, bool direct_hit)
{
    if (!m_body || !m_is_dynamic)
        return;
    // Vector from the explosion to the body's centre. It is normalised by hand because an
    // explosion exactly at the centre has no direction and would divide by zero; the body is then
    // thrown straight up.
    Vec3 away = m_body->getCenterOfMassPosition() - pos;
    const float distance = away.length();
    if (distance > 0.0f)
        away /= distance;
    else
        away = Vec3(0.0f, 1.0f, 0.0f);
    // With the fallback of 500, a near miss at distance 5 gives 100. Distances under 1 count as 1,
    // so a near miss cannot exceed a direct hit.
    const float impulse = qvr_config ? qvr_config->m_explosion_impulse_objects : 500.0f;
    // A direct hit pushes with the full impulse; a near miss weaker the further away it is.
    const float strength = direct_hit ? impulse : impulse / std::max(1.0f, distance);
    m_body->applyCentralImpulse(away * strength);
    // Bullet does not move a sleeping body, so the impulse would show no effect without this.
    m_body->activate();
}

void PhysicalObject::move(const Vec3& xyz, const irr::core::vector3df& hpr)
{
    if (!m_motion_state)
        return;
    // The angles go through an Irrlicht matrix, so that they are combined in the engine's rotation
    // order and not in that of Bullet's setEuler(), which the constructor uses.
    irr::core::matrix4 matrix;
    matrix.setRotationDegrees(hpr);
    irr::core::quaternion tmp(matrix);
    tmp.normalize();
    btQuaternion q(tmp.X, tmp.Y, tmp.Z, tmp.W);
    m_motion_state->setWorldTransform(btTransform(q, xyz));
}

void PhysicalObject::update(float /*dt*/)
{
    if (!m_is_dynamic || !m_motion_state || !m_body)
        return;
    btTransform t;
    // The motion state gives the pose Bullet interpolates between its fixed steps, which moves
    // more smoothly at the frame rate than the body's own transform.
    m_motion_state->getWorldTransform(t);
    Vec3 xyz = t.getOrigin();
    // The comparison is strict: with a reset height of 0 an object at -0.01 goes back and one at
    // exactly 0 stays. The height tested is that of the body's centre.
    if (m_reset_when_too_low && xyz.getY() < m_reset_height)
    {
        m_body->setCenterOfMassTransform(m_init_pos);
        m_body->setLinearVelocity(btVector3(0, 0, 0));
        m_body->setAngularVelocity(btVector3(0, 0, 0));
        xyz = m_init_pos.getOrigin();
    }
    // The graphics hang at minus the box centre from the body's centre, turned with the body.
    const Vec3 offset = t.getBasis() * m_graphical_offset;
    xyz = xyz + offset;

    Vec3 hpr;
    hpr.setHPR(t.getRotation());
    const irr::core::vector3df rotation(hpr.getX() * RAD_TO_DEGREE, hpr.getY() * RAD_TO_DEGREE,
                                        hpr.getZ() * RAD_TO_DEGREE);
    // The pose was just read from the body, so the rigid body is left out of this move.
    m_object->move(xyz.toIrrVector(), rotation, irr::core::vector3df(1.0f, 1.0f, 1.0f),
                   /*update_rigid_body*/ false);
}

void PhysicalObject::hit(const Material* material, const Vec3& normal)
{
    // Physics calls this for each contact with the track, in every sub-step that collects
    // contacts, so most calls end here. The material is null for triangles that have none.
    if (!isSoccerBall() || !material || !m_body)
        return;
    if (material->getCollisionReaction() != Material::PUSH_SOCCER_BALL)
        return;
    // The caller turns the normal so that it points from the track to this object, which makes the
    // push lead away from the surface. The speed gained is 1000 divided by the mass.
    m_body->applyCentralImpulse(normal * 1000.0f);
}

bool PhysicalObject::isSoccerBall() const
{
    // The null check serves objects made from settings alone, which have no track object.
    return m_object && m_object->isSoccerBall();
}
