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

const std::string NO_COMMENTS = int32le(0) + int32le(0) + int32le(0) + int32le(0);
const std::string X_MATERIAL = "  Material { 1;1;1;1;; 0; 0;0;0;; 0;0;0;; }\n";
} // namespace

TEST_F(MeshCheckTest, ValidModelsOfEachCheckedFormatLoad)
{
    const struct
    {
        const char* name;
        std::string bytes;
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
        EXPECT_EQ(vertices, 3u);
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
        {"m.md2", "frame name", md2_nameless, "frame 0 has no end"},
        {"m.md2", "cut header", md2().substr(0, 40), "header is cut"},
        {"m.md2", "cut frames", md2().substr(0, 120), "run past the end"},
        {"m.md2", "magic", "IDP3" + md2().substr(4), "no version 8"},
        // .3ds
        {"m.3ds", "zero length", std::string("MM\x0c\0\0\0\x10\x41\0\0\0\0", 12), "has length 0"},
        {"m.3ds", "child past its parent", tds_long, "outside its parent"},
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
        {"m.3ds", "vertices outside a mesh", chunk3ds(0x4D4D, vertices3ds()), "outside a triangle mesh"},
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
        {"m.ply", "binary items without values",
         "ply\nformat binary_little_endian 1.0\nelement vertex 1000000000\nend_header\n", "no properties"},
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
        {"m.ms3d", "comment length", ms3d() + ms3dTail(int32le(1) + int32le(0) + int32le(-5), ""), "negative length"},
        {"m.ms3d", "comment past the end", ms3d() + ms3dTail(int32le(1) + int32le(0) + int32le(1000), ""), "ends within a comment"},
        {"m.ms3d", "weights version", ms3d() + ms3dTail(NO_COMMENTS, int32le(9)), "unknown version 9"},
        {"m.ms3d", "weights joint", ms3d() + ms3dTail(NO_COMMENTS, ms3dWeights(0)), "vertex 0 names joint 0 of 0"},
    };
    for (const auto& c : cases)
    {
        std::string error;
        EXPECT_FALSE(check(c.file, c.bytes, error)) << c.file << ": " << c.label;
        EXPECT_TRUE(contains(error, c.fault)) << c.file << ": " << c.label << ": " << error;
    }
}
