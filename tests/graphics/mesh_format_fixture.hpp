// Small models of the formats the game checks before the engine's loader: one triangle each, made
// here byte by byte, so that a test can load them or spoil one field at a time.
#pragma once

#include <algorithm>
#include <cstdint>
#include <cstring>
#include <string>

namespace MeshFormatFixture
{
inline void putU8(std::string& s, unsigned v)
{
    s += char(v & 0xff);
}
inline void putU16(std::string& s, unsigned v)
{
    putU8(s, v);
    putU8(s, v >> 8);
}
inline void putU32(std::string& s, uint32_t v)
{
    putU16(s, v & 0xffff);
    putU16(s, v >> 16);
}
inline void putF32(std::string& s, float f)
{
    uint32_t v;
    std::memcpy(&v, &f, 4);
    putU32(s, v);
}
/** A name field of `size` bytes, padded with zeros. */
inline void name(std::string& s, const std::string& text, size_t size)
{
    s += text.substr(0, size);
    s.append(size - std::min(size, text.size()), '\0');
}
/** Writes a little-endian number over `bytes` bytes at `pos` of a made model. */
inline std::string patch(std::string s, size_t pos, uint32_t value, int bytes = 4)
{
    for (int i = 0; i < bytes; i++)
        s[pos + size_t(i)] = char((value >> (8 * i)) & 0xff);
    return s;
}

const float CORNERS[3][3] = {{0, 0, 0}, {1, 0, 0}, {0, 1, 0}};

// ---- .md2 ----
// Byte offsets of the fields the tests spoil.
const size_t MD2_FRAME_SIZE = 16, MD2_TRIANGLES_AT = 52, MD2_TRIANGLE = 80, MD2_FRAME = 92;

/** Header, three texture coordinates, one triangle, one frame of three vertices. */
inline std::string md2()
{
    std::string s = "IDP2";
    for (uint32_t v : {8u, 8u, 8u, 52u, 0u, 3u, 3u, 1u, 0u, 1u, 68u, 68u, 80u, 92u, 144u, 144u})
        putU32(s, v);
    for (int i = 0; i < 3; i++)
    {
        putU16(s, unsigned(CORNERS[i][0] * 8));
        putU16(s, unsigned(CORNERS[i][1] * 8));
    }
    for (unsigned v : {0u, 1u, 2u, 0u, 1u, 2u})
        putU16(s, v);
    for (float f : {1.f, 1.f, 1.f, 0.f, 0.f, 0.f})
        putF32(s, f);
    name(s, "stand01", 16);
    for (const auto& c : CORNERS)
    {
        for (float x : c)
            putU8(s, unsigned(x));
        putU8(s, 0);
    }
    return s;
}

// ---- .3ds ----
inline std::string chunk3ds(unsigned id, const std::string& body)
{
    std::string s;
    putU16(s, id);
    putU32(s, uint32_t(body.size() + 6));
    return s + body;
}
/** The vertex list of a .3ds triangle mesh. */
inline std::string vertices3ds()
{
    std::string v;
    putU16(v, 3);
    for (const auto& c : CORNERS)
        for (float x : c)
            putF32(v, x);
    return chunk3ds(0x4110, v);
}
/** A face list of one face with these corners, followed by `after` (chunks about the faces). */
inline std::string faces3ds(unsigned a, unsigned b, unsigned c, const std::string& after = "")
{
    std::string f;
    putU16(f, 1);
    for (unsigned v : {a, b, c, 0u})
        putU16(f, v);
    return chunk3ds(0x4120, f + after);
}
/** A whole file around the chunks of one triangle mesh. */
inline std::string file3ds(const std::string& trimesh, const std::string& object_name = std::string("tri\0", 4))
{
    std::string version;
    putU32(version, 3);
    return chunk3ds(0x4D4D,
                    chunk3ds(0x0002, version) + chunk3ds(0x3D3D, chunk3ds(0x4000, object_name + chunk3ds(0x4100, trimesh))));
}
inline std::string tds()
{
    return file3ds(vertices3ds() + faces3ds(0, 1, 2));
}

// ---- .ms3d ----
/** One triangle in one group without material or joints: the layout of the engine's simplest file. */
inline std::string ms3d(unsigned corner = 2, unsigned group_triangle = 0, unsigned group_material = 0xff)
{
    std::string s = "MS3D000000";
    putU32(s, 4);
    putU16(s, 3);
    for (const auto& c : CORNERS)
    {
        putU8(s, 0);
        for (float x : c)
            putF32(s, x);
        putU8(s, 0xff); // no joint
        putU8(s, 1);
    }
    putU16(s, 1);
    putU16(s, 0);
    for (unsigned v : {0u, 1u, corner})
        putU16(s, v);
    for (int i = 0; i < 9; i++)
        putF32(s, i % 3 == 2 ? 1.f : 0.f);
    for (const auto& c : CORNERS)
        putF32(s, c[0]);
    for (const auto& c : CORNERS)
        putF32(s, c[1]);
    putU8(s, 1); // smoothing group
    putU8(s, 0); // group
    putU16(s, 1);
    putU8(s, 0);
    name(s, "tri", 32);
    putU16(s, 1);
    putU16(s, group_triangle);
    putU8(s, group_material);
    putU16(s, 0); // materials
    putF32(s, 25);
    putF32(s, 0);
    putU32(s, 1);
    putU16(s, 0); // joints
    return s;
}

// ---- .ply ----
/** A triangle as text, with `face` as the face's line. */
inline std::string plyAscii(const std::string& face = "3 0 1 2")
{
    return "ply\nformat ascii 1.0\ncomment made by a test\nelement vertex 3\nproperty float x\nproperty float y\n"
           "property float z\nelement face 1\nproperty list uchar int vertex_indices\nend_header\n"
           "0 0 0\n1 0 0\n0 1 0\n" +
           face + "\n";
}
/** A triangle in little-endian binary; the face's corners are given. */
inline std::string plyBinary(uint32_t a = 0, uint32_t b = 1, uint32_t c = 2)
{
    std::string s = "ply\nformat binary_little_endian 1.0\nelement vertex 3\nproperty float x\nproperty float y\n"
                    "property float z\nelement face 1\nproperty list uchar int vertex_indices\nend_header\n";
    for (const auto& corner : CORNERS)
        for (float x : corner)
            putF32(s, x);
    putU8(s, 3);
    for (uint32_t v : {a, b, c})
        putU32(s, v);
    return s;
}

// ---- .x ----
/** A text file with one mesh whose face line and further objects are given. */
inline std::string x(const std::string& face = "3;0,1,2;;", const std::string& inside = "")
{
    return "xof 0302txt 0032\n"
           "template Vector {\n <3d82ab5e-62da-11cf-ab39-0020af71e433>\n FLOAT x;\n FLOAT y;\n FLOAT z;\n}\n"
           "Frame Root {\n FrameTransformMatrix {\n  1,0,0,0,0,1,0,0,0,0,1,0,0,0,0,1;;\n }\n"
           " Mesh tri {\n  3;\n  0.0;0.0;0.0;,\n  1.0;0.0;0.0;,\n  0.0;1.0;0.0;;\n  1;\n  " +
           face + "\n" + inside + " }\n}\n";
}
} // namespace MeshFormatFixture
