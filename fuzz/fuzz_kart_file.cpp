// Fuzz target: arbitrary bytes loaded as a kart's "kart.xml" over the shipped kart defaults.
#include "fuzz/fuzz_target.hpp"
#include "fuzz/fuzz_game_folder.hpp"

#include "config/qvr_config.hpp"
#include "io/file_manager.hpp"
#include "karts/kart_properties.hpp"

#include <exception>
#include <string>

namespace
{
/** The game constants a kart file is read over, loaded once per process unless they exist.
 *  Returns the folder that kart files are written to. */
const std::string& kartFolder()
{
    static const std::string folder = [] {
        const std::string dir = FuzzGameFolder::folder("fuzz_kart_file", "karts/fuzzed");
        if (qvr_config == nullptr)
        {
            qvr_config = new QVRConfig();
            qvr_config->load(file_manager->getDataFile("qvr_config.xml"));
        }
        return dir;
    }();
    return folder;
}
} // namespace

QUAVARO_FUZZ_TARGET(kart_file)
{
    const std::string path = kartFolder() + "kart.xml";
    FuzzGameFolder::writeBytes(path, data, size);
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
