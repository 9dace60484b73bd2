// Temporary folders and scoped environment variables for tests.
#include "support/test_env.hpp"

#include <gtest/gtest.h>

#include <algorithm>
#include <cstdint>
#include <cstdlib>
#include <fstream>
#include <random>
#include <sstream>
#include <stdexcept>

namespace fs = std::filesystem;

namespace TestEnv
{
TempDir::TempDir()
{
    // create_directory returns false when the name is taken, so the loop draws another number. Any
    // other error throws at once, and 100 taken names in a row end in the runtime_error.
    std::random_device rd;
    for (int attempt = 0; attempt < 100; attempt++)
    {
        fs::path candidate = fs::temp_directory_path() / ("quavaro-test-" + std::to_string(rd()));
        if (fs::create_directory(candidate))
        {
            m_path = candidate;
            return;
        }
    }
    throw std::runtime_error("cannot create a temporary test folder");
}

TempDir::~TempDir()
{
    // The error_code overloads keep the destructor from throwing. An error ends the loop early,
    // but remove_all is still tried.
    std::error_code ec;
    // Tests may have made parts read-only; make them writable again so that clean-up succeeds.
    for (auto it = fs::recursive_directory_iterator(m_path, ec); !ec && it != fs::recursive_directory_iterator();
         it.increment(ec))
    {
        // Changing permissions follows a symlink and would alter a target outside the folder. A
        // directory gets its rights here before increment descends into it.
        if (!it->is_symlink())
            fs::permissions(it->path(), fs::perms::owner_all, fs::perm_options::add, ec);
    }
    fs::remove_all(m_path, ec);
}

std::string TempDir::write(const std::string& relative, const std::string& content) const
{
    // The path must be relative: joining an absolute one would replace m_path altogether.
    const fs::path file = m_path / relative;
    fs::create_directories(file.parent_path());
    std::ofstream out(file, std::ios::binary);
    out << content;
    return file.string();
}

ScopedEnv::ScopedEnv(const std::string& name, std::optional<std::string> value) : m_name(name)
{
    // The value is copied, because the pointer from getenv may become invalid once the variable
    // changes. m_old stays empty when the variable was unset, which differs from being set to "".
    if (const char* old = std::getenv(name.c_str()))
        m_old = old;
    if (value)
        setenv(name.c_str(), value->c_str(), 1);
    else
        unsetenv(name.c_str());
}

ScopedEnv::~ScopedEnv()
{
    if (m_old)
        setenv(m_name.c_str(), m_old->c_str(), 1);
    else
        unsetenv(m_name.c_str());
}

std::string readFile(const fs::path& path)
{
    std::ifstream in(path, std::ios::binary);
    std::ostringstream ss;
    // A missing file inserts nothing, so it gives the same empty string as an empty file.
    ss << in.rdbuf();
    return ss.str();
}

std::string decodeUtf32(const std::string& bytes)
{
    // The mark contains zero bytes, so its length is passed explicitly. A file holding only the
    // mark also gives "".
    if (bytes.size() < 4 || bytes.size() % 4 != 0 || bytes.compare(0, 4, "\xFF\xFE\x00\x00", 4) != 0)
        return "";
    std::string out;
    for (size_t i = 4; i < bytes.size(); i += 4)
    {
        // The cast to uint8_t comes first, since a signed char such as 0xE9 would otherwise fill
        // the upper bits with ones.
        const uint32_t c = uint32_t(uint8_t(bytes[i])) | uint32_t(uint8_t(bytes[i + 1])) << 8 |
                           uint32_t(uint8_t(bytes[i + 2])) << 16 | uint32_t(uint8_t(bytes[i + 3])) << 24;
        if (c < 0x80)
            out += char(c);
        else if (c < 0x800)
        {
            // Two bytes: 0xE9 gives 0xC0 | 3 = 0xC3, then 0x80 | 0x29 = 0xA9.
            out += char(0xC0 | (c >> 6));
            out += char(0x80 | (c & 0x3F));
        }
        else if (c < 0x10000)
        {
            // Three bytes: 0x20AC gives 0xE2, 0x82, 0xAC.
            out += char(0xE0 | (c >> 12));
            out += char(0x80 | ((c >> 6) & 0x3F));
            out += char(0x80 | (c & 0x3F));
        }
        else
        {
            out += char(0xF0 | (c >> 18));
            out += char(0x80 | ((c >> 12) & 0x3F));
            out += char(0x80 | ((c >> 6) & 0x3F));
            out += char(0x80 | (c & 0x3F));
        }
    }
    return out;
}

std::string repositoryDataDir()
{
    return QUAVARO_SOURCE_DATADIR;
}

std::string fixturesDir()
{
    return QUAVARO_TEST_FIXTURES;
}

std::string fuzzCorpusDir()
{
    return QUAVARO_FUZZ_CORPUS;
}

// The variable is read on each call, and an empty value counts as unset.
std::string gameBinary()
{
    // Another build of the game (the release build, say) driven by the same window tests.
    if (const char* other = std::getenv("QUAVARO_TEST_GAME"); other && *other)
        return other;
    return QUAVARO_BINARY;
}

std::string engineMeshProbe()
{
    return QUAVARO_ENGINE_MESH_PROBE;
}

std::string tlsExitProbe()
{
    return QUAVARO_TLS_EXIT_PROBE;
}

std::string tlsModule()
{
    return QUAVARO_TLS_MODULE;
}

std::vector<std::string> shippedTracks()
{
    std::vector<std::string> out;
    const std::filesystem::path dir = std::filesystem::path(repositoryDataDir()) / "tracks";
    for (const auto& e : std::filesystem::directory_iterator(dir))
        if (std::filesystem::exists(e.path() / "track.xml"))
            out.push_back(e.path().filename().string());
    // Directory iteration has no specified order; sorting gives each run the same list.
    std::sort(out.begin(), out.end());
    return out;
}

std::vector<std::string> shippedRaceTracks()
{
    std::vector<std::string> result;
    for (const std::string& ident : shippedTracks())
    {
        const std::string xml = readFile(repositoryDataDir() + "/tracks/" + ident + "/track.xml");
        // This searches the text without parsing the XML, so each attribute has to be spelled
        // exactly like this to exclude a track.
        if (xml.find("arena=\"true\"") == std::string::npos &&
            xml.find("soccer=\"true\"") == std::string::npos &&
            xml.find("internal=\"true\"") == std::string::npos &&
            xml.find("cutscene=\"true\"") == std::string::npos)
            result.push_back(ident);
    }
    return result;
}
} // namespace TestEnv

namespace TestEnv
{
// The comparison starts from the generated files: a shipped file the generator no longer writes
// goes unnoticed, and a run that writes nothing returns 0. Callers can check the count for that.
int expectGeneratorReproducesShippedFiles(const std::string& script, const std::string& options)
{
    TempDir out;
    const std::string data = repositoryDataDir();
    // Non-empty options must end in a space, because the quoted output folder follows directly:
    // "--all " gives --all '/tmp/.../'.
    const std::string command =
        "/usr/bin/python3 '" + data + "/../tools/" + script + "' " + options + "'" + out.str() + "' >/dev/null";
    const int status = std::system(command.c_str());
    EXPECT_EQ(0, status) << command;
    if (status != 0)
        return -1;
    int files = 0;
    for (const auto& entry : std::filesystem::recursive_directory_iterator(out.path()))
    {
        if (!entry.is_regular_file())
            continue;
        const std::string relative = std::filesystem::relative(entry.path(), out.path()).string();
        const std::string shipped = readFile(data + "/" + relative);
        EXPECT_FALSE(shipped.empty()) << relative << " is not shipped";
        // Comparing inside EXPECT_TRUE keeps a mismatch from printing both whole files. The check
        // is not fatal, so one run reports every differing file.
        EXPECT_TRUE(shipped == readFile(entry.path())) << relative << " differs from the generator's output";
        files++;
    }
    return files;
}
} // namespace TestEnv
