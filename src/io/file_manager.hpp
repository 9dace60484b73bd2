// FileManager: finds the data and user directories, searches data files and lists, creates and removes files.
#pragma once

#include <irrlicht.h>

#include <ctime>
#include <set>
#include <string>
#include <vector>

class XMLNode;

/** The file finder of the game (one instance, `file_manager`).
 *
 *  It fixes the data root (the folder that holds "data/") and the user's config, add-ons and
 *  screenshot folders at construction, keeps search lists for textures, models and music (the
 *  newest entry is searched first) and registers the texture and model folders with the engine's
 *  file system, so that the engine's own loaders (textures named inside a model) find them too.
 *  Paths are plain strings joined by concatenation; directories end with '/'. */
class FileManager
{
public:
    /** Finds the data root and creates the user directories; only argv[0] is used. Needs
     *  `irr_driver` with its device. */
    explicit FileManager(char* argv[]);
    /** Cleans the add-ons tmp folder and releases the engine's file system. */
    ~FileManager();

    FileManager(const FileManager&) = delete;
    FileManager& operator=(const FileManager&) = delete;

    /** Takes the file system of the graphics driver's current device and registers the search
     *  folders on it: the first call fills the lists, later ones (after a device change) register
     *  the same folders again without listing any twice. */
    void reInit();
    /** Releases the engine's file system (before the graphics driver replaces its device). */
    void dropFileSystem();

    /** Opens the log file "stdout.log" in the config directory. */
    void redirectOutput();

    /** The engine's wide-character XML reader on the file, or null; the caller drops it. */
    irr::io::IXMLReader* createXMLReader(const std::string& filename);
    /** A new element tree of the file, owned by the caller, or null when it cannot be opened. */
    XMLNode* createXMLTree(const std::string& filename);

    std::string getDataDir() const { return m_root_dir + "data/"; }
    std::string getGUIDir() const { return m_root_dir + "data/gui/"; }
    std::string getTextureDir() const { return m_root_dir + "data/textures/"; }
    std::string getShaderDir() const { return m_root_dir + "data/shaders/"; }
    std::string getTranslationDir() const { return m_root_dir + "data/po/"; }
    std::string getDataFile(const std::string& name) const { return m_root_dir + "data/" + name; }
    std::string getGfxFile(const std::string& name) const { return m_root_dir + "data/gfx/" + name; }
    std::string getSFXFile(const std::string& name) const { return m_root_dir + "data/sfx/" + name; }
    std::string getFontFile(const std::string& name) const { return m_root_dir + "data/fonts/" + name; }
    std::string getConfigDir() const { return m_config_dir; }
    const std::string& getAddonsDir() const { return m_addons_dir; }
    std::string getAddonsFile(const std::string& name) const { return m_addons_dir + name; }
    std::string getScreenshotDir() const { return m_screenshot_dir; }
    std::string getLogFile(const std::string& name) const { return m_config_dir + "/" + name; }
    std::string getHighscoreFile(const std::string& name) const { return m_config_dir + "/" + name; }
    std::string getChallengeFile(const std::string& name) const { return m_config_dir + "/" + name; }
    std::string getTutorialFile(const std::string& name) const { return m_config_dir + "/" + name; }

    /** The full path of a texture in the texture list, or "" when it is in none. */
    std::string getTextureFile(const std::string& name) const;
    /** The full path of a model in the model list, or "" when it is in none. */
    std::string getModelFile(const std::string& name) const;
    /** The full path of a music file in the music list.
     *  @throws std::runtime_error when it is in none. */
    std::string getMusicFile(const std::string& name) const;
    /** The music directories, oldest first. */
    std::vector<std::string> getMusicDirs() const { return m_music_search_path; }

    void pushTextureSearchPath(const std::string& path);
    void pushModelSearchPath(const std::string& path);
    /** Removes the newest texture directory; pushes and pops pair up strictly. */
    void popTextureSearchPath();
    void popModelSearchPath();

    /** Searches `file_name` in the directories from the last to the first. */
    bool findFile(std::string& full_path, const std::string& file_name,
                  const std::vector<std::string>& search_path) const;

    /** True when the path exists (as anything); else creates this one directory (mode 0755). */
    bool checkAndCreateDirectory(const std::string& path);
    /** Like checkAndCreateDirectory, creating missing parents first. */
    bool checkAndCreateDirectoryP(const std::string& path);
    void checkAndCreateDirForAddons(const std::string& path);
    /** Whether the path (with or without a trailing '/') is an existing directory. */
    bool isDirectory(const std::string& path) const;
    /** Deletes a regular file; false for anything else (missing, a directory). */
    bool removeFile(const std::string& path) const;
    /** Deletes the regular files directly inside `path`, then the directory (no recursion). */
    bool removeDirectory(const std::string& path);
    /** Fills `result` with the names in a directory (including ".."); empty when it is no
     *  directory. Without `is_full_path` the directory is relative to the data root. */
    void listFiles(std::set<std::string>& result, const std::string& dir, bool is_full_path = false,
                   bool make_full_path = false);

    /** Deletes downloads ("*.zip", "*.part") in the add-ons tmp folder that are at least a day
     *  older than `now` (seconds since the epoch); other entries are reported and kept. */
    void cleanTmpDirectory(std::time_t now);

private:
    void takeFileSystem();
    void createUserDirectories();
    /** The path made absolute and flattened, as the engine names a folder archive. */
    irr::io::path createAbsoluteFilename(const std::string& path) const;
    void addToEngine(const std::string& path);
    void removeFromEngine(const std::string& path);

    irr::io::IFileSystem* m_file_system = nullptr;
    std::string m_config_dir;
    std::string m_addons_dir;
    std::string m_root_dir;
    std::string m_screenshot_dir;
    std::vector<std::string> m_texture_search_path;
    std::vector<std::string> m_model_search_path;
    std::vector<std::string> m_music_search_path;
    /** Set when the add-ons directory fell back to "./": its "tmp/" is then nobody's download
     *  folder and is never cleaned. */
    bool m_addons_dir_is_fallback = false;
};

/** Reports whether the program runs from an application bundle and, if so, sets `data_dir` to
 *  the bundle's resources; there are no bundles on this platform, so it reports false. */
bool macSetBundlePathIfRelevant(std::string& data_dir);

extern FileManager* file_manager;
