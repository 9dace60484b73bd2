// Finds the best .po catalog for a language in the search folders, parses it and caches the dictionary.
#pragma once

#include "tinygettext/dictionary.hpp"
#include "tinygettext/language.hpp"

#include <map>
#include <memory>
#include <set>
#include <string>
#include <vector>

namespace tinygettext
{
class FileSystem;

class DictionaryManager
{
public:
    /** Without an adaptor no folder lists anything until set_filesystem() gives one. */
    explicit DictionaryManager(const std::string& charset = "UTF-8");
    DictionaryManager(std::unique_ptr<FileSystem> filesystem, const std::string& charset = "UTF-8");
    ~DictionaryManager();
    DictionaryManager(const DictionaryManager&) = delete;
    DictionaryManager& operator=(const DictionaryManager&) = delete;

    /** The cached dictionary of the language, read from the best catalog on the first request. A
        language with a country gets the dictionary of its bare language as fallback. The reference
        stays valid until the cache is cleared. */
    Dictionary& get_dictionary(const Language& language);
    /** The dictionary of the current language; an empty one while no language is set. */
    Dictionary& get_dictionary();

    /** The languages of all catalog files ("*.po") in the search folders. */
    std::set<Language> get_languages();

    void set_language(const Language& language);
    Language get_language() const { return m_current_language; }

    /** Clears the cache, then uses the charset for dictionaries made later. */
    void set_charset(const std::string& charset);
    /** Clears the cache, then stores the flag. */
    void set_use_fuzzy(bool use_fuzzy);
    bool get_use_fuzzy() const { return m_use_fuzzy; }

    /** Clears the cache, then appends the folder to the search path; later folders are read first,
        so entries of folders added earlier win. */
    void add_directory(const std::string& pathname);

    /** Deletes every cached dictionary; the current language stays. */
    void clear_cache();

    void set_filesystem(std::unique_ptr<FileSystem> filesystem);

    /** The locale string for a catalog file name: "pt_br.po" gives "pt_BR". */
    std::string convertFilename2Language(const std::string& s_in) const;

private:
    std::map<Language, std::unique_ptr<Dictionary>> m_dictionaries;
    std::vector<std::string> m_search_path;
    std::string m_charset;
    bool m_use_fuzzy = true;
    Language m_current_language;
    Dictionary* m_current_dict = nullptr;
    Dictionary m_empty_dict;
    std::unique_ptr<FileSystem> m_filesystem;
};
} // namespace tinygettext
