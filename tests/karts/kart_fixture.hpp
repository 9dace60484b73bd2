// Test helper: writes small kart folders (kart.xml, materials.xml, icon, box-shaped .b3d models
// with optional joints and animation keys) for the kart model and kart manager tests.
#pragma once

#include "tests/support/byte_writer.hpp"

#include <algorithm>
#include <cstdint>
#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

namespace KartFixture
{
/** A joint below the mesh's root node, with position keys (engine frame, x, y, z). */
struct Joint
{
    std::string name;
    float x = 0, y = 0, z = 0;
    struct Key
    {
        int frame;
        float x, y, z;
    };
    std::vector<Key> keys;
};

/** A box model: x from -w/2 to w/2, y from 0 to h, z from -l/2 to l/2, textured with `texture`
 *  (none when empty), and the given joints. */
struct Box
{
    float w = 1, h = 1, l = 2;
    std::string texture;
    std::vector<Joint> joints;
};

inline std::string b3d(const Box& box)
{
    using namespace ByteWriter;
    const float x0 = -box.w / 2, x1 = box.w / 2, y0 = 0, y1 = box.h, z0 = -box.l / 2, z1 = box.l / 2;
    const float corners[8][3] = {{x0, y0, z0}, {x1, y0, z0}, {x1, y1, z0}, {x0, y1, z0},
                                 {x0, y0, z1}, {x1, y0, z1}, {x1, y1, z1}, {x0, y1, z1}};
    std::string vrts;
    putU32(vrts, 1); // normals
    putU32(vrts, 1); // one texture coordinate set
    putU32(vrts, 2);
    for (int i = 0; i < 8; i++)
    {
        for (float f :
             {corners[i][0], corners[i][1], corners[i][2], 0.f, 1.f, 0.f, float(i & 1), float((i >> 1) & 1)})
            putF32(vrts, f);
    }
    std::string tris;
    putU32(tris, box.texture.empty() ? uint32_t(-1) : 0u);
    const int faces[12][3] = {{0, 2, 1}, {0, 3, 2}, {4, 5, 6}, {4, 6, 7}, {0, 1, 5}, {0, 5, 4},
                              {3, 7, 6}, {3, 6, 2}, {0, 4, 7}, {0, 7, 3}, {1, 2, 6}, {1, 6, 5}};
    for (const auto& f : faces)
    {
        for (int i : f)
            putU32(tris, uint32_t(i));
    }
    std::string mesh;
    putU32(mesh, uint32_t(-1));
    mesh += chunk("VRTS", vrts) + chunk("TRIS", tris);

    std::string node;
    putStr(node, "root");
    for (float f : {0.f, 0.f, 0.f, 1.f, 1.f, 1.f, 1.f, 0.f, 0.f, 0.f})
        putF32(node, f);
    node += chunk("MESH", mesh);
    int last_frame = 0;
    for (const Joint& j : box.joints)
    {
        std::string child;
        putStr(child, j.name);
        for (float f : {j.x, j.y, j.z, 1.f, 1.f, 1.f, 1.f, 0.f, 0.f, 0.f})
            putF32(child, f);
        if (!j.keys.empty())
        {
            std::string keys;
            putU32(keys, 1); // positions only
            for (const Joint::Key& k : j.keys)
            {
                // The file counts frames from 1, the engine from 0.
                putU32(keys, uint32_t(k.frame + 1));
                for (float f : {k.x, k.y, k.z})
                    putF32(keys, f);
                last_frame = std::max(last_frame, k.frame);
            }
            child += chunk("KEYS", keys);
        }
        node += chunk("NODE", child);
    }
    if (last_frame > 0)
    {
        std::string anim;
        putU32(anim, 0);
        putU32(anim, uint32_t(last_frame + 1));
        putF32(anim, 25.f);
        node += chunk("ANIM", anim);
    }

    std::string bb3d;
    putU32(bb3d, 1);
    if (!box.texture.empty())
    {
        std::string texs;
        putStr(texs, box.texture);
        putU32(texs, 1);
        putU32(texs, 2);
        for (float f : {0.f, 0.f, 1.f, 1.f, 0.f})
            putF32(texs, f);
        bb3d += chunk("TEXS", texs);
        std::string brus;
        putU32(brus, 1);
        putStr(brus, "skin");
        for (float f : {1.f, 1.f, 1.f, 1.f, 0.f})
            putF32(brus, f);
        putU32(brus, 1);
        putU32(brus, 0);
        putU32(brus, 0);
        bb3d += chunk("BRUS", brus);
    }
    bb3d += chunk("NODE", node);
    return chunk("BB3D", bb3d);
}

/** A 2 x 2 uncompressed true-colour TGA image. */
inline std::string tga()
{
    std::string out("\0\0\2\0\0\0\0\0\0\0\0\0\2\0\2\0\x18\0", 18);
    for (int i = 0; i < 4; ++i)
        out += "\x40\x80\xc0";
    return out;
}

inline void writeFile(const std::string& path, const std::string& content)
{
    std::filesystem::create_directories(std::filesystem::path(path).parent_path());
    std::ofstream out(path, std::ios::binary);
    out.write(content.data(), std::streamsize(content.size()));
}

/** A kart.xml: the root's attributes and the elements inside it. */
inline std::string kartXml(const std::string& inner, const std::string& root_attributes)
{
    return "<?xml version=\"1.0\"?>\n<kart " + root_attributes + ">\n" + inner + "\n</kart>\n";
}

/** The usual root attributes of a loadable kart named `name`. */
inline std::string rootAttributes(const std::string& name, const std::string& groups = "standard")
{
    return "version=\"1\" name=\"" + name + "\" icon-file=\"icon.tga\" model-file=\"kart.b3d\" groups=\"" +
           groups + "\"";
}

/** Writes a loadable kart folder `dir` (no trailing '/'): the kart file with `inner` and the
 *  root attributes, "materials.xml", "icon.tga", "skin.tga" and the box model "kart.b3d". */
inline void writeKart(const std::string& dir, const std::string& inner, const std::string& root_attributes,
                      const Box& box = Box())
{
    writeFile(dir + "/kart.xml", kartXml(inner, root_attributes));
    writeFile(dir + "/materials.xml", "<materials>\n  <material name=\"skin.tga\"/>\n</materials>\n");
    writeFile(dir + "/icon.tga", tga());
    writeFile(dir + "/skin.tga", tga());
    writeFile(dir + "/kart.b3d", b3d(box));
}
} // namespace KartFixture
