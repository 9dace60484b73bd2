// Fuzz entry point: arbitrary bytes as an Ogg Vorbis file, decoded as a sound effect and as music.
#include "fuzz/fuzz_game_folder.hpp"
#include "fuzz/fuzz_target.hpp"

#include "audio/music_ogg_stream.hpp"
#include "audio/sfx_buffer.hpp"
#include "utils/log.hpp"

#include <AL/al.h>
#include <AL/alc.h>

#include <cstdio>
#include <cstdlib>
#include <string>
#include <unistd.h>

QUAVARO_FUZZ_TARGET(ogg_sound)
{
    // One OpenAL context on the null device for the whole run, so that buffers can be filled.
    static ALCdevice* device = nullptr;
    static ALCcontext* context = nullptr;
    static const bool audio = []
    {
        setenv("ALSOFT_DRIVERS", "null", 0);
        device = alcOpenDevice(nullptr);
        context = device ? alcCreateContext(device, nullptr) : nullptr;
        std::atexit(
            []
            {
                alcMakeContextCurrent(nullptr);
                if (context)
                    alcDestroyContext(context);
                if (device)
                    alcCloseDevice(device);
            });
        return context && alcMakeContextCurrent(context);
    }();
    // The loaders only take files: hand them the bytes through a temporary one.
    // In memory when it can be (see FuzzGameFolder::temporaryBase); removed after each input.
    std::string path = FuzzGameFolder::temporaryBase() + "/quavaro-fuzz-ogg-XXXXXX";
    const int fd = mkstemp(path.data());
    if (fd < 0)
        return 0;
    const bool written = write(fd, data, size) == (ssize_t)size;
    close(fd);

    // Errors are expected for most inputs; keep them out of the output.
    FuzzTargets::QuietLog quiet(Log::LL_FATAL);
    if (written && audio)
    {
        SFXBuffer buffer(path, false, 0.1f, 300.0f, 1.0f);
        buffer.load();
        buffer.unload();

        MusicOggStream stream;
        if (stream.load(path))
        {
            stream.playMusic();
            stream.update();
            stream.stopMusic();
        }
    }
    unlink(path.c_str());
    return 0;
}
