// FileManager: data root, user directories, search lists and file operations over the engine's file system.
#include "io/file_manager.hpp"

#include "config/user_config.hpp"
#include "graphics/irr_driver.hpp"
#include "io/xml_cut_short.hpp"
#include "io/xml_input.hpp"
#include "io/xml_node.hpp"
#include "karts/kart_properties_manager.hpp"
#include "tracks/track_manager.hpp"
#include "utils/log.hpp"
#include "utils/string_utils.hpp"

#include <sys/stat.h>
#include <sys/types.h>
#include <unistd.h>

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <stdexcept>
#include <string>
#include <vector>

FileManager* file_manager = nullptr;

// ----------------------------------------------------------------------------
bool macSetBundlePathIfRelevant(std::string& /*data_dir*/)
{
    return false;
}

// ----------------------------------------------------------------------------
namespace
{
/** Where the running program's file lies (empty when the system does not say). */
std::string programPath()
{
    char buffer[4096];
    const ssize_t length = readlink("/proc/self/exe", buffer, sizeof(buffer) - 1);
    if (length <= 0)
        return std::string();
    buffer[length] = '\0';
    return std::string(buffer);
}

// ----------------------------------------------------------------------------
/** The data roots the program knows besides the ones near its folder and the current one. */
std::vector<std::string> builtInDataRoots(const std::string& exe_dir)
{
    std::vector<std::string> roots;
    std::string dir = exe_dir;
    if (dir.empty() || dir[dir.size() - 1] != '/')
        dir += "/";
    roots.push_back(dir + "../share/games/quavaro/");
#ifdef QUAVARO_SOURCE_DATADIR
    {
        // The source tree's root: the data folder's parent.
        std::string source = QUAVARO_SOURCE_DATADIR;
        const size_t cut = source.find_last_of('/');
        roots.push_back(cut == std::string::npos ? std::string() : source.substr(0, cut + 1));
    }
#endif
#ifdef QUAVARO_INSTALL_DATAROOT
    roots.push_back(std::string(QUAVARO_INSTALL_DATAROOT) + "/");
#endif
    return roots;
}
} // namespace

// ----------------------------------------------------------------------------
FileManager::FileManager(char* argv[])
{
    takeFileSystem();

    std::string exe_path;
    if (argv && argv[0] && m_file_system->existFile(argv[0]))
        exe_path = m_file_system->getFileDir(argv[0]).c_str();
    else
    {
        // Started through PATH, argv[0] is a bare name: the kernel still knows where the program lies.
        const std::string self = programPath();
        if (!self.empty())
            exe_path = m_file_system->getFileDir(self.c_str()).c_str();
    }
    if (exe_path.empty() || exe_path[exe_path.size() - 1] != '/')
        exe_path += "/";

    // The key file that marks a data root is the game-constants file.
    const char* data_dir = getenv("QUAVARO_DATADIR");
    if (data_dir)
        m_root_dir = std::string(data_dir) + "/";
    else if (macSetBundlePathIfRelevant(m_root_dir))
    {
        // m_root_dir was set to the bundle's resources.
    }
    else if (m_file_system->existFile("data/qvr_config.xml"))
        m_root_dir = "";
    else if (m_file_system->existFile("../data/qvr_config.xml"))
        m_root_dir = "../";
    else if (m_file_system->existFile((exe_path + "/data/qvr_config.xml").c_str()))
        m_root_dir = exe_path;
    else if (m_file_system->existFile((exe_path + "/../data/qvr_config.xml").c_str()))
        m_root_dir = exe_path + "/../";
    else
    {
        // Then the places the program itself knows: an installed program's share folder next to
        // its bin folder (any install prefix), the data of the source tree it was built from
        // (a program started from its build folder), and the prefix it was configured for.
        m_root_dir = "/usr/local/share/games/quavaro/";
        for (const std::string& root : builtInDataRoots(exe_path))
        {
            if (m_file_system->existFile((root + "data/qvr_config.xml").c_str()))
            {
                m_root_dir = root;
                break;
            }
        }
    }
    if (!data_dir && !m_file_system->existFile((m_root_dir + "data/qvr_config.xml").c_str()))
        Log::error("FileManager",
                   "No game data found: '%sdata/qvr_config.xml' does not exist. Set QUAVARO_DATADIR to the "
                   "folder that holds the game's 'data' folder.",
                   m_root_dir.c_str());

    createUserDirectories();

    Log::info("FileManager", "Data files will be fetched from: '%s'", m_root_dir.c_str());
    Log::info("FileManager", "User directory is '%s'.", m_config_dir.c_str());
    Log::info("FileManager", "Addons files will be stored in '%s'.", m_addons_dir.c_str());
    Log::info("FileManager", "Screenshots will be stored in '%s'.", m_screenshot_dir.c_str());
}

// ----------------------------------------------------------------------------
FileManager::~FileManager()
{
    cleanTmpDirectory(std::time(nullptr));
    dropFileSystem();
}

// ----------------------------------------------------------------------------
void FileManager::takeFileSystem()
{
    // A file system still held (reInit without dropFileSystem) is released, so that each is held once.
    dropFileSystem();
    m_file_system = irr_driver->getDevice()->getFileSystem();
    m_file_system->grab();
}

// ----------------------------------------------------------------------------
void FileManager::dropFileSystem()
{
    if (m_file_system)
        m_file_system->drop();
    m_file_system = nullptr;
}

// ----------------------------------------------------------------------------
void FileManager::reInit()
{
    takeFileSystem();

    // Each device change calls this again: the track and kart folders are listed once.
    const std::string tracks = m_root_dir + "data/tracks/";
    const std::vector<std::string>& track_dirs = TrackManager::getTrackSearchPath();
    if (std::find(track_dirs.begin(), track_dirs.end(), tracks) == track_dirs.end())
        TrackManager::addTrackSearchDir(tracks);
    const std::string karts = m_root_dir + "data/karts/";
    const std::vector<std::string>& kart_dirs = KartPropertiesManager::getKartSearchPath();
    if (std::find(kart_dirs.begin(), kart_dirs.end(), karts) == kart_dirs.end())
        KartPropertiesManager::addKartSearchDir(karts);

    // A new device brings a new, empty file system: the folders already searched are registered
    // on it again in the same order. The first call fills the lists, searched newest first: the
    // GUI folder, then the deprecated textures, then the textures.
    std::vector<std::string> textures;
    textures.swap(m_texture_search_path);
    std::vector<std::string> models;
    models.swap(m_model_search_path);
    if (textures.empty())
        textures = {m_root_dir + "data/textures/", m_root_dir + "data/textures/" + "/deprecated/",
                    m_root_dir + "data/gui/"};
    if (models.empty())
        models = {m_root_dir + "data/models/"};
    for (const std::string& dir : textures)
        pushTextureSearchPath(dir);
    for (const std::string& dir : models)
        pushModelSearchPath(dir);

    m_music_search_path.clear();
    m_music_search_path.push_back(m_root_dir + "data/music/");
    const char* music_path = getenv("QUAVARO_MUSIC_PATH");
    if (music_path)
    {
        // splitPath strips the trailing '/', which the searches need to join names.
        for (const std::string& dir : StringUtils::splitPath(music_path))
            m_music_search_path.push_back(dir + "/");
    }
}

// ----------------------------------------------------------------------------
void FileManager::createUserDirectories()
{
    const char* pwd = getenv("PWD");
    const std::string base = pwd ? pwd : "";

    const char* save_dir = getenv("QUAVARO_SAVEDIR");
    bool own_save_dir = false;
    if (save_dir && checkAndCreateDirectory(save_dir))
    {
        m_config_dir = save_dir;
        own_save_dir = true;
    }
    else
    {
        if (!pwd)
            fprintf(stderr, "[FileManager] No home directory, this should NOT happen!\n");
        m_config_dir = base + "/Quavaro";
    }
    if (!m_config_dir.empty() && m_config_dir[m_config_dir.size() - 1] != '/')
        m_config_dir += "/";
    if (!checkAndCreateDirectory(m_config_dir))
    {
        Log::warn("FileManager", "Can not  create config dir '%s', falling back to '.'.",
                  m_config_dir.c_str());
        m_config_dir = "./";
    }

    // With a save folder of its own, a start folder where nothing can be written (or none at
    // all: never "/Quavaro" at the root) is no error: the add-ons and screenshots go below the
    // save folder instead.
    const std::string save_base = own_save_dir ? m_config_dir : std::string();
    // The folder is made one level at a time: its parent first (with its own save folder the
    // config folder is elsewhere, and nothing else makes "Quavaro/" below the start folder).
    if (!base.empty())
        checkAndCreateDirectory(base + "/Quavaro/");
    m_addons_dir = base + "/Quavaro/Addons/";
    if (own_save_dir && (base.empty() || !checkAndCreateDirectory(m_addons_dir)))
        m_addons_dir = save_base + "Addons/";
    if (!checkAndCreateDirectory(m_addons_dir))
    {
        Log::error("FileManager", "Can not create add-ons dir '%s', falling back to '.'.",
                   m_addons_dir.c_str());
        m_addons_dir = "./";
        m_addons_dir_is_fallback = true;
    }
    if (!checkAndCreateDirectory(m_addons_dir + "icons/"))
        Log::error("FileManager", "Failed to create add-ons icon dir at '%s'.",
                   (m_addons_dir + "icons/").c_str());
    if (!checkAndCreateDirectory(m_addons_dir + "tmp/"))
        Log::error("FileManager", "Failed to create add-ons tmp dir at '%s'.",
                   (m_addons_dir + "tmp/").c_str());

    m_screenshot_dir = base + "/Quavaro/Screenshots/";
    if (own_save_dir && (base.empty() || !checkAndCreateDirectory(m_screenshot_dir)))
        m_screenshot_dir = save_base + "Screenshots/";
    if (!checkAndCreateDirectory(m_screenshot_dir))
    {
        Log::error("FileManager", "Can not create screenshot directory '%s', falling back to '.'.",
                   m_screenshot_dir.c_str());
        m_screenshot_dir = "./";
    }
}

// ----------------------------------------------------------------------------
void FileManager::redirectOutput()
{
    const std::string log_file = getLogFile("stdout.log");
    Log::verbose("main", "Error messages and other text output will be logged to %s.", log_file.c_str());
    Log::openOutputFiles(log_file);
}

// ----------------------------------------------------------------------------
irr::io::IXMLReader* FileManager::createXMLReader(const std::string& filename)
{
    // The engine would open a folder like a file of unknown size; it is no XML file.
    if (isDirectory(filename))
        return nullptr;
    irr::io::IReadFile* file = m_file_system->createAndOpenFile(filename.c_str());
    if (!file)
        return nullptr;
    // Through the guard that keeps broken markup from running the engine's parser off its text.
    irr::io::IXMLReader* reader = XMLInput::createReader(m_file_system, file);
    file->drop();
    return reader;
}

// ----------------------------------------------------------------------------
XMLNode* FileManager::createXMLTree(const std::string& filename)
{
    try
    {
        return new XMLNode(filename);
    }
    catch (XMLCutShort& e)
    {
        // Always said: a data file that is silently replaced by defaults is hard to track down.
        Log::error("FileManager", "%s", e.what());
    }
    catch (std::runtime_error& e)
    {
        if (UserConfigParams::logMisc())
            Log::error("FileManager", "createXMLTree: %s\n", e.what());
    }
    return nullptr;
}

// ----------------------------------------------------------------------------
irr::io::path FileManager::createAbsoluteFilename(const std::string& path) const
{
    irr::io::path result = m_file_system->getAbsolutePath(path.c_str());
    m_file_system->flattenFilename(result, "/");
    return result;
}

// ----------------------------------------------------------------------------
namespace
{
/** How often `path` is on the texture and model search paths together. */
size_t timesOnSearchPaths(const std::string& path, const std::vector<std::string>& textures,
                          const std::vector<std::string>& models)
{
    return (size_t)(std::count(textures.begin(), textures.end(), path) +
                    std::count(models.begin(), models.end(), path));
}
} // namespace

// ----------------------------------------------------------------------------
void FileManager::addToEngine(const std::string& path)
{
    // A folder is mounted once however often it is pushed (a track folder is both a texture and
    // a model path): mounting lists the whole folder, and a second mount of it finds nothing new.
    if (timesOnSearchPaths(path, m_texture_search_path, m_model_search_path) > 1)
        return;
    const irr::u32 before = m_file_system->getFileArchiveCount();
    m_file_system->addFileArchive(createAbsoluteFilename(path), /*ignoreCase*/ false, /*ignorePaths*/ false,
                                  irr::io::EFAT_FOLDER, "");
    // Bare names (textures named inside a model) are looked for in the newest folder first.
    if (before >= 1 && m_file_system->getFileArchiveCount() > before)
        m_file_system->moveFileArchive(before, -(irr::s32)before);
}

// ----------------------------------------------------------------------------
void FileManager::removeFromEngine(const std::string& path)
{
    // Still pushed under the other kind (or twice): it stays mounted until its last pop.
    if (timesOnSearchPaths(path, m_texture_search_path, m_model_search_path) > 0)
        return;
    m_file_system->removeFileArchive(createAbsoluteFilename(path));
}

// ----------------------------------------------------------------------------
void FileManager::pushTextureSearchPath(const std::string& path)
{
    m_texture_search_path.push_back(path);
    addToEngine(path);
}

void FileManager::pushModelSearchPath(const std::string& path)
{
    m_model_search_path.push_back(path);
    addToEngine(path);
}

void FileManager::popTextureSearchPath()
{
    const std::string dir = m_texture_search_path.back();
    m_texture_search_path.pop_back();
    removeFromEngine(dir);
}

void FileManager::popModelSearchPath()
{
    const std::string dir = m_model_search_path.back();
    m_model_search_path.pop_back();
    removeFromEngine(dir);
}

// ----------------------------------------------------------------------------
bool FileManager::findFile(std::string& full_path, const std::string& file_name,
                           const std::vector<std::string>& search_path) const
{
    for (auto dir = search_path.rbegin(); dir != search_path.rend(); ++dir)
    {
        full_path = *dir + file_name;
        if (m_file_system->existFile(full_path.c_str()))
            return true;
    }
    full_path = "";
    return false;
}

// ----------------------------------------------------------------------------
std::string FileManager::getTextureFile(const std::string& name) const
{
    std::string path;
    findFile(path, name, m_texture_search_path);
    return path;
}

std::string FileManager::getModelFile(const std::string& name) const
{
    std::string path;
    findFile(path, name, m_model_search_path);
    return path;
}

std::string FileManager::getMusicFile(const std::string& name) const
{
    std::string path;
    if (!findFile(path, name, m_music_search_path))
        throw std::runtime_error("[FileManager::getMusicFile] Cannot find music file '" + name + "'.");
    return path;
}

// ----------------------------------------------------------------------------
bool FileManager::checkAndCreateDirectory(const std::string& path)
{
    if (m_file_system->existFile(path.c_str()))
        return true;
    Log::info("FileManager", "Creating directory '%s'.", path.c_str());
    return mkdir(path.c_str(), 0755) == 0;
}

// ----------------------------------------------------------------------------
bool FileManager::checkAndCreateDirectoryP(const std::string& path)
{
    if (m_file_system->existFile(path.c_str()))
        return true;
    printf("[FileManager] Creating directory(ies) '%s'.\n", path.c_str());

    std::string current;
    for (const std::string& piece : StringUtils::split(path, '/', false))
    {
        current += piece + "/";
        printf("[FileManager]   Checking for: '%s'.\n", current.c_str());
        if (!m_file_system->existFile(current.c_str()) && !checkAndCreateDirectory(current))
        {
            Log::error("FileManager", "Can't create dir '%s'", current.c_str());
            break;
        }
    }
    return checkAndCreateDirectory(path);
}

// ----------------------------------------------------------------------------
void FileManager::checkAndCreateDirForAddons(const std::string& path)
{
    if (!checkAndCreateDirectoryP(path))
        Log::warn("FileManager", "There is a problem with the addons dir.");
}

// ----------------------------------------------------------------------------
bool FileManager::isDirectory(const std::string& path) const
{
    std::string s = path;
    if (s.size() > 1 && s[s.size() - 1] == '/')
        s.erase(s.size() - 1);
    struct stat status;
    if (stat(s.c_str(), &status) != 0)
        return false;
    return S_ISDIR(status.st_mode);
}

// ----------------------------------------------------------------------------
bool FileManager::removeFile(const std::string& path) const
{
    struct stat status;
    if (stat(path.c_str(), &status) != 0 || !S_ISREG(status.st_mode))
        return false;
    return remove(path.c_str()) == 0;
}

// ----------------------------------------------------------------------------
bool FileManager::removeDirectory(const std::string& path)
{
    std::set<std::string> files;
    listFiles(files, path, /*is_full_path*/ true, /*make_full_path*/ false);
    for (const std::string& name : files)
    {
        if (name == "." || name == "..")
            continue;
        if (UserConfigParams::logMisc())
            Log::verbose("FileManager", "Deleting directory '%s'.", name.c_str());
        const std::string entry = path + "/" + name;
        if (!isDirectory(entry))
            removeFile(entry);
    }
    return remove(path.c_str()) == 0;
}

// ----------------------------------------------------------------------------
void FileManager::listFiles(std::set<std::string>& result, const std::string& dir, bool is_full_path,
                            bool make_full_path)
{
    result.clear();
    const std::string path = is_full_path ? dir : m_root_dir + dir;
    if (!isDirectory(path))
        return;

    const irr::io::path previous_cwd = m_file_system->getWorkingDirectory();
    if (!m_file_system->changeWorkingDirectoryTo(path.c_str()))
    {
        Log::error("FileManager", "listFiles : Could not change CWD!\n");
        return;
    }
    irr::io::IFileList* files = m_file_system->createFileList();
    for (irr::u32 i = 0; i < files->getFileCount(); i++)
    {
        const std::string name = files->getFileName(i).c_str();
        result.insert(make_full_path ? path + "/" + name : name);
    }
    m_file_system->changeWorkingDirectoryTo(previous_cwd);
    files->drop();
}

// ----------------------------------------------------------------------------
void FileManager::cleanTmpDirectory(std::time_t now)
{
    if (m_addons_dir_is_fallback)
        return;
    const std::string tmp_dir = m_addons_dir + "tmp";
    std::set<std::string> files;
    listFiles(files, tmp_dir, /*is_full_path*/ true, /*make_full_path*/ false);
    for (const std::string& name : files)
    {
        if (name == "." || name == "..")
            continue;
        const std::string full_path = tmp_dir + "/" + name;
        const std::string extension = StringUtils::getExtension(name);
        if (extension != "zip" && extension != "part")
        {
            Log::warn("FileManager", "Unexpected tmp file '%s' found.", full_path.c_str());
            continue;
        }
        if (isDirectory(full_path))
        {
            Log::warn("FileManager", "'%s' is a directory and will not be deleted.", full_path.c_str());
            continue;
        }
        struct stat status;
        if (stat(full_path.c_str(), &status) != 0)
            continue;
        if (now - status.st_ctime > 86399)
        {
            if (UserConfigParams::logAddons())
                Log::verbose("FileManager", "Deleting tmp file'%s'.", full_path.c_str());
            removeFile(full_path);
        }
        else if (UserConfigParams::logAddons())
        {
            Log::verbose("FileManager", "'%s' is less than 24h old and will not be deleted.",
                         full_path.c_str());
        }
    }
}
