// Benchmark of loading every kart at start-up (loadAllKarts) over 30 kart folders on the null
// device: the time per kart, and how much of it reading the kart files and loading the meshes take.
#include "bench_game.hpp"
#include "config/qvr_config.hpp"
#include "graphics/irr_driver.hpp"
#include "graphics/material_manager.hpp"
#include "io/file_manager.hpp"
#include "io/xml_node.hpp"
#include "karts/kart_model.hpp"
#include "karts/kart_properties.hpp"
#include "karts/kart_properties_manager.hpp"

#include <benchmark/benchmark.h>

#include <algorithm>
#include <chrono>
#include <cstdlib>
#include <filesystem>
#include <string>
#include <vector>

namespace fs = std::filesystem;

namespace
{
const int KART_COUNT = 30;

/** 30 kart folders made from the shipped karts (each copied under new names until there are 30)
 *  in a temporary folder, and the managers that load them. */
struct Karts
{
    Karts()
    {
        BenchGame::setUpGameConstants();
        char pattern[] = "/tmp/quavaro-kart-bench-XXXXXX";
        if (const char* made = mkdtemp(pattern))
            dir = std::string(made) + "/";
        std::vector<fs::path> shipped;
        std::error_code ec;
        for (const fs::directory_entry& entry :
             fs::directory_iterator(file_manager->getDataDir() + "karts", ec))
        {
            if (fs::exists(entry.path() / "kart.xml"))
                shipped.push_back(entry.path());
        }
        std::sort(shipped.begin(), shipped.end());
        for (int i = 0; i < KART_COUNT && !shipped.empty() && !dir.empty(); i++)
        {
            const fs::path& from = shipped[i % shipped.size()];
            const std::string name = from.filename().string() + "_" + std::to_string(i);
            fs::copy(from, dir + name, fs::copy_options::recursive, ec);
            folders.push_back(dir + name + "/");
        }
        kart_properties_manager = new KartPropertiesManager();
    }
    ~Karts()
    {
        std::error_code ec;
        if (!dir.empty())
            fs::remove_all(dir, ec);
    }
    std::string dir;
    std::vector<std::string> folders;
};

Karts& karts()
{
    static Karts k;
    return k;
}

double seconds(std::chrono::steady_clock::duration d)
{
    return std::chrono::duration<double>(d).count();
}

/** Reads each kart file and its values over the defaults, as loading a kart does first. */
void readKartFiles(const std::vector<std::string>& folders)
{
    for (const std::string& folder : folders)
    {
        XMLNode root(folder + "kart.xml");
        KartProperties kp;
        kp.copyFrom(qvr_config->getDefaultKartProperties());
        kp.getAllData(&root);
        benchmark::DoNotOptimize(kp.getMass());
    }
}

/** Loads the main and wheel meshes each kart file names (with their textures); returns the meshes
 *  so that they can be released outside the measurement. */
std::vector<irr::scene::IMesh*> loadMeshes(const std::vector<std::string>& folders)
{
    std::vector<irr::scene::IMesh*> meshes;
    for (const std::string& folder : folders)
    {
        XMLNode root(folder + "kart.xml");
        std::vector<std::string> files(1);
        root.get("model-file", &files[0]);
        if (const XMLNode* wheels = root.getNode("wheels"))
        {
            for (unsigned int i = 0; i < wheels->getNumNodes(); i++)
            {
                std::string model;
                if (wheels->getNode(i)->get("model", &model))
                    files.push_back(model);
            }
        }
        file_manager->pushTextureSearchPath(folder);
        for (const std::string& file : files)
        {
            if (irr::scene::IMesh* mesh = irr_driver->getAnimatedMesh(folder + file))
            {
                mesh->grab();
                irr_driver->grabAllTextures(mesh);
                meshes.push_back(mesh);
            }
        }
        file_manager->popTextureSearchPath();
    }
    return meshes;
}

void releaseMeshes(const std::vector<irr::scene::IMesh*>& meshes)
{
    for (irr::scene::IMesh* mesh : meshes)
    {
        irr_driver->dropAllTextures(mesh);
        const bool last = mesh->getReferenceCount() == 2;
        mesh->drop();
        if (last)
            irr_driver->removeMeshFromCache(mesh);
    }
}

void BM_KartLoad_LoadAllKarts(benchmark::State& state)
{
    Karts& k = karts();
    if ((int)k.folders.size() != KART_COUNT)
    {
        state.SkipWithError("no shipped karts to copy");
        return;
    }
    double all = 0, xml = 0, mesh = 0;
    unsigned int loaded = 0;
    for (auto _ : state)
    {
        kart_properties_manager->unloadAllKarts();
        KartPropertiesManager::addKartSearchDir(k.dir);
        auto start = std::chrono::steady_clock::now();
        kart_properties_manager->loadAllKarts(false);
        all += seconds(std::chrono::steady_clock::now() - start);
        loaded = kart_properties_manager->getNumberOfKarts();
        kart_properties_manager->unloadAllKarts();

        // The same work in its two main parts, measured apart.
        state.PauseTiming();
        start = std::chrono::steady_clock::now();
        readKartFiles(k.folders);
        xml += seconds(std::chrono::steady_clock::now() - start);
        start = std::chrono::steady_clock::now();
        const std::vector<irr::scene::IMesh*> meshes = loadMeshes(k.folders);
        mesh += seconds(std::chrono::steady_clock::now() - start);
        releaseMeshes(meshes);
        state.ResumeTiming();
    }
    const double n = double(state.iterations());
    state.counters["karts"] = loaded;
    state.counters["ms_per_kart"] = 1000.0 * all / n / KART_COUNT;
    state.counters["xml_share"] = xml / all;
    state.counters["mesh_share"] = mesh / all;
    if (loaded != KART_COUNT)
        state.SkipWithError("not every kart loaded");
}
BENCHMARK(BM_KartLoad_LoadAllKarts)->Unit(benchmark::kMillisecond)->MinTime(2.0);
} // namespace
