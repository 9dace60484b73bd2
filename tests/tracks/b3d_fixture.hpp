// Test helper: writes small static .b3d meshes and .tga textures for track fixtures.
#pragma once

#include "support/byte_writer.hpp"

#include <algorithm>
#include <cstdint>
#include <fstream>
#include <string>
#include <vector>

namespace B3dFixture
{
struct Vertex
{
    float x, y, z;
    float nx = 0, ny = 1, nz = 0;
    float u = 0, v = 0;
};

/** Triangles (vertex index triples) drawn with one texture; an empty texture means none. */
struct Group
{
    std::string texture;
    std::vector<int> indices;
};

/** Writes a 2 x 2 uncompressed true-colour TGA file. */
inline void writeTexture(const std::string& path)
{
    std::ofstream out(path, std::ios::binary);
    const uint8_t header[18] = {0, 0, 2, 0, 0, 0, 0, 0, 0, 0, 0, 0, 2, 0, 2, 0, 24, 0};
    out.write(reinterpret_cast<const char*>(header), sizeof(header));
    for (int i = 0; i < 4; ++i)
        out.write("\x40\x80\xc0", 3);
}


/** Writes a static mesh: one node at the origin, one vertex list, one buffer per group, with a
 *  brush per distinct texture. Texture names are written as given (relative to the mesh). */
inline void writeMesh(const std::string& path, const std::vector<Vertex>& vertices,
                      const std::vector<Group>& groups)
{
    using namespace ByteWriter;
    std::vector<std::string> textures;
    for (const Group& g : groups)
    {
        if (!g.texture.empty() && std::find(textures.begin(), textures.end(), g.texture) == textures.end())
            textures.push_back(g.texture);
    }
    std::string texs;
    for (const std::string& t : textures)
    {
        putStr(texs, t);
        putU32(texs, 1);
        putU32(texs, 2);
        for (float f : {0.f, 0.f, 1.f, 1.f, 0.f})
            putF32(texs, f);
    }
    // Brush 0 has no texture; brush i + 1 uses texture i.
    std::string brus;
    putU32(brus, 1);
    for (size_t b = 0; b <= textures.size(); ++b)
    {
        putStr(brus, b == 0 ? "plain" : "brush" + std::to_string(b));
        for (float f : {1.f, 1.f, 1.f, 1.f, 0.f})
            putF32(brus, f);
        putU32(brus, 1);
        putU32(brus, 0);
        putU32(brus, b == 0 ? -1 : static_cast<int32_t>(b - 1));
    }
    std::string vrts;
    putU32(vrts, 1);
    putU32(vrts, 1);
    putU32(vrts, 2);
    for (const Vertex& v : vertices)
    {
        for (float f : {v.x, v.y, v.z, v.nx, v.ny, v.nz, v.u, v.v})
            putF32(vrts, f);
    }
    std::string mesh;
    putU32(mesh, -1);
    mesh += chunk("VRTS", vrts);
    for (const Group& g : groups)
    {
        std::string tris;
        int32_t brush = 0;
        for (size_t t = 0; t < textures.size(); ++t)
        {
            if (textures[t] == g.texture)
                brush = static_cast<int32_t>(t + 1);
        }
        putU32(tris, brush);
        for (int i : g.indices)
            putU32(tris, i);
        mesh += chunk("TRIS", tris);
    }
    std::string node;
    putStr(node, "root");
    for (float f : {0.f, 0.f, 0.f, 1.f, 1.f, 1.f, 1.f, 0.f, 0.f, 0.f})
        putF32(node, f);
    node += chunk("MESH", mesh);
    std::string bb3d;
    putU32(bb3d, 1);
    if (!textures.empty())
        bb3d += chunk("TEXS", texs);
    bb3d += chunk("BRUS", brus);
    bb3d += chunk("NODE", node);
    std::ofstream out(path, std::ios::binary);
    const std::string file = chunk("BB3D", bb3d);
    out.write(file.data(), static_cast<std::streamsize>(file.size()));
}

/** A flat square of side `size` at height y, centred on (cx, cz), as two triangles with upward
 *  normals, appended to the vertex list; returns its indices. */
inline std::vector<int> square(std::vector<Vertex>& vertices, float cx, float cz, float size, float y)
{
    const int first = static_cast<int>(vertices.size());
    const float h = size / 2;
    vertices.push_back({cx - h, y, cz - h, 0, 1, 0, 0, 0});
    vertices.push_back({cx - h, y, cz + h, 0, 1, 0, 0, 1});
    vertices.push_back({cx + h, y, cz + h, 0, 1, 0, 1, 1});
    vertices.push_back({cx + h, y, cz - h, 0, 1, 0, 1, 0});
    return {first, first + 1, first + 2, first, first + 2, first + 3};
}
} // namespace B3dFixture
