// The real game with add-on karts whose models would crash or stall the engine's loaders: it refuses each such kart by its model file and races with the others.
#include "support/game_dirs.hpp"
#include "support/game_process.hpp"
#include "support/test_env.hpp"

#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

namespace fs = std::filesystem;

namespace
{
std::string repositoryRoot()
{
    return fs::path(TestEnv::repositoryDataDir()).parent_path().string();
}

/** Writes an add-on kart "fault_<n>" that is a copy of a shipped kart but for its model, which
 *  is `model` (copied into the kart's folder). Returns the model's path in the add-on. */
fs::path writeAddonKart(const fs::path& karts, int n, const fs::path& model)
{
    const fs::path shipped = fs::path(TestEnv::repositoryDataDir()) / "karts" / "bruno";
    const fs::path dir = karts / ("fault_" + std::to_string(n));
    fs::create_directories(dir);
    for (const auto& entry : fs::directory_iterator(shipped))
        if (entry.path().filename() != "bruno.b3d" && entry.path().filename() != "kart.xml")
            fs::copy_file(entry.path(), dir / entry.path().filename());
    fs::copy_file(model, dir / model.filename());
    std::string xml = TestEnv::readFile((shipped / "kart.xml").string());
    const std::string from = "model-file=\"bruno.b3d\"";
    const size_t at = xml.find(from);
    EXPECT_NE(std::string::npos, at) << "the shipped kart names no model";
    if (at != std::string::npos)
        xml.replace(at, from.size(), "model-file=\"" + model.filename().string() + "\"");
    const size_t name = xml.find("name=\"Bruno\"");
    if (name != std::string::npos)
        xml.replace(name, 12, "name=\"Fault " + std::to_string(n) + "\"");
    std::ofstream(dir / "kart.xml", std::ios::binary) << xml;
    return dir / model.filename();
}
} // namespace

// One game process with an add-on kart for every model file known to crash or stall the engine's
// loader of its format (tests/fixtures/models/loader_faults): the game starts, names each of
// those files as it refuses its kart, then races the shipped karts to the end of a lap.
TEST(BrokenAddonKartModels, EachIsRefusedByItsFileAndTheOthersRace)
{
    const TestEnv::GameDirs dirs(repositoryRoot());
    const fs::path karts = dirs.home() / "Quavaro" / "Addons" / "karts";
    std::vector<fs::path> models;
    int n = 0;
    for (const auto& entry : fs::directory_iterator(TestEnv::fixturesDir() + "/models/loader_faults"))
        models.push_back(writeAddonKart(karts, n++, entry.path()));
    ASSERT_FALSE(models.empty());

    TestEnv::GameRunOptions options;
    options.args = TestEnv::testTrackArgs();
    for (const char* arg : {"--no-graphics", "--profile-laps=1", "--track", TestEnv::TEST_TRACK, "--numkarts", "3"})
        options.args.push_back(arg);
    options.cwd = dirs.home().string();
    options.without_display = true;
    options.timeout_seconds = 1050;
    const TestEnv::GameRun run = TestEnv::runGame(options);

    ASSERT_EQ(0, run.exit_code) << run.output;
    for (const fs::path& model : models)
    {
        SCOPED_TRACE(model.string());
        // The driver names the file and what is wrong with it; the kart is given up.
        const std::string kart = "Addons/karts/" + model.parent_path().filename().string() + "/";
        EXPECT_NE(std::string::npos, run.output.find(kart + model.filename().string() + "> is broken: ")) << run.output;
        EXPECT_NE(std::string::npos, run.output.find(kart + "kart.xml' : ")) << run.output;
    }
    // The race was driven to its end by the shipped karts.
    EXPECT_NE(std::string::npos, run.output.find("Number of frames: ")) << run.output;
    const size_t table = run.output.find("Strt End");
    ASSERT_NE(std::string::npos, table) << run.output;
    EXPECT_EQ(std::string::npos, run.output.find("fault_", table)) << "a refused kart raced:\n" << run.output;
}
