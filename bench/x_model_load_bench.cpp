// Benchmark of loading a kart-sized text .x model through the game (its check, then the engine's
// loader) against the bare engine loading the same file, and of the check alone.
#include "bench_game.hpp"
#include "graphics/irr_driver.hpp"
#include "graphics/x_check.hpp"

#include <benchmark/benchmark.h>

#include <cmath>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>

namespace fs = std::filesystem;

namespace
{
/** A kart body as exporters write it: a frame with its matrix around a mesh of a grid of
 *  `rows` × `columns` quads bent into a tube (normals, texture coordinates, two materials), and four
 *  wheel frames of 48 triangles each. */
std::string kartModel(int rows, int columns)
{
    std::ostringstream s;
    // Fixed notation with six decimals keeps exponents out of the numbers, so a tiny cosine is
    // written as 0.000000.
    s.setf(std::ios::fixed);
    s.precision(6);
    const char* matrix = "1.000000,0.000000,0.000000,0.000000,0.000000,1.000000,0.000000,0.000000,"
                         "0.000000,0.000000,1.000000,0.000000,0.000000,0.000000,0.000000,1.000000;;";
    s << "xof 0303txt 0032\nFrame Kart {\n FrameTransformMatrix {\n  " << matrix << "\n }\n";
    const auto grid = [&](const char* name, int r, int c, float radius)
    {
        // One more column of vertices than of quads: the first and last columns share their
        // positions at the seam but have texture coordinates 0 and 1. The body has 41 * 61 = 2,501
        // vertices.
        const int vertices = (r + 1) * (c + 1);
        s << " Frame " << name << " {\n  FrameTransformMatrix {\n   " << matrix << "\n  }\n  Mesh {\n   "
          << vertices << ";\n";
        for (int i = 0; i <= r; i++)
            for (int j = 0; j <= c; j++)
            {
                // The angle makes a full turn as j goes from 0 to c, while the row number gives a
                // height from 0 to 1 whatever the radius.
                const float a = 6.2831853f * float(j) / float(c);
                // Every list here ends its last item with ";;" and the earlier ones with a
                // separating comma, hence the test for the last row and column.
                s << "   " << radius * std::cos(a) << ";" << float(i) / float(r) << ";"
                  << radius * std::sin(a) << (i == r && j == c ? ";;\n" : ";,\n");
            }
        s << "   " << r * c << ";\n";
        for (int i = 0; i < r; i++)
            for (int j = 0; j < c; j++)
            {
                // Vertices are numbered row by row with a stride of c + 1. With c = 60, the quad
                // at i = 1, j = 2 starts at v = 63 and has the corners 63, 64, 125 and 124.
                const int v = i * (c + 1) + j;
                s << "   4;" << v << "," << v + 1 << "," << v + c + 2 << "," << v + c + 1
                  << (i == r - 1 && j == c - 1 ? ";;\n" : ";,\n");
            }
        s << "   MeshNormals {\n    " << vertices << ";\n";
        for (int i = 0; i <= r; i++)
            for (int j = 0; j <= c; j++)
            {
                // The normal uses the vertex's angle without the radius, so it has unit length.
                // Its y is zero because the tube's wall runs along y.
                const float a = 6.2831853f * float(j) / float(c);
                s << "    " << std::cos(a) << ";0.000000;" << std::sin(a)
                  << (i == r && j == c ? ";;\n" : ";,\n");
            }
        // The normals have their own face list. It repeats the mesh's indices because there is
        // exactly one normal for each vertex, in the same order.
        s << "    " << r * c << ";\n";
        for (int i = 0; i < r; i++)
            for (int j = 0; j < c; j++)
            {
                const int v = i * (c + 1) + j;
                s << "    4;" << v << "," << v + 1 << "," << v + c + 2 << "," << v + c + 1
                  << (i == r - 1 && j == c - 1 ? ";;\n" : ";,\n");
            }
        s << "   }\n   MeshTextureCoords {\n    " << vertices << ";\n";
        for (int i = 0; i <= r; i++)
            for (int j = 0; j <= c; j++)
                s << "    " << float(j) / float(c) << ";" << float(i) / float(r)
                  << (i == r && j == c ? ";;\n" : ";,\n");
        s << "   }\n   MeshMaterialList {\n    2;\n    " << r * c << ";\n";
        // The first half of the faces takes material 0 and the rest material 1. A wheel has 24
        // quads, so faces 0 to 11 use the first and 12 to 23 the second.
        for (int f = 0; f < r * c; f++)
            s << "    " << (f < r * c / 2 ? 0 : 1) << (f + 1 == r * c ? ";;\n" : ",\n");
        // Both materials are written inside each mesh's own list, and their number and order must
        // match the "2;" and the indices above.
        s << "    Material Paint {\n     0.800000;0.100000;0.100000;1.000000;;\n     20.000000;\n"
             "     1.000000;1.000000;1.000000;;\n     0.000000;0.000000;0.000000;;\n    }\n"
             "    Material Trim {\n     0.100000;0.100000;0.100000;1.000000;;\n     5.000000;\n"
             "     0.200000;0.200000;0.200000;;\n     0.000000;0.000000;0.000000;;\n    }\n   }\n  }\n }\n";
    };
    grid("Body", rows, columns, 1.0f);
    // A wheel of 2 by 12 quads gives 24 quads, or 48 triangles, on 39 vertices.
    for (const char* wheel : {"Wheel_FL", "Wheel_FR", "Wheel_RL", "Wheel_RR"})
        grid(wheel, 2, 12, 0.3f);
    // Closes the outer Kart frame opened before the first grid, which makes the body and the
    // wheels its children.
    s << "}\n";
    return s.str();
}

/** The model written once into a temporary file, and the managers that load it. */
struct Model
{
    Model()
    {
        BenchGame::setUpManagers();
        bytes = kartModel(40, 60); // 2,400 quads and 2,501 vertices in the body
        path = (fs::temp_directory_path() / "quavaro_bench_kart.x").string();
        // The temporary stream is destroyed at the end of this statement, so the file is flushed
        // and closed before anything loads it.
        std::ofstream(path, std::ios::binary) << bytes;
    }
    ~Model()
    {
        // The error code overload keeps a failed removal from throwing out of the destructor.
        std::error_code ec;
        fs::remove(path, ec);
    }
    std::string bytes;
    std::string path;
};

// Built on the first call and shared by all benchmarks here. Each of them calls it before its
// loop, so generating and writing the model is not timed.
Model& model()
{
    static Model m;
    return m;
}

// Counts the mesh of frame 0 over all its buffers; a null mesh reports zeros. The counters are
// assigned, not added, so the last iteration's values remain.
void countMesh(benchmark::State& state, irr::scene::IAnimatedMesh* mesh)
{
    irr::u32 vertices = 0, buffers = 0;
    if (mesh)
    {
        buffers = mesh->getMesh(0)->getMeshBufferCount();
        for (irr::u32 i = 0; i < buffers; i++)
            vertices += mesh->getMesh(0)->getMeshBuffer(i)->getVertexCount();
    }
    state.counters["vertices"] = vertices;
    state.counters["buffers"] = buffers;
    state.counters["bytes"] = double(model().bytes.size());
}

/** The game's load: the file read, checked and handed to the engine's loader. */
void BM_XModelLoad_Game(benchmark::State& state)
{
    // Comes before any use of `irr_driver`, because the model's constructor sets up the managers.
    Model& m = model();
    irr::scene::IAnimatedMesh* mesh = nullptr;
    for (auto _ : state)
    {
        mesh = irr_driver->getAnimatedMesh(m.path);
        benchmark::DoNotOptimize(mesh);
        state.PauseTiming();
        countMesh(state, mesh);
        // Without the removal, later iterations would measure a cache hit instead of a load. After
        // it, `mesh` is only compared with null and no longer dereferenced.
        if (mesh)
            irr_driver->removeMeshFromCache(mesh);
        state.ResumeTiming();
    }
    if (!mesh)
        state.SkipWithError("the game refused the model");
}
BENCHMARK(BM_XModelLoad_Game)->Unit(benchmark::kMillisecond);

/** The bare engine loading the same file. */
void BM_XModelLoad_Engine(benchmark::State& state)
{
    Model& m = model();
    irr::scene::ISceneManager* scene = irr_driver->getSceneManager();
    irr::scene::IAnimatedMesh* mesh = nullptr;
    for (auto _ : state)
    {
        // The scene manager also caches by file name, so the mesh is removed below, with the timer
        // paused, to make the next iteration read the file again.
        mesh = scene->getMesh(m.path.c_str());
        benchmark::DoNotOptimize(mesh);
        state.PauseTiming();
        countMesh(state, mesh);
        if (mesh)
            scene->getMeshCache()->removeMesh(mesh);
        state.ResumeTiming();
    }
    if (!mesh)
        state.SkipWithError("the engine did not load the model");
}
BENCHMARK(BM_XModelLoad_Engine)->Unit(benchmark::kMillisecond);

/** The check alone, on the bytes in memory. */
void BM_XModelLoad_CheckOnly(benchmark::State& state)
{
    Model& m = model();
    std::string error;
    // The result is only kept from being optimised away. A refusal shows through the text left in
    // `error`, which is tested after the loop.
    for (auto _ : state)
        benchmark::DoNotOptimize(checkXStructure(m.bytes.data(), m.bytes.size(), error));
    if (!error.empty())
        state.SkipWithError(error.c_str());
    state.counters["bytes"] = double(m.bytes.size());
}
BENCHMARK(BM_XModelLoad_CheckOnly)->Unit(benchmark::kMillisecond);
} // namespace
