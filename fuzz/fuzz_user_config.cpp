// Fuzz target: loads arbitrary bytes as "config.xml", saves the result and loads it again.
#include "fuzz/fuzz_target.hpp"

#include "config/player_profile.hpp"
#include "config/user_config.hpp"
#include "graphics/irr_driver.hpp"
#include "io/file_manager.hpp"

#include <unistd.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <iostream>
#include <string>

namespace
{
/** The graphics driver, the file manager and the settings object over a private temporary
 *  folder, made once for all inputs. Returns the path of "config.xml". */
const std::string& setUp()
{
    static const std::string path = [] {
        const std::filesystem::path base = std::filesystem::temp_directory_path() /
                                           ("quavaro-fuzz-config-" + std::to_string(getpid()));
        std::filesystem::create_directories(base / "data" / "data");
        std::filesystem::create_directories(base / "home" / "Quavaro");
        setenv("QUAVARO_DATADIR", (base / "data").c_str(), 1);
        setenv("PWD", (base / "home").c_str(), 1);
        setenv("QUAVARO_SAVEDIR", (base / "home" / "config").c_str(), 1);
        if (!irr_driver)
            irr_driver = new IrrDriver();
        if (!file_manager)
        {
            static char program[] = "quavaro";
            static char* argv[] = {program, nullptr};
            file_manager = new FileManager(argv);
        }
        if (!user_config)
            user_config = new UserConfig();
        return user_config->getFilePath();
    }();
    return path;
}
} // namespace

QUAVARO_FUZZ_TARGET(user_config)
{
    const std::string& path = setUp();
    {
        std::ofstream out(path, std::ios::binary | std::ios::trunc);
        out.write(reinterpret_cast<const char*>(data), std::streamsize(size));
    }
    user_config->loadConfig();
    const unsigned int players = UserConfigParams::m_all_players.size();
    const unsigned int saved_gps = UserConfigParams::m_saved_grand_prix_list.size();

    // Whatever was read must survive a save and a second load.
    user_config->saveConfig();
    if (!user_config->loadConfig() || UserConfigParams::m_all_players.size() != players ||
        UserConfigParams::m_saved_grand_prix_list.size() != saved_gps)
    {
        std::cerr << "fuzz_user_config: the saved settings did not load back\n";
        std::abort();
    }
    UserConfigParams::m_all_players.deleteAll();
    UserConfigParams::m_saved_grand_prix_list.deleteAll();
    return 0;
}
