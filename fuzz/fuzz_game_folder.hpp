// Shared set-up of the fuzz targets that load game data files: a temporary folder (in memory when
// it can be), the graphics driver (null device until a window is opened) and a file manager over
// the repository's data with a temporary user folder.
#pragma once

#include "graphics/irr_driver.hpp"
#include "io/file_manager.hpp"

#include <unistd.h>

#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <string>
#include <system_error>

namespace FuzzGameFolder
{
/** The folder above the data folder of the source tree this build was made from. Defined in
 *  fuzz/source_folder.cpp, the one file of the harness compiled with that path, so that the
 *  targets compile the same in any clone. */
std::string sourceRoot();

/** Sets an environment variable for the lifetime of this object. */
class EnvOverride
{
public:
    EnvOverride(const char* name, const std::string& value) : m_name(name)
    {
        const char* old = std::getenv(name);
        m_had_old = old != nullptr;
        if (m_had_old)
            m_old = old;
        setenv(name, value.c_str(), 1);
    }
    ~EnvOverride()
    {
        if (m_had_old)
            setenv(m_name, m_old.c_str(), 1);
        else
            unsetenv(m_name);
    }
    EnvOverride(const EnvOverride&) = delete;
    EnvOverride& operator=(const EnvOverride&) = delete;

private:
    const char* m_name;
    bool m_had_old;
    std::string m_old;
};

/** Where temporary folders go: $TMPDIR when it is set, else the memory-backed /dev/shm when it
 *  can be written, else /tmp. Every input is written to a file, and on a disk (mounted with
 *  discard, say) that costs more than the parsing. */
inline std::string temporaryBase()
{
    const char* tmpdir = std::getenv("TMPDIR");
    if (tmpdir != nullptr && tmpdir[0] != '\0')
        return tmpdir;
    if (access("/dev/shm", W_OK | X_OK) == 0)
        return "/dev/shm";
    return "/tmp";
}

/** A temporary folder below temporaryBase(), removed with everything in it when this object
 *  goes (at exit for the static ones) by the process that made it: a forked child that exits
 *  leaves its parent's folder alone. `path` is empty if it could not be made. */
struct TempFolder
{
    explicit TempFolder(const char* prefix = "quavaro-fuzz")
    {
        std::string pattern = temporaryBase() + "/" + prefix + "-XXXXXX";
        if (const char* made = mkdtemp(pattern.data()))
            path = made;
    }
    ~TempFolder()
    {
        std::error_code ec;
        if (!path.empty() && getpid() == owner)
            std::filesystem::remove_all(path, ec);
    }
    TempFolder(const TempFolder&) = delete;
    TempFolder& operator=(const TempFolder&) = delete;
    std::string path;
    pid_t owner = getpid();
};

/** Creates the graphics driver and the file manager unless they already exist (the test binary
 *  replays several targets in one process) and returns the temporary base folder, the same for
 *  every caller. `program` names the process in the file manager's argument list. */
inline const std::string& setUp(const char* program)
{
    static TempFolder tmp;
    if (tmp.path.empty())
    {
        std::fprintf(stderr, "fuzz: cannot make a temporary folder below %s\n", temporaryBase().c_str());
        std::abort();
    }
    static const std::string& base = tmp.path;
    std::filesystem::create_directories(base + "/Quavaro");
    if (irr_driver == nullptr)
        irr_driver = new IrrDriver();
    if (file_manager == nullptr)
    {
        const EnvOverride data("QUAVARO_DATADIR", sourceRoot());
        const EnvOverride save("QUAVARO_SAVEDIR", base + "/save");
        const EnvOverride pwd("PWD", base);
        static std::string name;
        name = program;
        static char* argv[] = {name.data(), nullptr};
        file_manager = new FileManager(argv);
    }
    return base;
}

/** Creates `sub` below the base folder and returns it with a trailing slash. */
inline std::string folder(const char* program, const std::string& sub)
{
    const std::string dir = setUp(program) + "/" + sub + "/";
    std::filesystem::create_directories(dir);
    return dir;
}

/** Replaces the file at `path` with the given bytes. */
inline void writeBytes(const std::string& path, const uint8_t* data, size_t size)
{
    std::ofstream out(path, std::ios::binary | std::ios::trunc);
    out.write(reinterpret_cast<const char*>(data), static_cast<std::streamsize>(size));
}
} // namespace FuzzGameFolder
