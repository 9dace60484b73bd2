// Speed of the streamed music: the per-frame update while a piece plays, and starting a piece.
#include "audio/music_ogg_stream.hpp"

#include <AL/al.h>
#include <AL/alc.h>
#include <benchmark/benchmark.h>

#include <chrono>
#include <cstdlib>
#include <string>
#include <thread>

namespace
{
/** A small stereo piece generated for the audio tests (next to the repository's data folder). */
std::string musicFile()
{
    std::string root = QUAVARO_SOURCE_DATADIR;
    root = root.substr(0, root.find_last_of('/'));
    return root + "/tests/fixtures/audio/music_loop.ogg";
}
const std::string MUSIC_FILE = musicFile();

/** An OpenAL context on the null device (mixing in real time, nothing audible) for one run. */
class NullAudio
{
public:
    NullAudio()
    {
        setenv("ALSOFT_DRIVERS", "null", 0);
        m_device = alcOpenDevice(nullptr);
        m_context = m_device ? alcCreateContext(m_device, nullptr) : nullptr;
        if (m_context)
            alcMakeContextCurrent(m_context);
    }
    ~NullAudio()
    {
        alcMakeContextCurrent(nullptr);
        if (m_context)
            alcDestroyContext(m_context);
        if (m_device)
            alcCloseDevice(m_device);
    }
    bool ok() const { return m_context != nullptr; }

private:
    ALCdevice* m_device = nullptr;
    ALCcontext* m_context = nullptr;
};

/** Starts the test piece on the null device; marks the run as skipped when that fails. */
bool startPlaying(benchmark::State& state, const NullAudio& audio, MusicOggStream& stream)
{
    if (audio.ok() && stream.load(MUSIC_FILE) && stream.playMusic())
        return true;
    state.SkipWithError("cannot open the null audio device or the music file");
    return false;
}
} // namespace

/** One frame's update of a playing stream: usually only a query of the played buffers, and a
 *  decode of 44100 bytes whenever OpenAL has used up a buffer (every 0.25 s of this piece). */
static void BM_MusicStreamUpdateWhilePlaying(benchmark::State& state)
{
    NullAudio audio;
    MusicOggStream stream;
    if (!startPlaying(state, audio, stream))
        return;
    const unsigned long refills_before = stream.getRefillCount();
    for (auto _ : state)
        stream.update();
    state.counters["refills"] = (double)(stream.getRefillCount() - refills_before);
    stream.stopMusic();
}
BENCHMARK(BM_MusicStreamUpdateWhilePlaying)->MinTime(2.0);

/** The update at a steady 60 frames per second: between frames the audio thread plays on (not
 *  timed), so about every fifteenth frame pays for refilling a buffer. */
static void BM_MusicStreamUpdateAt60Fps(benchmark::State& state)
{
    NullAudio audio;
    MusicOggStream stream;
    if (!startPlaying(state, audio, stream))
        return;
    const unsigned long refills_before = stream.getRefillCount();
    for (auto _ : state)
    {
        state.PauseTiming();
        std::this_thread::sleep_for(std::chrono::microseconds(16667));
        state.ResumeTiming();
        stream.update();
    }
    state.counters["refills"] = (double)(stream.getRefillCount() - refills_before);
    stream.stopMusic();
}
BENCHMARK(BM_MusicStreamUpdateAt60Fps)->Iterations(180);

/** Opening a piece and priming its two buffers, as a music description does at the start. */
static void BM_MusicStreamStart(benchmark::State& state)
{
    NullAudio audio;
    if (!audio.ok())
    {
        state.SkipWithError("cannot open the null audio device");
        return;
    }
    for (auto _ : state)
    {
        MusicOggStream stream;
        if (!stream.load(MUSIC_FILE) || !stream.playMusic())
        {
            state.SkipWithError("cannot play the music file");
            return;
        }
        stream.stopMusic();
    }
}
BENCHMARK(BM_MusicStreamStart);
