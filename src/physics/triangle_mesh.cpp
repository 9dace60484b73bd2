// TriangleMesh: a static collision mesh whose triangles each carry the material they were drawn with.
#include "physics/triangle_mesh.hpp"

#include "config/qvr_config.hpp"
#include "physics/cached_bvh_triangle_mesh_shape.hpp"
#include "physics/physics.hpp"
#include "physics/qvr_dynamics_world.hpp"
#include "race/world.hpp"
#include "utils/log.hpp"

#include <BulletCollision/CollisionDispatch/btCollisionObjectWrapper.h>
#include <BulletCollision/CollisionDispatch/btCollisionWorld.h>
#include <BulletCollision/CollisionDispatch/btInternalEdgeUtility.h>
#include <BulletCollision/CollisionDispatch/btManifoldResult.h>
#include <BulletCollision/CollisionShapes/btBvhTriangleMeshShape.h>
#include <BulletCollision/CollisionShapes/btTriangleInfoMap.h>
#include <BulletDynamics/Dynamics/btRigidBody.h>
#include <LinearMath/btDefaultMotionState.h>

#include <algorithm>
#include <cmath>

namespace
{
/** Below this squared length a vector counts as zero (no direction). */
constexpr float kTinyLength2 = 1e-20f;

/** The contact-added hook that was installed before the edge correction (called first). */
ContactAddedCallback g_previous_contact_added = nullptr;

/** The closest-hit ray callback that also keeps the triangle of the closest hit. */
class MaterialRayResult : public btCollisionWorld::ClosestRayResultCallback
{
public:
    MaterialRayResult(const btVector3& from, const btVector3& to)
        : btCollisionWorld::ClosestRayResultCallback(from, to)
    {
        m_collisionFilterGroup = 1;
        m_collisionFilterMask = -1;
    }

    btScalar addSingleResult(btCollisionWorld::LocalRayResult& ray_result, bool normal_in_world_space) override
    {
        // Every accepted hit is closer than the previous one, so its triangle wins; its material
        // is looked up once, after the cast.
        if (ray_result.m_localShapeInfo && ray_result.m_localShapeInfo->m_shapePart >= 0)
            m_triangle = ray_result.m_localShapeInfo->m_triangleIndex;
        else
            m_triangle = -1;
        return btCollisionWorld::ClosestRayResultCallback::addSingleResult(ray_result, normal_in_world_space);
    }

    /** The triangle of the closest hit, -1 for none. */
    int m_triangle = -1;
};

/** The frame of ray casts for a mesh that has neither a ray object nor a body (at the identity,
 *  never changed). */
const btCollisionObject& identityFrame()
{
    static const btCollisionObject frame;
    return frame;
}
} // namespace

TriangleMesh::TriangleMesh()
    : TriangleMesh(qvr_config && qvr_config->hasBeenLoaded() ? qvr_config->m_smooth_angle_limit : 0.65f)
{
}

TriangleMesh::TriangleMesh(float smooth_angle_limit) : m_smooth_angle_limit(smooth_angle_limit)
{
    m_user_pointer.setOwner(this);
}

TriangleMesh::~TriangleMesh()
{
    removeAll();
}

void TriangleMesh::addTriangle(const btVector3& t1, const btVector3& t2, const btVector3& t3, const btVector3& n1,
                               const btVector3& n2, const btVector3& n3, const Material* material)
{
    m_triangle_index.push_back(material);
    if (m_material_runs_kept && (m_material_runs.empty() || m_material_runs.back().material != material))
    {
        if (m_material_runs.size() < kMaxMaterialRuns)
        {
            m_material_runs.push_back({uint32_t(m_triangle_index.size() - 1), material});
        }
        else
        {
            m_material_runs_kept = false;
            std::vector<MaterialRun>().swap(m_material_runs);
        }
    }

    btVector3 face = (t2 - t1).cross(t3 - t1);
    const bool has_face = face.length2() > kTinyLength2 && std::isfinite(face.length2());
    if (has_face)
        face.normalize();

    for (const btVector3* n : {&n1, &n2, &n3})
    {
        const float n_length2 = n->length2();
        const bool has_normal = n_length2 > kTinyLength2 && std::isfinite(n_length2);
        if (!has_face)
        {
            // No face to compare with: keep a usable vertex normal, else point up.
            m_normals.push_back(has_normal ? Vec3(*n) : Vec3(0.0f, 1.0f, 0.0f));
            continue;
        }
        if (!has_normal)
        {
            m_normals.push_back(face);
            continue;
        }
        const float cos_angle = std::clamp(face.dot(*n) / std::sqrt(n_length2), -1.0f, 1.0f);
        m_normals.push_back(std::acos(cos_angle) > m_smooth_angle_limit ? Vec3(face) : Vec3(*n));
    }

    m_mesh.addTriangle(t1, t2, t3, /*removeDuplicateVertices*/ false);
}

void TriangleMesh::reserve(int triangles)
{
    if (triangles <= 0)
        return;
    // Never less than doubling: a caller that makes room before each of many small models
    // must not copy the arrays each time.
    const size_t total = m_triangle_index.size() + size_t(triangles);
    if (total > m_triangle_index.capacity())
    {
        const size_t room = std::max(total, 2 * m_triangle_index.capacity());
        m_triangle_index.reserve(room);
        m_normals.reserve(3 * room);
    }
    // The library's mesh points its description at its arrays only when a triangle is added:
    // moving arrays that already hold triangles would leave that pointer dangling until the next
    // one. Its arrays are therefore sized only while empty (a track's first, large model).
    if (m_triangle_index.empty())
    {
        m_mesh.preallocateVertices(int(3 * total));
        m_mesh.preallocateIndices(int(3 * total));
    }
}

void TriangleMesh::createCollisionShape(bool create_collision_object)
{
    if (m_triangle_index.empty() || m_collision_shape)
        return;
    m_collision_shape = new CachedBvhTriangleMeshShape(&m_mesh);
    m_collision_shape->setUserPointer(this);
    if (create_collision_object)
    {
        m_collision_object = new btCollisionObject();
        m_collision_object->setWorldTransform(btTransform::getIdentity());
    }
}

void TriangleMesh::createPhysicalBody(int flags)
{
    if (m_body)
        return;
    createCollisionShape(false);
    if (!m_collision_shape)
        return;
    m_motion_state = new btDefaultMotionState(btTransform::getIdentity());
    btRigidBody::btRigidBodyConstructionInfo info(0.0f, m_motion_state, m_collision_shape,
                                                  btVector3(0.0f, 0.0f, 0.0f));
    m_body = new btRigidBody(info);
    m_body->setUserPointer(&m_user_pointer);
    generateInternalEdgeInfo();
    m_body->setCollisionFlags(m_body->getCollisionFlags() | flags |
                              btCollisionObject::CF_CUSTOM_MATERIAL_CALLBACK);
    Physics* physics = World::m_world ? World::m_world->getPhysics() : nullptr;
    if (physics && physics->getDynamicsWorld())
        physics->getDynamicsWorld()->addRigidBody(m_body);
    else
        Log::error("TriangleMesh", "No physics world to add the static body to.");
}

void TriangleMesh::removeAll()
{
    if (m_body)
    {
        Physics* physics = World::m_world ? World::m_world->getPhysics() : nullptr;
        if (physics && physics->getDynamicsWorld())
            physics->getDynamicsWorld()->removeRigidBody(m_body);
        delete m_body;
        m_body = nullptr;
        delete m_motion_state;
        m_motion_state = nullptr;
    }
    delete m_collision_object;
    m_collision_object = nullptr;
    delete m_collision_shape;
    m_collision_shape = nullptr;
    m_triangle_info_map.reset();
}

void TriangleMesh::generateInternalEdgeInfo()
{
    if (!m_collision_shape || m_triangle_info_map)
        return;
    m_triangle_info_map = std::make_unique<btTriangleInfoMap>();
    // Sets the shape's pointer to the map as well. The sweep asks about every triangle once.
    m_collision_shape->setAreasEnabled(false);
    btGenerateInternalEdgeInfo(m_collision_shape, m_triangle_info_map.get());
    m_collision_shape->setAreasEnabled(true);

    // The hook is global to the library: install it once, keeping a hook set before.
    if (gContactAddedCallback != &TriangleMesh::contactAdded)
    {
        g_previous_contact_added = gContactAddedCallback;
        gContactAddedCallback = &TriangleMesh::contactAdded;
    }
}

bool TriangleMesh::contactAdded(btManifoldPoint& point, const btCollisionObjectWrapper* object0, int part0,
                                int index0, const btCollisionObjectWrapper* object1, int part1, int index1)
{
    if (g_previous_contact_added)
        g_previous_contact_added(point, object0, part0, index0, object1, part1, index1);

    // A contact between a convex body and a triangle mesh always has the mesh as its second body
    // (the normal points from the mesh towards the convex body); the wrapper then holds the one
    // triangle touched, and the part and index name it.
    const btCollisionShape* shape = object1->getCollisionObject()->getCollisionShape();
    if (shape && shape->getShapeType() == TRIANGLE_MESH_SHAPE_PROXYTYPE &&
        static_cast<const btBvhTriangleMeshShape*>(shape)->getTriangleInfoMap())
        btAdjustInternalEdgeContacts(point, object1, object0, part1, index1);
    // The library ignores the result.
    return false;
}

bool TriangleMesh::castRay(const btVector3& from, const btVector3& to, btVector3* xyz, const Material** material,
                           btVector3* normal) const
{
    if (!m_collision_shape)
    {
        *material = nullptr;
        return false;
    }

    btTransform from_trans(btQuaternion::getIdentity(), from);
    btTransform to_trans(btQuaternion::getIdentity(), to);
    MaterialRayResult result(from, to);

    // The ray test needs an object as the frame of the shape; a mesh that has neither a ray
    // object nor a body uses one at the identity.
    const btCollisionObject* object = m_collision_object ? m_collision_object
                                      : m_body           ? static_cast<btCollisionObject*>(m_body)
                                                         : &identityFrame();
    m_collision_shape->rayTest(from_trans, to_trans, object, btTransform::getIdentity(), result);

    if (result.hasHit())
    {
        *xyz = result.m_hitPointWorld;
        *material = result.m_triangle >= 0 ? materialOfHit(result.m_triangle) : nullptr;
        if (normal)
        {
            *normal = result.m_hitNormalWorld;
            if (normal->length2() > kTinyLength2)
                normal->normalize();
        }
        return true;
    }

    *material = nullptr;
    if (normal)
        normal->setValue(0.0f, 1.0f, 0.0f);
    return false;
}

const Material* TriangleMesh::materialOfHit(int index) const
{
    if (!m_material_runs_kept || index < 0 || index >= getNumTriangles())
        return getMaterial(index);
    // The last run that starts at or before the triangle (the first run starts at 0).
    const auto after = std::upper_bound(m_material_runs.begin(), m_material_runs.end(), uint32_t(index),
                                        [](uint32_t i, const MaterialRun& run) { return i < run.first; });
    return (after - 1)->material;
}

void TriangleMesh::getVertices(int index, btVector3* p0, btVector3* p1, btVector3* p2) const
{
    const unsigned char* vertex_base = nullptr;
    int num_vertices = 0, vertex_stride = 0, index_stride = 0, num_faces = 0;
    PHY_ScalarType vertex_type, index_type;
    const unsigned char* index_base = nullptr;
    m_mesh.getLockedReadOnlyVertexIndexBase(&vertex_base, num_vertices, vertex_type, vertex_stride, &index_base,
                                            index_stride, num_faces, index_type);
    // Vertices are never merged: triangle i owns vertices 3i, 3i+1 and 3i+2.
    const btVector3* vertices = reinterpret_cast<const btVector3*>(vertex_base);
    *p0 = vertices[3 * index];
    *p1 = vertices[3 * index + 1];
    *p2 = vertices[3 * index + 2];
    m_mesh.unLockReadOnlyVertexBase(0);
}

Vec3 TriangleMesh::getInterpolatedNormal(int index, const btVector3& position) const
{
    if (index < 0 || index >= getNumTriangles())
        return Vec3(0.0f, 1.0f, 0.0f);

    btVector3 p0, p1, p2;
    getVertices(index, &p0, &p1, &p2);
    const Vec3& n0 = m_normals[3 * index];
    const Vec3& n1 = m_normals[3 * index + 1];
    const Vec3& n2 = m_normals[3 * index + 2];

    const float area2 = (p1 - p0).cross(p2 - p0).length2();
    if (!(area2 > kTinyLength2))
        return (n0 + n1 + n2) / 3.0f;

    const float w0 = std::sqrt((p2 - p1).cross(position - p1).length2() / area2);
    const float w1 = std::sqrt((p2 - p0).cross(position - p2).length2() / area2);
    const float w2 = 1.0f - w0 - w1;
    return n0 * w0 + n1 * w1 + n2 * w2;
}
