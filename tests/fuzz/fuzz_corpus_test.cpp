// Replays every saved fuzz input through its entry point, so that a crash found once stays fixed.
#include "addons/addons_manager.hpp"
#include "config/qvr_config.hpp"
#include "config/user_config.hpp"
#include "fuzz/fuzz_target.hpp"
#include "graphics/irr_driver.hpp"
#include "graphics/material_manager.hpp"
#include "io/file_manager.hpp"
#include "karts/kart_properties_manager.hpp"
#include "progression/grand_prix_manager.hpp"
#include "progression/unlock_manager.hpp"
#include "tracks/track_manager.hpp"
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
/** The global managers a fuzz target makes when the process has none. */
struct Globals
{
    IrrDriver* driver;
    FileManager* files;
    UserConfig* settings;
    QVRConfig* config;
    MaterialManager* materials;
    TrackManager* tracks;
    KartPropertiesManager* karts;
    GrandPrixManager* grand_prix;
    UnlockManager* unlocks;
    AddonsManager* addons;

    static Globals current()
    {
        return {irr_driver,    file_manager,            user_config,        qvr_config,     material_manager,
                track_manager, kart_properties_manager, grand_prix_manager, unlock_manager, addons_manager};
    }
    void install() const
    {
        irr_driver = driver;
        file_manager = files;
        user_config = settings;
        qvr_config = config;
        material_manager = materials;
        track_manager = tracks;
        kart_properties_manager = karts;
        grand_prix_manager = grand_prix;
        unlock_manager = unlocks;
        addons_manager = addons;
    }
};

/** What the targets made for themselves, kept from one replay test to the next. The targets'
 *  own statics keep pointing into these (a settings path, an add-ons list on the file manager),
 *  so they are never deleted; they stay here, reachable, until the process ends. */
Globals& madeByTheTargets()
{
    static Globals made{};
    return made;
}

/** The targets do their set-up once per process and leave the managers they made in the
 *  globals for their next input. The other tests of the process start and end with their own
 *  managers: one that finds a target's manager in a global replaces it without deleting it
 *  (which leaves it unreachable) or deletes it under the target. So the targets' managers are
 *  put in for the replay and taken out again after it, and the globals go back to what the
 *  process had before. */
class FuzzCorpus : public ::testing::Test
{
protected:
    void SetUp() override
    {
        m_outside = Globals::current();
        const Globals& made = madeByTheTargets();
        Globals replay = m_outside;
        takeOver(&replay.driver, made.driver);
        takeOver(&replay.files, made.files);
        takeOver(&replay.settings, made.settings);
        takeOver(&replay.config, made.config);
        takeOver(&replay.materials, made.materials);
        takeOver(&replay.tracks, made.tracks);
        takeOver(&replay.karts, made.karts);
        takeOver(&replay.grand_prix, made.grand_prix);
        takeOver(&replay.unlocks, made.unlocks);
        takeOver(&replay.addons, made.addons);
        replay.install();
    }
    void TearDown() override
    {
        const Globals after = Globals::current();
        Globals& made = madeByTheTargets();
        keepNew(&made.driver, after.driver, m_outside.driver);
        keepNew(&made.files, after.files, m_outside.files);
        keepNew(&made.settings, after.settings, m_outside.settings);
        keepNew(&made.config, after.config, m_outside.config);
        keepNew(&made.materials, after.materials, m_outside.materials);
        keepNew(&made.tracks, after.tracks, m_outside.tracks);
        keepNew(&made.karts, after.karts, m_outside.karts);
        keepNew(&made.grand_prix, after.grand_prix, m_outside.grand_prix);
        keepNew(&made.unlocks, after.unlocks, m_outside.unlocks);
        keepNew(&made.addons, after.addons, m_outside.addons);
        m_outside.install();
    }

private:
    template <typename T>
    static void takeOver(T** global, T* made)
    {
        if (made)
            *global = made;
    }
    /** A manager in a global after the replay that was not there before it is the targets'. */
    template <typename T>
    static void keepNew(T** kept, T* after, T* before)
    {
        if (after && after != before)
            *kept = after;
    }

    Globals m_outside{};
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
