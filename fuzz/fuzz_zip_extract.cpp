// Fuzz target: add-on archives as the server could send them, unpacked into a scratch folder.
#include "addons/zip.hpp"
#include "fuzz/fuzz_target.hpp"

#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <string>
#include <unistd.h>

QUAVARO_FUZZ_TARGET(zip_extract)
{
    namespace fs = std::filesystem;
    const char* tmp = getenv("TMPDIR");
    std::string pattern = std::string(tmp && *tmp ? tmp : "/tmp") + "/quavaro-zipfuzz-XXXXXX";
    if (mkdtemp(&pattern[0]) == nullptr)
        return 0;
    const fs::path root(pattern);
    const fs::path out = root / "out";
    fs::create_directories(out);
    const std::string archive = (root / "a.zip").string();
    std::ofstream(archive, std::ios::binary).write(reinterpret_cast<const char*>(data), (std::streamsize)size);

    // Small limits keep every run fast; the checks are the same at any size.
    ZipLimits limits;
    limits.max_entries = 64;
    limits.max_entry_size = 1 << 20;
    limits.max_total_size = 4 << 20;
    std::string error;
    extract_zip(archive, out.string(), &error, limits);

    // Whatever the archive holds, only plain files directly inside the target folder may appear,
    // and no more bytes than the limit.
    uintmax_t total = 0;
    for (const auto& e : fs::recursive_directory_iterator(root))
    {
        if (e.path() == archive || e.path() == out)
            continue;
        if (e.path().parent_path() != out || !e.is_regular_file())
            std::abort();
        total += e.file_size();
    }
    if (total > limits.max_total_size)
        std::abort();
    fs::remove_all(root);
    return 0;
}
