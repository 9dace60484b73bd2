// Fuzz target: arbitrary bytes loaded as a kart's "kart.xml" over the shipped kart defaults.
#include "fuzz/fuzz_target.hpp"

#include "config/qvr_config.hpp"
#include "graphics/irr_driver.hpp"
#include "io/file_manager.hpp"
#include "karts/kart_properties.hpp"

#include <cstdio>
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
        char pattern[] = "/tmp/quavaro-fuzz-kart-XXXXXX";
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

/** The managers a kart file needs, created once per process unless they already exist: the
 *  graphics driver, a file manager over the repository's data and a temporary user folder, and
 *  the shipped game constants. Returns the folder that kart files are written to. */
const std::string& kartFolder()
{
    static const std::string folder = [] {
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
            static char program[] = "fuzz_kart_file";
            static char* argv[] = {program, nullptr};
            file_manager = new FileManager(argv);
        }
        if (qvr_config == nullptr)
        {
            qvr_config = new QVRConfig();
            qvr_config->load(file_manager->getDataFile("qvr_config.xml"));
        }
        std::filesystem::create_directories(base + "/karts/fuzzed");
        return base + "/karts/fuzzed/";
    }();
    return folder;
}
} // namespace

QUAVARO_FUZZ_TARGET(kart_file)
{
    const std::string path = kartFolder() + "kart.xml";
    {
        std::ofstream out(path, std::ios::binary | std::ios::trunc);
        out.write(reinterpret_cast<const char*>(data), static_cast<std::streamsize>(size));
    }
    try
    {
        KartProperties kart(path);
        // Reading what was loaded must be safe whatever the file held.
        kart.getStartupBoost(0.0f);
        kart.checkListLengths();
    }
    catch (const std::exception&)
    {
        // A rejected kart is the expected outcome for most inputs.
    }
    return 0;
}
