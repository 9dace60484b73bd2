// Reader of .po translation catalogs into a dictionary, with warnings, errors and recovery.
#pragma once

#include <iosfwd>
#include <string>

namespace tinygettext
{
class Dictionary;

/** Thrown by the parser to abandon a broken entry; never leaves POParser::parse. */
class POParserError
{
};

/**
 * Reads one catalog line by line. Problems are reported on the catalog log with the catalog name,
 * the line number and the line; after an error the parser skips to the next empty line, so one bad
 * entry never stops the rest of the catalog from loading.
 */
class POParser
{
public:
    /** While true, layout problems (extra blanks before strings) are warned about. */
    static bool pedantic;

    /** Enters every usable entry of the stream, fuzzy ones included, into the dictionary. Exceptions
        other than the parser's own (such as running out of memory) pass to the caller. */
    static void parse(const std::string& filename, std::istream& in, Dictionary& dict);

private:
    POParser(const std::string& filename, std::istream& in, Dictionary& dict, bool use_fuzzy = true);
    POParser(const POParser&) = delete;
    POParser& operator=(const POParser&) = delete;

    void parse();
    void parse_plural_entry(bool fuzzy, bool has_msgctxt, const std::string& msgctxt,
                            const std::string& msgid);
    void next_line();
    bool is_empty_line() const;
    bool prefix(const char* keyword) const;
    std::string get_string(size_t skip);
    void get_string_line(std::string& out, size_t pos);
    void parse_header(const std::string& header);
    void warning(const std::string& msg);
    [[noreturn]] void error(const std::string& msg);

    std::string m_filename;
    std::istream& m_in;
    Dictionary& m_dict;
    bool m_use_fuzzy;
    bool m_eof = false;
    bool m_big5 = false;
    int m_line_number = 0;
    std::string m_current_line;
};
} // namespace tinygettext
