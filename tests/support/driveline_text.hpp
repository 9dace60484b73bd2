// Test helper: driveline files as text (generated tracks and hand-made ones) and parsing them.
#pragma once

#include "io/xml_input.hpp"
#include "io/xml_node.hpp"
#include "tracks/quad.hpp"
#include "utils/vec3.hpp"

#include <irrlicht.h>

#include <cmath>
#include <cstdio>
#include <memory>
#include <string>

namespace TestEnv
{
/** Parses an XML text in memory, as a file with that name would be read. Uses a window-less
 *  engine device of its own, made once. */
inline std::unique_ptr<XMLNode> parseXmlText(const std::string& text, const std::string& name = "test.xml")
{
    static irr::IrrlichtDevice* device = []
    {
        irr::IrrlichtDevice* d = irr::createDevice(irr::video::EDT_NULL);
        d->getLogger()->setLogLevel(irr::ELL_NONE);
        return d;
    }();
    irr::io::IFileSystem* fs = device->getFileSystem();
    irr::io::IReadFile* file =
        fs->createMemoryReadFile(const_cast<char*>(text.data()), (irr::s32)text.size(), name.c_str(), false);
    irr::io::IXMLReader* reader = XMLInput::createReader(fs, file);
    file->drop();
    auto root = std::make_unique<XMLNode>(reader, name);
    reader->drop();
    return root;
}

inline std::string vecText(const Vec3& v)
{
    char buffer[96];
    snprintf(buffer, sizeof(buffer), "%.6g %.6g %.6g", v.getX(), v.getY(), v.getZ());
    return buffer;
}

/** One "quad" element with literal corners, swapped into counter-clockwise order when needed so
 *  that loading prints no orientation warning. */
inline std::string quadElement(Vec3 p0, Vec3 p1, Vec3 p2, Vec3 p3, const std::string& extra = "")
{
    if (Quad::side(p0, p2, p1) > 0 || Quad::side(p0, p2, p3) < 0)
    {
        std::swap(p0, p1);
        std::swap(p2, p3);
    }
    return "  <quad p0=\"" + vecText(p0) + "\" p1=\"" + vecText(p1) + "\" p2=\"" + vecText(p2) + "\" p3=\"" +
           vecText(p3) + "\"" + extra + "/>\n";
}

/** A figure-of-eight track of `n` quads, 8 wide: the second half climbs over the first on a
 *  bridge 6 higher where the two halves cross, so the crossing has two quads above each other.
 *  Each quad's entry edge is the previous quad's exit edge. */
inline std::string figureEightQuads(unsigned int n, float radius = 200.0f)
{
    const double two_pi = 6.283185307179586;
    auto centre = [&](unsigned int i)
    {
        const double t = two_pi * (double)(i % n) / n;
        return Vec3((float)(radius * std::sin(t)), (float)(3.0 * (1.0 - std::cos(t))),
                    (float)(radius * std::sin(t) * std::cos(t)));
    };
    auto edge = [&](unsigned int i, Vec3* left, Vec3* right)
    {
        const Vec3 c = centre(i);
        Vec3 dir = centre(i + 1) - centre(i + n - 1);
        dir.setY(0);
        dir.normalize();
        const Vec3 across(dir.getZ(), 0, -dir.getX());
        *left = c - across * 4.0f;
        *right = c + across * 4.0f;
    };
    std::string text = "<quads>\n";
    for (unsigned int i = 0; i < n; i++)
    {
        Vec3 l0, r0, l1, r1;
        edge(i, &l0, &r0);
        edge(i + 1, &l1, &r1);
        text += quadElement(r0, l0, l1, r1);
    }
    return text + "</quads>\n";
}
/** A ring of `n` quads of the given width around the origin in the x/z plane, driven with rising
 *  angle from the +z axis (heading atan2(x, z)); quad i runs from angle i * 2 pi / n to
 *  (i + 1) * 2 pi / n. */
inline std::string ringQuads(unsigned int n, float radius, float width = 8.0f)
{
    const double two_pi = 6.283185307179586;
    std::string text = "<quads>\n";
    auto at = [&](unsigned int i, float r)
    {
        const double a = two_pi * i / n;
        return Vec3((float)(r * std::sin(a)), 0.0f, (float)(r * std::cos(a)));
    };
    const float inner = radius - width / 2, outer = radius + width / 2;
    for (unsigned int i = 0; i < n; i++)
        text += quadElement(at(i, inner), at(i, outer), at(i + 1, outer), at(i + 1, inner));
    return text + "</quads>\n";
}

/** The point at `angle` radians on the ring's circle of `radius`, at height y. */
inline Vec3 ringPoint(double angle, float radius, float y = 0.0f)
{
    return Vec3((float)(radius * std::sin(angle)), y, (float)(radius * std::cos(angle)));
}
} // namespace TestEnv
