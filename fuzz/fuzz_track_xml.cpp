// Fuzz target: arbitrary bytes read as a track's "track.xml" (with the same bytes as its egg file).
#include "fuzz/fuzz_target.hpp"

#include "graphics/irr_driver.hpp"
#include "io/file_manager.hpp"
#include "tracks/bezier_curve.hpp"
#include "tracks/track.hpp"

#include <cstdlib>
#include <exception>
#include <filesystem>
#include <fstream>
#include <string>

namespace
{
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

private:
    const char* m_name;
    bool m_had_old;
    std::string m_old;
};

/** A temporary folder, removed with everything in it at exit. */
struct TempFolder
{
    TempFolder()
    {
        char pattern[] = "/tmp/quavaro-fuzz-track-XXXXXX";
        if (const char* made = mkdtemp(pattern))
            path = made;
    }
    ~TempFolder()
    {
        std::error_code ec;
        if (!path.empty())
            std::filesystem::remove_all(path, ec);
    }
    std::string path;
};

/** The graphics driver and a file manager over the repository's data and a temporary user folder,
 *  created once per process unless they exist. Returns the track folder the inputs go to. */
const std::string& trackFolder()
{
    static const std::string folder = []
    {
        static TempFolder tmp;
        const std::string base = tmp.path.empty() ? std::string("/tmp") : tmp.path;
        std::filesystem::create_directories(base + "/Quavaro");
        if (irr_driver == nullptr)
            irr_driver = new IrrDriver();
        if (file_manager == nullptr)
        {
            const EnvOverride data("QUAVARO_DATADIR",
                                   std::filesystem::path(QUAVARO_SOURCE_DATADIR).parent_path().string());
            const EnvOverride save("QUAVARO_SAVEDIR", base + "/save");
            const EnvOverride pwd("PWD", base);
            static char program[] = "fuzz_track_xml";
            static char* argv[] = {program, nullptr};
            file_manager = new FileManager(argv);
        }
        std::filesystem::create_directories(base + "/tracks/fuzzed");
        return base + "/tracks/fuzzed/";
    }();
    return folder;
}

void writeBytes(const std::string& path, const uint8_t* data, size_t size)
{
    std::ofstream out(path, std::ios::binary | std::ios::trunc);
    out.write(reinterpret_cast<const char*>(data), static_cast<std::streamsize>(size));
}
} // namespace

QUAVARO_FUZZ_TARGET(track_xml)
{
    const std::string dir = trackFolder();
    writeBytes(dir + "track.xml", data, size);
    writeBytes(dir + "easter_eggs.xml", data, size);
    try
    {
        Track track(dir + "track.xml");
        // Whatever the file held, reading the description back must be safe.
        track.getName();
        for (const auto& curve : track.getCurves())
        {
            const float end = float(curve->getNumPoints());
            for (float t = -1.0f; t <= end; t += 0.25f)
                curve->getXYZ(t);
        }
        track.getModes().at(0);
        track.getGroups().at(0);
    }
    catch (const std::runtime_error&)
    {
        // A rejected track file is the expected outcome for most inputs.
    }
    return 0;
}
