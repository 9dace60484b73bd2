// Languages the catalog library knows: the fixed language table, locale parsing, aliases and scoring.
#pragma once

#include <string>

namespace tinygettext
{
/** One row of the language table. Absent fields are null and read as empty texts. */
struct LanguageSpec
{
    const char* language; ///< two or three lower-case letters
    const char* country;  ///< two upper-case letters, or null
    const char* modifier; ///< variant name such as "latin", or null
    const char* name;     ///< English display name (UTF-8)
};

/**
 * The language table: rows grouped by code in ascending order, each code with exactly one row
 * without country and modifier. A row whose fields are all null ends it.
 */
extern const LanguageSpec languages[];

/** The locale string for a known language name or alias ("deutsch"), otherwise the name unchanged. */
std::string resolve_language_alias(const std::string& name);

/** One row of the language table, or none (the invalid language). A small value type. */
class Language
{
public:
    /** The invalid language. */
    Language() = default;

    /** The row of this code that fits country and modifier best; invalid when the code has no row. */
    static Language from_spec(const std::string& language, const std::string& country = std::string(),
                              const std::string& modifier = std::string());
    /** Parses a locale string of the form language_COUNTRY.charset@modifier. */
    static Language from_env(const std::string& env);
    /** A language name, alias or locale string ("Deutsch", "de_DE"). */
    static Language from_name(const std::string& name);

    /** How well two languages fit, from 0 (other language code) to 9 (same row fields). */
    static int match(const Language& lhs, const Language& rhs);

    std::string get_language() const;
    std::string get_country() const;
    std::string get_modifier() const;
    std::string get_name() const;
    /** "de_DE", "sr@latin", "en_US@piglatin"; empty for the invalid language. */
    std::string str() const;

    explicit operator bool() const { return m_spec != nullptr; }
    bool operator==(const Language& rhs) const { return m_spec == rhs.m_spec; }
    bool operator!=(const Language& rhs) const { return m_spec != rhs.m_spec; }
    /** Table order; the invalid language comes first. */
    bool operator<(const Language& rhs) const;

private:
    explicit Language(const LanguageSpec* spec) : m_spec(spec) {}

    const LanguageSpec* m_spec = nullptr;
};
} // namespace tinygettext
