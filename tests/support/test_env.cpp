// Temporary folders and scoped environment variables for tests.
#include "support/test_env.hpp"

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
    std::error_code ec;
    // Tests may have made parts read-only; make them writable again so that clean-up succeeds.
    for (auto it = fs::recursive_directory_iterator(m_path, ec); !ec && it != fs::recursive_directory_iterator();
         it.increment(ec))
    {
        if (!it->is_symlink())
            fs::permissions(it->path(), fs::perms::owner_all, fs::perm_options::add, ec);
    }
    fs::remove_all(m_path, ec);
}

std::string TempDir::write(const std::string& relative, const std::string& content) const
{
    const fs::path file = m_path / relative;
    fs::create_directories(file.parent_path());
    std::ofstream out(file, std::ios::binary);
    out << content;
    return file.string();
}

ScopedEnv::ScopedEnv(const std::string& name, std::optional<std::string> value) : m_name(name)
{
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
    ss << in.rdbuf();
    return ss.str();
}

std::string repositoryDataDir()
{
    return QUAVARO_SOURCE_DATADIR;
}
} // namespace TestEnv
