// SectorGrid: a grid over the driveline quads' x/z bounds that lists the quads a point may lie on.
#pragma once

#include <cstddef>
#include <vector>

class Quad;

/** Answers "which quads can hold this point?" without testing them all.
 *
 *  Built once from the quads of the graph's nodes (index = node). Each cell of a regular grid over
 *  the x/z bounds lists, in ascending node order, every node whose quad's bounds (widened by a
 *  safety margin that covers the rounding of the point-in-quad test) touch the cell; a point can
 *  only lie on the quads of its cell. Quads so thin that the rounding of the side tests could
 *  accept points far from them (and quads with corners that are not finite) are not placed in the
 *  grid but listed apart: they are candidates everywhere. A point outside the grid (or with a
 *  coordinate that is not a number) has only those as candidates. */
class SectorGrid
{
public:
    /** A sorted range of node indices. */
    struct Range
    {
        const int* m_begin;
        const int* m_end;
    };

    /** Builds the grid; `quads[i]` is the quad of node i. */
    void build(const std::vector<const Quad*>& quads);
    /** The nodes whose quads are in the grid and may hold a point at (x, z), ascending. */
    Range cell(float x, float z) const;
    /** The nodes that are candidates for every point, ascending. */
    Range everywhere() const { return {m_everywhere.data(), m_everywhere.data() + m_everywhere.size()}; }
    /** False only when node `node`'s quad cannot hold a point at (x, z) (its widened bounds do
     *  not contain it); `node` must be below the number of quads built with. */
    bool mayHold(int node, float x, float z) const
    {
        const Bounds& b = m_bounds[(std::size_t)node];
        return x >= b.m_min_x && x <= b.m_max_x && z >= b.m_min_z && z <= b.m_max_z;
    }
    /** Whether node `node` is tested everywhere instead of through the grid (for tests). */
    bool isEverywhere(int node) const;
    int getColumns() const { return m_columns; }
    int getRows() const { return m_rows; }

private:
    struct Bounds
    {
        float m_min_x, m_max_x, m_min_z, m_max_z;
    };
    /** The column and row of a coordinate known to lie within the grid's bounds. */
    int column(float x) const;
    int row(float z) const;

    float m_min_x = 0.0f, m_max_x = -1.0f, m_min_z = 0.0f, m_max_z = -1.0f;
    float m_inverse_cell_size = 1.0f;
    int m_columns = 0, m_rows = 0;
    /** Cell c lists m_nodes[m_cell_start[c]] .. m_nodes[m_cell_start[c + 1] - 1]. */
    std::vector<unsigned int> m_cell_start;
    std::vector<int> m_nodes;
    std::vector<int> m_everywhere;
    /** Each node's widened bounds; unbounded for the nodes tested everywhere. */
    std::vector<Bounds> m_bounds;
};
