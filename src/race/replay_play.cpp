// ReplayPlay: reads a track's ghost replay and lets its ghost karts drive along the race.
#include "race/replay_play.hpp"

#include "config/qvr_config.hpp"
#include "karts/ghost_kart.hpp"
#include "race/race_manager.hpp"
#include "race/record_text.hpp"
#include "race/world.hpp"

#include <algorithm>
#include <cstdio>
#include <stdexcept>

// Turns a replay text file into ghost karts in two stages. readFile first parses the whole text
// into a plain FileData, handing the first line of each kart block to readKartData; only when that
// succeeds does Load change the race's track and laps and build GhostKart objects. A broken file
// therefore leaves the race set-up as it was. After loading, reset and update just pass the call
// on to the ghosts, which this class owns through raw pointers and deletes before a new Load and
// on destruction.
ReplayPlay* ReplayPlay::m_replay_play = nullptr;

namespace
{
// The fallback of 20 also replaces a configured value below 1, so readFile gets a limit of at
// least one kart.
int maxKarts()
{
    return qvr_config && qvr_config->m_max_karts >= 1 ? qvr_config->m_max_karts : 20;
}

// The limit holds for transforms and for events separately. The recorder takes its frame limit
// from the same setting, with a smaller fallback.
int maxRecords()
{
    return qvr_config && qvr_config->m_max_history >= 1 ? qvr_config->m_max_history : 100000;
}

/** The most laps a replay names (follow the leader and battles write 9999). */
constexpr int MAX_LAPS = 99999;
} // namespace

ReplayPlay::~ReplayPlay()
{
    deleteGhostKarts();
}

void ReplayPlay::deleteGhostKarts()
{
    for (GhostKart* kart : m_ghost_karts)
        delete kart;
    // Without the clear, the next Load or the destructor would run the loop over pointers already
    // deleted.
    m_ghost_karts.clear();
}

void ReplayPlay::reset()
{
    for (GhostKart* kart : m_ghost_karts)
        kart->reset();
}

void ReplayPlay::update(float dt)
{
    for (GhostKart* kart : m_ghost_karts)
        kart->update(dt);
}

// The header lines have a fixed order: Version, difficulty, an optional track, Laps; kart blocks
// follow until the file ends. `data` is emptied first and filled on the way, so after a false
// return it may hold half a file and must not be used.
bool ReplayPlay::readFile(FILE* file, int max_karts, int max_records, FileData* data, std::string* error)
{
    using namespace RecordText;
    *data = FileData();
    std::string line;
    if (!readLine(file, &line))
    {
        *error = "could not read the file";
        return false;
    }
    if (!keyInt(line, "Version:", &data->m_version))
    {
        *error = "no Version information found in replay file (bogus replay file)";
        return false;
    }
    // Only a missing version line ends the read; a different number gives a warning and parsing
    // goes on.
    if (data->m_version != REPLAY_VERSION)
    {
        std::fprintf(stderr, "WARNING: replay is version '%d'\n", data->m_version);
        std::fprintf(stderr, "         QVR version is '%d'\n", REPLAY_VERSION);
        std::fprintf(stderr, "         We try to proceed, but it may fail.\n");
    }
    if (!readLine(file, &line) || !keyInt(line, "difficulty:", &data->m_difficulty))
    {
        *error = "No difficulty found in replay file.";
        return false;
    }
    if (data->m_difficulty < 0 || data->m_difficulty >= RaceManager::DIFFICULTY_COUNT)
    {
        *error = "unknown difficulty " + std::to_string(data->m_difficulty);
        return false;
    }
    if (!readLine(file, &line))
    {
        *error = "No number of laps found in replay file.";
        return false;
    }
    // The optional line needs one line of lookahead: when it is not a track line, the same text is
    // tested as the Laps line below, without reading again.
    if (keyWord(line, "track:", &data->m_track))
    {
        // Load hands this name to the race manager, whose track name openReplayFile turns into a
        // path, so only a plain identifier may pass.
        if (!isSafeIdent(data->m_track))
        {
            *error = "invalid track identifier";
            return false;
        }
        // When the file ends after the track line, the Laps check gets an empty line instead of
        // the old text.
        if (!readLine(file, &line))
            line.clear();
    }
    else
    {
        // The race keeps the track it was set up with.
        std::fprintf(stderr, "WARNING: Track not found in replay file.\n");
        // The empty name is what tells Load to leave the race's track alone.
        data->m_track.clear();
    }
    if (!keyInt(line, "Laps:", &data->m_laps))
    {
        *error = "No number of laps found in replay file.";
        return false;
    }
    if (data->m_laps < 1 || data->m_laps > MAX_LAPS)
    {
        *error = "invalid number of laps " + std::to_string(data->m_laps);
        return false;
    }
    // Each pass uses up a whole kart block, since readKartData reads on from the same file; the
    // next line seen here starts the next kart.
    while (readLine(file, &line))
    {
        if (RecordText::atEnd(line.c_str()))
            continue; // a blank line (an editor's last line) starts no kart
        // Tested before the block is read. With a limit of 2, the first line of a third kart fails
        // the whole file rather than dropping that kart.
        if ((int)data->m_karts.size() >= max_karts)
        {
            *error = "more than " + std::to_string(max_karts) + " karts";
            return false;
        }
        if (!readKartData(file, line, max_records, data, error))
            return false;
    }
    if (data->m_karts.empty())
    {
        *error = "no kart recorded";
        return false;
    }
    return true;
}

// Builds the kart in a local object and moves it into `data` only at a successful end, so a block
// that fails adds no kart. `first_line` has already been taken from the file by readFile.
bool ReplayPlay::readKartData(FILE* file, const std::string& first_line, int max_records, FileData* data,
                              std::string* error)
{
    using namespace RecordText;
    const int kart_number = (int)data->m_karts.size();
    KartData kart;
    if (!keyWord(first_line, "model:", &kart.m_ident))
    {
        *error = "No model information for kart " + std::to_string(kart_number) + " found.";
        return false;
    }
    if (!isSafeIdent(kart.m_ident))
    {
        *error = "invalid kart identifier for kart " + std::to_string(kart_number);
        return false;
    }
    std::string line;
    int size = 0;
    if (!readLine(file, &line) || !keyInt(line, "size:", &size))
    {
        *error = "Number of records not found in replay file for kart " + std::to_string(kart_number) + ".";
        return false;
    }
    // The count comes from the file and sizes the reserve below, so it is checked first; a
    // negative one would become a huge size_t. Zero records are allowed.
    if (size < 0 || size > max_records)
    {
        *error = "kart " + std::to_string(kart_number) + " has " + std::to_string(size) + " records (0 to " +
                 std::to_string(max_records) + " expected)";
        return false;
    }
    kart.m_transforms.reserve((size_t)size);
    int line_number = 0;
    // Counts lines, not accepted records: with size 3 and a bad second line the kart gets two
    // transforms, and the next line read is still the events line.
    for (int i = 0; i < size; i++)
    {
        if (!readLine(file, &line))
            break; // the end of the file ends the kart
        line_number++;
        // One line is time, position x y z, then rotation x y z w, the order
        // ReplayRecorder::writeFile uses.
        float v[8];
        const char* s = line.c_str();
        bool ok = true;
        for (int j = 0; ok && j < 8; j++)
            ok = nextFloat(&s, &v[j]);
        const btQuaternion q(v[4], v[5], v[6], v[7]);
        // The ghost interpolates by time: times must not go backwards, and a rotation needs a
        // length to be normalised.
        const bool ordered = kart.m_transforms.empty() || v[0] >= kart.m_transforms.back().m_time;
        // The time is compared with the last accepted record: after 1.0 and 5.0, a 2.0 and a 3.0
        // are both skipped, while another 5.0 passes. The negated length test also turns away a
        // NaN, for which every ordinary comparison is false.
        if (!ok || !atEnd(s) || !ordered || v[0] < 0.0f || !(q.length2() > 1e-6f))
        {
            std::fprintf(stderr, "Can't read replay data line %d:\n%s\nIgnored.\n", line_number, line.c_str());
            continue;
        }
        TransformEvent event;
        event.m_time = v[0];
        // The file holds rounded decimals, so the rotation read back is seldom exactly of unit
        // length.
        event.m_transform = btTransform(q.normalized(), btVector3(v[1], v[2], v[3]));
        kart.m_transforms.push_back(event);
    }
    // The events line is optional; anything else is the next kart's first line, read by the caller.
    const long before_events = std::ftell(file);
    int num_events = 0;
    if (!readLine(file, &line) || !keyInt(line, "events:", &num_events))
    {
        std::fprintf(stderr, "WARNING: Number of events not found in replay file for kart %d.\n", kart_number);
        // Goes back to the start of the line just read, so that readFile's loop meets it again as
        // a model line. ftell returns -1 on failure, and then there is no position to return to.
        if (before_events >= 0)
            std::fseek(file, before_events, SEEK_SET);
        data->m_karts.push_back(std::move(kart));
        return true;
    }
    if (num_events < 0 || num_events > max_records)
    {
        *error = "kart " + std::to_string(kart_number) + " has " + std::to_string(num_events) +
                 " events (0 to " + std::to_string(max_records) + " expected)";
        return false;
    }
    kart.m_events.reserve((size_t)num_events);
    for (int i = 0; i < num_events; i++)
    {
        if (!readLine(file, &line))
            break;
        KartReplayEvent event;
        const char* s = line.c_str();
        // Time comes before type here, and the types accepted are the three that
        // ReplayRecorder::eventType can return.
        if (!nextFloat(&s, &event.m_time) || !nextInt(&s, &event.m_type) || !atEnd(s) || event.m_type < 0 ||
            event.m_type > 2)
        {
            std::fprintf(stderr, "Can't read replay event line %d:\n%s\nIgnored.\n", i + 1, line.c_str());
            continue;
        }
        kart.m_events.push_back(event);
    }
    data->m_karts.push_back(std::move(kart));
    return true;
}

// Old ghosts go first, so a failed Load leaves none behind. The file name follows the race's track
// at the moment of the call, before the recorded track is taken over.
bool ReplayPlay::Load()
{
    deleteGhostKarts();
    FILE* file = openReplayFile(/*writable*/ false);
    if (!file)
    {
        std::printf("Can't read '%s', ghost replay disabled.\n", m_filename.c_str());
        return false;
    }
    std::printf("Reading replay file '%s'.\n", m_filename.c_str());
    FileData data;
    std::string error;
    const bool ok = readFile(file, maxKarts(), maxRecords(), &data, &error);
    // Closed before the result is looked at, so success and failure share one close.
    std::fclose(file);
    if (!ok)
    {
        std::fprintf(stderr, "ERROR: the replay file '%s' is broken (%s); ghost replay disabled.\n",
                     m_filename.c_str(), error.c_str());
        return false;
    }
    if (race_manager && data.m_difficulty != (int)race_manager->getDifficulty())
        std::printf("Warning, difficulty of replay is '%d', while '%d' is selected.\n", data.m_difficulty,
                    (int)race_manager->getDifficulty());
    // The race takes the recorded race's track and laps, so that the ghost's race and the
    // player's have the same length. A file without a track line keeps the race's track. In a
    // grand prix both stay: they are lists there, and the coming races must not be lost.
    if (race_manager && race_manager->getMajorMode() != RaceManager::MAJOR_MODE_GRAND_PRIX)
    {
        if (!data.m_track.empty() && data.m_track != race_manager->getTrackName())
            race_manager->setTrack(data.m_track);
        race_manager->setNumLaps(data.m_laps);
    }

    // A ghost that cannot be built is reported and left out while the others still appear; Load
    // returns true even if none could be made.
    for (KartData& kart : data.m_karts)
    {
        GhostKart* ghost = nullptr;
        try
        {
            ghost = new GhostKart(kart.m_ident);
            ghost->init(RaceManager::KT_GHOST);
        }
        catch (const std::exception& e)
        {
            std::fprintf(stderr, "The ghost kart '%s' of '%s' cannot be shown: %s\n", kart.m_ident.c_str(),
                         m_filename.c_str(), e.what());
            // Still null when the constructor threw, and deleting null does nothing; when init
            // threw, this frees the finished object.
            delete ghost;
            continue;
        }
        // readKartData kept only records whose times do not decrease, so the ghost receives them
        // in time order.
        for (const TransformEvent& t : kart.m_transforms)
            ghost->addTransform(t.m_time, t.m_transform);
        for (const KartReplayEvent& e : kart.m_events)
            ghost->addReplayEvent(e);
        m_ghost_karts.push_back(ghost);
    }
    return true;
}
