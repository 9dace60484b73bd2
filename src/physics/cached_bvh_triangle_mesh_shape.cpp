// CachedBvhTriangleMeshShape: remembered tree leaves per area, tested exactly as the library's tree walks
// test them.
#include "physics/cached_bvh_triangle_mesh_shape.hpp"

#include <BulletCollision/BroadphaseCollision/btQuantizedBvh.h>
#include <BulletCollision/CollisionShapes/btOptimizedBvh.h>
#include <BulletCollision/CollisionShapes/btStridingMeshInterface.h>
#include <BulletCollision/NarrowPhaseCollision/btRaycastCallback.h>
#include <LinearMath/btAabbUtil2.h>

#include <algorithm>
#include <cmath>

namespace
{
/** How far a collected area reaches beyond the query that made it, in metres: a kart crosses it
 *  in several steps, and its wheel rays fall into it too. */
constexpr float kAreaMargin = 3.0f;
/** Queries wider than this (in x or z) are not worth an area; the library walks the tree. */
constexpr float kMaxQueryWidth = 16.0f;

/** Read access to the tree's nodes (kept protected by the library). */
struct BvhNodes : public btQuantizedBvh
{
    static const btOptimizedBvhNode* nodes(const btQuantizedBvh& bvh)
    {
        const NodeArray& array = bvh.*(&BvhNodes::m_contiguousNodes);
        return array.size() > 0 ? &array[0] : nullptr;
    }
    static int count(const btQuantizedBvh& bvh) { return bvh.*(&BvhNodes::m_curNodeIndex); }
    static bool quantized(const btQuantizedBvh& bvh) { return bvh.*(&BvhNodes::m_useQuantization); }
    /** The list the library's build collects one leaf per triangle into before it sorts them. */
    static NodeArray& leaves(btQuantizedBvh& bvh) { return bvh.*(&BvhNodes::m_leafNodes); }
};

/** The number of triangles of all parts of `mesh`. */
int countTriangles(btStridingMeshInterface* mesh)
{
    int triangles = 0;
    for (int part = 0; part < mesh->getNumSubParts(); part++)
    {
        const unsigned char* vertex_base = nullptr;
        const unsigned char* index_base = nullptr;
        int num_vertices = 0, vertex_stride = 0, index_stride = 0, num_faces = 0;
        PHY_ScalarType vertex_type, index_type;
        mesh->getLockedReadOnlyVertexIndexBase(&vertex_base, num_vertices, vertex_type, vertex_stride,
                                               &index_base, index_stride, num_faces, index_type, part);
        mesh->unLockReadOnlyVertexBase(part);
        triangles += num_faces;
    }
    return triangles;
}

/** The leaf test of the library's ray walk (walkStacklessTreeAgainstRay) for a ray, set up once. */
struct RayLeafTest
{
    RayLeafTest(const btVector3& from, const btVector3& to) : m_from(from)
    {
        m_aabb_min = from;
        m_aabb_max = from;
        m_aabb_min.setMin(to);
        m_aabb_max.setMax(to);
        // The walk adds the (zero) box-cast extents.
        m_aabb_min += btVector3(0, 0, 0);
        m_aabb_max += btVector3(0, 0, 0);
        btVector3 direction = to - from;
        direction.safeNormalize();
        m_lambda_max = direction.dot(to - from);
        for (int i = 0; i < 3; i++)
        {
            m_inverse[i] =
                direction[i] == btScalar(0.0) ? btScalar(BT_LARGE_FLOAT) : btScalar(1.0) / direction[i];
            m_sign[i] = m_inverse[i] < 0.0;
        }
    }

    bool passes(const btVector3& leaf_min, const btVector3& leaf_max) const
    {
        if (!TestAabbAgainstAabb2(m_aabb_min, m_aabb_max, leaf_min, leaf_max))
            return false;
        btVector3 bounds[2] = {leaf_min, leaf_max};
        bounds[0] -= btVector3(0, 0, 0);
        bounds[1] -= btVector3(0, 0, 0);
        btScalar param = 1.0;
        return btRayAabb2(m_from, m_inverse, m_sign, bounds, param, 0.0f, m_lambda_max);
    }

    btVector3 m_from;
    btVector3 m_aabb_min;
    btVector3 m_aabb_max;
    btVector3 m_inverse;
    unsigned int m_sign[3];
    btScalar m_lambda_max;
};

/** The library's bridge from triangle hits to a world ray result (as in its ray test of a
 *  triangle mesh). */
class BridgeRayCallback : public btTriangleRaycastCallback
{
public:
    BridgeRayCallback(const btVector3& from, const btVector3& to, btCollisionWorld::RayResultCallback* result,
                      const btCollisionObject* object, const btTransform& object_trans)
        : btTriangleRaycastCallback(from, to, result->m_flags), m_result(result), m_object(object),
          m_object_trans(object_trans)
    {
    }

    btScalar reportHit(const btVector3& hit_normal_local, btScalar hit_fraction, int part, int index) override
    {
        btCollisionWorld::LocalShapeInfo shape_info;
        shape_info.m_shapePart = part;
        shape_info.m_triangleIndex = index;
        const btVector3 hit_normal_world = m_object_trans.getBasis() * hit_normal_local;
        btCollisionWorld::LocalRayResult ray_result(m_object, &shape_info, hit_normal_world, hit_fraction);
        return m_result->addSingleResult(ray_result, /*normalInWorldSpace*/ true);
    }

private:
    btCollisionWorld::RayResultCallback* m_result;
    const btCollisionObject* m_object;
    btTransform m_object_trans;
};
} // namespace

CachedBvhTriangleMeshShape::CachedBvhTriangleMeshShape(btStridingMeshInterface* mesh)
    : btBvhTriangleMeshShape(mesh, /*useQuantizedAabbCompression*/ false, /*buildBvh*/ false)
{
    // The library's own build (buildOptimizedBvh), except that the list of leaves gets room for
    // every triangle first: grown one triangle at a time, it moved to fresh memory each time it
    // doubled, and on a large track those copies and new pages cost as much as sorting the tree.
    void* memory = btAlignedAlloc(sizeof(btOptimizedBvh), 16);
    m_own_tree = new (memory) btOptimizedBvh();
    BvhNodes::leaves(*m_own_tree).reserve(countTriangles(mesh));
    m_own_tree->build(m_meshInterface, /*useQuantizedAabbCompression*/ false, m_localAabbMin, m_localAabbMax);
    setOptimizedBvh(m_own_tree, getLocalScaling());
}

CachedBvhTriangleMeshShape::~CachedBvhTriangleMeshShape()
{
    // The library frees only the trees it built itself (after a rescaling).
    if (m_own_tree)
    {
        m_own_tree->~btOptimizedBvh();
        btAlignedFree(m_own_tree);
    }
}

const btOptimizedBvh* CachedBvhTriangleMeshShape::tree() const
{
    // The library's accessor is not const; it only returns the pointer.
    return const_cast<CachedBvhTriangleMeshShape*>(this)->getOptimizedBvh();
}

void CachedBvhTriangleMeshShape::setLocalScaling(const btVector3& scaling)
{
    for (Area& area : m_areas)
    {
        area.m_leaves.clear();
        area.m_cell_leaves.clear();
        area.m_has_cells = false;
    }
    m_boxes.fill(AreaBox());
    m_misses.fill(AreaBox());
    m_last_use.fill(0);
    btBvhTriangleMeshShape::setLocalScaling(scaling);
    // A new scale made the library build (and own) a new tree: the constructor's one goes.
    if (m_own_tree && getOptimizedBvh() != m_own_tree)
    {
        m_own_tree->~btOptimizedBvh();
        btAlignedFree(m_own_tree);
        m_own_tree = nullptr;
    }
}

const CachedBvhTriangleMeshShape::Area* CachedBvhTriangleMeshShape::areaFor(const btVector3& aabb_min,
                                                                            const btVector3& aabb_max) const
{
    const btOptimizedBvh* bvh = tree();
    if (!m_enabled || !bvh || BvhNodes::quantized(*bvh) || !BvhNodes::nodes(*bvh))
        return nullptr;
    m_clock++;
    auto contains = [&](const AreaBox& box)
    {
        return box.m_min.x() <= aabb_min.x() && box.m_min.y() <= aabb_min.y() &&
               box.m_min.z() <= aabb_min.z() && box.m_max.x() >= aabb_max.x() &&
               box.m_max.y() >= aabb_max.y() && box.m_max.z() >= aabb_max.z();
    };
    // A kart's queries come one after another (its four wheels): try the last area first.
    if (contains(m_boxes[m_last_area]))
    {
        m_last_use[m_last_area] = m_clock;
        m_hits++;
        return &m_areas[m_last_area];
    }
    for (size_t i = 0; i < kAreas; i++)
    {
        if (contains(m_boxes[i]))
        {
            m_last_use[i] = m_clock;
            m_last_area = i;
            m_hits++;
            return &m_areas[i];
        }
    }
    // Also NaN bounds end here: they fail every comparison.
    if (!(aabb_max.x() - aabb_min.x() <= kMaxQueryWidth && aabb_max.z() - aabb_min.z() <= kMaxQueryWidth))
        return nullptr;

    const btVector3 margin(kAreaMargin, kAreaMargin, kAreaMargin);
    // Areas reach all the way down: a kart's ray to the ground below it then falls into the same
    // area as its chassis and wheels.
    btVector3 area_min = aabb_min - margin;
    btVector3 area_max = aabb_max + margin;
    area_min.setY(-BT_LARGE_FLOAT);

    // Only a query near a recent one that found no area collects one: the area that earlier
    // query would have collected, which holds this one. A kart asks about the same place several
    // times a step (chassis, wheels, ground), so its second query fills the area; scattered
    // one-off queries (a shot's ray, a camera's look-up) walk the tree as the library does and
    // never pay for collecting leaves that nobody asks about again.
    bool repeated = false;
    for (AreaBox& miss : m_misses)
    {
        if (contains(miss))
        {
            repeated = true;
            area_min = miss.m_min;
            area_max = miss.m_max;
            miss = AreaBox();
            break;
        }
    }
    if (!repeated)
    {
        m_misses[m_next_miss] = AreaBox{area_min, area_max};
        m_next_miss = (m_next_miss + 1) % kMisses;
        return nullptr;
    }

    // Collect the leaves overlapping the area in tree order, walking the tree as the library does.
    const size_t oldest = size_t(std::min_element(m_last_use.begin(), m_last_use.end()) - m_last_use.begin());
    Area& area = m_areas[oldest];
    m_last_area = oldest;
    area.m_min = area_min;
    area.m_max = area_max;
    area.m_leaves.clear();
    m_boxes[oldest].m_min = area.m_min;
    m_boxes[oldest].m_max = area.m_max;
    m_last_use[oldest] = m_clock;
    const btOptimizedBvhNode* nodes = BvhNodes::nodes(*bvh);
    const int count = BvhNodes::count(*bvh);
    int index = 0;
    while (index < count)
    {
        const btOptimizedBvhNode& node = nodes[index];
        const bool overlap =
            TestAabbAgainstAabb2(area.m_min, area.m_max, node.m_aabbMinOrg, node.m_aabbMaxOrg);
        const bool leaf = node.m_escapeIndex == -1;
        if (leaf && overlap)
            area.m_leaves.push_back(
                {node.m_aabbMinOrg, node.m_aabbMaxOrg, node.m_subPart, node.m_triangleIndex});
        index += (overlap || leaf) ? 1 : node.m_escapeIndex;
    }
    buildCells(&area);
    m_fills++;
    return &area;
}

void CachedBvhTriangleMeshShape::buildCells(Area* area)
{
    area->m_cell_leaves.clear();
    const float width_x = area->m_max.x() - area->m_min.x(), width_z = area->m_max.z() - area->m_min.z();
    area->m_has_cells = width_x > 0.0f && width_z > 0.0f && std::isfinite(width_x) && std::isfinite(width_z);
    if (!area->m_has_cells)
        return;
    area->m_cell_scale_x = float(kCells) / width_x;
    area->m_cell_scale_z = float(kCells) / width_z;
    // Borders grow monotonically from the minimum; the last one is the maximum itself.
    for (int i = 0; i <= kCells; i++)
    {
        area->m_cell_x[i] = area->m_min.x() + width_x * (float(i) / kCells);
        area->m_cell_z[i] = area->m_min.z() + width_z * (float(i) / kCells);
    }
    area->m_cell_x[kCells] = area->m_max.x();
    area->m_cell_z[kCells] = area->m_max.z();
    // The cells a leaf overlaps (borders included, as the library's box test includes them).
    auto range =
        [](const std::array<float, kCells + 1>& borders, float low, float high, int* first, int* last)
    {
        *first = 0;
        while (*first < kCells - 1 && borders[*first + 1] < low)
            (*first)++;
        *last = *first;
        while (*last < kCells - 1 && borders[*last + 1] <= high)
            (*last)++;
    };
    // Count per cell, then place the leaves in tree order (the ranges are found twice rather
    // than kept).
    std::array<uint32_t, kCells* kCells + 1>& start = area->m_cell_start;
    start.fill(0);
    const uint32_t count = uint32_t(area->m_leaves.size());
    auto cells = [&](uint32_t l, auto&& visit)
    {
        const Leaf& leaf = area->m_leaves[l];
        int x0, x1, z0, z1;
        range(area->m_cell_x, leaf.m_min.x(), leaf.m_max.x(), &x0, &x1);
        range(area->m_cell_z, leaf.m_min.z(), leaf.m_max.z(), &z0, &z1);
        for (int i = x0; i <= x1; i++)
            for (int k = z0; k <= z1; k++)
                visit(i * kCells + k);
    };
    for (uint32_t l = 0; l < count; l++)
        cells(l, [&](int c) { start[c + 1]++; });
    for (int c = 0; c < kCells * kCells; c++)
        start[c + 1] += start[c];
    area->m_cell_leaves.resize(start[kCells * kCells]);
    std::array<uint32_t, kCells * kCells> next;
    std::copy(start.begin(), start.end() - 1, next.begin());
    for (uint32_t l = 0; l < count; l++)
        cells(l, [&](int c) { area->m_cell_leaves[next[c]++] = l; });
}

int CachedBvhTriangleMeshShape::cellFor(const Area& area, const btVector3& aabb_min,
                                        const btVector3& aabb_max)
{
    if (!area.m_has_cells)
        return -1;
    // The estimate only picks the candidate (the box lies inside the area, so it is in range);
    // the borders decide.
    const int i = std::clamp(int((aabb_min.x() - area.m_min.x()) * area.m_cell_scale_x), 0, kCells - 1);
    const int k = std::clamp(int((aabb_min.z() - area.m_min.z()) * area.m_cell_scale_z), 0, kCells - 1);
    if (area.m_cell_x[i] <= aabb_min.x() && aabb_max.x() <= area.m_cell_x[i + 1] &&
        area.m_cell_z[k] <= aabb_min.z() && aabb_max.z() <= area.m_cell_z[k + 1])
        return i * kCells + k;
    return -1;
}

void CachedBvhTriangleMeshShape::releasePart(PartView* view) const
{
    if (view->m_part >= 0)
        m_meshInterface->unLockReadOnlyVertexBase(view->m_part);
    view->m_part = -1;
}

void CachedBvhTriangleMeshShape::reportTriangle(btTriangleCallback* callback, PartView* view, int part,
                                                int index) const
{
    if (view->m_part != part)
    {
        releasePart(view);
        int num_vertices = 0, num_faces = 0;
        m_meshInterface->getLockedReadOnlyVertexIndexBase(
            &view->m_vertex_base, num_vertices, view->m_vertex_type, view->m_vertex_stride,
            &view->m_index_base, view->m_index_stride, num_faces, view->m_index_type, part);
        view->m_part = part;
    }
    const unsigned int* indices =
        reinterpret_cast<const unsigned int*>(view->m_index_base + index * view->m_index_stride);
    const btVector3& scaling = m_meshInterface->getScaling();
    btVector3 triangle[3];
    for (int j = 2; j >= 0; j--)
    {
        const int vertex =
            view->m_index_type == PHY_SHORT     ? reinterpret_cast<const unsigned short*>(indices)[j]
            : view->m_index_type == PHY_INTEGER ? int(indices[j])
                                                : reinterpret_cast<const unsigned char*>(indices)[j];
        if (view->m_vertex_type == PHY_FLOAT)
        {
            const float* v =
                reinterpret_cast<const float*>(view->m_vertex_base + vertex * view->m_vertex_stride);
            triangle[j] = btVector3(v[0] * scaling.getX(), v[1] * scaling.getY(), v[2] * scaling.getZ());
        }
        else
        {
            const double* v =
                reinterpret_cast<const double*>(view->m_vertex_base + vertex * view->m_vertex_stride);
            triangle[j] = btVector3(btScalar(v[0] * scaling.getX()), btScalar(v[1] * scaling.getY()),
                                    btScalar(v[2] * scaling.getZ()));
        }
    }
    callback->processTriangle(triangle, part, index);
}

void CachedBvhTriangleMeshShape::processAllTriangles(btTriangleCallback* callback, const btVector3& aabb_min,
                                                     const btVector3& aabb_max) const
{
    const Area* area = areaFor(aabb_min, aabb_max);
    if (!area)
    {
        btBvhTriangleMeshShape::processAllTriangles(callback, aabb_min, aabb_max);
        return;
    }
    PartView view;
    for (const Leaf& leaf : area->m_leaves)
    {
        if (TestAabbAgainstAabb2(aabb_min, aabb_max, leaf.m_min, leaf.m_max))
            reportTriangle(callback, &view, leaf.m_part, leaf.m_triangle);
    }
    releasePart(&view);
}

void CachedBvhTriangleMeshShape::performCachedRaycast(btTriangleCallback* callback, const btVector3& from,
                                                      const btVector3& to) const
{
    const RayLeafTest test(from, to);
    const Area* area = areaFor(test.m_aabb_min, test.m_aabb_max);
    if (!area)
    {
        const_cast<CachedBvhTriangleMeshShape*>(this)->performRaycast(callback, from, to);
        return;
    }
    PartView view;
    auto visit = [&](const Leaf& leaf)
    {
        if (test.passes(leaf.m_min, leaf.m_max))
            reportTriangle(callback, &view, leaf.m_part, leaf.m_triangle);
    };
    const int cell = cellFor(*area, test.m_aabb_min, test.m_aabb_max);
    if (cell >= 0)
    {
        m_cell_hits++;
        const uint32_t* index = area->m_cell_leaves.data() + area->m_cell_start[cell];
        const uint32_t* end = area->m_cell_leaves.data() + area->m_cell_start[cell + 1];
        for (; index != end; ++index)
            visit(area->m_leaves[*index]);
    }
    else
    {
        for (const Leaf& leaf : area->m_leaves)
            visit(leaf);
    }
    releasePart(&view);
}

void CachedBvhTriangleMeshShape::rayTest(const btTransform& ray_from, const btTransform& ray_to,
                                         const btCollisionObject* object, const btTransform& object_trans,
                                         btCollisionWorld::RayResultCallback& result) const
{
    const btTransform world_to_object = object_trans.inverse();
    const btVector3 from_local = world_to_object * ray_from.getOrigin();
    const btVector3 to_local = world_to_object * ray_to.getOrigin();
    BridgeRayCallback bridge(from_local, to_local, &result, object, object_trans);
    bridge.m_hitFraction = result.m_closestHitFraction;
    performCachedRaycast(&bridge, from_local, to_local);
}
