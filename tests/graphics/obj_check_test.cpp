// Tests of checkOBJFaces: faces the engine's ".obj" loader would read out of bounds are refused.
#include "graphics/irr_driver.hpp"
#include "graphics/obj_check.hpp"

#include "graphics_test_env.hpp"

#include <gtest/gtest.h>

#include <filesystem>
#include <string>
#include <vector>

using GraphicsTest::contains;
using testing::internal::CaptureStdout;
using testing::internal::GetCapturedStdout;

namespace
{
const std::string TRIANGLE = "v 0 0 0\nv 1 0 0\nv 0 1 0\n";

class ObjLibraryTest : public GraphicsTest::NullDeviceTest
{
};

/** A grid of side x side quads as two triangles each, in `groups` groups (rows shared out) whose
 *  materials alternate between two. */
std::string grid(int side, int groups)
{
    std::string s = "mtllib grid.mtl\n";
    for (int i = 0; i <= side; i++)
        for (int j = 0; j <= side; j++)
            s += "v " + std::to_string(j) + " " + std::to_string((i * j) % 3) + " " + std::to_string(i) + "\n";
    for (int i = 0; i < side; i++)
    {
        if (i % (side / groups) == 0)
            s += "g part" + std::to_string(i) + "\nusemtl " + (i / (side / groups) % 2 ? "red" : "blue") + "\n";
        for (int j = 0; j < side; j++)
        {
            const int a = i * (side + 1) + j + 1, b = a + 1, d = a + side + 1, e = d + 1;
            s += "f " + std::to_string(a) + " " + std::to_string(b) + " " + std::to_string(e) + "\nf " +
                 std::to_string(a) + " " + std::to_string(e) + " " + std::to_string(d) + "\n";
        }
    }
    return s;
}
} // namespace

TEST(ObjCheck, AcceptsFacesThatNameEntriesReadBefore)
{
    const std::string cases[] = {
        "",
        "# nothing but a comment\n",
        TRIANGLE + "f 1 2 3\n",
        TRIANGLE + "f 1 2 3",          // no final line end
        TRIANGLE + "  f\t1 2 3  \r\n", // blanks and a carriage return
        TRIANGLE + "f -3 -2 -1\n",     // counted back from the last position
        TRIANGLE + "vt 0 0\nvn 0 0 1\nf 1/1/1 2/1 3//1\n",
        TRIANGLE + "vt 0 0\nf 1/-1 2/ 3//\n", // empty texture and normal fields
        TRIANGLE + "v 1 1 0\nf 1 2 3 4\n",    // a quad
        TRIANGLE + "vertexcolor\nf 1 2 3\n",  // no position: "v" is not followed by a blank
        "mtllib quad.mtl\n" + TRIANGLE + "usemtl grass\nf 1 2 3\n", // a material library next to the model
        "mtllib Maps/Quad.MTL\n" + TRIANGLE + "f 1 2 3\n",
        TRIANGLE + "vt 0 0\nf 1/0 2 3\n", // a texture coordinate 0 is none to the engine
    };
    for (const std::string& text : cases)
    {
        SCOPED_TRACE(text);
        std::string error;
        EXPECT_TRUE(checkOBJFaces(text.data(), text.size(), error)) << error;
    }
}

TEST(ObjCheck, RefusesBadFacesNamingTheLine)
{
    using namespace std::string_literals;
    const struct
    {
        std::string text;
        const char* error;
    } cases[] = {
        {TRIANGLE + "f 1 2 4\n", "line 4: corner '4' names position 4 of 3"},
        {TRIANGLE + "f 1 2 -4\n", "line 4: corner '-4' names position -4 of 3"},
        {TRIANGLE + "f 0 1 2\n", "line 4: corner '0' has a bad position number"},
        {"f 1 2 3\n" + TRIANGLE, "line 1: corner '1' names position 1 of 0"},
        {TRIANGLE + "f\n", "line 4: a face with 0 corners"},
        {TRIANGLE + "f 1 2\n", "line 4: a face with 2 corners"},
        {TRIANGLE + "f \0 1 2 3\n"s, "line 4: a face with 0 corners"}, // the engine stops at the zero byte
        {TRIANGLE + "f 1/1 2 3\n", "line 4: corner '1/1' names texture coordinate 1 of 0"},
        {TRIANGLE + "vt 0 0\nf 1//2 2 3\n", "line 5: corner '1//2' names normal 2 of 0"},
        {TRIANGLE + "f 1/2/3/4 2 3\n", "line 4: corner '1/2/3/4' has more than three numbers"},
        {TRIANGLE + "f /1 2 3\n", "line 4: corner '/1' has no position number"},
        {TRIANGLE + "f 1x 2 3\n", "line 4: corner '1x' has a bad position number"},
        {TRIANGLE + "f - 2 3\n", "line 4: corner '-' has a bad position number"},
        // Longer than the engine's word buffer for a number.
        {TRIANGLE + "f 0000000000000000001 2 3\n",
         "line 4: corner '0000000000000000001' has a bad position number"},
        // Lines end at "\r\n" too; the count follows the line ends.
        {"v 0 0 0\r\nv 1 0 0\r\nv 0 1 0\r\n\r\nf 1 2 3\r\nfoo\r\n", "line 6: a face with 0 corners"},
        // The engine reads a face's words past a zero byte in them.
        {TRIANGLE + "f 1 2 3\0 4\n"s, "line 4: corner '4' names position 4 of 3"},
        // After a lone '\r' the engine's step to a group's name takes the next line's first word
        // and skips that line: these vertices are never read.
        {"g\rv 0 0 0\rg\rv 1 0 0\rg\rv 0 1 0\rf 1 2 3\n", "line 7: corner '1' names position 1 of 0"},
        // The engine reads a material library whole: a folder would be read as an endless file.
        {"mtllib\n" + TRIANGLE + "f 1 2 3\n", "line 1: the material library '' is no .mtl file in the model's folder"},
        {"mtllib ../other/x.mtl\n" + TRIANGLE, "line 1: the material library '../other/x.mtl' is no .mtl file in the model's folder"},
        {"mtllib textures\n" + TRIANGLE, "line 1: the material library 'textures' is no .mtl file in the model's folder"},
        // A word that starts with 'f' is a face to the engine.
        {TRIANGLE + "fine 1 2 3\nfog\n", "line 5: a face with 0 corners"},
    };
    for (const auto& c : cases)
    {
        SCOPED_TRACE(c.text);
        std::string error;
        EXPECT_FALSE(checkOBJFaces(c.text.data(), c.text.size(), error));
        EXPECT_EQ(c.error, error);
    }
}

TEST(ObjCheck, MaterialLibrariesAreReadAsTheEnginesLoaderReadsThem)
{
    // The loader reads a library into a buffer without an end mark: a word it copies that runs
    // into the end of the file makes it read past the buffer.
    const std::string ends_within = "the file ends within a word on line 2 (the engine's loader would read past it)";
    const struct
    {
        std::string text;
        const char* error; // nullptr: accepted
        std::vector<std::string> materials;
    } cases[] = {
        {"", nullptr, {}},
        {"# only a comment\n", nullptr, {}},
        {"newmtl red\nKd 1 0 0\nd 0.5\nillum 2\nNs 10\nNi 1\nTf 1 1 1\n", nullptr, {"red"}},
        {"newmtl a\nnewmtl b\nnewmtl a\n", nullptr, {"a", "b", "a"}},
        // Texture maps with options, each taking the words the loader takes for it.
        {"newmtl m\nmap_Kd -bm 0.5 -o 1 2 3 -s 1 tex.png\nmap_bump 0.5 bump.png\nmap_d -clamp on a.png\n", nullptr, {"m"}},
        {"newmtl m\nmap_Kd -o 1 tex.png\n", nullptr, {"m"}},
        // Before its first material the loader reads no colours or maps.
        {"Kd 1", nullptr, {}},
        {"n", "the file ends within a word on line 1 (the engine's loader would read past it)", {}},
        {"newmtl m\nKd 1", ends_within.c_str(), {}},
        {"newmtl m\nKd 1 1", ends_within.c_str(), {}},
        {"newmtl m\nNs", ends_within.c_str(), {}},
        {"newmtl m\nd", ends_within.c_str(), {}},
        {"newmtl m\nillum", ends_within.c_str(), {}},
        {"newmtl m\nmap_Kd", ends_within.c_str(), {}},
        {"newmtl m\nmap_Kd -bm", ends_within.c_str(), {}},
        {"newmtl m\nmap_bump -bm 2", ends_within.c_str(), {}},
        {"newmtl m\nmap_Kd -o 1 2", ends_within.c_str(), {}},
        {"newmtl m\nmap_bu", ends_within.c_str(), {}},
        {"newmtl m\nK", "the file ends within the word 'K' on line 2 (the engine's loader would read past it)", {}},
        {"newmtl m\nN", "the file ends within the word 'N' on line 2 (the engine's loader would read past it)", {}},
        {"newmtl m\nT", "the file ends within the word 'T' on line 2 (the engine's loader would read past it)", {}},
    };
    for (const auto& c : cases)
    {
        SCOPED_TRACE(c.text);
        std::string error;
        std::vector<std::string> materials;
        const bool accepted = checkOBJMaterialLibrary(c.text.data(), c.text.size(), error, &materials);
        if (!c.error)
        {
            EXPECT_TRUE(accepted) << error;
            EXPECT_EQ(materials, c.materials);
        }
        else
        {
            EXPECT_FALSE(accepted);
            EXPECT_EQ(error, c.error);
        }
    }
}

TEST(ObjCheck, EachLibraryLineIsReadToTheWordTheLoaderCopiesLast)
{
    // Each line as the last of a library, within a material: the loader copies its words up to
    // the one it needs last, so a file that ends within that word makes it read past its buffer,
    // while words after it are never read. Before the first material the loader reads none of
    // these lines. (What the loader copies of each line was seen on the engine itself: a word it
    // copies after a lone '\r' is the next line's first, and that line is then skipped.)
    const struct
    {
        const char* line;
        bool last_word_read;
    } lines[] = {
        {"Kd 1", true},
        {"Kd 1 0.5 0", true},
        {"Ks 1", true},
        {"Ka 1", true},
        {"Ke 1", true},
        {"Ke 1 1 1", true},
        {"Tf 1", true},
        {"Tf 1 1 1", true},
        {"Ni", true},
        {"Ni 1.5", true},
        {"Ns", true},
        {"Ns 10", true},
        {"d", true},
        {"d 0.5", true},
        {"illum", true},
        {"illum 2", true},
        {"map_Kd", true},
        {"map_Kd wood.png", true},
        {"map_Ks -clamp on shine.png", true},
        {"map_Ka -blendu on -blendv off ambient.png", true},
        {"map_Kd -cc off -texres 256 -type sphere colour.png", true},
        {"map_Kd -mm 0 1 range.png", true},
        {"map_Kd -o 1 2 3 moved.png", true},
        {"map_Kd -t 1 2 turbulent.png", true},
        // One number of a scale, then the texture's name, which ends the options.
        {"map_Kd -s 1 scaled.png", true},
        {"map_Kd -unknown option.png", true},
        {"map_bump -bm 2 normals.png", true},
        {"bump 3 normals.png", true},
        {"map_d -o 1 opacity.png", true},
        {"map_opacity alpha.png", true},
        {"map_refl sky.png", true},
        // Words the loader never copies.
        {"Kd 1 1 1 more", false},
        {"Ke 1 1 1 1", false},
        {"Tf 1 1 1 more", false},
        {"Ni 1.5 more", false},
        {"Ns 10 more", false},
        {"d 0.5 more", false},
        {"illum 2 more", false},
        {"Kx 1 1 1", false},
        {"Nx 10", false},
        {"Tx 1 1 1", false},
        {"map_Kd wood.png more", false},
        {"map_Kd -s 1 scaled.png more", false},
        {"map_Kd -o 1 2 3 moved.png more", false},
        {"bump 3 normals.png more", false},
    };
    const std::string ends_within = "the file ends within a word on line 2 (the engine's loader would read past it)";
    for (const auto& l : lines)
    {
        SCOPED_TRACE(l.line);
        const std::string cut = std::string("newmtl m\n") + l.line;
        std::string error;
        EXPECT_EQ(!l.last_word_read, checkOBJMaterialLibrary(cut.data(), cut.size(), error)) << error;
        if (l.last_word_read)
            EXPECT_EQ(ends_within, error);
        const std::string whole = cut + "\n";
        EXPECT_TRUE(checkOBJMaterialLibrary(whole.data(), whole.size(), error)) << error;
        const std::string before_any_material = l.line;
        EXPECT_TRUE(checkOBJMaterialLibrary(before_any_material.data(), before_any_material.size(), error)) << error;
    }
}

TEST_F(ObjLibraryTest, TheDriverChecksTheLibraryTheLoaderWillRead)
{
    const std::string model = "mtllib look.mtl\n" + TRIANGLE + "usemtl red\nf 1 2 3\n";
    const std::string path = write("models/tri.obj", model);
    const std::string library = std::filesystem::path(path).parent_path().string() + "/look.mtl";

    // A whole library is read: its colour reaches the vertices.
    write("models/look.mtl", "newmtl red\nKd 1 0 0\n");
    irr::scene::IAnimatedMesh* mesh = irr_driver->getAnimatedMesh(path);
    ASSERT_NE(mesh, nullptr);
    ASSERT_EQ(mesh->getMesh(0)->getMeshBufferCount(), 1u);
    const auto* vertices = static_cast<const irr::video::S3DVertex*>(mesh->getMesh(0)->getMeshBuffer(0)->getVertices());
    EXPECT_EQ(vertices[0].Color.getRed(), 255u);
    EXPECT_EQ(vertices[0].Color.getGreen(), 0u);
    irr_driver->removeMeshFromCache(mesh);

    // A library whose last word runs into its end, and one that is a folder, never reach the
    // loader; the message names the model, the library and its fault.
    const struct
    {
        const char* label;
        const char* library; // nullptr: a folder
        std::string fault;
    } cases[] = {
        {"a colour cut by the end", "newmtl red\nKd 1",
         "line 1: the material library 'look.mtl' is broken: the file ends within a word on line 2"},
        {"one letter", "n", "line 1: the material library 'look.mtl' is broken: the file ends within a word on line 1"},
        {"a folder", nullptr, "line 1: the material library 'look.mtl' is no regular file"},
    };
    for (const auto& c : cases)
    {
        SCOPED_TRACE(c.label);
        std::filesystem::remove_all(library);
        if (c.library)
            write("models/look.mtl", c.library);
        else
            std::filesystem::create_directory(library);
        CaptureStdout();
        EXPECT_EQ(irr_driver->getMesh(path), nullptr);
        const std::string out = GetCapturedStdout();
        EXPECT_TRUE(contains(out, "Mesh <" + path + "> is broken: " + c.fault)) << out;
    }

    // A library the loader does not find is skipped by it: the model loads.
    std::filesystem::remove_all(library);
    mesh = irr_driver->getAnimatedMesh(path);
    ASSERT_NE(mesh, nullptr);
    irr_driver->removeMeshFromCache(mesh);
}

TEST_F(ObjLibraryTest, ModelsThatKeepTheLoaderSearchingItsMaterialsAreRefused)
{
    // Each group makes the loader search its whole list of materials and add one to it.
    std::string groups = TRIANGLE;
    for (int i = 0; i < 15000; i++)
        groups += "g g" + std::to_string(i) + "\nf 1 2 3\n";
    std::string error;
    EXPECT_FALSE(checkOBJFaces(groups.data(), groups.size(), error));
    EXPECT_TRUE(contains(error, "the engine's loader would take too long over this model's")) << error;

    // Many faces in a few groups, their materials from a library, cost the search little.
    write("models/grid.mtl", "newmtl red\nKd 1 0 0\nnewmtl blue\nKd 0 0 1\n");
    const std::string model = grid(100, 50); // 20,000 triangles
    const std::string path = write("models/grid.obj", model);
    const OBJLibraryReader libraries = engineOBJLibraryReader(irr_driver->getSceneManager()->getFileSystem(), path);
    EXPECT_TRUE(checkOBJFaces(model.data(), model.size(), error, &libraries)) << error;
    irr::scene::IAnimatedMesh* mesh = irr_driver->getAnimatedMesh(path);
    ASSERT_NE(mesh, nullptr);
    irr::u32 indices = 0;
    for (irr::u32 i = 0; i < mesh->getMesh(0)->getMeshBufferCount(); i++)
        indices += mesh->getMesh(0)->getMeshBuffer(i)->getIndexCount();
    EXPECT_EQ(mesh->getMesh(0)->getMeshBufferCount(), 50u);
    EXPECT_EQ(indices, 60000u);
    irr_driver->removeMeshFromCache(mesh);
}
