// The game's folders over a temporary place, and the file manager over them, for tests.
#include "support/game_dirs.hpp"

#include <fstream>

#include "graphics/irr_driver.hpp"
#include "io/file_manager.hpp"

namespace fs = std::filesystem;

namespace TestEnv
{
namespace
{
/** Creates the folders before the variables name them. */
std::string prepared(const TempDir& tmp, const std::optional<std::string>& data_root)
{
    fs::create_directories(tmp.path() / "home" / "Quavaro");
    if (data_root)
        return *data_root;
    // With a temporary folder /tmp/x, this makes /tmp/x/data/data and returns /tmp/x/data: the
    // root is the outer folder, the inner one belongs to its contents.
    fs::create_directories(tmp.path() / "data" / "data");
    return (tmp.path() / "data").string();
}
} // namespace

// Relies on m_tmp being declared first: it exists before prepared(), home() and configDir() use
// it, and it is destroyed last, after the variables are restored.
GameDirs::GameDirs(const std::optional<std::string>& data_root)
    : m_data("QUAVARO_DATADIR", prepared(m_tmp, data_root)), m_pwd("PWD", home().string()),
      m_save("QUAVARO_SAVEDIR", configDir().string())
{
}

bool GameDirs::writeRememberedPlayerSettings(const std::string& more) const
{
    // The constructor only names this folder in QUAVARO_SAVEDIR, so it is created here before the
    // file is opened.
    std::filesystem::create_directories(configDir());
    std::ofstream config(configDir() / "config.xml");
    config << "<qvrconfig version=\"8\">\n"
              "    <default_player value=\"tester\" />\n"
              "    <AddonAndNews enable_internet=\"2\" />\n"
              "    <Player name=\"tester\" guest=\"false\" use_frequency=\"0\" unique_id=\"1\" />\n"
           << more << "</qvrconfig>\n";
    return config.good();
}

bool GameDirs::writeFirstStartSettings(const std::string& lines) const
{
    std::filesystem::create_directories(configDir());
    std::ofstream config(configDir() / "config.xml");
    config << "<qvrconfig version=\"8\">\n" << lines << "</qvrconfig>\n";
    return config.good();
}

GameDirs::~GameDirs()
{
    // Runs before the members are destroyed, so the file manager goes while its folders and
    // variables still exist.
    stopFileManager();
}

void startFileManager(bool with_file_manager)
{
    // Static storage keeps the argument pointers valid after this function returns.
    static char program[] = "quavaro";
    static char* argv[] = {program, nullptr};
    irr_driver = new IrrDriver();
    if (with_file_manager)
        file_manager = new FileManager(argv);
}

void stopFileManager()
{
    // Reverse order of creation; resetting each global to null makes a second call, such as the
    // one from ~GameDirs(), do nothing.
    delete file_manager;
    file_manager = nullptr;
    delete irr_driver;
    irr_driver = nullptr;
}
} // namespace TestEnv
