// The program's entry point: start-up, the main loop and shut-down.
//
// Start-up creates the managers in a fixed order, because each one relies on those before it:
// the graphics driver first (its window-less device gives the engine's file system), then the file
// manager, the user settings, the translations and the game constants; then the window opens, and
// the input manager reads the bindings once the log goes to its file.
// Shut-down saves the settings and deletes the managers in the reverse order, the graphics driver
// last, which closes the window.
#include "audio/music_manager.hpp"
#include "audio/sfx_manager.hpp"
#include "config/qvr_config.hpp"
#include "config/user_config.hpp"
#include "graphics/irr_driver.hpp"
#include "input/input_manager.hpp"
#include "io/file_manager.hpp"
#include "main_loop.hpp"
#include "race/race_manager.hpp"
#include "tracks/track_manager.hpp"
#include "utils/log.hpp"
#include "utils/translation.hpp"

#include <cstdlib>
#include <ctime>
#include <exception>
#include <string>

namespace
{
/** Creates the objects needed before anything can be read: the graphics driver without a
 *  window, the file manager, the user settings (with the player profiles), the translations and
 *  the empty game constants. */
void initUserConfig(char* argv[])
{
    irr_driver = new IrrDriver();
    file_manager = new FileManager(argv);
    user_config = new UserConfig();
    const bool config_ok = user_config->loadConfig();

    // A language chosen in the options wins over the environment's.
    const std::string language = UserConfigParams::m_language;
    if (language != "system")
        setenv("LANGUAGE", language.c_str(), 1);

    translations = new Translations();
    qvr_config = new QVRConfig();
    user_config->postLoadInit();

    if (!config_ok || UserConfigParams::m_all_players.size() == 0)
    {
        user_config->addDefaultPlayer();
        user_config->saveConfig();
    }
}

/** Loads the game constants, opens the window and creates the remaining managers. */
void initRest()
{
    qvr_config->load(file_manager->getDataFile("qvr_config.xml"));
    // The window and the OpenGL device in the configured mode; without any display this ends
    // the program with a message.
    irr_driver->initDevice();
    // The music manager opens the audio device; without one the game runs silently.
    music_manager = new MusicManager();
    sfx_manager = new SFXManager();
    track_manager = new TrackManager();

    // Installed add-on tracks are searched after the shipped ones.
    TrackManager::addTrackSearchDir(file_manager->getAddonsFile("tracks/"));
    track_manager->loadTrackList();
    // Music descriptions that name tracks join those tracks' music lists.
    music_manager->addMusicToTracks();

    race_manager = new RaceManager();
    race_manager->setNumLocalPlayers(1);
}

/** Deletes every manager that exists, in the fixed order: the graphics driver last, since the
 *  file manager holds its file system. */
void cleanQuavaro()
{
    delete main_loop;
    main_loop = nullptr;
    if (irr_driver)
        irr_driver->updateConfigIfRelevant();
    delete race_manager;
    race_manager = nullptr;
    delete track_manager;
    track_manager = nullptr;
    delete sfx_manager;
    sfx_manager = nullptr;
    delete music_manager;
    music_manager = nullptr;
    delete qvr_config;
    qvr_config = nullptr;
    delete user_config;
    user_config = nullptr;
    delete translations;
    translations = nullptr;
    delete file_manager;
    file_manager = nullptr;
    delete irr_driver;
    irr_driver = nullptr;
}
} // namespace

int main(int argc, char* argv[])
{
    (void)argc;
    std::srand(static_cast<unsigned int>(std::time(nullptr)));

    // A start that fails ends with a non-zero exit status, after the usual shut-down.
    int exit_status = 0;
    try
    {
        initUserConfig(argv);
        initRest();
        // From here on the log also goes to "stdout.log" in the user's config directory.
        file_manager->redirectOutput();
        // The keyboards and pads, with the bindings of "input.xml", start out in the menus.
        input_manager = new InputManager();
        input_manager->setMode(InputManager::IDM_MENU);
        main_loop = new MainLoop();
    }
    catch (const std::exception& e)
    {
        Log::error("main", "Exception caught : %s.", e.what());
        Log::error("main", "Aborting Quavaro.");
        exit_status = 1;
    }

    // Shut-down: a normal exit clears the crash flag before the settings are saved.
    const bool had_user_config = user_config != nullptr;
    if (user_config != nullptr)
    {
        if (UserConfigParams::m_crashed)
            UserConfigParams::m_crashed = false;
        user_config->saveConfig();
    }
    delete input_manager;
    input_manager = nullptr;
    cleanQuavaro();
    if (had_user_config)
        Log::closeOutputFiles();
    return exit_status;
}
