// Tests of the checks that models of the engine's other formats (.x, .3ds, .md2, .ms3d, .ply) pass before its loader reads them.
#include "graphics/irr_driver.hpp"
#include "graphics/mesh_formats.hpp"
#include "utils/string_utils.hpp"

#include "graphics_test_env.hpp"
#include "mesh_format_fixture.hpp"
#include "support/test_env.hpp"

#include <gtest/gtest.h>

#include <algorithm>
#include <filesystem>
#include <set>
#include <string>
#include <vector>


using namespace MeshFormatFixture;
using GraphicsTest::contains;
using testing::internal::CaptureStdout;
using testing::internal::GetCapturedStdout;

namespace
{
class MeshCheckTest : public GraphicsTest::NullDeviceTest
{
};

std::string extensionOf(const std::string& file)
{
    return StringUtils::toLowerCase(StringUtils::getExtension(file));
}

/** Runs the check of the file name's format on the bytes. */
bool check(const std::string& file, const std::string& bytes, std::string& error)
{
    const MeshCheck c = checkedMeshFormat(extensionOf(file));
    if (!c)
    {
        error = "no check for " + file;
        return false;
    }
    return c(reinterpret_cast<const unsigned char*>(bytes.data()), bytes.size(), error);
}

std::string int32le(int32_t v)
{
    std::string s;
    putU32(s, uint32_t(v));
    return s;
}

/** The optional tail of a .ms3d file: comments (none by default), then `weights` as the vertex weights. */
std::string ms3dTail(const std::string& comments, const std::string& weights)
{
    return int32le(1) + comments + weights;
}

/** Vertex weights of version 1 for the three vertices, the first naming `joint`. */
std::string ms3dWeights(unsigned joint)
{
    std::string s = int32le(1);
    for (int v = 0; v < 3; v++)
    {
        for (unsigned j : {v == 0 ? joint : 255u, 255u, 255u})
            putU8(s, j);
        s.append(3, '\0');
    }
    return s;
}

/** makeB3D's quad with the 32-bit number at `offset` after the header of its first chunk `tag`
 *  set to `value`. */
std::string b3dPatched(const std::string& tag, size_t offset, uint32_t value)
{
    const std::string b3d = GraphicsTest::makeB3D("");
    return patch(b3d, b3d.find(tag) + 8 + offset, value);
}

/** makeB3D's quad with a bone after its mesh that weighs `vertex`. */
std::string b3dWithBone(uint32_t vertex)
{
    std::string bone;
    putU32(bone, vertex);
    putF32(bone, 1.0f);
    bone = GraphicsTest::chunk("BONE", bone);
    // The node is the file's last chunk: the bone ends both.
    std::string b3d = GraphicsTest::makeB3D("") + bone;
    const size_t node = b3d.find("NODE");
    b3d = patch(b3d, 4, uint32_t(b3d.size() - 8));
    return patch(b3d, node + 4, uint32_t(b3d.size() - node - 8));
}

/** A .b3d file of `nodes` nodes side by side, each with a mesh of `vertices` vertices in a strip
 *  of triangles; with no vertices the nodes hold no mesh. */
std::string b3dNodes(int nodes, int vertices)
{
    using GraphicsTest::chunk;
    std::string vrts;
    putU32(vrts, 0); // positions only
    putU32(vrts, 0);
    putU32(vrts, 0);
    std::string tris;
    putU32(tris, uint32_t(-1));
    for (int v = 0; v < vertices; v++)
    {
        putF32(vrts, float(v / 2));
        putF32(vrts, float(v % 2));
        putF32(vrts, 0);
        if (v + 2 < vertices)
            for (int k = 0; k < 3; k++)
                putU32(tris, uint32_t(v + k));
    }
    std::string mesh;
    putU32(mesh, uint32_t(-1));
    mesh += chunk("VRTS", vrts) + chunk("TRIS", tris);
    std::string node;
    name(node, "n", 2);
    for (float f : {0.0f, 0.0f, 0.0f, 1.0f, 1.0f, 1.0f, 1.0f, 0.0f, 0.0f, 0.0f})
        putF32(node, f);
    node = chunk("NODE", vertices > 0 ? node + chunk("MESH", mesh) : node);
    std::string body;
    putU32(body, 1);
    for (int i = 0; i < nodes; i++)
        body += node;
    return chunk("BB3D", body);
}

/** Where the triangle count of the first group of ms3d() lies. */
const size_t MS3D_GROUP_COUNT = 14 + 2 + 3 * 15 + 2 + 70 + 2 + 1 + 32;

const std::string NO_COMMENTS = int32le(0) + int32le(0) + int32le(0) + int32le(0);

/** The triangle of ms3d() with one joint: only then does the loader read the optional tail. */
std::string ms3dJointed()
{
    std::string s = ms3d();
    s.resize(s.size() - 2); // the joint count
    putU16(s, 1);
    putU8(s, 0);
    name(s, "root", 32);
    name(s, "", 32);
    for (int i = 0; i < 6; i++)
        putF32(s, 0);
    putU16(s, 0); // rotation keys
    putU16(s, 0); // translation keys
    return s;
}

/** A comment of a group, material or joint (`index` set) or of the model. */
std::string ms3dComment(const std::string& text, int32_t index = -1)
{
    return (index >= 0 ? int32le(index) : std::string()) + int32le(int32_t(text.size())) + text;
}

/** A .3ds material with what exporters write: a name, colours given twice, a shininess and a
 *  texture map with its strength and file name. */
std::string material3ds()
{
    std::string rgb = std::string("\x80\x80\x80", 3);
    std::string percent;
    putU16(percent, 50);
    return chunk3ds(0xAFFF, chunk3ds(0xA000, std::string("red\0", 4)) +
                                chunk3ds(0xA020, chunk3ds(0x0011, rgb) + chunk3ds(0x0012, rgb)) +
                                chunk3ds(0xA040, chunk3ds(0x0030, percent)) +
                                chunk3ds(0xA200, chunk3ds(0x0030, percent) +
                                                     chunk3ds(0xA300, std::string("red.png\0", 8))));
}

/** A .3ds keyframer as exporters write it after the editor's chunks: its header, the frame range,
 *  then one object node with its id, header, pivot and position, rotation and scale tracks. */
std::string keyframer3ds()
{
    std::string header = std::string("\x05\x00", 2) + std::string("MAXSCENE\0", 9);
    putU32(header, 100);
    std::string segment, time, id, node = std::string("tri\0", 4), pivot, tracks;
    putU32(segment, 0);
    putU32(segment, 100);
    putU32(time, 0);
    putU16(id, 0);
    putU16(node, 0x4000);
    putU16(node, 0);
    putU16(node, 0xffff); // no parent
    for (int i = 0; i < 3; i++)
        putF32(pivot, 0);
    const auto track = [](unsigned chunk_id, int values)
    {
        std::string t;
        putU16(t, 0);
        for (int i = 0; i < 4; i++)
            putU16(t, 0);
        putU32(t, 1); // one key
        putU32(t, 0); // at frame 0
        putU16(t, 0); // its flags
        for (int i = 0; i < values; i++)
            putF32(t, i == 0 && values == 3 && chunk_id == 0xB022 ? 1.f : 0.f);
        return chunk3ds(chunk_id, t);
    };
    return chunk3ds(0xB000, chunk3ds(0xB00A, header) + chunk3ds(0xB008, segment) + chunk3ds(0xB009, time) +
                                chunk3ds(0xB002, chunk3ds(0xB030, id) + chunk3ds(0xB010, node) + chunk3ds(0xB013, pivot) +
                                                     track(0xB020, 3) + track(0xB021, 4) + track(0xB022, 3)));
}

/** A whole .3ds file as exporters lay it out: version, editor (mesh version, material, object
 *  with its material's faces and texture coordinates), then the keyframer, last in the file. */
std::string exported3ds()
{
    std::string version, group = std::string("red\0", 4), tcoords;
    putU32(version, 3);
    putU16(group, 1);
    putU16(group, 0);
    putU16(tcoords, 3);
    for (const auto& c : CORNERS)
    {
        putF32(tcoords, c[0]);
        putF32(tcoords, c[1]);
    }
    std::string smoothing;
    putU32(smoothing, 1);
    const std::string mesh = vertices3ds() + chunk3ds(0x4140, tcoords) + chunk3ds(0x4160, std::string(48, '\0')) +
                             faces3ds(0, 1, 2, chunk3ds(0x4130, group) + chunk3ds(0x4150, smoothing));
    return chunk3ds(0x4D4D, chunk3ds(0x0002, version) +
                                chunk3ds(0x3D3D, chunk3ds(0x3D3E, version) + material3ds() +
                                                     chunk3ds(0x4000, std::string("tri\0", 4) + chunk3ds(0x4100, mesh))) +
                                keyframer3ds());
}
const std::string X_MATERIAL = "  Material { 1;1;1;1;; 0; 0;0;0;; 0;0;0;; }\n";
} // namespace

TEST_F(MeshCheckTest, ValidModelsOfEachCheckedFormatLoad)
{
    const struct
    {
        const char* name;
        std::string bytes;
        unsigned vertices = 3;
    } models[] = {
        {"tri.x", x()},
        {"material.x", x("3;0,1,2;;", "  MeshMaterialList {\n 1; 1; 0;;\n" + X_MATERIAL + " }\n"
                                      "  MeshNormals {\n 1;\n 0;0;1;;\n 1;\n 3;0,0,0;;\n }\n"
                                      "  MeshTextureCoords {\n 3;\n 0;0;, 1;0;, 0;1;;\n }\n")},
        {"tri.ply", plyAscii()},
        {"binary.ply", plyBinary()},
        {"tri.3ds", tds()},
        {"tri.md2", md2()},
        {"tri.ms3d", ms3d()},
        {"tail.ms3d", ms3d() + ms3dTail(NO_COMMENTS, ms3dWeights(255))},
        {"joint.ms3d", ms3dJointed()},
        // Comments of a group, a joint and the model, weights, the joints' colours and the
        // model's settings: the whole tail that the loader reads of a model with joints.
        {"comments.ms3d", ms3dJointed() +
                              ms3dTail(int32le(1) + ms3dComment("group", 0) + int32le(0) + int32le(1) +
                                           ms3dComment("joint", 0) + int32le(1) + ms3dComment("the model"),
                                       ms3dWeights(0)) +
                              int32le(1) + std::string(12, '\0') + int32le(1)},
        {"exported.3ds", exported3ds()},
        // The last entry of the table of normals.
        {"normal.md2", patch(md2(), MD2_FRAME + 43, 161, 1)},
        {"tri.obj", "mtllib tri.mtl\nv 0 0 0\nv 1 0 0\nv 0 1 0\nusemtl red\nf 1 2 3\n"},
        {"bone.b3d", b3dWithBone(3), 4},
        {"crlf.ply", StringUtils::replace(plyAscii(), "\n", "\r\n")},
        // Any case of extension.
        {"TRI.MD2", md2()},
        {"Tri.X", x()},
    };
    for (const auto& m : models)
    {
        SCOPED_TRACE(m.name);
        std::string error;
        EXPECT_TRUE(check(m.name, m.bytes, error)) << error;
        const std::string path = write(std::string("models/") + m.name, m.bytes);
        irr::scene::IAnimatedMesh* mesh = irr_driver->getAnimatedMesh(path);
        ASSERT_NE(mesh, nullptr);
        irr::u32 vertices = 0;
        for (irr::u32 i = 0; i < mesh->getMesh(0)->getMeshBufferCount(); i++)
            vertices += mesh->getMesh(0)->getMeshBuffer(i)->getVertexCount();
        EXPECT_EQ(vertices, m.vertices);
        // A second load comes from the engine's cache.
        EXPECT_EQ(irr_driver->getAnimatedMesh(path), mesh);
        irr_driver->removeMeshFromCache(mesh);
    }
}

TEST_F(MeshCheckTest, CrashFilesOfCheckedFormatsAreRefusedByTheCheck)
{
    std::set<std::string> formats;
    for (const auto& entry :
         std::filesystem::directory_iterator(TestEnv::fixturesDir() + "/models/refused"))
    {
        const std::string file = entry.path().string();
        if (!checkedMeshFormat(extensionOf(file)))
            continue;
        SCOPED_TRACE(file);
        formats.insert(extensionOf(file));
        const std::string bytes = TestEnv::readFile(file);
        std::string error;
        EXPECT_FALSE(check(file, bytes, error));
        EXPECT_FALSE(error.empty());

        // Through the driver: the message names the file and the fault, nothing enters the cache.
        const std::string path = write("models/" + StringUtils::getBasename(file), bytes);
        const irr::u32 cached = irr_driver->getSceneManager()->getMeshCache()->getMeshCount();
        CaptureStdout();
        EXPECT_EQ(irr_driver->getMesh(path), nullptr);
        const std::string out = GetCapturedStdout();
        EXPECT_TRUE(contains(out, "Mesh <" + path + "> is broken: " + error)) << out;
        EXPECT_EQ(irr_driver->getSceneManager()->getMeshCache()->getMeshCount(), cached);
    }
    EXPECT_EQ(formats, (std::set<std::string>{"3ds", "md2", "ms3d", "ply", "x"}));
}

TEST_F(MeshCheckTest, FilesThatCrashOrStallTheLoaderAreRefusedByTheCheck)
{
    // Each file there once passed its check and then crashed, stalled or corrupted the engine's
    // loader of its format (the file name says how).
    size_t files = 0;
    for (const auto& entry :
         std::filesystem::directory_iterator(TestEnv::fixturesDir() + "/models/loader_faults"))
    {
        const std::string file = entry.path().string();
        SCOPED_TRACE(file);
        files++;
        const std::string bytes = TestEnv::readFile(file);
        std::string error;
        EXPECT_FALSE(check(file, bytes, error));
        EXPECT_FALSE(error.empty());

        const std::string path = write("models/" + StringUtils::getBasename(file), bytes);
        CaptureStdout();
        EXPECT_EQ(irr_driver->getMesh(path), nullptr);
        const std::string out = GetCapturedStdout();
        EXPECT_TRUE(contains(out, "Mesh <" + path + "> is broken: " + error)) << out;
    }
    EXPECT_GT(files, 0u);
}

TEST_F(MeshCheckTest, OddFilesThatTheLoaderReadsSafelyAreAccepted)
{
    // A check follows its loader: what the loader skips or reads its own way is no reason to
    // refuse a file.
    const struct
    {
        const char* name;
        const char* label;
        std::string bytes;
    } files[] = {
        // The loader reads vertex lists only inside an object.
        {"a.3ds", "vertices outside an object", chunk3ds(0x4D4D, vertices3ds())},
        // It reads the tail of a model only when the model has joints.
        {"a.ms3d", "weights of a model without joints", ms3d() + ms3dTail(NO_COMMENTS, ms3dWeights(0))},
        // "uint" is two bytes to the loader: these corners are 1, 2 and 0 to it.
        {"a.ply", "uint", StringUtils::replace(plyBinary(0x00020001, 0, 0), "uchar int", "uchar uint")},
        // A corner's texture coordinate 0 is none to the loader.
        {"a.obj", "texture coordinate 0", "v 0 0 0\nv 1 0 0\nv 0 1 0\nf 1/0 2 3\n"},
    };
    for (const auto& f : files)
    {
        SCOPED_TRACE(f.label);
        std::string error;
        EXPECT_TRUE(check(f.name, f.bytes, error)) << error;
        const std::string path = write(std::string("models/odd_") + f.name, f.bytes);
        if (irr::scene::IAnimatedMesh* mesh = irr_driver->getAnimatedMesh(path))
            irr_driver->removeMeshFromCache(mesh);
    }
}

TEST(MeshChecks, ModelsOfManyMeshesThatLoadInTimeAreAccepted)
{
    // A track of a few hundred meshes of a thousand vertices: well within a second of the
    // engine's loading. One mesh of 40,000 vertices loads in a tenth of a second, where as many
    // nodes keep the engine busy for seconds (refused below).
    for (const auto& [nodes, vertices] : {std::pair<int, int>{300, 1000}, {2000, 3}, {20, 20000}, {1, 40000}})
    {
        SCOPED_TRACE(std::to_string(nodes) + " nodes of " + std::to_string(vertices) + " vertices");
        std::string error;
        EXPECT_TRUE(check("m.b3d", b3dNodes(nodes, vertices), error)) << error;
    }
}

TEST(MeshChecks, CraftedBadInputsAreRefusedWithTheirFault)
{
    const std::string tds_file = tds();
    const size_t tds_vertices = tds_file.find(std::string("\x10\x41", 2));
    std::string tds_long = tds_file;
    tds_long[tds_vertices + 2] = char(0xff);
    std::string md2_nameless = md2();
    md2_nameless.replace(MD2_FRAME + 24, 16, 16, 'a');
    std::string ms3d_nameless = ms3d();
    ms3d_nameless.replace(136, 32, 32, 'a');
    std::string bad_tcoords;
    putU16(bad_tcoords, 1);
    bad_tcoords.append(8, '\0');
    std::string material_group = std::string("mat\0", 4);
    putU16(material_group, 1);
    putU16(material_group, 5);
    std::string tds_padded_vertices;
    putU16(tds_padded_vertices, 3);
    tds_padded_vertices.append(36, '\0');
    tds_padded_vertices += "abcd";
    std::string ply_two_corners = plyBinary();
    ply_two_corners[ply_two_corners.size() - 13] = 2;
    std::string deep = "xof 0302txt 0032\n";
    for (int i = 0; i < 200; i++)
        deep += "Frame {\n";
    deep.append(200, '}');

    const struct
    {
        const char* file;
        const char* label;
        std::string bytes;
        const char* fault;
    } cases[] = {
        // .md2
        {"m.md2", "missing vertex", patch(md2(), MD2_TRIANGLE + 4, 3, 2), "triangle 0 names vertex 3 of 3"},
        {"m.md2", "missing texture coordinate", patch(md2(), MD2_TRIANGLE + 8, 3, 2), "texture coordinate 3 of 3"},
        {"m.md2", "frame size", patch(md2(), MD2_FRAME_SIZE, 4000), "frame size 4000"},
        {"m.md2", "triangles past the end", patch(md2(), MD2_TRIANGLES_AT, 140), "run past the end"},
        {"m.md2", "negative count", patch(md2(), 28, 0xffffffff), "negative"},
        {"m.md2", "huge vertex count", patch(md2(), 24, 0x7fffffff), "out of range"},
        {"m.md2", "normal", patch(md2(), MD2_FRAME + 43, 200, 1), "names normal 200"},
        {"m.md2", "normal one past the table", patch(md2(), MD2_FRAME + 43, 162, 1), "names normal 162 of 162"},
        {"m.md2", "frame name", md2_nameless, "frame 0 has no end"},
        {"m.md2", "cut header", md2().substr(0, 40), "header is cut"},
        {"m.md2", "cut frames", md2().substr(0, 120), "run past the end"},
        {"m.md2", "magic", "IDP3" + md2().substr(4), "no version 8"},
        // .3ds
        {"m.3ds", "zero length", std::string("MM\x0c\0\0\0\x10\x41\0\0\0\0", 12), "has length 0"},
        {"m.3ds", "chunk past the file", tds_long, "outside the file"},
        // The loader reads four bytes of chunk 0x0001 and goes on after them.
        {"m.3ds", "mesh version of 8 bytes", chunk3ds(0x4D4D, chunk3ds(0x0001, std::string(8, '\0'))), "header is cut"},
        // It reads one byte of a mesh colour: the rest would be read as the next chunk's header.
        {"m.3ds", "mesh colour of 3 bytes", file3ds(vertices3ds() + faces3ds(0, 1, 2) + chunk3ds(0x4165, "abc")),
         "header is cut"},
        // Two triangle meshes of one object: the loader keeps one vertex list an object.
        {"m.3ds", "two meshes in an object",
         chunk3ds(0x4D4D, chunk3ds(0x4000, std::string("o\0", 2) + chunk3ds(0x4100, vertices3ds()) +
                                               chunk3ds(0x4100, vertices3ds()))),
         "more than one"},
        // A keyframer that does not start with its header is left there: its chunks become the file's.
        {"m.3ds", "keyframer without header", chunk3ds(0x4D4D, chunk3ds(0xB000, chunk3ds(0xB002, std::string(6, '\0')))),
         "has length 0"},
        {"m.3ds", "node header without name",
         chunk3ds(0x4D4D, chunk3ds(0xB000, chunk3ds(0xB00A, std::string("\x05\0\0\0\0\0\0", 7)) + chunk3ds(0xB010, "abcdef"))),
         "no room for its name"},
        // The keyframer must end the file: the loader reads one chunk header past its end.
        {"m.3ds", "keyframer before more chunks", chunk3ds(0x4D4D, keyframer3ds() + chunk3ds(0x0002, std::string(4, '\0'))),
         "header is cut"},
        {"m.3ds", "missing vertex", file3ds(vertices3ds() + faces3ds(0, 1, 3)), "names vertex 3 of 3"},
        {"m.3ds", "faces without vertices", file3ds(faces3ds(0, 1, 2)), "names vertex 2 of 0"},
        {"m.3ds", "vertex count past its chunk", patch(tds_file, tds_vertices + 6, 100, 2), "too short"},
        {"m.3ds", "endless name", chunk3ds(0x4D4D, chunk3ds(0x3D3D, chunk3ds(0x4000, "tri"))), "has no end"},
        {"m.3ds", "missing face", file3ds(vertices3ds() + faces3ds(0, 1, 2, chunk3ds(0x4130, material_group))),
         "names face 5 of 1"},
        {"m.3ds", "two vertex lists", file3ds(vertices3ds() + vertices3ds() + faces3ds(0, 1, 2)), "more than one"},
        {"m.3ds", "too few texture coordinates",
         file3ds(vertices3ds() + chunk3ds(0x4140, bad_tcoords) + faces3ds(0, 1, 2)), "1 texture coordinates for 3"},
        // The loader reads the next chunk right after the data it knows, not at the chunk's end.
        {"m.3ds", "bytes after the vertices", file3ds(chunk3ds(0x4110, tds_padded_vertices) + faces3ds(0, 1, 2)),
         "holds 4 bytes after its data"},
        {"m.3ds", "no 3ds", "MN" + tds_file.substr(2), "no .3ds model"},
        // .ply
        {"m.ply", "missing vertex", plyAscii("3 0 1 3"), "names vertex 3 of 3"},
        {"m.ply", "negative vertex", plyAscii("3 0 -1 2"), "names vertex -1 of 3"},
        {"m.ply", "too few values", plyAscii("3 0 1"), "too few values"},
        {"m.ply", "too many values", plyAscii("3 0 1 2 7"), "too many values"},
        // The loader reads three corners of every face.
        {"m.ply", "two corners", plyAscii("2 0 1"), "fewer than three corners"},
        {"m.ply", "binary two corners", ply_two_corners, "fewer than three corners"},
        {"m.ply", "negative list", plyAscii("-3 0 1 2"), "bad length"},
        {"m.ply", "word", plyAscii("3 0 one 2"), "'one', no number"},
        {"m.ply", "missing face", StringUtils::replace(plyAscii(), "element face 1", "element face 2"),
         "ends before item 1 of element 'face'"},
        {"m.ply", "faces first",
         "ply\nformat ascii 1.0\nelement face 1\nproperty list uchar int vertex_indices\nelement vertex 3\n"
         "property float x\nend_header\n3 0 1 2\n0\n1\n2\n",
         "faces come before the vertices"},
        {"m.ply", "unknown type", StringUtils::replace(plyAscii(), "property float x", "property quad x"), "unknown"},
        {"m.ply", "no header end", "ply\nformat ascii 1.0\nelement vertex 3\n", "header has no end"},
        {"m.ply", "no format", "ply\nelement vertex 0\nend_header\n", "names no format"},
        {"m.ply", "binary missing vertex", plyBinary(0, 1, 3), "names vertex 3 of 3"},
        {"m.ply", "binary huge vertex", plyBinary(0, 0x80000000u, 2), "names vertex"},
        {"m.ply", "binary cut", plyBinary().substr(0, plyBinary().size() - 2), "ends within its items"},
        // The loader reads an integer with atoi: "1e-9" is 1.
        {"m.ply", "exponent",
         "ply\nformat ascii 1.0\nelement vertex 2\nproperty float x\nproperty float y\nproperty float z\nelement face 1\n"
         "property list uchar int vertex_indices\nend_header\n0 0 0\n1 0 0\n3 0 1 2e-9\n",
         "names vertex 2 of 2"},
        {"m.ply", "float list of corners",
         StringUtils::replace(plyAscii("3 0 1 1e10"), "uchar int", "uchar float"), "no whole number"},
        // It ends a line at a zero byte, and mangles a last line without its end.
        {"m.ply", "zero byte",
         StringUtils::replace(plyAscii(), "comment made by a test", std::string("comment \0element extra 1", 24)),
         "has too many values"},
        {"m.ply", "last line without its end", plyAscii().substr(0, plyAscii().size() - 1), "last line has no end"},
        {"m.ply", "binary items without values",
         "ply\nformat binary_little_endian 1.0\nelement vertex 10\nend_header\n", "no properties"},
        // .b3d: the numbers the engine's loader uses as indices
        {"m.b3d", "mesh brush", b3dPatched("MESH", 0, 1), "names brush 1 of 1"},
        {"m.b3d", "triangle brush", b3dPatched("TRIS", 0, 7), "names brush 7 of 1"},
        {"m.b3d", "triangle vertex", b3dPatched("TRIS", 4, 4), "names vertex 4 of 4"},
        {"m.b3d", "negative triangle vertex", b3dPatched("TRIS", 4, uint32_t(-1)), "names vertex -1 of 4"},
        {"m.b3d", "bone vertex", b3dWithBone(4), "weighs vertex 4 of 4"},
        // The loader divides by the size of a vertex, which negative sets make zero.
        {"m.b3d", "negative coordinate sets", b3dPatched("VRTS", 4, uint32_t(-1)), "-1 texture coordinate sets"},
        {"m.b3d", "vertex cut", b3dPatched("VRTS", 8, 1), "whole records"},
        // The loader gives up on three sets and keeps the brushes it read for the next model.
        {"m.b3d", "coordinate sets the loader gives up on", b3dPatched("VRTS", 4, 3), "3 texture coordinate sets"},
        // Each mesh makes the loader copy every vertex before it, and the engine's mesh looks for
        // each node's parent among all nodes: many nodes keep it busy for seconds.
        {"m.b3d", "many nodes of a triangle", b3dNodes(12000, 3), "the engine's loader would take too long"},
        {"m.b3d", "many meshes of many vertices", b3dNodes(800, 1000), "the engine's loader would take too long"},
        // Nodes without meshes copy no vertices: only the search for each node's parent costs.
        {"m.b3d", "many nodes without meshes", b3dNodes(40000, 0),
         "the engine's loader would take too long over this model's 40000 nodes and 0 vertices"},
        // .x
        {"m.x", "missing vertex", x("3;0,1,3;;"), "a face names vertex 3 of 3 on line 18"},
        {"m.x", "two corners", x("2;0,1;;"), "fewer than three corners"},
        // The loader skips a word in search of the next number, here up to the end of the file.
        {"m.x", "word", x("3;0,one,2;;"), "the file ends within a mesh"},
        {"m.x", "cut", x().substr(0, x().size() - 4), "ends within"},
        {"m.x", "binary", "xof 0302bin 0032" + std::string(20, '\0'), "stops reading here"},
        {"m.x", "compressed", "xof 0302tzip0032" + std::string(20, '\0'), "compressed .x file"},
        {"m.x", "no x", "xyz 0302txt 0032\n", "no .x model"},
        {"m.x", "endless string", x("3;0,1,2;;", "  MeshMaterialList {\n 1; 1; 0;;\n  Material { 1;1;1;1;; 0; 0;0;0;; 0;0;0;;\n"
                                                "   TextureFilename { \"tex.png; }\n"),
         "the file ends within a texture file name"},
        {"m.x", "missing normal", x("3;0,1,2;;", "  MeshNormals {\n 1;\n 0;0;1;;\n 1;\n 3;0,0,1;;\n }\n"),
         "names normal 1 of 1"},
        {"m.x", "normals of another face", x("3;0,1,2;;", "  MeshNormals {\n 1;\n 0;0;1;;\n 1;\n 4;0,0,0,0;;\n }\n"),
         "another number of corners"},
        {"m.x", "more faces of normals", x("3;0,1,2;;", "  MeshNormals {\n 1;\n 0;0;1;;\n 2;\n 3;0,0,0;, 3;0,0,0;;\n }\n"),
         "more faces of normals"},
        {"m.x", "texture coordinates", x("3;0,1,2;;", "  MeshTextureCoords {\n 4;\n 0;0;, 1;0;, 0;1;, 1;1;;\n }\n"),
         "4 texture coordinates for 3 vertices"},
        {"m.x", "missing material", x("3;0,1,2;;", "  MeshMaterialList {\n 1; 1; 1;;\n" + X_MATERIAL + " }\n"),
         "names material 1 of 1"},
        {"m.x", "materials not given", x("3;0,1,2;;", "  MeshMaterialList {\n 2; 1; 1;;\n" + X_MATERIAL + " }\n"),
         "a face names material 1 of 1"},
        {"m.x", "skin weight",
         x("3;0,1,2;;", "  SkinWeights {\n \"Bone\";\n 1;\n 5;\n 1.0;\n 1,0,0,0,0,1,0,0,0,0,1,0,0,0,0,1;;\n }\n"),
         "names vertex 5, which is not among the 3 vertices"},
        {"m.x", "vertex colour", x("3;0,1,2;;", "  MeshVertexColors {\n 1;\n 3;1;1;1;1;;;\n }\n"), "names vertex 3 of 3"},
        {"m.x", "declarations", x("3;0,1,2;;", "  DeclData {\n 1;\n 2;0;3;0;;\n 1;\n 0;\n }\n"),
         "the vertex data is shorter than its vertices"},
        {"m.x", "animation key", "xof 0302txt 0032\nAnimationSet {\n Animation {\n  AnimationKey {\n   0;\n   1;\n"
                                 "   0;3;1,0,0;;;\n  }\n }\n}\n",
         "holds 3 values, not 4"},
        {"m.x", "deep", deep, "nested too deeply"},
        // .ms3d
        {"m.ms3d", "missing vertex", ms3d(3), "triangle 0 names vertex 3 of 3"},
        {"m.ms3d", "missing triangle", ms3d(2, 1), "group 0 names triangle 1 of 1"},
        {"m.ms3d", "missing material", ms3d(2, 0, 0), "group 0 names material 0 of 0"},
        {"m.ms3d", "missing group", patch(ms3d(), 14 + 2 + 45 + 2 + 69, 1, 1), "triangle 0 names group 1 of 1"},
        {"m.ms3d", "cut", ms3d().substr(0, 60), "ends within the vertices"},
        // The loader reads the animation's settings and joint count after the materials.
        {"m.ms3d", "no animation", ms3d().substr(0, ms3d().size() - 14), "ends within the animation"},
        {"m.ms3d", "group name", ms3d_nameless, "group 0 has no end"},
        {"m.ms3d", "missing joint", patch(ms3d(), 14 + 2 + 13, 0, 1), "vertex 0 names joint 0 of 0"},
        {"m.ms3d", "version", patch(ms3d(), 10, 5), "no version 3 or 4"},
        {"m.ms3d", "comment length", ms3dJointed() + ms3dTail(int32le(1) + int32le(0) + int32le(-5), ""), "negative length"},
        {"m.ms3d", "comment past the end", ms3dJointed() + ms3dTail(int32le(1) + int32le(0) + int32le(1000), ""),
         "ends within a comment"},
        {"m.ms3d", "model comment past the end",
         ms3dJointed() + ms3dTail(int32le(0) + int32le(0) + int32le(0) + int32le(1) + int32le(1000), ""),
         "ends within a comment"},
        {"m.ms3d", "weights version", ms3dJointed() + ms3dTail(NO_COMMENTS, int32le(9)), "unknown version 9"},
        {"m.ms3d", "weights joint", ms3dJointed() + ms3dTail(NO_COMMENTS, ms3dWeights(1)), "vertex 0 names joint 1 of 1"},
        // The loader reads a version whenever a byte is left.
        {"m.ms3d", "cut joint colours", ms3dJointed() + ms3dTail(NO_COMMENTS, ms3dWeights(0)) + "ab",
         "ends within the joint colours"},
        {"m.ms3d", "group naming a triangle twice", patch(ms3d(), MS3D_GROUP_COUNT, 2, 2).insert(MS3D_GROUP_COUNT + 4, 2, '\0'),
         "the groups name 2 triangles of 1"},
    };
    for (const auto& c : cases)
    {
        std::string error;
        EXPECT_FALSE(check(c.file, c.bytes, error)) << c.file << ": " << c.label;
        EXPECT_TRUE(contains(error, c.fault)) << c.file << ": " << c.label << ": " << error;
    }
}
