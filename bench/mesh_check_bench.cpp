// Benchmark of the checks a model passes before the engine's loader: a kart-sized model of each
// checked format loaded through IrrDriver::getAnimatedMesh (check, then the engine's loader), the
// engine's own getMesh on the same bytes, and the check alone.
#include "bench_game.hpp"
#include "graphics/irr_driver.hpp"
#include "graphics/mesh_formats.hpp"
#include "io/file_manager.hpp"

#include "graphics/mesh_format_fixture.hpp"

#include <benchmark/benchmark.h>

#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <string>
#include <vector>

namespace fs = std::filesystem;
using namespace MeshFormatFixture;

namespace
{
/** A grid of SIDE x SIDE quads: 1,681 vertices and 3,200 triangles, about a shipped kart's size. */
const int SIDE = 40;
const int VERTICES = (SIDE + 1) * (SIDE + 1);
const int TRIANGLES = 2 * SIDE * SIDE;

struct Corner
{
    float x, y, z;
};

Corner vertex(int i)
{
    return {float(i % (SIDE + 1)), float((i * 7) % 5) * 0.1f, float(i / (SIDE + 1))};
}

/** The three corners of triangle t. */
void triangle(int t, int c[3])
{
    const int quad = t / 2, row = quad / SIDE, col = quad % SIDE;
    const int a = row * (SIDE + 1) + col, b = a + 1, d = a + SIDE + 1, e = d + 1;
    if (t % 2 == 0)
        c[0] = a, c[1] = b, c[2] = e;
    else
        c[0] = a, c[1] = e, c[2] = d;
}

std::string plyText()
{
    std::string s = "ply\nformat ascii 1.0\nelement vertex " + std::to_string(VERTICES) +
                    "\nproperty float x\nproperty float y\nproperty float z\nelement face " +
                    std::to_string(TRIANGLES) + "\nproperty list uchar int vertex_indices\nend_header\n";
    char line[96];
    for (int i = 0; i < VERTICES; i++)
    {
        const Corner v = vertex(i);
        std::snprintf(line, sizeof line, "%g %g %g\n", v.x, v.y, v.z);
        s += line;
    }
    for (int t = 0; t < TRIANGLES; t++)
    {
        int c[3];
        triangle(t, c);
        std::snprintf(line, sizeof line, "3 %d %d %d\n", c[0], c[1], c[2]);
        s += line;
    }
    return s;
}

std::string plyBinaryGrid()
{
    std::string s = "ply\nformat binary_little_endian 1.0\nelement vertex " + std::to_string(VERTICES) +
                    "\nproperty float x\nproperty float y\nproperty float z\nelement face " +
                    std::to_string(TRIANGLES) + "\nproperty list uchar int vertex_indices\nend_header\n";
    for (int i = 0; i < VERTICES; i++)
    {
        const Corner v = vertex(i);
        putF32(s, v.x);
        putF32(s, v.y);
        putF32(s, v.z);
    }
    for (int t = 0; t < TRIANGLES; t++)
    {
        int c[3];
        triangle(t, c);
        putU8(s, 3);
        for (int k = 0; k < 3; k++)
            putU32(s, uint32_t(c[k]));
    }
    return s;
}

std::string objGrid()
{
    std::string s = "# a grid\no grid\n";
    char line[96];
    for (int i = 0; i < VERTICES; i++)
    {
        const Corner v = vertex(i);
        std::snprintf(line, sizeof line, "v %g %g %g\n", v.x, v.y, v.z);
        s += line;
    }
    s += "vt 0 0\nvn 0 1 0\n";
    for (int t = 0; t < TRIANGLES; t++)
    {
        int c[3];
        triangle(t, c);
        std::snprintf(line, sizeof line, "f %d/1/1 %d/1/1 %d/1/1\n", c[0] + 1, c[1] + 1, c[2] + 1);
        s += line;
    }
    return s;
}

std::string tdsGrid()
{
    std::string v, f;
    putU16(v, VERTICES);
    for (int i = 0; i < VERTICES; i++)
    {
        const Corner c = vertex(i);
        putF32(v, c.x);
        putF32(v, c.y);
        putF32(v, c.z);
    }
    putU16(f, TRIANGLES);
    for (int t = 0; t < TRIANGLES; t++)
    {
        int c[3];
        triangle(t, c);
        for (int k = 0; k < 3; k++)
            putU16(f, unsigned(c[k]));
        putU16(f, 0);
    }
    return file3ds(chunk3ds(0x4110, v) + chunk3ds(0x4120, f));
}

std::string ms3dGrid()
{
    std::string s = "MS3D000000";
    putU32(s, 4);
    putU16(s, VERTICES);
    for (int i = 0; i < VERTICES; i++)
    {
        const Corner c = vertex(i);
        putU8(s, 0);
        putF32(s, c.x);
        putF32(s, c.y);
        putF32(s, c.z);
        putU8(s, 0xff);
        putU8(s, 1);
    }
    putU16(s, TRIANGLES);
    for (int t = 0; t < TRIANGLES; t++)
    {
        int c[3];
        triangle(t, c);
        putU16(s, 0);
        for (int k = 0; k < 3; k++)
            putU16(s, unsigned(c[k]));
        for (int k = 0; k < 9; k++)
            putF32(s, k % 3 == 1 ? 1.f : 0.f);
        for (int k = 0; k < 6; k++)
            putF32(s, 0);
        putU8(s, 1);
        putU8(s, 0);
    }
    putU16(s, 1);
    putU8(s, 0);
    name(s, "grid", 32);
    putU16(s, TRIANGLES);
    for (int t = 0; t < TRIANGLES; t++)
        putU16(s, unsigned(t));
    putU8(s, 0xff);
    putU16(s, 0);
    putF32(s, 25);
    putF32(s, 0);
    putU32(s, 1);
    putU16(s, 0);
    return s;
}

std::string md2Grid()
{
    std::string s = "IDP2";
    const uint32_t frame_size = 40 + 4 * VERTICES;
    const uint32_t texcoords_at = 68, triangles_at = texcoords_at + 4, frames_at = triangles_at + 12 * TRIANGLES;
    for (uint32_t v : {8u, 8u, 8u, frame_size, 0u, uint32_t(VERTICES), 1u, uint32_t(TRIANGLES), 0u, 1u, 68u,
                       texcoords_at, triangles_at, frames_at, frames_at + frame_size, frames_at + frame_size})
        putU32(s, v);
    putU16(s, 0);
    putU16(s, 0);
    for (int t = 0; t < TRIANGLES; t++)
    {
        int c[3];
        triangle(t, c);
        for (int k = 0; k < 3; k++)
            putU16(s, unsigned(c[k]));
        for (int k = 0; k < 3; k++)
            putU16(s, 0);
    }
    for (float f : {0.2f, 0.2f, 0.2f, 0.f, 0.f, 0.f})
        putF32(s, f);
    name(s, "stand01", 16);
    for (int i = 0; i < VERTICES; i++)
    {
        const Corner c = vertex(i);
        putU8(s, unsigned(c.x));
        putU8(s, unsigned(c.y * 10));
        putU8(s, unsigned(c.z));
        putU8(s, 0);
    }
    return s;
}

// ---- the largest models each check lets through for the loader's work ----

/** Groups of one face each: the engine's .obj loader searches its list of materials, one longer
 *  for each group, at every group's face. */
std::string objGroups(int groups)
{
    std::string s = "v 0 0 0\nv 1 0 0\nv 0 1 0\n";
    for (int i = 0; i < groups; i++)
        s += "g g" + std::to_string(i) + "\nf 1 2 3\n";
    return s;
}

/** Nodes of one triangle each: the engine's .b3d loader copies every vertex before each mesh, and
 *  its mesh looks for each node's parent among all nodes. */
std::string b3dNodes(int nodes)
{
    std::string vrts;
    putU32(vrts, 0);
    putU32(vrts, 0);
    putU32(vrts, 0);
    for (float f : {0.f, 0.f, 0.f, 1.f, 0.f, 0.f, 0.f, 1.f, 0.f})
        putF32(vrts, f);
    std::string tris;
    putU32(tris, uint32_t(-1));
    for (uint32_t i : {0u, 1u, 2u})
        putU32(tris, i);
    const auto chunk = [](const char* tag, const std::string& body)
    {
        std::string c(tag, 4);
        putU32(c, uint32_t(body.size()));
        return c + body;
    };
    std::string mesh;
    putU32(mesh, uint32_t(-1));
    mesh = chunk("MESH", mesh + chunk("VRTS", vrts) + chunk("TRIS", tris));
    std::string node = std::string("n", 2);
    for (float f : {0.f, 0.f, 0.f, 1.f, 1.f, 1.f, 1.f, 0.f, 0.f, 0.f})
        putF32(node, f);
    node = chunk("NODE", node + mesh);
    std::string body;
    putU32(body, 1);
    for (int i = 0; i < nodes; i++)
        body += node;
    return chunk("BB3D", body);
}

/** Named frames of one mesh each: the engine's .x loader looks each name up among the frames
 *  before, and its mesh looks for each frame's parent among all frames. */
std::string xFrames(int frames)
{
    std::string s = "xof 0303txt 0032\n";
    for (int i = 0; i < frames; i++)
        s += "Frame F" + std::to_string(i) + " {\n Mesh {\n  3;\n  0;0;0;,\n  1;0;0;,\n  0;1;0;;\n  1;\n  3;0,1,2;;\n }\n}\n";
    return s;
}

/** A text .ply grid of side x side quads as two triangles each, with normals and texture
 *  coordinates: 20,000 triangles at side 100. */
std::string plyTextGrid(int side)
{
    const int vertices = (side + 1) * (side + 1);
    std::string s = "ply\nformat ascii 1.0\nelement vertex " + std::to_string(vertices) +
                    "\nproperty float x\nproperty float y\nproperty float z\nproperty float nx\nproperty float ny\n"
                    "property float nz\nproperty float u\nproperty float v\nelement face " +
                    std::to_string(2 * side * side) + "\nproperty list uchar int vertex_indices\nend_header\n";
    char line[160];
    for (int i = 0; i <= side; i++)
        for (int j = 0; j <= side; j++)
        {
            std::snprintf(line, sizeof line, "%f %f %f 0.000000 1.000000 0.000000 %f %f\n", j * 0.1, (i * j % 7) * 0.01,
                          i * 0.1, double(j) / side, double(i) / side);
            s += line;
        }
    for (int i = 0; i < side; i++)
        for (int j = 0; j < side; j++)
        {
            const int a = i * (side + 1) + j, b = a + 1, d = a + side + 1, e = d + 1;
            std::snprintf(line, sizeof line, "3 %d %d %d\n3 %d %d %d\n", a, b, e, a, e, d);
            s += line;
        }
    return s;
}

/** A text .x grid of side x side quads (20,000 triangles at side 100), written as quads or as
 *  triangles of two materials in turn. */
std::string xTextGrid(int side, bool quads)
{
    std::string s = "xof 0303txt 0032\nFrame Body {\n Mesh {\n" + std::to_string((side + 1) * (side + 1)) + ";\n";
    char line[160];
    for (int i = 0; i <= side; i++)
        for (int j = 0; j <= side; j++)
        {
            std::snprintf(line, sizeof line, "%f;%f;%f;%s\n", j * 0.1, (i * j % 7) * 0.01, i * 0.1,
                          i == side && j == side ? ";" : ",");
            s += line;
        }
    const int faces = quads ? side * side : 2 * side * side;
    s += std::to_string(faces) + ";\n";
    int f = 0;
    for (int i = 0; i < side; i++)
        for (int j = 0; j < side; j++)
        {
            const int a = i * (side + 1) + j, b = a + 1, d = a + side + 1, e = d + 1;
            if (quads)
                std::snprintf(line, sizeof line, "4;%d,%d,%d,%d;%s\n", a, b, e, d, ++f == faces ? ";" : ",");
            else
            {
                std::snprintf(line, sizeof line, "3;%d,%d,%d;,\n", a, b, e);
                s += line;
                std::snprintf(line, sizeof line, "3;%d,%d,%d;%s\n", a, e, d, (f += 2) == faces ? ";" : ",");
            }
            s += line;
        }
    if (!quads)
    {
        s += "MeshMaterialList {\n2;\n" + std::to_string(faces) + ";\n";
        for (int k = 0; k < faces; k++)
            s += std::to_string(k % 2) + (k + 1 == faces ? ";\n" : ",\n");
        s += "Material A {\n0.8;0.1;0.1;1.0;;\n20.0;\n1.0;1.0;1.0;;\n0.0;0.0;0.0;;\n}\n"
             "Material B {\n0.1;0.1;0.8;1.0;;\n20.0;\n1.0;1.0;1.0;;\n0.0;0.0;0.0;;\n}\n}\n";
    }
    return s + " }\n}\n";
}

/** The model of the largest count that the check of its format accepts: the check refuses from
 *  some count on (the loader's work grows with the square of it) and accepts every smaller one. */
std::string largestAccepted(const std::string& extension, std::string (*make)(int), int& count)
{
    const MeshCheck check = checkedMeshFormat(extension);
    const auto accepted = [&](int n)
    {
        const std::string bytes = make(n);
        std::string error;
        return check(reinterpret_cast<const unsigned char*>(bytes.data()), bytes.size(), error);
    };
    int low = 1, high = 1;
    while (accepted(high))
    {
        low = high;
        high *= 2;
    }
    while (high - low > 1)
    {
        const int middle = low + (high - low) / 2;
        (accepted(middle) ? low : high) = middle;
    }
    count = low;
    return make(low);
}

std::string shippedKart()
{
    BenchGame::setUpManagers();
    std::ifstream in(file_manager->getDataDir() + "karts/bruno/bruno.b3d", std::ios::binary);
    return std::string(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
}

double seconds(std::chrono::steady_clock::duration d)
{
    return std::chrono::duration<double>(d).count();
}

/** Loads the model through the game's driver (its check first) and, on the same bytes, with the
 *  engine alone and with the check alone. The time counted is the game's load; the counters give
 *  the engine's own load and the check's time beside it. */
void loadModel(benchmark::State& state, const std::string& extension, const std::string& bytes)
{
    BenchGame::setUpManagers();
    char pattern[] = "/tmp/quavaro-mesh-check-bench-XXXXXX";
    const char* dir = mkdtemp(pattern);
    if (!dir || bytes.empty())
    {
        state.SkipWithError("no model");
        return;
    }
    const std::string path = std::string(dir) + "/model." + extension;
    std::ofstream(path, std::ios::binary) << bytes;
    irr::scene::ISceneManager* scene = irr_driver->getSceneManager();
    const MeshCheck check = checkedMeshFormat(extension);
    double game = 0, engine = 0, checking = 0;
    unsigned vertices = 0;
    for (auto _ : state)
    {
        auto start = std::chrono::steady_clock::now();
        irr::scene::IAnimatedMesh* mesh = irr_driver->getAnimatedMesh(path);
        game += seconds(std::chrono::steady_clock::now() - start);
        if (!mesh)
        {
            state.SkipWithError("the game refused the model");
            break;
        }
        state.PauseTiming();
        vertices = 0;
        for (irr::u32 i = 0; i < mesh->getMesh(0)->getMeshBufferCount(); i++)
            vertices += mesh->getMesh(0)->getMeshBuffer(i)->getVertexCount();
        irr_driver->removeMeshFromCache(mesh);

        // The engine's loader alone on the same bytes, read from memory as the game hands them.
        irr::c8* copy = new irr::c8[bytes.size()];
        std::copy(bytes.begin(), bytes.end(), copy);
        start = std::chrono::steady_clock::now();
        irr::io::IReadFile* file = scene->getFileSystem()->createMemoryReadFile(copy, irr::s32(bytes.size()),
                                                                                ("bare." + extension).c_str(), true);
        irr::scene::IAnimatedMesh* bare = scene->getMesh(file);
        engine += seconds(std::chrono::steady_clock::now() - start);
        file->drop();
        if (bare)
            scene->getMeshCache()->removeMesh(bare);

        std::string error;
        start = std::chrono::steady_clock::now();
        const bool ok = check(reinterpret_cast<const unsigned char*>(bytes.data()), bytes.size(), error);
        checking += seconds(std::chrono::steady_clock::now() - start);
        benchmark::DoNotOptimize(ok);
        state.ResumeTiming();
    }
    const double n = double(state.iterations());
    state.counters["vertices"] = vertices;
    state.counters["game_ms"] = 1000.0 * game / n;
    state.counters["engine_ms"] = 1000.0 * engine / n;
    state.counters["check_ms"] = 1000.0 * checking / n;
    state.counters["game_to_engine"] = engine > 0 ? game / engine : 0;
    std::error_code ec;
    fs::remove_all(dir, ec);
}

void BM_MeshCheck_KartB3D(benchmark::State& state)
{
    loadModel(state, "b3d", shippedKart());
}
void BM_MeshCheck_PlyText(benchmark::State& state)
{
    loadModel(state, "ply", plyText());
}
void BM_MeshCheck_PlyBinary(benchmark::State& state)
{
    loadModel(state, "ply", plyBinaryGrid());
}
void BM_MeshCheck_Obj(benchmark::State& state)
{
    loadModel(state, "obj", objGrid());
}
void BM_MeshCheck_3ds(benchmark::State& state)
{
    loadModel(state, "3ds", tdsGrid());
}
void BM_MeshCheck_Ms3d(benchmark::State& state)
{
    loadModel(state, "ms3d", ms3dGrid());
}
void BM_MeshCheck_Md2(benchmark::State& state)
{
    loadModel(state, "md2", md2Grid());
}

/** The largest model of many groups, nodes or frames each check lets through: its load shows
 *  the most of the engine's time a model can take. */
void loadLargestAccepted(benchmark::State& state, const std::string& extension, std::string (*make)(int))
{
    int count = 0;
    const std::string bytes = largestAccepted(extension, make, count);
    loadModel(state, extension, bytes);
    state.counters["count"] = count;
}
void BM_MeshCheck_PlyText20k(benchmark::State& state)
{
    loadModel(state, "ply", plyTextGrid(100));
}
void BM_MeshCheck_XQuads20k(benchmark::State& state)
{
    loadModel(state, "x", xTextGrid(100, true));
}
void BM_MeshCheck_XTwoMaterials20k(benchmark::State& state)
{
    loadModel(state, "x", xTextGrid(100, false));
}
void BM_MeshCheck_ObjGroupsAtBound(benchmark::State& state)
{
    loadLargestAccepted(state, "obj", objGroups);
}
void BM_MeshCheck_B3DNodesAtBound(benchmark::State& state)
{
    loadLargestAccepted(state, "b3d", b3dNodes);
}
void BM_MeshCheck_XFramesAtBound(benchmark::State& state)
{
    loadLargestAccepted(state, "x", xFrames);
}
} // namespace

BENCHMARK(BM_MeshCheck_KartB3D)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_MeshCheck_PlyText)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_MeshCheck_PlyBinary)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_MeshCheck_Obj)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_MeshCheck_3ds)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_MeshCheck_Ms3d)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_MeshCheck_Md2)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_MeshCheck_PlyText20k)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_MeshCheck_XQuads20k)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_MeshCheck_XTwoMaterials20k)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_MeshCheck_ObjGroupsAtBound)->Unit(benchmark::kMillisecond)->Iterations(2);
BENCHMARK(BM_MeshCheck_B3DNodesAtBound)->Unit(benchmark::kMillisecond)->Iterations(2);
BENCHMARK(BM_MeshCheck_XFramesAtBound)->Unit(benchmark::kMillisecond)->Iterations(2);
