// Tests of checkOBJFaces: faces the engine's ".obj" loader would read out of bounds are refused.
#include "graphics/obj_check.hpp"

#include <gtest/gtest.h>

#include <string>

namespace
{
const std::string TRIANGLE = "v 0 0 0\nv 1 0 0\nv 0 1 0\n";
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
