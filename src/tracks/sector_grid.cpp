// SectorGrid: building the cell lists over the driveline quads and looking up a point's cell.
#include "tracks/sector_grid.hpp"

#include "tracks/quad.hpp"

#include <algorithm>
#include <cmath>

namespace
{
/** Twice the area of the triangle a, b, c in x/z, in double so that the measure itself is exact
 *  enough to judge thinness. */
double twiceArea(const Vec3& a, const Vec3& b, const Vec3& c)
{
    return std::fabs(((double)b.getX() - a.getX()) * ((double)c.getZ() - a.getZ()) -
                     ((double)b.getZ() - a.getZ()) * ((double)c.getX() - a.getX()));
}
} // namespace

void SectorGrid::build(const std::vector<const Quad*>& quads)
{
    m_nodes.clear();
    m_everywhere.clear();
    m_cell_start.clear();
    m_columns = m_rows = 0;
    m_min_x = m_min_z = 0.0f;
    m_max_x = m_max_z = -1.0f;

    m_bounds.assign(quads.size(), {-INFINITY, INFINITY, -INFINITY, INFINITY});
    // The nodes placed in the grid, ascending; their widened bounds are in m_bounds.
    std::vector<int> placed;
    for (int node = 0; node < (int)quads.size(); node++)
    {
        const Quad& q = *quads[(size_t)node];
        bool finite = true;
        double lo_x = q[0].getX(), hi_x = lo_x, lo_z = q[0].getZ(), hi_z = lo_z;
        for (int i = 0; i < 4; i++)
        {
            finite = finite && std::isfinite(q[i].getX()) && std::isfinite(q[i].getZ());
            lo_x = std::min(lo_x, (double)q[i].getX());
            hi_x = std::max(hi_x, (double)q[i].getX());
            lo_z = std::min(lo_z, (double)q[i].getZ());
            hi_z = std::max(hi_z, (double)q[i].getZ());
        }
        // Far beyond any track; kept out of the grid so that the cell arithmetic cannot overflow.
        finite =
            finite && std::max({std::fabs(lo_x), std::fabs(hi_x), std::fabs(lo_z), std::fabs(hi_z)}) < 1e30;
        if (!finite)
        {
            m_everywhere.push_back(node);
            continue;
        }
        // The side tests of Quad::pointInQuad round; for a point well outside a quad whose two
        // triangles have no tiny angle the rounding is far smaller than the true (negative) side
        // value, so a margin of a hundredth of the quad's size (plus 10 cm) keeps every point the
        // quad can accept inside its box. A triangle whose area is below a thousandth of the
        // squared size is thin: such quads are tested everywhere. Both choices only ever add
        // candidates, never drop one.
        const double size2 = (hi_x - lo_x) * (hi_x - lo_x) + (hi_z - lo_z) * (hi_z - lo_z);
        const double thin = 1e-3 * size2;
        if (!(twiceArea(q[0], q[1], q[2]) >= thin && twiceArea(q[0], q[2], q[3]) >= thin) || size2 == 0.0)
        {
            m_everywhere.push_back(node);
            continue;
        }
        const double margin = 0.1 + 0.01 * std::sqrt(size2);
        m_bounds[(size_t)node] = {(float)(lo_x - margin), (float)(hi_x + margin), (float)(lo_z - margin),
                                  (float)(hi_z + margin)};
        placed.push_back(node);
    }
    if (placed.empty())
        return;

    m_min_x = m_min_z = INFINITY;
    m_max_x = m_max_z = -INFINITY;
    for (int node : placed)
    {
        const Bounds& b = m_bounds[(size_t)node];
        m_min_x = std::min(m_min_x, b.m_min_x);
        m_max_x = std::max(m_max_x, b.m_max_x);
        m_min_z = std::min(m_min_z, b.m_min_z);
        m_max_z = std::max(m_max_z, b.m_max_z);
    }
    // About four cells per quad, square, at most 4096 in either direction.
    const double width = (double)m_max_x - m_min_x, depth = (double)m_max_z - m_min_z;
    const double cells = 4.0 * (double)placed.size();
    double cell_size = std::sqrt(width * depth / cells);
    cell_size = std::max({cell_size, width / 4096.0, depth / 4096.0, 1e-3});
    m_inverse_cell_size = (float)(1.0 / cell_size);
    // The counts follow from the same lookup the queries use, so that every box maps in range.
    m_columns = std::min(4096, (int)(width / cell_size) + 1);
    m_rows = std::min(4096, (int)(depth / cell_size) + 1);

    std::vector<unsigned int> count((size_t)m_columns * m_rows + 1, 0);
    // Visits the cells of a node's bounds.
    auto visitCells = [&](int node, auto&& visit)
    {
        const Bounds& b = m_bounds[(size_t)node];
        for (int r = row(b.m_min_z); r <= row(b.m_max_z); r++)
            for (int c = column(b.m_min_x); c <= column(b.m_max_x); c++)
                visit((size_t)r * m_columns + c);
    };
    for (int node : placed)
        visitCells(node, [&](size_t c) { count[c]++; });
    m_cell_start.assign(count.size(), 0);
    for (size_t i = 1; i < count.size(); i++)
        m_cell_start[i] = m_cell_start[i - 1] + count[i - 1];
    m_nodes.assign(m_cell_start.back(), -1);
    std::vector<unsigned int> fill(m_cell_start.begin(), m_cell_start.end() - 1);
    // The nodes are placed in ascending order, so every cell's list is too.
    for (int node : placed)
        visitCells(node, [&](size_t c) { m_nodes[fill[c]++] = node; });
}

int SectorGrid::column(float x) const
{
    // Monotonic in x, so a point within a box maps between the box's first and last column.
    return std::min(m_columns - 1, (int)((x - m_min_x) * m_inverse_cell_size));
}

int SectorGrid::row(float z) const
{
    return std::min(m_rows - 1, (int)((z - m_min_z) * m_inverse_cell_size));
}

SectorGrid::Range SectorGrid::cell(float x, float z) const
{
    // Written so that a coordinate that is not a number falls outside.
    if (!(x >= m_min_x && x <= m_max_x && z >= m_min_z && z <= m_max_z))
        return {nullptr, nullptr};
    const size_t c = (size_t)row(z) * m_columns + column(x);
    return {m_nodes.data() + m_cell_start[c], m_nodes.data() + m_cell_start[c + 1]};
}

bool SectorGrid::isEverywhere(int node) const
{
    return std::binary_search(m_everywhere.begin(), m_everywhere.end(), node);
}
