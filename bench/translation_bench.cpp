// Speed of translating through the _() family, of the pointer forms and of right-to-left reordering.
#include "utils/translation.hpp"

#include "tinygettext/file_system.hpp"
#include "utils/log.hpp"

#include <benchmark/benchmark.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <memory>
#include <string>

namespace
{
/** Lists and opens catalogs with the standard library, so no file manager is needed. */
class PlainFileSystem : public tinygettext::FileSystem
{
public:
    std::vector<std::string> open_directory(const std::string& path) override
    {
        std::vector<std::string> names;
        // With the error code overload, a directory that cannot be opened gives an empty list
        // instead of an exception.
        std::error_code ec;
        for (const auto& e : std::filesystem::directory_iterator(path, ec))
            names.push_back(e.path().filename().string());
        return names;
    }
    std::unique_ptr<std::istream> open_file(const std::string& path) override
    {
        auto in = std::make_unique<std::ifstream>(path, std::ios::binary);
        if (!in->is_open())
            return nullptr;
        return in;
    }
};

/** A service over a generated Hebrew catalog of 2,000 entries (right to left). */
std::unique_ptr<Translations> makeService()
{
    const std::filesystem::path dir = std::filesystem::temp_directory_path() / "quavaro_translation_bench";
    std::filesystem::create_directories(dir);
    std::ofstream po(dir / "he.po", std::ios::binary);
    // The entry with the empty msgid is the catalog's header. Its charset has to match the bytes
    // written below, where each Hebrew letter is two bytes of UTF-8.
    po << "msgid \"\"\nmsgstr \"Content-Type: text/plain; charset=UTF-8\\n\"\n\n"
          "msgid \"   Is this a RTL language?\"\nmsgstr \"YES\"\n\n";
    // The ids run from 0 to 1999, so the "Message 1234 %s" that the benchmarks look up is present.
    for (int i = 0; i < 2000; i++)
        po << "msgid \"Message " << i << " %s\"\nmsgstr \"\xd7\xa9\xd7\x9c\xd7\x95\xd7\x9d " << i
           << " %s\"\n\n";
    // Closing flushes the buffered entries, so the service built below finds a complete catalog.
    po.close();
    // The language is set before the service is constructed. Both this variable and the log level
    // stay changed for the rest of the process.
    setenv("LANGUAGE", "he", 1);
    Log::m_min_log_level = Log::LL_WARN;
    return std::make_unique<Translations>(dir.string(), std::make_unique<PlainFileSystem>());
}

void BM_UnderscoreWithValue(benchmark::State& state)
{
    auto service = makeService();
    // `_()` goes through this global, while `service` keeps the ownership. It is cleared after the
    // loop because the service dies with this function and the pointer would dangle.
    translations = service.get();
    for (auto _unused : state)
        benchmark::DoNotOptimize(_("Message 1234 %s", "Quavaro"));
    translations = nullptr;
}
BENCHMARK(BM_UnderscoreWithValue);

void BM_PointerFormLookUp(benchmark::State& state)
{
    auto service = makeService();
    // Called on the service itself, so the global stays unset, and the %s is not filled in as it
    // is in the benchmark above.
    for (auto _unused : state)
        benchmark::DoNotOptimize(service->w_gettext("Message 1234 %s"));
}
BENCHMARK(BM_PointerFormLookUp);

void BM_Fribidize(benchmark::State& state)
{
    auto service = makeService();
    const irr::core::stringw text(std::wstring(static_cast<size_t>(state.range(0)), L'\u05d0').c_str());
    for (auto _unused : state)
        benchmark::DoNotOptimize(service->fribidizeText(text));
}
BENCHMARK(BM_Fribidize)->Arg(20)->Arg(511);

void BM_Utf8ToWide(benchmark::State& state)
{
    const std::string text(static_cast<size_t>(state.range(0)), 'a');
    // Each 'a' is one byte in UTF-8, so 64 and 4096 count both bytes and characters.
    for (auto _unused : state)
        benchmark::DoNotOptimize(Translations::utf8ToWide(text));
}
BENCHMARK(BM_Utf8ToWide)->Arg(64)->Arg(4096);
} // namespace
