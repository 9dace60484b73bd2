// Test helper: the game's folders over a temporary place, and the file manager over them.
#pragma once

#include "support/test_env.hpp"

#include <cstdlib>
#include <filesystem>
#include <optional>
#include <string>

namespace TestEnv
{
/** Settings (lines inside "config.xml") of the lowest graphics level with plain bilinear texture
 *  filtering, for the window tests: Mesa's software renderer draws such frames faster, and none of
 *  these tests looks at effects, animated karts or texture detail. */
constexpr const char* LOWEST_GRAPHICS =
    "    <GFX anim_gfx=\"false\" weather_gfx=\"false\" steering_animations=\"0\" anisotropic=\"0\"\n"
    "         trilinear=\"false\" antialiasing=\"0\" pixel_shaders=\"false\" postprocess_enabled=\"false\" />\n";

/**
 * A fresh folder with "data/" (the data root, QUAVARO_DATADIR, with its "data/" folder),
 * "home/" (PWD, with the "Quavaro/" folder in which the file manager keeps add-ons and
 * screenshots) and "home/config/" (QUAVARO_SAVEDIR, the folder of "config.xml"). The
 * variables are restored and the folder removed when the object goes; so are the graphics
 * driver and the file manager if they are still up.
 */
class GameDirs
{
public:
    /** With a data root given, that folder is used instead of the temporary "data/". */
    explicit GameDirs(const std::optional<std::string>& data_root = std::nullopt);
    ~GameDirs();
    GameDirs(const GameDirs&) = delete;
    GameDirs& operator=(const GameDirs&) = delete;

    const TempDir& tmp() const { return m_tmp; }
    std::filesystem::path home() const { return m_tmp.path() / "home"; }
    std::filesystem::path configDir() const { return home() / "config"; }
    /** Writes a "config.xml" of the remembered player "tester" who answered the internet
     *  question, so that the game opens on the main menu; `more` (whole lines of further
     *  settings) goes inside. False when the file could not be written. */
    bool writeRememberedPlayerSettings(const std::string& more = "") const;
    /** Writes a "config.xml" with only the settings `lines` and no player: the game starts as on
     *  a first start (the internet question, the player lobby) with those settings. */
    bool writeFirstStartSettings(const std::string& lines) const;
    /** The folder for a window test's pictures: QUAVARO_TEST_SCREENSHOTS when set (so that they
     *  outlive the test), else "shots" in the configuration folder. Created when missing. */
    std::string pictureFolder() const
    {
        const char* keep = std::getenv("QUAVARO_TEST_SCREENSHOTS");
        const std::filesystem::path shots = keep ? std::filesystem::path(keep) : configDir() / "shots";
        std::filesystem::create_directories(shots);
        return shots.string();
    }

private:
    TempDir m_tmp;
    ScopedEnv m_data;
    ScopedEnv m_pwd;
    ScopedEnv m_save;
};

/** Creates the graphics driver and the file manager (the game's globals) from the environment,
 *  as the game does at start-up. Without `with_file_manager`, only the driver: for tests that
 *  build the file manager themselves. */
void startFileManager(bool with_file_manager = true);
/** Deletes the file manager and the graphics driver; nothing happens for those already gone. */
void stopFileManager();
} // namespace TestEnv
