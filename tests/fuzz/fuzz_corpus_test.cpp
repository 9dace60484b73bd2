// Replays every saved fuzz input through its entry point, so that a crash found once stays fixed.
#include "fuzz/fuzz_target.hpp"
#include "fuzz/fuzz_target_managers.hpp"
#include "utils/log.hpp"
#include "support/test_env.hpp"

#include <gtest/gtest.h>

#include <algorithm>
#include <exception>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <string>
#include <utility>
#include <vector>

namespace fs = std::filesystem;

namespace
{
/** Replays with the managers the targets made for themselves (see FuzzTargetManagers). */
class FuzzCorpus : public FuzzTargetManagers::Fixture
{
};
} // namespace

TEST_F(FuzzCorpus, EveryTargetHasACorpus)
{
    for (const auto& [name, entry] : FuzzTargets::registry())
    {
        const fs::path dir = fs::path(TestEnv::fuzzCorpusDir()) / name;
        ASSERT_TRUE(fs::is_directory(dir)) << "no corpus folder for fuzz target " << name;
        EXPECT_FALSE(fs::is_empty(dir)) << "empty corpus for fuzz target " << name;
    }
}

namespace
{
std::vector<uint8_t> readBytes(const fs::path& path)
{
    std::ifstream in(path, std::ios::binary);
    return std::vector<uint8_t>((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
}

/** Every saved input of every target, in a fixed order. */
std::vector<std::pair<std::string, fs::path>> corpusFiles()
{
    std::vector<std::pair<std::string, fs::path>> out;
    for (const auto& [name, entry] : FuzzTargets::registry())
    {
        const fs::path dir = fs::path(TestEnv::fuzzCorpusDir()) / name;
        if (!fs::is_directory(dir))
            continue;
        std::vector<fs::path> files;
        for (const auto& file : fs::directory_iterator(dir))
            if (file.is_regular_file())
                files.push_back(file.path());
        std::sort(files.begin(), files.end());
        for (const fs::path& f : files)
            out.emplace_back(name, f);
    }
    return out;
}

/** Runs one input. libFuzzer ends a run at the first exception that leaves the target, so an
 *  exception here is a failure that names the target, the input and the exception, and the
 *  replay goes on with the next input. */
void replay(const std::string& name, const std::vector<uint8_t>& bytes, const std::string& what)
{
    const FuzzTargets::EntryFunction entry = FuzzTargets::registry().at(name);
    const int level = Log::m_min_log_level;
    try
    {
        EXPECT_EQ(0, entry(bytes.data(), bytes.size())) << what;
    }
    catch (const std::exception& e)
    {
        ADD_FAILURE() << "fuzz target " << name << " ended " << what << " by an uncaught exception: " << e.what();
    }
    catch (...)
    {
        ADD_FAILURE() << "fuzz target " << name << " ended " << what << " by an uncaught exception";
    }
    Log::m_min_log_level = level;
}
} // namespace

TEST_F(FuzzCorpus, ReplaysWithoutCrashing)
{
    for (const auto& [name, path] : corpusFiles())
    {
        const int level = Log::m_min_log_level;
        replay(name, readBytes(path), path.string());
        // The replay shares its process with every other test: a target that silences the
        // log must put the level back.
        EXPECT_EQ(level, Log::m_min_log_level) << "fuzz target " << name << " left the log level changed";
    }
}

TEST_F(FuzzCorpus, InputsCutShortEndWithoutAnException)
{
    // The saved inputs are mostly whole files; a fuzzer's first mutations cut them short.
    for (const auto& [name, path] : corpusFiles())
    {
        const std::vector<uint8_t> bytes = readBytes(path);
        for (const size_t cut : {bytes.size() / 2, bytes.size() > 0 ? bytes.size() - 1 : 0})
        {
            if (cut >= bytes.size())
                continue;
            replay(name, std::vector<uint8_t>(bytes.begin(), bytes.begin() + (long)cut),
                   path.string() + " cut to " + std::to_string(cut) + " bytes");
        }
    }
}
