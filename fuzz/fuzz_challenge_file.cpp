// Fuzz target: arbitrary bytes as a ".challenge" file over the shipped tracks, karts and grand
// prix; a challenge that is accepted must hold only numbers a race can use and references that
// resolve.
#include "fuzz/fuzz_game_folder.hpp"
#include "fuzz/fuzz_target.hpp"

#include "config/qvr_config.hpp"
#include "graphics/material_manager.hpp"
#include "io/file_manager.hpp"
#include "karts/kart_properties_manager.hpp"
#include "progression/challenge_data.hpp"
#include "progression/grand_prix_manager.hpp"
#include "progression/unlock_manager.hpp"
#include "tracks/track_manager.hpp"

#include <cstdio>
#include <cstdlib>
#include <exception>
#include <filesystem>
#include <string>

namespace
{
/** The managers a challenge is read against, made once from the shipped data and put in the
 *  global pointers only while an input runs (the test binary runs other tests in this process). */
struct Managers
{
    QVRConfig* config = nullptr;
    MaterialManager* materials = nullptr;
    TrackManager* tracks = nullptr;
    KartPropertiesManager* karts = nullptr;
    GrandPrixManager* grand_prix = nullptr;
    // Path of the one challenge file that each input overwrites and ChallengeData then reads.
    std::string file;
};

// Built on the first call and kept for the rest of the process, so later inputs don't load the
// tracks and karts again.
const Managers& managers()
{
    static const Managers made = []
    {
        Managers m;
        // This comes first because folder() runs setUp(), which creates file_manager if it doesn't
        // exist yet; the loads below take their paths from it.
        m.file = FuzzGameFolder::folder("fuzz_challenge_file", "challenges") + "fuzzed.challenge";
        const FuzzTargets::QuietLog quiet(Log::LL_FATAL);
        QVRConfig* const previous_config = qvr_config;
        MaterialManager* const previous_materials = material_manager;
        m.config = new QVRConfig();
        m.config->load(file_manager->getDataFile("qvr_config.xml"));
        // Set before the managers below are constructed, so that code reading the global finds the
        // shipped configuration.
        qvr_config = m.config;
        m.materials = new MaterialManager();
        material_manager = m.materials;
        namespace fs = std::filesystem;
        m.tracks = new TrackManager();
        m.karts = new KartPropertiesManager();
        m.karts->unloadAllKarts();
        std::error_code ec;
        // With the error code passed, a folder that can't be opened gives an empty loop instead of
        // an exception.
        for (const auto& dir : fs::directory_iterator(file_manager->getDataDir() + "tracks", ec))
            if (dir.is_directory())
                m.tracks->loadTrack(dir.path().string() + "/");
        for (const auto& dir : fs::directory_iterator(file_manager->getDataDir() + "karts", ec))
            if (dir.is_directory())
                m.karts->loadKart(dir.path().string());
        m.grand_prix = new GrandPrixManager();
        // Both globals go back before the lambda returns, so UseManagers later saves the process's
        // own qvr_config and not the one made here.
        qvr_config = previous_config;
        material_manager = previous_materials;
        return m;
    }();
    return made;
}

/** Puts the target's managers into the global pointers for one input. */
class UseManagers
{
public:
    // The initialisers save the old pointers before the body overwrites them; the destructor
    // depends on that order.
    explicit UseManagers(const Managers& m)
        : m_config(qvr_config), m_tracks(track_manager), m_karts(kart_properties_manager),
          m_grand_prix(grand_prix_manager)
    {
        qvr_config = m.config;
        track_manager = m.tracks;
        kart_properties_manager = m.karts;
        grand_prix_manager = m.grand_prix;
    }
    ~UseManagers()
    {
        qvr_config = m_config;
        track_manager = m_tracks;
        kart_properties_manager = m_karts;
        grand_prix_manager = m_grand_prix;
    }
    // A copy would restore the saved pointers a second time, possibly while another input is using
    // the managers.
    UseManagers(const UseManagers&) = delete;
    UseManagers& operator=(const UseManagers&) = delete;

private:
    QVRConfig* m_config;
    TrackManager* m_tracks;
    KartPropertiesManager* m_karts;
    GrandPrixManager* m_grand_prix;
};

// Aborting, rather than throwing, keeps the target's own catch block from swallowing a failed
// check as a refused challenge.
[[noreturn]] void fail(const char* what, const ChallengeData& c)
{
    std::fprintf(stderr, "fuzz_challenge_file: %s (challenge '%s')\n", what, c.getId().c_str());
    std::abort();
}
} // namespace

QUAVARO_FUZZ_TARGET(challenge_file)
{
    const Managers& m = managers();
    // Declared before the challenge, so it is destroyed after it: the globals stay in place for
    // the challenge's whole life and are restored on early return or exception too.
    const UseManagers use(m);
    const FuzzTargets::QuietLog quiet(Log::LL_FATAL);
    FuzzGameFolder::writeBytes(m.file, data, size);
    try
    {
        ChallengeData c(m.file);
        if (!UnlockManager::isSupportedVersion(c))
            return 0;
        if (c.getMajorMode() == ChallengeData::MAJOR_SINGLE_RACE && !track_manager->getTrack(c.getTrackId()))
            fail("a single race on an unknown track was accepted", c);
        // With a track named, 1 to 99 laps pass, while 0 and 100 fail; -1 passes only in
        // follow-the-leader mode. Without a track the count isn't checked.
        if (!c.getTrackId().empty() && (c.getNumLaps() < 1 || c.getNumLaps() > 99) &&
            !(c.getMinorMode() == RaceManager::MINOR_MODE_FOLLOW_LEADER && c.getNumLaps() == -1))
            fail("a lap count no race can use was accepted", c);
        for (const RaceManager::Difficulty d :
             {RaceManager::DIFFICULTY_EASY, RaceManager::DIFFICULTY_MEDIUM, RaceManager::DIFFICULTY_HARD})
        {
            const int karts = c.getNumKarts(d);
            if (karts < 1 || karts > qvr_config->m_max_karts)
                fail("a kart count no race can hold was accepted", c);
            // The limit is this difficulty's own kart count: with 4 karts, position 4 passes and 5
            // fails. -1 means no position is required.
            if (c.getPosition(d) < -1 || c.getPosition(d) > karts)
                fail("a position behind the last kart was accepted", c);
            if (c.getTime(d) < -1.0f || c.getTime(d) > 86400.0f || c.getEnergy(d) < -1 || c.getEnergy(d) > 1000)
                fail("a time or energy out of range was accepted", c);
            // Position -1 with time 90 passes, as does position 2 with time -1; both at -1 fails.
            if (c.getPosition(d) < 0 && c.getTime(d) < 0.0f)
                fail("neither a position nor a time was required", c);
        }
        // The returned texts are dropped; building them from accepted data is the test.
        for (const ChallengeData::UnlockableFeature& feature : c.getFeatures())
            feature.getUnlockedMessage();
        c.getChallengeDescription();
        c.check();
    }
    catch (const std::exception&)
    {
        // A refused challenge is the expected outcome for most inputs.
    }
    return 0;
}
