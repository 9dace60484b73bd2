// TriangleMesh: a static collision mesh whose triangles each carry the material they were drawn with.
#pragma once

#include "physics/cached_bvh_triangle_mesh_shape.hpp"
#include "physics/user_pointer.hpp"
#include "utils/no_copy.hpp"
#include "utils/vec3.hpp"

#include <BulletCollision/CollisionShapes/btTriangleMesh.h>

#include <cstdint>
#include <memory>
#include <vector>

class btCollisionObject;
struct btCollisionObjectWrapper;
class btManifoldPoint;
struct btTriangleInfoMap;
class btDefaultMotionState;
class btRigidBody;
class Material;

/** Triangles with a material each and three vertex normals each, as a bounding-volume-tree
 *  collision shape. The track builds one for its main model (a static body in the physics world)
 *  and one for its effect surfaces (ray casts only); an exact-shape physical object builds one as
 *  its shape.
 *
 *  Build order: add every triangle, then createPhysicalBody or createCollisionShape; triangles
 *  added later are not part of an existing shape. Triangle i uses vertices 3i, 3i+1 and 3i+2:
 *  vertices are never merged, so each triangle keeps its own normals.
 *
 *  A body sliding over the seam between two triangles can touch the seam's edge itself; the
 *  library then reports the edge's normal (tilted against the motion) instead of the surface's,
 *  and karts were thrown back and rolled over on flat ground. Meshes that bodies collide with
 *  therefore keep a map of their internal edges (see generateInternalEdgeInfo), and every new
 *  contact with such a mesh gets its normal corrected to what the neighbouring triangles allow. */
class TriangleMesh : public NoCopy
{
public:
    /** An empty mesh; vertex normals that deviate more than the game constants' smoothing angle
     *  limit from their face are replaced by the face normal. */
    TriangleMesh();
    /** An empty mesh with the given smoothing angle limit in radians. */
    explicit TriangleMesh(float smooth_angle_limit);
    /** Removes the body from the running world's physics and frees everything. */
    ~TriangleMesh();

    /** Adds a triangle with its vertex normals and material (or none). A vertex normal more than
     *  the angle limit away from the face normal, or of zero length, is replaced by the face
     *  normal; a degenerate triangle (no face normal) keeps usable vertex normals and stores
     *  (0, 1, 0) for the others, so no stored normal is ever NaN. */
    void addTriangle(const btVector3& t1, const btVector3& t2, const btVector3& t3, const btVector3& n1,
                     const btVector3& n2, const btVector3& n3, const Material* material);

    /** Makes room for `triangles` more triangles, so that adding a large model's triangles
     *  allocates each array once instead of growing it step by step (the physics library's
     *  arrays only while the mesh has no triangle yet). Changes nothing else. */
    void reserve(int triangles);

    /** Builds the tree shape over the triangles added so far; with `create_collision_object` also
     *  an identity-placed collision object that serves as the frame of ray casts (never added to
     *  a world). Does nothing for a mesh without triangles. */
    void createCollisionShape(bool create_collision_object = true);
    /** Builds the shape and a static body over it and adds the body to the running world's
     *  physics. `flags` are added to the body's collision flags (with the custom material
     *  callback flag, which makes its contacts pass through the edge correction). The shape gets
     *  its internal-edge map. A mesh without triangles gets no body. */
    void createPhysicalBody(int flags = 0);
    /** Builds the map of the shape's internal edges (the angle between the two triangles of
     *  every shared edge) and installs the contact correction. Contacts with a body over this
     *  shape are corrected when the body has the custom material callback flag. Does nothing
     *  without a shape or when the map exists. */
    void generateInternalEdgeInfo();
    /** True once the shape has its internal-edge map. */
    bool hasInternalEdgeInfo() const { return m_triangle_info_map != nullptr; }

    /** The contact-added hook of the physics library: corrects the normal of a contact with
     *  a triangle of a mesh that has an internal-edge map, after calling the hook that was
     *  installed before it (if any). Installed by generateInternalEdgeInfo. */
    static bool contactAdded(btManifoldPoint& point, const btCollisionObjectWrapper* object0, int part0,
                             int index0, const btCollisionObjectWrapper* object1, int part1, int index1);
    /** Removes the body from the running world's physics and deletes body, motion state,
     *  collision object and shape. The triangles stay. */
    void removeAll();

    /** Casts a ray from `from` to `to` against the mesh. On a hit: `xyz` is the hit point,
     *  `material` the hit triangle's material (or none) and `normal` (when asked for) the unit
     *  surface normal; returns true. Without a hit (or without a shape): `material` is none, a
     *  requested normal is (0, 1, 0), `xyz` is untouched; returns false. */
    bool castRay(const btVector3& from, const btVector3& to, btVector3* xyz, const Material** material,
                 btVector3* normal = nullptr) const;

    /** The vertex normals of triangle `index` interpolated at `position` (barycentric weights
     *  for a point inside the triangle), not normalised. An index outside the mesh gives
     *  (0, 1, 0); a triangle without area gives the mean of its three normals. */
    Vec3 getInterpolatedNormal(int index, const btVector3& position) const;

    /** The material of triangle `index`; none for an index outside the mesh. */
    const Material* getMaterial(int index) const
    {
        return index >= 0 && index < (int)m_triangle_index.size() ? m_triangle_index[index] : nullptr;
    }
    int getNumTriangles() const { return (int)m_triangle_index.size(); }
    /** The stored normal of vertex `vertex` (0 to 2) of triangle `index`. */
    const Vec3& getNormal(int index, int vertex) const { return m_normals[3 * index + vertex]; }

    /** The tree shape, or none before createCollisionShape. */
    CachedBvhTriangleMeshShape* getCollisionShape() const { return m_collision_shape; }
    /** The static body, or none. */
    btRigidBody* getBody() const { return m_body; }
    UserPointer* getUserPointer() { return &m_user_pointer; }

private:
    /** The three vertices of triangle `index`. */
    void getVertices(int index, btVector3* p0, btVector3* p1, btVector3* p2) const;
    /** The same as getMaterial, from the runs when they are kept: a ray's hit asks for it, and
     *  on a large mesh the per-triangle array is rarely in the cache (one memory stall per ray). */
    const Material* materialOfHit(int index) const;

    /** Triangles from `first` on (up to the next run's first) have `material`. */
    struct MaterialRun
    {
        uint32_t first;
        const Material* material;
    };
    /** More runs than this are not kept: their search would cost more than the array. */
    static constexpr size_t kMaxMaterialRuns = 1024;

    UserPointer m_user_pointer;
    float m_smooth_angle_limit;
    /** The material of each triangle (may be none). */
    std::vector<const Material*> m_triangle_index;
    /** Three vertex normals per triangle. */
    std::vector<Vec3> m_normals;
    /** The materials again, one entry per run of triangles with the same material (a model
     *  hands over its triangles part by part, each part with one material): a few entries that
     *  stay in the cache. Emptied for good when the mesh has more than kMaxMaterialRuns runs. */
    std::vector<MaterialRun> m_material_runs;
    bool m_material_runs_kept = true;
    btTriangleMesh m_mesh;
    CachedBvhTriangleMeshShape* m_collision_shape = nullptr;
    /** The internal-edge map the shape points to (the shape does not own it). */
    std::unique_ptr<btTriangleInfoMap> m_triangle_info_map;
    btCollisionObject* m_collision_object = nullptr;
    btDefaultMotionState* m_motion_state = nullptr;
    btRigidBody* m_body = nullptr;
};
