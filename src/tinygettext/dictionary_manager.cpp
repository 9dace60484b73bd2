// Choosing, reading and caching the dictionary of a language.
#include "tinygettext/dictionary_manager.hpp"

#include "tinygettext/file_system.hpp"
#include "tinygettext/log.hpp"
#include "tinygettext/po_parser.hpp"

#include <cstdio>
#include <exception>
#include <istream>

namespace tinygettext
{
namespace
{
// The size test comes first because the subtraction would wrap for names shorter than three
// characters. The comparison is case-sensitive: "de.PO" is no catalog.
bool has_po_suffix(const std::string& name)
{
    return name.size() >= 3 && name.compare(name.size() - 3, 3, ".po") == 0;
}
} // namespace

DictionaryManager::DictionaryManager(const std::string& charset)
    : DictionaryManager(std::unique_ptr<FileSystem>(), charset)
{
}

// The dictionary handed out while no language is set has the charset UTF-8, whatever charset the
// others get.
DictionaryManager::DictionaryManager(std::unique_ptr<FileSystem> filesystem, const std::string& charset)
    : m_charset(charset), m_empty_dict("UTF-8"), m_filesystem(std::move(filesystem))
{
}

// Defined here, where FileSystem is a complete type; the header only declares it, and unique_ptr
// needs the full type to delete it.
DictionaryManager::~DictionaryManager() = default;

void DictionaryManager::clear_cache()
{
    // The current pointer refers into this map, so it must be reset along with it. Fallback
    // pointers lead to dictionaries of the same map and disappear together with them.
    m_dictionaries.clear();
    m_current_dict = nullptr;
}

Dictionary& DictionaryManager::get_dictionary()
{
    if (m_current_dict)
        return *m_current_dict;
    // The dictionary is fetched on the first request after a language change, and the pointer then
    // spares the map look-up.
    if (m_current_language)
    {
        m_current_dict = &get_dictionary(m_current_language);
        return *m_current_dict;
    }
    return m_empty_dict;
}

Dictionary& DictionaryManager::get_dictionary(const Language& language)
{
    const auto cached = m_dictionaries.find(language);
    if (cached != m_dictionaries.end())
        return *cached->second;

    // Entered before anything is read; the map never moves its dictionaries.
    Dictionary& dict = *(m_dictionaries[language] = std::make_unique<Dictionary>(m_charset));

    // The folder added last is read first, so the entries of the first folder win.
    for (auto p = m_search_path.rbegin(); p != m_search_path.rend(); ++p)
    {
        // Without an adaptor the list is empty, so best_filename stays empty and the open_file()
        // call below is not reached.
        const std::vector<std::string> files =
            m_filesystem ? m_filesystem->open_directory(*p) : std::vector<std::string>();

        std::string best_filename;
        // Starting at 0 with a strict comparison rules out other languages, which score 0, and
        // keeps the first of equal files. For de_AT, "de.po" scores 7 and "de_CH.po" 4, so "de.po"
        // is read.
        int best_score = 0;
        for (const std::string& filename : files)
        {
            if (!has_po_suffix(filename))
                continue;
            const Language po_language = Language::from_env(convertFilename2Language(filename));
            if (!po_language)
            {
                if (Log::log_warning_callback)
                {
                    Log(Log::log_warning_callback).get()
                        << filename << ": warning: ignoring, unknown language"
                        << "\n";
                }
                continue;
            }
            const int score = Language::match(language, po_language);
            if (score > best_score)
            {
                best_score = score;
                best_filename = filename;
            }
        }

        if (best_filename.empty())
            continue;

        const std::string pofile = *p + "/" + best_filename;
        std::unique_ptr<std::istream> in = m_filesystem->open_file(pofile);
        // A catalog that cannot be opened costs only this folder; the loop goes on with the next.
        if (!in)
        {
            if (Log::log_error_callback)
                Log(Log::log_error_callback).get() << "error: failure opening: " << pofile << "\n";
            continue;
        }
        // The parser writes straight into dict, and nothing here removes what it entered before an
        // exception.
        try
        {
            POParser::parse(pofile, *in, dict);
        }
        catch (const std::exception& e)
        {
            if (Log::log_error_callback)
            {
                Log(Log::log_error_callback).get() << "error: failure parsing: " << pofile << "\n";
                Log(Log::log_error_callback).get() << e.what() << "\n";
            }
        }
    }

    // pt_BR gets pt as fallback. The bare language has no country, so the recursion ends after one
    // step. The reference to dict survives the insertion, since the map holds pointers.
    if (!language.get_country().empty())
    {
        std::printf("Adding language fallback %s\n", language.get_language().c_str());
        dict.add_fallback(&get_dictionary(Language::from_spec(language.get_language())));
    }
    return dict;
}

// Lists file names without opening them; the set drops a language found in several folders.
std::set<Language> DictionaryManager::get_languages()
{
    std::set<Language> languages;
    if (!m_filesystem)
        return languages;
    for (const std::string& dir : m_search_path)
    {
        for (const std::string& file : m_filesystem->open_directory(dir))
        {
            if (has_po_suffix(file))
                languages.insert(Language::from_env(file.substr(0, file.size() - 3)));
        }
    }
    return languages;
}

// Setting the same language again keeps the current pointer. After a change the old dictionary
// stays cached, so switching back reads no files.
void DictionaryManager::set_language(const Language& language)
{
    if (m_current_language != language)
    {
        m_current_language = language;
        m_current_dict = nullptr;
    }
}

void DictionaryManager::set_charset(const std::string& charset)
{
    // A dictionary takes its charset when it is constructed, so cached ones would keep the old
    // charset.
    clear_cache();
    m_charset = charset;
}

void DictionaryManager::set_use_fuzzy(bool use_fuzzy)
{
    clear_cache();
    m_use_fuzzy = use_fuzzy;
}

void DictionaryManager::add_directory(const std::string& pathname)
{
    // Cached dictionaries would lack the entries of the new folder, so they are dropped and read
    // again on request.
    clear_cache();
    m_search_path.push_back(pathname);
}

void DictionaryManager::set_filesystem(std::unique_ptr<FileSystem> filesystem)
{
    if (filesystem.get() == m_filesystem.get())
    {
        // Already ours: keep the one owner.
        static_cast<void>(filesystem.release());
        return;
    }
    m_filesystem = std::move(filesystem);
}

std::string DictionaryManager::convertFilename2Language(const std::string& s_in) const
{
    std::string s = has_po_suffix(s_in) ? s_in.substr(0, s_in.size() - 3) : s_in;

    const std::string::size_type underscore = s.find('_');
    if (underscore != std::string::npos)
    {
        for (std::string::size_type i = underscore + 1; i < s.size(); ++i)
        {
            char& c = s[i];
            if (c >= 'a' && c <= 'z')
                c = static_cast<char>(c - 'a' + 'A');
            else if (!(c >= 'A' && c <= 'Z'))
                break;
        }
    }
    return s;
}
} // namespace tinygettext
