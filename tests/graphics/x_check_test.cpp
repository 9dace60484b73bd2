// Tests of the .x model check: files that crash or stall the engine's .x loader are refused, real models are
// read whole.
#include "graphics/irr_driver.hpp"
#include "graphics/mesh_formats.hpp"
#include "graphics/x_check.hpp"
#include "utils/string_utils.hpp"

#include "graphics_test_env.hpp"
#include "mesh_format_fixture.hpp"
#include "support/test_env.hpp"

#include <gtest/gtest.h>

#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <map>
#include <string>
#include <vector>

using GraphicsTest::contains;

namespace
{
class XCheckTest : public GraphicsTest::NullDeviceTest
{
};

std::string faultsDir()
{
    return TestEnv::fixturesDir() + "/models/loader_faults";
}

std::vector<std::string> faultFiles()
{
    std::vector<std::string> files;
    for (const auto& entry : std::filesystem::directory_iterator(faultsDir()))
        if (StringUtils::getExtension(entry.path().string()) == "x")
            files.push_back(entry.path().filename().string());
    std::sort(files.begin(), files.end());
    return files;
}

bool checkX(const std::string& bytes, std::string& error)
{
    return checkXStructure(bytes.data(), bytes.size(), error);
}

/** What each file of the folder does to the engine's loader, and what the check says of it. */
const std::map<std::string, std::string> FAULTS = {
    // The loader skips the rest of the header line, then reads the mesh that follows.
    {"word_after_the_header.x", "a face names vertex 40000 of 3 on line 8"},
    // The loader ends a template at its first closing brace: the mesh is an object of its own.
    {"braces_in_a_template.x", "a face names vertex 40000 of 3 on line 11"},
    // "0x3" is 0 and then 3 for the loader: no vertices, and a face naming them.
    {"count_in_hex.x", "a face names vertex 0 of 0 on line 4"},
    // "1e1" and "1.0e1" are 1 and then a coordinate for the loader: the rest shifts into the faces.
    {"count_with_exponent.x", "a face names vertex 40000 of 1 on line 4"},
    {"count_with_decimals.x", "a face names vertex 40000 of 1 on line 4"},
    // A frame that names a frame around it: the engine's mesh walks the hierarchy for ever.
    {"frame_within_itself.x", "frame 'Part' lies within itself on line 4"},
    // Each frame hung twice under the one before it: 2^40 walks through the hierarchy.
    {"repeated_frames.x", "frame 'L40' stands twice in the frame hierarchy"},
    // Skin weights in a mesh that no face uses: the loader reads an empty list.
    {"skin_weights_without_faces.x", "a skin weight names vertex 0, which no face uses"},
    {"binary_name_past_the_end.x", "the file ends within a token"},
    // The loader allocates for the count before it reads.
    {"vertex_count_past_the_end.x",
     "the count of a mesh's vertices (400000000) is larger than the rest of the file"},
    {"texture_coordinates_past_the_vertices.x", "there are 400000 texture coordinates for 3 vertices"},
    {"missing_material.x", "a face names material 40000 of 1"},
};

/** Runs the bare engine's loader on a file in a process of its own: "status 0" when it returned. */
std::string probe(const std::string& file)
{
    const std::string program = TestEnv::engineMeshProbe();
    const pid_t child = fork();
    if (child == 0)
    {
        std::freopen("/dev/null", "w", stderr);
        std::freopen("/dev/null", "w", stdout);
        setenv("ASAN_OPTIONS", "symbolize=0:detect_leaks=0", 1);
        setenv("UBSAN_OPTIONS", "symbolize=0", 1);
        execl(program.c_str(), program.c_str(), file.c_str(), (char*)nullptr);
        _exit(127);
    }
    int status = 0;
    if (child < 0 || waitpid(child, &status, 0) != child)
        return "no probe run";
    if (WIFEXITED(status))
        return "status " + std::to_string(WEXITSTATUS(status));
    return "signal " + std::to_string(WTERMSIG(status));
}

/** A grid of rows x columns quads as exporters write it: as quads, or as two triangles each,
 *  with `materials` materials taken in turn by each `run` faces (one material when 1). */
std::string grid(int rows, int columns, bool quads, int materials = 1, int run = 1)
{
    std::string s = "xof 0303txt 0032\nFrame Body {\n Mesh {\n" + std::to_string((rows + 1) * (columns + 1)) + ";\n";
    char line[96];
    for (int i = 0; i <= rows; i++)
        for (int j = 0; j <= columns; j++)
        {
            std::snprintf(line, sizeof line, "  %d.%d;%d.0;%d.%d;%s\n", j / 10, j % 10, (i * j) % 3, i / 10, i % 10,
                          i == rows && j == columns ? ";" : ",");
            s += line;
        }
    std::vector<std::string> faces;
    for (int i = 0; i < rows; i++)
        for (int j = 0; j < columns; j++)
        {
            const int a = i * (columns + 1) + j, b = a + 1, d = a + columns + 1, e = d + 1;
            if (quads)
                faces.push_back("4;" + std::to_string(a) + "," + std::to_string(b) + "," + std::to_string(e) + "," +
                                std::to_string(d) + ";");
            else
            {
                faces.push_back("3;" + std::to_string(a) + "," + std::to_string(b) + "," + std::to_string(e) + ";");
                faces.push_back("3;" + std::to_string(a) + "," + std::to_string(e) + "," + std::to_string(d) + ";");
            }
        }
    s += std::to_string(faces.size()) + ";\n";
    for (size_t f = 0; f < faces.size(); f++)
        s += faces[f] + (f + 1 < faces.size() ? ",\n" : ";\n");
    if (materials > 1)
    {
        s += " MeshMaterialList {\n" + std::to_string(materials) + ";\n" + std::to_string(faces.size()) + ";\n";
        for (size_t f = 0; f < faces.size(); f++)
            s += std::to_string(f / size_t(run) % size_t(materials)) + (f + 1 < faces.size() ? ",\n" : ";\n");
        for (int m = 0; m < materials; m++)
            s += "Material M" + std::to_string(m) + " {\n0.8;0.1;0.1;1.0;;\n20.0;\n1.0;1.0;1.0;;\n0.0;0.0;0.0;;\n}\n";
        s += " }\n";
    }
    return s + " }\n}\n";
}

/** The real-style models, with what the engine makes of them. */
const struct
{
    const char* file;
    irr::u32 buffers;
    irr::u32 vertices;
    irr::u32 joints;
} MODELS[] = {
    // Body (two materials over six quads, normals, texture coordinates) and a wheel.
    {"frame_hierarchy.x", 3, 18, 3},
    {"binary.x", 1, 8, 2},
    {"animation_set.x", 1, 6, 4},
    {"vertex_colours.x", 1, 4, 1},
};
} // namespace

TEST(XCheck, EveryLoaderFaultFileIsRefusedWithItsFault)
{
    const std::vector<std::string> files = faultFiles();
    ASSERT_FALSE(files.empty());
    for (const std::string& file : files)
    {
        SCOPED_TRACE(file);
        const auto fault = FAULTS.find(file);
        ASSERT_NE(fault, FAULTS.end()) << "a fault file without its row";
        std::string error;
        EXPECT_FALSE(checkX(TestEnv::readFile(faultsDir() + "/" + file), error));
        EXPECT_TRUE(contains(error, fault->second)) << error;
    }
    EXPECT_EQ(files.size(), FAULTS.size()) << "a row without its file";
}

TEST(XCheck, TheEnginesLoaderStillCrashesOrStallsOnEachFaultFile)
{
    // The probe ends a loader that stalls by its processor time. A file the bare engine reads
    // without fault is no evidence for the check: the engine or the file changed.
    ASSERT_EQ("status 0", probe(TestEnv::fixturesDir() + "/models/x/frame_hierarchy.x"));
    for (const std::string& file : faultFiles())
    {
        SCOPED_TRACE(file);
        EXPECT_NE("status 0", probe(faultsDir() + "/" + file));
    }
}

TEST_F(XCheckTest, RealModelsAreAcceptedAndLoadWhole)
{
    for (const auto& m : MODELS)
    {
        SCOPED_TRACE(m.file);
        const std::string bytes = TestEnv::readFile(TestEnv::fixturesDir() + "/models/x/" + m.file);
        std::string error;
        EXPECT_TRUE(checkX(bytes, error)) << error;
        const std::string path = write(std::string("models/") + m.file, bytes);
        irr::scene::IAnimatedMesh* mesh = irr_driver->getAnimatedMesh(path);
        ASSERT_NE(mesh, nullptr);
        ASSERT_EQ(mesh->getMeshType(), irr::scene::EAMT_SKINNED);
        irr::u32 vertices = 0;
        for (irr::u32 i = 0; i < mesh->getMesh(0)->getMeshBufferCount(); i++)
            vertices += mesh->getMesh(0)->getMeshBuffer(i)->getVertexCount();
        EXPECT_EQ(mesh->getMesh(0)->getMeshBufferCount(), m.buffers);
        EXPECT_EQ(vertices, m.vertices);
        EXPECT_EQ(static_cast<irr::scene::ISkinnedMesh*>(mesh)->getJointCount(), m.joints);
        irr_driver->removeMeshFromCache(mesh);
    }
}

TEST_F(XCheckTest, AnimationsOfRealModelsReachTheEngine)
{
    const std::string bytes = TestEnv::readFile(TestEnv::fixturesDir() + "/models/x/animation_set.x");
    irr::scene::IAnimatedMesh* mesh = irr_driver->getAnimatedMesh(write("models/animation_set.x", bytes));
    ASSERT_NE(mesh, nullptr);
    auto* skinned = static_cast<irr::scene::ISkinnedMesh*>(mesh);
    // Keys up to frame 20, and the flag's bone moves its three vertices.
    EXPECT_EQ(mesh->getFrameCount(), 20u);
    const irr::s32 flag = skinned->getJointNumber("Bone_Flag");
    ASSERT_GE(flag, 0);
    EXPECT_EQ(skinned->getAllJoints()[flag]->Weights.size(), 3u);
    EXPECT_EQ(skinned->getAllJoints()[flag]->RotationKeys.size(), 3u);
    irr_driver->removeMeshFromCache(mesh);
}

TEST(XCheck, FilesAreReadAsTheEnginesLoaderReadsThem)
{
    using MeshFormatFixture::x;
    const std::string header = "xof 0302txt 0032\n";
    const std::string triangle = "Mesh {\n3;\n0;0;0;,\n1;0;0;,\n0;1;0;;\n1;\n3;0,1,2;;\n}\n";
    // Many quads: the loader copies its whole index array for each.
    std::string quads = header + "Mesh {\n4;\n0;0;0;,1;0;0;,1;1;0;,0;1;0;;\n40000;\n";
    for (int i = 0; i < 40000; i++)
        quads += i + 1 < 40000 ? "4;0,1,2,3;,\n" : "4;0,1,2,3;;\n}\n";
    std::string kart_quads = header + "Mesh {\n4;\n0;0;0;,1;0;0;,1;1;0;,0;1;0;;\n4000;\n";
    for (int i = 0; i < 4000; i++)
        kart_quads += i + 1 < 4000 ? "4;0,1,2,3;,\n" : "4;0,1,2,3;;\n}\n";
    std::string huge_face = header + "Mesh {\n3;\n0;0;0;,1;0;0;,0;1;0;;\n1;\n21848;";
    for (int i = 0; i < 21848; i++)
        huge_face += i + 1 < 21848 ? "0," : "0;;\n}\n";
    // A binary mesh of three vertices whose list of nine coordinates holds two.
    std::string binary_floats = "xof 0303bin 0032";
    {
        using MeshFormatFixture::putU16;
        using MeshFormatFixture::putU32;
        putU16(binary_floats, 1); // the name "Mesh"
        putU32(binary_floats, 4);
        binary_floats += "Mesh";
        putU16(binary_floats, 0x0a); // {
        putU16(binary_floats, 6);    // a list of one whole number: 3 vertices
        putU32(binary_floats, 1);
        putU32(binary_floats, 3);
        putU16(binary_floats, 7); // a list of nine floats, of which two follow
        putU32(binary_floats, 9);
        putU32(binary_floats, 0);
        putU32(binary_floats, 0);
    }
    // Frames of one mesh each: the engine looks every name up among the joints before and then
    // looks for each joint's parent among all the others.
    std::string frames = header;
    for (int i = 0; i < 20000; i++)
        frames += "Frame F" + std::to_string(i) + " {\n" + triangle + "}\n";
    // Frames without names: no name is looked up, but the engine's mesh still looks for each
    // joint's parent among all the joints (40,000 of them take it about 5 s).
    std::string unnamed_frames = header;
    for (int i = 0; i < 40000; i++)
        unnamed_frames += "Frame {\n}\n";
    std::string deep = header;
    for (int i = 0; i < 200; i++)
        deep += "Frame {\n";
    deep.append(200, '}');
    // A quad's four vertices: an index that wrapped past 2^32 would name one of them.
    const std::string quad_mesh = header + "Mesh {\n4;\n0;0;0;,1;0;0;,1;1;0;,0;1;0;;\n1;\n";
    std::string deep_chain = header + "Frame F0 {\n}\n";
    for (int i = 1; i < 200; i++)
        deep_chain += "Frame F" + std::to_string(i) + " {\n Frame F" + std::to_string(i - 1) + " {\n }\n}\n";

    const struct
    {
        const char* label;
        std::string bytes;
        const char* fault; // nullptr: accepted
    } cases[] = {
        {"words after the header are skipped", "xof 0302txt 0032 Frame Root {\n" + triangle, nullptr},
        {"a header without a line end is all header",
         "xof 0302txt 0032 Mesh { 3; 0;0;0;, 1;0;0;, 0;1;0;; 1; 3;0,1,5;; }", nullptr},
        {"a template ends at its first closing brace", header + "template T {\n<0>\n{ }\n" + triangle + "}\n",
         nullptr},
        {"the rest of a number is the next number", x("3;0x3,1;;"), "a face names vertex 3 of 3"},
        // The engine's conversion stops at the largest whole number instead of wrapping past it.
        {"ten digits: 2^32", x("3;0,1,4294967296;;"), "a face names vertex 4294967295 of 3"},
        {"ten digits: 2^32 + 3", quad_mesh + "3;0,1,4294967299;;\n}\n", "a face names vertex 4294967295 of 4"},
        {"ten digits: the largest whole number", quad_mesh + "3;0,4294967295,2;;\n}\n",
         "a face names vertex 4294967295 of 4"},
        {"leading zeros before a small number", quad_mesh + "3;0,0000000001,0000000000003;;\n}\n", nullptr},
        {"fewer texture coordinates than vertices",
         x("3;0,1,2;;", "  MeshTextureCoords {\n 2;\n 0;0;, 1;0;;\n }\n"), nullptr},
        {"a compact material list",
         x("3;0,1,2;;", "  MeshMaterialList {\n 1; 1; 0;;\n Material { 1;1;1;1;; 0; 0;0;0;; 0;0;0;; }\n }\n"),
         nullptr},
        {"a minus where a whole number stands", x("3;0,-1,2;;"),
         "'-' stands where the engine's loader reads a whole number"},
        {"a number running into the end of the file", header + "Mesh {\n3", "the file ends within a mesh"},
        {"a slash at the end of the file", header + "/", "the file ends within a token"},
        {"a string without its end",
         x("3;0,1,2;;", "  MeshMaterialList { 1; 1; 0;; Material { 1;1;1;1;; 0; 0;0;0;; 0;0;0;; "
                        "TextureFilename { \"a.png"),
         "the file ends within a texture file name"},
        {"a face with more corners than the loader counts", huge_face, "a face has more corners (21848)"},
        {"frames nested too deeply", deep, "nested too deeply"},
        {"a chain of frames hung under each other", deep_chain, "too deep"},
        {"a second parent", header + "Frame A {\n Frame B {\n }\n Frame C {\n  Frame B {\n  }\n }\n}\n",
         "frame 'B' stands twice"},
        {"frames named by skin weights and animations get their parent later",
         x("3;0,1,2;;",
           "  SkinWeights {\n \"Bone\";\n 1;\n 0;\n 1.0;\n 1,0,0,0,0,1,0,0,0,0,1,0,0,0,0,1;;\n }\n") +
             "Frame Holder {\n Frame Bone {\n }\n}\n",
         nullptr},
        {"a skin weight on a vertex no face uses",
         header +
             "Mesh {\n4;\n0;0;0;,1;0;0;,0;1;0;,5;5;5;;\n1;\n3;0,1,2;;\nSkinWeights {\n\"B\";\n1;\n3;\n1.0;\n"
             "1,0,0,0,0,1,0,0,0,0,1,0,0,0,0,1;;\n}\n}\n",
         "vertex 3, which no face uses"},
        {"vertex declarations shorter than the vertices",
         x("3;0,1,2;;", "  DeclData {\n 1;\n 2;0;3;0;;\n 1;\n 0;\n }\n"),
         "the vertex data is shorter than its vertices"},
        {"vertex declarations for every vertex",
         x("3;0,1,2;;",
           "  DeclData {\n 1;\n 2;0;3;0;;\n 9;\n 0,0,1065353216,0,0,1065353216,0,0,1065353216;\n }\n"),
         nullptr},
        {"the loader's stall over many polygons", quads, "would take too long"},
        {"a kart's worth of quads", kart_quads, nullptr},
        {"the loader's stall over many frames", frames, "would take too long"},
        {"the engine's parent search over 40,000 unnamed frames", unnamed_frames, "would take too long"},
        // A model of as many vertices in one frame costs that search nothing.
        {"40,000 vertices in one frame", grid(199, 199, false), nullptr},
        {"a compressed file", "xof 0302tzip0032" + std::string(20, 'a'), "compressed .x file ('tzip')"},
        {"binary: an unknown token", "xof 0302bin 0032" + std::string(20, '\0'), "stops reading here"},
        {"binary: a float past the end", binary_floats, "the file ends within a mesh"},
        {"a float size of neither 32 nor 64 bits", "xof 0302txt 0016\n" + triangle, "float size"},
    };
    for (const auto& c : cases)
    {
        SCOPED_TRACE(c.label);
        std::string error;
        const bool accepted = checkX(c.bytes, error);
        if (!c.fault)
            EXPECT_TRUE(accepted) << error;
        else
        {
            EXPECT_FALSE(accepted);
            EXPECT_TRUE(contains(error, c.fault)) << error;
        }
    }
}

TEST_F(XCheckTest, AcceptedFilesLoadWithWhatTheCheckSaw)
{
    // Where the check and the loader could read one file two ways, the engine's mesh shows which.
    const struct
    {
        const char* label;
        std::string bytes;
        irr::u32 vertices;
    } cases[] = {
        {"words after the header",
         "xof 0302txt 0032 Frame Root {\nMesh {\n3;\n0;0;0;,\n1;0;0;,\n0;1;0;;\n1;\n3;0,1,2;;\n}\n", 3},
        {"a mesh after a template's inner braces",
         "xof 0302txt 0032\ntemplate T {\n<0>\n{ }\nMesh "
         "{\n3;\n0;0;0;,\n1;0;0;,\n0;1;0;;\n1;\n3;0,1,2;;\n}\n}\n",
         3},
        {"fewer texture coordinates than vertices",
         MeshFormatFixture::x("3;0,1,2;;", "  MeshTextureCoords {\n 2;\n 0;0;, 1;0;;\n }\n"), 3},
    };
    for (const auto& c : cases)
    {
        SCOPED_TRACE(c.label);
        std::string error;
        ASSERT_TRUE(checkX(c.bytes, error)) << error;
        irr::scene::IAnimatedMesh* mesh = irr_driver->getAnimatedMesh(write("models/case.x", c.bytes));
        ASSERT_NE(mesh, nullptr);
        irr::u32 vertices = 0;
        for (irr::u32 i = 0; i < mesh->getMesh(0)->getMeshBufferCount(); i++)
            vertices += mesh->getMesh(0)->getMeshBuffer(i)->getVertexCount();
        EXPECT_EQ(vertices, c.vertices);
        irr_driver->removeMeshFromCache(mesh);
    }
}

TEST_F(XCheckTest, ModelsOfTensOfThousandsOfTrianglesAreAccepted)
{
    // Exporters write such grids every day; the engine loads each in a fraction of a second.
    // Loading the quads here would take long only for the sanitizer's bookkeeping of the loader's
    // many allocations: those are checked, the triangles loaded as well.
    const struct
    {
        const char* label;
        std::string bytes;
        bool load;
        irr::u32 buffers;
        irr::u32 triangles;
    } cases[] = {
        {"20,000 triangles as quads", grid(100, 100, true), false, 1, 20000},
        {"20,000 triangles as quads of two materials in turn", grid(100, 100, true, 2), false, 2, 20000},
        {"20,000 triangles of two materials in halves", grid(100, 100, false, 2, 10000), true, 2, 20000},
        {"12,800 triangles of two materials in turn", grid(80, 80, false, 2), true, 2, 12800},
    };
    for (const auto& c : cases)
    {
        SCOPED_TRACE(c.label);
        std::string error;
        ASSERT_TRUE(checkX(c.bytes, error)) << error;
        if (!c.load)
            continue;
        irr::scene::IAnimatedMesh* mesh = irr_driver->getAnimatedMesh(write("models/grid.x", c.bytes));
        ASSERT_NE(mesh, nullptr);
        irr::u32 indices = 0;
        for (irr::u32 i = 0; i < mesh->getMesh(0)->getMeshBufferCount(); i++)
            indices += mesh->getMesh(0)->getMeshBuffer(i)->getIndexCount();
        EXPECT_EQ(mesh->getMesh(0)->getMeshBufferCount(), c.buffers);
        EXPECT_EQ(indices, 3 * c.triangles);
        irr_driver->removeMeshFromCache(mesh);
    }
}
