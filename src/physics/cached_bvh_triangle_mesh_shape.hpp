// CachedBvhTriangleMeshShape: a static triangle-mesh shape that remembers the tree leaves near recent
// queries.
#pragma once

#include <BulletCollision/CollisionDispatch/btCollisionWorld.h>
#include <BulletCollision/CollisionShapes/btBvhTriangleMeshShape.h>

#include <array>
#include <cstddef>
#include <cstdint>
#include <vector>

/**
 * The library's bounding-volume-tree mesh shape, with the same answers but cheaper repeated
 * queries in one area. Every kart asks the track's tree each step about the same few square
 * metres: its chassis box, four short wheel rays and the terrain ray below it. Walking the tree
 * from its root for each of them cost more than the triangles found.
 *
 * A query box that fits into a remembered area is answered from that area's list of leaves: the
 * leaves whose boxes overlap the area, in tree order. An area is collected for a query near a
 * recent query that found none (a kart's queries come in groups); a lone query walks the tree. Each area also cuts its ground plan (x and
 * z) into a grid of cells, each with the list of the area's leaves that overlap it (still in tree
 * order): a ray whose box fits into one cell, as the near-vertical wheel and ground rays do, only
 * tests the leaves of that cell. A leaf that overlaps the ray's box overlaps every cell that
 * contains the box, so no leaf that the full list would report is missed. Each listed leaf is tested exactly
 * as the library's tree walk tests it, so the triangles reported, their order and the callbacks' results are
 * identical to the library's (a leaf that passes the test lies inside every box above it, so the walk would
 * have reached it). Queries too wide for an area, and quantized trees, go to the library's own walk.
 *
 * The triangles must not move after the shape is built (no refit): the remembered lists would go
 * stale. Rescaling rebuilds the tree and forgets them.
 */
class CachedBvhTriangleMeshShape : public btBvhTriangleMeshShape
{
public:
    /** Builds the tree over `mesh` (unquantized), as the library's shape does. */
    explicit CachedBvhTriangleMeshShape(btStridingMeshInterface* mesh);
    ~CachedBvhTriangleMeshShape() override;

    /** The library's triangle query: every triangle whose leaf box overlaps [aabb_min, aabb_max]. */
    void processAllTriangles(btTriangleCallback* callback, const btVector3& aabb_min,
                             const btVector3& aabb_max) const override;

    /** Rescaling rebuilds the tree; the remembered areas are dropped. */
    void setLocalScaling(const btVector3& scaling) override;

    /** The same as btCollisionWorld::rayTestSingle for a body of this shape placed at
     *  `object_trans`: reports the hits of the ray to `result` with the same fractions, normals,
     *  triangle indices and order. */
    void rayTest(const btTransform& ray_from, const btTransform& ray_to, const btCollisionObject* object,
                 const btTransform& object_trans, btCollisionWorld::RayResultCallback& result) const;

    /** The same as performRaycast of the library's shape (ray in the shape's frame). */
    void performCachedRaycast(btTriangleCallback* callback, const btVector3& from, const btVector3& to) const;

    /** With false, every query walks the tree (for one-off sweeps over the whole mesh, which
     *  would only churn the areas). */
    void setAreasEnabled(bool enabled) { m_enabled = enabled; }

    /** Queries answered from a remembered area, areas collected, and rays answered from one
     *  cell of an area (for tests and tuning). */
    uint64_t getCacheHits() const { return m_hits; }
    uint64_t getCacheFills() const { return m_fills; }
    uint64_t getCellHits() const { return m_cell_hits; }

private:
    /** A copy of a leaf of the tree: its box and its triangle. */
    struct Leaf
    {
        btVector3 m_min;
        btVector3 m_max;
        int m_part;
        int m_triangle;
    };
    /** Cells of an area's grid along x and along z. */
    static constexpr int kCells = 4;
    /** Areas remembered (the least recently used one is replaced). */
    static constexpr int kAreas = 24;
    /** Recent queries that found no area, remembered as the area each would have collected: a
     *  query inside one of them collects an area (the oldest is replaced). */
    static constexpr int kMisses = 8;
    struct Area
    {
        btVector3 m_min;
        btVector3 m_max;
        /** Copies rather than indices: the few leaves of an area lie together in memory. */
        std::vector<Leaf> m_leaves;
        /** False when the area is too thin for a grid (every ray then scans m_leaves). */
        bool m_has_cells = false;
        /** The cell borders along x and z (kCells + 1 each, from the area's minimum to its
         *  maximum); a cell includes its borders. */
        std::array<float, kCells + 1> m_cell_x;
        std::array<float, kCells + 1> m_cell_z;
        /** kCells divided by the area's width in x and in z: finds the candidate cell. */
        float m_cell_scale_x = 0.0f;
        float m_cell_scale_z = 0.0f;
        /** The leaves of cell (i, k) are m_cell_leaves[m_cell_start[c]] up to (not including)
         *  m_cell_leaves[m_cell_start[c + 1]] with c = i * kCells + k: indices into m_leaves, in
         *  tree order. (Indices, not copies: the long leaves of a road cross many cells, and
         *  copying them cost more than the rays saved.) */
        std::array<uint32_t, kCells * kCells + 1> m_cell_start;
        std::vector<uint32_t> m_cell_leaves;
    };
    /** An area's box, kept apart from its lists so that the search reads little memory. An
     *  unused area has an empty (inverted) box that contains nothing. */
    struct AreaBox
    {
        btVector3 m_min{BT_LARGE_FLOAT, BT_LARGE_FLOAT, BT_LARGE_FLOAT};
        btVector3 m_max{-BT_LARGE_FLOAT, -BT_LARGE_FLOAT, -BT_LARGE_FLOAT};
    };
    /** The remembered area that contains [aabb_min, aabb_max] (collected if need be), or null
     *  when the query is to go to the library's walk. */
    const Area* areaFor(const btVector3& aabb_min, const btVector3& aabb_max) const;
    /** Fills the grid of `area` from its leaves. */
    static void buildCells(Area* area);
    /** The cell of `area` whose borders contain [aabb_min, aabb_max] in x and z, or -1. */
    static int cellFor(const Area& area, const btVector3& aabb_min, const btVector3& aabb_max);
    /** The shape's tree. */
    const btOptimizedBvh* tree() const;
    /** The arrays of one mesh part, fetched from the mesh once per query rather than once per
     *  triangle. */
    struct PartView
    {
        int m_part = -1;
        const unsigned char* m_vertex_base = nullptr;
        int m_vertex_stride = 0;
        PHY_ScalarType m_vertex_type = PHY_FLOAT;
        const unsigned char* m_index_base = nullptr;
        int m_index_stride = 0;
        PHY_ScalarType m_index_type = PHY_INTEGER;
    };
    /** Reads triangle `index` of mesh part `part` and hands it to `callback`, as the library's
     *  node callbacks do; `view` keeps the part's arrays between the triangles of one query. */
    void reportTriangle(btTriangleCallback* callback, PartView* view, int part, int index) const;
    /** Hands the part held by `view` back to the mesh. */
    void releasePart(PartView* view) const;

    /** The tree built by the constructor (the library owns only the trees it builds itself). */
    btOptimizedBvh* m_own_tree = nullptr;
    mutable std::array<Area, kAreas> m_areas;
    mutable std::array<AreaBox, kAreas> m_boxes;
    mutable std::array<uint64_t, kAreas> m_last_use{};
    mutable std::array<AreaBox, kMisses> m_misses;
    mutable size_t m_next_miss = 0;
    bool m_enabled = true;
    mutable size_t m_last_area = 0;
    mutable uint64_t m_clock = 0;
    mutable uint64_t m_hits = 0;
    mutable uint64_t m_fills = 0;
    mutable uint64_t m_cell_hits = 0;
};
