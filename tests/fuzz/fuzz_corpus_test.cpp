// Replays every saved fuzz input through its entry point, so that a crash found once stays fixed.
#include "fuzz/fuzz_target.hpp"
#include "utils/log.hpp"

#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <iterator>
#include <vector>

namespace fs = std::filesystem;

TEST(FuzzCorpus, EveryTargetHasACorpus)
{
    for (const auto& [name, entry] : FuzzTargets::registry())
    {
        const fs::path dir = fs::path(QUAVARO_FUZZ_CORPUS) / name;
        ASSERT_TRUE(fs::is_directory(dir)) << "no corpus folder for fuzz target " << name;
        EXPECT_FALSE(fs::is_empty(dir)) << "empty corpus for fuzz target " << name;
    }
}

TEST(FuzzCorpus, ReplaysWithoutCrashing)
{
    for (const auto& [name, entry] : FuzzTargets::registry())
    {
        const fs::path dir = fs::path(QUAVARO_FUZZ_CORPUS) / name;
        if (!fs::is_directory(dir))
            continue;
        for (const auto& file : fs::directory_iterator(dir))
        {
            if (!file.is_regular_file())
                continue;
            SCOPED_TRACE(file.path().string());
            std::ifstream in(file.path(), std::ios::binary);
            std::vector<uint8_t> bytes((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
            const int level = Log::m_min_log_level;
            EXPECT_EQ(0, entry(bytes.data(), bytes.size()));
            // The replay shares its process with every other test: a target that silences the
            // log must put the level back.
            EXPECT_EQ(level, Log::m_min_log_level) << "fuzz target " << name << " left the log level changed";
        }
    }
}
