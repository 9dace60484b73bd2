// The program's entry point: start-up, the main loop and shut-down.
//
// Start-up creates the managers in a fixed order, because each one relies on those before it:
// the graphics driver first (its window-less device gives the engine's file system), then the file
// manager, the user settings, the translations and the game constants; a first look at the command
// line acts before the window opens; then the window, the GUI, sound and the data managers; the
// shared game data loads with loading-screen icons in between; a second look at the command line
// sets up the race; then either the race starts at once or the first screen shows.
// Shut-down saves the settings and deletes the managers in a fixed order, the graphics driver
// last, which closes the window.
#include "addons/addons_manager.hpp"
#include "addons/inetwork_http.hpp"
#include "addons/news_manager.hpp"
#include "audio/music_manager.hpp"
#include "audio/sfx_manager.hpp"
#include "config/player_profile.hpp"
#include "config/qvr_config.hpp"
#include "config/user_config.hpp"
#include "graphics/irr_driver.hpp"
#include "graphics/material_manager.hpp"
#include "graphics/particle_kind_manager.hpp"
#include "graphics/referee.hpp"
#include "guiengine/engine.hpp"
#include "guiengine/modaldialog.hpp"
#include "input/device_manager.hpp"
#include "input/input_manager.hpp"
#include "io/file_manager.hpp"
#include "io/xml_node.hpp"
#include "items/attachment_manager.hpp"
#include "items/item_manager.hpp"
#include "items/powerup_manager.hpp"
#include "items/projectile_manager.hpp"
#include "karts/controllers/controller.hpp"
#include "karts/kart.hpp"
#include "karts/kart_properties.hpp"
#include "karts/kart_properties_manager.hpp"
#include "main_heap.hpp"
#include "main_loop.hpp"
#include "network/network_manager.hpp"
#include "progression/grand_prix_manager.hpp"
#include "progression/highscore_manager.hpp"
#include "progression/unlock_manager.hpp"
#include "race/history.hpp"
#include "race/profile_world.hpp"
#include "race/race_manager.hpp"
#include "race/replay_play.hpp"
#include "race/replay_recorder.hpp"
#include "race/world.hpp"
#include "states_screens/dialogs/message_dialog.hpp"
#include "states_screens/gamepad_visualisation.hpp"
#include "states_screens/state_manager.hpp"
#include "states_screens/story_mode_lobby.hpp"
#include "tracks/track_manager.hpp"
#include "utils/command_line.hpp"
#include "utils/log.hpp"
#include "utils/qvr_time.hpp"
#include "utils/translation.hpp"

#include <cstddef>
#include <cstdio>
#include <cstdlib>
#include <ctime>
#include <exception>
#include <filesystem>
#include <memory>
#include <string>
#include <unistd.h>

namespace
{
/** What a race without graphics keeps in the heap, taken in one piece at start-up: the karts, the
 *  track's models and, most of it, the track's collision mesh and tree (some 60 MiB for the
 *  largest shipped track). */
constexpr std::size_t HEADLESS_RACE_BYTES = std::size_t(64) << 20;

/** Creates the objects needed before anything can be read: the graphics driver without a
 *  window, the file manager, the user settings (with the player profiles), the translations and
 *  the empty game constants. */
void initUserConfig(char* argv[])
{
    irr_driver = new IrrDriver();
    file_manager = new FileManager(argv);
    user_config = new UserConfig();
    std::error_code no_file;
    const bool had_config = std::filesystem::exists(user_config->getFilePath(), no_file);
    // An unreadable file is kept as a backup by the loader before the defaults replace it.
    const bool config_ok = user_config->loadConfig();

    // A language chosen in the options wins over the environment's.
    const std::string language = UserConfigParams::m_language;
    if (language != "system")
        setenv("LANGUAGE", language.c_str(), 1);

    translations = new Translations();
    qvr_config = new QVRConfig();
    user_config->postLoadInit();
    // The log says it too, but a player sees the menus: the main menu shows this once.
    if (had_config && !config_ok)
        user_config->setWarning(_LTR("Your settings file could not be read, so the game started with the default "
                                  "settings. The old file was kept next to it."));

    if (!config_ok || UserConfigParams::m_all_players.size() == 0)
    {
        user_config->addDefaultPlayer();
        user_config->saveConfig();
    }
}

/** Adds a texture to the loading screen's row of icons. Most icons only decorate the loading
 *  screen: a missing one is reported and the game goes on. A `required` one is also used by the
 *  menus every start needs (the lock badge, the grand-prix cup): without its file the game ends. */
void addLoadingIcon(const std::string& path, const char* name, bool required = false)
{
    if (required && path.empty())
        Log::fatal("main", "Can not find %s, aborting.", name);
    irr::video::ITexture* icon =
        path.empty() ? nullptr
                     : irr_driver->getTexture(path, /*premul*/ false, /*prediv*/ false, /*complain*/ false);
    if (icon)
        GUIEngine::addLoadingIcon(icon);
    else
        Log::warn("main", "Can not find %s.", name);
    // Each icon ends a loading step: a window closed meanwhile ends start-up here.
    irr_driver->stopLoadingIfClosed(name);
}

/** Loads the game constants, opens the window and creates the remaining managers. False when the
 *  gamepad diagnostic was asked for instead of the game: only the window exists then. */
bool initRest()
{
    // Does nothing when the command line named another constants file, which is loaded already.
    qvr_config->load(file_manager->getDataFile("qvr_config.xml"));
    // The window and the OpenGL device in the configured mode; without graphics the window-less
    // device stays.
    irr_driver->initDevice();
    if (UserConfigParams::m_gamepad_visualisation)
        return false;
    GUIEngine::init(irr_driver->getDevice(), irr_driver->getVideoDriver(), StateManager::get());
    // From here on a close of the window is acted on after each step of loading.
    irr_driver->stopLoadingIfClosed("the GUI");

    news_manager = new NewsManager();
    addons_manager = new AddonsManager();
    INetworkHttp::create();
    INetworkHttp::m_network_http->startNetworkThread();

    // The music manager opens the audio device; without one the game runs silently.
    music_manager = new MusicManager();
    irr_driver->stopLoadingIfClosed("the music");
    sfx_manager = new SFXManager();
    irr_driver->stopLoadingIfClosed("the sounds");
    history = new History();
    ReplayRecorder::m_replay_recorder = new ReplayRecorder();
    material_manager = new MaterialManager();
    track_manager = new TrackManager();
    kart_properties_manager = new KartPropertiesManager();
    projectile_manager = new ProjectileManager();
    powerup_manager = new PowerupManager();
    attachment_manager = new AttachmentManager();
    highscore_manager = new HighscoreManager();
    network_manager = new NetworkManager();
    if (!ProfileWorld::m_no_graphics)
    {
        // While the race waits for its LAN peers (up to seconds), the window stays alive: its
        // events are handled and the frame is drawn again; a close request ends the wait.
        network_manager->setWaitPump(
            []
            {
                if (main_loop && main_loop->isAborted())
                    return false;
                if (irr_driver->closeRequested())
                {
                    if (main_loop)
                        main_loop->abort();
                    return false;
                }
                // Before the main loop runs (the command line's set-up) only the events are
                // handled; from then on the frame is drawn as well (a step of 0: nothing moves).
                if (!main_loop)
                    return irr_driver->getDevice()->run();
                irr_driver->update(0.0f);
                return !main_loop->isAborted();
            });
    }

    // Installed add-on karts and tracks are searched after the shipped ones.
    KartPropertiesManager::addKartSearchDir(file_manager->getAddonsFile("karts/"));
    TrackManager::addTrackSearchDir(file_manager->getAddonsFile("tracks/"));
    track_manager->loadTrackList();
    irr_driver->stopLoadingIfClosed("the tracks");
    // Music descriptions that name tracks join those tracks' music lists.
    music_manager->addMusicToTracks();
    addLoadingIcon(file_manager->getTextureFile("notes.png"), "notes.png");

    grand_prix_manager = new GrandPrixManager();
    grand_prix_manager->checkConsistency();
    addLoadingIcon(file_manager->getTextureFile("cup_gold.png"), "cup_gold.png", /*required*/ true);

    race_manager = new RaceManager();
    // A single normal race of three laps for one local player, at the difficulty last chosen,
    // until the menus or the command line say otherwise.
    race_manager->setNumLocalPlayers(1);
    race_manager->setNumLaps(3);
    race_manager->setMajorMode(RaceManager::MAJOR_MODE_SINGLE);
    race_manager->setMinorMode(RaceManager::MINOR_MODE_NORMAL_RACE);
    race_manager->clearOverworldPosition();
    const int difficulty = UserConfigParams::m_difficulty;
    race_manager->setDifficulty(difficulty >= RaceManager::DIFFICULTY_EASY &&
                                        difficulty < RaceManager::DIFFICULTY_COUNT
                                    ? RaceManager::Difficulty(difficulty)
                                    : RaceManager::DIFFICULTY_EASY);
    return true;
}

/** Gives every kart a Christmas hat when the season or the setting asks for it. */
void handleXmasMode()
{
    int day = 0, month = 0;
    QvrTime::getDate(&day, &month, nullptr);
    if (useChristmasHats(UserConfigParams::m_xmas_mode, day, month))
        kart_properties_manager->setHatMeshName("christmas_hat.b3d");
}

/** Loads the data every race shares: materials, karts, challenges, projectiles, the referee,
 *  powerups, items and attachments, with loading-screen icons in between. */
void loadGameData()
{
    material_manager->loadMaterial();
    addLoadingIcon(file_manager->getGUIDir() + "options_video.png", "options_video.png");
    kart_properties_manager->loadAllKarts(true);
    irr_driver->stopLoadingIfClosed("the karts");
    handleXmasMode();
    unlock_manager = new UnlockManager();
    addLoadingIcon(file_manager->getTextureFile("gui_lock.png"), "gui_lock.png", /*required*/ true);
    projectile_manager->loadData();
    irr_driver->stopLoadingIfClosed("the projectiles");

    // Textures named by the shared models are found next to them while these load; their
    // materials stay for the whole run.
    const std::string model_dir = file_manager->getDataDir() + "models/";
    const bool have_model_dir = file_manager->isDirectory(model_dir);
    if (have_model_dir)
    {
        file_manager->pushTextureSearchPath(model_dir);
        std::FILE* materials = std::fopen((model_dir + "materials.xml").c_str(), "r");
        if (materials)
        {
            std::fclose(materials);
            material_manager->addSharedMaterial(model_dir + "materials.xml");
        }
    }
    Referee::init();
    powerup_manager->loadAllPowerups();
    irr_driver->stopLoadingIfClosed("the powerups");
    ItemManager::loadDefaultItemMeshes();
    addLoadingIcon(file_manager->getGUIDir() + "gift.png", "gift.png");
    if (have_model_dir)
        file_manager->popTextureSearchPath();
    attachment_manager->loadModels();
    addLoadingIcon(file_manager->getGUIDir() + "banana.png", "banana.png");
}

/** The answer to the one-time question whether the game may use the internet: the download
 *  service is rebuilt under the new setting. */
class ConfirmServer : public MessageDialog::IConfirmDialogListener
{
public:
    void onConfirm() override { answer(1); }
    void onCancel() override { answer(2); }

private:
    static void answer(int status)
    {
        INetworkHttp::destroy();
        UserConfigParams::m_internet_status = status;
        GUIEngine::ModalDialog::dismiss();
        INetworkHttp::create();
        INetworkHttp::m_network_http->startNetworkThread();
    }
};

/** The first menu: the player-selection lobby (it goes on to the main menu by itself for a
 *  remembered player), the internet question when it was never answered, and important news. */
void showFirstMenu()
{
    StateManager::get()->pushScreen(StoryModeLobbyScreen::getInstance());
    if (UserConfigParams::m_internet_status == 0)
        new MessageDialog(_LTR("Quavaro may connect to a server to download add-ons and notify you of updates. "
                            "Would you like this feature to be enabled? (To change this setting at a later "
                            "time, go to options, select tab 'User Interface', and edit \"Allow Quavaro to "
                            "connect to the internet\")."),
                          MessageDialog::MESSAGE_DIALOG_CONFIRM, new ConfirmServer(), true);
    const irr::core::stringw news = news_manager->getImportantMessage();
    if (news.size() > 0)
        new MessageDialog(news);
}

/** Without internet access the add-ons list fetched earlier still tells which add-ons exist. */
void readCachedAddonsList()
{
    if (UserConfigParams::m_internet_status == 1)
        return;
    const std::string path = file_manager->getAddonsFile("addons.xml");
    std::FILE* file = std::fopen(path.c_str(), "r");
    if (!file)
        return;
    std::fclose(file);
    std::unique_ptr<XMLNode> xml(file_manager->createXMLTree(path));
    if (xml)
        addons_manager->initOnline(xml.release()); // takes the tree
}

/** The player drives at once: active player 0 is the first profile with the first keyboard,
 *  in the kart of the settings, and the GUI enters the game state. */
void setUpCommandLinePlayer()
{
    InputDevice* keyboard = input_manager->getDeviceManager()->getKeyboardCount() > 0
                                ? input_manager->getDeviceManager()->getKeyboard(0)
                                : nullptr;
    StateManager::get()->createActivePlayer(UserConfigParams::m_all_players.get(0), keyboard);

    std::string kart = UserConfigParams::m_default_kart;
    if (!kart_properties_manager->getKart(kart))
    {
        Log::warn("main", "Kart '%s' is unknown so will use the default kart.", kart.c_str());
        UserConfigParams::m_default_kart.revertToDefaults();
        kart = UserConfigParams::m_default_kart;
    }
    if (!kart_properties_manager->getKart(kart) && kart_properties_manager->getNumberOfKarts() > 0)
    {
        // The default kart is damaged or missing too (its loader said why): the first kart that
        // loaded drives instead, so that the race can still start.
        const std::string first = kart_properties_manager->getKartById(0)->getIdent();
        Log::warn("main", "The default kart '%s' cannot be used either; kart '%s' is used instead.",
                  kart.c_str(), first.c_str());
        kart = first;
    }
    race_manager->setLocalKartInfo(0, kart);

    input_manager->getDeviceManager()->setAssignMode(ASSIGN_FIXED);
    StateManager::get()->enterGameState();
}

/** Starts the race the command line set up. False, with the reason in the log, when it could not
 *  start (a missing or broken track, too few start positions). */
bool startCommandLineRace()
{
    if (network_manager->getMode() != NetworkManager::NW_NONE)
    {
        // A LAN race: the server collects its clients and sends the race; a client takes it.
        if (!network_manager->runCommandLineSetup())
        {
            Log::error("main", "The LAN race could not be set up.");
            return false;
        }
        race_manager->startNew(false);
    }
    else
    {
        NetworkManager::setupPlayerKartInfo();
        race_manager->computeRandomKartList();
        race_manager->startNew(false);
    }
    if (!World::m_world && irr_driver->closeRequested())
        throw IrrDriver::WindowClosed(); // the race's loading stopped there
    if (!World::m_world)
    {
        const std::string& reason = race_manager->getStartError();
        Log::error("main", "The race could not start: %s",
                   reason.empty() ? "no world was created" : reason.c_str());
        return false;
    }
    return true;
}

/** Deletes every manager that exists, in the fixed order: the graphics driver last, since the
 *  file manager holds its file system. */
void cleanQuavaro()
{
    delete main_loop;
    main_loop = nullptr;
    if (irr_driver)
        irr_driver->updateConfigIfRelevant();
    // The download thread reports to managers deleted below.
    if (INetworkHttp::m_network_http)
        INetworkHttp::m_network_http->stopNetworkThread();
    if (irr_driver)
        Referee::cleanup();
    delete ReplayPlay::m_replay_play;
    ReplayPlay::m_replay_play = nullptr;
    delete race_manager;
    race_manager = nullptr;
    INetworkHttp::destroy();
    delete news_manager;
    news_manager = nullptr;
    delete addons_manager;
    addons_manager = nullptr;
    delete network_manager;
    network_manager = nullptr;
    delete grand_prix_manager;
    grand_prix_manager = nullptr;
    delete highscore_manager;
    highscore_manager = nullptr;
    delete attachment_manager;
    attachment_manager = nullptr;
    if (irr_driver)
        ItemManager::removeTextures();
    delete powerup_manager;
    powerup_manager = nullptr;
    delete projectile_manager;
    projectile_manager = nullptr;
    delete kart_properties_manager;
    kart_properties_manager = nullptr;
    delete track_manager;
    track_manager = nullptr;
    delete material_manager;
    material_manager = nullptr;
    delete history;
    history = nullptr;
    delete ReplayRecorder::m_replay_recorder;
    ReplayRecorder::m_replay_recorder = nullptr;
    delete sfx_manager;
    sfx_manager = nullptr;
    delete music_manager;
    music_manager = nullptr;
    ParticleKindManager::destroy();
    // The progress file is saved with the players' names: before the profiles go.
    delete unlock_manager;
    unlock_manager = nullptr;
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
    StateManager::deallocate();
}

/** Every end of the program goes through here: the managers are deleted (the download thread
 *  stopped first) and the log is flushed and closed. Returns the exit status. */
int terminateQuavaro(int exit_status)
{
    delete input_manager;
    input_manager = nullptr;
    const bool had_user_config = user_config != nullptr;
    cleanQuavaro();
    if (had_user_config)
        Log::closeOutputFiles();
    std::fflush(stdout);
    std::fflush(stderr);
    return exit_status;
}

/** A race still running when the game ends (its window was closed) is noted in the log: its
 *  phase, its clock and how far each kart got from its start, which tells where the race stood. */
void logRunningRace()
{
    const World* world = World::m_world;
    if (!world)
        return;
    Log::info("main", "Race left in phase %d after %.2f s.", int(world->getPhase()), world->getTime());
    for (unsigned int i = 0; i < world->getNumKarts(); i++)
    {
        AbstractKart* kart = world->getKart(i);
        const Kart* full_kart = dynamic_cast<const Kart*>(kart);
        const float moved =
            full_kart ? (kart->getXYZ() - Vec3(full_kart->getResetTransform().getOrigin())).length() : 0.0f;
        const Controller* controller = kart->getController();
        Log::info("main", "Kart %u '%s' (%s): %.1f m from its start.", i, kart->getIdent().c_str(),
                  controller ? controller->getControllerName().c_str() : "no driver", moved);
    }
}

/** The normal end, also after an exception: the settings are saved with the crash flag cleared
 *  (and the sound a profiling run switched off back on), the players and dialogs let go. */
int shutDown(int exit_status)
{
    logRunningRace();
    // The download thread ends before the last save: the settings it changed up to its end
    // (server address, news and add-on times) are handed over by destroy() and saved below.
    if (INetworkHttp::m_network_http)
        INetworkHttp::m_network_http->stopNetworkThread();
    INetworkHttp::destroy();
    if (user_config != nullptr)
    {
        if (UserConfigParams::m_crashed)
            UserConfigParams::m_crashed = false;
        restoreSoundSettings();
        user_config->saveConfig();
    }
    StateManager::get()->resetActivePlayers();
    // The GUI goes before the input manager and the window: an open dialog keeps the input mode
    // it restores on closing, and the fonts hold textures of the window.
    GUIEngine::cleanUp();
    GUIEngine::deallocate();
    return terminateQuavaro(exit_status);
}
} // namespace

int main(int argc, char* argv[])
{
    std::srand(static_cast<unsigned int>(std::time(nullptr)));
    // Colour codes only where a terminal shows them, not in files and pipes.
    if (!isatty(fileno(stdout)))
        Log::m_no_colors = true;

    int exit_status = 0;
    try
    {
        initUserConfig(argv);
        int cmd_exit = 0;
        if (!handleCmdLinePreliminary(argc, argv, cmd_exit))
            return terminateQuavaro(cmd_exit);
        // The window, the fonts, the skin and the karts fill the heap next: it is taken in one piece.
        // Without graphics (a headless race) no textures are loaded, but the track's collision mesh
        // and tree fill about as much.
        MainHeap::reserve(ProfileWorld::m_no_graphics ? HEADLESS_RACE_BYTES : MainHeap::STARTUP_BYTES);
        if (!initRest())
        {
            // The gamepad diagnostic replaces the game; nothing is saved.
            gamepadVisualisation();
            return terminateQuavaro(0);
        }
        // From here on the log also goes to "stdout.log" in the user's config directory.
        file_manager->redirectOutput();
        // The keyboards and pads, with the bindings of "input.xml", start out in the menus.
        input_manager = new InputManager();
        input_manager->setMode(InputManager::IDM_MENU);
        main_loop = new MainLoop();
        loadGameData();

        if (!handleCmdLine(argc, argv, cmd_exit))
            return terminateQuavaro(cmd_exit);

        addons_manager->checkInstalledAddons();
        readCachedAddonsList();

        if (UserConfigParams::m_no_start_screen)
            setUpCommandLinePlayer();
        else
            showFirstMenu();

        if (history->replayHistory())
        {
            // A history replay is a debugging run of its own; it ends the program.
            // A missing or broken file was reported by the history.
            if (!history->Load())
                return terminateQuavaro(-2);
            if (!startCommandLineRace())
                return terminateQuavaro(1);
            main_loop->run();
            return terminateQuavaro(-3);
        }

        if (!network_manager->initialiseConnections())
            Log::error("main", "Problems initialising network connections,\nRunning in non-network mode.");

        bool race_ok = true;
        if (ProfileWorld::isProfileMode())
        {
            // Profiling drives one single race at the hard difficulty.
            race_manager->setMajorMode(RaceManager::MAJOR_MODE_SINGLE);
            race_manager->setDifficulty(RaceManager::DIFFICULTY_HARD);
            race_ok = startCommandLineRace();
        }
        else if (UserConfigParams::m_no_start_screen)
            race_ok = startCommandLineRace();

        // A race asked for on the command line that cannot start ends the game.
        if (race_ok)
        {
            Log::info("main", "Start-up finished.");
            main_loop->run();
            // The clients and the server of a LAN race take leave of each other.
            network_manager->finishResultBarrier();
            // A race still under way (its window was closed) is noted, and its world (karts,
            // track, race GUI) deleted before the players, the GUI and the managers it uses.
            logRunningRace();
            delete World::m_world;
            World::m_world = nullptr;
        }
        else
            exit_status = 1;
    }
    catch (const IrrDriver::WindowClosed&)
    {
        // The player closed the window while the game or a race loaded: a normal end.
        Log::info("main", "The window was closed before loading ended.");
        exit_status = 0;
    }
    catch (const std::exception& e)
    {
        Log::error("main", "Exception caught : %s.", e.what());
        Log::error("main", "Aborting Quavaro.");
        exit_status = 1;
    }
    return shutDown(exit_status);
}
