// The game in a real OpenGL window for the race display's window tests: shipped materials, tracks,
// karts, powerups and start referee, races of rail karts with the game's race display, and pictures
// of the game's frames read through its screenshot.
#pragma once

#include "states_screens/race_gui.hpp"

#include "config/user_config.hpp"
#include "graphics/camera.hpp"
#include "graphics/irr_driver.hpp"
#include "graphics/material_manager.hpp"
#include "graphics/referee.hpp"
#include "guiengine/engine.hpp"
#include "io/file_manager.hpp"
#include "items/powerup_manager.hpp"
#include "karts/kart_properties_manager.hpp"
#include "race/race_manager.hpp"
#include "race/race_world_env.hpp"
#include "states_screens/state_manager.hpp"
#include "support/shipped_karts.hpp"
#include "support/test_env.hpp"
#include "support/window_picture.hpp"
#include "tracks/track.hpp"
#include "tracks/track_manager.hpp"

#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <functional>
#include <optional>
#include <string>
#include <vector>

namespace HudWindow
{
using namespace irr;
namespace fs = std::filesystem;

/** An RGB picture of the window, rows from the top. */
struct Picture
{
    int w = 0, h = 0;
    std::vector<unsigned char> rgb;

    const unsigned char* at(int x, int y) const { return &rgb[(size_t(y) * size_t(w) + size_t(x)) * 3]; }
    bool black(int x, int y) const
    {
        const unsigned char* p = at(x, y);
        return p[0] < 8 && p[1] < 8 && p[2] < 8;
    }
    /** Whether the pixel differs from `other`'s by more than 40 in one channel. */
    bool differs(const Picture& other, int x, int y) const
    {
        const unsigned char* p = at(x, y);
        const unsigned char* q = other.at(x, y);
        return std::abs(p[0] - q[0]) > 40 || std::abs(p[1] - q[1]) > 40 || std::abs(p[2] - q[2]) > 40;
    }
    double brightness() const
    {
        double sum = 0;
        for (unsigned char c : rgb)
            sum += c;
        return rgb.empty() ? 0.0 : sum / double(rgb.size());
    }
};

/** A kart that its rail driver moves along the driveline, shown with the shipped kart's properties
 *  (icon, mini-map icon); its marker can be hidden. */
class MarkedKart : public RaceWorldEnv::RailKart
{
public:
    MarkedKart(unsigned int id, const std::string& ident, int start_position)
        : RailKart(id, ident, start_position)
    {
        m_kart_properties = kart_properties_manager->getKart(ident);
    }
    bool isEliminated() const override { return m_hidden || RailKart::isEliminated(); }
    bool m_hidden = false;
};

/** A standard race on a shipped track with the game's race display and rail karts (`makeKart`)
 *  driven at `railSpeed`; the players' karts get a camera each from `WindowRace::start`, as their
 *  drivers would give them. */
class RailDisplayRace : public RaceWorldEnv::TestRace
{
public:
    void createRaceGUI() override { m_race_gui = new RaceGUI(); }
    AbstractKart* createKart(const std::string& ident, int index, int, int, RaceManager::KartType type) override
    {
        const bool player = type == RaceManager::KT_PLAYER;
        MarkedKart* kart = makeKart(ident, index);
        kart->setTrans(m_track->getStartTransform((unsigned int)index));
        kart->setController(new RaceWorldEnv::RailDriver(kart, player, railSpeed(index)));
        if (player)
            m_num_players++;
        return kart;
    }

protected:
    virtual float railSpeed(int index) const = 0;
    virtual MarkedKart* makeKart(const std::string& ident, int index)
    {
        return new MarkedKart((unsigned int)index, ident, index + 1);
    }
};

/** The game in a real OpenGL window: shipped materials, tracks, karts and powerups, the GUI
 *  engine with its fonts and skin, and a race manager whose normal race is `WorldType`. */
template <typename WorldType> class WindowRace
{
public:
    explicit WindowRace(int width = 1024, int height = 768) : m_window(width, height, /*reinit_file_manager*/ true)
    {
        if (!m_window.ok())
            return;
        UserConfigParams::m_sfx = false;
        UserConfigParams::m_music = false;
        GUIEngine::init(irr_driver->getDevice(), irr_driver->getVideoDriver(), StateManager::get());
        material_manager = new MaterialManager();
        material_manager->loadMaterial();
        m_karts.emplace();
        track_manager = new TrackManager();
        track_manager->loadTrackList();
        // The start referee and the powerups as the game loads them: the textures of the shared
        // models are found next to them.
        const std::string model_dir = file_manager->getDataDir() + "models/";
        file_manager->pushTextureSearchPath(model_dir);
        material_manager->addSharedMaterial(model_dir + "materials.xml");
        Referee::init();
        powerup_manager = new PowerupManager();
        powerup_manager->loadAllPowerups();
        file_manager->popTextureSearchPath();
        race_manager = new RaceManager();
        race_manager->setWorldFactory(RaceManager::MINOR_MODE_NORMAL_RACE, [] { return new WorldType(); });
    }
    ~WindowRace()
    {
        if (!m_window.ok())
            return;
        race_manager->exitRace(true);
        delete race_manager;
        race_manager = nullptr;
        Referee::cleanup();
        delete powerup_manager;
        powerup_manager = nullptr;
        delete track_manager;
        track_manager = nullptr;
        m_karts.reset();
        delete material_manager;
        material_manager = nullptr;
        GUIEngine::cleanUp();
        UserConfigParams::m_sfx.revertToDefaults();
        UserConfigParams::m_music.revertToDefaults();
    }
    WindowRace(const WindowRace&) = delete;
    WindowRace& operator=(const WindowRace&) = delete;

    bool ok() const { return m_window.ok(); }
    const TestEnv::GameDirs& dirs() const { return m_window.dirs(); }

    /** Ends the race that runs (as the game does when the players leave it) and starts a single
     *  race of `karts` shipped karts on `track`, the first `players` of them players' (each with a
     *  camera), in the game's race state. */
    WorldType* start(const std::string& track, int karts, int players, int laps)
    {
        race_manager->exitRace(true);
        const std::vector<std::string> idents = {"pim", "kessa", "bruno", "tilly", "oskar", "zorvek"};
        race_manager->setNumLocalPlayers((unsigned int)players);
        race_manager->setNumPlayers(players);
        for (int i = 0; i < players; i++)
            race_manager->setPlayerKart((unsigned int)i,
                                        RemoteKartInfo(i, idents[size_t(i)], (L"Player " + std::to_wstring(i + 1)).c_str(), 0));
        race_manager->setNumKarts(karts);
        std::vector<std::string> ai;
        for (int i = players; i < karts; i++)
            ai.push_back(idents[size_t(i) % idents.size()]);
        race_manager->setAIKartList(ai);
        race_manager->setTrack(track);
        race_manager->setNumLaps(laps);
        race_manager->setMajorMode(RaceManager::MAJOR_MODE_SINGLE);
        race_manager->startNew(false);
        auto* world = dynamic_cast<WorldType*>(World::m_world);
        if (!world)
            return nullptr;
        for (unsigned int p = 0; p < world->getNumKarts(); p++)
        {
            AbstractKart* kart = world->getKart(p);
            if (kart->getController() && kart->getController()->isPlayerController())
                Camera::m_all_cameras.push_back(new Camera((int)Camera::m_all_cameras.size(), kart));
        }
        StateManager::get()->enterGameState();
        return world;
    }

    /** One frame of the game (scene per camera, race display, GUI) at the race's current time plus
     *  `dt`, with or without the race display, read from the back buffer through the game's
     *  screenshot. */
    Picture frame(bool display, float dt = 0.0f)
    {
        RaceGUIBase* gui = World::m_world->getRaceGUI();
        gui->setEnabled(display);
        m_last_shot.clear();
        const std::string dir = file_manager->getScreenshotDir();
        for (const auto& entry : fs::directory_iterator(dir))
            fs::remove(entry.path());
        irr_driver->requestScreenshot();
        irr_driver->update(dt);
        gui->setEnabled(true);
        // The screenshot announces itself in the display: not part of the next picture.
        gui->clearAllMessages();
        Picture picture;
        for (const auto& entry : fs::directory_iterator(dir))
        {
            video::IImage* image = irr_driver->getVideoDriver()->createImageFromFile(entry.path().string().c_str());
            if (!image)
                continue;
            picture.w = (int)image->getDimension().Width;
            picture.h = (int)image->getDimension().Height;
            picture.rgb.resize(size_t(picture.w) * size_t(picture.h) * 3);
            for (int y = 0; y < picture.h; y++)
                for (int x = 0; x < picture.w; x++)
                {
                    const video::SColor c = image->getPixel((u32)x, (u32)y);
                    unsigned char* p = &picture.rgb[(size_t(y) * size_t(picture.w) + size_t(x)) * 3];
                    p[0] = (unsigned char)c.getRed();
                    p[1] = (unsigned char)c.getGreen();
                    p[2] = (unsigned char)c.getBlue();
                }
            image->drop();
            m_last_shot = entry.path();
        }
        return picture;
    }
    /** Keeps the last frame's picture under `name` in the picture folder (nothing when that frame
     *  gave no screenshot, which the frame's empty picture shows). */
    void keep(const std::string& name)
    {
        if (m_last_shot.empty())
            return;
        const fs::path dir = TestEnv::pictureDir("QUAVARO_RACE_GUI_PICTURES", "race_gui_pictures");
        fs::create_directories(dir);
        fs::copy_file(m_last_shot, dir / (name + ".png"), fs::copy_options::overwrite_existing);
        std::printf("race display picture: %s\n", (dir / (name + ".png")).c_str());
    }
    /** Runs the world (its drivers, phases and cameras) until `done` or `seconds` of race time, a
     *  fixed step a frame. */
    bool runUntil(const std::function<bool()>& done, float seconds)
    {
        const float dt = 1.0f / 60.0f;
        for (float t = 0.0f; t < seconds; t += dt)
        {
            if (done())
                return true;
            World::updateCurrentWorld(dt);
        }
        return done();
    }

private:
    TestEnv::WindowPicture m_window;
    std::optional<TestEnv::ShippedKarts> m_karts;
    fs::path m_last_shot;
};
} // namespace HudWindow
