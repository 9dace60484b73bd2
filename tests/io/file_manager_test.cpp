// Tests of the file manager: data root, user directories, search lists and file operations.
#include "io/file_manager.hpp"

#include "karts/kart_properties_manager.hpp"
#include "tests/io/io_test_fixture.hpp"
#include "tracks/track_manager.hpp"
#include "utils/log.hpp"
#include "support/test_env.hpp"

#include <gtest/gtest.h>

#include <grp.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <ctime>
#include <filesystem>

namespace fs = std::filesystem;
using TestEnv::ScopedEnv;
using testing::internal::CaptureStderr;
using testing::internal::CaptureStdout;
using testing::internal::GetCapturedStderr;
using testing::internal::GetCapturedStdout;

namespace
{
/** Constructs the file manager inside each test, with its output captured. */
class FileManagerStartTest : public IoTest
{
protected:
    // Returning false leaves the construction to the test body, so a ScopedEnv or ScopedCwd set up
    // there is already in force when the constructor looks at the environment.
    bool createFileManager() override { return false; }

    /** Creates the file manager and returns what it wrote to the console. */
    std::string start()
    {
        // A writable array because argv holds plain char pointers, and static so that they stay
        // valid after start() has returned. The name has no folder part, so it points to no
        // install location.
        static char program[] = "quavaro";
        static char* argv[] = {program, nullptr};
        // Both captures are ended again before start() returns, which lets a test call it several
        // times: the test framework allows one running capture per stream.
        CaptureStdout();
        CaptureStderr();
        file_manager = new FileManager(argv);
        m_err = GetCapturedStderr();
        return GetCapturedStdout();
    }

    // What the latest start() wrote to stderr; each further call replaces it.
    std::string m_err;
};

/** Changes the current directory for one test and back. */
class ScopedCwd
{
public:
    // The old directory is stored before the body changes it. If dir can't be entered,
    // current_path() throws with the current directory still unchanged, so there is nothing to
    // restore.
    explicit ScopedCwd(const fs::path& dir) : m_old(fs::current_path()) { fs::current_path(dir); }
    // Locals of a test are destroyed before its fixture is torn down, so the process has left the
    // temporary folder by then.
    ~ScopedCwd() { fs::current_path(m_old); }

private:
    fs::path m_old;
};

bool contains(const std::string& text, const std::string& part)
{
    return text.find(part) != std::string::npos;
}
} // namespace

// ---- start-up -------------------------------------------------------------------------------

TEST_F(FileManagerStartTest, UsesTheEnvironmentAndCreatesTheUserDirectories)
{
    const std::string out = start();
    const std::string home = tmp() + "home";
    // The data directory is the root plus "data/": with the root at "data/" below the temporary
    // folder, that gives "data/data/".
    EXPECT_EQ(file_manager->getDataDir(), tmp() + "data/data/");
    EXPECT_EQ(file_manager->getConfigDir(), home + "/config/");
    EXPECT_EQ(file_manager->getAddonsDir(), home + "/Quavaro/Addons/");
    EXPECT_EQ(file_manager->getScreenshotDir(), home + "/Quavaro/Screenshots/");
    // Checks the disk and not just the returned strings. The "icons" and "tmp" folders have to be
    // made together with the add-ons folder.
    for (const std::string& dir : {home + "/config", home + "/Quavaro/Addons/icons",
                                   home + "/Quavaro/Addons/tmp", home + "/Quavaro/Screenshots"})
        EXPECT_TRUE(fs::is_directory(dir)) << dir;

    EXPECT_TRUE(contains(out, "[info   ] FileManager: Data files will be fetched from: '" + tmp() + "data/'"))
        << out;
    EXPECT_TRUE(contains(out, "User directory is '" + home + "/config/'.")) << out;
    EXPECT_TRUE(contains(out, "Addons files will be stored in '" + home + "/Quavaro/Addons/'.")) << out;
    EXPECT_TRUE(contains(out, "Screenshots will be stored in '" + home + "/Quavaro/Screenshots/'.")) << out;
    // find() returns npos, the largest possible value, for a missing text, so a missing second
    // text would pass here. The order checks therefore rely on the presence checks above.
    EXPECT_LT(out.find("Data files"), out.find("User directory"));
    EXPECT_LT(out.find("Addons files"), out.find("Screenshots will"));
    EXPECT_EQ(m_err, "");
}

TEST_F(FileManagerStartTest, WithoutSaveDirTheConfigDirectoryIsBelowPwd)
{
    const ScopedEnv save("QUAVARO_SAVEDIR", std::nullopt);
    // remove() deletes a folder only if it is empty and throws otherwise. With the folder gone,
    // the file manager has to create it itself.
    std::filesystem::remove(m_tmp.path() / "home" / "Quavaro");
    start();
    const std::string home = tmp() + "home";
    EXPECT_EQ(file_manager->getConfigDir(), home + "/Quavaro/");
    // The config directory ends in a slash and the file getters put another one before the name.
    // The system reads the doubled slash as one, but the strings compared here must contain it.
    EXPECT_EQ(file_manager->getLogFile("stdout.log"), home + "/Quavaro//stdout.log");
    // The config directory is created first, so the add-ons and screenshots can go below it.
    EXPECT_EQ(file_manager->getAddonsDir(), home + "/Quavaro/Addons/");
    EXPECT_EQ(file_manager->getScreenshotDir(), home + "/Quavaro/Screenshots/");
    EXPECT_TRUE(fs::is_directory(home + "/Quavaro/Addons/tmp"));
}

TEST_F(FileManagerStartTest, FixedLocations)
{
    // Nothing is created below /opt/game: the expectations are about how paths are put together
    // from the variable's value, which gets its missing trailing slash added.
    const ScopedEnv data("QUAVARO_DATADIR", "/opt/game");
    start();
    EXPECT_EQ(file_manager->getGUIDir(), "/opt/game/data/gui/");
    EXPECT_EQ(file_manager->getTextureDir(), "/opt/game/data/textures/");
    EXPECT_EQ(file_manager->getShaderDir(), "/opt/game/data/shaders/");
    EXPECT_EQ(file_manager->getTranslationDir(), "/opt/game/data/po/");
    EXPECT_EQ(file_manager->getDataFile("a.xml"), "/opt/game/data/a.xml");
    EXPECT_EQ(file_manager->getGfxFile("a"), "/opt/game/data/gfx/a");
    EXPECT_EQ(file_manager->getSFXFile("a"), "/opt/game/data/sfx/a");
    EXPECT_EQ(file_manager->getFontFile("a"), "/opt/game/data/fonts/a");
    const std::string config = file_manager->getConfigDir();
    EXPECT_EQ(file_manager->getLogFile("stdout.log"), config + "/stdout.log");
    EXPECT_EQ(file_manager->getHighscoreFile("h.xml"), config + "/h.xml");
    EXPECT_EQ(file_manager->getChallengeFile("c.xml"), config + "/c.xml");
    EXPECT_EQ(file_manager->getTutorialFile("t.xml"), config + "/t.xml");
    // The add-ons path is joined without an extra slash, unlike the four config files above.
    EXPECT_EQ(file_manager->getAddonsFile("x.zip"), file_manager->getAddonsDir() + "x.zip");
}

TEST_F(FileManagerStartTest, DataRootFoundFromTheCurrentDirectory)
{
    const ScopedEnv data("QUAVARO_DATADIR", std::nullopt);
    // The qvr_config.xml inside "data" is what marks a folder as a data root in the searches of
    // these tests.
    write("cwd/data/qvr_config.xml", "<config/>");
    // The file itself is not used; writing it brings the folder "cwd/sub" into being, so that the
    // second block can start there.
    write("cwd/sub/keep", "");
    {
        const ScopedCwd cwd(m_tmp.path() / "cwd");
        start();
        // A root found in the current folder adds no prefix, so the paths are relative and hold
        // only as long as the current directory stays the same.
        EXPECT_EQ(file_manager->getDataFile("x"), "data/x");
        // start() overwrites the pointer, so the old manager must be deleted first. Setting it to
        // null keeps a dangling pointer out of the fixture should the test end before the next
        // start().
        delete file_manager;
        file_manager = nullptr;
    }
    {
        const ScopedCwd cwd(m_tmp.path() / "cwd" / "sub");
        start();
        // Started one level below the data, the search goes up to the parent folder and keeps the
        // "../" in the path.
        EXPECT_EQ(file_manager->getDataDir(), "../data/");
        delete file_manager;
        file_manager = nullptr;
    }
    {
        // Nothing near the current folder or the program: the data of the source tree the
        // program was built from (a program started from its build folder).
        const ScopedCwd cwd(m_tmp.path() / "home");
        start();
        // Both sides are made canonical because the path found may be spelled with ".." parts or
        // links; the test compares places, not spellings.
        EXPECT_EQ(fs::weakly_canonical(file_manager->getDataDir()), fs::weakly_canonical(TestEnv::repositoryDataDir()));
    }
}

TEST_F(FileManagerStartTest, DataRootFoundInTheShareFolderBesideAnInstalledProgram)
{
    const ScopedEnv data("QUAVARO_DATADIR", std::nullopt);
    // An empty file is enough, as it is never run: its path, passed as argv[0], is what leads from
    // "prefix/bin" to "prefix/share/games/quavaro".
    const std::string program = write("prefix/bin/quavaro", "");
    write("prefix/share/games/quavaro/data/qvr_config.xml", "<config/>");
    // Starting in "home", which has no data near it, keeps the search by current directory from
    // finding a root first.
    const ScopedCwd cwd(m_tmp.path() / "home");
    // argv needs a writable, null-terminated string, so the path is copied into a vector and the
    // zero is added by hand. start() can't be used here because it passes its own program name.
    std::vector<char> name(program.begin(), program.end());
    name.push_back(0);
    char* argv[] = {name.data(), nullptr};
    CaptureStdout();
    file_manager = new FileManager(argv);
    const std::string out = GetCapturedStdout();
    EXPECT_EQ(fs::weakly_canonical(file_manager->getDataDir()),
              fs::weakly_canonical(tmp() + "prefix/share/games/quavaro/data/"));
    EXPECT_FALSE(contains(out, "No game data found")) << out;
}

TEST_F(FileManagerStartTest, DataRootFoundNextToTheProgram)
{
    const ScopedEnv data("QUAVARO_DATADIR", std::nullopt);
    const std::string program = write("install/bin/quavaro", "");
    write("install/data/qvr_config.xml", "<config/>");
    const ScopedCwd cwd(m_tmp.path() / "home");
    std::vector<char> name(program.begin(), program.end());
    name.push_back(0);
    char* argv[] = {name.data(), nullptr};
    file_manager = new FileManager(argv);
    // Compared as raw text: the program's folder with its slash, then "/../", then "data/". This
    // pins the exact spelling, unlike the test above, which compares canonical paths.
    EXPECT_EQ(file_manager->getDataDir(), tmp() + "install/bin//../data/");
}

TEST_F(FileManagerStartTest, UnwritableUserFoldersFallBackToTheCurrentDirectory)
{
    // PWD names a file: nothing can be created below it.
    const std::string file = write("file", "x");
    // A path below a regular file can't be created by any user, root included, so this failure
    // does not depend on who runs the tests, as removed write permissions would.
    const ScopedEnv pwd("PWD", file);
    const ScopedEnv save("QUAVARO_SAVEDIR", file + "/config");
    write("cwd/keep", "");
    const ScopedCwd cwd(m_tmp.path() / "cwd");
    const std::string out = start();
    // The three folders fall back separately, each to "./", and each logs its own message.
    EXPECT_EQ(file_manager->getConfigDir(), "./");
    EXPECT_EQ(file_manager->getAddonsDir(), "./");
    EXPECT_EQ(file_manager->getScreenshotDir(), "./");
    // The message names the folder below PWD and not the save directory: "file/config" has failed
    // before it, then "file/Quavaro/", and "." is the last resort. The two spaces after "not" are
    // part of the text matched.
    EXPECT_TRUE(contains(out, "Can not  create config dir '" + file + "/Quavaro/', falling back to '.'."))
        << out;
    EXPECT_TRUE(
        contains(out, "Can not create add-ons dir '" + file + "/Quavaro/Addons/', falling back to '.'."));
    EXPECT_TRUE(contains(out, "Can not create screenshot directory '" + file + "/Quavaro/Screenshots/'"));
    EXPECT_EQ(m_err, "");
    EXPECT_EQ(TestEnv::readFile(file), "x");
}

TEST_F(FileManagerStartTest, WithASaveDirTheAddonsAndScreenshotsFindAFolderWithoutErrors)
{
    const std::string save = tmp() + "save";
    const ScopedEnv save_env("QUAVARO_SAVEDIR", save);
    write("cwd/keep", "");
    write("fresh/keep", "");
    const ScopedCwd cwd(m_tmp.path() / "cwd");
    {
        // The start folder holds no "Quavaro" folder yet: it is made, with both below it.
        const ScopedEnv pwd("PWD", tmp() + "fresh");
        // The config goes to the save directory, while the add-ons and screenshots prefer the
        // start folder. Only when that can't be used, as in the second block, do they go below the
        // save directory.
        const std::string out = start();
        EXPECT_EQ(file_manager->getConfigDir(), save + "/");
        EXPECT_EQ(file_manager->getAddonsDir(), tmp() + "fresh/Quavaro/Addons/");
        EXPECT_EQ(file_manager->getScreenshotDir(), tmp() + "fresh/Quavaro/Screenshots/");
        EXPECT_TRUE(fs::is_directory(tmp() + "fresh/Quavaro/Addons/tmp"));
        // The bracket is left open because the level name in a log line can be padded with spaces,
        // as in "[info   ]".
        EXPECT_FALSE(contains(out, "[error")) << out;
        delete file_manager;
        file_manager = nullptr;
    }
    {
        // A start folder that does not exist: both go below the save folder.
        const ScopedEnv pwd("PWD", tmp() + "home/missing");
        const std::string out = start();
        EXPECT_EQ(file_manager->getConfigDir(), save + "/");
        // Below the save directory there is no "Quavaro" level in between: the folders are
        // "save/Addons/" and "save/Screenshots/".
        EXPECT_EQ(file_manager->getAddonsDir(), save + "/Addons/");
        EXPECT_EQ(file_manager->getScreenshotDir(), save + "/Screenshots/");
        EXPECT_TRUE(fs::is_directory(save + "/Addons/icons"));
        EXPECT_FALSE(contains(out, "[error")) << out;
        // A start folder that doesn't exist must not be created as a side effect of trying it.
        EXPECT_FALSE(fs::exists(tmp() + "home/missing"));
    }
}

TEST_F(FileManagerStartTest, UnsetPwdUsesTheRootBase)
{
    // An unset PWD makes "/Quavaro" the candidate folder. If it already existed, it could be
    // chosen, and the last check below would fail for a reason outside this test.
    if (fs::exists("/Quavaro"))
        GTEST_SKIP() << "/Quavaro exists on this machine";
    const ScopedEnv pwd("PWD", std::nullopt);
    write("cwd/keep", "");
    const ScopedCwd cwd(m_tmp.path() / "cwd");
    const std::string out = start();
    // The save directory holds the config, and the add-ons and screenshots too: "/Quavaro" at
    // the root is never made.
    EXPECT_EQ(file_manager->getConfigDir(), tmp() + "home/config/");
    EXPECT_EQ(file_manager->getAddonsDir(), tmp() + "home/config/Addons/");
    EXPECT_EQ(file_manager->getScreenshotDir(), tmp() + "home/config/Screenshots/");
    EXPECT_FALSE(contains(out, "[error")) << out;
    EXPECT_FALSE(fs::exists("/Quavaro"));
}

TEST_F(FileManagerStartTest, UnsetPwdWithoutSaveDirWarns)
{
    if (fs::exists("/Quavaro"))
        GTEST_SKIP() << "/Quavaro exists on this machine";
    const ScopedEnv pwd("PWD", std::nullopt);
    const ScopedEnv save("QUAVARO_SAVEDIR", std::nullopt);
    write("cwd/keep", "");
    const ScopedCwd cwd(m_tmp.path() / "cwd");
    // The start needs a user who cannot create /Quavaro: root can, so a child process runs it as
    // "nobody" (the folder it starts in given to that user, as a player's own folder is theirs)
    // and sends back what the file manager chose and wrote to stderr.
    constexpr uid_t nobody = 65534;
    // Changing user and giving folders away need root. Any other user runs the child under its own
    // identity, and the access() check in the child covers the case that it may write to "/".
    const bool drop = getuid() == 0;
    if (drop)
        ASSERT_EQ(chown((m_tmp.path() / "cwd").c_str(), nobody, nobody), 0);
    int channel[2];
    // The pipe must exist before the fork so that both processes inherit its ends.
    ASSERT_EQ(pipe(channel), 0);
    const pid_t child = fork();
    ASSERT_NE(child, -1);
    if (child == 0)
    {
        close(channel[0]);
        // The order matters: setgroups() and setgid() need root's rights, which setuid() gives up
        // for good. Exit code 3 tells the parent that the change of user failed.
        if (drop && (setgroups(0, nullptr) != 0 || setgid(nobody) != 0 || setuid(nobody) != 0))
            _exit(3);
        // access() tests with the real user id, which setuid() has changed as well when called by
        // root. Exit code 4 means that "/Quavaro" could be created after all.
        if (access("/", W_OK) == 0)
            _exit(4);
        start();
        // The zero character separates the two parts, as neither the message nor a path contains
        // one. The manager and m_err exist in the child's memory alone, so the pipe is their way
        // back.
        const std::string report = m_err + '\0' + file_manager->getConfigDir();
        // The leading "::" picks the system call; a plain write() would find the fixture's helper
        // that creates files.
        const bool sent = ::write(channel[1], report.data(), report.size()) == (ssize_t)report.size();
        // _exit() ends the child at once. Returning or calling exit() would run the fixture's
        // clean-up and the test framework's reporting a second time, in a copy of the process.
        _exit(sent ? 0 : 5);
    }
    // The parent has to close its copy of the writing end, or read() below would wait forever: end
    // of file comes when no writer is left.
    close(channel[1]);
    std::string report;
    char buffer[1024];
    ssize_t got;
    // A read interrupted by a signal appends nothing and is repeated; zero (end of file) or
    // another error ends the loop.
    while ((got = read(channel[0], buffer, sizeof(buffer))) > 0 || (got < 0 && errno == EINTR))
        report.append(buffer, got > 0 ? (size_t)got : 0);
    close(channel[0]);
    int status = 0;
    // Waiting comes after the pipe has been read to its end, so a child blocked on a full pipe
    // can't lock up both processes.
    ASSERT_EQ(waitpid(child, &status, 0), child);
    // The exit code has a meaning only if the child ended normally; one killed by a signal fails
    // here with its raw status.
    ASSERT_TRUE(WIFEXITED(status)) << "status " << status;
    if (WEXITSTATUS(status) == 3)
        GTEST_SKIP() << "root could not become the user nobody here";
    if (WEXITSTATUS(status) == 4)
        GTEST_SKIP() << "every user can create /Quavaro on this machine";
    ASSERT_EQ(WEXITSTATUS(status), 0);
    const size_t split = report.find('\0');
    ASSERT_NE(split, std::string::npos) << report;
    // An exact comparison, so that any further output on stderr fails the test too.
    EXPECT_EQ(report.substr(0, split), "[FileManager] No home directory, this should NOT happen!\n");
    EXPECT_EQ(report.substr(split + 1), "./");
    EXPECT_FALSE(fs::exists("/Quavaro"));
}

// ---- search lists ---------------------------------------------------------------------------

TEST_F(IoTest, ReInitFillsTheSearchListsAndTheManagersPaths)
{
    const std::string root = tmp() + "data/";
    // The search lists are static and may already hold entries from earlier in the process, so the
    // test compares against the sizes found now and looks at the last entry.
    const size_t tracks = TrackManager::getTrackSearchPath().size();
    const size_t karts = KartPropertiesManager::getKartSearchPath().size();
    // The value splits at the colons into "/a/", "/b//", "" and "c". The empty part is dropped and
    // each other part ends up with exactly one slash, giving "/a/", "/b/" and "c/" after the
    // data's own music folder.
    const ScopedEnv music("QUAVARO_MUSIC_PATH", "/a/:/b//::c");
    file_manager->reInit();
    EXPECT_EQ(TrackManager::getTrackSearchPath().size(), tracks + 1);
    EXPECT_EQ(TrackManager::getTrackSearchPath().back(), root + "data/tracks/");
    EXPECT_EQ(KartPropertiesManager::getKartSearchPath().size(), karts + 1);
    EXPECT_EQ(KartPropertiesManager::getKartSearchPath().back(), root + "data/karts/");
    EXPECT_EQ(file_manager->getMusicDirs(),
              (std::vector<std::string>{root + "data/music/", "/a/", "/b/", "c/"}));

    // The GUI folder is searched before the deprecated textures, which come before the textures.
    write("data/data/textures/t.png", "1");
    write("data/data/textures/deprecated/t.png", "2");
    EXPECT_EQ(file_manager->getTextureFile("t.png"), root + "data/textures//deprecated/t.png");
    // Written after reInit() and after a lookup that found the other file: the folders are
    // searched anew on each call, so the new file wins at once.
    write("data/data/gui/t.png", "3");
    EXPECT_EQ(file_manager->getTextureFile("t.png"), root + "data/gui/t.png");
    write("data/data/models/m.b3d", "");
    EXPECT_EQ(file_manager->getModelFile("m.b3d"), root + "data/models/m.b3d");

    // Music: the last directory of the variable first, the data's music directory last.
    write("data/data/music/song.ogg", "");
    EXPECT_EQ(file_manager->getMusicFile("song.ogg"), root + "data/music/song.ogg");
}

TEST_F(IoTest, MissingFilesAreEmptyOrAnError)
{
    file_manager->reInit();
    EXPECT_EQ(file_manager->getTextureFile("nowhere.png"), "");
    EXPECT_EQ(file_manager->getModelFile("nowhere.b3d"), "");
    // Caught by hand instead of with EXPECT_THROW because the message text is checked too. FAIL()
    // covers the case that nothing is thrown.
    try
    {
        file_manager->getMusicFile("nowhere.ogg");
        FAIL() << "no exception";
    }
    catch (const std::runtime_error& e)
    {
        EXPECT_EQ(std::string(e.what()), "[FileManager::getMusicFile] Cannot find music file 'nowhere.ogg'.");
    }
    // The path starts with a value to show that a failed search clears it, even with an empty list
    // of folders.
    std::string path = "x";
    EXPECT_FALSE(file_manager->findFile(path, "a", {}));
    EXPECT_EQ(path, "");
}

TEST_F(IoTest, PushAndPopKeepOrderAndTheEngineArchiveCount)
{
    irr::io::IFileSystem* engine = irr_driver->getDevice()->getFileSystem();
    write("A/both.png", "a");
    write("A/only_a.png", "a");
    write("B/both.png", "b");
    write("B/sub/deep.png", "b");
    // The engine may have archives mounted already, so the counts below are relative to this one.
    const irr::u32 archives = engine->getFileArchiveCount();

    file_manager->pushTextureSearchPath(tmp() + "A/");
    file_manager->pushTextureSearchPath(tmp() + "B/");
    // "B" is now on both the texture and the model list, but mounted once: three pushes add two
    // archives.
    file_manager->pushModelSearchPath(tmp() + "B/");
    EXPECT_EQ(engine->getFileArchiveCount(), archives + 2) << "a known folder is registered once";
    EXPECT_EQ(file_manager->getTextureFile("both.png"), tmp() + "B/both.png");
    EXPECT_EQ(file_manager->getTextureFile("only_a.png"), tmp() + "A/only_a.png");
    EXPECT_EQ(file_manager->getTextureFile("sub/deep.png"), tmp() + "B/sub/deep.png");
    // The newest folder is the engine's first archive, so bare names are found there first.
    irr::io::IReadFile* file = engine->createAndOpenFile("both.png");
    ASSERT_NE(file, nullptr);
    char c = 0;
    file->read(&c, 1);
    // The caller owns a reference to a file returned by createAndOpenFile() and has to drop it.
    file->drop();
    EXPECT_EQ(c, 'b');

    // This takes "B" off the model list, but the texture list still holds it. The texture pop that
    // follows removes its last use, after which lookups fall back to "A".
    file_manager->popModelSearchPath();
    file_manager->popTextureSearchPath();
    EXPECT_EQ(file_manager->getTextureFile("both.png"), tmp() + "A/both.png");
    EXPECT_EQ(file_manager->getTextureFile("sub/deep.png"), "");
    file_manager->popTextureSearchPath();
    EXPECT_EQ(engine->getFileArchiveCount(), archives);
    EXPECT_EQ(file_manager->getTextureFile("both.png"), "");
}

TEST_F(IoTest, AFolderOnBothSearchPathsStaysMountedUntilItsLastPop)
{
    irr::io::IFileSystem* engine = irr_driver->getDevice()->getFileSystem();
    write("T/road.png", "t");
    const irr::u32 archives = engine->getFileArchiveCount();
    // Returns the first byte of "road.png" found by bare name, or a zero character if the engine
    // can't find it. The two can't be confused, as the file holds a "t".
    auto readBare = [engine]() {
        irr::io::IReadFile* file = engine->createAndOpenFile("road.png");
        if (!file)
            return '\0';
        char c = 0;
        file->read(&c, 1);
        file->drop();
        return c;
    };

    // A track folder is pushed for its textures and for its models, and its models are popped
    // first: the textures inside its models are still looked up by bare name after that.
    for (const bool models_first : {false, true})
    {
        SCOPED_TRACE(models_first ? "models pushed first" : "textures pushed first");
        if (models_first)
            file_manager->pushModelSearchPath(tmp() + "T/");
        file_manager->pushTextureSearchPath(tmp() + "T/");
        if (!models_first)
            file_manager->pushModelSearchPath(tmp() + "T/");
        EXPECT_EQ(engine->getFileArchiveCount(), archives + 1);
        file_manager->popModelSearchPath();
        EXPECT_EQ(engine->getFileArchiveCount(), archives + 1);
        EXPECT_EQ(readBare(), 't');
        file_manager->popTextureSearchPath();
        EXPECT_EQ(engine->getFileArchiveCount(), archives);
        EXPECT_EQ(readBare(), '\0');
    }
}

TEST_F(IoTest, ReInitHoldsOneReferenceOnTheFileSystem)
{
    irr::io::IFileSystem* engine = irr_driver->getDevice()->getFileSystem();
    // The count already includes the file manager's own reference. A repeated reInit() must
    // therefore leave it unchanged, dropFileSystem() lowers it by one, and a reInit() after that
    // takes the reference again.
    const irr::s32 before = engine->getReferenceCount();
    file_manager->reInit();
    file_manager->reInit();
    EXPECT_EQ(engine->getReferenceCount(), before);
    file_manager->dropFileSystem();
    EXPECT_EQ(engine->getReferenceCount(), before - 1);
    file_manager->reInit();
    EXPECT_EQ(engine->getReferenceCount(), before);
}

// ---- directories and files ------------------------------------------------------------------

TEST_F(IoTest, CreatingDirectories)
{
    const std::string file = write("file", "x");
    EXPECT_TRUE(file_manager->checkAndCreateDirectory(file)); // existence is all it tests
    EXPECT_EQ(TestEnv::readFile(file), "x");
    // One level is created at most: "a/b" fails as long as "a" is missing, and "a" itself then
    // works.
    EXPECT_FALSE(file_manager->checkAndCreateDirectory(tmp() + "a/b"));
    EXPECT_TRUE(file_manager->checkAndCreateDirectory(tmp() + "a"));
    EXPECT_TRUE(fs::is_directory(tmp() + "a"));

    CaptureStdout();
    EXPECT_TRUE(file_manager->checkAndCreateDirectoryP(tmp() + "p/q/r"));
    const std::string out = GetCapturedStdout();
    EXPECT_TRUE(fs::is_directory(tmp() + "p/q/r"));
    EXPECT_TRUE(contains(out, "[FileManager] Creating directory(ies) '" + tmp() + "p/q/r'.\n")) << out;
    // The path is built up level by level from "/", and each level is looked for with a trailing
    // slash before the next one is tried.
    EXPECT_TRUE(contains(out, "[FileManager]   Checking for: '/'.\n")) << out;
    EXPECT_TRUE(contains(out, "[FileManager]   Checking for: '" + tmp() + "p/q/'.\n")) << out;

    CaptureStdout();
    // The walk stops at the first level that can't be made. The message names that one, "file/",
    // and not the whole path asked for.
    EXPECT_FALSE(file_manager->checkAndCreateDirectoryP(file + "/x/y"));
    EXPECT_TRUE(contains(GetCapturedStdout(), "Can't create dir '" + file + "/'"));
}

TEST_F(IoTest, DirectoryAndFileTests)
{
    write("dir/f", "x");
    EXPECT_TRUE(file_manager->isDirectory(tmp() + "dir"));
    EXPECT_TRUE(file_manager->isDirectory(tmp() + "dir/"));
    EXPECT_TRUE(file_manager->isDirectory("/"));
    EXPECT_FALSE(file_manager->isDirectory(tmp() + "dir/f"));
    EXPECT_FALSE(file_manager->isDirectory(tmp() + "missing"));

    // A directory is refused and left in place; removeDirectory() is the call for those.
    EXPECT_FALSE(file_manager->removeFile(tmp() + "dir"));
    EXPECT_TRUE(fs::is_directory(tmp() + "dir"));
    EXPECT_FALSE(file_manager->removeFile(tmp() + "missing"));
    EXPECT_TRUE(file_manager->removeFile(tmp() + "dir/f"));
    EXPECT_FALSE(fs::exists(tmp() + "dir/f"));
}

TEST_F(IoTest, ListFiles)
{
    write("dir/b.txt", "");
    write("dir/a.txt", "");
    write("dir/sub/c.txt", "");
    write("data/data/rel/x.xml", "");
    // The old entry shows that listFiles() empties the set before filling it, also when there is
    // nothing to list.
    std::set<std::string> files{"stale"};
    const fs::path cwd = fs::current_path();

    file_manager->listFiles(files, tmp() + "dir", true, false);
    // The listing includes subfolders and the ".." entry, but not what lies inside the subfolders.
    // Callers that walk the result must skip those entries themselves.
    EXPECT_TRUE(files.count("a.txt") && files.count("b.txt") && files.count("sub") && files.count(".."));
    EXPECT_FALSE(files.count("stale") || files.count("c.txt"));

    // The last argument makes the entries full paths instead of bare names.
    file_manager->listFiles(files, tmp() + "dir", true, true);
    EXPECT_TRUE(files.count(tmp() + "dir/a.txt"));

    // With the third argument false, the directory is relative to the data root: "data/rel" is
    // found as "data/data/rel" below the temporary folder.
    file_manager->listFiles(files, "data/rel", false, false);
    EXPECT_TRUE(files.count("x.xml"));

    file_manager->listFiles(files, tmp() + "dir/a.txt", true, false);
    EXPECT_TRUE(files.empty());
    files.insert("stale");
    file_manager->listFiles(files, tmp() + "missing", true, false);
    EXPECT_TRUE(files.empty());
    // Relative paths such as "./" or "../data/" depend on the current directory, so a listing must
    // leave it as it was.
    EXPECT_EQ(fs::current_path(), cwd);
}

TEST_F(IoTest, RemoveDirectoryRemovesOnlyFlatContent)
{
    write("flat/a", "");
    write("flat/b", "");
    EXPECT_TRUE(file_manager->removeDirectory(tmp() + "flat"));
    EXPECT_FALSE(fs::exists(tmp() + "flat"));

    write("nested/a", "");
    write("nested/sub/b", "");
    // The removal is not all or nothing: a subfolder makes the call fail, yet the plain files
    // beside it are already gone.
    EXPECT_FALSE(file_manager->removeDirectory(tmp() + "nested"));
    EXPECT_FALSE(fs::exists(tmp() + "nested/a"));
    EXPECT_TRUE(fs::exists(tmp() + "nested/sub/b"));
}

TEST_F(IoTest, CleanTmpDirectoryDeletesOnlyOldDownloads)
{
    const std::string tmp_dir = file_manager->getAddonsDir() + "tmp/";
    for (const char* name : {"old.zip", "old.part", "x.txt"})
        write("home/Quavaro/Addons/tmp/" + std::string(name), "data");
    // A folder with the name of a partial download, to show that the name alone does not get it
    // deleted.
    fs::create_directories(tmp_dir + "y.part");

    // The files were just made: a day minus a second later they stay, a day later they go.
    const std::time_t now = std::time(nullptr);
    CaptureStdout();
    // The time is passed in, so the files need no changed dates. 23 hours are 82800 seconds, below
    // the 86400 of a day; the 25 hours used below are 90000. An hour on either side leaves room
    // for a slow run.
    file_manager->cleanTmpDirectory(now + 23 * 3600);
    const std::string out = GetCapturedStdout();
    EXPECT_TRUE(fs::exists(tmp_dir + "old.zip"));
    EXPECT_TRUE(contains(out, "Unexpected tmp file '" + file_manager->getAddonsDir() + "tmp/x.txt' found."))
        << out;
    EXPECT_TRUE(contains(out, "is a directory and will not be deleted.")) << out;

    CaptureStdout();
    file_manager->cleanTmpDirectory(now + 25 * 3600);
    // The text is not needed, but the capture has to be ended.
    GetCapturedStdout();
    EXPECT_FALSE(fs::exists(tmp_dir + "old.zip"));
    EXPECT_FALSE(fs::exists(tmp_dir + "old.part"));
    EXPECT_TRUE(fs::exists(tmp_dir + "x.txt"));
    EXPECT_TRUE(fs::is_directory(tmp_dir + "y.part"));
}

TEST_F(FileManagerStartTest, FallbackAddonsFolderIsNeverCleaned)
{
    // With the add-ons folder fallen back to "./", "./tmp" is some other program's folder.
    // (Without a save folder of its own: with one, the add-ons would go below it.)
    const std::string file = write("file", "x");
    const ScopedEnv pwd("PWD", file);
    const ScopedEnv save("QUAVARO_SAVEDIR", std::nullopt);
    const std::string download = write("cwd/tmp/someone.zip", "keep");
    const ScopedCwd cwd(m_tmp.path() / "cwd");
    start();
    // Must hold before the clean-up runs: with another add-ons folder, the file would survive
    // without the fallback having been tested.
    ASSERT_EQ(file_manager->getAddonsDir(), "./");
    // Thirty days is far beyond the one-day limit, so it is not the file's age that saves it.
    file_manager->cleanTmpDirectory(std::time(nullptr) + 30 * 86400);
    EXPECT_EQ(TestEnv::readFile(download), "keep");
}

TEST_F(IoTest, RedirectOutputOpensTheLogFile)
{
    CaptureStdout();
    file_manager->redirectOutput();
    GetCapturedStdout();
    Log::info("test", "into the file");
    // Closing the log files writes out what is still buffered; the file is read back right after.
    Log::closeOutputFiles();
    const std::string log = TestEnv::readFile(file_manager->getLogFile("stdout.log"));
    EXPECT_TRUE(contains(log, "into the file")) << log;
}
