// Helpers for tests: temporary folders and environment variables that are restored afterwards.
#pragma once

#include <filesystem>
#include <optional>
#include <string>
#include <vector>

namespace TestEnv
{
/** A fresh folder under the system's temporary directory, removed with everything in it. */
class TempDir
{
public:
    TempDir();
    ~TempDir();
    TempDir(const TempDir&) = delete;
    TempDir& operator=(const TempDir&) = delete;

    const std::filesystem::path& path() const { return m_path; }
    /** The folder as a string ending in '/'. */
    std::string str() const { return m_path.string() + "/"; }
    /** Writes a file below the folder (creating its parent folders) and returns its path. */
    std::string write(const std::string& relative, const std::string& content) const;

private:
    std::filesystem::path m_path;
};

/** Sets (or, with no value, unsets) an environment variable and restores it when destroyed. */
class ScopedEnv
{
public:
    ScopedEnv(const std::string& name, std::optional<std::string> value);
    ~ScopedEnv();
    ScopedEnv(const ScopedEnv&) = delete;
    ScopedEnv& operator=(const ScopedEnv&) = delete;

private:
    std::string m_name;
    std::optional<std::string> m_old;
};

/** Reads a whole file as bytes; an empty string when it cannot be read. */
std::string readFile(const std::filesystem::path& path);

/** Decodes a file written by the XML writer (UTF-32LE after a byte-order mark) to UTF-8. An
 *  empty string marks a file without the byte-order mark or with a broken length. */
std::string decodeUtf32(const std::string& bytes);

/** The repository's data folder (the game's shipped data). */
std::string repositoryDataDir();

/** The build's folders and programs. Only test_env.cpp is compiled with their paths, so that every
 *  other test file compiles the same in any clone and the compiler cache shares it between them. */
/** The test fixtures: tests/fixtures. */
std::string fixturesDir();
/** The fuzz targets' corpora: tests/fuzz-corpus. */
std::string fuzzCorpusDir();
/** The game program of this build. */
std::string gameBinary();
/** The engine's mesh loader on its own (tests/tools/engine_mesh_probe.cpp). */
std::string engineMeshProbe();
/** A program that exits while its threads hold thread-local blocks of a module it opened
 *  (tests/tools/tls_exit_probe.cpp), and that module (tests/tools/tls_module.cpp). */
std::string tlsExitProbe();
std::string tlsModule();

/** Runs a content generator of tools/ (with its options; the output folder comes last) into a
 *  temporary folder and expects every file it writes to be shipped under data/ byte for byte.
 *  Returns how many files it wrote; a generator that fails is a test failure and returns -1. */
int expectGeneratorReproducesShippedFiles(const std::string& script, const std::string& options = "");

/** The idents of the shipped tracks (the folders of the data's "tracks" with a "track.xml"),
 *  sorted. */
std::vector<std::string> shippedTracks();

/** The shipped tracks with a driveline to race laps on: not arenas or soccer fields, nor internal
 *  tracks or cutscenes. */
std::vector<std::string> shippedRaceTracks();
} // namespace TestEnv
