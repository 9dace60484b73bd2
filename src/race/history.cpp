// History: records every frame of a race (controls, positions) and replays it from "history.dat".
#include "race/history.hpp"

#include "config/qvr_config.hpp"
#include "io/file_manager.hpp"
#include "karts/abstract_kart.hpp"
#include "race/race_manager.hpp"
#include "race/record_text.hpp"
#include "race/world.hpp"
#include "states_screens/state_manager.hpp"
#include "utils/constants.hpp"

#include <algorithm>
#include <cstdio>
#include <iostream>

// Keeps a ring of race frames that can be saved as text and played back. initRecording sizes the
// ring, then each update either stores one frame or, in a replay mode, applies the next one to the
// karts. Save and writeFile turn the ring into text, oldest frame first; Load lets readFile parse
// and check such a text, sets up the race manager and puts the frames in the ring's place.
// Recording and replay share the same arrays and m_current, so a successful Load replaces whatever
// was recorded. Entries are found through index, which needs m_num_karts to match the layout of
// the arrays.
History* history = nullptr;

namespace
{
/** Upper bounds for a file when the game constants are not loaded (tools, fuzzing). */
constexpr int FALLBACK_MAX_KARTS = 20;
constexpr int FALLBACK_MAX_FRAMES = 100000;
/** Local players of one machine. */
constexpr int MAX_LOCAL_PLAYERS = 4;

// Bounds both the ring that initRecording allocates and the frame count that Load accepts, so a
// full ring fits the reader's limit under the same configuration. A setting below 1 counts as not
// set.
int maxFrames()
{
    return qvr_config && qvr_config->m_max_history >= 1 ? qvr_config->m_max_history : FALLBACK_MAX_FRAMES;
}

// Load passes this to readFile as the limit for the kart count of a file.
int maxKarts()
{
    return qvr_config && qvr_config->m_max_karts >= 1 ? qvr_config->m_max_karts : FALLBACK_MAX_KARTS;
}

/** The rotation of a recorded quaternion; one of length zero (a broken file) is no rotation. */
btQuaternion usableRotation(const btQuaternion& q)
{
    // length2 is the squared length, so the limit stands for a length of about 0.000001. Without
    // the test, normalized would divide by zero for the zero entries that allocateMemory fills in.
    return q.length2() > 1e-12f ? q.normalized() : btQuaternion(0.0f, 0.0f, 0.0f, 1.0f);
}
} // namespace

History::History() = default;

void History::initRecording()
{
    allocateMemory(maxFrames());
    // Both update paths advance m_current before they use it, so -1 makes the first frame land in
    // slot 0.
    m_current = -1;
    m_wrapped = false;
    m_size = 0;
}

void History::allocateMemory(int n)
{
    // A negative count gives an empty ring, which updateSaving and updateReplay leave alone.
    n = std::max(n, 0);
    m_num_karts = race_manager ? (int)race_manager->getNumberOfKarts() : 0;
    // Both factors are widened before the multiplication, so the product is not limited to the
    // range of int. 1000 frames with 4 karts need 4000 entries.
    const size_t entries = (size_t)n * (size_t)m_num_karts;
    // The ring starts empty each time: a shorter race never shows frames of an older one.
    m_all_deltas.assign((size_t)n, 0.0f);
    m_all_controls.assign(entries, KartControl());
    m_all_xyz.assign(entries, Vec3(0.0f, 0.0f, 0.0f));
    m_all_rotations.assign(entries, btQuaternion(0.0f, 0.0f, 0.0f, 0.0f));
}

void History::update(float dt)
{
    if (m_replay_mode != 0)
        updateReplay(dt);
    else
        updateSaving(dt);
}

// m_current is -1 before the first frame, and an empty ring has no slot at all; both cases give 0
// instead of an access outside the array.
float History::getLastDelta() const
{
    if (m_current < 0 || m_current >= (int)m_all_deltas.size())
        return 0.0f;
    return m_all_deltas[(size_t)m_current];
}

void History::updateSaving(float dt)
{
    const int length = (int)m_all_deltas.size();
    if (length == 0)
        return; // no ring (recording was never set up)
    // With a ring of 3, the first three calls fill slots 0, 1 and 2 and raise m_size to 3. The
    // fourth sets m_wrapped and overwrites slot 0, while m_size stays at 3.
    m_current++;
    if (m_current < length)
        m_size = std::min(m_size + 1, length);
    else
    {
        m_wrapped = true;
        m_current = 0;
    }
    // The time step is stored even without a world; the kart entries of this slot then keep their
    // earlier values.
    m_all_deltas[(size_t)m_current] = dt;
    World* world = World::m_world;
    if (!world)
        return;
    // The world may hold another number of karts than the ring was allocated for. The smaller
    // count keeps index within the current frame's entries.
    const int karts = std::min((int)world->getNumKarts(), m_num_karts);
    for (int i = 0; i < karts; i++)
    {
        const AbstractKart* kart = world->getKart((unsigned int)i);
        const size_t at = index(m_current, i);
        m_all_controls[at] = kart->getControls();
        m_all_xyz[at] = Vec3(kart->getTrans().getOrigin());
        m_all_rotations[at] = kart->getVisualRotation();
    }
}

// The caller's time step is not used here; the recorded one can be read through getLastDelta after
// this call.
void History::updateReplay(float /*dt*/)
{
    World* world = World::m_world;
    const int length = (int)m_all_deltas.size();
    if (length == 0 || !world)
        return;
    // Past the last frame the world is reset and slot 0 is applied in the same call, so the replay
    // repeats from the start.
    m_current++;
    if (m_current >= length)
    {
        std::cout << "Replay finished." << std::endl;
        m_current = 0;
        world->reset();
    }
    const int karts = std::min((int)world->getNumKarts(), m_num_karts);
    for (int i = 0; i < karts; i++)
    {
        AbstractKart* kart = world->getKart((unsigned int)i);
        const size_t at = index(m_current, i);
        // Mode 1 ignores the recorded controls. The other modes set only the controls, so where
        // the karts go is left to the simulation.
        if (m_replay_mode == 1)
        {
            btTransform t(usableRotation(m_all_rotations[at]), m_all_xyz[at]);
            // setTrans also hands the transform to the motion state and the body: the kart is
            // drawn and collides at the recorded place.
            kart->setTrans(t);
        }
        else
            kart->setControls(m_all_controls[at]);
    }
}

// ---- the file ----

void History::Save()
{
    World* world = World::m_world;
    // Mode "w" empties a file that already exists. The config folder is tried only when this open
    // fails, and Load looks in the two folders in the same order.
    FILE* file = std::fopen("history.dat", "w");
    if (file)
        std::cout << "History saved in ./history.dat." << std::endl;
    else
    {
        const std::string path = (file_manager ? file_manager->getConfigDir() : std::string(".")) + "/history.dat";
        file = std::fopen(path.c_str(), "w");
        if (file)
            std::printf("History saved in '%s'.\n", path.c_str());
    }
    if (!file)
    {
        std::cout << "Can't open history.dat file for writing - can't save history." << std::endl;
        std::cout << "Make sure history.dat in the current directory or the config" << std::endl;
        std::cout << "directory is writable." << std::endl;
        return;
    }
    FileData header;
    header.m_version = Constants::GAME_VERSION;
    // Taking the smaller count means the model lines name only karts the world has, and the kart
    // lines read only entries the ring has. Without a world the count is 0, so the loop below does
    // not touch the null pointer.
    header.m_num_karts = world ? std::min((int)world->getNumKarts(), m_num_karts) : 0;
    header.m_num_players = race_manager ? (int)race_manager->getNumPlayers() : 0;
    header.m_difficulty = race_manager ? (int)race_manager->getDifficulty() : 0;
    header.m_track = race_manager ? race_manager->getTrackName() : std::string();
    for (int i = 0; i < header.m_num_karts; i++)
        header.m_kart_ident.push_back(world->getKart((unsigned int)i)->getIdent());
    writeFile(file, header);
    std::fclose(file);
}

// Keywords and line order are those readFile expects, so the two have to change together. All time
// steps come first, then the kart lines, frame by frame and kart by kart. The stream stays open
// for the caller to close.
void History::writeFile(FILE* file, const FileData& header) const
{
    std::fprintf(file, "Version:  %s\n", header.m_version.c_str());
    std::fprintf(file, "numkarts: %d\n", header.m_num_karts);
    std::fprintf(file, "numplayers: %d\n", header.m_num_players);
    std::fprintf(file, "difficulty: %d\n", header.m_difficulty);
    std::fprintf(file, "track: %s\n", header.m_track.c_str());
    for (size_t i = 0; i < header.m_kart_ident.size(); i++)
        std::fprintf(file, "model %d: %s\n", (int)i, header.m_kart_ident[i].c_str());
    std::fprintf(file, "size:     %d\n", m_size);

    // After a wrap the oldest frame follows the newest one: the file holds them as recorded.
    const int length = (int)m_all_deltas.size();
    // With a wrapped ring of 3 whose newest frame is in slot 0, start is 1 and the loops visit
    // slots 1, 2 and 0.
    const int start = m_wrapped && length > 0 ? (m_current + 1) % length : 0;
    // After initRecording m_size is 0 until a frame is stored, so for an empty ring the remainder
    // by length is not evaluated.
    for (int n = 0; n < m_size; n++)
        std::fprintf(file, "delta: %f\n", m_all_deltas[(size_t)((start + n) % length)]);
    const int karts = std::min(header.m_num_karts, m_num_karts);
    for (int n = 0; n < m_size; n++)
    {
        const int frame = (start + n) % length;
        for (int k = 0; k < karts; k++)
        {
            const size_t at = index(frame, k);
            const KartControl& c = m_all_controls[at];
            const Vec3& p = m_all_xyz[at];
            const btQuaternion& q = m_all_rotations[at];
            // The cast to int8_t prints the button byte as -128 to 127, the range readFile
            // accepts; a byte of 0x81 would appear as -127.
            std::fprintf(file, "%f %f %d  %f %f %f  %f %f %f %f\n", c.m_steer, c.m_accel,
                         (int)(int8_t)c.getButtonsCompressed(), p.getX(), p.getY(), p.getZ(), q.getX(), q.getY(),
                         q.getZ(), q.getW());
        }
    }
    std::fprintf(file, "History file end.\n");
}

// Reads the lines strictly in the order writeFile puts them and stops at the first one that does
// not fit. On failure the data may be partly filled, so callers should use it only after true.
// Both output pointers must be valid, and the stream is left open.
bool History::readFile(FILE* file, int max_karts, int max_frames, FileData* data, std::string* error)
{
    using namespace RecordText;
    *data = FileData();
    std::string line;
    if (!readLine(file, &line))
    {
        *error = "ERROR: could not read history.dat";
        return false;
    }
    if (!keyWord(line, "Version:", &data->m_version))
    {
        *error = "ERROR: no Version information found in history file (bogus history file)";
        return false;
    }
    if (data->m_version != Constants::GAME_VERSION)
    {
        std::fprintf(stderr, "WARNING: history is version '%s'\n", data->m_version.c_str());
        std::fprintf(stderr, "         QVR version is '%s'\n", Constants::GAME_VERSION);
    }
    if (!readLine(file, &line) || !keyInt(line, "numkarts:", &data->m_num_karts))
    {
        *error = "WARNING: No number of karts found in history file.";
        return false;
    }
    // This count decides how many model lines are read and how many entries are reserved further
    // down, so it is checked before either happens.
    if (data->m_num_karts < 1 || data->m_num_karts > max_karts)
    {
        *error = "history.dat: " + std::to_string(data->m_num_karts) + " karts (1 to " +
                 std::to_string(max_karts) + " expected).";
        return false;
    }
    if (!readLine(file, &line) || !keyInt(line, "numplayers:", &data->m_num_players))
    {
        *error = "WARNING: No number of players found in history file.";
        return false;
    }
    // With 2 karts at most 2 players pass; with 10 karts at most 4.
    if (data->m_num_players < 0 || data->m_num_players > std::min(data->m_num_karts, MAX_LOCAL_PLAYERS))
    {
        *error = "history.dat: " + std::to_string(data->m_num_players) + " players for " +
                 std::to_string(data->m_num_karts) + " karts.";
        return false;
    }
    if (!readLine(file, &line) || !keyInt(line, "difficulty:", &data->m_difficulty))
    {
        *error = "WARNING: No difficulty found in history file.";
        return false;
    }
    // Load casts this number to RaceManager::Difficulty, so a value outside the enumeration has to
    // be stopped here.
    if (data->m_difficulty < 0 || data->m_difficulty >= RaceManager::DIFFICULTY_COUNT)
    {
        *error = "history.dat: unknown difficulty " + std::to_string(data->m_difficulty) + ".";
        return false;
    }
    if (!readLine(file, &line))
    {
        *error = "history.dat: the file ends before the karts.";
        return false;
    }
    bool have_model_line = false;
    if (keyWord(line, "track:", &data->m_track))
    {
        if (!isSafeIdent(data->m_track))
        {
            *error = "history.dat: invalid track identifier.";
            return false;
        }
    }
    else
    {
        // No track line: the race keeps the track it was set up with; this line is the first kart.
        std::fprintf(stderr, "WARNING: Track not found in history file.\n");
        data->m_track.clear();
        // Tells the loop below that the line already read belongs to kart 0; reading another one
        // first would lose that kart.
        have_model_line = true;
    }
    for (int i = 0; i < data->m_num_karts; i++)
    {
        // At the end of the file the old text would still be in the line. Clearing it makes the
        // key test fail, and the error then names the missing kart.
        if (!have_model_line && !readLine(file, &line))
            line.clear();
        have_model_line = false;
        const std::string key = "model " + std::to_string(i) + ":";
        std::string ident;
        if (!keyWord(line, key.c_str(), &ident))
        {
            *error = "WARNING: No model information for kart " + std::to_string(i) + " found.";
            return false;
        }
        if (!isSafeIdent(ident))
        {
            *error = "history.dat: invalid kart identifier for kart " + std::to_string(i) + ".";
            return false;
        }
        data->m_kart_ident.push_back(ident);
    }
    int size = 0;
    if (!readLine(file, &line) || !keyInt(line, "size:", &size))
    {
        *error = "WARNING: Number of records not found in history file.";
        return false;
    }
    if (size < 1 || size > max_frames)
    {
        *error = "history.dat: " + std::to_string(size) + " frames (1 to " + std::to_string(max_frames) +
                 " expected).";
        return false;
    }
    // The counts are checked: only now is memory taken.
    const size_t entries = (size_t)size * (size_t)data->m_num_karts;
    data->m_deltas.reserve((size_t)size);
    for (int n = 0; n < size; n++)
    {
        float dt = 0.0f;
        const char* s = nullptr;
        // The chain stops at its first failure, so s points into the line before nextFloat reads
        // from it. Text after the number is refused; steps of exactly 0 and 1 s pass.
        if (!readLine(file, &line) || !(s = afterKey(line, "delta:")) || !nextFloat(&s, &dt) || !atEnd(s) ||
            dt < 0.0f || dt > 1.0f)
        {
            *error = "history.dat: frame time " + std::to_string(n) + " is missing or invalid.";
            return false;
        }
        data->m_deltas.push_back(dt);
    }
    data->m_controls.reserve(entries);
    data->m_xyz.reserve(entries);
    data->m_rotations.reserve(entries);
    // One line per kart and frame, in the order index uses: with 3 karts, entry 7 is kart 1 of
    // frame 2, all counted from 0.
    for (size_t n = 0; n < entries; n++)
    {
        // Steering and acceleration go to 0 and 1, the position to 2 to 4 and the rotation to 5 to
        // 8. The button number stands between entries 1 and 2 on the line and is read as an
        // integer.
        float v[9];
        int buttons = 0;
        bool ok = readLine(file, &line);
        const char* s = line.c_str();
        ok = ok && nextFloat(&s, &v[0]) && nextFloat(&s, &v[1]) && nextInt(&s, &buttons);
        // The loop ends at the first bad number. The rest of the array is then unset, which does
        // no harm because the check below returns before it is used.
        for (int j = 2; ok && j < 9; j++)
            ok = nextFloat(&s, &v[j]);
        if (!ok || !atEnd(s) || buttons < -128 || buttons > 127)
        {
            *error = "history.dat: kart line " + std::to_string(n) + " is missing or invalid.";
            return false;
        }
        KartControl c;
        // Values out of range are limited rather than refused: a steering of 1.7 becomes 1, an
        // acceleration of -0.2 becomes 0.
        c.m_steer = std::max(-1.0f, std::min(1.0f, v[0]));
        c.m_accel = std::max(0.0f, std::min(1.0f, v[1]));
        // Only the low seven bits are passed on, so -127 from the file becomes 1.
        c.setButtonsCompressed((uint8_t)(buttons & 0x7f));
        data->m_controls.push_back(c);
        data->m_xyz.push_back(Vec3(v[2], v[3], v[4]));
        data->m_rotations.push_back(btQuaternion(v[5], v[6], v[7], v[8]));
    }
    return true;
}

bool History::Load()
{
    std::string path = "history.dat";
    FILE* file = std::fopen(path.c_str(), "r");
    if (file)
        std::cout << "Reading ./history.dat" << std::endl;
    else
    {
        path = (file_manager ? file_manager->getConfigDir() : std::string(".")) + "/history.dat";
        file = std::fopen(path.c_str(), "r");
        if (file)
            std::printf("Reading '%s'.\n", path.c_str());
    }
    if (!file)
    {
        std::fprintf(stderr, "ERROR: could not open history.dat\n");
        return false;
    }
    // The file is parsed into a local object first, so a broken one leaves the race set-up and the
    // present ring as they were.
    FileData data;
    std::string error;
    const bool ok = readFile(file, maxKarts(), maxFrames(), &data, &error);
    std::fclose(file);
    if (!ok)
    {
        std::fprintf(stderr, "%s\n", error.c_str());
        std::fprintf(stderr, "The history file '%s' cannot be replayed.\n", path.c_str());
        return false;
    }

    if (race_manager)
    {
        race_manager->setNumKarts(data.m_num_karts);
        // Players need an active player each: a file with more than this machine has replays the
        // others as computer karts.
        int players = data.m_num_players;
        const int active = StateManager::get()->activePlayerCount();
        if (players > active)
        {
            std::fprintf(stderr, "WARNING: the history has %d players, %d are replayed as players.\n", players,
                         active);
            // With 3 players in the file and 1 active, only kart 0 gets its identifier through
            // setLocalKartInfo below. The full list remains available through getKartIdent.
            players = active;
        }
        race_manager->setNumLocalPlayers((unsigned int)players);
        race_manager->setDifficulty((RaceManager::Difficulty)data.m_difficulty);
        if (!data.m_track.empty())
            race_manager->setTrack(data.m_track);
        // The file format has no lap count, so a replay gets a fixed one.
        race_manager->setNumLaps(10);
        // The player count is no higher than the kart count, and readFile stored one identifier
        // per kart, so the index stays in range.
        for (int i = 0; i < players; i++)
            race_manager->setLocalKartInfo((unsigned int)i, data.m_kart_ident[(size_t)i]);
    }
    m_kart_ident = data.m_kart_ident;
    // The arrays taken over below are laid out for the file's kart count; with the old count,
    // index would pick the wrong entries.
    m_num_karts = data.m_num_karts;
    // Read before the next line moves the time steps away, after which their size can no longer be
    // relied on.
    m_size = (int)data.m_deltas.size();
    m_all_deltas = std::move(data.m_deltas);
    m_all_controls = std::move(data.m_controls);
    m_all_xyz = std::move(data.m_xyz);
    m_all_rotations = std::move(data.m_rotations);
    // The first replay step then applies slot 0. The file's frames are already in recorded order,
    // so m_wrapped is cleared and writeFile would start at slot 0 too.
    m_current = -1;
    m_wrapped = false;
    return true;
}
