// Fuzz target: loads arbitrary bytes as "config.xml", saves the result and loads it again.
#include "fuzz/fuzz_game_folder.hpp"
#include "fuzz/fuzz_target.hpp"

#include "config/player_profile.hpp"
#include "config/user_config.hpp"
#include "graphics/irr_driver.hpp"
#include "io/file_manager.hpp"
#include "io/xml_cut_short.hpp"
#include "io/xml_node.hpp"

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <iostream>
#include <memory>
#include <string>

namespace
{
struct Settings
{
    /** The path of "config.xml". */
    std::string path;
    /** The file as the game writes it with every setting at its default, read once. */
    std::unique_ptr<XMLNode> defaults;
};

void writeFile(const std::string& path, const char* data, size_t size)
{
    std::ofstream out(path, std::ios::binary | std::ios::trunc);
    out.write(data, std::streamsize(size));
}

/** The graphics driver, the file manager and the settings object over a private temporary
 *  folder (removed at exit), made once for all inputs. */
const Settings& setUp()
{
    static FuzzGameFolder::TempFolder folder("quavaro-fuzz-config");
    static const Settings settings = []
    {
        if (folder.path.empty())
        {
            std::cerr << "fuzz_user_config: cannot make a temporary folder\n";
            std::abort();
        }
        const std::filesystem::path base = folder.path;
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
        Settings made;
        made.path = user_config->getFilePath();
        user_config->saveConfig();
        bool cut_short = false;
        made.defaults.reset(XMLCut::readPrefix(made.path, &cut_short));
        if (!made.defaults || cut_short)
        {
            std::cerr << "fuzz_user_config: the default settings could not be written\n";
            std::abort();
        }
        return made;
    }();
    return settings;
}

/** Puts every setting back to its default, so that no input sees what the one before it read:
 *  from the default tree kept in memory, which costs a fraction of reading the file again. */
void resetToDefaults(const Settings& settings)
{
    user_config->readSettings(settings.defaults.get());
    UserConfigParams::m_all_players.deleteAll();
    UserConfigParams::m_saved_grand_prix_list.deleteAll();
}
} // namespace

QUAVARO_FUZZ_TARGET(user_config)
{
    const Settings& settings = setUp();
    resetToDefaults(settings);
    writeFile(settings.path, reinterpret_cast<const char*>(data), size);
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
    // The copies kept of broken inputs go too: with ten of them each broken input would be
    // compared with every one.
    std::error_code ec;
    for (int n = 0; n <= 9; n++)
        std::filesystem::remove(settings.path + ".bak" + (n == 0 ? std::string() : "." + std::to_string(n)), ec);
    return 0;
}
