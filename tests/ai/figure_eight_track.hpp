// Test helper: writes a complete race track folder (model, driveline, scene with check lines) for a
// figure-of-eight road with a bridge over the crossing and a fork into two lanes on one lobe.
#pragma once

#include "support/driveline_text.hpp"
#include "tracks/b3d_fixture.hpp"
#include "utils/vec3.hpp"

#include <cmath>
#include <fstream>
#include <string>
#include <vector>

namespace FigureEightTrack
{
/** The layout: `n` driveline quads 8 wide along the main road, which runs straight through the
 *  crossing at 90 degrees and round two circular lobes of radius `radius` (the second half climbing
 *  6 m to cross over the first); over quads `fork_from` .. `fork_to` - 1 (on the first lobe) the
 *  road widens and the driveline splits into a left lane (the main nodes) and a right lane (extra
 *  nodes). The road's inner edge stays `radius` - 13 m from the lobe's centre, so that the road
 *  never folds over itself. */
struct Layout
{
    unsigned int n = 64;
    float radius = 30.0f;
    unsigned int fork_from = 6;
    unsigned int fork_to = 14;
    /** Road surface beyond the driveline on each side. */
    float verge = 5.0f;
};

namespace detail
{
/** The point `s` metres along the centre line, seen from above: a straight from the crossing at
 *  the origin (heading to +x +z) to the first lobe, 270 degrees clockwise round it, the straight
 *  back across the crossing, 270 degrees anticlockwise round the second lobe, and the straight to
 *  the start. */
inline void planPoint(double r, double s, double* x, double* z)
{
    const double root_half = std::sqrt(0.5), d = r * std::sqrt(2.0), arc = 1.5 * M_PI * r;
    if (s < r)
    {
        *x = *z = s * root_half;
        return;
    }
    s -= r;
    if (s < arc)
    {
        const double angle = 0.75 * M_PI - s / r;
        *x = d + r * std::cos(angle);
        *z = r * std::sin(angle);
        return;
    }
    s -= arc;
    if (s < 2.0 * r)
    {
        *x = 0.5 * d - s * root_half;
        *z = -0.5 * d + s * root_half;
        return;
    }
    s -= 2.0 * r;
    if (s < arc)
    {
        const double angle = 0.25 * M_PI + s / r;
        *x = -d + r * std::cos(angle);
        *z = r * std::sin(angle);
        return;
    }
    s -= arc;
    *x = *z = -0.5 * d + s * root_half;
}
/** The centre of the road at edge i (edges are evenly spaced along the road). */
inline Vec3 centre(const Layout& l, unsigned int i)
{
    const double length = (4.0 + 3.0 * M_PI) * l.radius;
    const double f = (double)(i % l.n) / l.n;
    double x = 0.0, z = 0.0;
    planPoint(l.radius, f * length, &x, &z);
    return Vec3((float)x, (float)(3.0 * (1.0 - std::cos(6.283185307179586 * f))), (float)z);
}
/** The unit vector across the road at edge i (to the right when driving). */
inline Vec3 across(const Layout& l, unsigned int i)
{
    Vec3 dir = centre(l, i + 1) - centre(l, i + l.n - 1);
    dir.setY(0);
    dir.normalize();
    return Vec3(dir.getZ(), 0, -dir.getX());
}
/** How far each lane's centre lies beside the road's centre at edge i (0 outside the fork). */
inline float laneOffset(const Layout& l, unsigned int i)
{
    if (i <= l.fork_from || i >= l.fork_to)
        return 0.0f;
    if (i == l.fork_from + 1 || i + 1 == l.fork_to)
        return 2.0f;
    return 4.0f;
}
inline std::string write(const std::string& path, const std::string& text)
{
    std::ofstream out(path, std::ios::binary);
    out << text;
    return path;
}
} // namespace detail

/** The road model's half-width at edge i. */
inline float halfWidth(const Layout& l, unsigned int i)
{
    return 4.0f + detail::laneOffset(l, i) + l.verge;
}

/** Whether both edges of the road model move forwards from every edge to the next (seen from
 *  above): an edge that runs backwards folds the road over itself. */
inline bool edgesAdvance(const Layout& l)
{
    for (unsigned int i = 0; i < l.n; i++)
    {
        Vec3 ahead = detail::centre(l, i + 1) - detail::centre(l, i);
        ahead.setY(0.0f);
        for (const float side : {-1.0f, 1.0f})
        {
            Vec3 edge = detail::centre(l, i + 1) + detail::across(l, i + 1) * (side * halfWidth(l, i + 1)) -
                        detail::centre(l, i) - detail::across(l, i) * (side * halfWidth(l, i));
            edge.setY(0.0f);
            if (edge.dot(ahead) <= 0.0f)
                return false;
        }
    }
    return true;
}

/** The number of driveline quads (main road plus the right lane). */
inline unsigned int numQuads(const Layout& l)
{
    return l.n + (l.fork_to - l.fork_from);
}

/** Writes track.xml, scene.xml, quads.xml, graph.xml, materials.xml, road.tga and track.b3d into
 *  `dir` (which must exist and end with a slash). */
inline void write(const std::string& dir, const Layout& l = Layout())
{
    using detail::across;
    using detail::centre;
    using detail::laneOffset;
    // The driveline: main quads 0 .. n - 1 (the left lane inside the fork), then the right lane.
    std::string quads = "<quads>\n";
    auto lane_quad = [&](unsigned int i, float side)
    {
        Vec3 l0, r0, l1, r1;
        for (unsigned int k = 0; k < 2; k++)
        {
            const Vec3 c = centre(l, i + k) + across(l, i + k) * (side * laneOffset(l, i + k));
            (k == 0 ? l0 : l1) = c - across(l, i + k) * 4.0f;
            (k == 0 ? r0 : r1) = c + across(l, i + k) * 4.0f;
        }
        return TestEnv::quadElement(r0, l0, l1, r1);
    };
    for (unsigned int i = 0; i < l.n; i++)
        quads += lane_quad(i, -1.0f);
    for (unsigned int i = l.fork_from; i < l.fork_to; i++)
        quads += lane_quad(i, 1.0f);
    quads += "</quads>\n";
    detail::write(dir + "quads.xml", quads);

    const unsigned int first_lane = l.n, last_lane = numQuads(l) - 1;
    detail::write(dir + "graph.xml",
                  "<graph>\n  <node-list from-quad=\"0\" to-quad=\"" + std::to_string(l.n - 1) +
                      "\"/>\n  <node-list from-quad=\"" + std::to_string(first_lane) + "\" to-quad=\"" +
                      std::to_string(last_lane) + "\"/>\n  <edge-loop from=\"0\" to=\"" +
                      std::to_string(l.n - 1) + "\"/>\n  <edge from=\"" + std::to_string(l.fork_from - 1) +
                      "\" to=\"" + std::to_string(first_lane) + "\"/>\n  <edge-line from=\"" +
                      std::to_string(first_lane) + "\" to=\"" + std::to_string(last_lane) +
                      "\"/>\n  <edge from=\"" + std::to_string(last_lane) + "\" to=\"" +
                      std::to_string(l.fork_to) + "\"/>\n</graph>\n");

    // The road model: one strip along the centre line, as wide as the lanes plus the verges.
    std::vector<B3dFixture::Vertex> vertices;
    std::vector<B3dFixture::Group> groups{{"road.tga", {}}};
    for (unsigned int i = 0; i <= l.n; i++)
    {
        const float half = halfWidth(l, i);
        const Vec3 c = centre(l, i), a = across(l, i);
        for (const Vec3 p : {Vec3(c - a * half), Vec3(c + a * half)})
            vertices.push_back({p.getX(), p.getY(), p.getZ(), 0, 1, 0, p.getX() / 8, p.getZ() / 8});
    }
    auto triangle = [&](int a, int b, int c)
    {
        const Vec3 pa(vertices[a].x, vertices[a].y, vertices[a].z);
        const Vec3 pb(vertices[b].x, vertices[b].y, vertices[b].z);
        const Vec3 pc(vertices[c].x, vertices[c].y, vertices[c].z);
        // Upward winding, as the other generated ground.
        if ((pb - pa).cross(pc - pa).getY() < 0)
            std::swap(b, c);
        for (int k : {a, b, c})
            groups[0].indices.push_back(k);
    };
    for (unsigned int i = 0; i < l.n; i++)
    {
        const int a = (int)(2 * i), b = a + 1, c = a + 2, d = a + 3;
        triangle(a, b, d);
        triangle(a, d, c);
    }
    B3dFixture::writeMesh(dir + "track.b3d", vertices, groups);
    B3dFixture::writeTexture(dir + "road.tga");
    detail::write(dir + "materials.xml", "<materials>\n  <material name=\"road.tga\"/>\n</materials>\n");

    // Two check lines across the road at the tips of the lobes, so that a lap needs the whole way.
    auto check_line = [&](unsigned int i, int id, int next)
    {
        const Vec3 c = centre(l, i), a = across(l, i) * (4.0f + l.verge + 2.0f);
        const Vec3 p1 = c - a, p2 = c + a;
        char text[320];
        std::snprintf(text, sizeof(text),
                      "    <check-line kind=\"activate\" active=\"false\" same-group=\"%d\" other-ids=\"%d\" "
                      "p1=\"%.2f %.2f %.2f\" p2=\"%.2f %.2f %.2f\"/>\n",
                      id, next, p1.getX(), p1.getY() - 1.0f, p1.getZ(), p2.getX(), p2.getY() - 1.0f,
                      p2.getZ());
        return std::string(text);
    };
    detail::write(dir + "scene.xml",
                  "<?xml version=\"1.0\"?>\n<scene>\n  <track model=\"track.b3d\" x=\"0\" y=\"0\" z=\"0\"/>\n"
                  "  <default-start karts-per-row=\"2\" forwards-distance=\"1.5\" sidewards-distance=\"3.0\" "
                  "upwards-distance=\"0.5\"/>\n  <checks>\n"
                  "    <check-lap kind=\"lap\" same-group=\"0\" other-ids=\"1\"/>\n" +
                      check_line(l.n / 4, 1, 2) + check_line(3 * l.n / 4, 2, 0) + "  </checks>\n</scene>\n");
    detail::write(dir + "track.xml",
                  "<?xml version=\"1.0\"?>\n<track name=\"Figure Eight\" designer=\"Tests\" "
                  "version=\"6\" groups=\"standard\"/>\n");
}
} // namespace FigureEightTrack
